#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace zarn {

class OnboardingNotifier;
class SignInService;

// What the backend key step does besides showing the key: the browser sign-in, the links that come
// back while the step is shown (and the start link, once), the portal's key page, and confirming.
// Lives as long as the step; links that arrive while another step shows are not handled.
class ZarnKeyStep : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    // A key that came back without this sign-in's state waits for the person's word; only its last
    // four characters are shown.
    Q_PROPERTY(bool hasUnconfirmedKey READ hasUnconfirmedKey NOTIFY unconfirmedKeyChanged)
    Q_PROPERTY(QString unconfirmedKeyEnding READ unconfirmedKeyEnding NOTIFY unconfirmedKeyChanged)
public:
    static constexpr int kMinimumKeyLength = 20;

    // The installed onboarding holder and sign-in service unless given (tests).
    explicit ZarnKeyStep(QObject* parent = nullptr);
    ZarnKeyStep(OnboardingNotifier* onboarding, SignInService* signIn, QObject* parent = nullptr);

    bool confirming() const { return m_confirming; }
    bool hasUnconfirmedKey() const { return !m_unconfirmedKey.isEmpty(); }
    QString unconfirmedKeyEnding() const;

    Q_INVOKABLE void startSignIn();
    Q_INVOKABLE void openPortal();
    // Stores the key, then the next step; stays when storing fails.
    Q_INVOKABLE void confirm();
    // Takes a link as if it had arrived (the start link uses this too).
    Q_INVOKABLE void handleLink(const QUrl& link);
    // The person's answer about the unconfirmed key.
    Q_INVOKABLE void useUnconfirmedKey();
    Q_INVOKABLE void rejectUnconfirmedKey();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void confirmingChanged();
    void unconfirmedKeyChanged();
    // A transient message for the snack bar.
    void notice(const QString& text, int durationMs);

private:
    QPointer<OnboardingNotifier> m_onboarding;
    QPointer<SignInService> m_signIn;
    bool m_confirming = false;
    QString m_unconfirmedKey;

    void setUnconfirmedKey(QString key);
};

}  // namespace zarn
