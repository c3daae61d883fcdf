/*
 * Makes the chat's C++ classes known to QML under the module name the caller passes in, all as
 * version 1.0. It has to run before QML that imports the module is loaded, since an unregistered
 * type name makes that load fail.
 */
#include "chat_qml_types.h"

#include "markdown/code_block_controller.h"
#include "markdown/link_tap_controller.h"
#include "markdown/markdown_block_model.h"
#include "models/message_list_model.h"
#include "models/read_out_holder.h"
#include "widgets/chat_input_controller.h"
#include "widgets/chat_view_helpers.h"
#include "widgets/mcp_resource_picker_model.h"
#include "widgets/chat_suggestions.h"
#include "widgets/chat_view_helpers.h"
#include "widgets/debug_info_format.h"
#include "widgets/debug_key_preview.h"
#include "widgets/scope_shortcut.h"

#include <QQmlEngine>

namespace zarn {

void registerChatQmlTypes(const char* uri)
{
    // QML creates a separate object for each use of these types, so the classes must stay
    // default-constructible.
    qmlRegisterType<MarkdownBlockModel>(uri, 1, 0, "MarkdownBlockModel");
    qmlRegisterType<CodeBlockController>(uri, 1, 0, "CodeBlockController");
    qmlRegisterType<LinkTapController>(uri, 1, 0, "LinkTapController");
    qmlRegisterType<MessageListModel>(uri, 1, 0, "MessageListModel");
    qmlRegisterType<ReadOutHolder>(uri, 1, 0, "ReadOutHolder");
    qmlRegisterType<ChatInputController>(uri, 1, 0, "ChatInputController");
    qmlRegisterType<McpResourcePickerModel>(uri, 1, 0, "McpResourcePickerModel");
    qmlRegisterType<ScopeShortcut>(uri, 1, 0, "ScopeShortcut");
    qmlRegisterType<DebugKeyPreview>(uri, 1, 0, "DebugKeyPreview");
    // For a singleton the lambda runs at the first use within an engine. That engine then owns the
    // returned object and deletes it, so nothing else may keep or delete the pointer.
    qmlRegisterSingletonType<DebugInfoFormat>(uri, 1, 0, "DebugInfoFormat",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new DebugInfoFormat; });
    qmlRegisterSingletonType<ChatSuggestions>(uri, 1, 0, "ChatSuggestions",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChatSuggestions; });
    qmlRegisterSingletonType<ChatViewHelpers>(uri, 1, 0, "ChatViewHelpers",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChatViewHelpers; });
}

}  // namespace zarn
