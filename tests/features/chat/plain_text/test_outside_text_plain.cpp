// Text from the model or an MCP server, shown on the chat screen, never makes Qt fetch anything: an
// image tag pointing at a loopback listener goes into every such field, and the listener sees only
// the control image that each case loads after the field (so the engine had its chance to fetch).
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_mcp_http.h"
#include "fake_secret_store.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <algorithm>
#include <QtQml/qqmlextensionplugin.h>

// The fake conversation holder (module Zarn.TestFakes).
Q_IMPORT_QML_PLUGIN(Zarn_TestFakesPlugin)

using namespace zarn;
using namespace zarn::test;

// Builds one small window per data row, puts an image tag into one outside-text field, and checks
// which paths a loopback listener was asked for. Two fake MCP servers feed the resource picker:
// one lists a resource named after the tag, the other fails a listing with the tag in its error.
// The listener, both servers and the connected services are shared by all rows, so each row
// remembers where its own requests begin. A row passes when the control image was requested and
// nothing else was, which shows that the engine could fetch and had time to do so.
class TestOutsideTextPlain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Each row: an item of the chat screen, the tag put where outside text goes (%1 is the tag), and what to do once it is shown.
    void nothingIsFetched_data();
    void nothingIsFetched();

private:
    QString imageTag(const QString& field) const;

    // First of the owning members, so the temporary preferences are destroyed last, after the
    // services and servers below.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // The tags and the control image point at this listener, and its request log is the evidence
    // that the test reads.
    TestHttpServer m_sink;
    TestHttpServer m_mcp;
    TestHttpServer m_failingMcp;
    // Read by the failing server's handler on each request, so changing it alters the answers of a
    // connection that is already open.
    bool m_failListing = false;
    std::unique_ptr<MultiMcpService> m_service;
    std::unique_ptr<MultiMcpService> m_failingService;
    // Both raw pointers are children of this test object and are deleted through Qt's parent
    // ownership.
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
};

#ifndef Q_MOC_RUN

void TestOutsideTextPlain::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    awaitTask(serviceLocator().get<SettingsService>().init());

    // A 404 is enough, because the test looks at the request arriving and not at an image being
    // decoded.
    m_sink.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
        responder->respond(404);
    });
    // Listening has to come before the first imageTag() call, since the tag contains the
    // listener's address and port.
    QVERIFY(m_sink.listen());

    // An MCP server whose resources carry the tag in their names and addresses.
    const QString tag = imageTag(QStringLiteral("resource"));
    // The tag is captured by value because the handler outlives this function. Methods other than
    // the two handled here leave the reply as the server helper prepared it.
    serveFakeMcpHttp(m_mcp, [tag](const std::string& method, const Json&, Json& reply, auto&) {
        if (method == "initialize")
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "fake", "version": "1"}})");
        else if (method == "resources/list")
            reply["result"] = Json{{"resources", Json::array({Json{{"uri", "file:///" + tag.toStdString()},
                                                                  {"name", tag.toStdString()}}})}};
    });
    QVERIFY(m_mcp.listen());
    m_service = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                  serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    awaitTask(m_service->loadConfiguration(
        QStringLiteral(R"({"servers": {"fake": {"transport": "http", "url": "%1/mcp"}}})").arg(m_mcp.baseUrl())));
    awaitTask(m_service->connectToServer(QStringLiteral("fake")));
    // Exactly one resource proves that the tagged entry came through the listing. With an empty
    // list the picker row would have nothing to show.
    QCOMPARE(int(m_service->allResources().size()), 1);

    // A server whose tool listing (the picker's refresh) fails with the tag in its message.
    serveFakeMcpHttp(m_failingMcp, [this](const std::string& method, const Json&, Json& reply, auto&) {
        // The order of the branches matters: the failing tools/list answer is tested before the
        // normal one. While m_failListing is false the request falls through to an empty tool
        // list; once it is true the same method returns error -32603 with the tag as its message.
        if (method == "initialize")
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "broken", "version": "1"}})");
        else if (method == "tools/list" && m_failListing)
            reply["error"] = Json{{"code", -32603}, {"message", imageTag(QStringLiteral("load-error")).toStdString()}};
        else if (method == "tools/list")
            reply["result"] = Json::parse(R"({"tools": []})");
        else if (method == "resources/list")
            reply["result"] = Json::parse(R"({"resources": [{"uri": "file:///a.txt", "name": "a"}]})");
    });
    QVERIFY(m_failingMcp.listen());
    m_failingService = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                         serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    awaitTask(m_failingService->loadConfiguration(
        QStringLiteral(R"({"servers": {"broken": {"transport": "http", "url": "%1/mcp"}}})").arg(m_failingMcp.baseUrl())));
    awaitTask(m_failingService->connectToServer(QStringLiteral("broken")));
    // Switched on after connecting, so listings made during the connection get the good answer and
    // the picker's later refresh gets the error.
    m_failListing = true;

    m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
    m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
}

void TestOutsideTextPlain::cleanupTestCase()
{
    // Either service can still be null here, because cleanup also runs when initTestCase stopped
    // at an earlier check.
    if (m_service)
        awaitTask(m_service->disconnectAll());
    if (m_failingService)
        awaitTask(m_failingService->disconnectAll());
}

void TestOutsideTextPlain::nothingIsFetched_data()
{
    // The item is QML source in which %1 marks the place for the quoted tag. The action is empty
    // for plain items, or says which MCP service the picker should use.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("action");
    // One arg() call replaces every %1 in the item, so a single row covers the name, an argument,
    // the result and the error together.
    QTest::newRow("tool-call card: name, arguments, result, error")
        << QStringLiteral("ToolCallWidget { width: 600; expanded: true;"
                          " readonly property MessageListModel rows: MessageListModel {}\n"
                          " toolCall: rows.toolCallFromVariant({ name: %1, arguments: { text: %1 }, result: %1, error: %1 }) }")
        << QString();
    QTest::newRow("tool-result strip")
        << QStringLiteral("ModernMessageBubble { width: 600; message: MessageEntry { role: 'tool'; messageId: 't'; content: %1 } }") << QString();
    QTest::newRow("message error")
        << QStringLiteral("ModernMessageBubble { width: 600;"
                          " message: MessageEntry { role: 'assistant'; messageId: 'e'; content: ''; hasError: true; error: %1 } }")
        << QString();
    // The calls are set through a method once the entry is complete, since they are passed as a
    // list of plain objects. The content is a harmless "ok", so a fetch in this row would have to
    // come from the tool-call details.
    QTest::newRow("tool calls of a reply in debug mode")
        << QStringLiteral("ModernMessageBubble { width: 600; debugMode: true; message: MessageEntry { role: 'assistant';"
                          " messageId: 'd'; content: 'ok';"
                          " Component.onCompleted: setToolCallsFromVariant([{ name: %1, arguments: { text: %1 }, result: %1, error: %1 }]) } }")
        << QString();
    QTest::newRow("chat screen error")
        << QStringLiteral("ChatScreen { width: 900; height: 700;"
                          " chat: FakeChat { error: %1 }\n"
                              " sendKeyModeEntry: null; voiceInput: null }")
        << QString();
    // The picker items have no %1: their tag arrives through the MCP server's answers, so the text
    // takes the same route as real server data.
    QTest::newRow("resource picker: name and address") << QStringLiteral("McpResourcePicker {}")
                                                       << QStringLiteral("service");
    QTest::newRow("resource picker: load error") << QStringLiteral("McpResourcePicker {}")
                                                 << QStringLiteral("failingService");
}

void TestOutsideTextPlain::nothingIsFetched()
{
    QFETCH(QString, item);
    QFETCH(QString, action);
    // The row name up to its first colon becomes the image's file name. "tool-call card: name,
    // arguments, result, error" gives "tool-call card", then "tool-call-card", so an unexpected
    // request for /tool-call-card.png names the field that caused it.
    const QString field = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(':'), 0, 0);
    const QString tag = imageTag(field.simplified().replace(QLatin1Char(' '), QLatin1Char('-')));
    // Encoding a one-element JSON array and cutting off its brackets gives a string literal with
    // its quotes escaped. For example <img src="x"> becomes "<img src=\"x\">", which can be placed
    // into the QML source without ending the string early.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{tag}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);

    // The listener's log grows over all rows, so this index separates earlier requests from those
    // of this row.
    const int first = int(m_sink.requests().size());
    QQmlEngine engine;
    m_providers->expose(&engine);
    QQmlComponent component(&engine);
    // The item gets its tag first and is then inserted into the window template. Items without a
    // marker skip arg(), which would print a warning for a missing marker.
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Zarn\nimport Zarn.TestFakes\n"
                                      "ApplicationWindow { width: 1000; height: 800; visible: true; %1 }")
                          .arg(item.contains(QLatin1String("%1")) ? item.arg(quoted) : item)
                          .toUtf8(),
                      QUrl());
    QVERIFY2(!component.isError(), qPrintable(component.errorString()));
    // Declared after the engine, so the window is destroyed before the engine that created it.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    if (!action.isEmpty()) {
        QObject* picker = nullptr;
        // The class name of a QML-defined type usually carries a generated suffix, so the prefix
        // is compared instead of the full name.
        for (QObject* child : window->findChildren<QObject*>())
            if (QByteArray(child->metaObject()->className()).startsWith("McpResourcePicker"))
                picker = child;
        QVERIFY(picker);
        MultiMcpService* service = action == QLatin1String("service") ? m_service.get() : m_failingService.get();
        // The property takes the service as a QObject pointer, hence the cast before it is
        // wrapped. It is set before open(), so the load started by opening uses this service and
        // not a default.
        picker->setProperty("service", QVariant::fromValue(static_cast<QObject*>(service)));
        QMetaObject::invokeMethod(picker, "open");
        QObject* model = picker->property("resources").value<QObject*>();
        QVERIFY(model);
        // The row must wait until the outside text is really on show: one listed resource, or a
        // visible error bar. Otherwise it could pass just because nothing had been displayed yet.
        if (action == QLatin1String("service"))
            QTRY_COMPARE(model->property("count").toInt(), 1);
        else
            QTRY_VERIFY(picker->findChild<QObject*>(QStringLiteral("loadErrorSnackBar"))->property("visible").toBool());
    }

    // The control: an image the engine does fetch, loaded after the field was laid out.
    const int before = int(m_sink.requests().size());
    auto* control = new QQuickItem(window->contentItem());
    QQmlComponent image(&engine);
    image.setData(QStringLiteral("import QtQuick\nImage { source: \"%1\" }")
                      .arg(m_sink.url(QStringLiteral("/control.png")).toString())
                      .toUtf8(),
                  QUrl());
    std::unique_ptr<QObject> controlImage(image.create());
    QVERIFY(controlImage);
    // This sets the visual parent alone. The unique_ptr keeps ownership and deletes the image
    // before the window, as it was declared later.
    qobject_cast<QQuickItem*>(controlImage.get())->setParentItem(control);
    // The expression is evaluated again on each retry, so requests that arrive during the wait are
    // included.
    QTRY_VERIFY(std::any_of(m_sink.requests().begin() + before, m_sink.requests().end(),
                            [](const TestHttpRequest& r) { return r.path() == "/control.png"; }));
    // A short extra wait catches a request from the field that is slower than the control's.
    QTest::qWait(50);
    QStringList fetched;
    // The scan starts at first and not at before, so it includes whatever was requested while the
    // item was being created and shown.
    for (auto request = m_sink.requests().begin() + first; request != m_sink.requests().end(); ++request)
        if (request->path() != "/control.png")
            fetched << QString::fromUtf8(request->path());
    QVERIFY2(fetched.isEmpty(), qPrintable(QStringLiteral("fetched: ") + fetched.join(QStringLiteral(", "))));
}

// The field name becomes the path, for example "resource" gives an image at /resource.png on the
// listener. The listener must already be listening, or the address would have no usable port.
QString TestOutsideTextPlain::imageTag(const QString& field) const
{
    return QStringLiteral("<img src=\"%1\">").arg(m_sink.url(QStringLiteral("/") + field + QStringLiteral(".png")).toString());
}

#endif

QTEST_MAIN(TestOutsideTextPlain)
#include "test_outside_text_plain.moc"
