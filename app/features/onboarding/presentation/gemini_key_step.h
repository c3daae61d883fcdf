#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zarn {

class OnboardingNotifier;
class SignInService;

// The AI providers the model key step offers, in their order; only Google Gemini takes a key today.
class AiProviderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the model key step")
public:
    enum Role { DisplayNameRole = Qt::UserRole + 1, CardLabelRole, EnabledRole, IconRole, ApiKeyUrlRole };
    struct Provider {
        QString id;
        QString displayName;
        bool isEnabled;
        QString icon;
        QString apiKeyUrl;
        // The display name up to its first blank.
        QString cardLabel() const { return displayName.section(QLatin1Char(' '), 0, 0); }
    };
    static const QList<Provider>& providers();

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The model key step: which provider is selected, opening its key page, and "Get Started" (store the
// key, finish the onboarding, then `finished` so the page goes home). One run at a time.
class GeminiKeyStep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::AiProviderModel* providers READ providers CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE select NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedIcon READ selectedIcon NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedEnabled READ selectedEnabled NOTIFY selectedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int kMinimumKeyLength = 20;

    explicit GeminiKeyStep(QObject* parent = nullptr);
    GeminiKeyStep(OnboardingNotifier* onboarding, SignInService* pages, QObject* parent = nullptr);

    AiProviderModel* providers() { return &m_providers; }
    int selectedIndex() const { return m_selected; }
    void select(int index);
    QString selectedName() const;
    QString selectedIcon() const;
    bool selectedEnabled() const;
    bool running() const { return m_running; }

    Q_INVOKABLE void openPortal();
    Q_INVOKABLE void getStarted();

Q_SIGNALS:
    void selectedChanged();
    void runningChanged();
    // Both keys stored and the onboarding finished: time to go home.
    void finished();

private:
    AiProviderModel m_providers;
    QPointer<OnboardingNotifier> m_onboarding;
    QPointer<SignInService> m_pages;
    int m_selected = 0;
    bool m_running = false;
};

}  // namespace zarn
