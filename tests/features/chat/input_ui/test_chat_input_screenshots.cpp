// Renders the message input's states and the resource picker (listing the npm reference MCP
// server's resources, then a search) under Xvfb into build/screenshots/.
#include "core/services/service_locator.h"
#include "quick_items.h"
#include "core/logging/logger_service.h"
#include "composition/ui_providers.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "features/chat/presentation/widgets/mcp_resource_picker_model.h"
#include "mcp_test_support.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The fake dictation holder (module Zarn.TestFakes).
Q_IMPORT_QML_PLUGIN(Zarn_TestFakesPlugin)

using namespace zarn;
using namespace zarn::test;

// Brings up the core services against temporary preferences and a fake secret store, connects to
// the reference MCP server through node, then loads one QML gallery window and drives it from
// state to state. A single slot does all the work, because the later pictures depend on the
// window, language and connection set up earlier. Every picture goes through shoot(), which lets
// the scene settle, grabs the window, checks icons and text layout, and writes a PNG. The picker's
// model reaches the connection through a default service pointer, which is set before the window
// loads and cleared before the service leaves scope.
class TestChatInputScreenshots : public QObject {
    Q_OBJECT

    QDir m_out;

    void shoot(QQuickWindow* window, const QString& name)
    {
        // qWait keeps the event loop running, so transitions, asynchronous loads and relayouts
        // started by the caller can finish. A grab made at once could catch a half-drawn frame.
        QTest::qWait(700);
        const QImage image = window->grabWindow();
        // A failed check returns from this helper alone. The calling slot continues with its next
        // step, although the test is already marked as failed.
        QVERIFY(!image.isNull());
        expectIconsDrawn(window, __FILE__, __LINE__);
        expectTextsFollowLayout(window, __FILE__, __LINE__);
        const QString path = m_out.filePath(name + QStringLiteral(".png"));
        QVERIFY2(image.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

private Q_SLOTS:
    void inputAndPicker()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded;
        // later calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The output folder is a sibling of the binary folder, and mkpath(".") creates it together
        // with any missing parents.
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        TempPreferencesFolder folder;
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
        awaitTask(serviceLocator().get<SettingsService>().init());
        MultiMcpService service(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                                serviceLocator().get<EnvironmentService>());
        // The script path replaces %1, so the process started is node with the arguments [script,
        // "stdio"].
        awaitTask(service.loadConfiguration(
            QStringLiteral("{\"servers\": {\"everything\": {\"transport\": \"stdio\", \"command\": \"node\", \"args\": [\"%1\", \"stdio\"]}}}")
                .arg(everythingServerScript())));
        awaitTask(service.connectToServer(QStringLiteral("everything")), 60000);
        // This is a raw pointer to a local object, so it must be reset before this slot's service
        // is destroyed.
        McpResourcePickerModel::setDefaultService(&service);

        auto* language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
        auto* providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        QQmlApplicationEngine engine;
        providers->expose(&engine);
        engine.load(QUrl::fromLocalFile(qEnvironmentVariable("ZARN_SOURCE_DIR")
                                        + QStringLiteral("/tests/features/chat/input_ui/InputGallery.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QMetaObject::invokeMethod(window, "showError");
        shoot(window, QStringLiteral("chat-input-states"));
        // The same window is retranslated in place instead of being reloaded. English is restored
        // after the picture, so the picker pictures below are in English.
        QCoro::waitFor(language->setLanguage(QStringLiteral("ar")));
        shoot(window, QStringLiteral("chat-input-states-arabic"));
        QCoro::waitFor(language->setLanguage(QStringLiteral("en")));

        auto* host = window->property("pickerHost").value<QQuickItem*>();
        QVERIFY(host);
        QMetaObject::invokeMethod(host, "openResourcePicker");
        QObject* picker = host->property("resourcePicker").value<QObject*>();
        QVERIFY(picker);
        auto* model = picker->findChild<McpResourcePickerModel*>();
        QVERIFY(model);
        // Opening the picker starts a load that finishes later. Counting rows before loading()
        // turns false could see an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), 10000);
        QVERIFY(model->count() > 0);
        shoot(window, QStringLiteral("resource-picker"));
        auto* search = qobject_cast<QQuickItem*>(picker->property("contentItem").value<QObject*>())
                           ->findChild<QQuickItem*>(QStringLiteral("searchField"));
        QVERIFY(search);
        search->setProperty("text", QStringLiteral("ARCH"));
        // This comparison is not retried, so the filter must have run by the time setProperty
        // returns.
        QCOMPARE(model->count(), 1);
        shoot(window, QStringLiteral("resource-picker-search"));
        search->setProperty("text", QStringLiteral("nothing like this"));
        shoot(window, QStringLiteral("resource-picker-no-match"));

        // The default is cleared while the service still exists, and then the connection is
        // closed, which ends the node process's session before the local objects go.
        McpResourcePickerModel::setDefaultService(nullptr);
        awaitTask(service.disconnectAll());
    }
};

QTEST_MAIN(TestChatInputScreenshots)
#include "test_chat_input_screenshots.moc"
