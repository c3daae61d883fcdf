#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarn {

// The platform's dialog for choosing one file to open.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file's path; none when the user cancelled. Throws when no dialog could be shown.
    // `extensions` ("zip", "mcp") limit what the dialog offers.
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions) = 0;
};

// The desktop's file chooser through the XDG desktop portal (D-Bus), as sandboxed and plain Linux
// desktops both offer it.
class PortalFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions) override;
};

// Receives the portal's answer to one request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    bool done = false;
    uint code = 2;
    QStringList uris;
public Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);
Q_SIGNALS:
    void finished();
};

}  // namespace zarn
