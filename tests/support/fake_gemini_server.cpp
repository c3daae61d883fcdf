/*
 * Plays the streaming and one-shot endpoints of the Gemini API for tests, checking each request
 * strictly before answering it. A request passes through checkRequest() and checkBody(), which
 * gather problems as text; if there are some, they are stored as violations and sent back as a 400
 * error. Otherwise the next scripted reply, or the default one, goes to play(). A streamed reply
 * is a list of write, delay, end and close steps that the builder methods append and play() later
 * runs in order, so a test can control how bytes are cut up and timed.
 */
#include "fake_gemini_server.h"

#include <QSet>
#include <QTimer>
#include <QUrlQuery>

namespace zarn::test {

// ---- replies

FakeGeminiReply FakeGeminiReply::stream(int status)
{
    FakeGeminiReply reply;
    reply.status = status;
    reply.streamed = true;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    return reply;
}

FakeGeminiReply FakeGeminiReply::events(const QList<Json>& payloads, bool done)
{
    FakeGeminiReply reply = stream();
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        // Works on a copy, so the finish reason added below does not show up in the caller's
        // payloads. A payload that already has one keeps it.
        Json payload = payloads.at(i);
        // The service ends every whole reply with a finish reason on its last candidate.
        if (i == payloads.size() - 1 && payload.contains("candidates") && payload["candidates"].is_array()
            && !payload["candidates"].empty() && payload["candidates"][0].is_object()
            && !payload["candidates"][0].contains("finishReason"))
            payload["candidates"][0]["finishReason"] = "STOP";
        reply.writeEvent(payload);
    }
    if (done)
        reply.write("data: [DONE]\n\n");
    reply.end();
    return reply;
}

// Offsets are positions from the start of `bytes`, in ascending order, not lengths. With "abcdef"
// and {2, 5} the writes are "ab", "cde" and "f", with a pause after each of the first two. This
// lets a test cut an event, or a multi-byte character, in the middle.
FakeGeminiReply FakeGeminiReply::split(const QByteArray& bytes, const QList<int>& offsets, int gapMs)
{
    FakeGeminiReply reply = stream();
    int from = 0;
    for (int offset : offsets) {
        reply.write(bytes.mid(from, offset - from)).delay(gapMs);
        from = offset;
    }
    reply.write(bytes.mid(from));
    reply.end();
    return reply;
}

FakeGeminiReply FakeGeminiReply::json(int status, const Json& body)
{
    return raw(status, QByteArray::fromStdString(body.dump()));
}

FakeGeminiReply FakeGeminiReply::raw(int status, const QByteArray& body, const QByteArray& reason,
                                     const QByteArray& contentType)
{
    FakeGeminiReply reply;
    reply.status = status;
    reply.reason = reason;
    reply.body = body;
    // An empty content type leaves the header out altogether.
    if (!contentType.isEmpty())
        reply.headers = {{"Content-Type", contentType}};
    return reply;
}

// Builds the service's error shape, with the HTTP status repeated as "code" in the body. Statuses
// other than 400 and 429 get the plain text "ERROR" as their status name.
FakeGeminiReply FakeGeminiReply::apiError(int status, const QString& message)
{
    Json error = Json::object();
    error["code"] = status;
    error["message"] = message.toStdString();
    error["status"] = status == 400 ? "INVALID_ARGUMENT" : status == 429 ? "RESOURCE_EXHAUSTED" : "ERROR";
    Json body = Json::object();
    body["error"] = std::move(error);
    return json(status, body);
}

// The flag alone decides: play() closes the connection without looking at status, headers or body.
FakeGeminiReply FakeGeminiReply::drop()
{
    FakeGeminiReply reply;
    reply.dropped = true;
    return reply;
}

// Leaves the request unanswered with its responder held, which is how a test reaches a client's
// timeout or cancel path.
FakeGeminiReply FakeGeminiReply::silence()
{
    FakeGeminiReply reply;
    reply.silent = true;
    return reply;
}

// Adds a step and sends nothing; the bytes go out when play() reaches it. Returning the reply
// itself allows chains such as write(a).delay(50).write(b).end().
FakeGeminiReply& FakeGeminiReply::write(const QByteArray& bytes)
{
    steps.append({Step::Write, bytes, 0});
    return *this;
}

FakeGeminiReply& FakeGeminiReply::writeEvent(const Json& payload) { return write(FakeGeminiServer::sseEvent(payload)); }

FakeGeminiReply& FakeGeminiReply::delay(int ms)
{
    steps.append({Step::Delay, {}, ms});
    return *this;
}

// Finishes the stream in the regular way, whereas close() cuts the connection. A script with
// neither leaves the stream open after its last step.
FakeGeminiReply& FakeGeminiReply::end()
{
    steps.append({Step::End, {}, 0});
    return *this;
}

FakeGeminiReply& FakeGeminiReply::close()
{
    steps.append({Step::Close, {}, 0});
    return *this;
}

// ---- payloads

Json FakeGeminiServer::textPayload(const QString& text)
{
    Json part = Json::object();
    part["text"] = text.toStdString();
    Json content = Json::object();
    content["parts"] = Json::array({part});
    content["role"] = "model";
    Json candidate = Json::object();
    candidate["content"] = std::move(content);
    candidate["index"] = 0;
    Json payload = Json::object();
    payload["candidates"] = Json::array({candidate});
    return payload;
}

Json FakeGeminiServer::functionCallPayload(const QString& name, const Json& args)
{
    Json call = Json::object();
    call["name"] = name.toStdString();
    call["args"] = args;
    Json part = Json::object();
    part["functionCall"] = std::move(call);
    // Borrows the candidate wrapper from textPayload() and then replaces its parts, so the empty
    // text part does not reach the client.
    Json payload = textPayload({});
    payload["candidates"][0]["content"]["parts"] = Json::array({part});
    return payload;
}

QByteArray FakeGeminiServer::sseEvent(const Json& payload)
{
    // The blank line ends the event. One "data:" line is enough because dump() without indentation
    // escapes line breaks inside strings and adds none of its own.
    return "data: " + QByteArray::fromStdString(payload.dump()) + "\n\n";
}

Json FakeGeminiServer::candidateReply(const QString& text, const QString& finishReason)
{
    Json payload = textPayload(text);
    payload["candidates"][0]["finishReason"] = finishReason.toStdString();
    return payload;
}

// ---- checks

namespace {

// Walks a parameter schema and appends a message for each unsupported or incomplete spot, without
// stopping at the first. `where` grows with the depth, so a fault in the elements of an array
// property "tags" is reported at "....properties.tags.items".
void checkSchema(const Json& schema, const QString& where, QStringList& out)
{
    if (!schema.is_object()) {
        out << where + QStringLiteral(": schema is not an object");
        return;
    }
    if (schema.contains("$schema"))
        out << where + QStringLiteral(": \"$schema\" is not accepted");
    if (schema.contains("additionalProperties"))
        out << where + QStringLiteral(": \"additionalProperties\" is not accepted");
    if (schema.contains("type") && schema["type"] == "array" && !schema.contains("items"))
        out << where + QStringLiteral(": an array schema needs \"items\"");
    // Keys under "properties" are the names of parameters, not schema keywords, so just their
    // values are checked. A parameter that happens to be called "additionalProperties" is
    // therefore accepted.
    if (schema.contains("properties") && schema["properties"].is_object())
        for (const auto& [key, value] : schema["properties"].items())
            if (value.is_object())
                checkSchema(value, where + QStringLiteral(".properties.") + QString::fromStdString(key), out);
    if (schema.contains("items") && schema["items"].is_object())
        checkSchema(schema["items"], where + QStringLiteral(".items"), out);
    for (const char* key : {"anyOf", "allOf", "oneOf"})
        if (schema.contains(key) && schema[key].is_array())
            for (const auto& element : schema[key])
                if (element.is_object())
                    checkSchema(element, where + QLatin1Char('.') + QLatin1String(key), out);
}

QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// The keys must appear in this order; those marked optional may be left out.
bool keysInOrder(const Json& object, const QStringList& order, const QStringList& required)
{
    // The order tested is the one in which Json iterates its keys, so the check is as meaningful
    // as that order is.
    const QStringList keys = keysOf(object);
    int at = 0;
    for (const QString& key : keys) {
        // Searching from just past the last match rejects unknown and misplaced keys alike. For
        // the order a, b, c the keys a, c match at 0 and 2; with c, a the search for "a" starts at
        // 3 and fails.
        const int index = order.indexOf(key, at);
        if (index < 0)
            return false;
        at = index + 1;
    }
    for (const QString& key : required)
        if (!keys.contains(key))
            return false;
    return true;
}

}  // namespace

// Returns all problems found, an empty list meaning the body is accepted. Just a body that is no
// object ends the check early, since nothing below could be read from it. `streaming` makes roles
// mandatory and allows tools.
QStringList FakeGeminiServer::checkBody(const Json& body, bool streaming)
{
    QStringList out;
    if (!body.is_object())
        return {QStringLiteral("body is not a JSON object")};
    if (!keysInOrder(body, {"contents", "generationConfig", "systemInstruction", "tools"}, {"contents", "generationConfig"}))
        out << QStringLiteral("body keys out of order or unknown: ") + keysOf(body).join(',');

    // contents: roles, parts, and every function turn answering a call of the model turn before it.
    const Json contents = body.value("contents", Json());
    if (!contents.is_array() || contents.empty())
        out << QStringLiteral("\"contents\" must be a non-empty array");
    // Names of the calls made so far and not yet answered, carried from turn to turn. A name
    // called twice is listed twice and needs two responses.
    QStringList pendingCalls;
    // Tested again because the check above merely notes the problem and goes on.
    if (contents.is_array()) {
        int index = 0;
        for (const Json& turn : contents) {
            const QString where = QStringLiteral("contents[%1]").arg(index++);
            // Once this passes, "parts" is known to exist, which the constant lookup below relies
            // on: operator[] on a const Json must not be given a missing key.
            if (!turn.is_object() || !keysInOrder(turn, {"role", "parts"}, {"parts"})) {
                out << where + QStringLiteral(": a turn is {\"role\", \"parts\"}");
                continue;
            }
            QString role;
            if (turn.contains("role")) {
                // A role that is not a string becomes an empty one and so falls into the
                // unknown-role message, which prints the raw value.
                role = turn["role"].is_string() ? QString::fromStdString(turn["role"].get<std::string>()) : QString();
                if (role != QLatin1String("user") && role != QLatin1String("model") && role != QLatin1String("function"))
                    out << where + QStringLiteral(": unknown role ") + QString::fromStdString(turn["role"].dump());
            } else if (streaming) {
                out << where + QStringLiteral(": chat turns need a role");
            }
            const Json& parts = turn["parts"];
            if (!parts.is_array() || parts.empty()) {
                out << where + QStringLiteral(": \"parts\" must be a non-empty array");
                continue;
            }
            // Answers may be spread over several function turns in a row, but a turn of another
            // role closes the window. After model calls a and b and a response to a, a following
            // user turn reports b. Clearing the list keeps the same call from being reported again
            // later.
            if (role != QLatin1String("function") && !pendingCalls.isEmpty()) {
                out << where + QStringLiteral(": calls left unanswered: ") + pendingCalls.join(',');
                pendingCalls.clear();
            }
            for (const Json& part : parts) {
                // Exactly one field per part means that the branches below never have to choose
                // between two kinds.
                if (!part.is_object() || part.size() != 1) {
                    out << where + QStringLiteral(": a part holds exactly one field");
                    continue;
                }
                if (part.contains("text")) {
                    if (!part["text"].is_string())
                        out << where + QStringLiteral(": \"text\" must be a string");
                } else if (part.contains("functionCall")) {
                    const Json& call = part["functionCall"];
                    if (role != QLatin1String("model"))
                        out << where + QStringLiteral(": functionCall outside a model turn");
                    // "args" may be missing but must be an object when present. A malformed call
                    // does not become pending, so it causes one message and not a second about a
                    // missing answer.
                    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()
                        || (call.contains("args") && !call["args"].is_object()))
                        out << where + QStringLiteral(": functionCall needs a name and object args");
                    else
                        pendingCalls << QString::fromStdString(call["name"].get<std::string>());
                } else if (part.contains("functionResponse")) {
                    const Json& response = part["functionResponse"];
                    if (role != QLatin1String("function"))
                        out << where + QStringLiteral(": functionResponse outside a function turn");
                    if (!response.is_object() || !keysInOrder(response, {"name", "response"}, {"name", "response"})
                        || !response["name"].is_string()) {
                        out << where + QStringLiteral(": functionResponse is {\"name\", \"response\"}");
                        // Without a valid name there is nothing to match against the pending
                        // calls, so the part is left here.
                        continue;
                    }
                    if (!response["response"].is_object())
                        out << where + QStringLiteral(": a function response must be an object");
                    const QString name = QString::fromStdString(response["name"].get<std::string>());
                    // Removes a single occurrence, so a second response to one call is reported as
                    // answering nothing. Matching is by name, and responses may come in a
                    // different order from the calls.
                    if (!pendingCalls.removeOne(name))
                        out << where + QStringLiteral(": function response \"%1\" answers no call").arg(name);
                } else if (part.contains("inline_data")) {
                    // The strict decoding option yields an empty result on invalid characters or
                    // padding, and that is what the last test looks for. Data that decodes to no
                    // bytes is therefore refused too.
                    const Json& data = part["inline_data"];
                    if (!data.is_object() || !keysInOrder(data, {"mime_type", "data"}, {"mime_type", "data"})
                        || !data["data"].is_string())
                        out << where + QStringLiteral(": inline_data is {\"mime_type\", \"data\"}");
                    else if (QByteArray::fromBase64(QByteArray::fromStdString(data["data"].get<std::string>()),
                                                    QByteArray::AbortOnBase64DecodingErrors)
                                 .isEmpty())
                        out << where + QStringLiteral(": inline_data is not base64");
                } else {
                    out << where + QStringLiteral(": unknown part ") + keysOf(part).join(',');
                }
            }
        }
    }
    // The loop reports open calls when a later turn arrives, so calls made in the last turns are
    // caught here.
    if (!pendingCalls.isEmpty())
        out << QStringLiteral("calls left unanswered at the end: ") + pendingCalls.join(',');

    // A missing config turns into a null value and gets this message on top of the one about the
    // body's keys.
    const Json config = body.value("generationConfig", Json());
    if (!config.is_object())
        out << QStringLiteral("\"generationConfig\" must be an object");
    else
        for (const auto& [key, value] : config.items())
            if (!value.is_number())
                out << QStringLiteral("generationConfig.%1 must be a number").arg(QString::fromStdString(key));

    if (body.contains("systemInstruction")) {
        const Json& instruction = body["systemInstruction"];
        // The order of these tests matters: each one proves that the next lookup is valid.
        // Comparing the whole key list also rejects a "role" or other extra key beside "parts".
        if (!instruction.is_object() || keysOf(instruction) != QStringList{"parts"} || !instruction["parts"].is_array()
            || instruction["parts"].size() != 1 || !instruction["parts"][0].is_object()
            || !instruction["parts"][0].contains("text") || !instruction["parts"][0]["text"].is_string())
            out << QStringLiteral("\"systemInstruction\" must be {\"parts\": [{\"text\": ...}]}");
    }

    if (body.contains("tools")) {
        const Json& tools = body["tools"];
        // Noted without leaving the block, so the declarations of a one-shot request are still
        // checked.
        if (!streaming)
            out << QStringLiteral("\"tools\" in a one-shot request");
        if (!tools.is_array() || tools.size() != 1 || !tools[0].is_object()
            || keysOf(tools[0]) != QStringList{"functionDeclarations"} || !tools[0]["functionDeclarations"].is_array()) {
            out << QStringLiteral("\"tools\" must be [{\"functionDeclarations\": [...]}]");
        } else {
            const Json& declarations = tools[0]["functionDeclarations"];
            // Too many declarations give one message, and every one of them is still examined.
            if (declarations.size() > kMaxDeclarations)
                out << QStringLiteral("%1 function declarations, at most %2").arg(declarations.size()).arg(kMaxDeclarations);
            int index = 0;
            QSet<QString> names;
            for (const Json& declaration : declarations) {
                // The index moves on before the shape is tested, so skipped declarations do not
                // shift the positions named in later messages.
                const QString where = QStringLiteral("functionDeclarations[%1]").arg(index++);
                if (!declaration.is_object()
                    || !keysInOrder(declaration, {"name", "description", "parameters"}, {"name", "parameters"})
                    || !declaration["name"].is_string()) {
                    out << where + QStringLiteral(": a declaration is {\"name\", \"description\", \"parameters\"}");
                    continue;
                }
                const QString name = QString::fromStdString(declaration["name"].get<std::string>());
                if (names.contains(name))
                    out << where + QStringLiteral(": the name \"%1\" is declared twice").arg(name);
                // Names count across the whole list, so a duplicate is found even when the two
                // declarations lie far apart.
                names.insert(name);
                checkSchema(declaration["parameters"], where + QStringLiteral(".parameters"), out);
            }
        }
    }
    return out;
}

// Checks method, path, query, headers and body in turn and collects what is wrong; an empty result
// lets the request through. An empty `apiKey` accepts whatever non-empty key the client sends.
QStringList FakeGeminiServer::checkRequest(const TestHttpRequest& request, const QString& apiKey)
{
    QStringList out;
    if (request.method != "POST")
        out << QStringLiteral("method must be POST, got ") + QString::fromLatin1(request.method);
    const QByteArray path = request.path();
    // An unknown path is judged by the one-shot rules from here on, so a mistyped streaming path
    // with alt=sse yields a message about alt as well.
    const bool streaming = path == kStreamPath;
    if (!streaming && path != kGeneratePath)
        out << QStringLiteral("unknown path ") + QString::fromLatin1(path);
    const QUrlQuery query(request.url());
    // Fully decoded, so a key with percent-encoded characters is compared in its plain form.
    const QString key = query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    if (key.isEmpty())
        out << QStringLiteral("no \"key\" in the query");
    else if (!apiKey.isEmpty() && key != apiKey)
        out << QStringLiteral("wrong \"key\"");
    if (streaming && query.queryItemValue(QStringLiteral("alt")) != QLatin1String("sse"))
        out << QStringLiteral("a streamed request needs alt=sse");
    if (!streaming && query.hasQueryItem(QStringLiteral("alt")))
        out << QStringLiteral("a one-shot request takes no alt");
    // These headers belong to requests for the app's own backend; finding one here means a
    // credential was sent to the wrong host.
    for (const char* header : {"X-API-KEY", "Authorization"})
        if (request.hasHeader(header))
            out << QStringLiteral("backend credential header reached the model host: ") + QLatin1String(header);
    // A prefix test, so that a charset parameter after the type is accepted.
    if (!request.header("Content-Type").startsWith("application/json"))
        out << QStringLiteral("Content-Type must be application/json");
    Json body;
    try {
        body = Json::parse(request.body.toStdString());
    } catch (const std::exception&) {
        out << QStringLiteral("body is not JSON");
        // The body rules need a parsed value, so the check ends here with the problems gathered so
        // far.
        return out;
    }
    out << checkBody(body, streaming);
    return out;
}

// ---- server

FakeGeminiServer::FakeGeminiServer(QObject* parent) : QObject(parent)
{
    m_http.setHandler([this](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        handle(request, std::move(responder));
    });
    // Passes the server's signal straight on, so tests can observe a client hanging up without
    // access to m_http.
    connect(&m_http, &TestHttpServer::connectionClosed, this, &FakeGeminiServer::connectionClosed);
}

bool FakeGeminiServer::listen() { return m_http.listen(); }

// Parses the stored requests anew on each call. A body that is not JSON becomes a discarded value
// instead of an exception, which keeps one entry per request and the positions aligned.
QList<Json> FakeGeminiServer::bodies() const
{
    QList<Json> out;
    for (const auto& request : m_http.requests())
        out << Json::parse(request.body.toStdString(), nullptr, false);
    return out;
}

// Gives a null value when no request has arrived yet.
Json FakeGeminiServer::lastBody() const
{
    const auto all = bodies();
    return all.isEmpty() ? Json() : all.last();
}

void FakeGeminiServer::handle(const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder)
{
    const QStringList problems = checkRequest(request, m_apiKey);
    // Emitted before the violations are stored and before a reply is picked. A directly connected
    // slot thus runs ahead of both and does not yet see this request's problems in m_violations.
    Q_EMIT requestReceived();
    if (!problems.isEmpty()) {
        m_violations << problems;
        // A rejected request uses up no scripted reply; the next one stays in line for the
        // following valid request.
        play(FakeGeminiReply::apiError(400, QStringLiteral("fake: ") + problems.join(QStringLiteral("; "))), responder);
        return;
    }
    // The default is copied, so it serves any number of requests, while a scripted reply is taken
    // off the queue and used once.
    FakeGeminiReply reply = m_default;
    if (!m_replies.empty()) {
        reply = std::move(m_replies.front());
        m_replies.pop_front();
    }
    play(reply, std::move(responder));
}

// The flags are tried in the order silent, dropped, streamed, and the first that applies settles
// the outcome. Steps matter just for a streamed reply and `body` just for one that is not.
void FakeGeminiServer::play(const FakeGeminiReply& reply, std::shared_ptr<TestHttpResponder> responder)
{
    if (reply.silent) {
        // Holding the responder keeps it alive after this function returns, with nothing sent on
        // the connection.
        m_held << responder;
        return;
    }
    if (reply.dropped) {
        responder->closeConnection();
        return;
    }
    if (!reply.streamed) {
        responder->respond(reply.status, reply.body, reply.headers, reply.reason);
        return;
    }
    // Status and headers are handed over before the first step, so a script that starts with a
    // delay still lets the client see the response begin.
    responder->beginStream(reply.status, reply.headers);
    // Steps run one after another; a delay postpones the rest.
    auto steps = std::make_shared<QList<FakeGeminiReply::Step>>(reply.steps);
    // The steps hold themselves only weakly: a pending delay's timer keeps them alive, and a timer
    // dropped with the server frees them (a strong self-reference would leak).
    auto next = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakNext = next;
    *next = [this, steps, responder, weakNext] {
        // Steps are taken off a shared copy, so a resumed run goes on where the last one stopped.
        // For write, delay 50, end, the first run writes, starts the timer and returns; 50 ms
        // later the second run finds just the end step.
        while (!steps->isEmpty()) {
            const FakeGeminiReply::Step step = steps->takeFirst();
            switch (step.kind) {
            case FakeGeminiReply::Step::Write:
                responder->writeChunk(step.bytes);
                break;
            case FakeGeminiReply::Step::End:
                responder->endStream();
                break;
            case FakeGeminiReply::Step::Close:
                responder->closeConnection();
                break;
            case FakeGeminiReply::Step::Delay:
                // The lock succeeds because a strong reference exists during each run: the local
                // `next` in the first, the timer's own capture in later ones. That capture also
                // carries the function over to the next run once play() has returned.
                if (std::shared_ptr<std::function<void()>> self = weakNext.lock())
                    QTimer::singleShot(step.ms, this, [self] { (*self)(); });
                // Leaves the loop with the remaining steps in place; going on here would send them
                // without the pause.
                return;
            }
        }
    };
    (*next)();
}

}  // namespace zarn::test
