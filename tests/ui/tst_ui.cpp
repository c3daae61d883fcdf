// Qt Quick tests of the shared controls, the theme mode and the interface languages. Each QML
// engine sees the same UiProviders: English at start and a light desktop.
#include "core/qml/ui_providers.h"
#include "l10n/language_notifier.h"
#include "platform/system_appearance.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public:
    Setup() { QQuickStyle::setStyle(QStringLiteral("Material")); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_providers)
            m_providers = new zarn::UiProviders(std::make_shared<zarn::MemoryLanguageStore>(),
                                                std::make_unique<zarn::FixedSystemAppearance>(false), this);
        m_providers->expose(engine);
    }

private:
    zarn::UiProviders* m_providers = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(ui, Setup)
#include "tst_ui.moc"
