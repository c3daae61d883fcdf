/*
 * Turns a conversation into the JSON body of a streamed chat request, and turns what comes back
 * into chunks or an error text. On the way out, buildStreamBody joins the turns from
 * buildContents, the generation settings, the system prompt and the cleaned tool schemas. On the
 * way in, extractSseChunks splits an event block into payloads and reads each with a quick text
 * reader or a full JSON document, chosen by log level and content. One bad tool or payload is
 * logged and left out while the rest go on. No state is kept between calls; results depend on the
 * arguments alone, apart from the random ids given to tool calls.
 */
#include "gemini_request_builder.h"

#include "core/logging/logger_service.h"
#include "sse_parser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <stdexcept>

namespace zarn {

namespace {

// toStdString gives UTF-8, which is the encoding nlohmann::json expects in its strings.
Json textPart(const QString& text)
{
    Json part = Json::object();
    part["text"] = text.toStdString();
    return part;
}

// The parts must already form a JSON list, since they are stored as they come. They are taken by
// value and moved in, so a list built for the call is not copied.
Json turn(const char* role, Json parts)
{
    Json out = Json::object();
    out["role"] = role;
    out["parts"] = std::move(parts);
    return out;
}

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

Json GeminiRequestBuilder::chatGenerationConfig()
{
    // A new object is built on each call, so a caller may change its copy without touching later
    // requests.
    Json config = Json::object();
    config["temperature"] = 0.7;
    config["topK"] = 40;
    config["topP"] = 0.95;
    config["maxOutputTokens"] = 2048;
    return config;
}

// The result text is tried as JSON first and falls back to plain text. For example, {"ok":true} is
// returned unchanged, 42 becomes {"result":42}, and the words "file saved" become {"result":"file
// saved"}. A missing or empty result becomes {"result":"No output"}, so the model still gets an
// answer to its call.
Json GeminiRequestBuilder::functionResponse(const ToolCallEntity& call)
{
    const auto wrap = [](Json value) {
        Json out = Json::object();
        out["result"] = std::move(value);
        return out;
    };
    if (!call.result() || call.result()->isEmpty())
        return wrap("No output");
    const std::string text = call.result()->toStdString();
    // The last argument turns exceptions off: text that is not JSON is an ordinary case here and
    // comes back as a discarded value, which must be tested before any other use.
    Json decoded = Json::parse(text, nullptr, false);
    if (decoded.is_discarded())
        return wrap(text);
    // The service takes only an object as a function response: other JSON values are wrapped.
    if (!decoded.is_object())
        return wrap(std::move(decoded));
    return decoded;
}

// Walks the history in order, and the order of the turns sent is the order of the messages. One
// message may give no turn (an assistant message with nothing to send), one turn, or several (a
// tool message with several calls).
Json GeminiRequestBuilder::buildContents(const QList<MessageEntity>& history, const QString& newText)
{
    Json contents = Json::array();
    for (const MessageEntity& message : history) {
        switch (message.role()) {
        case MessageRole::user:
            // Json::array makes the list explicit. A bare brace list could be read by
            // nlohmann::json as an object or a copy instead of a list of one part.
            contents.push_back(turn("user", Json::array({textPart(message.content())})));
            break;
        case MessageRole::assistant: {
            // This break leaves the switch, not the loop, so only this message is skipped and the
            // walk goes on with the next one.
            if (message.error())
                break;
            Json parts = Json::array();
            // The placeholder is compared as a whole: a reply that merely contains those words is
            // still sent. Without this test the model would be shown the placeholder as something
            // it had said.
            if (!message.content().isEmpty() && message.content() != QLatin1String(kCallingToolsPlaceholder))
                parts.push_back(textPart(message.content()));
            // Calls follow the text inside the same model turn. A message with the text "Checking"
            // and two calls gives one turn with three parts.
            for (const ToolCallEntity& call : message.toolCalls()) {
                Json functionCall = Json::object();
                functionCall["name"] = call.name().toStdString();
                functionCall["args"] = call.arguments();
                Json part = Json::object();
                part["functionCall"] = std::move(functionCall);
                parts.push_back(std::move(part));
            }
            // A message that held only the placeholder and no calls leaves no parts, and a turn
            // without parts is not sent.
            if (!parts.empty())
                contents.push_back(turn("model", std::move(parts)));
            break;
        }
        case MessageRole::tool:
            // Each call gets a turn of its own, so a message with three finished calls adds three
            // "function" turns. The name is what links a response to its call, as the call's id is
            // not sent.
            for (const ToolCallEntity& call : message.toolCalls()) {
                Json response = Json::object();
                response["name"] = call.name().toStdString();
                response["response"] = functionResponse(call);
                Json part = Json::object();
                part["functionResponse"] = std::move(response);
                contents.push_back(turn("function", Json::array({std::move(part)})));
            }
            break;
        // These messages are not part of the dialogue sent. The system prompt travels separately,
        // as systemInstruction in buildStreamBody.
        case MessageRole::system:
        case MessageRole::summary:
            break;
        }
    }
    // Trimming is only for the test; the text itself is sent as given. With blank text the
    // contents end with the last turn of the history, as when tool results are sent back without a
    // new user message.
    if (!newText.trimmed().isEmpty())
        contents.push_back(turn("user", Json::array({textPart(newText)})));
    return contents;
}

// Recursive, and expects an object: erase by key throws on other JSON types, so every recursive
// call and cleanToolSchema check is_object() first. It descends into properties, items, anyOf,
// allOf and oneOf; other keywords are passed on as they stand.
Json GeminiRequestBuilder::sanitizeSchema(Json schema)
{
    schema.erase("$schema");
    schema.erase("additionalProperties");
    // An array schema must say what it holds, so text is assumed: {"type":"array"} becomes
    // {"type":"array","items":{"type":"string"}}.
    if (schema.contains("type") && schema["type"] == "array" && !schema.contains("items")) {
        Json items = Json::object();
        items["type"] = "string";
        schema["items"] = std::move(items);
    }
    if (schema.contains("properties") && schema["properties"].is_object()) {
        // The map of properties is rebuilt entry by entry and not sanitized as a schema itself,
        // because its keys are names chosen by the tool. A property that happens to be called
        // "additionalProperties" therefore stays. Values that are not objects are copied
        // unchanged.
        Json properties = Json::object();
        for (auto& [key, value] : schema["properties"].items())
            properties[key] = value.is_object() ? sanitizeSchema(value) : value;
        schema["properties"] = std::move(properties);
    }
    if (schema.contains("items") && schema["items"].is_object())
        schema["items"] = sanitizeSchema(schema["items"]);
    for (const char* key : {"anyOf", "allOf", "oneOf"}) {
        if (!schema.contains(key) || !schema[key].is_array())
            continue;
        // The alternatives keep their order and number; elements that are not objects are copied.
        Json list = Json::array();
        for (const Json& element : schema[key])
            list.push_back(element.is_object() ? sanitizeSchema(element) : element);
        schema[key] = std::move(list);
    }
    return schema;
}

Json GeminiRequestBuilder::cleanToolSchema(const Json& tool)
{
    // Must come before the reads below, because value() throws a less telling error on anything
    // but an object.
    if (!tool.is_object())
        throw std::invalid_argument("the tool is not an object");
    const auto schema = tool.find("inputSchema");
    if (schema == tool.end() || !schema->is_object())
        throw std::invalid_argument("the tool has no object \"inputSchema\"");
    Json declaration = Json::object();
    // A missing name or description is sent as null and does not make the tool fail; only the
    // schema is required.
    declaration["name"] = tool.value("name", Json());
    declaration["description"] = tool.value("description", Json());
    declaration["parameters"] = sanitizeSchema(*schema);
    return declaration;
}

// Contents and generation settings are always present; systemInstruction and tools are added only
// when there is something to put in them. The tools are cleaned one at a time, so that a failure
// costs a single declaration.
Json GeminiRequestBuilder::buildStreamBody(const QList<MessageEntity>& history, const QString& newText,
                                           const QString& systemPrompt, const std::optional<QList<Json>>& tools,
                                           LoggerService& logger)
{
    const Json contents = buildContents(history, newText);
    logger.info(QStringLiteral("🚀 Gemini: Starting sendMessageStream with %1 tools").arg(tools ? tools->size() : 0));
    logger.debug(QStringLiteral("Gemini request contents: ") + dump(contents));

    Json body = Json::object();
    body["contents"] = contents;
    body["generationConfig"] = chatGenerationConfig();
    if (!systemPrompt.isEmpty()) {
        Json instruction = Json::object();
        instruction["parts"] = Json::array({textPart(systemPrompt)});
        body["systemInstruction"] = std::move(instruction);
    }
    if (tools && !tools->isEmpty()) {
        logger.info(QStringLiteral("🔧 Sanitizing %1 tools for Gemini (stream)...").arg(tools->size()));
        // The limit counts tools looked at, not tools accepted. With 130 tools the last two are
        // dropped, and if one of the first 128 fails, 127 declarations are sent; no later tool
        // moves up.
        qsizetype count = tools->size();
        if (count > kMaxFunctionDeclarations) {
            logger.warning(QStringLiteral("⚠️ Too many tools (%1). Limiting to first %2.").arg(count).arg(kMaxFunctionDeclarations));
            count = kMaxFunctionDeclarations;
        }
        Json declarations = Json::array();
        for (qsizetype i = 0; i < count; ++i) {
            const Json& tool = (*tools)[i];
            try {
                declarations.push_back(cleanToolSchema(tool));
            } catch (const std::exception& error) {
                // value() would throw again inside this handler for a tool that is not an object,
                // so that case logs the name as null.
                const Json name = tool.is_object() ? tool.value("name", Json()) : Json();
                logger.error(QStringLiteral("❌ Error sanitizing tool ")
                                 + (name.is_string() ? QString::fromStdString(name.get<std::string>()) : dump(name))
                                 + QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
        logger.info(QStringLiteral("✅ Successfully sanitized %1 tools for stream").arg(declarations.size()));
        Json entry = Json::object();
        entry["functionDeclarations"] = std::move(declarations);
        body["tools"] = Json::array({std::move(entry)});
    }
    return body;
}

namespace {

// The chunks of one payload read into a document, appended to `chunks`; throws for a payload of the
// wrong shape. Arguments of function calls keep their document order.
void extractPayload(const Json& payload, LoggerService& logger, QList<StreamChunkEntity>& chunks, bool* finished)
{
    // Throwing here ends the reading of this payload only: extractSseChunks catches it and goes on
    // with the next one.
    if (!payload.is_object())
        throw std::invalid_argument("the payload is not an object");
    // Printing every payload costs more than reading it: only when debug lines are kept.
    if (logger.level() <= LogLevel::Debug)
        logger.debug(QStringLiteral("Gemini SSE chunk: ") + dump(payload));

    // A payload without candidates is valid and simply gives no chunk, whereas candidates of the
    // wrong type or an empty list count as errors.
    const auto candidates = payload.find("candidates");
    if (candidates == payload.end() || candidates->is_null())
        return;
    if (!candidates->is_array())
        throw std::invalid_argument("\"candidates\" is not a list");
    if (candidates->empty())
        throw std::invalid_argument("\"candidates\" is empty");
    const Json& candidate = (*candidates)[0];
    // Read before the content checks, because the payload that ends the reply may carry no parts.
    // The flag is only ever set, never cleared, so the caller must start it at false and can use
    // it across many blocks.
    if (finished && candidate.is_object()) {
        const auto reason = candidate.find("finishReason");
        if (reason != candidate.end() && !reason->is_null())
            *finished = true;
    }
    if (!candidate.is_object() || !candidate.contains("content") || !candidate["content"].is_object()
        || !candidate["content"].contains("parts"))
        return;
    const Json& parts = candidate["content"]["parts"];
    if (!parts.is_array())
        return;

    // Text and calls are collected apart and appended only after the loop. Parts "Hel", a call,
    // "lo" give one text chunk "Hello" and then one tool-call chunk. If a part throws, nothing of
    // this payload reaches the chunks.
    QString gathered;
    QList<ToolCallEntity> calls;
    for (const Json& part : parts) {
        if (!part.is_object())
            continue;
        if (const auto t = part.find("text"); t != part.end() && t->is_string())
            gathered += QString::fromStdString(t->get_ref<const std::string&>());
        if (const auto f = part.find("functionCall"); f != part.end() && f->is_object()) {
            const auto name = f->find("name");
            if (name == f->end() || !name->is_string())
                throw std::invalid_argument("a function call without a text \"name\"");
            // A call without "args" is accepted and gets an empty object; "args" of another type,
            // null included, is an error.
            Json args = Json::object();
            if (const auto a = f->find("args"); a != f->end()) {
                if (!a->is_object())
                    throw std::invalid_argument("function call \"args\" is not an object");
                args = *a;
            }
            const QString callName = QString::fromStdString(name->get<std::string>());
            logger.info(QStringLiteral("Received function call: ") + callName + QStringLiteral(" with args: ")
                        + dump(args));
            // The id is made here, not taken from the payload, so reading the same payload twice
            // would give two different ids.
            calls << ToolCallEntity(QUuid::createUuid().toString(QUuid::WithoutBraces), callName, std::move(args));
        }
    }
    if (!gathered.isEmpty())
        chunks << StreamChunkEntity::text(gathered);
    if (!calls.isEmpty())
        chunks << StreamChunkEntity::toolCall(calls);
}

// A payload with text only, read with Qt's JSON parser (about twice as fast as nlohmann::json on these
// payloads; the text comes out as QString directly). Same result as extractPayload above; false when
// the payload holds a function call after all, which must keep its arguments in document order.
bool extractTextOnly(QByteArrayView text, QList<StreamChunkEntity>& chunks, bool* finished)
{
    QJsonParseError error;
    // fromRawData wraps the caller's bytes without copying them, so the view must stay valid until
    // the parse is done.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument(error.errorString().toStdString());
    if (!document.isObject())
        throw std::invalid_argument("the payload is not an object");
    const QJsonObject payload = document.object();
    const auto candidates = payload.constFind(QLatin1String("candidates"));
    if (candidates == payload.constEnd() || candidates->isNull())
        return true;
    if (!candidates->isArray())
        throw std::invalid_argument("\"candidates\" is not a list");
    const QJsonArray list = candidates->toArray();
    if (list.isEmpty())
        throw std::invalid_argument("\"candidates\" is empty");
    // toObject() gives an empty object for any other type, so a malformed candidate, content or
    // part needs no test of its own: the lookups below just find nothing.
    const QJsonObject candidate = list.at(0).toObject();
    if (finished) {
        const auto reason = candidate.constFind(QLatin1String("finishReason"));
        if (reason != candidate.constEnd() && !reason->isNull())
            *finished = true;
    }
    const QJsonValue content = candidate.value(QLatin1String("content"));
    const QJsonValue parts = content.toObject().value(QLatin1String("parts"));
    if (!parts.isArray())
        return true;
    QString gathered;
    for (const QJsonValue part : parts.toArray()) {
        const QJsonObject object = part.toObject();
        // Nothing has been appended yet at this point, so the caller can read the payload again
        // without doubling its text. The finish flag may already be set; the second reading sets
        // it again to the same value.
        if (object.value(QLatin1String("functionCall")).isObject())
            return false;
        const QJsonValue piece = object.value(QLatin1String("text"));
        if (piece.isString())
            gathered += piece.toString();
    }
    if (!gathered.isEmpty())
        chunks << StreamChunkEntity::text(gathered);
    return true;
}

// Text-only payloads take the quick reader; the others, and every payload while debug lines are
// kept, go through a document.
void extractPayload(QByteArrayView text, LoggerService& logger, QList<StreamChunkEntity>& chunks, bool* finished)
{
    // The quick reader itself turns back a payload with a function call (rare): no separate search of
    // every payload for one.
    if (logger.level() > LogLevel::Debug && extractTextOnly(text, chunks, finished))
        return;
    // Reached when debug lines are kept or the quick reader found a function call. Json::parse
    // throws on malformed text, which extractSseChunks logs.
    extractPayload(Json::parse(text.begin(), text.end()), logger, chunks, finished);
}

}  // namespace

QList<StreamChunkEntity> GeminiRequestBuilder::extractSseChunks(QByteArrayView block, LoggerService& logger, bool* finished)
{
    QList<StreamChunkEntity> chunks;
    for (const QByteArrayView text : SseEventParser::payloads(block)) {
        // The try stands inside the loop so that chunks of earlier payloads are kept and later
        // payloads are still read after a bad one.
        try {
            extractPayload(text, logger, chunks, finished);
        } catch (const std::exception& error) {
            logger.error(QStringLiteral("Failed to parse Gemini SSE chunk"), QString::fromUtf8(error.what()));
        }
    }
    return chunks;
}

namespace {

// data "error" "message" when "error" is present, else data "message"; a non-empty text or none.
std::optional<QString> messageOf(const Json& data)
{
    Json message;
    // When "error" is present, only its own message counts: {"error":null,"message":"x"} gives
    // none. An "error" that is a text or a list throws, and extractErrorMessage logs it and goes
    // on to its next source.
    if (data.contains("error")) {
        const Json& error = data["error"];
        if (!error.is_null() && !error.is_object())
            throw std::invalid_argument("\"error\" is not an object");
        message = error.is_object() ? error.value("message", Json()) : Json();
    } else {
        message = data.value("message", Json());
    }
    if (message.is_string() && !message.get<std::string>().empty())
        return QString::fromStdString(message.get<std::string>());
    return std::nullopt;
}

}  // namespace

// Tries sources from the most to the least specific and returns the first text that is not empty:
// the service's reply, the status line, the converted exception, the client's message, and last a
// fixed sentence. It therefore never returns an empty text.
QString GeminiRequestBuilder::extractErrorMessage(const HttpClientException& error, LoggerService& logger)
{
    if (const auto& response = error.response()) {
        try {
            // A body already parsed as an object settles the matter: if it holds no message, the
            // raw bytes are not tried as well.
            if (response->body && response->body->is_object()) {
                if (auto message = messageOf(*response->body))
                    return *message;
            } else if (!response->rawBody.isEmpty()) {
                const QString text = QString::fromUtf8(response->rawBody);
                if (!text.isEmpty()) {
                    // An HTML or plain text page makes this throw; the failure is logged and the
                    // status message is used instead.
                    const Json decoded = Json::parse(text.toStdString());
                    if (decoded.is_object()) {
                        if (auto message = messageOf(decoded))
                            return *message;
                    } else if (decoded.is_string() && !decoded.get<std::string>().empty()) {
                        return QString::fromStdString(decoded.get<std::string>());
                    }
                }
            }
        } catch (const std::exception& failure) {
            logger.error(QStringLiteral("Failed to extract error message from Gemini response"),
                         QString::fromUtf8(failure.what()));
        }
        if (!response->statusMessage.isEmpty())
            return response->statusMessage;
    }
    // The error's own message: the system's fixed text for its kind when the error stage gave one.
    if (error.converted()) {
        // A stored exception can only be inspected by rethrowing it. Types other than AppException
        // are swallowed, so that building an error text does not itself fail.
        try {
            std::rethrow_exception(error.converted());
        } catch (const AppException& converted) {
            if (!converted.message().isEmpty())
                return converted.message();
        } catch (...) {
        }
    }
    if (!error.message().isEmpty())
        return error.message();
    return QStringLiteral("Failed to stream response from Gemini.");
}

}  // namespace zarn
