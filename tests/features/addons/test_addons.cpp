// The add-ons' persistence and state holder: the preference keys each operation writes, secure fields
// kept only in the secure store, the cards' chips and controls, failures in the banner, a failed
// write reported, and the state and configuration restored after a restart.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_secret_store.h"
#include "features/addons/data/addon_local_data_source.h"
#include "features/addons/data/addon_repository_impl.h"
#include "features/addons/data/addon_restore.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "features/addons/data/wazuh_addon.h"
#include "features/addons/presentation/addon_configuration_form.h"
#include "features/addons/presentation/addons_notifier.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// An add-on with one secure field whose enable may fail.
class TestAddon : public SystemAddonService {
public:
    explicit TestAddon(const QString& id) : SystemAddonService(manifestOf(id)) {}
    // Can be changed after construction, so a test can make a registered add-on fail later.
    bool failEnable = false;
    // Counts attempts, not successes, because onEnable() increments it before it may throw.
    int enables = 0;

    // Static because the constructor calls it to build the argument for the base class, before
    // this object's own members exist.
    static AddonManifest manifestOf(const QString& id)
    {
        AddonManifest manifest;
        manifest.id = id;
        manifest.name = QStringLiteral("Test ") + id;
        manifest.version = QStringLiteral("1.2.3");
        // The tests rely on this order and these values: host at 0 is required, token at 1 is
        // secure, and every at 2 has the default "5".
        manifest.configFields = {
            {QStringLiteral("host"), QStringLiteral("Host"), QStringLiteral("url"), QString(), true, std::nullopt},
            {QStringLiteral("token"), QStringLiteral("Token"), QStringLiteral("secure_string"), QString(), false, std::nullopt},
            {QStringLiteral("every"), QStringLiteral("Every"), QStringLiteral("number"), QString(), false, QStringLiteral("5")},
        };
        return manifest;
    }

protected:
    // Always passes, so install and enable in these tests can fail just through the hooks or the
    // stores.
    QCoro::Task<bool> validateRequirements() override { co_return true; }
    QCoro::Task<> onInstall() override { co_return; }
    QCoro::Task<> onEnable() override
    {
        ++enables;
        // The message is expected back unchanged as the add-on's lastError().
        if (failEnable)
            throw AppException(QStringLiteral("the peer is away"));
        co_return;
    }
    QCoro::Task<> onDisable() override { co_return; }
    QCoro::Task<> onUninstall() override { co_return; }
};

// Empties the shared registry but leaves the stored preferences and secrets alone. This is what
// lets a test play a restart by registering new objects under the same ids.
void clearRegistry()
{
    for (const std::shared_ptr<Addon>& addon : serviceLocator().get<AddonRegistry>().getAll())
        serviceLocator().get<AddonRegistry>().unregisterAddon(addon->manifest().id);
}

// Looks the card up by id, so tests do not depend on the row order. An unknown id gives an invalid
// QVariant, which reads as an empty string or false and so fails a comparison with a label or with
// true.
QVariant role(AddonListModel* model, const QString& id, int role)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->data(index, AddonListModel::AddonIdRole).toString() == id)
            return model->data(index, role);
    }
    return {};
}

}  // namespace

class TestAddons : public QObject {
    Q_OBJECT
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake store that the secure storage service owns, so tests can read what was
    // stored and make the store fail.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<AddonLocalDataSource> m_dataSource;
    // Built on the data source, so it is declared after it and destroyed before it.
    std::unique_ptr<AddonRepositoryImpl> m_repository;

    StorageService& prefs() { return serviceLocator().get<StorageService>(); }
    // The holder gets the repository through a callable that dereferences m_repository when
    // called, so this object must outlive the holder.
    std::unique_ptr<AddonsNotifier> makeHolder()
    {
        return std::make_unique<AddonsNotifier>(
            serviceLocator().get<AddonRegistry>(), [this]() -> AddonRepository& { return *m_repository; }, serviceLocator().get<LoggerService>());
    }
    // Returns the raw file, so a search finds a leaked secret under whatever key it was written.
    // The text is empty if the file cannot be opened.
    QString preferencesText() const
    {
        QFile file(serviceLocator().get<StorageService>().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    // Runs once for the whole class. The order matters: the temporary folder exists before the
    // storage service starts, and the data source and repository are built after both stores have
    // been initialized.
    void initTestCase()
    {
        qRegisterMetaType<AddonState>();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        // The service takes over the store object, while m_secrets keeps hold of the contents
        // behind it.
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
        awaitTask(serviceLocator().get<SettingsService>().init());
        m_dataSource = std::make_unique<AddonLocalDataSource>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>());
        m_repository = std::make_unique<AddonRepositoryImpl>(*m_dataSource);
    }
    // The services live in the locator for the whole run, so the tests share them. Each test must
    // leave the registry, both stores and the injected failure empty for the next one.
    void cleanup()
    {
        clearRegistry();
        m_secrets->failure.reset();
        m_secrets->values.clear();
        prefs().removeValues(prefs().keys());
    }

    // These names are the format on disk: with another prefix, settings already stored under the
    // old one would no longer be found.
    void keyNames()
    {
        QCOMPARE(AddonLocalDataSource::stateKey(QStringLiteral("wazuh-siem")), QStringLiteral("addons_addon_state_wazuh-siem"));
        QCOMPARE(AddonLocalDataSource::configKey(QStringLiteral("x")), QStringLiteral("addons_addon_config_x"));
        QCOMPARE(AddonLocalDataSource::errorKey(QStringLiteral("x")), QStringLiteral("addons_addon_error_x"));
        QCOMPARE(AddonLocalDataSource::secureKey(QStringLiteral("x")), QStringLiteral("addon_secrets_x"));
        // Add-on secrets share the secure store with the MCP inputs, so their keys must not fall
        // under that prefix.
        QVERIFY(!AddonLocalDataSource::secureKey(QStringLiteral("x")).startsWith(QLatin1String(SecureStorageService::kMcpInputPrefix)));
    }

    void controlsFollowTheState_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<AddonState>("state");
        QTest::addColumn<QString>("label");
        // One letter per control in a fixed order, with a dash for a hidden one. "-c-e-u" means
        // configure, enable and uninstall.
        QTest::addColumn<QString>("controls");  // monitor, configure, install, enable, disable, uninstall
        QTest::newRow("not installed") << "a" << AddonState::notInstalled << "Not Installed" << "--i---";
        QTest::newRow("installing") << "a" << AddonState::installing << "Installing" << "-c----";
        QTest::newRow("installed") << "a" << AddonState::installed << "Installed" << "-c-e-u";
        QTest::newRow("enabling") << "a" << AddonState::enabling << "Enabling" << "-c----";
        // An enabled add-on offers disable but not uninstall, so it has to be disabled first.
        QTest::newRow("enabled") << "a" << AddonState::enabled << "Enabled" << "-c--d-";
        // The monitor depends on both id and state: "a" never shows it when enabled, and
        // wazuh-siem loses it when merely installed.
        QTest::newRow("enabled monitor") << "wazuh-siem" << AddonState::enabled << "Enabled" << "mc--d-";
        QTest::newRow("installed monitor") << "wazuh-siem" << AddonState::installed << "Installed" << "-c-e-u";
        QTest::newRow("disabling") << "a" << AddonState::disabling << "Disabling" << "-c----";
        QTest::newRow("disabled") << "wazuh-siem" << AddonState::disabled << "Disabled" << "-c-e-u";
        QTest::newRow("uninstalling") << "a" << AddonState::uninstalling << "Uninstalling" << "-c----";
        // Out of an error a person can configure and enable again.
        QTest::newRow("error") << "a" << AddonState::error << "Error" << "-c-e-u";
        QTest::newRow("downloading") << "a" << AddonState::downloading << "Downloading" << "-c----";
        QTest::newRow("updating") << "a" << AddonState::updating << "Updating" << "-c----";
    }
    void controlsFollowTheState()
    {
        QFETCH(QString, id);
        QFETCH(AddonState, state);
        QFETCH(QString, label);
        QFETCH(QString, controls);
        const AddonControls c = addonControls(id, state);
        // The first operand is made a QString so that each + appends a character; two plain chars
        // would be added as numbers. The order must match that of the controls column.
        const QString shown = QString(c.openMonitor ? 'm' : '-') + (c.configure ? 'c' : '-') + (c.install ? 'i' : '-')
                              + (c.enable ? 'e' : '-') + (c.disable ? 'd' : '-') + (c.uninstall ? 'u' : '-');
        QCOMPARE(shown, controls);
        QCOMPARE(addonStateChip(state).label, label);
    }

    // Walks one add-on through its whole life and checks after each step what reached the
    // preferences, the secure store and the card.
    void lifecycleWritesThePreferences()
    {
        auto addon = std::make_shared<TestAddon>(QStringLiteral("t1"));
        serviceLocator().get<AddonRegistry>().registerAddon(addon);
        auto holder = makeHolder();
        // Fetched once and read throughout, so the later checks also show that this same model
        // follows the changes.
        AddonListModel* cards = holder->addons();
        QCOMPARE(cards->rowCount(), 1);
        QCOMPARE(role(cards, QStringLiteral("t1"), AddonListModel::SubtitleRole).toString(), QStringLiteral("t1 • v1.2.3"));
        QCOMPARE(role(cards, QStringLiteral("t1"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Not Installed"));

        awaitTask(holder->install(QStringLiteral("t1")));
        QCOMPARE(prefs().getStringList(QLatin1String(AddonLocalDataSource::kInstalledIdsKey)), QStringList{QStringLiteral("t1")});
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_t1")), QStringLiteral("installed"));
        // Installing stores the defaults: every has one, while host and token have none and are
        // left out.
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_config_t1")), QStringLiteral("{\"every\":\"5\"}"));
        QVERIFY(!prefs().containsKey(QStringLiteral("addons_addon_error_t1")));
        QCOMPARE(role(cards, QStringLiteral("t1"), AddonListModel::ShowEnableRole).toBool(), true);
        QVERIFY(!holder->isLoading());

        // The secure field goes to the secure store only.
        awaitTask(holder->configure(QStringLiteral("t1"), {{QStringLiteral("host"), QStringLiteral("https://h.test")},
                                                           {QStringLiteral("token"), QStringLiteral("tok-secret-4711")},
                                                           {QStringLiteral("every"), QStringLiteral("")}}));
        // An empty text is a value of its own and replaces the default "5". The token is missing
        // here because it is stored elsewhere.
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_config_t1")), QStringLiteral("{\"every\":\"\",\"host\":\"https://h.test\"}"));
        // The secure fields of an add-on are kept together as one JSON object under a single key.
        QCOMPARE(m_secrets->values.value(QStringLiteral("addon_secrets_t1")), QStringLiteral("{\"token\":\"tok-secret-4711\"}"));
        QVERIFY(!preferencesText().contains(QStringLiteral("tok-secret-4711")));
        // The running add-on sees the secure field among its ordinary settings; the split exists
        // in storage alone.
        QCOMPARE(addon->configuration().value(QStringLiteral("token")).toString(), QStringLiteral("tok-secret-4711"));

        awaitTask(holder->enable(QStringLiteral("t1")));
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_t1")), QStringLiteral("enabled"));
        QCOMPARE(role(cards, QStringLiteral("t1"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Enabled"));
        awaitTask(holder->disable(QStringLiteral("t1")));
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_t1")), QStringLiteral("disabled"));

        // Installing again (after a restart) keeps the id once.
        clearRegistry();
        // The new object starts as not installed while the preferences still list t1, so a plain
        // append would store the id twice.
        serviceLocator().get<AddonRegistry>().registerAddon(std::make_shared<TestAddon>(QStringLiteral("t1")));
        awaitTask(holder->install(QStringLiteral("t1")));
        QCOMPARE(prefs().getStringList(QLatin1String(AddonLocalDataSource::kInstalledIdsKey)), QStringList{QStringLiteral("t1")});

        awaitTask(holder->uninstall(QStringLiteral("t1")));
        QCOMPARE(prefs().getStringList(QLatin1String(AddonLocalDataSource::kInstalledIdsKey)), QStringList());
        // The state key is kept and set to notInstalled, and the configuration becomes an empty
        // object, whereas the secret is removed altogether.
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_t1")), QStringLiteral("notInstalled"));
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_config_t1")), QStringLiteral("{}"));
        QVERIFY(!m_secrets->values.contains(QStringLiteral("addon_secrets_t1")));
        QCOMPARE(cards->rowCount(), 0);
        QVERIFY(!holder->hasError());
    }

    void failureStaysInTheBannerUntilDismissed()
    {
        serviceLocator().get<AddonRegistry>().registerAddon(std::make_shared<WazuhAddon>());
        auto holder = makeHolder();
        // Installing needs no configuration; the missing URL is noticed when the add-on is
        // enabled.
        awaitTask(holder->install(QStringLiteral("wazuh-siem")));
        LogCapture log;
        QSignalSpy requests(holder.get(), &AddonsNotifier::errorChanged);
        awaitTask(holder->enable(QStringLiteral("wazuh-siem")));
        QCOMPARE(holder->error(), QStringLiteral("Bad state: Missing Wazuh API URL configuration"));
        // The failure also shows on the card, which still offers both ways out: enabling again and
        // uninstalling.
        QCOMPARE(role(holder->addons(), QStringLiteral("wazuh-siem"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Error"));
        QCOMPARE(role(holder->addons(), QStringLiteral("wazuh-siem"), AddonListModel::ShowUninstallRole).toBool(), true);
        QCOMPARE(role(holder->addons(), QStringLiteral("wazuh-siem"), AddonListModel::ShowEnableRole).toBool(), true);
        // A registry event refreshes the list, not the banner.
        serviceLocator().get<AddonRegistry>().registerAddon(std::make_shared<TestAddon>(QStringLiteral("other")));
        // The second card proves that the holder has handled the registration, so the next check
        // really tests that the banner outlives it.
        QCOMPARE(holder->addons()->rowCount(), 2);
        QVERIFY(holder->hasError());
        // A failed enable stores nothing.
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_wazuh-siem")), QStringLiteral("installed"));
        holder->clearError();
        QVERIFY(!holder->hasError());
        // An unknown id ends up in the banner as well, and not as an exception for the caller.
        awaitTask(holder->enable(QStringLiteral("nobody")));
        QCOMPARE(holder->error(), QStringLiteral("Bad state: Addon not registered: nobody"));
    }

    void failedWriteIsReported()
    {
        serviceLocator().get<AddonRegistry>().registerAddon(std::make_shared<TestAddon>(QStringLiteral("t2")));
        auto holder = makeHolder();
        awaitTask(holder->install(QStringLiteral("t2")));
        // Set after the install, so that succeeds and the failure hits the write of the token in
        // configure().
        m_secrets->failure = SecretStoreError{SecretStoreError::Kind::Failed, QStringLiteral("keyring locked")};
        LogCapture log;
        awaitTask(holder->configure(QStringLiteral("t2"), {{QStringLiteral("token"), QStringLiteral("tok-lost-0815")}}));
        // Just the start is compared, because the rest carries the cause.
        QVERIFY2(holder->error().startsWith(QStringLiteral("The add-on settings could not be saved: ")), qPrintable(holder->error()));
        QVERIFY(log.contains(QStringLiteral("Could not store the add-on t2")));
        // The value that could not be stored must not turn up in the log as part of the error
        // report.
        QVERIFY(!log.anyContains(QStringLiteral("tok-lost-0815")));
    }

    // The first block prepares the stores, and the rest plays the next start on new objects. The
    // four add-ons stand for one that was disabled, one that was enabled, one that fails on
    // restart and one that was never installed.
    void restartRestoresConfigurationAndState()
    {
        {
            auto resting = std::make_shared<TestAddon>(QStringLiteral("resting"));
            auto running = std::make_shared<TestAddon>(QStringLiteral("running"));
            auto broken = std::make_shared<TestAddon>(QStringLiteral("broken"));
            auto untouched = std::make_shared<TestAddon>(QStringLiteral("untouched"));
            for (const auto& addon : {resting, running, broken, untouched})
                serviceLocator().get<AddonRegistry>().registerAddon(addon);
            auto holder = makeHolder();
            for (const QString id : {QStringLiteral("resting"), QStringLiteral("running"), QStringLiteral("broken")}) {
                awaitTask(holder->install(id));
                // The field every is not given, so the default stored by the install should
                // survive; it is checked as "5" after the restart.
                awaitTask(holder->configure(id, {{QStringLiteral("host"), QStringLiteral("https://") + id},
                                                 {QStringLiteral("token"), QStringLiteral("secret-of-") + id}}));
                awaitTask(holder->enable(id));
            }
            // Leaves "disabled" as the last stored state, although this add-on was enabled before.
            awaitTask(holder->disable(QStringLiteral("resting")));
            QCOMPARE(running->enables, 1);
        }
        // The next run: new add-ons and a new holder over the same stores.
        clearRegistry();
        // New objects with enables at 0, so later counts show what the restore alone has done.
        auto resting = std::make_shared<TestAddon>(QStringLiteral("resting"));
        auto running = std::make_shared<TestAddon>(QStringLiteral("running"));
        auto broken = std::make_shared<TestAddon>(QStringLiteral("broken"));
        auto untouched = std::make_shared<TestAddon>(QStringLiteral("untouched"));
        // Set before the restore, which enables this add-on because its stored state is "enabled".
        broken->failEnable = true;
        for (const auto& addon : {resting, running, broken, untouched})
            serviceLocator().get<AddonRegistry>().registerAddon(addon);
        // Created before the restore, so its cards start from add-ons that are not installed and
        // have to follow the changes.
        auto holder = makeHolder();
        LogCapture log;
        awaitTask(restoreStoredAddons(serviceLocator().get<AddonRegistry>(), *m_repository, serviceLocator().get<LoggerService>()));

        QCOMPARE(resting->state(), AddonState::disabled);
        // A disabled add-on gets its state and settings back without its enable hook being run in
        // between.
        QCOMPARE(resting->enables, 0);
        QCOMPARE(resting->configuration().value(QStringLiteral("host")).toString(), QStringLiteral("https://resting"));
        // The secret is read back from the secure store and joined with the settings from the
        // preferences.
        QCOMPARE(resting->configuration().value(QStringLiteral("token")).toString(), QStringLiteral("secret-of-resting"));
        QCOMPARE(resting->configuration().value(QStringLiteral("every")).toString(), QStringLiteral("5"));
        QCOMPARE(running->state(), AddonState::enabled);
        QCOMPARE(running->enables, 1);
        // The exception stays with this add-on: the call above completes and the others are
        // restored all the same.
        QCOMPARE(broken->state(), AddonState::error);
        QCOMPARE(broken->lastError(), QStringLiteral("the peer is away"));
        // Nothing was stored under this id, so the restore leaves it as registered.
        QCOMPARE(untouched->state(), AddonState::notInstalled);
        // The holder shows it all.
        QCOMPARE(role(holder->addons(), QStringLiteral("resting"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Disabled"));
        QCOMPARE(role(holder->addons(), QStringLiteral("running"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Enabled"));
        QCOMPARE(role(holder->addons(), QStringLiteral("broken"), AddonListModel::StateLabelRole).toString(), QStringLiteral("Error"));
        // The user's choice stays for the next start.
        QCOMPARE(prefs().getString(QStringLiteral("addons_addon_state_broken")), QStringLiteral("enabled"));
        QVERIFY(!log.anyContains(QStringLiteral("secret-of-running")));
    }

    void configurationFormValidatesAndSaves()
    {
        auto addon = std::make_shared<TestAddon>(QStringLiteral("form"));
        serviceLocator().get<AddonRegistry>().registerAddon(addon);
        auto holder = makeHolder();
        // The form works on an installed add-on; in that state canEnable() is true.
        awaitTask(holder->install(QStringLiteral("form")));
        AddonConfigurationForm form;
        form.setHolder(holder.get());
        form.setAddonId(QStringLiteral("form"));
        QVERIFY(form.found());
        QVERIFY(form.canEnable());
        AddonConfigFieldModel* fields = form.fields();
        QCOMPARE(fields->rowCount(), 3);
        // An untouched field shows its stored default.
        QCOMPARE(fields->data(fields->index(2), AddonConfigFieldModel::TextRole).toString(), QStringLiteral("5"));
        QCOMPARE(fields->data(fields->index(1), AddonConfigFieldModel::MaskedRole).toBool(), true);
        // A number field asks for a keyboard with digits. The cast gives both sides of QCOMPARE
        // the same type.
        QCOMPARE(fields->data(fields->index(2), AddonConfigFieldModel::InputHintsRole).toInt(), int(Qt::ImhDigitsOnly));

        // A required empty field stops the save; blanks pass and are saved trimmed.
        QVERIFY(!form.save(false));
        QCOMPARE(fields->data(fields->index(0), AddonConfigFieldModel::ErrorTextRole).toString(), QStringLiteral("Required"));
        // Three blanks count as filled for the required check and are then trimmed, so the stored
        // host is an empty string.
        form.setText(0, QStringLiteral("   "));
        form.setText(1, QStringLiteral(" pass-word-99 "));
        // Connected before save(), so the signal is counted however early it comes.
        QSignalSpy finished(&form, &AddonConfigurationForm::finished);
        // With true the add-on is enabled after the save. The returned true means the input was
        // accepted; the work itself is over when finished() arrives.
        QVERIFY(form.save(true));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(addon->configuration().value(QStringLiteral("host")).toString(), QString());
        QCOMPARE(addon->configuration().value(QStringLiteral("token")).toString(), QStringLiteral("pass-word-99"));
        QCOMPARE(addon->state(), AddonState::enabled);
        // Once the add-on is enabled, the form no longer offers to enable it.
        QVERIFY(!form.canEnable());

        // A form with an id but no holder must report that nothing was found instead of failing.
        AddonConfigurationForm missing;
        missing.setAddonId(QStringLiteral("gone"));
        QVERIFY(!missing.found());
    }
};

// Runs on a QCoreApplication, so the models and the form are tested with an event loop but without
// a display.
QTEST_GUILESS_MAIN(TestAddons)
#include "test_addons.moc"
