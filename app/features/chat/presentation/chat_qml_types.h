#pragma once

namespace zarn {

// Registers the chat views' C++ types under the QML module `uri` (called once by UiProviders).
void registerChatQmlTypes(const char* uri);

}  // namespace zarn
