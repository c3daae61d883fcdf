/*
 * Requests the update feed once and reports the outcome as text lines, which pass through masked()
 * before they reach the caller's writer. run() reads the backend address, then the key, builds the
 * feed address from both and waits for the reply. A 2xx status without a network error yields the
 * status and the body; other replies yield error lines, and an exception ends up as a line too.
 */
#include "update_feed_check.h"

#include "core/errors/exceptions.h"
#include "core/services/update_service.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <qcoronetworkreply.h>

namespace zarn {

namespace {

const QString kMask = QStringLiteral("***");

// A value without a name in Qt's enum makes valueToKey() return null, so the plain number stands
// in.
QString errorName(QNetworkReply::NetworkError error)
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error));
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

}  // namespace

QString UpdateFeedCheck::masked(const QString& text, const std::optional<QString>& key)
{
    // The parameter's value ends where the query's next parameter, the fragment or the surrounding
    // text begins.
    static const QRegularExpression parameter(QStringLiteral(R"((x-api-key=)[^&#\s"'<>]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // The back-reference keeps the parameter's name as it was written. Masking an already masked
    // address changes nothing.
    result.replace(parameter, QStringLiteral("\\1") + kMask);
    // Replacing an empty string would insert the mask between the characters.
    if (key && !key->isEmpty()) {
        result.replace(*key, kMask);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(*key));
        // With the key "ab/c" the encoded form is "ab%2Fc"; ignoring case also catches "ab%2fc".
        if (encoded != *key)
            result.replace(encoded, kMask, Qt::CaseInsensitive);
    }
    return result;
}

QCoro::Task<> UpdateFeedCheck::run(Dependencies dependencies, LineWriter write)
{
    std::optional<QString> key;
    // Captures the key by reference: lines written after it has been read are masked with it,
    // including the one in the catch block.
    const auto line = [&](const QString& text) { write(masked(text, key)); };
    line(QStringLiteral("Testing Update Feed URL..."));
    try {
        const QString backend = dependencies.backendUrl();
        QString base = backend;
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        key = co_await dependencies.backendApiKey();
        // The updater's own address (it drops the same one final "/").
        const QString feed = UpdateService::feedUrl(backend, key);
        line(QStringLiteral("Backend: ") + base);
        line(QStringLiteral("URL: ") + UpdateService::maskedFeedUrl(feed));

        QNetworkRequest request{QUrl(feed)};
        request.setTransferTimeout(int(dependencies.timeout.count()));
        // A manager of its own for the one request; the reply goes with it.
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(request);
        co_await qCoro(reply).waitForFinished();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Stays empty when no HTTP response arrived, which the error line shows as "null".
        const std::optional<int> status = statusAttribute.isValid() ? std::optional<int>(statusAttribute.toInt()) : std::nullopt;
        // A reply that never connected has nothing to read.
        const QString body = reply->isOpen() ? QString::fromUtf8(reply->readAll()) : QString();
        const QNetworkReply::NetworkError error = reply->error();
        // Both conditions count: a transfer that breaks off after a 200 header still goes to the
        // error lines.
        if (status && *status >= 200 && *status <= 299 && error == QNetworkReply::NoError) {
            line(QStringLiteral("Status Code: %1").arg(*status));
            line(QStringLiteral("Response Data:"));
            line(body);
            co_return;
        }
        QString message = reply->errorString();
        // Qt reports an expired transfer timeout as a cancelled operation. 1500 ms is shown as
        // "1.5 s".
        if (error == QNetworkReply::OperationCanceledError)
            message = QStringLiteral("The feed did not answer within %1 s").arg(dependencies.timeout.count() / 1000.0);
        else if (error == QNetworkReply::NoError)
            message = QStringLiteral("The feed answered with status %1").arg(status.value_or(0));
        // The three-argument arg() substitutes in one pass, so a "%1" or "%20" inside the message
        // is not taken for a placeholder.
        line(QStringLiteral("Error fetching feed: FeedRequestError(%1, status: %2): %3")
                 .arg(errorName(error), status ? QString::number(*status) : QStringLiteral("null"), message));
        line(QStringLiteral("QNetworkReply error %1: ").arg(errorName(error)) + message);
        if (status) {
            line(QStringLiteral("Response Status: %1").arg(*status));
            line(QStringLiteral("Response Data: ") + body);
        }
    } catch (...) {
        line(QStringLiteral("Error fetching feed: ") + exceptionText(std::current_exception()));
    }
}

}  // namespace zarn
