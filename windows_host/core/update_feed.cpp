/*
 * Reads an update feed and picks its newest entry, and turns DSA keys and signatures from their
 * encoded forms into plain big-endian numbers. The PEM parser decodes its base64 body and walks
 * the result with the same DER reader that the signature conversion uses. On the feed side,
 * newestUpdate ranks the entries parseAppcast returns by calling compareVersions. The functions
 * share no mutable state. Malformed key or signature data yields no result at all, while an
 * unusable feed item is merely left out.
 */
#include "update_feed.h"

#include <algorithm>
#include <cctype>

namespace zarn::host {

std::optional<Bytes> decodeBase64(std::string_view text)
{
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    int padding = 0;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding)
            return std::nullopt;  // data after padding
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            return std::nullopt;
        // Old bits shift out of the top of the unsigned buffer harmlessly, because only the lowest
        // `bits` bits are still pending. For "TWE=", T (19) and W (22) make 1238 with 12 bits;
        // shifting right by 4 gives 77, 'M', and 4 bits wait for the next character.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2)
        return std::nullopt;
    return out;
}

namespace {

// A DER reader over one buffer: each read checks tag and length against what is left.
struct DerReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at == size; }

    std::optional<std::pair<const std::uint8_t*, std::size_t>> read(std::uint8_t tag)
    {
        // `at` never passes `size`, so the subtraction cannot wrap. Two bytes are the least an
        // element can have: its tag and its first length byte.
        if (size - at < 2 || data[at] != tag)
            return std::nullopt;
        std::size_t length = data[at + 1];
        std::size_t header = 2;
        // With the high bit set, the low seven bits count the length bytes that follow: 82 01 0A
        // means two bytes and a length of 266. A count of zero is BER's indefinite length, which
        // DER does not allow; the limit of four keeps the value within 32 bits.
        if (length & 0x80) {
            const std::size_t count = length & 0x7F;
            if (count == 0 || count > 4 || size - at < 2 + count)
                return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < count; ++i)
                length = (length << 8) | data[at + 2 + i];
            header += count;
        }
        // The header is already known to fit, so comparing with the remainder avoids a sum that a
        // huge length could overflow.
        if (length > size - at - header)
            return std::nullopt;
        const std::uint8_t* content = data + at + header;
        // The position moves only on success; a failed read leaves the reader where it was.
        at += header + length;
        return std::make_pair(content, length);
    }

    std::optional<DerReader> sequence()
    {
        // The nested reader covers just the content and points into the same buffer, so that
        // buffer must outlive it. The outer reader already stands behind the whole sequence.
        const auto content = read(0x30);
        if (!content)
            return std::nullopt;
        return DerReader{content->first, content->second};
    }

    // A non-negative INTEGER, without its leading zero bytes.
    std::optional<Bytes> unsignedInteger()
    {
        // A set high bit in the first byte means a negative number, which is why DER puts 00
        // before a large positive one: 00 8F is read as 8F.
        const auto content = read(0x02);
        if (!content || content->second == 0 || (content->first[0] & 0x80))
            return std::nullopt;
        std::size_t skip = 0;
        // The last byte is always kept, so zero comes out as a single 00 and not as an empty
        // vector.
        while (skip + 1 < content->second && content->first[skip] == 0)
            ++skip;
        return Bytes(content->first + skip, content->first + content->second);
    }
};

// 1.2.840.10040.4.1, id-dsa.
constexpr std::uint8_t kDsaOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x01};

}  // namespace

std::optional<DsaPublicKey> parseDsaPublicKeyPem(std::string_view pem)
{
    constexpr std::string_view begin = "-----BEGIN PUBLIC KEY-----";
    constexpr std::string_view end = "-----END PUBLIC KEY-----";
    const std::size_t from = pem.find(begin);
    const std::size_t to = pem.find(end);
    if (from == std::string_view::npos || to == std::string_view::npos || to < from)
        return std::nullopt;
    const std::optional<Bytes> der = decodeBase64(pem.substr(from + begin.size(), to - from - begin.size()));
    if (!der)
        return std::nullopt;

    // The readers point into `der`; the numbers are copied out as Bytes, so the returned key does
    // not depend on it.
    DerReader top{der->data(), der->size()};
    auto info = top.sequence();
    if (!info || !top.done())
        return std::nullopt;
    auto algorithm = info->sequence();
    if (!algorithm)
        return std::nullopt;
    const auto oid = algorithm->read(0x06);
    // The four-iterator form of std::equal also compares the lengths, so an identifier that merely
    // begins with these bytes is refused.
    if (!oid || !std::equal(oid->first, oid->first + oid->second, std::begin(kDsaOid), std::end(kDsaOid)))
        return std::nullopt;
    auto parameters = algorithm->sequence();
    if (!parameters)
        return std::nullopt;
    DsaPublicKey key;
    // The order is fixed by the encoding: p, q, g. Each call consumes one INTEGER, so these lines
    // cannot be swapped.
    const auto p = parameters->unsignedInteger();
    const auto q = parameters->unsignedInteger();
    const auto g = parameters->unsignedInteger();
    if (!p || !q || !g || !parameters->done())
        return std::nullopt;
    const auto bits = info->read(0x03);
    // The first byte of a BIT STRING counts the unused bits at its end. It must be 0 here, since
    // the rest is read as whole bytes.
    if (!bits || bits->second < 2 || bits->first[0] != 0 || !info->done())
        return std::nullopt;
    // The bit string wraps another DER element, the INTEGER y, so a second reader starts behind
    // the unused-bits byte.
    DerReader publicKey{bits->first + 1, bits->second - 1};
    const auto y = publicKey.unsignedInteger();
    if (!y || !publicKey.done())
        return std::nullopt;
    key.p = *p;
    key.q = *q;
    key.g = *g;
    key.y = *y;
    return key;
}

std::optional<Bytes> dsaSignatureToFixed(const Bytes& der, std::size_t width)
{
    DerReader top{der.data(), der.size()};
    auto signature = top.sequence();
    if (!signature || !top.done())
        return std::nullopt;
    const auto r = signature->unsignedInteger();
    const auto s = signature->unsignedInteger();
    if (!r || !s || !signature->done() || r->size() > width || s->size() > width)
        return std::nullopt;
    Bytes out(2 * width, 0);
    // Each number is right-aligned in its half and the zeros in front remain. With width 20, a
    // 19-byte r starts at offset 1 and a 20-byte s at offset 20.
    std::copy(r->begin(), r->end(), out.begin() + static_cast<std::ptrdiff_t>(width - r->size()));
    std::copy(s->begin(), s->end(), out.begin() + static_cast<std::ptrdiff_t>(2 * width - s->size()));
    return out;
}

namespace {

// The value of attribute `name` inside one tag's text, XML entities of the feed decoded.
std::string attribute(std::string_view tag, std::string_view name)
{
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // Whitespace must come before the name, so searching for "url" does not stop at the end of
        // a longer attribute name such as "baseurl".
        const bool startsName = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t next = at + name.size();
        while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next])))
            ++next;
        if (!startsName || next >= tag.size() || tag[next] != '=') {
            at += name.size();
            continue;
        }
        ++next;
        while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next])))
            ++next;
        if (next >= tag.size() || (tag[next] != '"' && tag[next] != '\''))
            return {};
        const char quote = tag[next];
        const std::size_t close = tag.find(quote, next + 1);
        if (close == std::string_view::npos)
            return {};
        std::string value(tag.substr(next + 1, close - next - 1));
        const std::pair<std::string_view, char> entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& [entity, replacement] : entities) {
            std::size_t found = 0;
            while ((found = value.find(entity, found)) != std::string::npos) {
                value.replace(found, entity.size(), 1, replacement);
                ++found;
            }
        }
        return value;
    }
    return {};
}

}  // namespace

std::vector<AppcastItem> parseAppcast(std::string_view xml)
{
    std::vector<AppcastItem> items;
    std::size_t at = 0;
    while ((at = xml.find("<item", at)) != std::string_view::npos) {
        const std::size_t end = xml.find("</item>", at);
        if (end == std::string_view::npos)
            break;
        const std::string_view item = xml.substr(at, end - at);
        // The next search starts at this item's closing tag, so the loop moves on even when the
        // item is skipped below.
        at = end;
        const std::size_t enclosure = item.find("<enclosure");
        if (enclosure == std::string_view::npos)
            continue;
        const std::size_t close = item.find('>', enclosure);
        if (close == std::string_view::npos)
            continue;
        const std::string_view tag = item.substr(enclosure, close - enclosure);
        AppcastItem entry;
        entry.url = attribute(tag, "url");
        entry.version = attribute(tag, "sparkle:version");
        entry.dsaSignature = attribute(tag, "sparkle:dsaSignature");
        const std::string length = attribute(tag, "length");
        // Eighteen digits always fit in 64 bits, so std::stoull cannot throw. A missing or
        // non-numeric length leaves the field at 0.
        if (!length.empty() && length.size() <= 18 && std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            entry.length = std::stoull(length);
        // Only the address and the version are required; an entry without a signature or length is
        // kept with those fields at their defaults.
        if (!entry.url.empty() && !entry.version.empty())
            items.push_back(std::move(entry));
    }
    return items;
}

int compareVersions(std::string_view a, std::string_view b)
{
    // Without a '+', find gives npos and std::min turns that into the full length.
    const auto trim = [](std::string_view v) { return v.substr(0, std::min(v.find('+'), v.size())); };
    a = trim(a);
    b = trim(b);
    const auto next = [](std::string_view& v) -> unsigned long long {
        unsigned long long value = 0;
        std::size_t i = 0;
        // The limit stops the number at ten digits at most, far below overflow. The next loop
        // skips leftover digits along with any suffix, so "10-beta" counts as 10.
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && value < 1'000'000'000ULL)
            value = value * 10 + static_cast<unsigned long long>(v[i++] - '0');
        while (i < v.size() && v[i] != '.')
            ++i;
        // Dropping the part and its dot shortens the view on every call, which is what ends the
        // loop below.
        v = i < v.size() ? v.substr(i + 1) : std::string_view();
        return value;
    };
    // An exhausted version keeps yielding 0, so "1.5" equals "1.5.0". For "1.5.10" and "1.5.9" the
    // first two parts match, then 10 against 9 returns 1.
    while (!a.empty() || !b.empty()) {
        const auto x = next(a);
        const auto y = next(b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, std::string_view current)
{
    std::optional<AppcastItem> newest;
    // Both comparisons are strict: an equal version is no update, and of two items with the same
    // version the earlier one in the feed stays.
    for (const AppcastItem& item : items)
        if (compareVersions(item.version, current) > 0 && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = item;
    return newest;
}

}  // namespace zarn::host
