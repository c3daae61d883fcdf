/*
 * Builds the bytes and log view of a multipart form, makes cancelling a token a one-time event,
 * and looks up response headers. A form gathers its parts in the order they are added; encode()
 * and describe() each walk that list without changing it. The boundary is drawn once at
 * construction, so contentType() and encode() agree however often they are called.
 */
#include "http_types.h"

#include "../errors/exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace zarn {

void HttpCancelToken::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal goes out: a slot that asks isCancelled() sees true, and one that calls
    // cancel() again returns at once instead of emitting twice.
    m_cancelled = true;
    Q_EMIT cancelled();
}

namespace {

// Quotes in names become %22 and line breaks are dropped, as browsers send them.
QByteArray quoted(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22");
    // A raw line break would end the header line early, so CR becomes %0D and LF becomes %0A.
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return '"' + out + '"';
}

}  // namespace

MultipartForm::MultipartForm()
{
    // The 12 bytes are filled as three 32-bit words and give 24 hex digits. The size must stay a
    // multiple of 4, or the last bytes would be left uninitialized.
    QByteArray random(12, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    m_boundary = "zarn-form-" + random.toHex();
}

void MultipartForm::addField(const QString& name, const QString& value)
{
    m_parts.push_back(Part{name, value, std::nullopt, {}, {}});
}

void MultipartForm::addFile(const QString& name, const QString& fileName, const QByteArray& data,
                            const QByteArray& contentType)
{
    m_parts.push_back(Part{name, {}, fileName, data,
                           contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType});
}

void MultipartForm::addFileFromPath(const QString& name, const QString& path, const QByteArray& contentType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    // Only the last path component is sent, so local folder names stay out of the request.
    addFile(name, QFileInfo(path).fileName(), file.readAll(), contentType);
}

QByteArray MultipartForm::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

QByteArray MultipartForm::encode() const
{
    QByteArray out;
    for (const Part& part : m_parts) {
        out += "--" + m_boundary + "\r\n";
        out += "Content-Disposition: form-data; name=" + quoted(part.name);
        if (part.fileName) {
            out += "; filename=" + quoted(*part.fileName) + "\r\n";
            out += "Content-Type: " + part.contentType + "\r\n\r\n";
            out += part.data;
        } else {
            out += "\r\n\r\n" + part.value.toUtf8();
        }
        out += "\r\n";
    }
    // The closing delimiter carries two extra dashes; for a form without parts it is the whole
    // body.
    out += "--" + m_boundary + "--\r\n";
    return out;
}

Json MultipartForm::describe() const
{
    Json fields = Json::object();
    for (const Part& part : m_parts) {
        if (part.fileName)
            fields[part.name.toStdString()] =
                QStringLiteral("<file %1, %2 bytes>").arg(*part.fileName).arg(part.data.size()).toStdString();
        else
            fields[part.name.toStdString()] = part.value.toStdString();
    }
    Json out = Json::object();
    out["multipart"] = std::move(fields);
    return out;
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    // The first match wins. A missing header and one with an empty value both come back as an
    // empty array.
    for (const auto& [key, value] : headers)
        if (key.toUtf8().compare(name, Qt::CaseInsensitive) == 0)
            return value.toUtf8();
    return {};
}

}  // namespace zarn
