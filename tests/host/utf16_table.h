#pragma once

#include <string>
#include <vector>

// UTF-16 text and the UTF-8 expected from it: one table for the host's own conversion and the system's.
struct Utf16Case {
    std::string name;
    std::u16string text;
    std::string utf8;
};

inline const std::vector<Utf16Case>& utf16Cases()
{
    static const std::vector<Utf16Case> cases{
        {"empty", u"", ""},
        {"ascii", u"a b", "a b"},
        {"two-byte", u"caf\u00e9", "caf\xc3\xa9"},
        {"three-byte", u"\u0632\u0627\u0631\u0646", "\xd8\xb2\xd8\xa7\xd8\xb1\xd9\x86"},
        {"surrogate pair", u"\U0001F600!", "\xf0\x9f\x98\x80!"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, ""},
        {"lone low surrogate", std::u16string{char16_t(0xDC00)}, ""},
        {"high surrogate at the end", std::u16string{u'x', char16_t(0xDBFF)}, ""},
        {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
    };
    return cases;
}
