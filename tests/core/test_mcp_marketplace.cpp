// The marketplace's catalogue client against the loopback fake catalogue, and the package installer
// over archives the tests build: list forms, failures, the id as one segment, refused downloads,
// unsafe entries and ids, replacement of an earlier installation.
#include "await_task.h"
#include "core/errors/plain_exception.h"
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/environment_service.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/service_locator.h"
#include "fake_marketplace_server.h"
#include "file_access_override.h"
#include "log_capture.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Lets the enum travel in a QTest data column, which searchListForms_data fills and QFETCH reads
// back. The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(zarn::test::FakeMarketplaceServer::ListForm)

namespace {

// Runs the action and turns whatever it throws into text through exceptionText, so a test can
// compare the whole message at once. An action that throws nothing gives "<no failure>", which
// then shows up as the actual value in the failed comparison.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
}

// Gives the paths of the files relative to the folder, at any depth. Folders are not listed, so an
// empty folder left behind does not appear here.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system entries are asked for as well, so dot files and, on Unix, broken links
    // cannot slip past a check for leftovers.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before tests compare it with a fixed
    // one.
    files.sort();
    return files;
}

QByteArray indexJs() { return "console.log('fixture');\n"; }

}  // namespace

// One fake catalogue and one client serve the whole run, while the root folder and the installer
// are made anew for each test. Catalogue tests call m_service and look at the requests the fake
// recorded; installer tests write an archive into m_root, run m_installer on it and look at the
// files that result.
class TestMcpMarketplace : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMarketplaceServer> m_catalogue;
    // Declared before m_service, which is built from it: members are destroyed in reverse order,
    // so the client outlives the service.
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<McpMarketplaceService> m_service;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<McpInstallerService> m_installer;
    // The temporary folder of this test alone, so the downloads' folders can be counted.
    QTemporaryDir m_temp;

    // Worked out from m_root at each call, so it follows the folder that init() replaces. The
    // installer must be given this same path, or installed() looks in the wrong place.
    QString support() const { return m_root->filePath(QStringLiteral("support")); }
    // The layout the installer has to keep: the package "weather" lies in
    // <support>/mcp_servers/installed/weather. The id is appended as it stands, without any check.
    QString installed(const QString& id) const { return support() + QStringLiteral("/mcp_servers/installed/") + id; }
    // Writes the bytes under the root folder and returns the path. Opening with WriteOnly empties
    // an existing file, so a second install in the same test replaces the first archive. The file
    // is closed when the function returns, which puts the bytes on disk before the installer reads
    // them.
    QString writeArchive(const QByteArray& bytes, const QString& name = QStringLiteral("package.zip"))
    {
        const QString path = m_root->filePath(name);
        QFile file(path);
        // QVERIFY cannot be used here, as it returns without a value; qFatal stops the run
        // instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the archive");
        file.write(bytes);
        return path;
    }
    // Runs a whole installation and waits for it, returning the id of the installed package.
    // Exceptions pass through to the caller, which is what failureOf relies on. Without expectedId
    // the id in the manifest is accepted as it is.
    QString install(const QByteArray& archive, std::optional<QString> expectedId = {})
    {
        return awaitTask(m_installer->installPackage(writeArchive(archive), expectedId));
    }
    // No working folder is left, whatever happened.
    void verifyNoWorkingFolder()
    {
        // entryList is also empty for a folder that does not exist, so the installer may either
        // keep its working root or remove it. A failing QVERIFY marks the test as failed but
        // leaves only this helper; the calling test goes on.
        QVERIFY(QDir(m_installer->workingFolderRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

private Q_SLOTS:
    // Qt Test runs initTestCase once, then init and cleanup around each test function, and for a
    // test with a _data partner around each of its rows. Every row therefore starts with an empty
    // root folder.
    void initTestCase();
    void init();
    void cleanup();

    void searchListForms_data();
    void searchListForms();
    void searchQueryParameters_data();
    void searchQueryParameters();
    void searchFailures();
    void catalogueAddressLosesOneSlash();
    void detailsTakeTheIdAsOneSegment();
    void downloadIntoPrivateFolder();
    void refusedDownloads_data();
    void refusedDownloads();

    void installsRootManifest();
    void installsOneFolderWrapper();
    void manifestTwoLevelsDeepFails();
    void unsafeEntries_data();
    void unsafeEntries();
    void capsGiveClearMessages();
    void refusedIds_data();
    void refusedIds();
    void catalogueIdMustMatch();
    void notAnArchive();
    void reinstallReplacesOldFiles();
    void failedReinstallKeepsTheInstalledPackage();
    void uninstall();
};

#ifndef Q_MOC_RUN

// The order matters: the catalogue must be listening before init() asks for its address, and
// TMPDIR must be set before anything is downloaded.
void TestMcpMarketplace::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QVERIFY(m_temp.isValid());
    // On Unix QDir::temp() and QTemporaryDir follow TMPDIR. From here on temporary folders land in
    // m_temp, so refusedDownloads does not count folders that another process made. The root
    // folders of init() lie in there too.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_catalogue = std::make_unique<FakeMarketplaceServer>();
    QVERIFY(m_catalogue->listen());
    HttpClient::Dependencies dependencies;
    // The client finds no stored secret, so these tests need neither a key store nor an account.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.environmentBackendUrl = [] { return QString(); };
    // The client's own address is not that of the catalogue. Requests that arrive at the fake have
    // therefore taken their address from the environment service.
    m_http = std::make_unique<HttpClient>(std::move(dependencies), QStringLiteral("http://127.0.0.1:9"));
    // The service receives the environment service and not a fixed address, so init() and
    // catalogueAddressLosesOneSlash can change BACKEND_API_URL after it was built.
    m_service = std::make_unique<McpMarketplaceService>(serviceLocator().get<LoggerService>(), *m_http, serviceLocator().get<EnvironmentService>());
}

// Restores what tests change in shared objects: catalogueAddressLosesOneSlash leaves an address
// with extra slashes, searchFailures a malformed entry and another list form. The list of recorded
// requests is not cleared here, so tests that count requests take the number beforehand.
void TestMcpMarketplace::init()
{
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("BACKEND_API_URL=") + m_catalogue->baseUrl() + QLatin1Char('\n'));
    m_catalogue->setListForm(FakeMarketplaceServer::ListForm::Wrapped);
    // The first entry has a whole rating and a fractional download count on purpose:
    // searchListForms expects 4.0 and 12 from them. The second entry gets no extra fields and
    // stands for a package without an icon.
    m_catalogue->setPackages({FakeMarketplaceServer::packageEntry(QStringLiteral("weather"), QStringLiteral("Weather"),
                                                                  Json{{"rating", 4}, {"downloadCount", 12.9}, {"isVerified", true}}),
                              FakeMarketplaceServer::packageEntry(QStringLiteral("notes"), QStringLiteral("Notes"))});
    // Assigning the new folder destroys the old QTemporaryDir, which deletes the previous test's
    // files. Until then they stay on disk.
    m_root = std::make_unique<QTemporaryDir>();
    McpInstallerService::Options options;
    options.supportFolder = support();
    m_installer = std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>(), options);
}

// The installer goes before init() replaces the root folder that its options point into.
void TestMcpMarketplace::cleanup() { m_installer.reset(); }

// Two forms carry the list and must give the same packages in the catalogue's order. The other two
// answer without a usable list, which counts as an empty result and not as a failure.
void TestMcpMarketplace::searchListForms_data()
{
    QTest::addColumn<FakeMarketplaceServer::ListForm>("form");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("wrapped in content") << FakeMarketplaceServer::ListForm::Wrapped << QStringList{"weather", "notes"};
    QTest::newRow("bare list") << FakeMarketplaceServer::ListForm::Bare << QStringList{"weather", "notes"};
    QTest::newRow("object without content") << FakeMarketplaceServer::ListForm::ObjectWithoutContent << QStringList{};
    QTest::newRow("text body") << FakeMarketplaceServer::ListForm::TextBody << QStringList{};
}

void TestMcpMarketplace::searchListForms()
{
    QFETCH(FakeMarketplaceServer::ListForm, form);
    QFETCH(QStringList, ids);
    m_catalogue->setListForm(form);
    const std::vector<MarketplacePackage> packages = awaitTask(m_service->searchPackages(QString()));
    QStringList got;
    for (const MarketplacePackage& package : packages)
        got << package.id;
    QCOMPARE(got, ids);
    // The rows without a list end here. For the others the comparison of ids has already shown
    // that there are two packages, so index 1 is in range.
    if (!packages.empty()) {
        QCOMPARE(packages[0].rating, 4.0);
        // The catalogue sent 12.9: the fraction is cut off, not rounded to 13.
        QCOMPARE(packages[0].downloadCount, qint64(12));
        QVERIFY(packages[0].isVerified);
        QVERIFY(!packages[1].iconUrl);
    }
}

// Compares the exact request target, so the order of the parameters and their escaping are fixed
// as well. An empty query leaves q out altogether, while a single blank is neither trimmed nor
// dropped and is sent as %20.
void TestMcpMarketplace::searchQueryParameters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("empty") << QString() << QByteArray("/api/v1/mcp/packages?sort=popular&size=20");
    QTest::newRow("one blank") << QStringLiteral(" ") << QByteArray("/api/v1/mcp/packages?q=%20&sort=popular&size=20");
    // An unescaped "&" would end q and start another parameter. "git & co" therefore has to become
    // git%20%26%20co.
    QTest::newRow("words and signs") << QStringLiteral("git & co") << QByteArray("/api/v1/mcp/packages?q=git%20%26%20co&sort=popular&size=20");
}

void TestMcpMarketplace::searchQueryParameters()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, target);
    // The catalogue is shared by all tests, so only the difference counts. Exactly one more
    // request also shows that a search asks neither twice nor for further pages.
    const qsizetype before = m_catalogue->requests().size();
    awaitTask(m_service->searchPackages(query));
    QCOMPARE(m_catalogue->requests().size(), before + 1);
    QCOMPARE(m_catalogue->requests().constLast().target, target);
}

void TestMcpMarketplace::searchFailures()
{
    LogCapture log;
    // 204 belongs to the success range of HTTP, yet it brings no list. The search has to report it
    // as a failure and not as an empty result.
    m_catalogue->setListForm(FakeMarketplaceServer::ListForm::NoContent);
    QCOMPARE(failureOf([&] { awaitTask(m_service->searchPackages(QString())); }), QStringLiteral("Exception: Failed to load packages: 204"));
    QVERIFY(log.contains(QStringLiteral("Error searching packages")));

    // One malformed entry fails the whole search.
    m_catalogue->setListForm(FakeMarketplaceServer::ListForm::Bare);
    // Without "author" the entry cannot be read. The sound entry stands before it, so the test
    // also shows that packages already read are not returned.
    Json broken = FakeMarketplaceServer::packageEntry(QStringLiteral("broken"), QStringLiteral("Broken"));
    broken.erase("author");
    m_catalogue->setPackages({FakeMarketplaceServer::packageEntry(QStringLiteral("fine"), QStringLiteral("Fine")), broken});
    QVERIFY_THROWS_EXCEPTION(RecordFormatException, awaitTask(m_service->searchPackages(QString())));
}

// The configured address ends in two slashes and the expected one still has one, so just a single
// slash is removed. The call reads the environment text loaded a line earlier, without a new
// service.
void TestMcpMarketplace::catalogueAddressLosesOneSlash()
{
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("BACKEND_API_URL=") + m_catalogue->baseUrl() + QStringLiteral("//\n"));
    QCOMPARE(m_service->catalogueAddress(), m_catalogue->baseUrl() + QLatin1Char('/'));
}

void TestMcpMarketplace::detailsTakeTheIdAsOneSegment()
{
    // Each special character would change the address if sent as it is: "/" would split the id
    // into two segments, "?" would begin a query, and a blank is not allowed. They must arrive as
    // %2F, %3F and %20.
    const QString id = QStringLiteral("acme/tools ?x");
    const Json entry = FakeMarketplaceServer::packageEntry(id, QStringLiteral("Acme"));
    // Added before detailsFor, which is given the archive by name alone. The size expected below
    // is the length of "zip bytes", 9.
    m_catalogue->addArchive(QStringLiteral("acme.zip"), "zip bytes");
    m_catalogue->setDetails(id, m_catalogue->detailsFor(entry, packageManifest(QStringLiteral("acme")), QStringLiteral("acme.zip"),
                                                        QStringLiteral("# Acme")));
    const MarketplacePackageDetails details = awaitTask(m_service->getPackageDetails(id));
    QCOMPARE(m_catalogue->requests().constLast().target, QByteArray("/api/v1/mcp/packages/acme%2Ftools%20%3Fx"));
    QCOMPARE(details.package.id, id);
    QCOMPARE(details.readme, QStringLiteral("# Acme"));
    QCOMPARE(details.size, qint64(9));

    LogCapture log;
    QVERIFY(!failureOf([&] { awaitTask(m_service->getPackageDetails(QStringLiteral("missing"))); }).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Error getting package details")));
}

// The file is named after the package id with ".zarn.mcp" appended, whatever the address calls it:
// weather.zip arrives as weather.zarn.mcp.
void TestMcpMarketplace::downloadIntoPrivateFolder()
{
    const QByteArray bytes = packageArchive(packageManifest(QStringLiteral("weather")));
    m_catalogue->addArchive(QStringLiteral("weather.zip"), bytes);
    LogCapture log;
    const QString first = awaitTask(m_service->downloadPackage(QStringLiteral("weather"), m_catalogue->downloadUrl(QStringLiteral("weather.zip")), bytes.size()));
    QVERIFY(log.contains(QStringLiteral("Downloading package weather from ") + m_catalogue->downloadUrl(QStringLiteral("weather.zip"))));
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("weather.zarn.mcp"));
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    const QFileInfo folder(QFileInfo(first).absolutePath());
    // The mask picks out reading by the group and reading or writing by others; none of these bits
    // may be set. The owner's rights are outside the mask and are not compared.
    QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());

    // Each download has a folder of its own; discarding removes file and folder. A catalogue that
    // declared more than came is no failure.
    const QString second = awaitTask(m_service->downloadPackage(QStringLiteral("weather"), m_catalogue->downloadUrl(QStringLiteral("weather.zip")),
                                                                bytes.size() + 427));
    // The same id was downloaded twice. Separate folders keep the second download from overwriting
    // a file that is still in use.
    QVERIFY(QFileInfo(second).absolutePath() != QFileInfo(first).absolutePath());
    // Takes the path of the file, as downloadPackage returned it, and not that of the folder.
    McpMarketplaceService::discardDownload(first);
    McpMarketplaceService::discardDownload(second);
    QVERIFY(!QFileInfo::exists(first));
    // The static exists() asks the file system again, whereas the object "folder" may answer from
    // what it read before the removal.
    QVERIFY(!QFileInfo::exists(folder.absoluteFilePath()));
    QVERIFY(!QFileInfo::exists(QFileInfo(second).absolutePath()));
}

// All but the size row have to be refused before anything is sent. The unsafe id comes with a good
// address and the bad addresses with a good id, so each row has one reason to fail.
void TestMcpMarketplace::refusedDownloads_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("url");  // "%1": the catalogue's port
    QTest::addColumn<qint64>("declaredSize");  // 0: none
    QTest::addColumn<QString>("failure");
    // Same port and still a loopback address, but another host than the catalogue's, which is
    // enough for a plain http address to be refused.
    QTest::newRow("plain http elsewhere") << "weather" << "http://127.0.0.2:%1/downloads/weather.zip" << qint64(0)
                                          << "Exception: Refused download address: packages are fetched only over https or from the catalogue";
    QTest::newRow("file address") << "weather" << "file:///etc/passwd" << qint64(0)
                                  << "Exception: Refused download address: packages are fetched only over https or from the catalogue";
    // The archive served has 9 bytes, so a declared size of 5 is exceeded. The declared size is an
    // upper bound: downloadIntoPrivateFolder declares too much and succeeds.
    QTest::newRow("size mismatch") << "weather" << "http://127.0.0.1:%1/downloads/weather.zip" << qint64(5)
                                   << "Exception: The download is larger than the declared 5 bytes";
    QTest::newRow("unsafe id") << "../weather" << "http://127.0.0.1:%1/downloads/weather.zip" << qint64(0)
                               << "Invalid package id: ../weather";
}

void TestMcpMarketplace::refusedDownloads()
{
    QFETCH(QString, id);
    QFETCH(QString, url);
    QFETCH(qint64, declaredSize);
    QFETCH(QString, failure);
    m_catalogue->addArchive(QStringLiteral("weather.zip"), "zip bytes");
    const qsizetype before = m_catalogue->requests().size();
    // Listed before the call so that the comparison at the end shows just what this download left
    // behind.
    const QStringList tempBefore = QDir::temp().entryList({QStringLiteral("zarn-mcp-download-*")}, QDir::Dirs);
    const std::optional<qint64> size = declaredSize > 0 ? std::optional<qint64>(declaredSize) : std::nullopt;
    // The port is known only at run time, hence the placeholder. The file address has none, and
    // arg() on a text without a placeholder would print a warning.
    QCOMPARE(failureOf([&] { awaitTask(m_service->downloadPackage(id, url.contains(QLatin1String("%1")) ? url.arg(m_catalogue->server().port()) : url, size)); }), failure);
    // Only the message of the size row contains "declared". That excess shows while fetching, so a
    // request is expected there and the count is not compared.
    if (!failure.contains(QLatin1String("declared")))
        QCOMPARE(m_catalogue->requests().size(), before);  // nothing was fetched
    QCOMPARE(QDir::temp().entryList({QStringLiteral("zarn-mcp-download-*")}, QDir::Dirs), tempBefore);
}

// Covers a manifest at the top of the archive together with a folder entry, a file inside that
// folder and a file without content, which must be created all the same.
void TestMcpMarketplace::installsRootManifest()
{
    LogCapture log;
    const QString id = install(packageArchive(packageManifest(QStringLiteral("weather")),
                                              {ZipItem::file(QStringLiteral("index.js"), indexJs()),
                                               ZipItem::folder(QStringLiteral("lib/")),
                                               ZipItem::file(QStringLiteral("lib/util.js"), "exports.x = 1;\n"),
                                               ZipItem::file(QStringLiteral("empty.txt"), QByteArray())}));
    QCOMPARE(id, QStringLiteral("weather"));
    QCOMPARE(filesUnder(installed(id)), (QStringList{"empty.txt", "index.js", "lib/util.js", "zarn.manifest.json"}));
    QFile script(installed(id) + QStringLiteral("/index.js"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QCOMPARE(script.readAll(), indexJs());
    QVERIFY(log.contains(QStringLiteral("Reading zip file...")));
    // The 5 counts archive entries: the manifest, index.js, lib/, lib/util.js and empty.txt. The
    // list of installed files has 4, as lib/ is a folder.
    QVERIFY(log.contains(QStringLiteral("Extracting 5 files to ")));
    QVERIFY(log.contains(QStringLiteral("✓ Successfully installed weather to ") + installed(id)));
    verifyNoWorkingFolder();
}

// The whole package sits in one folder inside the archive. That folder is stripped on
// installation, and the target is named after the manifest's id, "notes", not after the wrapper
// "notes-1.0.0".
void TestMcpMarketplace::installsOneFolderWrapper()
{
    QByteArray archive = packageArchive(packageManifest(QStringLiteral("notes")), {ZipItem::file(QStringLiteral("index.js"), indexJs())},
                                        QStringLiteral("notes-1.0.0"));
    const QString id = install(archive);
    QCOMPARE(id, QStringLiteral("notes"));
    QCOMPARE(filesUnder(installed(id)), (QStringList{"index.js", "zarn.manifest.json"}));
    verifyNoWorkingFolder();
}

// The manifest is looked for at the top and one folder down. At outer/inner it counts as missing,
// and the failure must leave neither an installation nor a working folder.
void TestMcpMarketplace::manifestTwoLevelsDeepFails()
{
    LogCapture log;
    const QByteArray archive = packageArchive(packageManifest(QStringLiteral("deep")), {}, QStringLiteral("outer/inner"));
    QCOMPARE(failureOf([&] { install(archive); }), QStringLiteral("Exception: Invalid package: zarn.manifest.json not found"));
    QVERIFY(log.contains(QStringLiteral("Manifest not found in ")));
    QVERIFY(log.contains(QStringLiteral("Failed to install package")));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("deep"))));
    verifyNoWorkingFolder();
}

// Each row adds one bad entry to a package that could otherwise be installed, so the message can
// only stem from that entry. Names appear in the messages as the zip reader delivers them.
void TestMcpMarketplace::unsafeEntries_data()
{
    QTest::addColumn<QList<zarn::test::ZipItem>>("extra");
    QTest::addColumn<QString>("failure");
    QTest::newRow("climbs out") << QList<ZipItem>{ZipItem::file(QStringLiteral("../escape.txt"), "x")}
                                << "Exception: Invalid package: the entry \"../escape.txt\" climbs out of the package";
    // "lib/.." leads back to the package's top and the two further ".." lead out of it. A check of
    // how the name begins would not notice this one.
    QTest::newRow("climbs out later") << QList<ZipItem>{ZipItem::file(QStringLiteral("lib/../../../escape.txt"), "x")}
                                      << "Exception: Invalid package: the entry \"lib/../../../escape.txt\" climbs out of the package";
    QTest::newRow("absolute") << QList<ZipItem>{ZipItem::file(QStringLiteral("/tmp/escape.txt"), "x")}
                              << "Exception: Invalid package: the entry \"/tmp/escape.txt\" is an absolute path";
    // The zip reader hands names written with "\\" over with "/" already.
    QTest::newRow("backslash climbs") << QList<ZipItem>{ZipItem::file(QStringLiteral("..\\escape.txt"), "x")}
                                      << "Exception: Invalid package: the entry \"../escape.txt\" climbs out of the package";
    QTest::newRow("backslash absolute") << QList<ZipItem>{ZipItem::file(QStringLiteral("\\escape.txt"), "x")}
                                        << "Exception: Invalid package: the entry \"/escape.txt\" is an absolute path";
    // On Windows a name like this, without a slash after the colon, is relative to the current
    // folder of drive C, so it is no plain file name.
    QTest::newRow("drive") << QList<ZipItem>{ZipItem::file(QStringLiteral("C:escape.txt"), "x")}
                           << "Exception: Invalid package: the entry \"C:escape.txt\" names a drive or holds a colon";
    QTest::newRow("symlink") << QList<ZipItem>{ZipItem::symlink(QStringLiteral("escape.txt"), "/etc/passwd")}
                             << "Exception: Invalid package: the entry \"escape.txt\" is a link or a special file";
    // 300 KB exceed the 256 KB that unsafeEntries allows. The message gives whole megabytes, and a
    // quarter of one becomes 0.
    QTest::newRow("oversized") << QList<ZipItem>{ZipItem::file(QStringLiteral("escape.txt"), QByteArray(300 * 1024, 'x'))}
                               << "Exception: The package unpacks to more than 0 MB";
}

void TestMcpMarketplace::unsafeEntries()
{
    QFETCH(QList<zarn::test::ZipItem>, extra);
    QFETCH(QString, failure);
    McpInstallerService::Options options;
    options.supportFolder = support();
    // Lowered so that a small archive can exceed it. The entries of the other rows are far below
    // the limit and fail for their own reason.
    options.limits.unpackedBytes = 256 * 1024;
    m_installer = std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>(), options);
    QList<ZipItem> items{ZipItem::file(QStringLiteral("index.js"), indexJs())};
    // The sound index.js comes before the bad entry. If it were written and then left behind, the
    // file list below would show it.
    items << extra;
    const QByteArray archive = packageArchive(packageManifest(QStringLiteral("weather")), items);
    QCOMPARE(failureOf([&] { install(archive); }), failure);
    // Nothing was written anywhere: no escaped file, no installation, no working folder.
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("weather"))));
    // The support folder lies under the root too, so this one list covers both the installation
    // and an entry that climbed out of it. The archive itself was put there by install().
    QCOMPARE(filesUnder(m_root->path()), QStringList{"package.zip"});
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escape.txt")));
    verifyNoWorkingFolder();
}

// The limits are handed over when an installer is built, so each cap needs a new one.
void TestMcpMarketplace::capsGiveClearMessages()
{
    const QByteArray archive = packageArchive(packageManifest(QStringLiteral("weather")),
                                              {ZipItem::file(QStringLiteral("index.js"), indexJs()), ZipItem::file(QStringLiteral("b.js"), "b")});
    McpInstallerService::Options options;
    options.supportFolder = support();
    // The archive has three entries, as packageArchive adds the manifest to index.js and b.js.
    options.limits.entries = 2;
    m_installer = std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>(), options);
    QCOMPARE(failureOf([&] { install(archive); }), QStringLiteral("Exception: The package has more than 2 entries"));
    // Back to the default limits, so that the cap of 2 entries plays no part in the second half.
    options.limits = {};
    options.limits.archiveBytes = 2 * 1024 * 1024;
    m_installer = std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>(), options);
    // The 3 MB of "x" may shrink to very little when packed. The "y" bytes appended after the
    // archive bring the file above 2 MB in any case.
    const QByteArray big = zipArchive({ZipItem::file(QStringLiteral("noise.bin"), QByteArray(3 * 1024 * 1024, 'x'))}) + QByteArray(3 * 1024 * 1024, 'y');
    QCOMPARE(failureOf([&] { install(big); }), QStringLiteral("Exception: The package archive is larger than 2 MB"));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("weather"))));
    verifyNoWorkingFolder();
}

// The id becomes the name of a folder under "installed", so it must be a single plain name: ".."
// would mean mcp_servers itself and "a/b" a folder within a folder. Windows reserves CON and COM1
// for devices, also with an extension.
void TestMcpMarketplace::refusedIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("failure");
    QTest::newRow("empty") << "" << "Exception: Invalid manifest: ID is missing";
    QTest::newRow("two dots") << ".." << "Exception: Invalid manifest: the ID \"..\" cannot be a folder name";
    QTest::newRow("backslash") << "a\\b" << "Exception: Invalid manifest: the ID \"a\\b\" cannot be a folder name";
    QTest::newRow("slash") << "a/b" << "Exception: Invalid manifest: the ID \"a/b\" cannot be a folder name";
    QTest::newRow("device name") << "CON" << "Exception: Invalid manifest: the ID \"CON\" cannot be a folder name";
    QTest::newRow("device name with extension") << "com1.js" << "Exception: Invalid manifest: the ID \"com1.js\" cannot be a folder name";
}

void TestMcpMarketplace::refusedIds()
{
    QFETCH(QString, id);
    QFETCH(QString, failure);
    QCOMPARE(failureOf([&] { install(packageArchive(packageManifest(id))); }), failure);
    // Refusal may come before or after the folder for installed packages is created; either way
    // nothing may be in it.
    QVERIFY(!QFileInfo::exists(support() + QStringLiteral("/mcp_servers/installed")) ||
            QDir(support() + QStringLiteral("/mcp_servers/installed")).isEmpty());
    verifyNoWorkingFolder();
}

// The same archive is refused for "weather" and accepted for "other", which shows that the
// differing id was the only obstacle.
void TestMcpMarketplace::catalogueIdMustMatch()
{
    const QByteArray archive = packageArchive(packageManifest(QStringLiteral("other")));
    QCOMPARE(failureOf([&] { install(archive, QStringLiteral("weather")); }),
             QStringLiteral("Exception: Invalid package: its manifest ID \"other\" is not the catalogue's \"weather\""));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("other"))));
    QCOMPARE(install(archive, QStringLiteral("other")), QStringLiteral("other"));
}

void TestMcpMarketplace::notAnArchive()
{
    const QString failure = failureOf([&] { install("this is plain text, not a zip archive"); });
    // Only the beginning is compared, as more text may follow the fixed part.
    QVERIFY2(failure.startsWith(QStringLiteral("Exception: The file is not a zip archive")), qPrintable(failure));
    verifyNoWorkingFolder();
    // Calls the installer directly, since install() would first create the file. Cutting the text
    // to the length of the prefix lets QCOMPARE print what came instead.
    QCOMPARE(failureOf([&] { awaitTask(m_installer->installPackage(m_root->filePath(QStringLiteral("missing.zip")))); })
                 .left(QStringLiteral("Exception: Cannot read").size()),
             QStringLiteral("Exception: Cannot read"));
    verifyNoWorkingFolder();
}

void TestMcpMarketplace::reinstallReplacesOldFiles()
{
    install(packageArchive(packageManifest(QStringLiteral("weather")),
                           {ZipItem::file(QStringLiteral("index.js"), indexJs()), ZipItem::file(QStringLiteral("old.js"), "old")}));
    // A file that no package brought. It has to vanish together with old.js, because a reinstall
    // replaces the whole folder and does not merge the new files into it.
    QFile launcher(installed(QStringLiteral("weather")) + QStringLiteral("/run.sh"));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    // Captured only from here, so the message about removal must come from the second
    // installation.
    LogCapture log;
    install(packageArchive(packageManifest(QStringLiteral("weather")), {ZipItem::file(QStringLiteral("index.js"), "v2")}));
    QCOMPARE(filesUnder(installed(QStringLiteral("weather"))), (QStringList{"index.js", "zarn.manifest.json"}));
    QVERIFY(log.contains(QStringLiteral("Removing existing installation for weather")));
}

void TestMcpMarketplace::failedReinstallKeepsTheInstalledPackage()
{
    install(packageArchive(packageManifest(QStringLiteral("weather")),
                           {ZipItem::file(QStringLiteral("index.js"), indexJs()), ZipItem::file(QStringLiteral("old.js"), "old")}));
    const QStringList before = filesUnder(installed(QStringLiteral("weather")));
    // The installed packages' folder cannot be changed (as for a user without the right): the
    // reinstall fails and the package is still whole.
    const QString folder = support() + QStringLiteral("/mcp_servers/installed");
    // Renaming or deleting a package's folder needs the right to write in the folder that holds
    // it. Reading stays allowed, so the installer can still see the existing installation.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString failure;
    {
        // Root passes over permission bits, so the reinstall runs under this guard, which ends
        // with the block. The failure text is kept outside it for the checks that follow.
        DropFileAccessOverride asAUser;
        failure = failureOf([&] { install(packageArchive(packageManifest(QStringLiteral("weather")), {ZipItem::file(QStringLiteral("index.js"), "v2")})); });
    }
    // Comes before the comparisons, because a failing QCOMPARE leaves the test at once and the
    // temporary folder could then not be deleted.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(failure, QStringLiteral("Exception: Cannot replace the existing installation at ") + installed(QStringLiteral("weather")));
    QCOMPARE(filesUnder(installed(QStringLiteral("weather"))), before);
    verifyNoWorkingFolder();
}

void TestMcpMarketplace::uninstall()
{
    install(packageArchive(packageManifest(QStringLiteral("weather")), {ZipItem::file(QStringLiteral("index.js"), indexJs())}));
    LogCapture log;
    awaitTask(m_installer->uninstallPackage(QStringLiteral("weather")));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("weather"))));
    QVERIFY(log.contains(QStringLiteral("Uninstalled weather")));
    // The first message would otherwise still be found. Uninstalling a package that is not there
    // throws nothing and must not claim a removal.
    log.clear();
    awaitTask(m_installer->uninstallPackage(QStringLiteral("weather")));
    QVERIFY(!log.contains(QStringLiteral("Uninstalled weather")));
    // An unsafe id removes nothing, even the folder it would name.
    QVERIFY(QDir().mkpath(support() + QStringLiteral("/mcp_servers/keep")));
    QVERIFY(!failureOf([&] { awaitTask(m_installer->uninstallPackage(QStringLiteral("../keep"))); }).isEmpty());
    // Seen from "installed", "../keep" is this folder. It stands beside the installed packages and
    // has to survive the call.
    QVERIFY(QFileInfo::exists(support() + QStringLiteral("/mcp_servers/keep")));
}

#endif

// Supplies main() and the application object that Qt's networking and event handling need while
// awaitTask waits.
QTEST_MAIN(TestMcpMarketplace)
#include "test_mcp_marketplace.moc"
