/*
 * Makes later starts of the program hand their link to the one already running, over a local
 * socket whose path is derived from a key and a folder. The constructor only finds the start link
 * and the socket path; claim() does the socket work. It first tries to forward, and listens only
 * if no instance acknowledged. The protocol is one line from the later start, answered by "ok".
 * Both ends check the peer's user before any link is written or read. Connect the signals before
 * claim(), since a failed listen is reported while it runs.
 */
#include "platform/deep_link_source.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

const QString kScheme = QStringLiteral("zarn-app");
// A link is short; anything longer is not one of ours.
constexpr qint64 kMaxLine = 8 * 1024;
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;

bool isOurLink(const QString& argument)
{
    return argument.startsWith(kScheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

// Only a peer of the same user may hand us links (they can carry keys into a field), and we hand
// ours only to a listener of the same user.
bool peerIsSameUser(const QLocalSocket* socket)
{
    // The kernel supplies these credentials, so they do not depend on anything the peer sends. A
    // closed socket has descriptor -1 and counts as another user, as does a failed query.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const auto descriptor = static_cast<int>(socket->socketDescriptor());
    if (descriptor < 0 || getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

// A directory (not a link to one) of this user that no one else may enter.
bool isPrivateFolder(const QString& path)
{
    // lstat looks at the entry itself, so a symbolic link fails the directory test even if it
    // leads to a suitable folder. The mask 077 covers the group and other bits: 0700 leaves 0 and
    // passes, 0755 leaves 055 and fails.
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

// The folder at `path`, made owner-only if it is new; empty unless it is this user's alone.
QString privateFolder(const QString& path)
{
    // An existing folder is normal, as an earlier start may have made it. Its rights are not
    // changed here; isPrivateFolder() decides whether it can be used.
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(path) ? path : QString();
}

}  // namespace

std::optional<QUrl> deepLinkInArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // The match is on the prefix alone. Strict parsing can therefore give an invalid QUrl, and
        // the result still holds a value.
        if (isOurLink(argument))
            return QUrl(argument, QUrl::StrictMode);
    }
    return std::nullopt;
}

QStringList argumentsForLog(const QStringList& arguments)
{
    QStringList shown;
    shown.reserve(arguments.size());
    for (const QString& argument : arguments)
        shown.append(isOurLink(argument) ? kScheme + QStringLiteral(":…") : argument);
    return shown;
}

SingleInstanceDeepLinks::SingleInstanceDeepLinks(const QString& key, const QStringList& arguments, QObject* parent,
                                                 std::optional<QString> folder)
    : DeepLinkSource(parent), m_initialLink(deepLinkInArguments(arguments))
{
    // A folder passed in is used as it is; the ownership check belongs to socketFolder(). If the
    // folder is empty, m_serverName stays empty, which tells claim() to run without a socket.
    const QString where = folder ? *folder : socketFolder();
    if (where.isEmpty()) {
        qWarning("ZARN: no folder of this user's own for the single-instance socket (\"zarn-%u\" in %s belongs to "
                 "someone else): this start neither hands links on nor receives them",
                 unsigned(getuid()), qPrintable(QDir::tempPath()));
        return;
    }
    m_serverName = serverNameFor(key, where);
}

SingleInstanceDeepLinks::~SingleInstanceDeepLinks()
{
    if (m_server)
        m_server->close();
}

QString SingleInstanceDeepLinks::serverNameFor(const QString& key, const QString& folder)
{
    // Starts with the same key and folder get the same path, which is how they find each other.
    // Sixteen hex digits keep the name free of slashes whatever the key holds, and short, since
    // the system limits the length of a socket path.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/zarn-") + QString::fromLatin1(digest);
}

QString SingleInstanceDeepLinks::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QString folder = privateFolder(runtime + QStringLiteral("/zarn"));
        if (!folder.isEmpty())
            return folder;
    }
    return privateFolder(QDir::tempPath() + QStringLiteral("/zarn-%1").arg(getuid()));
}

SingleInstanceDeepLinks::Role SingleInstanceDeepLinks::claim()
{
    if (m_serverName.isEmpty())
        return Role::Primary;
    // Forwarding comes first because listen() may remove a socket already at this path. An
    // instance that acknowledges is thus found before its socket could be touched.
    if (forward())
        return Role::Forwarded;
    listen();
    return Role::Primary;
}

bool SingleInstanceDeepLinks::forward()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    if (!peerIsSameUser(&socket)) {
        qWarning("ZARN: the single-instance socket %s is another user's: this start runs on its own", qPrintable(m_serverName));
        return false;
    }
    // The newline ends the message, and accept() waits for it. Without a link the newline is sent
    // alone; it trims to an empty line there and becomes activationRequested().
    const QByteArray line = (m_initialLink ? m_initialLink->toString(QUrl::FullyEncoded).toUtf8() : QByteArray()) + '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    // The running instance acknowledges once it has the link; without that we start ourselves
    // rather than lose it.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void SingleInstanceDeepLinks::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A socket left by a program that ended without closing it.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            Q_EMIT linkError(QStringLiteral("Links from other starts cannot be received: ") + m_server->errorString());
            return;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceDeepLinks::accept);
}

void SingleInstanceDeepLinks::accept()
{
    // Takes all the connections that are pending, so none is left waiting for another signal.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The limit is 4 s from acceptance (2000 * 2) and partial input does not extend it. The
        // socket is the timer's context, so the timer goes away with it.
        QPointer<QLocalSocket> guarded(socket);
        // A peer that says nothing is dropped after a while.
        QTimer::singleShot(kAnswerMs * 2, socket, [guarded] {
            if (guarded)
                guarded->abort();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A readyRead may bring just part of a line, so the handler returns and waits for
            // more. Over 8192 buffered bytes without a newline end the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxLine).trimmed();
            // The answer goes out before the link is checked, so the sending start can end at
            // once. A link refused below is reported in this process, not to the sender.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            if (line.isEmpty()) {
                Q_EMIT activationRequested();
                return;
            }
            const QUrl link(QString::fromUtf8(line), QUrl::StrictMode);
            if (!link.isValid() || link.scheme().compare(kScheme, Qt::CaseInsensitive) != 0) {
                Q_EMIT linkError(QStringLiteral("A link that is not a ZARN link was handed over"));
                return;
            }
            Q_EMIT linkReceived(link);
        });
    }
}

}  // namespace zarn
