/*
 * Reads an update feed over WinHTTP, picks the newest item, and downloads, verifies, saves and
 * starts its installer. checkForUpdates drives the sequence and turns each failure into a Result
 * with a message; httpGet serves both the feed and the installer, and verifyDsaSignature stands
 * between the download and the disk. Everything runs synchronously, so the calling thread waits
 * for the network and for the user's answer. The feed address must be set before the check, and
 * the two hooks replace the question and the launch.
 */
#include "win32_updater.h"

#include "win32_text.h"

#include <bcrypt.h>
#include <shellapi.h>
#include <winhttp.h>

#include <memory>

namespace zarn::host {

namespace {

// Limits in bytes, 4 MiB for the feed and 1 GiB for the installer. The larger one stays below 4
// GiB, so the casts of a download's size to ULONG and DWORD further down lose nothing.
constexpr std::size_t kFeedLimit = 4 * 1024 * 1024;
constexpr std::size_t kUpdateLimit = 1024 * 1024 * 1024;
constexpr int kTimeoutMs = 30000;

// Owns one WinHTTP handle. Locals are destroyed in reverse order, so httpGet closes the request,
// then the connection, then the session on every return path.
struct InternetHandle {
    HINTERNET handle = nullptr;
    ~InternetHandle()
    {
        if (handle)
            WinHttpCloseHandle(handle);
    }
};

// Reads the thread's last error, so it has to be called directly after the failing step, before
// another system call can replace the code.
std::string lastErrorText(const char* step) { return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")"; }

// Returns the digest as 20 raw bytes, not as hexadecimal text; verifyDsaSignature feeds these
// bytes into a second hash.
std::optional<std::string> sha1(const std::string& data)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    std::string digest(20, '\0');
    const NTSTATUS status = BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                       static_cast<ULONG>(data.size()), reinterpret_cast<PUCHAR>(digest.data()), 20);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!BCRYPT_SUCCESS(status))
        return std::nullopt;
    return digest;
}

// A number left-padded with zeros to `width` bytes; nothing when it is wider.
std::optional<Bytes> padded(const Bytes& number, std::size_t width)
{
    if (number.size() > width)
        return std::nullopt;
    Bytes out(width - number.size(), 0);
    out.insert(out.end(), number.begin(), number.end());
    return out;
}

}  // namespace

// On failure ok stays false and error holds the reason, but status and body may already be filled:
// a 404 answer keeps its page in the body.
HttpResponse httpGet(const std::string& url, std::size_t maxBytes, int timeoutMs)
{
    HttpResponse response;
    const std::wstring wideUrl = wideFromUtf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 asks for pointers into wideUrl instead of copies. The parts are not
    // terminated there, so they are copied below by pointer and length, and wideUrl must live
    // until then.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) || (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        response.error = "not an http or https address";
        return response;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra part holds the query with its question mark, so "/feed" and "?a=1" become the
    // request path "/feed?a=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";

    InternetHandle session{WinHttpOpen(L"ZARN", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.handle) {
        response.error = lastErrorText("WinHttpOpen");
        return response;
    }
    // The same limit applies separately to resolving, connecting, sending and receiving, so a
    // whole request can last longer than timeoutMs.
    WinHttpSetTimeouts(session.handle, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    InternetHandle connection{WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0)};
    if (!connection.handle) {
        response.error = lastErrorText("WinHttpConnect");
        return response;
    }
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    InternetHandle request{WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, flags)};
    if (!request.handle) {
        response.error = lastErrorText("WinHttpOpenRequest");
        return response;
    }
    if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.handle, nullptr)) {
        response.error = lastErrorText("the request");
        return response;
    }
    // Stays 0 when the header cannot be read, which the test for 200 after the loop then treats as
    // a failure.
    DWORD status = 0;
    DWORD size = sizeof(status);
    WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = status;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.handle, &available)) {
            response.error = lastErrorText("reading the response");
            return response;
        }
        if (available == 0)
            break;
        // Tested before the body grows, so memory stays within the limit whatever length the
        // server announces. A body of exactly maxBytes is accepted.
        if (response.body.size() + available > maxBytes) {
            response.error = "the response is larger than " + std::to_string(maxBytes) + " bytes";
            return response;
        }
        const std::size_t at = response.body.size();
        response.body.resize(at + available);
        DWORD read = 0;
        if (!WinHttpReadData(request.handle, response.body.data() + at, available, &read)) {
            response.error = lastErrorText("reading the response");
            return response;
        }
        // A read may deliver fewer bytes than were available; cutting to the real count keeps
        // padding zeros out of the body.
        response.body.resize(at + read);
    }
    if (status != 200) {
        response.error = "the server answered with status " + std::to_string(status);
        return response;
    }
    response.ok = true;
    return response;
}

// Malformed keys, undecodable signatures and failing system calls all give false, the same answer
// as a signature that does not match.
bool verifyDsaSignature(const DsaPublicKey& key, const std::string& data, const std::string& signature)
{
    // The key blob of CNG for DSA keys of up to 1024 bits with a 160-bit q.
    const std::size_t width = key.p.size();
    // The width of p sets the width of g and y in the blob; 128 bytes are 1024 bits, and 20 bytes
    // are the 160 bits of q.
    if (width == 0 || width > 128 || key.q.size() > 20)
        return false;
    const std::optional<Bytes> der = decodeBase64(signature);
    if (!der)
        return false;
    const std::optional<Bytes> fixed = dsaSignatureToFixed(*der, 20);
    const std::optional<Bytes> q = padded(key.q, 20);
    const std::optional<Bytes> g = padded(key.g, width);
    const std::optional<Bytes> y = padded(key.y, width);
    if (!fixed || !q || !g || !y)
        return false;
    // CNG expects the header, which includes q, followed by p, g and y at equal width. For a
    // 1024-bit key that is 52 + 3 * 128 = 436 bytes.
    Bytes blob(sizeof(BCRYPT_DSA_KEY_BLOB));
    auto* header = reinterpret_cast<BCRYPT_DSA_KEY_BLOB*>(blob.data());
    header->dwMagic = BCRYPT_DSA_PUBLIC_MAGIC;
    header->cbKey = static_cast<ULONG>(width);
    // Seed and counter of the key's generation are not known: all ones says so.
    std::fill(std::begin(header->Count), std::end(header->Count), 0xFF);
    std::fill(std::begin(header->Seed), std::end(header->Seed), 0xFF);
    // The header has to be complete before the inserts below, since they may move the blob's
    // storage and leave the pointer dangling.
    std::copy(q->begin(), q->end(), header->q);
    blob.insert(blob.end(), key.p.begin(), key.p.end());
    blob.insert(blob.end(), g->begin(), g->end());
    blob.insert(blob.end(), y->begin(), y->end());

    // The second hash runs over the 20 raw bytes of the first, matching the way the signature is
    // made; hashing only once would reject valid updates.
    const std::optional<std::string> inner = sha1(data);
    const std::optional<std::string> digest = inner ? sha1(*inner) : std::nullopt;
    if (!digest)
        return false;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_DSA_ALGORITHM, nullptr, 0)))
        return false;
    BCRYPT_KEY_HANDLE handle = nullptr;
    bool valid = false;
    if (BCRYPT_SUCCESS(BCryptImportKeyPair(algorithm, nullptr, BCRYPT_DSA_PUBLIC_BLOB, &handle, blob.data(),
                                           static_cast<ULONG>(blob.size()), 0))) {
        // A copy, because the verify call takes a pointer to non-const bytes. It holds r and s at
        // 20 bytes each, 40 in total.
        Bytes signatureBytes = *fixed;
        valid = BCryptVerifySignature(handle, nullptr, reinterpret_cast<PUCHAR>(const_cast<char*>(digest->data())), 20,
                                      signatureBytes.data(), static_cast<ULONG>(signatureBytes.size()), 0) == 0;
        BCryptDestroyKey(handle);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return valid;
}

// The resource's memory belongs to the module and is not freed here. It carries no terminator, so
// the string is built from the size the system reports.
std::optional<std::string> updatePublicKeyResource(HMODULE module)
{
    HRSRC resource = FindResourceW(module, L"DSAPUB", L"DSAPEM");
    if (!resource)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0)
        return std::nullopt;
    return std::string(static_cast<const char*>(data), size);
}

Win32Updater::Win32Updater(std::string publicKeyPem, std::string currentVersion, Hooks hooks)
    : m_publicKeyPem(std::move(publicKeyPem)), m_currentVersion(std::move(currentVersion)), m_hooks(std::move(hooks))
{
    // Hooks the caller left empty get their defaults here, so checkForUpdates can call both
    // without testing them.
    if (!m_hooks.confirm) {
        m_hooks.confirm = [](const AppcastItem& item) {
            const std::wstring text = L"ZARN " + wideFromUtf8(item.version) + L" is available. Install it now?";
            return MessageBoxW(nullptr, text.c_str(), L"ZARN update", MB_YESNO | MB_ICONQUESTION) == IDYES;
        };
    }
    if (!m_hooks.run) {
        m_hooks.run = [](const std::wstring& file) {
            // ShellExecuteW reports success as a value above 32; smaller values are error codes.
            return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
        };
    }
}

Win32Updater::Result Win32Updater::checkForUpdates()
{
    if (m_feedUrl.empty())
        return {Status::failed, "No update feed is set"};
    // The key is parsed before any network access, so a program without a usable key never
    // contacts the feed.
    const std::optional<DsaPublicKey> key = parseDsaPublicKeyPem(m_publicKeyPem);
    if (!key)
        return {Status::failed, "The update-signing key of this program is missing or not a DSA public key"};
    const HttpResponse feed = httpGet(m_feedUrl, kFeedLimit, kTimeoutMs);
    if (!feed.ok)
        return {Status::failed, "The update feed could not be read: " + feed.error};
    const std::optional<AppcastItem> update = newestUpdate(parseAppcast(feed.body), m_currentVersion);
    if (!update)
        return {Status::upToDate, {}};
    // An unsigned item ends the check before the question, so the user is not asked about an
    // update that could not be installed.
    if (update->dsaSignature.empty())
        return {Status::failed, "The update " + update->version + " is not signed"};
    if (!m_hooks.confirm(*update))
        return {Status::declined, {}};
    const HttpResponse download = httpGet(update->url, kUpdateLimit, kTimeoutMs);
    if (!download.ok)
        return {Status::failed, "The update could not be downloaded: " + download.error};
    if (update->length && update->length != download.body.size())
        return {Status::failed, "The update's size is not the size the feed gives"};
    // Nothing is written or run before the signature holds.
    if (!verifyDsaSignature(*key, download.body, update->dsaSignature))
        return {Status::failed, "The update's signature is not valid; it was not installed"};

    // The returned length excludes the terminator, and the path ends in a backslash, so the file
    // name is appended directly.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return {Status::failed, lastErrorText("finding the temporary folder")};
    const std::wstring file = std::wstring(folder) + L"zarn-update-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    // CREATE_ALWAYS replaces a leftover file of the same name. The share mode of 0 keeps others
    // from opening the file until the handle is closed, so closing must come before the launch.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {Status::failed, lastErrorText("saving the update")};
    DWORD written = 0;
    const BOOL wrote = WriteFile(handle, download.body.data(), static_cast<DWORD>(download.body.size()), &written, nullptr);
    CloseHandle(handle);
    // A short write counts as a failure too, and the partial file is deleted so that no truncated
    // installer remains.
    if (!wrote || written != download.body.size()) {
        DeleteFileW(file.c_str());
        return {Status::failed, "The update could not be saved"};
    }
    if (!m_hooks.run(file))
        return {Status::failed, "The update's installer could not be started"};
    return {Status::installerStarted, {}};
}

}  // namespace zarn::host
