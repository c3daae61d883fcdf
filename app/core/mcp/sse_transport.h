#pragma once

#include "http_transport_base.h"
#include "sse_parser.h"

#include <map>

namespace zarn::mcp {

// The HTTP+SSE transport of protocol revision 2024-11-05: one GET event stream carries every
// message from the server; its first "endpoint" event names where to POST messages to it.
class SseTransport : public HttpTransportBase {
    Q_OBJECT
public:
    explicit SseTransport(SseTransportSettings settings, QObject* parent = nullptr);
    ~SseTransport() override;

    QCoro::Task<> start() override;
    QCoro::Task<> send(Json message) override;
    QCoro::Task<> close() override;
    void cancelRequest(const Json& id) override;

    QUrl endpoint() const { return m_endpoint; }

private:
    void onStreamData();
    void onStreamFinished();
    void handleEvent(const SseEvent& event);
    void failStart(const QString& error);

    SseTransportSettings m_settings;
    QPointer<QNetworkReply> m_stream;
    SseParser m_parser;
    QUrl m_endpoint;
    std::optional<AsyncResult<Done>> m_endpointReady;
    std::map<std::string, QPointer<QNetworkReply>> m_posts;  // requests' POSTs by id
    bool m_started = false;
    bool m_closing = false;
};

}  // namespace zarn::mcp
