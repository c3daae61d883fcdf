/*
 * Holds the process-wide endpoint that model request URLs are built from, and parses and prints
 * it.
 */
#include "gemini_api.h"

#include <QMutex>
#include <stdexcept>

namespace zarn {

namespace {

// Guards the value behind current(). Whole endpoints are copied under it, so no reader gets the
// scheme of one setting with the host of another.
QMutex g_mutex;
GeminiApi::Endpoint& current()
{
    static GeminiApi::Endpoint endpoint;
    return endpoint;
}

}  // namespace

GeminiApi::Endpoint GeminiApi::Endpoint::fromUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()
        || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || !url.userInfo().isEmpty())
        throw std::invalid_argument("The model API endpoint must be an http(s) scheme, host and optional port");
    // Without a port this yields -1, which setPort() in toString() takes as "none".
    return Endpoint{scheme, url.host(), url.port(-1)};
}

QString GeminiApi::Endpoint::toString() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

GeminiApi::Endpoint GeminiApi::endpoint()
{
    QMutexLocker lock(&g_mutex);
    return current();
}

void GeminiApi::setEndpoint(const Endpoint& endpoint)
{
    QMutexLocker lock(&g_mutex);
    current() = endpoint;
}

void GeminiApi::resetEndpoint() { setEndpoint(Endpoint{}); }

QString GeminiApi::url(const char* path) { return endpoint().toString() + QLatin1String(path); }

}  // namespace zarn
