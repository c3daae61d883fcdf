#pragma once

#include "core/update_feed.h"

#include <functional>
#include <optional>
#include <string>

#include <windows.h>

namespace zarn::host {

// The answer of an HTTP GET.
struct HttpResponse {
    bool ok = false;  // a response with status 200 arrived whole
    unsigned long status = 0;
    std::string body;
    std::string error;
};

// GET over WinHTTP (http and https only), bounded in size and time.
HttpResponse httpGet(const std::string& url, std::size_t maxBytes, int timeoutMs);

// Whether `signature` (base64 DER, as an appcast's dsaSignature) is the DSA signature of `data` by
// `key`: DSA over the SHA-1 of the data's SHA-1 digest. Windows' own cryptography (CNG) checks it.
bool verifyDsaSignature(const DsaPublicKey& key, const std::string& data, const std::string& signature);

// The update-signing public key that a module carries as its resource DSAPUB of type DSAPEM.
std::optional<std::string> updatePublicKeyResource(HMODULE module);

// The automatic updater: fetches the appcast feed, downloads the newest update, and runs it only when
// its DSA signature is that of the update-signing key.
class Win32Updater {
public:
    struct Hooks {
        // Asks the user whether to install (default: a message box).
        std::function<bool(const AppcastItem&)> confirm;
        // Runs the verified installer file (default: the shell opens it).
        std::function<bool(const std::wstring& file)> run;
    };
    enum class Status { upToDate, installerStarted, declined, failed };
    struct Result {
        Status status = Status::failed;
        std::string message;
    };

    Win32Updater(std::string publicKeyPem, std::string currentVersion, Hooks hooks = {});

    void setFeedUrl(std::string url) { m_feedUrl = std::move(url); }
    void setScheduledCheckInterval(int seconds) { m_intervalSeconds = seconds; }
    int scheduledCheckInterval() const { return m_intervalSeconds; }
    Result checkForUpdates();

private:
    std::string m_publicKeyPem;
    std::string m_currentVersion;
    Hooks m_hooks;
    std::string m_feedUrl;
    int m_intervalSeconds = 0;
};

}  // namespace zarn::host
