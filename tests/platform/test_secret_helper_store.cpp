// The secure store through its helper program, against a real Secret Service (gnome-keyring in a
// private D-Bus session, started by support/with_keyring.sh): it shares its entries with QtKeychain,
// and a helper that is missing, stops, hangs or talks nonsense gives a clear error, never a hang.
#include "platform/keychain_secret_store.h"
#include "platform/secret_helper_store.h"
#include "platform/system_secret_store.h"
#include "await_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qt6keychain/keychain.h>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::thrownBy;
using namespace std::chrono_literals;

namespace {

// This run's entries, apart from anything else in the keyring.
const QString kService = QStringLiteral("ZARN helper test");

QString helperProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zarn_secret_helper"); }

// Which of the needles the writable memory of a running process holds, by mapping (read through
// /proc, as its parent may).
QStringList writableCopiesIn(qint64 pid, const QList<QByteArray>& needles)
{
    QStringList found;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QFile memory(QStringLiteral("/proc/%1/mem").arg(pid));
    if (!maps.open(QIODevice::ReadOnly) || !memory.open(QIODevice::ReadOnly))
        return {QStringLiteral("the process's memory cannot be read")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[1].size() < 2 || fields[1][1] != 'w')
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool ok = false;
        const quint64 start = range.value(0).toULongLong(&ok, 16);
        const quint64 end = range.value(1).toULongLong(&ok, 16);
        if (!ok || !memory.seek(qint64(start)))
            continue;
        const QByteArray bytes = memory.read(qint64(end - start));
        for (const QByteArray& needle : needles)
            if (bytes.contains(needle))
                found << QString::fromLatin1(needle) + QStringLiteral(" in ") + QString::fromLatin1(line.simplified());
    }
    return found;
}

QCoro::Task<> readInto(SecretHelperStore* store, std::optional<SecretStoreError>* error)
{
    try {
        co_await store->read(QStringLiteral("any"));
    } catch (const SecretStoreError& e) {
        error->emplace(e);
    }
}

}  // namespace

class TestSecretHelperStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_scripts;

    // A stand-in helper: a shell script that does what the test needs.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_scripts.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run through support/with_keyring.sh");
        QVERIFY(QFileInfo(helperProgram()).isExecutable());
        QVERIFY(m_scripts.isValid());
    }

    // A value written or read leaves no copy in the helper's memory once answered: neither the value
    // nor its base64 form (requests and answers carry it so) is found in any of its writable pages.
    void noValueOutlivesItsRequest()
    {
        QProcess helper;
        helper.start(helperProgram(), {});
        QVERIFY(helper.waitForStarted());
        const QByteArray value = "wipe-probe-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "-value";
        const auto request = [&](const QByteArray& line) {
            helper.write(line + '\n');
            if (!helper.waitForReadyRead(10000))
                return QByteArray();
            QByteArray answer = helper.readAll();
            while (!answer.endsWith('\n') && helper.waitForReadyRead(10000))
                answer += helper.readAll();
            return answer.trimmed();
        };
        const QByteArray service = kService.toUtf8().toBase64();
        const QByteArray key = QByteArray("wipe-probe").toBase64();
        QCOMPARE(request("write " + service + ' ' + key + ' ' + value.toBase64()), QByteArray("done"));
        QCOMPARE(request("read " + service + ' ' + key), "value " + value.toBase64());
        // The helper wipes a request's buffers once its answer is on its way, so the scan waits for the
        // answer to a next request (one without the value): requests are served one after the other.
        QVERIFY(request("sync").startsWith("error failed"));
        const QStringList found = writableCopiesIn(helper.processId(), {value, value.toBase64()});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
        QCOMPARE(request("remove " + service + ' ' + key), QByteArray("done"));
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
    }

    // Whatever one of the two stores writes, the other reads: entries stored by earlier versions
    // stay readable, and either store can take over.
    void sharesEntriesWithQtKeychain_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("key") << QStringLiteral("AIzaSy-0123456789_abcdefghijklmnop");
        QTest::newRow("text with spaces, accents and lines") << QStringLiteral("é ✓ مرحبا\nsecond line\tand a tab ");
        QTest::newRow("long JSON") << QStringLiteral("[{\"id\":\"a\",\"apiKey\":\"%1\"}]").arg(QString(20000, QLatin1Char('k')));
    }
    void sharesEntriesWithQtKeychain()
    {
        QFETCH(QString, value);
        SecretHelperStore helper(helperProgram(), kService);
        KeychainSecretStore keychain(kService);

        awaitTask(helper.write(QStringLiteral("from helper"), value));
        QCOMPARE(awaitTask(keychain.read(QStringLiteral("from helper"))), std::optional<QString>(value));
        awaitTask(keychain.write(QStringLiteral("from keychain"), value + QStringLiteral("!")));
        QCOMPARE(awaitTask(helper.read(QStringLiteral("from keychain"))), std::optional<QString>(value + QStringLiteral("!")));
        // A second write replaces the first.
        awaitTask(helper.write(QStringLiteral("from keychain"), value));
        QCOMPARE(awaitTask(keychain.read(QStringLiteral("from keychain"))), std::optional<QString>(value));

        awaitTask(helper.remove(QStringLiteral("from keychain")));
        QCOMPARE(awaitTask(keychain.read(QStringLiteral("from keychain"))), std::nullopt);
        awaitTask(keychain.remove(QStringLiteral("from helper")));
        QCOMPARE(awaitTask(helper.read(QStringLiteral("from helper"))), std::nullopt);
        // Removing a missing entry is no error.
        awaitTask(helper.remove(QStringLiteral("from helper")));
    }

    // A read after another program changed, removed or made anew an entry that this helper read
    // before gives what the store holds now.
    void readsWhatOthersChanged()
    {
        SecretHelperStore helper(helperProgram(), kService);
        KeychainSecretStore keychain(kService);
        const QString key = QStringLiteral("changed elsewhere");
        awaitTask(keychain.write(key, QStringLiteral("first")));
        QCOMPARE(awaitTask(helper.read(key)), std::optional<QString>(QStringLiteral("first")));
        QCOMPARE(awaitTask(helper.read(key)), std::optional<QString>(QStringLiteral("first")));
        awaitTask(keychain.write(key, QStringLiteral("second")));
        QCOMPARE(awaitTask(helper.read(key)), std::optional<QString>(QStringLiteral("second")));
        awaitTask(keychain.remove(key));
        QCOMPARE(awaitTask(helper.read(key)), std::nullopt);
        awaitTask(keychain.write(key, QStringLiteral("third")));
        QCOMPARE(awaitTask(helper.read(key)), std::optional<QString>(QStringLiteral("third")));
        // Its own write and removal, between reads.
        awaitTask(helper.write(key, QStringLiteral("fourth")));
        QCOMPARE(awaitTask(helper.read(key)), std::optional<QString>(QStringLiteral("fourth")));
        awaitTask(helper.remove(key));
        QCOMPARE(awaitTask(helper.read(key)), std::nullopt);
    }

    void readsBinaryEntries()
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(QStringLiteral("binary"));
        job.setBinaryData(QByteArray("bytes ✓"));
        QSignalSpy finished(&job, &QKeychain::Job::finished);
        job.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(job.error(), QKeychain::NoError);
        SecretHelperStore helper(helperProgram(), kService);
        QCOMPARE(awaitTask(helper.read(QStringLiteral("binary"))), std::optional<QString>(QStringLiteral("bytes ✓")));
        awaitTask(helper.remove(QStringLiteral("binary")));
    }

    // Requests sent together are answered each with its own value.
    void answersRequestsInOrder()
    {
        SecretHelperStore helper(helperProgram(), kService);
        helper.start();
        awaitTask(helper.write(QStringLiteral("one"), QStringLiteral("1")));
        awaitTask(helper.write(QStringLiteral("two"), QStringLiteral("2")));
        auto first = helper.read(QStringLiteral("one"));
        auto missing = helper.read(QStringLiteral("none"));
        auto second = helper.read(QStringLiteral("two"));
        QCOMPARE(awaitTask(std::move(second)), std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(awaitTask(std::move(missing)), std::nullopt);
        QCOMPARE(awaitTask(std::move(first)), std::optional<QString>(QStringLiteral("1")));
        awaitTask(helper.remove(QStringLiteral("one")));
        awaitTask(helper.remove(QStringLiteral("two")));
    }

    // An idle helper ends; the next request starts another.
    void idleHelperEndsAndComesBack()
    {
        SecretHelperStore helper(helperProgram(), kService, SecretHelperTiming{200ms, 10000ms});
        awaitTask(helper.write(QStringLiteral("idle"), QStringLiteral("kept")));
        QVERIFY(helper.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!helper.isRunning(), 5000);
        QCOMPARE(awaitTask(helper.read(QStringLiteral("idle"))), std::optional<QString>(QStringLiteral("kept")));
        awaitTask(helper.remove(QStringLiteral("idle")));
    }

    void noSecretServiceGivesAClearError_data()
    {
        QTest::addColumn<QByteArray>("busAddress");  // empty: no session bus at all
        QTest::newRow("no session bus") << QByteArray();
        QTest::newRow("bus gone") << QByteArray("unix:path=/nonexistent/zarn-bus");
    }
    void noSecretServiceGivesAClearError()
    {
        QFETCH(QByteArray, busAddress);
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        if (busAddress.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
        SecretHelperStore helper(helperProgram(), kService);
        // The helper is started here, with this environment.
        helper.start();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        const auto error = thrownBy<SecretStoreError>(helper.read(QStringLiteral("any")));
        QVERIFY(error);
        QCOMPARE(error->kind(), SecretStoreError::Kind::Unavailable);
        QVERIFY2(error->message().startsWith(QStringLiteral("no Secret Service can be reached")), qPrintable(error->message()));
    }

    // A broken helper fails the requests it took, in words, and the next request starts afresh.
    void brokenHelperGivesAClearError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Whether the helper is gone after it (one that answered, however oddly, stays for the next request).
        QTest::addColumn<bool>("ends");
        QTest::newRow("stops") << QByteArray("read line\nexit 3\n") << int(SecretStoreError::Kind::Failed)
                               << QStringLiteral("the secure store's helper stopped (exit status 3)") << true;
        QTest::newRow("crashes") << QByteArray("read line\nkill -SEGV $$\n") << int(SecretStoreError::Kind::Failed)
                                 << QStringLiteral("the secure store's helper stopped (it crashed)") << true;
        QTest::newRow("never answers") << QByteArray("exec sleep 60\n") << int(SecretStoreError::Kind::Unavailable)
                                       << QStringLiteral("the secure store did not answer within 1 seconds") << true;
        QTest::newRow("talks nonsense") << QByteArray("read line\necho 'hello there'\nexec sleep 60\n")
                                        << int(SecretStoreError::Kind::Failed)
                                        << QStringLiteral("the secure store's helper gave an unexpected answer (hello there)") << false;
        QTest::newRow("is missing") << QByteArray() << int(SecretStoreError::Kind::Unavailable)
                                    << QStringLiteral("the secure store's helper could not start") << true;
        QTest::newRow("denied") << QByteArray("read line\necho \"error denied $(printf locked | base64)\"\nexec sleep 60\n")
                                << int(SecretStoreError::Kind::AccessDenied)
                                << QStringLiteral("the secure store refused access (locked)") << false;
    }
    void brokenHelperGivesAClearError()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, ends);
        const QString program = body.isEmpty() ? m_scripts.filePath(QStringLiteral("missing"))
                                               : script(QString::fromLatin1(QTest::currentDataTag()), body);
        SecretHelperStore helper(program, kService, SecretHelperTiming{3000ms, 1000ms});
        const auto error = thrownBy<SecretStoreError>(helper.read(QStringLiteral("any")));
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QVERIFY2(error->message().startsWith(message), qPrintable(error->message()));
        QCOMPARE(!helper.isRunning(), ends);
        // The next request fails the same way, without a hang.
        QVERIFY(thrownBy<SecretStoreError>(helper.read(QStringLiteral("any"))));
    }

    // A helper that ends after answering the first of two requests: the answer counts, the other
    // request fails, and a request made then gets a new helper.
    void answersBeforeItsEndStillCount()
    {
        const QString program = script(QStringLiteral("answers once"), "read line\necho none\nread line\nexit 3\n");
        SecretHelperStore helper(program, kService);
        auto first = helper.read(QStringLiteral("first"));
        auto second = helper.read(QStringLiteral("second"));
        QCOMPARE(awaitTask(std::move(first)), std::nullopt);
        const auto error = thrownBy<SecretStoreError>(std::move(second));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("the secure store's helper stopped (exit status 3)"));
        QCOMPARE(awaitTask(helper.read(QStringLiteral("third"))), std::nullopt);
    }

    void kdeDesktopsKeepQtKeychain_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kde");
        QTest::newRow("GNOME") << "XDG_CURRENT_DESKTOP" << "GNOME" << false;
        QTest::newRow("KDE") << "XDG_CURRENT_DESKTOP" << "KDE" << true;
        QTest::newRow("list with KDE") << "XDG_CURRENT_DESKTOP" << "ubuntu:KDE" << true;
        QTest::newRow("XFCE session") << "DESKTOP_SESSION" << "xfce" << false;
        QTest::newRow("plasma session") << "DESKTOP_SESSION" << "plasmawayland" << true;
        QTest::newRow("KDE full session") << "KDE_FULL_SESSION" << "true" << true;
        QTest::newRow("nothing") << "HOME" << "/home/someone" << false;
    }
    void kdeDesktopsKeepQtKeychain()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, kde);
        QProcessEnvironment environment;
        environment.insert(variable, value);
        QCOMPARE(isKdeDesktop(environment), kde);
    }

    // Last, since the application quits: a request under way fails in words, and a request made
    // while the application comes down fails at once instead of starting another helper.
    void quitFailsRequestsAndStartsNoHelper()
    {
        SecretHelperStore helper(script(QStringLiteral("hangs"), "exec sleep 60\n"), kService);
        std::optional<SecretStoreError> pending;
        const QCoro::Task<> reading = readInto(&helper, &pending);
        QVERIFY(helper.isRunning());
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(pending);
        QCOMPARE(pending->message(), QStringLiteral("the application is closing"));
        QVERIFY(!helper.isRunning());
        const auto later = thrownBy<SecretStoreError>(helper.read(QStringLiteral("later")));
        QVERIFY(later);
        QCOMPARE(later->message(), QStringLiteral("the application is closing"));
        QVERIFY(!helper.isRunning());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSecretHelperStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secret_helper_store.moc"
