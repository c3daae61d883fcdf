// Qt Quick tests of the shared controls, the theme mode and the interface languages. Each QML
// engine sees the same UiProviders: English at start and a light desktop.
#include "composition/ui_providers.h"
#include "core/router/app_router.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "platform/system_appearance.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QQuickStyle>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public:
    Setup() { QQuickStyle::setStyle(QStringLiteral("Material")); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_providers) {
            // The language goes through the real settings into a preferences file of the test's own.
            m_storage = std::make_unique<zarn::StorageService>(m_folder.filePath(QStringLiteral("preferences.json")));
            QCoro::waitFor(m_storage->init());
            QCoro::waitFor(m_settings.init(*m_storage));
            m_language = new zarn::LanguageNotifier(m_settings, this);
            m_providers = new zarn::UiProviders(m_language, std::make_unique<zarn::FixedSystemAppearance>(false), this);
            // A router without the gate: the gate is tested in C++.
            m_providers->setRouter(new zarn::AppRouter({}, this));
        }
        m_providers->expose(engine);
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<zarn::StorageService> m_storage;
    zarn::SettingsService m_settings;
    zarn::LanguageNotifier* m_language = nullptr;
    zarn::UiProviders* m_providers = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(ui, Setup)
#include "tst_ui.moc"

// The fakes of the chat's state holders (module Zarn.TestFakes).
Q_IMPORT_QML_PLUGIN(Zarn_TestFakesPlugin)
