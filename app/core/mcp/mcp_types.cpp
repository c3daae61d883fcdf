/*
 * Converts between JSON-RPC messages and the typed values the rest of the library works with. The
 * fromJson readers are lenient: a missing or mistyped member leaves its default instead of
 * throwing, and the source JSON is kept in raw. The toJson writers here build from the typed
 * fields and ignore raw, so members without a field are not written back. The rpc helpers build
 * messages and sort incoming ones by which members are present.
 */
#include "mcp_types.h"

#include "../errors/exceptions.h"

namespace zarn::mcp {

// The first entry is the same revision as kProtocolVersion.
QStringList supportedProtocolVersions()
{
    return {QStringLiteral("2025-03-26"), QStringLiteral("2024-11-05"), QStringLiteral("2025-06-18")};
}

// The limit is 64 * 1024 * 1024 bytes, so the division gives 64 and the text ends in "larger than
// 64 MB".
QString tooLargeMessageText()
{
    return QStringLiteral("The server sent a message larger than %1 MB").arg(kMaxMessageBytes / (1024 * 1024));
}

// The base class is initialised first, so it copies the text as UTF-8 before the message is moved
// into the member.
McpProtocolException::McpProtocolException(QString message, std::optional<int> code)
    : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_code(code)
{
}

// Code -32601 with the message "No such tool" gives "McpError -32601: No such tool"; without a
// code the message stands alone. The message is substituted last, so a "%1" inside it is not taken
// for a placeholder.
QString McpProtocolException::toString() const
{
    if (m_code)
        return QStringLiteral("McpError %1: %2").arg(*m_code).arg(m_message);
    return m_message;
}

// Rethrows the error to find its type, so the pointer must not be null. Subclasses such as
// McpSessionExpiredException land in the first handler. Protocol errors give their message without
// the code, unlike toString.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const McpProtocolException& e) {
        return e.message();
    } catch (const McpStateException& e) {
        return e.message();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

QString stringMember(const Json& object, const char* key, const QString& fallback)
{
    if (!object.is_object())
        return fallback;
    // The type is checked before get, which would throw on a number or null.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return fromStd(it->get<std::string>());
}

McpTool McpTool::fromJson(const Json& json)
{
    McpTool tool;
    tool.name = stringMember(json, "name");
    tool.description = stringMember(json, "description");
    // A schema that is not an object is ignored, leaving the empty object the field starts with.
    if (json.contains("inputSchema") && json["inputSchema"].is_object())
        tool.inputSchema = json["inputSchema"];
    tool.raw = json;
    return tool;
}

McpResource McpResource::fromJson(const Json& json)
{
    McpResource resource;
    resource.uri = stringMember(json, "uri");
    resource.name = stringMember(json, "name");
    resource.description = stringMember(json, "description");
    resource.mimeType = stringMember(json, "mimeType");
    resource.raw = json;
    return resource;
}

McpPrompt McpPrompt::fromJson(const Json& json)
{
    McpPrompt prompt;
    prompt.name = stringMember(json, "name");
    prompt.description = stringMember(json, "description");
    if (json.contains("arguments") && json["arguments"].is_array()) {
        // An element that is not an object still adds an argument, with empty texts and required
        // false, so positions match the listing.
        for (const Json& arg : json["arguments"]) {
            McpPromptArgument argument;
            argument.name = stringMember(arg, "name");
            argument.description = stringMember(arg, "description");
            argument.required = arg.is_object() && arg.contains("required") && arg["required"].is_boolean()
                && arg["required"].get<bool>();
            prompt.arguments.push_back(argument);
        }
    }
    prompt.raw = json;
    return prompt;
}

QString McpContent::type() const { return stringMember(raw, "type"); }

QString McpContent::text() const { return stringMember(raw, "text"); }

McpContent McpContent::text(const QString& text)
{
    McpContent content;
    content.raw = Json::object();
    content.raw["type"] = "text";
    content.raw["text"] = toStd(text);
    return content;
}

McpCallToolResult McpCallToolResult::fromJson(const Json& json)
{
    McpCallToolResult result;
    if (json.contains("content") && json["content"].is_array())
        for (const Json& item : json["content"])
            result.content.push_back(McpContent{item});
    result.isError = json.contains("isError") && json["isError"].is_boolean() && json["isError"].get<bool>();
    // Records presence, whatever the type. For "isError": "yes" this is true while isError stays
    // false, and toJson then writes false.
    result.hasErrorFlag = json.contains("isError");
    result.raw = json;
    return result;
}

// A result built in code has hasErrorFlag true by default, so it states isError even when false.
// One read from an answer without the member is written without it.
Json McpCallToolResult::toJson() const
{
    Json json = Json::object();
    json["content"] = Json::array();
    for (const McpContent& item : content)
        json["content"].push_back(item.raw);
    if (hasErrorFlag)
        json["isError"] = isError;
    return json;
}

McpGetPromptResult McpGetPromptResult::fromJson(const Json& json)
{
    McpGetPromptResult result;
    result.description = stringMember(json, "description");
    if (json.contains("messages") && json["messages"].is_array()) {
        for (const Json& item : json["messages"]) {
            McpPromptMessage message;
            message.role = stringMember(item, "role");
            // Content is kept as received, of whatever type; without it the message holds an empty
            // object.
            if (item.is_object() && item.contains("content"))
                message.content = McpContent{item["content"]};
            result.messages.push_back(message);
        }
    }
    result.raw = json;
    return result;
}

Json McpGetPromptResult::toJson() const
{
    Json json = Json::object();
    // An empty description is omitted, so a reader cannot tell an empty one from a missing one.
    if (!description.isEmpty())
        json["description"] = toStd(description);
    json["messages"] = Json::array();
    for (const McpPromptMessage& message : messages) {
        Json item = Json::object();
        item["role"] = toStd(message.role);
        item["content"] = message.content.raw;
        json["messages"].push_back(item);
    }
    return json;
}

McpReadResourceResult McpReadResourceResult::fromJson(const Json& json)
{
    McpReadResourceResult result;
    if (json.contains("contents") && json["contents"].is_array()) {
        for (const Json& item : json["contents"]) {
            McpResourceContents contents;
            contents.uri = stringMember(item, "uri");
            contents.mimeType = stringMember(item, "mimeType");
            // The optional separates an empty text from none: "text": "" sets an empty string,
            // while a missing or non-string member leaves it unset. The blob below follows the
            // same rule.
            if (item.is_object() && item.contains("text") && item["text"].is_string())
                contents.text = stringMember(item, "text");
            if (item.is_object() && item.contains("blob") && item["blob"].is_string())
                contents.blob = stringMember(item, "blob");
            result.contents.push_back(contents);
        }
    }
    result.raw = json;
    return result;
}

namespace rpc {

Json request(const Json& id, const QString& method, const Json& params)
{
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = id;
    message["method"] = toStd(method);
    // Null params mean the method takes none, so the member is omitted; an empty object is still
    // written.
    if (!params.is_null())
        message["params"] = params;
    return message;
}

Json notification(const QString& method, const Json& params)
{
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["method"] = toStd(method);
    if (!params.is_null())
        message["params"] = params;
    return message;
}

Json result(const Json& id, const Json& result)
{
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = id;
    message["result"] = result;
    return message;
}

// The id is written even when null, the form JSON-RPC uses when the failing request's id could not
// be determined.
Json error(const Json& id, int code, const QString& text)
{
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = id;
    Json error = Json::object();
    error["code"] = code;
    error["message"] = toStd(text);
    message["error"] = error;
    return message;
}

// An id of 0 or "" still makes a request; only a missing or null id makes the message a
// notification.
bool isRequest(const Json& message)
{
    return message.is_object() && message.contains("method") && message.contains("id") && !message["id"].is_null();
}

bool isNotification(const Json& message)
{
    return message.is_object() && message.contains("method") && (!message.contains("id") || message["id"].is_null());
}

// Any message with a method is ruled out, so no message satisfies two of these checks. A null id
// is accepted here, which lets an error without a known id count as a response.
bool isResponse(const Json& message)
{
    return message.is_object() && !message.contains("method") && message.contains("id")
        && (message.contains("result") || message.contains("error"));
}

}  // namespace rpc

}  // namespace zarn::mcp
