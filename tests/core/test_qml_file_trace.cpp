// The trace of the QML and JavaScript files an engine loads.
#include "core/qml/qml_file_trace.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace zarn;

namespace {

// The QFile closes at the end of the scope, which puts the text on disk before a later step opens
// the same path.
void write(const QString& path, const char* text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

// One slot loads a small QML program with the trace installed as URL interceptor, catches what is
// printed to standard error, and compares it with the files written.
class TestQmlFileTrace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesEveryFileLoaded()
    {
        QTemporaryDir folder;
        // Main.qml reaches the others by two routes: Child as a type found in the same folder,
        // helper.js through an import.
        write(folder.filePath(QStringLiteral("Main.qml")),
              "import QtQml\nimport \"helper.js\" as Helper\nQtObject { property QtObject child: Child {} "
              "property int answer: Helper.answer() }\n");
        write(folder.filePath(QStringLiteral("Child.qml")), "import QtQml\nQtObject {}\n");
        write(folder.filePath(QStringLiteral("helper.js")), "function answer() { return 42; }\n");

        // Standard error goes to a file while the engine loads.
        QTemporaryDir out;
        const QByteArray traceFile = QFile::encodeName(out.filePath(QStringLiteral("trace")));
        // Flushing first sends text already buffered to the old target, not into the trace file.
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        QVERIFY(std::freopen(traceFile.constData(), "w", stderr));
        int answer = 0;
        {
            // Declared before the engine, so it is destroyed after it; the engine is given only a
            // pointer.
            QmlFileTrace trace;
            QQmlEngine engine;
            engine.addUrlInterceptor(&trace);
            QQmlComponent component(&engine, QUrl::fromLocalFile(folder.filePath(QStringLiteral("Main.qml"))));
            std::unique_ptr<QObject> object(component.create());
            if (object)
                answer = object->property("answer").toInt();
            engine.removeUrlInterceptor(&trace);
        }
        std::fflush(stderr);
        // Standard error is restored before the checks below, since a failing one returns at once.
        dup2(saved, STDERR_FILENO);
        close(saved);
        QCOMPARE(answer, 42);

        QFile trace(QString::fromLocal8Bit(traceFile));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = trace.readAll().split('\n');
        const QString base = QUrl::fromLocalFile(folder.path()).toString() + u'/';
        for (const char* name : {"Main.qml", "Child.qml", "helper.js"})
            QVERIFY2(lines.contains(("qml-file " + base + QLatin1String(name)).toUtf8()), name);
        // Only code files: no qmldir, no other data.
        for (const QByteArray& line : lines)
            QVERIFY2(line.isEmpty() || line.endsWith(".qml") || line.endsWith(".js"), line.constData());
    }
};

QTEST_GUILESS_MAIN(TestQmlFileTrace)
#include "test_qml_file_trace.moc"
