#include "web_fetch.h"

#include "request_headers.h"
#include "tool_output.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <stdexcept>

namespace zarn {

QCoro::Task<FetchedPage> fetchWebPage(QString address, Json headers, int transferTimeoutMs)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Local files and resources are no business of a web fetch.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument(QStringLiteral("Unsupported URL: %1").arg(address).toStdString());
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    applyRequestHeaders(request, headers);
    // A client of its own for the call, made on the worker's thread.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);  // freed with the manager
    FetchedPage page;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &page]() {
        if (page.cut) {
            reply->readAll();  // dropped until the abort below runs
            return;
        }
        page.body += reply->read(kToolOutputLimitBytes - page.body.size());
        if (reply->bytesAvailable() > 0) {
            page.cut = true;
            reply->readAll();
            // Not from inside the reply's own signal: the abort finishes the reply, which resumes
            // this call, which frees the reply.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    co_await qCoro(reply).waitForFinished();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    if (!page.cut)
        page.body += reply->read(kToolOutputLimitBytes - page.body.size());
    if (page.cut)
        page.body.truncate(wholeCharacters(page.body, page.body.size()));
    page.status = status.toInt();
    co_return page;
}

}  // namespace zarn
