#pragma once

#include "core/json.h"
#include "test_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace zarn::test {

// One item of a zip archive a test builds.
struct ZipItem {
    enum class Kind { File, Folder, Symlink, Hardlink };
    QString name;  // written exactly as given ("../x", "/abs", "a\\b" included)
    QByteArray data;  // the content, or the link's target
    Kind kind = Kind::File;

    static ZipItem file(QString name, QByteArray data) { return {std::move(name), std::move(data), Kind::File}; }
    static ZipItem folder(QString name) { return {std::move(name), {}, Kind::Folder}; }
    static ZipItem symlink(QString name, QByteArray target) { return {std::move(name), std::move(target), Kind::Symlink}; }
};

// A zip archive of the items, in their order.
QByteArray zipArchive(const QList<ZipItem>& items);

// A package archive: "zarn.manifest.json" and the files, at the root or inside `wrapper`.
QByteArray packageArchive(const Json& manifest, const QList<ZipItem>& files = {}, const QString& wrapper = QString());

// A manifest with the required keys, for the node runtime and "index.js".
Json packageManifest(const QString& id, const QString& name = QStringLiteral("Fixture Package"));

// The backend's MCP package catalogue on loopback:
//   GET /api/v1/mcp/packages            the list, in the chosen form
//   GET /api/v1/mcp/packages/<id>       the details of that id (the id as one decoded segment), or 404
//   GET /downloads/<file>               an archive added with addArchive, or 404
class FakeMarketplaceServer {
public:
    enum class ListForm { Wrapped, Bare, NoContent, ObjectWithoutContent, TextBody, ServerError };

    FakeMarketplaceServer();
    bool listen() { return m_server.listen(); }
    QString baseUrl() const { return m_server.baseUrl(); }
    TestHttpServer& server() { return m_server; }
    const QList<TestHttpRequest>& requests() const { return m_server.requests(); }

    void setListForm(ListForm form) { m_form = form; }
    void setPackages(QList<Json> packages) { m_packages = std::move(packages); }
    // A summary entry with the required keys and the given extras.
    static Json packageEntry(const QString& id, const QString& name, const Json& extra = Json::object());
    void setDetails(const QString& id, Json details) { m_details.insert(id, std::move(details)); }
    // The archive is served at downloadUrl(file).
    void addArchive(const QString& file, QByteArray bytes) { m_archives.insert(file, std::move(bytes)); }
    QString downloadUrl(const QString& file) const { return baseUrl() + QStringLiteral("/downloads/") + file; }
    // Details for a package whose archive this server serves, with the given readme.
    Json detailsFor(const Json& entry, const Json& manifest, const QString& archiveFile, const QString& readme) const;

private:
    TestHttpServer m_server;
    ListForm m_form = ListForm::Wrapped;
    QList<Json> m_packages;
    QHash<QString, Json> m_details;
    QHash<QString, QByteArray> m_archives;
};

}  // namespace zarn::test
