#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::host {

using Bytes = std::vector<std::uint8_t>;

// Standard base64 (whitespace ignored); nothing when the text is not base64.
std::optional<Bytes> decodeBase64(std::string_view text);

// A DSA public key: its numbers as big-endian bytes without leading zeros.
struct DsaPublicKey {
    Bytes p;
    Bytes q;
    Bytes g;
    Bytes y;
};

// The key of a PEM "PUBLIC KEY" block (SubjectPublicKeyInfo with the DSA algorithm); nothing for any
// other text.
std::optional<DsaPublicKey> parseDsaPublicKeyPem(std::string_view pem);

// A DER DSA signature (SEQUENCE of r and s) as r and s, each left-padded to `width` bytes; nothing
// when it is not one or a number does not fit.
std::optional<Bytes> dsaSignatureToFixed(const Bytes& der, std::size_t width);

// One update of an appcast feed.
struct AppcastItem {
    std::string version;
    std::string url;
    std::string dsaSignature;  // base64
    std::uint64_t length = 0;
};

// The items of an appcast feed (RSS with enclosures), in feed order.
std::vector<AppcastItem> parseAppcast(std::string_view xml);

// Dotted versions compared number by number ("1.5.10" > "1.5.9"; "+build" suffixes are ignored).
int compareVersions(std::string_view a, std::string_view b);

// The newest item of the feed that is newer than `current`.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, std::string_view current);

}  // namespace zarn::host
