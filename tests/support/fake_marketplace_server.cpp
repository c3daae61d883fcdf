/*
 * Builds zip packages in memory and serves a package catalogue with their downloads over HTTP.
 * packageArchive puts a manifest and files together and hands them to zipArchive; the bytes are
 * then stored under a file name with addArchive. The handler set in the constructor picks its
 * answer by path from the stored packages, details and archives. As it reads them on each request,
 * a test can change them between requests. Call listen() before detailsFor, whose download address
 * contains the server's address.
 */
#include "fake_marketplace_server.h"

#include <QUrl>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace zarn::test {

// Writes the entries through libarchive into a fixed buffer and returns the part that was used.
// Names are passed on without cleaning, so archives with unusual paths can be built. A failed open
// or entry header throws std::runtime_error, and the unique_ptr deleters release the libarchive
// objects on that path as well.
QByteArray zipArchive(const QList<ZipItem>& items)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(writer.get());
    // The whole archive, including the directory at its end, has to fit into these 16 MiB.
    QByteArray buffer(16 * 1024 * 1024, '\0');
    size_t used = 0;
    if (archive_write_open_memory(writer.get(), buffer.data(), size_t(buffer.size()), &used) != ARCHIVE_OK)
        throw std::runtime_error("cannot open the zip writer");
    for (const ZipItem& item : items) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), name.constData());
        // A fixed time keeps the entry dates independent of when the test runs.
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (item.kind) {
        case ZipItem::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            // The size must be known before the header is written, as libarchive accepts no more
            // data for an entry than it declares.
            archive_entry_set_size(entry.get(), item.data.size());
            break;
        case ZipItem::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            break;
        case ZipItem::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_perm(entry.get(), 0777);
            // The target is read as a C string, so it ends at the first zero byte.
            archive_entry_set_symlink(entry.get(), item.data.constData());
            break;
        case ZipItem::Kind::Hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), item.data.constData());
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error(std::string("cannot write a zip entry: ") + archive_error_string(writer.get()));
        if (item.kind == ZipItem::Kind::File && !item.data.isEmpty())
            archive_write_data(writer.get(), item.data.constData(), size_t(item.data.size()));
    }
    // Closing writes the zip's central directory and brings the used count to its final value, so
    // it must come before the truncate.
    archive_write_close(writer.get());
    buffer.truncate(qsizetype(used));
    return buffer;
}

QByteArray packageArchive(const Json& manifest, const QList<ZipItem>& files, const QString& wrapper)
{
    // With wrapper "pkg" and a file "index.js" the entries are "pkg/", "pkg/zarn.manifest.json"
    // and "pkg/index.js"; with no wrapper the folder entry is left out.
    const QString prefix = wrapper.isEmpty() ? QString() : wrapper + QLatin1Char('/');
    QList<ZipItem> items;
    if (!wrapper.isEmpty())
        items << ZipItem::folder(prefix);
    items << ZipItem::file(prefix + QStringLiteral("zarn.manifest.json"), QByteArray::fromStdString(manifest.dump(2)));
    // Each item is copied so that the caller's list keeps its names. Only the name gets the
    // prefix; a link's target stays as given.
    for (ZipItem item : files) {
        item.name = prefix + item.name;
        items << item;
    }
    return zipArchive(items);
}

// The entry "index.js" is just named here; a test that needs the file must pass it to
// packageArchive. The version differs from the "1.2.0" of packageEntry, so a test comparing the
// two has to set one of them.
Json packageManifest(const QString& id, const QString& name)
{
    Json manifest = Json::object();
    manifest["id"] = id.toStdString();
    manifest["version"] = "1.0.0";
    manifest["name"] = name.toStdString();
    manifest["description"] = "A package built by the test";
    manifest["author"] = "ZARN tests";
    manifest["minZarnVersion"] = "1.0.0";
    manifest["runtime"] = Json{{"type", "node"}, {"entry", "index.js"}};
    return manifest;
}

FakeMarketplaceServer::FakeMarketplaceServer()
{
    // The handler captures this, so the object must stay at its address while the server can still
    // receive requests.
    m_server.setHandler([this](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        const QString path = QString::fromUtf8(request.path());
        const QString list = QStringLiteral("/api/v1/mcp/packages");
        if (path == list) {
            Json items = Json::array();
            for (const Json& package : std::as_const(m_packages))
                items.push_back(package);
            switch (m_form) {
            case ListForm::Wrapped: {
                Json body = Json::object();
                body["content"] = items;
                // Size and number are fixed and no paging takes place: with 25 packages, content
                // holds all 25 and totalElements is 25.
                body["page"] = Json{{"size", 20}, {"number", 0}, {"totalElements", items.size()}};
                responder->respondJson(200, QByteArray::fromStdString(body.dump()));
                return;
            }
            case ListForm::Bare:
                responder->respondJson(200, QByteArray::fromStdString(items.dump()));
                return;
            case ListForm::NoContent:
                responder->respond(204);
                return;
            case ListForm::ObjectWithoutContent:
                responder->respondJson(200, R"({"items": []})");
                return;
            case ListForm::TextBody:
                responder->respond(200, "no packages today", {{"Content-Type", "text/plain"}});
                return;
            case ListForm::ServerError:
                responder->respondJson(500, R"({"message": "Database connection pool exhausted"})");
                return;
            }
        }
        if (path.startsWith(list + QLatin1Char('/'))) {
            // The raw segment, decoded once: a "/" inside the id arrives as "%2F".
            const QByteArray raw = request.path().mid(list.size() + 1);
            const QString id = QUrl::fromPercentEncoding(raw);
            // The slash test uses the undecoded bytes: "acme%2Ftools" looks up "acme/tools", while
            // a literal "acme/tools" is two segments and gets the 404.
            if (!raw.contains('/') && m_details.contains(id)) {
                responder->respondJson(200, QByteArray::fromStdString(m_details.value(id).dump()));
                return;
            }
            responder->respondJson(404, R"({"message": "Package not found"})");
            return;
        }
        if (path.startsWith(QStringLiteral("/downloads/"))) {
            // The name is looked up without percent-decoding, so archive names should need no
            // escaping in a URL. An unknown name falls through to the general 404 below.
            const QString file = path.mid(QStringLiteral("/downloads/").size());
            if (m_archives.contains(file)) {
                responder->respond(200, m_archives.value(file), {{"Content-Type", "application/zip"}});
                return;
            }
        }
        responder->respondJson(404, R"({"message": "Not found"})");
    });
}

Json FakeMarketplaceServer::packageEntry(const QString& id, const QString& name, const Json& extra)
{
    Json entry = Json::object();
    entry["id"] = id.toStdString();
    entry["name"] = name.toStdString();
    entry["description"] = "Serves " + name.toStdString() + " to the assistant";
    entry["version"] = "1.2.0";
    entry["author"] = "Fixture Labs";
    // Extras are applied last and replace the defaults: {"version": "2.0.0"} overrides "1.2.0".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry[it.key()] = it.value();
    return entry;
}

// Copies the entry and sets the detail keys over it. The result is only returned; it must go to
// setDetails to be served.
Json FakeMarketplaceServer::detailsFor(const Json& entry, const Json& manifest, const QString& archiveFile, const QString& readme) const
{
    Json details = entry;
    details["readme"] = readme.toStdString();
    details["manifest"] = manifest;
    details["downloadUrl"] = downloadUrl(archiveFile).toStdString();
    // Taken from the stored archive at this moment, so addArchive must come first; an unknown file
    // gives 0.
    details["size"] = m_archives.value(archiveFile).size();
    details["updatedAt"] = "2026-11-02T10:15:00Z";
    return details;
}

}  // namespace zarn::test
