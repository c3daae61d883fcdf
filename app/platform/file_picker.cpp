/*
 * Opens the desktop portal's file chooser over D-Bus and suspends until the user has answered. The
 * portal replies twice: the method call returns soon with a request handle, and the choice comes
 * later as a Response signal on the request's object path. pickFile() subscribes to that path
 * before calling, then waits for both in turn. PortalResponse stores the signal's content, so an
 * answer that arrives before the second wait is kept. The structs and stream operators describe
 * the file filter in the portal's wire format.
 */
#include "file_picker.h"

#include "../core/errors/plain_exception.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QUuid>

namespace zarn {

namespace {

// The portal's filter: a name and its patterns, each (0 = glob, pattern).
struct PortalFilterPattern {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterPattern> patterns;
};

// The structure calls give the wire type (us), and those for PortalFilter below give (sa(us)). The
// order of the fields is part of the format.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterPattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}
// Registering a type with Qt's D-Bus layer takes both operators, so the reading one must exist
// although pickFile() only sends filters.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterPattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

}  // namespace

}  // namespace zarn

// This macro must stand at global scope, which is why the namespace is closed and opened again
// around it.
Q_DECLARE_METATYPE(zarn::PortalFilterPattern)
Q_DECLARE_METATYPE(zarn::PortalFilter)

namespace zarn {

void PortalResponse::onResponse(uint response, const QVariantMap& results)
{
    // The fields are filled before finished() is emitted, since that signal can resume pickFile(),
    // which reads them. The flag covers an answer that comes before anyone waits for the signal.
    done = true;
    code = response;
    uris = results.value(QStringLiteral("uris")).toStringList();
    Q_EMIT finished();
}

QCoro::Task<std::optional<QString>> PortalFilePicker::pickFile(QString title, QStringList extensions)
{
    // Qt cannot send these types inside a QVariant until they are registered, and the list types
    // need their own registration. Repeating this on later calls does no harm.
    qDBusRegisterMetaType<PortalFilterPattern>();
    qDBusRegisterMetaType<QList<PortalFilterPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw PlainException(QStringLiteral("No file chooser is available (no desktop session bus)"));

    // The request's object path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("zarn") + QUuid::createUuid().toString(QUuid::Id128);
    // The portal forms the path from the caller's bus name and the token. The name ":1.42" becomes
    // "1.42", then "1_42". Id128 writes the UUID without dashes or braces, which an object path
    // would not allow.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // It lives in the coroutine's frame, so it stays valid as the signal's receiver across both
    // waits.
    PortalResponse response;
    if (!bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap))))
        throw PlainException(QStringLiteral("No file chooser is available (the desktop portal cannot be reached)"));

    // The extensions "zip" and "mcp" give the name "zip, mcp" and the patterns "*.zip" and
    // "*.mcp". With no extensions the filter is left out of the options and the dialog is not
    // limited.
    PortalFilter filter;
    filter.name = extensions.join(QStringLiteral(", "));
    for (const QString& extension : std::as_const(extensions))
        filter.patterns << PortalFilterPattern{0, QStringLiteral("*.") + extension};
    QVariantMap options;
    // This must be the token used in requestPath, or the answer would arrive on a path nobody
    // listens to.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    if (!extensions.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    call << QString() << title << options;
    // The 10 s limit applies to the portal's reply to the call, not to the time the user spends in
    // the dialog.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 10000));
    // Waiting for a signal that has already been emitted would not end, hence the check first;
    // response.done serves the same purpose below.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    QDBusPendingReply<QDBusObjectPath> reply = watcher;
    if (reply.isError()) {
        bus.disconnect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                       QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));
        throw PlainException(QStringLiteral("No file chooser is available: ") + reply.error().message());
    }
    // The user takes the time they need; the portal always answers once the dialog closes.
    if (!response.done)
        co_await qCoro(&response, &PortalResponse::finished);
    bus.disconnect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                   QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));
    // Code 0 means a choice was made. Other codes, such as 1 for a cancelled dialog, give no file
    // rather than an error.
    if (response.code != 0 || response.uris.isEmpty())
        co_return std::nullopt;
    const QUrl chosen(response.uris.constFirst());
    if (!chosen.isLocalFile())
        throw PlainException(QStringLiteral("The chosen file is not on this computer"));
    co_return chosen.toLocalFile();
}

}  // namespace zarn
