// The settings home, the shipped-servers reset, the licences and the API keys page in the
// application's root view under a real X server (Xvfb, xcb), driven as a person would: the interval
// and language dialogs, the reset with its success and failure, a key added, updated and deleted
// through its dialog, the backend address checked as typed, accounts added, switched and deleted, and
// a failing secure store. Shots land in build/screenshots/settings-*.png, in English and Arabic.
#include "screen_driver.h"
#include "await_task.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/error_details_notifier.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/settings/presentation/api_key_notifier.h"
#include "features/settings/presentation/settings_page_services.h"
#include "log_capture.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QCoroTimer>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

using namespace zarn;
using namespace zarn::test;

// Drives the settings section as one long session in a single window. The slots depend on their
// order: the early ones start and end on the settings home, addUpdateDeleteKey opens the API keys
// page, and the following slots stay there until arabic() goes back. Clicks mostly go through
// clickNamed, which waits for page moves and closing popups, and results are checked both on
// screen and in the stores behind it. The holders get test-owned services and counting callbacks,
// so a slot can swap a store, make it fail or count the calls it caused.
class TestSettingsScreens : public QObject {
    Q_OBJECT

    TempPreferencesFolder m_folder;
    // This test has its own storage and settings objects and passes them to the holders and pages
    // explicitly, so the checks read the very objects the pages write to.
    StorageService m_storage;
    SettingsService m_settings;
    // Shared with the fake store inside SecureStorageService: tests read the stored keys from it
    // directly and set its failure to make the store refuse.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    LanguageNotifier* m_language = nullptr;
    ErrorDetailsNotifier* m_errorDetails = nullptr;
    // The settings pages' services, as the registry hands them out (a test may change them).
    SettingsPageServices m_pageServices;
    UiProviders* m_providers = nullptr;
    ApiKeyNotifier* m_apiKeys = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;
    // Raised by the callbacks given to the holders in initTestCase. The counts run on across
    // slots, so a test that needs a difference takes the value beforehand.
    int m_reinits = 0;
    int m_updateChecks = 0;

    // Climbs from the item through its visual parents until it meets the overlay layer, and so
    // tells whether an item sits in a popup. A null item, or one that belongs to the page, gives
    // null. The class is matched by name because Qt Quick Controls does not make it public.
    static QQuickItem* overlayOf(QQuickItem* item)
    {
        for (QQuickItem* up = item; up; up = up->parentItem()) {
            if (up->inherits("QQuickOverlay"))
                return up;
        }
        return nullptr;
    }
    // Looks for the popup layer among the direct children of the content item, and returns null
    // when there is none.
    QQuickItem* overlay() const
    {
        for (QQuickItem* child : m_window->contentItem()->childItems()) {
            if (child->inherits("QQuickOverlay"))
                return child;
        }
        return nullptr;
    }
    // A popup counts as shown while the layer has a visible child. That still holds while it is
    // fading out, which is what clickNamed needs to know.
    bool popupShown() const
    {
        QQuickItem* layer = overlay();
        if (!layer)
            return false;
        const QList<QQuickItem*> children = layer->childItems();
        return std::any_of(children.cbegin(), children.cend(), [](QQuickItem* child) { return child->isVisible(); });
    }

    // A click on the page waits out a popup still closing (its modal shade takes clicks meanwhile)
    // and a page of the settings still moving in or out.
    void clickNamed(const QString& name)
    {
        // Passing the name as the message makes a timeout say which item was missing, since the
        // failure is reported here and not at the caller.
        QTRY_VERIFY2(m_screen.find(name), qPrintable(name));
        // While the stack is busy its pages are still moving, and a click aimed at an item's
        // position could miss it. When no stack by that name is found there is nothing to wait
        // for.
        if (QQuickItem* stack = m_screen.find(QStringLiteral("settingsPages")))
            QTRY_VERIFY(!stack->property("busy").toBool());
        // The wait applies to targets on the page. For "intervalSave", which is inside the open
        // dialog, waiting for popups to go would time out, whereas for "intervalTile" behind it
        // the dialog has to be gone first.
        if (!overlayOf(m_screen.find(name)))
            QTRY_VERIFY2(!popupShown(), qPrintable(name));
        // Looked up afresh, because the item found at the start may have been replaced while the
        // page was moving.
        m_screen.click(m_screen.find(name));
        QTest::qWait(100);
    }

    // The notice shown at the bottom of the page.
    QString noticeText() const { return m_screen.textOf(QStringLiteral("noticeText")); }

    // The theme dialog's three parts: equal widths, icon and label centred, clear of the rounded ends.
    void checkThemeDialog(const QString& shot)
    {
        // Expects the light theme to be the current choice, because the closing click on
        // "theme_light" is meant to change nothing. Callers make sure of that beforehand.
        clickNamed(QStringLiteral("themeTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("theme_system")));
        // Lets the dialog finish opening, so that the geometry measured below is its final one.
        QTest::qWait(350);
        const QStringList names{QStringLiteral("theme_light"), QStringLiteral("theme_dark"), QStringLiteral("theme_system")};
        // The first part sets the width the others are compared with. The lower bound keeps the
        // comparison from passing on parts that have collapsed to nothing.
        const qreal width = m_screen.find(names.constFirst())->width();
        QVERIFY(width > 60);
        for (const QString& name : names) {
            QQuickItem* part = m_screen.find(name);
            // Equal up to the layout's rounding to whole pixels.
            QVERIFY2(qAbs(part->width() - width) <= 1, qPrintable(name + QStringLiteral(" %1 vs %2").arg(part->width()).arg(width)));
            QQuickItem* content = m_screen.find(QStringLiteral("themeContent"), part);
            QVERIFY2(content, qPrintable(name));
            // The content's rectangle is brought into the part's own coordinates, so its centre
            // can be compared with half the part's width and height. A difference under 1.5 pixels
            // is accepted for rounding.
            const QRectF box = content->mapRectToItem(part, QRectF(0, 0, content->width(), content->height()));
            QVERIFY2(qAbs(box.center().x() - part->width() / 2) < 1.5, qPrintable(name));
            QVERIFY2(qAbs(box.center().y() - part->height() / 2) < 1.5, qPrintable(name));
            // The rounded ends are half the height wide; the content stays between them.
            const qreal end = part->height() / 2 * (1 - M_SQRT1_2);
            // The margin is how far a round end cuts in at 45 degrees. A part 40 high has a radius
            // of 20 and a margin of 20 × (1 − 0.7071), about 5.9, so in a part 100 wide the icon
            // and the label must each lie between 5.9 and 94.1.
            for (const char* piece : {"themeIcon", "themeLabel"}) {
                QQuickItem* item = m_screen.find(QString::fromLatin1(piece), part);
                QVERIFY2(item, piece);
                const QRectF r = item->mapRectToItem(part, QRectF(0, 0, item->width(), item->height()));
                QVERIFY2(r.left() >= end && r.right() <= part->width() - end, piece);
                QVERIFY2(r.top() >= 0 && r.bottom() <= part->height(), piece);
            }
        }
        m_screen.shoot(shot);
        // The part already chosen closes the dialog and changes nothing.
        clickNamed(QStringLiteral("theme_light"));
        // Waits for the dialog to be gone, so that the caller can go on with the page.
        QTRY_VERIFY(!popupShown());
    }

    // Waits until the keys page is there, its notifier has finished loading and movement on screen
    // has settled. It is called after arriving on the page and after each save or delete, because
    // those reload the keys.
    void waitForKeysPage()
    {
        QTRY_VERIFY(m_screen.find(QStringLiteral("apiKeysBody")));
        QTRY_VERIFY(!m_apiKeys->isLoading());
        QTest::qWait(350);
    }

private Q_SLOTS:
    // Order matters here: preferences are loaded before the settings read them, and page services
    // and holders are in place before the QML loads. The window is left on the settings home,
    // where the first test slot begins.
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_storage.load();
        awaitTask(m_settings.init(m_storage));
        // Both keys: the gate lets every navigation through.
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcdefgh"));
        // Stored as a bare key with no account to go with it, which is why addUpdateDeleteKey
        // later finds the warning about a missing account.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-from-onboarding-0000"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));

        m_language = new LanguageNotifier(m_settings, this);
        m_errorDetails = new ErrorDetailsNotifier(m_settings, this);
        // Registered before the providers, which register the application's own otherwise.
        m_pageServices.settings = &m_settings;
        m_pageServices.preferences = &m_storage;
        m_pageServices.errorDetails = m_errorDetails;
        // Replaces the real update check with one that counts the call and answers with no value,
        // so the test needs no network.
        m_pageServices.checkForUpdates = [this]() -> QCoro::Task<std::optional<QString>> {
            ++m_updateChecks;
            co_return std::nullopt;
        };
        // Registered once, yet resetPageAndLicences later changes a pointer in m_pageServices and
        // expects the page to act on it, so the member has to stay in place for the whole run.
        serviceLocator().registerInstance(m_pageServices);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        ApiKeyNotifier::Dependencies deps;
        deps.secureStorage = &serviceLocator().get<SecureStorageService>();
        deps.settings = &m_settings;
        // Counts the call before it suspends, so the count is visible while the work is still
        // going on. The short sleep makes the call truly asynchronous, as the notifier would meet
        // it in use.
        deps.reinitializeServers = [this]() -> QCoro::Task<> {
            ++m_reinits;
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        };
        m_apiKeys = new ApiKeyNotifier(std::move(deps), this);
        // Makes m_apiKeys the instance behind the QML page, so this has to come before the root
        // view is loaded.
        QmlInstance<ApiKeyNotifier>::install(m_apiKeys);

        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Pages here are scrolled through whichever flickable is found, not one with a particular
        // name. The prefix is joined to the shot names, so "home-en" ends as settings-home-en.png.
        m_screen.attach(m_window, QStringLiteral("settings-"), 450, ScrollArea::anyFlickable());
        m_window->resize(1280, 1000);
        // The one direct navigation of this test. From here on, pages are reached by clicking
        // tiles and back buttons.
        m_router->go(QStringLiteral("/settings"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("settingsHome")));
    }

    // Needs untouched settings, since the first check expects the default of 60 minutes.
    void homeAndIntervalDialog()
    {
        QTRY_COMPARE(m_screen.find(QStringLiteral("intervalTile"))->property("subtitle").toString(), QStringLiteral("60 minutes"));
        m_screen.shoot(QStringLiteral("home-en"));
        clickNamed(QStringLiteral("intervalTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("intervalField")));
        // The typed number is not stored as it stands: 60 goes in, 300 seconds are stored, and
        // both the notice and the tile read 5 minutes.
        m_screen.type(m_screen.find(QStringLiteral("intervalField")), QStringLiteral("60"));
        m_screen.shoot(QStringLiteral("interval-dialog-en"));
        clickNamed(QStringLiteral("intervalSave"));
        QTRY_COMPARE(noticeText(), QStringLiteral("Scheduled interval set to 5 minutes"));
        QCOMPARE(m_settings.autoUpdateIntervalSeconds(), 300);
        QTRY_COMPARE(m_screen.find(QStringLiteral("intervalTile"))->property("subtitle").toString(), QStringLiteral("5 minutes"));
        m_screen.shoot(QStringLiteral("interval-saved-en"));
        // Not a number: the dialog closes, nothing changes.
        clickNamed(QStringLiteral("intervalTile"));
        m_screen.type(m_screen.find(QStringLiteral("intervalField")), QStringLiteral("abc"));
        clickNamed(QStringLiteral("intervalSave"));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("intervalField")));
        // Still 300 from the valid entry above, so the text that is not a number neither overwrote
        // the interval nor put the default back.
        QCOMPARE(m_settings.autoUpdateIntervalSeconds(), 300);
    }

    // Leaves debug mode on and the light theme chosen. The light theme is what checkThemeDialog
    // relies on, here and later in arabic().
    void switchesAndUpdates()
    {
        clickNamed(QStringLiteral("debugTile"));
        QTRY_COMPARE(noticeText(), QStringLiteral("Debug mode enabled"));
        QVERIFY(m_settings.debugMode());
        clickNamed(QStringLiteral("checkUpdatesTile"));
        // The notice is checked before the counter, because it announces the start of the check.
        // The counter then shows that the click led to exactly one call.
        QTRY_COMPARE(noticeText(), QStringLiteral("Checking for updates..."));
        QTRY_COMPARE(m_updateChecks, 1);
        clickNamed(QStringLiteral("themeTile"));
        clickNamed(QStringLiteral("theme_dark"));
        QTRY_COMPARE(m_screen.find(QStringLiteral("themeTile"))->property("subtitle").toString(), QStringLiteral("Dark"));
        m_screen.shoot(QStringLiteral("home-dark-en"));
        clickNamed(QStringLiteral("themeTile"));
        clickNamed(QStringLiteral("theme_light"));
        QTRY_COMPARE(m_screen.find(QStringLiteral("themeTile"))->property("subtitle").toString(), QStringLiteral("Light"));
        checkThemeDialog(QStringLiteral("theme-dialog-en"));
    }

    // The message is said in the language in force before the change.
    void languageDialog()
    {
        clickNamed(QStringLiteral("languageTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("language_ar")));
        m_screen.shoot(QStringLiteral("language-dialog-en"));
        clickNamed(QStringLiteral("language_ar"));
        QTRY_COMPARE(m_language->state(), QStringLiteral("ar"));
        QTRY_COMPARE(noticeText(), QStringLiteral("تم تغيير اللغة إلى العربية"));
        // The tile's title has to change without the page being opened again. Waiting for it also
        // keeps the shot from catching a half-translated page.
        QTRY_COMPARE(m_screen.find(QStringLiteral("languageTile"))->property("title").toString(), QStringLiteral("اللغة"));
        m_screen.shoot(QStringLiteral("home-ar"));
        clickNamed(QStringLiteral("languageTile"));
        clickNamed(QStringLiteral("language_en"));
        QTRY_COMPARE(m_language->state(), QStringLiteral("en"));
        // The change back to English is still announced in Arabic, so the notice text cannot be
        // used to tell that the new language is active. The state is checked for that.
        QTRY_COMPARE(noticeText(), QStringLiteral("تم تغيير اللغة إلى الإنجليزية"));
    }

    void resetPageAndLicences()
    {
        const QString flag = QString::fromUtf8(BundledMcpService::kInitializedFlag);
        // The flag is set first so that the reset has something to remove. Without it, the later
        // check that the key is gone would pass even if the button did nothing.
        awaitTask(m_storage.setBool(flag, true));
        clickNamed(QStringLiteral("resetServersTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("resetButton")));
        m_screen.shoot(QStringLiteral("reset-en"));
        clickNamed(QStringLiteral("resetButton"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("resetSuccessMessage")));
        // The key itself must be gone: a flag merely set to false would still be contained in the
        // store.
        QVERIFY(!m_storage.containsKey(flag));
        // The success text is compared by its shape, seven lines, and not by its wording.
        QCOMPARE(m_screen.textOf(QStringLiteral("resetSuccessMessage")).split(QLatin1Char('\n')).size(), 7);
        m_screen.shoot(QStringLiteral("reset-success-en"));
        clickNamed(QStringLiteral("okAction"));
        clickNamed(QStringLiteral("cancelButton"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("settingsHome")));

        // A preferences store that cannot be written: the error with its text.
        StorageService unusable(m_folder.path() + QStringLiteral("/unusable.json"));
        // Only the pointer in the shared page services changes; m_storage itself is untouched. The
        // page opened next picks up the store that cannot be written.
        m_pageServices.preferences = &unusable;
        clickNamed(QStringLiteral("resetServersTile"));
        clickNamed(QStringLiteral("resetButton"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("resetFailureMessage")));
        QVERIFY(m_screen.textOf(QStringLiteral("resetFailureMessage")).startsWith(QStringLiteral("Failed to reset: ")));
        m_screen.shoot(QStringLiteral("reset-failure-en"));
        clickNamed(QStringLiteral("okAction"));
        clickNamed(QStringLiteral("back"));
        // Pointed back at m_storage before the local store goes out of scope, so the services are
        // not left with a dangling pointer.
        m_pageServices.preferences = &m_storage;

        clickNamed(QStringLiteral("licensesTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("license_qt6-base")));
        clickNamed(QStringLiteral("license_qt6-base"));
        m_screen.shoot(QStringLiteral("licenses-en"));
        clickNamed(QStringLiteral("back"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("settingsHome")));
    }

    // Takes one provider's key through its whole life and leaves the keys page open for the slots
    // that follow.
    void addUpdateDeleteKey()
    {
        clickNamed(QStringLiteral("apiKeysTile"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/settings/api-keys"));
        waitForKeysPage();
        // The keys onboarding stored show at once.
        QTRY_COMPARE(m_apiKeys->maskedGeminiKey(), QStringLiteral("••••efgh"));
        // A bare key is stored but no account, so the warning shows while the page still offers to
        // delete keys.
        QVERIFY(m_screen.find(QStringLiteral("noAccountWarning")));
        QVERIFY(m_screen.find(QStringLiteral("deleteAllKeys")));
        m_screen.shoot(QStringLiteral("api-keys-en"));

        clickNamed(QStringLiteral("openai_add"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("apiKeyField")));
        // This key is exactly 20 characters long. The backspace that follows takes it to 19, one
        // short of what the dialog accepts.
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("sk-openai-0123456789"));
        // 20 characters would do; 19 do not.
        QTest::keyClick(m_window, Qt::Key_Backspace);
        clickNamed(QStringLiteral("keySave"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("apiKeyError")), QStringLiteral("Please enter a valid API key"));
        m_screen.shoot(QStringLiteral("key-dialog-error-en"));
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("sk-openai-0123456789"));
        // The error has to go as soon as the text changes, before another attempt to save.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("apiKeyError")));
        clickNamed(QStringLiteral("keySave"));
        waitForKeysPage();
        // The page shows the last four characters, here 6789 of the key ending in 0123456789.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("openai_masked")), QStringLiteral("••••6789"));
        QTRY_COMPARE(noticeText(), QStringLiteral("API key saved successfully"));
        m_screen.shoot(QStringLiteral("key-saved-en"));

        clickNamed(QStringLiteral("openai_update"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("apiKeyField")));
        // Updating opens an empty field, so the stored key is not put on screen.
        QCOMPARE(m_screen.find(QStringLiteral("apiKeyField"))->property("text").toString(), QString());
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("sk-openai-abcdefghijWXYZ"));
        clickNamed(QStringLiteral("keySave"));
        waitForKeysPage();
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("openai_masked")), QStringLiteral("••••WXYZ"));
        // Masking is for display: the store holds the full new key, in place of the earlier one
        // under the same name.
        QCOMPARE(m_keys->values.value(QStringLiteral("openai_api_key")), QStringLiteral("sk-openai-abcdefghijWXYZ"));

        clickNamed(QStringLiteral("openai_delete"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("confirmAction")));
        m_screen.shoot(QStringLiteral("key-delete-confirm-en"));
        clickNamed(QStringLiteral("confirmAction"));
        waitForKeysPage();
        // With the key gone the row offers "add" again in place of update and delete.
        QTRY_VERIFY(m_screen.find(QStringLiteral("openai_add")));
        QVERIFY(!m_keys->values.contains(QStringLiteral("openai_api_key")));
        QTRY_COMPARE(noticeText(), QStringLiteral("API key deleted"));
    }

    // Each row is one run of the test below, and an empty error means the address is accepted. The
    // accepted row comes last on purpose for the order of slots: the refused rows leave the
    // address alone, and unencryptedAddressAsksFirst needs a changed address to reset. The first
    // two rows show that input is neither trimmed nor compared without regard to case.
    void backendAddressIsCheckedAsTyped_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("leading space") << " https://api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("capital scheme") << "HTTPS://api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("empty") << "" << "Please enter a URL";
        QTest::newRow("local server with a port") << "http://localhost:8080" << "";
    }
    void backendAddressIsCheckedAsTyped()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        waitForKeysPage();
        // Taken before the save because the counter runs on across slots and rows. The check below
        // then asks for exactly one more.
        const int reinits = m_reinits;
        clickNamed(QStringLiteral("changeUrl"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("urlField")));
        m_screen.type(m_screen.find(QStringLiteral("urlField")), url);
        clickNamed(QStringLiteral("urlSave"));
        if (!error.isEmpty()) {
            QTRY_COMPARE(m_screen.textOf(QStringLiteral("urlError")), error);
            // The refused rows would write the same picture name, so the one with the leading
            // space stands for them.
            if (url.startsWith(QLatin1Char(' ')))
                m_screen.shoot(QStringLiteral("url-refused-en"));
            // A refused dialog stays open. It has to be cancelled here, or the next row's click on
            // "changeUrl" would wait for the popup in vain.
            clickNamed(QStringLiteral("urlCancel"));
            QTRY_VERIFY(!m_screen.find(QStringLiteral("urlField")));
            return;
        }
        QTRY_COMPARE(m_settings.zarnBackendUrl(), url);
        QTRY_COMPARE(m_reinits, reinits + 1);
        waitForKeysPage();
        QTRY_COMPARE(noticeText(), QStringLiteral("ZARN backend URL updated. Restart app to apply changes."));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("backendUrlText")), url);
        // The reset button is offered because the address now differs from the default.
        QVERIFY(m_screen.find(QStringLiteral("resetUrl")));
        m_screen.shoot(QStringLiteral("url-saved-en"));
    }

    // Plain http to another computer asks first; refusing keeps the address.
    void unencryptedAddressAsksFirst()
    {
        waitForKeysPage();
        const QString before = m_settings.zarnBackendUrl();
        clickNamed(QStringLiteral("changeUrl"));
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("http://api.example.com"));
        clickNamed(QStringLiteral("urlSave"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("confirmAction")));
        m_screen.shoot(QStringLiteral("url-unencrypted-en"));
        clickNamed(QStringLiteral("cancelAction"));
        // Refusing should change nothing, so there is nothing to poll for. The wait gives an
        // unwanted save time to show itself.
        QTest::qWait(300);
        QCOMPARE(m_settings.zarnBackendUrl(), before);

        // Reset to the default after its confirmation.
        clickNamed(QStringLiteral("resetUrl"));
        clickNamed(QStringLiteral("confirmAction"));
        QTRY_COMPARE(m_settings.zarnBackendUrl(), SettingsService::productionBackendUrl());
        waitForKeysPage();
        // Back at the default there is nothing left to reset, so the button has to disappear.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("resetUrl")));
    }

    // Starts with no accounts and ends with one. The check after each step is which key sits under
    // "zarn_api_key", since that entry follows the active account.
    void accounts()
    {
        waitForKeysPage();
        clickNamed(QStringLiteral("addAccount"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("accountNameField")));
        clickNamed(QStringLiteral("accountSave"));
        // Saving the empty dialog must report both fields at once.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("accountNameError")), QStringLiteral("Please enter an account name"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("apiKeyError")), QStringLiteral("API key is required"));
        m_screen.type(m_screen.find(QStringLiteral("accountNameField")), QStringLiteral("Personal"));
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("zarn-personal-key-0001"));
        m_screen.shoot(QStringLiteral("account-dialog-en"));
        clickNamed(QStringLiteral("accountSave"));
        waitForKeysPage();
        QTRY_VERIFY(m_screen.find(QStringLiteral("activeBadge")));
        // The first account becomes active by itself, and its key replaces the one stored at the
        // start of the run.
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("zarn_api_key")), QStringLiteral("zarn-personal-key-0001"));

        clickNamed(QStringLiteral("addAccount"));
        m_screen.type(m_screen.find(QStringLiteral("accountNameField")), QStringLiteral("Work"));
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("zarn-work-key-00000002"));
        clickNamed(QStringLiteral("accountSave"));
        waitForKeysPage();
        QTRY_COMPARE(m_apiKeys->state().zarnAccounts.size(), 2);
        // A second account does not take over when it is added: the page offers to switch to it,
        // and the stored key changes after that click.
        QTRY_VERIFY(m_screen.find(QStringLiteral("switchAccount")));
        m_screen.shoot(QStringLiteral("accounts-en"));
        clickNamed(QStringLiteral("switchAccount"));
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("zarn_api_key")), QStringLiteral("zarn-work-key-00000002"));
        waitForKeysPage();

        // Deleting the active one makes the other active.
        QQuickItem* second = m_screen.find(QStringLiteral("account_1"));
        // Rows are numbered from zero, so account_1 is "Work", the active account at this point.
        QVERIFY(second);
        // The delete button is searched for inside this row, since a search of the whole window
        // could return the one of the other account. That is why the click does not go through
        // clickNamed.
        m_screen.click(m_screen.find(QStringLiteral("deleteAccount"), second));
        clickNamed(QStringLiteral("confirmAction"));
        waitForKeysPage();
        QTRY_COMPARE(m_apiKeys->state().zarnAccounts.size(), 1);
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("zarn_api_key")), QStringLiteral("zarn-personal-key-0001"));
    }

    // Both writing a key and deleting the keys have to end in a dialog that can be dismissed, with
    // the page still usable afterwards.
    void failingSecureStoreShowsTheError()
    {
        waitForKeysPage();
        // Setting the failure on the shared contents makes the store already in use start to fail,
        // so nothing has to be built again.
        m_keys->failure = SecretStoreError(SecretStoreError::Kind::AccessDenied, QStringLiteral("The keyring is locked"));
        clickNamed(QStringLiteral("claude_add"));
        m_screen.type(m_screen.find(QStringLiteral("apiKeyField")), QStringLiteral("sk-claude-0123456789abcd"));
        clickNamed(QStringLiteral("keySave"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("okAction")));
        m_screen.shoot(QStringLiteral("key-save-failed-en"));
        clickNamed(QStringLiteral("okAction"));
        clickNamed(QStringLiteral("deleteAllKeys"));
        clickNamed(QStringLiteral("confirmAction"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("okAction")));
        clickNamed(QStringLiteral("okAction"));
        // Taken away again before the next slot, which loads the keys anew.
        m_keys->failure.reset();
    }

    // Begins on the keys page the earlier slots left open, goes back to the home page and ends in
    // English again.
    void arabic()
    {
        awaitTask(m_language->setLanguage(QStringLiteral("ar")));
        // Starts another load, and waitForKeysPage then holds the shot back until it is done.
        m_apiKeys->refresh();
        waitForKeysPage();
        m_screen.shoot(QStringLiteral("api-keys-ar"));
        clickNamed(QStringLiteral("changeUrl"));
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("HTTPS://x.example"));
        clickNamed(QStringLiteral("urlSave"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("urlError")), QStringLiteral("يجب أن يبدأ الرابط بـ http:// أو https://"));
        m_screen.shoot(QStringLiteral("url-refused-ar"));
        clickNamed(QStringLiteral("urlCancel"));
        clickNamed(QStringLiteral("back"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("settingsHome")));
        // "Back" points the way the page came from: to the right in Arabic.
        QQuickItem* back = m_screen.find(QStringLiteral("back"));
        QVERIFY(back);
        // The button's content is turned by half a circle to mirror it. An exact comparison works
        // because 180 is a whole number that a double holds without rounding.
        QCOMPARE(back->property("contentItem").value<QQuickItem*>()->rotation(), 180.0);
        m_screen.shoot(QStringLiteral("home-ar-after"));
        // Repeats the geometry checks with the layout running from right to left and the
        // translated labels, whose widths differ from the English ones.
        checkThemeDialog(QStringLiteral("theme-dialog-ar"));
        clickNamed(QStringLiteral("resetServersTile"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("resetButton")));
        m_screen.shoot(QStringLiteral("reset-ar"));
        clickNamed(QStringLiteral("back"));
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
    }
};

// Creates the application object before the test object, so the storage and settings members are
// constructed when it already exists.
QTEST_MAIN(TestSettingsScreens)
#include "test_settings_screens.moc"
