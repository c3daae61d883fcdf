// The backend list envelope, stored accounts, the API key validator and the stored-key state entry.
#include "core/models/hateoas_response.h"
#include "core/models/zarn_account.h"
#include "core/services/secure_storage_service.h"
#include "core/state/auth_state_notifier.h"
#include "core/utils/validators.h"
#include "await_task.h"
#include "fake_secret_store.h"

#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;

namespace {

// The smallest payload the envelope can carry: a reader, a text form and equality by value, which
// the envelope's own toString and comparison build on.
struct Item {
    QString id;
    static Item fromJson(const Json& json)
    {
        // The test for presence must come first, as reading a missing key of a constant object is
        // not defined. contains() is false for anything but an object, so a bare text ends in the
        // same exception.
        if (!json.contains("id") || !json["id"].is_string())
            throw JsonFormatException(QStringLiteral("item without text id"));
        return Item{QString::fromStdString(json["id"].get<std::string>())};
    }
    QString toString() const { return QStringLiteral("Item(") + id + QLatin1Char(')'); }
    bool operator==(const Item&) const = default;
};

// The text must be well-formed JSON: a syntax error would come from the parser as its own
// exception type and not as JsonFormatException.
HateoasResponse<Item> readEnvelope(const QByteArray& json)
{
    return HateoasResponse<Item>::fromJson(Json::parse(json.toStdString()), &Item::fromJson);
}

QString contentText(const HateoasResponse<Item>& envelope)
{
    if (!envelope.content())
        return QStringLiteral("<none>");
    QStringList ids;
    for (const Item& item : *envelope.content())
        ids << item.id;
    return ids.join(QLatin1Char(','));
}

}  // namespace

// The tests share no members: each builds its own values, so they can run singly and in any order.
class TestModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one shape of answer and the content, links and page that must be read from
    // it, as text. Together the rows fix which place wins when several could supply a value.
    void envelopeShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("content");  // item ids, or <none>
        QTest::addColumn<QString>("links");    // text form of the link map
        QTest::addColumn<QString>("page");     // text form of the page, or null

        QTest::newRow("content at the top")
            << QByteArray(R"({"content":[{"id":"b"},{"id":"a"}],"_links":{"self":{"href":"/p?page=0"},"next":{"href":"/p?page=1"}},
                            "page":{"size":2,"totalElements":5,"totalPages":3,"number":0}})")
            << "b,a" << "{self: Link(href: /p?page=0), next: Link(href: /p?page=1)}"
            << "HateoasResponsePage(size: 2, totalElements: 5, totalPages: 3, number: 0)";
        // Content, links and page are each present inside "data", and the outer links and page are
        // ignored, so none of the outer 9s may show up.
        QTest::newRow("data object with its own links and page")
            << QByteArray(R"({"data":{"content":[{"id":"x"}],"_links":{"self":{"href":"/inner"}},
                            "page":{"size":1,"totalElements":1,"totalPages":1,"number":0}},
                            "_links":{"self":{"href":"/outer"}},"page":{"size":9,"totalElements":9,"totalPages":9,"number":9}})")
            << "x" << "{self: Link(href: /inner)}" << "HateoasResponsePage(size: 1, totalElements: 1, totalPages: 1, number: 0)";
        // Where "data" has no links or page of its own, the outer ones are used.
        QTest::newRow("data object, links and page outside")
            << QByteArray(R"({"data":{"content":[{"id":"x"},{"id":"y"}]},"_links":{"self":{"href":"/outer"}},
                            "page":{"size":20,"totalElements":2,"totalPages":1,"number":0}})")
            << "x,y" << "{self: Link(href: /outer)}" << "HateoasResponsePage(size: 20, totalElements: 2, totalPages: 1, number: 0)";
        QTest::newRow("data that is no object is ignored")
            << QByteArray(R"({"data":[{"id":"ignored"}],"content":[{"id":"top"}]})") << "top" << "null" << "null";
        // "meta" is passed over because it is no list. "projectDtoList" then wins over "other"
        // although it sorts after it, so the order of the answer counts and the JSON type must
        // keep it.
        QTest::newRow("first embedded list wins")
            << QByteArray(R"({"_embedded":{"meta":{"id":"not a list"},"projectDtoList":[{"id":"p1"},{"id":"p2"}],"other":[{"id":"o"}]}})")
            << "p1,p2" << "null" << "null";
        // Finding no list leaves the content absent, but links and page are still read.
        QTest::newRow("embedded without a list")
            << QByteArray(R"({"_embedded":{"a":{"id":"1"},"b":"text"},"_links":{"self":{"href":"/s"}},
                            "page":{"size":20,"totalElements":0,"totalPages":0,"number":0}})")
            << "<none>" << "{self: Link(href: /s)}" << "HateoasResponsePage(size: 20, totalElements: 0, totalPages: 0, number: 0)";
        QTest::newRow("content that is no list falls to embedded")
            << QByteArray(R"({"content":"none","_embedded":{"items":[{"id":"e"}]}})") << "e" << "null" << "null";
        QTest::newRow("empty lists") << QByteArray(R"({"content":[]})") << "" << "null" << "null";
        // A link that is not an object becomes its own href: text as it is, a list as its JSON
        // text, and the number 3 as "3".
        QTest::newRow("link given as a list or text")
            << QByteArray(R"({"content":[],"_links":{"items":[{"href":"/a"},{"href":"/b"}],"plain":"/p","n":3}})")
            << "" << R"({items: Link(href: [{"href":"/a"},{"href":"/b"}]), plain: Link(href: /p), n: Link(href: 3)})" << "null";
        // Fractions are cut and not rounded: 41.9 gives 41 and 1.5 gives 1.
        QTest::newRow("decimal page numbers are cut")
            << QByteArray(R"({"content":[],"page":{"size":20.0,"totalElements":41.9,"totalPages":3,"number":1.5}})")
            << "" << "null" << "HateoasResponsePage(size: 20, totalElements: 41, totalPages: 3, number: 1)";
        QTest::newRow("nothing at all") << QByteArray(R"({"status":"ok"})") << "<none>" << "null" << "null";
    }
    void envelopeShapes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, content);
        QFETCH(QString, links);
        QFETCH(QString, page);
        const auto envelope = readEnvelope(answer);
        QCOMPARE(contentText(envelope), content);
        // Takes the optional links as a whole, so an answer without links reads "null" here.
        QCOMPARE(hateoas_detail::linksText(envelope.links()), links);
        QCOMPARE(envelope.page() ? envelope.page()->toString() : QStringLiteral("null"), page);
    }

    // Shapes that are refused, in contrast to the lenient cases above. Every row must end in
    // JsonFormatException, whether the item reader, a link or the page raises it.
    void envelopeErrors_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("item not an object") << QByteArray(R"({"content":[{"id":"a"},"b"]})");
        QTest::newRow("item reader fails") << QByteArray(R"({"content":[{"id":1}]})");
        // A number is refused as the href of a link object, whereas the bare "n":3 in
        // envelopeShapes is accepted as a link.
        QTest::newRow("href not text") << QByteArray(R"({"_links":{"self":{"href":7}}})");
        QTest::newRow("link object without href") << QByteArray(R"({"_links":{"self":{}}})");
        QTest::newRow("page lacks a number") << QByteArray(R"({"page":{"size":20,"totalElements":1,"totalPages":1}})");
        // Decimal numbers are accepted for a page, but digits given as text are not converted.
        QTest::newRow("page number as text") << QByteArray(R"({"page":{"size":"20","totalElements":1,"totalPages":1,"number":0}})");
        QTest::newRow("answer not an object") << QByteArray(R"([{"id":"a"}])");
    }
    void envelopeErrors()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(JsonFormatException, readEnvelope(answer));
    }

    void envelopeTextEqualityAndWriters()
    {
        const auto envelope = readEnvelope(R"({"content":[{"id":"a"}],"_links":{"self":{"href":"/s"},"next":{"href":"/n"}},
                                              "page":{"size":1,"totalElements":2,"totalPages":2,"number":0}})");
        QCOMPARE(envelope.toString(), QStringLiteral("HateoasResponse<Item>(content: [Item(a)], embedded: null, links: {self: Link(href: /s), "
                                                     "next: Link(href: /n)}, page: HateoasResponsePage(size: 1, totalElements: 2, "
                                                     "totalPages: 2, number: 0))"));
        // Looks a link up by its name and returns an optional, hence the wrapped value on the
        // right.
        QCOMPARE(envelope.link(QStringLiteral("next")), std::optional<Link>(Link{QStringLiteral("/n")}));
        // Equal by value, links as a map; built directly, an empty result has an empty list.
        const HateoasResponse<Item> same(QList<Item>{Item{QStringLiteral("a")}},
                                         HateoasLinks{{QStringLiteral("next"), Link{QStringLiteral("/n")}},
                                                      {QStringLiteral("self"), Link{QStringLiteral("/s")}}},
                                         HateoasResponsePage{1, 2, 2, 0});
        // The links were given in the opposite order to the JSON above, so the order of links
        // plays no part in equality.
        QVERIFY(envelope == same);
        QVERIFY(!(envelope == HateoasResponse<Item>(QList<Item>{})));
        // An empty list is present and can be dereferenced; the default-made envelope below has no
        // content at all and prints null.
        QCOMPARE(HateoasResponse<Item>(QList<Item>{}).content()->size(), 0);
        QCOMPARE(HateoasResponse<Item>().toString(), QStringLiteral("HateoasResponse<Item>(content: null, embedded: null, links: null, page: null)"));

        // Compares the text and not the parsed value, so the order of the keys is fixed too.
        QCOMPARE(HateoasResponsePage({20, 41, 3, 1}).toJson().dump(), std::string(R"({"size":20,"totalElements":41,"totalPages":3,"number":1})"));
        QCOMPARE(Link{QStringLiteral("/x")}.toJson().dump(), std::string(R"({"href":"/x"})"));
        QCOMPARE(HateoasResponsePage::fromJson(HateoasResponsePage({20, 41, 3, 1}).toJson()), HateoasResponsePage({20, 41, 3, 1}));
    }

    // The expected text shows both what is read and how it is written: the keys come out in a
    // fixed order, whatever the order in the map.
    void accountReading_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("written");  // toJson of the account read; empty: reading fails
        QTest::newRow("full") << QByteArray(R"({"createdAt":"2025-03-01T10:20:30.456Z","apiKey":"k","name":"Work","id":"a1"})")
                              << R"({"id":"a1","name":"Work","apiKey":"k","createdAt":"2025-03-01T10:20:30.456Z"})";
        // A missing key is no error and is written as an empty text, while a key of another type
        // makes the reading fail.
        QTest::newRow("api key absent") << QByteArray(R"({"id":"a1","name":"Work","createdAt":"2025-03-01T10:20:30.000Z"})")
                                        << R"({"id":"a1","name":"Work","apiKey":"","createdAt":"2025-03-01T10:20:30.000Z"})";
        // Only milliseconds are kept, so .123456 comes back as .123.
        QTest::newRow("microseconds") << QByteArray(R"({"id":"a","name":"n","apiKey":"k","createdAt":"2025-03-01T10:20:30.123456Z"})")
                                      << R"({"id":"a","name":"n","apiKey":"k","createdAt":"2025-03-01T10:20:30.123Z"})";
        // The offset is kept as given and the time is not converted to UTC.
        QTest::newRow("offset") << QByteArray(R"({"id":"a","name":"n","apiKey":"k","createdAt":"2025-03-01T12:00:00.000+02:00"})")
                                << R"({"id":"a","name":"n","apiKey":"k","createdAt":"2025-03-01T12:00:00.000+02:00"})";
        QTest::newRow("id not text") << QByteArray(R"({"id":1,"name":"n","apiKey":"k"})") << "";
        QTest::newRow("key not text") << QByteArray(R"({"id":"a","name":"n","apiKey":["k"]})") << "";
        QTest::newRow("date not ISO") << QByteArray(R"({"id":"a","name":"n","apiKey":"k","createdAt":"1 March 2025"})") << "";
        QTest::newRow("date not text") << QByteArray(R"({"id":"a","name":"n","apiKey":"k","createdAt":1740824430})") << "";
        QTest::newRow("not an object") << QByteArray(R"(["a"])") << "";
    }
    void accountReading()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, written);
        const Json json = Json::parse(map.toStdString());
        // An empty expectation marks the rows that must fail. The return keeps them from reading
        // the account again outside the exception check.
        if (written.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatException, ZarnAccount::fromMap(json));
            return;
        }
        const ZarnAccount account = ZarnAccount::fromMap(json);
        QCOMPARE(account.toJson(), written);
        // Writing and reading again must give an equal account, also where the first reading
        // shortened the time.
        QCOMPARE(ZarnAccount::fromMap(account.toMap()), account);
    }

    // The time cannot be known beforehand, so it is held between a moment taken before the reading
    // and one taken after it. Name and key, also absent, become empty.
    void accountWithoutCreationTimeReadsNow()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const ZarnAccount account = ZarnAccount::fromMap(Json::parse(R"({"id":"a"})"));
        QVERIFY(account.createdAt >= before && account.createdAt <= QDateTime::currentDateTime());
        QCOMPARE(account.name, QString());
        QCOMPARE(account.apiKey, QString());
        // The current time must survive the way through the map, so it may hold nothing finer than
        // what is written.
        QVERIFY(ZarnAccount::fromMap(account.toMap()) == account);
    }

    // The limit lies between 19 and 20 characters. Only the length decides in these rows: twenty
    // times the same letter is accepted. Absent and empty values share a message of their own, and
    // no error is an empty optional.
    void apiKeyValidation_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("error");
        const std::optional<QString> required(QStringLiteral("API key is required"));
        const std::optional<QString> invalid(QStringLiteral("Please enter a valid API key"));
        QTest::newRow("none") << std::optional<QString>() << required;
        QTest::newRow("empty") << std::optional<QString>(QString()) << required;
        QTest::newRow("1 character") << std::optional<QString>(QStringLiteral("k")) << invalid;
        QTest::newRow("19 characters") << std::optional<QString>(QString(19, QLatin1Char('k'))) << invalid;
        QTest::newRow("20 characters") << std::optional<QString>(QString(20, QLatin1Char('k'))) << std::optional<QString>();
        QTest::newRow("long") << std::optional<QString>(QString(64, QLatin1Char('k'))) << std::optional<QString>();
    }
    void apiKeyValidation()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(Validators::validateApiKey(value), error);
    }

    void authStateReadsTheBackendKeyOnce_data()
    {
        // An empty stored key and an absent one are separate cases, and neither counts as signed
        // in.
        QTest::addColumn<QString>("stored");  // <none>: absent
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("key") << "backend-key-0123456789" << true;
        QTest::newRow("empty key") << "" << false;
        QTest::newRow("no key") << "<none>" << false;
    }
    void authStateReadsTheBackendKeyOnce()
    {
        QFETCH(QString, stored);
        QFETCH(bool, authenticated);
        // Shared with the store that is handed over below, so the test can still change the values
        // and read the list of operations afterwards.
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        if (stored != QLatin1String("<none>"))
            contents->values.insert(QStringLiteral("zarn_api_key"), stored);
        SecureStorageService secure;
        secure.init(std::make_unique<FakeSecretStore>(contents));
        AuthStateNotifier auth(secure);
        // Building the notifier must not touch the store; the key is read when the value is first
        // asked for.
        QVERIFY(contents->operations.isEmpty());
        QCOMPARE(awaitTask(auth.value()), authenticated);
        // Computed once: a key stored later does not change it.
        contents->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("another-key-0123456789"));
        // In the rows without a usable key a second reading would now find one and give true, so
        // the unchanged answer shows that the first result was kept.
        QCOMPARE(awaitTask(auth.value()), authenticated);
        QCOMPARE(auth.isAuthenticated(), authenticated);
        // Covers all three questions above, including isAuthenticated: together they may cost a
        // single read.
        QCOMPARE(contents->operations, QStringList({QStringLiteral("read zarn_api_key")}));
    }
};

// A core application without a window system is enough here, so the tests also run without a
// display.
QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
