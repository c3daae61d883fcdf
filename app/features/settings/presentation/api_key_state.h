#pragma once

#include "core/models/zarn_account.h"

#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// What the API keys page shows: the stored keys in masked form, the backend address, the backend
// accounts and the active one.
struct ApiKeyState {
    std::optional<QString> maskedGeminiKey;
    std::optional<QString> maskedOpenAiKey;
    std::optional<QString> maskedClaudeKey;
    std::optional<QString> maskedZarnKey;
    std::optional<QString> backendUrl;
    QList<ZarnAccount> zarnAccounts;
    std::optional<QString> activeZarnAccountId;
    bool isLoading = false;
    std::optional<QString> error;

    bool operator==(const ApiKeyState&) const = default;
};

// "••••" followed by the key's last four characters. A key shorter than four characters shows the
// bullets alone: its whole text would be the secret itself.
QString maskApiKey(const QString& key);
// None for no key or an empty one, the masked form otherwise.
std::optional<QString> maskedKeyOrNone(const std::optional<QString>& key);

}  // namespace zarn
