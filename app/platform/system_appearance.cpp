/*
 * Follows the desktop's colour scheme over the session bus without blocking the interface. The
 * constructor subscribes to changes and then asks for the current value; the reply and later
 * signals both end in apply(), which unwraps the value, reduces it to dark or not and notifies on
 * a difference. Without a bus connection neither step happens and the preference stays light.
 */
#include "platform/system_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace zarn {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Each round takes off one layer and a plain value ends the loop: a uint 1 inside two variants
    // is bare after two rounds.
    for (int i = 0; i < 3; ++i) {
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}
}  // namespace

SystemAppearance::~SystemAppearance() = default;

FreedesktopSystemAppearance::FreedesktopSystemAppearance(QObject* parent) : SystemAppearance(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made between the two is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // Asked without waiting: the first frame never waits for a portal that is slow or absent.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error reply, which includes the 2000 ms timeout, leaves the preference as it is.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(reply.arguments().constFirst());
    });
}

void FreedesktopSystemAppearance::connectBus()
{
    // Qt's bus connections are thread-safe; the first call makes the process's shared connection.
    QDBusConnection::sessionBus();
}

void FreedesktopSystemAppearance::onSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == kGroup && arguments.at(1).toString() == kKey)
        apply(arguments.at(2));
}

void FreedesktopSystemAppearance::apply(const QVariant& value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    // A value that is no number counts as light, as do 0 and 2.
    const bool dark = ok && isDarkValue(scheme);
    // A first answer of light therefore emits nothing, because m_dark starts false.
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT prefersDarkChanged();
}

}  // namespace zarn
