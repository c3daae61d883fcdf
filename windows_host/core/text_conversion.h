#pragma once

#include <string>
#include <string_view>

namespace zarn::host {

// UTF-16 to UTF-8. Text that is not valid UTF-16 (an unpaired surrogate) gives "", as the Windows
// conversion with WC_ERR_INVALID_CHARS does.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace zarn::host
