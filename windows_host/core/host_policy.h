#pragma once

#include "host_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::host {

// The process's arguments without the program path, each in UTF-8. `split` gives every argument
// including the program path, or nothing when the command line cannot be split; an argument that
// `toUtf8` cannot convert keeps its place as "".
std::vector<std::string> collectEntryArguments(
    const std::function<std::optional<std::vector<std::u16string>>()>& split,
    const std::function<std::string(std::u16string_view)>& toUtf8);

// A rectangle of logical pixels (1/96 inch) at a monitor's DPI, each value truncated toward zero.
Rect scaleToDpi(Point origin, Size size, int dpi);

// The title bar's dark mode from the system's "AppsUseLightTheme" value: dark when it is 0; no
// change when the value could not be read as a 32-bit number.
std::optional<bool> darkModeFor(std::optional<std::uint32_t> appsUseLightTheme);

// The services of the platform that the engine is given, in the order it gets them.
enum class NativeService {
    deepLinks,
    audioPlayback,
    automaticUpdates,
    connectivity,
    firebaseCore,
    secureStorage,
    permissions,
    audioRecording,
    urlLauncher,
};
const std::array<NativeService, 9>& nativeServices();
std::string_view nativeServiceName(NativeService service);

}  // namespace zarn::host
