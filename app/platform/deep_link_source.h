#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace zarn {

// Links of the application's own scheme ("zarn-app:") handed to the program: the one it was started
// with and those that arrive while it runs.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The link the program was started with, if any.
    virtual std::optional<QUrl> initialLink() const = 0;

Q_SIGNALS:
    void linkReceived(const QUrl& link);
    // A link arrived but could not be read; the text never holds the link itself.
    void linkError(const QString& error);
};

// The first of the program's arguments that is a link of the scheme (compared without case).
std::optional<QUrl> deepLinkInArguments(const QStringList& arguments);

// The arguments as they may be logged: a link of the scheme carries a key, so it shows as its
// scheme only.
QStringList argumentsForLog(const QStringList& arguments);

// One running instance per user and data folder. The first start listens on a local socket that
// only the same user can reach; a later start hands its link (or an empty line: "show yourself")
// to it and ends.
class SingleInstanceDeepLinks : public DeepLinkSource {
    Q_OBJECT
public:
    enum class Role { Primary, Forwarded };

    // `key` tells instances apart (the data folder); `arguments` exclude the program path. The socket
    // lives in `folder`, by default this user's own (socketFolder()).
    SingleInstanceDeepLinks(const QString& key, const QStringList& arguments, QObject* parent = nullptr,
                            std::optional<QString> folder = std::nullopt);
    ~SingleInstanceDeepLinks() override;

    // Forwards to a running instance (bounded: about 3 s) or becomes the running instance.
    // Forwarded means this process should end with status 0.
    Role claim();

    std::optional<QUrl> initialLink() const override { return m_initialLink; }
    QString serverName() const { return m_serverName; }

    // The socket's path for a key in a folder.
    static QString serverNameFor(const QString& key, const QString& folder);
    // The folder of this user's instance sockets, which no other user can reach: "zarn" in
    // $XDG_RUNTIME_DIR when that is this user's own, else "zarn-<uid>" in the temporary folder, made
    // owner-only; empty when a folder of that name is not this user's alone.
    static QString socketFolder();

Q_SIGNALS:
    // A later start asked to be shown instead (it had no link).
    void activationRequested();

private:
    bool forward();
    void listen();
    void accept();

    QString m_serverName;
    std::optional<QUrl> m_initialLink;
    QLocalServer* m_server = nullptr;
};

}  // namespace zarn
