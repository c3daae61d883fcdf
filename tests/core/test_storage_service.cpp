// The preferences store: typed values, persistence across instances and processes, atomic writes.
#include "core/services/storage_service.h"
#include "await_task.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::LogCapture;
using zarn::test::TempPreferencesFolder;

namespace {

// The same executable, started as a second process, reads or writes one preferences file.
constexpr const char* kProbeVariable = "ZARN_STORAGE_PROBE";

// The child's side of the two-process tests. Reading and writing return 0 and an unknown mode
// returns 2, while "hammer" loops until the process is killed.
int runProbe(const QString& mode, const QString& file)
{
    StorageService store(file);
    store.load();
    if (mode == QLatin1String("read")) {
        std::printf("%s|%s|%lld|%s\n", qPrintable(store.getString(QStringLiteral("text")).value_or(QStringLiteral("<none>"))),
                    store.getBool(QStringLiteral("flag")).value_or(false) ? "true" : "false",
                    static_cast<long long>(store.getInt(QStringLiteral("number")).value_or(-1)),
                    qPrintable(store.getStringList(QStringLiteral("list")).value_or(QStringList()).join(QLatin1Char(','))));
        return 0;
    }
    if (mode == QLatin1String("write")) {
        // Only two keys are written, so the parent can check that the others in the file are kept.
        awaitTask(store.setString(QStringLiteral("text"), QStringLiteral("from the child")));
        awaitTask(store.setInt(QStringLiteral("number"), 7));
        return 0;
    }
    if (mode == QLatin1String("hammer")) {
        // Large values written without pause, so that a kill lands in the middle of a write.
        for (qint64 round = 1;; ++round) {
            // Each round fills the payload with a single letter: round 1 gives 'b', round 25 'z'
            // and round 26 'a' again. A file mixed from two neighbouring rounds would show two
            // letters.
            const QChar letter(QLatin1Char(static_cast<char>('a' + round % 26)));
            store.writeValue(QStringLiteral("payload"), Json(QString(4 * 1024 * 1024, letter).toStdString()));
            // A separate write from the payload's, so a kill between the two leaves the payload
            // one round ahead of this number. The reader must not expect them to match.
            store.writeValue(QStringLiteral("round"), Json(round));
            // Reported only after the first full round, so both keys are in the file before the
            // parent may kill the process.
            if (round == 1) {
                std::printf("started\n");
                // Output to a pipe is buffered in blocks, so without the flush the parent would
                // wait for a word that is still held in this process.
                std::fflush(stdout);
            }
        }
    }
    return 2;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content directly, behind the back of any store that has already loaded the
// file. A failed open marks the running test as failed but returns only from this helper, not from
// the test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// Each test works in a temporary folder of its own, so no stored value passes from one to the
// next. self() is the running executable, which the two-process tests start again as their child.
class TestStorageService : public QObject {
    Q_OBJECT

    static QString self() { return QCoreApplication::applicationFilePath(); }

private Q_SLOTS:
    // The first store is destroyed at the end of the inner block, so what the second one returns
    // can only have come from the file.
    void typedValuesSurviveANewInstance()
    {
        TempPreferencesFolder folder;
        {
            // Built without a path: the file's place comes from the temporary preferences folder,
            // as the check on filePath() shows.
            StorageService store;
            awaitTask(store.init());
            QCOMPARE(store.filePath(), QDir(folder.path()).filePath(QStringLiteral("preferences.json")));
            QVERIFY(awaitTask(store.setString(QStringLiteral("text"), QStringLiteral("héllo \"quoted\" ✓"))));
            QVERIFY(awaitTask(store.setString(QStringLiteral("empty"), QString())));
            QVERIFY(awaitTask(store.setBool(QStringLiteral("flag"), false)));
            // Larger than 2147483647, the most a 32-bit integer holds, so it would not survive a
            // narrower type on the way.
            QVERIFY(awaitTask(store.setInt(QStringLiteral("big"), 1765000000123LL)));
            QVERIFY(awaitTask(store.setInt(QStringLiteral("negative"), -5)));
            QVERIFY(awaitTask(store.setStringList(QStringLiteral("list"), {QStringLiteral("b"), QStringLiteral("a"), QString()})));
            QVERIFY(awaitTask(store.setStringList(QStringLiteral("none"), {})));
            QVERIFY(awaitTask(store.setString(QStringLiteral("gone"), QStringLiteral("x"))));
            QVERIFY(awaitTask(store.remove(QStringLiteral("gone"))));
            // Removing a key that was never stored counts as success.
            QVERIFY(awaitTask(store.remove(QStringLiteral("never-there"))));
        }
        StorageService store;
        awaitTask(store.init());
        QCOMPARE(store.getString(QStringLiteral("text")), std::optional<QString>(QStringLiteral("héllo \"quoted\" ✓")));
        // An empty text is a stored value and comes back as one, unlike a missing key, which gives
        // no value at all.
        QCOMPARE(store.getString(QStringLiteral("empty")), std::optional<QString>(QString()));
        QCOMPARE(store.getBool(QStringLiteral("flag")), std::optional<bool>(false));
        QCOMPARE(store.getInt(QStringLiteral("big")), std::optional<qint64>(1765000000123LL));
        QCOMPARE(store.getInt(QStringLiteral("negative")), std::optional<qint64>(-5));
        QCOMPARE(store.getStringList(QStringLiteral("list")), std::optional<QStringList>({QStringLiteral("b"), QStringLiteral("a"), QString()}));
        QCOMPARE(store.getStringList(QStringLiteral("none")), std::optional<QStringList>(QStringList()));
        QVERIFY(!store.containsKey(QStringLiteral("gone")));
        QVERIFY(!store.getString(QStringLiteral("gone")).has_value());
        QVERIFY(!store.getBool(QStringLiteral("missing")).has_value());
        // Keys keep the order in which they were first written, across the reload too; they are
        // not sorted.
        QCOMPARE(store.keys(), QStringList({QStringLiteral("text"), QStringLiteral("empty"), QStringLiteral("flag"), QStringLiteral("big"),
                                            QStringLiteral("negative"), QStringLiteral("list"), QStringLiteral("none")}));
    }

    // The first column is raw JSON placed in the file as it stands, the second picks the getter
    // that must refuse it. No conversion is made even where one seems natural: "true" in quotes is
    // not a bool, and 3600.5 is not cut to 3600.
    void readOfAnotherTypeIsAnError_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("text as bool") << QByteArray(R"("true")") << "bool";
        QTest::newRow("bool as text") << QByteArray("true") << "string";
        QTest::newRow("decimal as int") << QByteArray("3600.5") << "int";
        QTest::newRow("int as text") << QByteArray("3600") << "string";
        QTest::newRow("mixed list") << QByteArray(R"(["a", 1])") << "list";
        QTest::newRow("object as list") << QByteArray(R"({"a": "b"})") << "list";
        QTest::newRow("list as text") << QByteArray(R"(["a"])") << "string";
    }
    void readOfAnotherTypeIsAnError()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        TempPreferencesFolder folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        // For the decimal row the file reads {"key": 3600.5, "other": "kept"}. It is valid JSON,
        // so load() accepts it and the error comes only from the typed read.
        writeFile(path, "{\"key\": " + stored + ", \"other\": \"kept\"}");
        StorageService store(path);
        store.load();
        const QString key = QStringLiteral("key");
        try {
            if (read == QLatin1String("bool"))
                store.getBool(key);
            else if (read == QLatin1String("string"))
                store.getString(key);
            else if (read == QLatin1String("int"))
                store.getInt(key);
            else
                store.getStringList(key);
            // Reached only when the getter did not throw.
            QFAIL("no error");
        } catch (const StorageException& e) {
            // The message has to name the key in quotes, so that a log line tells which setting is
            // wrong.
            QVERIFY2(e.message().contains(QStringLiteral("\"key\"")), qPrintable(e.message()));
        }
        // A value the store cannot type is still kept when other keys are written.
        QVERIFY(awaitTask(store.setString(QStringLiteral("new"), QStringLiteral("v"))));
        StorageService again(path);
        again.load();
        QCOMPARE(again.keys(), QStringList({QStringLiteral("key"), QStringLiteral("other"), QStringLiteral("new")}));
        const Json written = Json::parse(readFile(path).toStdString());
        // Compared as parsed JSON, so the store is free to lay out the file differently.
        QVERIFY(written["key"] == Json::parse(stored.toStdString()));
    }

    // A write of what a key already holds leaves the file untouched (a mark appended to the file
    // stays); any change writes it.
    void unchangedValueIsNotWrittenAgain_data()
    {
        QTest::addColumn<bool>("same");
        QTest::newRow("same values") << true;
        QTest::newRow("changed values") << false;
    }
    void unchangedValueIsNotWrittenAgain()
    {
        QFETCH(bool, same);
        TempPreferencesFolder folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        StorageService store(path);
        store.load();
        QVERIFY(awaitTask(store.setString(QStringLiteral("text"), QStringLiteral("a"))));
        QVERIFY(awaitTask(store.setBool(QStringLiteral("flag"), true)));
        QVERIFY(awaitTask(store.setInt(QStringLiteral("number"), 1)));
        QVERIFY(awaitTask(store.setStringList(QStringLiteral("list"), {QStringLiteral("x")})));
        // The mark is a line break at the end, which JSON allows. A rewrite by the store would
        // drop it, so finding the bytes unchanged means that no write took place.
        const QByteArray marked = readFile(path) + "\n";
        writeFile(path, marked);
        QVERIFY(awaitTask(store.setString(QStringLiteral("text"), same ? QStringLiteral("a") : QStringLiteral("b"))));
        // Covers both rows in one check: the file must equal the marked bytes for the same value
        // and must differ for a changed one.
        QCOMPARE(readFile(path) == marked, same);
        // Put back before each setter, because in the "changed" row the previous call has just
        // rewritten the file.
        writeFile(path, marked);
        QVERIFY(awaitTask(store.setBool(QStringLiteral("flag"), same)));
        QCOMPARE(readFile(path) == marked, same);
        writeFile(path, marked);
        QVERIFY(awaitTask(store.setInt(QStringLiteral("number"), same ? 1 : 2)));
        QCOMPARE(readFile(path) == marked, same);
        writeFile(path, marked);
        QVERIFY(awaitTask(store.setStringList(QStringLiteral("list"), {same ? QStringLiteral("x") : QStringLiteral("y")})));
        QCOMPARE(readFile(path) == marked, same);
        // A number is not the truth value it equals.
        writeFile(path, marked);
        // The key holds true or false at this point, depending on the row. Storing the number 1
        // must count as a change of type and be written.
        QVERIFY(awaitTask(store.setInt(QStringLiteral("flag"), 1)));
        QVERIFY(readFile(path) != marked);

        // The marked bytes always held "a" and 1, yet the "changed" row expects "b" and 2. The
        // last write has to put out all of the store's loaded values, not just its own key added
        // to what the file held.
        StorageService reread(path);
        reread.load();
        QCOMPARE(reread.getString(QStringLiteral("text")), std::optional<QString>(same ? QStringLiteral("a") : QStringLiteral("b")));
        QCOMPARE(reread.getInt(QStringLiteral("number")), std::optional<qint64>(same ? 1 : 2));
        QCOMPARE(reread.getInt(QStringLiteral("flag")), std::optional<qint64>(1));
    }

    // Settings and cached data are the user's own: the file is 0600, also one an older version left
    // readable by others, and a data folder made for it is 0700.
    void fileAndNewFolderAreOwnerOnly()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old/preferences.json"));
        QVERIFY(QDir().mkpath(QFileInfo(old).absolutePath()));
        writeFile(old, R"({"a": "b"})");
        // Gives the file mode 0644, readable by group and others.
        QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        StorageService existing(old);
        existing.load();
        // Qt keeps permissions in hexadecimal digits, one for each class of user; 0x0077 picks
        // group and others. load() alone has to take these rights away, with no write.
        QCOMPARE(QFileInfo(old).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(existing.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("b")));

        // Neither of the two folders exists yet, so the store has to create them.
        const QString fresh = dir.filePath(QStringLiteral("new/deeper/preferences.json"));
        StorageService store(fresh);
        store.load();
        awaitTask(store.setString(QStringLiteral("a"), QStringLiteral("b")));
        QCOMPARE(QFileInfo(fresh).permissions() & 0x0077, QFileDevice::Permissions());
        // A file that does not exist would also show no rights for group and others. Seeing the
        // owner's right rules that out.
        QCOMPARE(QFileInfo(fresh).permissions() & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
        QCOMPARE(QFileInfo(QFileInfo(fresh).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Neither init() nor load() has run, so reading and writing both throw, and the refused write
    // must not create the file.
    void useBeforeInitIsAnError()
    {
        TempPreferencesFolder folder;
        StorageService store;
        QVERIFY_THROWS_EXCEPTION(StorageException, store.getString(QStringLiteral("a")));
        QVERIFY_THROWS_EXCEPTION(StorageException, awaitTask(store.setBool(QStringLiteral("a"), true)));
        QVERIFY(!QFile::exists(QDir(folder.path()).filePath(QStringLiteral("preferences.json"))));
    }

    void unreadableFileIsKeptAsideNotOverwritten()
    {
        TempPreferencesFolder folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        // Cut off in the middle of a key, so the text cannot be parsed, although its first entry
        // looks complete.
        const QByteArray broken = "{\"app_language\": \"fr\", \"debug_mo";
        writeFile(path, broken);
        LogCapture capture;
        StorageService store(path);
        store.load();
        // The damaged file does not make load() throw: the store starts empty and stays usable.
        QVERIFY(store.keys().isEmpty());
        QVERIFY(awaitTask(store.setString(QStringLiteral("app_language"), QStringLiteral("en"))));
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The bytes set aside must be exactly the old ones, even after a new value has been saved
        // under the usual name.
        QCOMPARE(readFile(QDir(folder.path()).filePath(aside.first())), broken);
        QVERIFY(capture.contains(QStringLiteral("⚠ Preferences file was unreadable; kept as ")));
    }

    // Saves one value, then makes the path impossible to write. Both a set and a remove must
    // throw, and the value in memory must stay "old", so that memory does not run ahead of what
    // was saved.
    void failedWriteKeepsFileAndLoadedCopy()
    {
        TempPreferencesFolder folder;
        const QString sub = QDir(folder.path()).filePath(QStringLiteral("sub"));
        const QString path = QDir(sub).filePath(QStringLiteral("preferences.json"));
        StorageService store(path);
        store.load();
        // The subfolder was not there at the start. This successful write shows that the store
        // created it, so the later failures come from the swap below.
        QVERIFY(awaitTask(store.setString(QStringLiteral("a"), QStringLiteral("old"))));
        // The folder turns into a plain file: nothing can be written there any more (even as root).
        QVERIFY(QDir(sub).removeRecursively());
        writeFile(sub, "not a folder");
        QVERIFY_THROWS_EXCEPTION(StorageException, awaitTask(store.setString(QStringLiteral("a"), QStringLiteral("new"))));
        QVERIFY_THROWS_EXCEPTION(StorageException, awaitTask(store.remove(QStringLiteral("a"))));
        QCOMPARE(store.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("old")));
    }

    void secondProcessReadsWhatTheFirstWrote()
    {
        TempPreferencesFolder folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        StorageService store(path);
        store.load();
        awaitTask(store.setString(QStringLiteral("text"), QStringLiteral("from the parent")));
        awaitTask(store.setBool(QStringLiteral("flag"), true));
        awaitTask(store.setInt(QStringLiteral("number"), 42));
        awaitTask(store.setStringList(QStringLiteral("list"), {QStringLiteral("x"), QStringLiteral("y")}));

        auto probe = [&](const QString& mode) {
            QProcess process;
            // The child gets the parent's whole environment plus two variables. The first makes
            // main() run the probe instead of the tests, the second names the file.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kProbeVariable), mode);
            env.insert(QStringLiteral("ZARN_PROBE_FILE"), path);
            process.setProcessEnvironment(env);
            process.start(self(), {});
            // The output is read only after the child has ended, or after 30 seconds at most.
            process.waitForFinished(30000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(probe(QStringLiteral("read")), QStringLiteral("from the parent|true|42|x,y"));

        probe(QStringLiteral("write"));
        // A new store is needed, since the first one loaded the file before the child wrote to it.
        StorageService again(path);
        again.load();
        QCOMPARE(again.getString(QStringLiteral("text")), std::optional<QString>(QStringLiteral("from the child")));
        QCOMPARE(again.getInt(QStringLiteral("number")), std::optional<qint64>(7));
        // The child never wrote this key, so its write must have kept what the parent stored.
        QCOMPARE(again.getBool(QStringLiteral("flag")), std::optional<bool>(true));
    }

    void writeCutOffByAKillIsNeverRead()
    {
        TempPreferencesFolder folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        // The attempts share one file, so from the second on the child starts by loading what the
        // previous kill left behind. The waits before the kill grow from 15 to 130 milliseconds.
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("hammer"));
            env.insert(QStringLiteral("ZARN_PROBE_FILE"), path);
            process.setProcessEnvironment(env);
            process.start(self(), {});
            QVERIFY(process.waitForStarted());
            QByteArray output;
            // Each poll adds what has arrived so far, so the word is found even if it comes in
            // pieces. The check on the process state ends the wait early if the child dies.
            QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("started") || process.state() != QProcess::Running, 20000);
            // Kill at varying moments inside the loop of whole-file writes. (On Linux the new file is
            // an unnamed O_TMPFILE until it is linked in place, so a kill leaves no trace at all.)
            QTest::qWait(15 + attempt * 23);
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));

            StorageService store(path);
            store.load();  // a cut-off file would be moved aside here
            QVERIFY(QDir(folder.path()).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files).isEmpty());
            const QString payload = store.getString(QStringLiteral("payload")).value_or(QString());
            // Checked before the letters, since front() needs a text that is not empty. A missing
            // payload has size 0 and stops the test here.
            QCOMPARE(payload.size(), 4 * 1024 * 1024);
            // If every character equals the first, the payload comes from a single round.
            QCOMPARE(payload.count(payload.front()), payload.size());
            // The fallback of 0 makes a missing number fail, as rounds start at 1.
            QVERIFY(store.getInt(QStringLiteral("round")).value_or(0) >= 1);
        }
    }
};

// Written by hand in place of a QTEST macro, because the same executable is also the child
// process. The mode comes from the environment, which leaves the command line to QTest. The
// variable is looked at first, so a child never runs the tests and starts no children of its own.
int main(int argc, char** argv)
{
    const QString mode = qEnvironmentVariable(kProbeVariable);
    if (!mode.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runProbe(mode, qEnvironmentVariable("ZARN_PROBE_FILE"));
    }
    QCoreApplication app(argc, argv);
    TestStorageService test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_storage_service.moc"
