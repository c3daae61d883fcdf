// The marketplace records: readers (defaults, numbers, failures), writers in table order with nulls,
// equality and text forms.
#include "core/models/mcp_marketplace_records.h"

#include <QTest>

using namespace zarn;

namespace {

Json parse(const char* text) { return Json::parse(text); }

// Leaves out homepage, license, config and the runtime's args, so tests can see how absent
// optional parts are read and written. The unreadable rows start from this valid text and change
// one key each.
const char* kManifest = R"({"id": "weather", "version": "1.2.0", "name": "Weather", "description": "Forecasts",
    "author": "Ada", "minZarnVersion": "1.0.0", "runtime": {"type": "node", "entry": "dist/index.js"}})";

// Lists the keys in iteration order. Json keeps the order of insertion, so comparing this list
// checks the order in which a record writes its fields, not just their presence.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

}  // namespace

class TestMarketplaceRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void packageWithOnlyRequiredTexts();
    void numbers_data();
    void numbers();
    void configurationBlock_data();
    void configurationBlock();
    void environmentVariableDefaults();
    void manifestWrittenInTableOrder();
    void unreadable_data();
    void unreadable();
    void detailsRoundTrip();
    void serverDefinitionText();
};

// Bodies hidden from moc, which cannot read raw string literals.
#ifndef Q_MOC_RUN
void TestMarketplaceRecords::packageWithOnlyRequiredTexts()
{
    // These five texts are all a package needs; the icon, the flag and both numbers take the
    // defaults checked below.
    const Json json = parse(R"({"id": "p", "name": "P", "description": "d", "version": "1", "author": "a"})");
    const MarketplacePackage package = MarketplacePackage::fromJson(json);
    QCOMPARE(package.iconUrl, std::nullopt);
    QCOMPARE(package.isVerified, false);
    QCOMPARE(package.downloadCount, 0);
    QCOMPARE(package.rating, 0.0);
    const Json written = package.toJson();
    QCOMPARE(keysOf(written), QStringList({"id", "name", "description", "version", "author", "iconUrl", "isVerified",
                                           "downloadCount", "rating"}));
    // An absent optional is written as an explicit null, so the key set stays the same for every
    // package.
    QVERIFY(written["iconUrl"].is_null());
    // The full text also fixes the number kinds: the count prints as the integer 0, the rating as
    // the floating-point 0.0.
    QCOMPARE(QString::fromStdString(written.dump()),
             QStringLiteral(R"({"id":"p","name":"P","description":"d","version":"1","author":"a","iconUrl":null,)"
                            R"("isVerified":false,"downloadCount":0,"rating":0.0})"));
    // Reading the output back proves that a written null is accepted and means the same as a
    // missing key.
    QCOMPARE(MarketplacePackage::fromJson(written), package);
}

void TestMarketplaceRecords::numbers_data()
{
    // The numbers are kept as raw JSON text so that each row controls how they are spelled; a
    // double column could not tell "4" from "4.0" or hold null.
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("rating");
    QTest::addColumn<qint64>("expectedCount");
    QTest::addColumn<double>("expectedRating");
    QTest::addColumn<QByteArray>("writtenRating");
    // 12.9 becomes 12, not 13, and the integer 4 is read as a double that is written back as
    // "4.0".
    QTest::newRow("truncated count, integral rating") << QByteArray("12.9") << QByteArray("4") << qint64(12) << 4.0 << QByteArray("4.0");
    // Rounding down would give -4 here; cutting off the fraction gives -3.
    QTest::newRow("negative truncates toward zero") << QByteArray("-3.7") << QByteArray("4.5") << qint64(-3) << 4.5 << QByteArray("4.5");
    QTest::newRow("null means default") << QByteArray("null") << QByteArray("null") << qint64(0) << 0.0 << QByteArray("0.0");
}

void TestMarketplaceRecords::numbers()
{
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, rating);
    QFETCH(qint64, expectedCount);
    QFETCH(double, expectedRating);
    QFETCH(QByteArray, writtenRating);
    // Splices the row into the text, so the first row ends in "downloadCount": 12.9, "rating": 4}.
    const QByteArray text = R"({"id": "p", "name": "P", "description": "d", "version": "1", "author": "a", "downloadCount": )"
                            + count + R"(, "rating": )" + rating + "}";
    const MarketplacePackage package = MarketplacePackage::fromJson(Json::parse(text.toStdString()));
    QCOMPARE(package.downloadCount, expectedCount);
    QCOMPARE(package.rating, expectedRating);
    // Compares the printed text, because 4 and 4.0 are equal as values and would hide a change of
    // number kind.
    QCOMPARE(QByteArray::fromStdString(package.toJson()["rating"].dump()), writtenRating);
}

void TestMarketplaceRecords::configurationBlock_data()
{
    QTest::addColumn<QByteArray>("config");  // empty: no "config" key
    QTest::addColumn<bool>("hasBlock");
    QTest::addColumn<bool>("needsConfiguration");
    // A missing key and an explicit null both mean that there is no block.
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("null") << QByteArray("null") << false << false;
    // An empty object still counts as a block, but without variables there is nothing to
    // configure, so the two expected flags differ.
    QTest::newRow("empty object") << QByteArray("{}") << true << false;
    QTest::newRow("empty env") << QByteArray(R"({"env": []})") << true << false;
    // A single variable is enough to need configuration, even one that is not marked required and
    // has a default.
    QTest::newRow("one variable") << QByteArray(R"({"env": [{"key": "TOKEN", "label": "Token", "type": "string", "default": "x"}]})")
                                  << true << true;
}

void TestMarketplaceRecords::configurationBlock()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, hasBlock);
    QFETCH(bool, needsConfiguration);
    Json json = parse(kManifest);
    // Only the "missing" row has an empty text. The "null" row holds four characters and does set
    // the key.
    if (!config.isEmpty())
        json["config"] = Json::parse(config.toStdString());
    const McpManifest manifest = McpManifest::fromJson(json);
    QCOMPARE(manifest.config.has_value(), hasBlock);
    QCOMPARE(manifest.needsConfiguration(), needsConfiguration);
    // The key is written in every row, also when there is no block; contains is true for a null
    // value.
    QVERIFY(manifest.toJson().contains("config"));
    QCOMPARE(McpManifest::fromJson(manifest.toJson()), manifest);
}

void TestMarketplaceRecords::environmentVariableDefaults()
{
    // The JSON key is "default", but the member is defaultValue; the text form further down uses
    // the member's name.
    const McpEnvVar variable = McpEnvVar::fromJson(parse(R"({"key": "TOKEN", "label": "Token", "type": "string", "default": "abc"})"));
    QCOMPARE(variable.required, false);
    QCOMPARE(variable.secure, false);
    QCOMPARE(variable.defaultValue, QStringLiteral("abc"));
    // Missing options give an empty list, whereas a missing description stays unset and is written
    // as null.
    QVERIFY(variable.options.isEmpty());
    const Json written = variable.toJson();
    QCOMPARE(keysOf(written), QStringList({"key", "label", "type", "required", "secure", "description", "default", "options"}));
    QVERIFY(written["description"].is_null());
    QCOMPARE(variable.toString(), QStringLiteral("McpEnvVar(key: TOKEN, label: Token, type: string, required: false, secure: false, "
                                                 "description: null, defaultValue: abc, options: [])"));
}

void TestMarketplaceRecords::manifestWrittenInTableOrder()
{
    const McpManifest manifest = McpManifest::fromJson(parse(kManifest));
    const Json written = manifest.toJson();
    // Homepage and license, absent from the input, appear between author and minZarnVersion, so
    // the order comes from the writer and not from the text that was read.
    QCOMPARE(keysOf(written), QStringList({"id", "version", "name", "description", "author", "homepage", "license",
                                           "minZarnVersion", "runtime", "config"}));
    // The missing args are written as an empty array, not as null.
    QCOMPARE(QString::fromStdString(written["runtime"].dump()), QStringLiteral(R"({"type":"node","entry":"dist/index.js","args":[]})"));
    QVERIFY(written["config"].is_null());
    McpManifest other = manifest;
    QCOMPARE(other, manifest);
    // Changes a list inside the nested runtime, so equality has to compare nested records by
    // content.
    other.runtime.args = {QStringLiteral("--flag")};
    QVERIFY(!(other == manifest));
    QVERIFY(manifest.toString().startsWith(QStringLiteral("McpManifest(id: weather, version: 1.2.0, name: Weather, ")));
}

void TestMarketplaceRecords::unreadable_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");  // "<remove>": the key is missing
    QTest::newRow("no minZarnVersion") << QByteArray("minZarnVersion") << QByteArray("<remove>");
    QTest::newRow("no runtime") << QByteArray("runtime") << QByteArray("<remove>");
    // Null is no substitute for a required text, unlike the package's numbers, where it means the
    // default.
    QTest::newRow("null id") << QByteArray("id") << QByteArray("null");
    // A number is not converted to text; the reader refuses it.
    QTest::newRow("numeric name") << QByteArray("name") << QByteArray("5");
    // The fault lies two levels down, in one element of the runtime's list, and must still fail
    // the whole manifest. The next row does the same for an env item.
    QTest::newRow("argument not a text") << QByteArray("runtime") << QByteArray(R"({"type": "node", "entry": "a.js", "args": [1]})");
    QTest::newRow("env item not an object") << QByteArray("config") << QByteArray(R"({"env": ["TOKEN"]})");
}

void TestMarketplaceRecords::unreadable()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    Json json = parse(kManifest);
    // The marker is not valid JSON, so it has to be caught before the value is parsed.
    if (value == "<remove>")
        json.erase(key.toStdString());
    else
        json[key.toStdString()] = Json::parse(value.toStdString());
    // The exception type matters: a type error of the JSON library that got through the reader
    // would fail this check.
    QVERIFY_THROWS_EXCEPTION(RecordFormatException, McpManifest::fromJson(json));
}

void TestMarketplaceRecords::detailsRoundTrip()
{
    // The size has a fraction to show that it is cut to 2048 like the download count, and the date
    // ends in "Z", so it must be read as UTC.
    Json json = parse(R"({"id": "weather", "name": "Weather", "description": "d", "version": "1.2.0", "author": "Ada",
        "readme": "# Weather", "downloadUrl": "", "size": 2048.7, "updatedAt": "2026-03-01T10:15:00.000Z"})");
    json["manifest"] = parse(kManifest);
    const MarketplacePackageDetails details = MarketplacePackageDetails::fromJson(json);
    QCOMPARE(details.size, 2048);
    QCOMPARE(details.updatedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15), Qt::UTC));
    const Json written = details.toJson();
    // The package's own fields come first in their usual order, followed by those that only the
    // details have.
    QCOMPARE(keysOf(written), QStringList({"id", "name", "description", "version", "author", "iconUrl", "isVerified",
                                           "downloadCount", "rating", "readme", "manifest", "downloadUrl", "size", "updatedAt"}));
    QCOMPARE(MarketplacePackageDetails::fromJson(written), details);

    // Only the date changes in an otherwise readable object, so the exception must come from it: a
    // bad date is an error, not an empty value.
    json["updatedAt"] = "yesterday";
    QVERIFY_THROWS_EXCEPTION(RecordFormatException, MarketplacePackageDetails::fromJson(json));
}

void TestMarketplaceRecords::serverDefinitionText()
{
    McpServerDefinition definition;
    definition.id = QStringLiteral("zarn-thinking");
    definition.name = QStringLiteral("zarn-thinking");
    definition.description = QStringLiteral("Bundled MCP Server");
    definition.isBundled = true;
    // Three members were never set: the flags print as false, and the unset path and manifest as
    // the word null.
    QCOMPARE(definition.toString(), QStringLiteral("McpServerDefinition(id: zarn-thinking, name: zarn-thinking, description: Bundled "
                                                   "MCP Server, isBundled: true, isInstalled: false, iconPath: null, manifest: null, "
                                                   "needsConfiguration: false)"));
    McpServerDefinition copy = definition;
    QCOMPARE(copy, definition);
    // One differing flag must be enough to make two definitions unequal.
    copy.needsConfiguration = true;
    QVERIFY(!(copy == definition));
}
#endif

QTEST_GUILESS_MAIN(TestMarketplaceRecords)
#include "test_marketplace_records.moc"
