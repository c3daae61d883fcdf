// zarn_app on Linux through the host core, with a stand-in app library beside it, on a real X
// display: shown only after the root view's first frame, exit 0 on close, 1 when the root view
// cannot be loaded or the library is missing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestLinuxHost : public QObject {
    Q_OBJECT

    // A program folder: a copy of zarn_app with the stand-in library as its app library.
    bool makeFolder(const QTemporaryDir& folder, bool withLibrary) const
    {
        const QString bin = qEnvironmentVariable("ZARN_BIN_DIR");
        if (!QFile::copy(bin + QStringLiteral("/zarn_app"), folder.filePath(QStringLiteral("zarn_app"))))
            return false;
        return !withLibrary || QFile::copy(bin + QStringLiteral("/libtest_host_fake_app.so"), folder.filePath(QStringLiteral("libapp.so")));
    }

    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    Run run(const QTemporaryDir& folder, const QString& mode) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // What is tested is the host's window sequence, not drawing: the software scene graph and no
        // GLX keep the machine's OpenGL driver out of the process. A driver unloaded before exit
        // leaves leaks that no suppression can name, in the sanitized build.
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        env.insert(QStringLiteral("ZARN_FAKE_APP_MODE"), mode);
        process.setProcessEnvironment(env);
        process.start(folder.filePath(QStringLiteral("zarn_app")), {QStringLiteral("a b"), QStringLiteral("c")});
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished(5000);
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    void closingTheWindowEndsWithZeroAndItWasShownAfterTheFirstFrame()
    {
        QTemporaryDir folder;
        QVERIFY(makeFolder(folder, true));
        const Run result = run(folder, QStringLiteral("close"));
        QVERIFY2(result.code == 0, qPrintable(result.out + result.err));
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("argument [a b]")) && lines.contains(QStringLiteral("argument [c]")), qPrintable(result.out));
        const qsizetype firstFrame = lines.indexOf(QStringLiteral("frame"));
        const qsizetype shown = lines.indexOf(QStringLiteral("host window shown"));
        QVERIFY2(firstFrame >= 0 && shown > firstFrame, qPrintable(result.out));
        QCOMPARE(lines.count(QStringLiteral("host window shown")), 1);
        // The engine is released when the window goes.
        QVERIFY2(lines.constLast() == QStringLiteral("stopped"), qPrintable(result.out));
    }

    void aBrokenRootViewEndsWithOneAndNothingIsShown()
    {
        QTemporaryDir folder;
        QVERIFY(makeFolder(folder, true));
        const Run result = run(folder, QStringLiteral("broken"));
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("ZARN could not start: the root view could not be loaded")), qPrintable(result.err));
        QVERIFY2(!result.out.contains(QStringLiteral("host window shown")), qPrintable(result.out));
    }

    void aMissingAppLibraryEndsWithOne()
    {
        QTemporaryDir folder;
        QVERIFY(makeFolder(folder, false));
        const Run result = run(folder, QStringLiteral("close"));
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("ZARN could not load its application library")), qPrintable(result.err));
    }
};

QTEST_GUILESS_MAIN(TestLinuxHost)
#include "test_linux_host.moc"
