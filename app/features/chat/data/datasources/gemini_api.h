#pragma once

#include <QString>
#include <QUrl>

namespace zarn {

// Where the model service lives. The host is a setting (scheme, host and port) so that tests and
// other deployments can point every model request at another server; paths and the model are fixed.
class GeminiApi {
public:
    static constexpr const char* kModel = "gemini-2.5-flash";
    static constexpr const char* kStreamPath = "/v1beta/models/gemini-2.5-flash:streamGenerateContent";
    static constexpr const char* kGeneratePath = "/v1beta/models/gemini-2.5-flash:generateContent";
    static constexpr const char* kDefaultEndpoint = "https://generativelanguage.googleapis.com";
    // Marks every model request: the HTTP client adds no backend credentials to it.
    static constexpr const char* kSkipAuthHeader = "X-Skip-Auth";

    struct Endpoint {
        QString scheme = QStringLiteral("https");
        QString host = QStringLiteral("generativelanguage.googleapis.com");
        int port = -1;  // the scheme's default

        // "http://127.0.0.1:8123" and the like; throws std::invalid_argument on anything else.
        static Endpoint fromUrl(const QString& url);
        QString toString() const;
        bool operator==(const Endpoint&) const = default;
    };

    // The process-wide setting; the production host unless changed.
    static Endpoint endpoint();
    static void setEndpoint(const Endpoint& endpoint);
    static void resetEndpoint();

    // The absolute URL of a path on the current endpoint (no query).
    static QString url(const char* path);
};

}  // namespace zarn
