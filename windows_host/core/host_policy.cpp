/*
 * Holds the host's decisions that need no window system: entry arguments, scaling, title bar mode
 * and the list of services. System access comes in as callbacks or plain values, so the results
 * depend on the input alone. The window code scales its bounds here before creation and walks the
 * service list once the engine exists.
 */
#include "host_policy.h"

namespace zarn::host {

std::vector<std::string> collectEntryArguments(
    const std::function<std::optional<std::vector<std::u16string>>()>& split,
    const std::function<std::string(std::u16string_view)>& toUtf8)
{
    std::vector<std::string> arguments;
    const std::optional<std::vector<std::u16string>> all = split();
    // The loop starts at 1 to skip the program path, so a lone path gives an empty list as well.
    if (!all || all->empty())
        return arguments;
    for (std::size_t i = 1; i < all->size(); ++i)
        arguments.push_back(toUtf8((*all)[i]));
    return arguments;
}

Rect scaleToDpi(Point origin, Size size, int dpi)
{
    const double factor = dpi / 96.0;
    const auto scale = [factor](int value) { return static_cast<int>(value * factor); };
    const int x = scale(origin.x);
    const int y = scale(origin.y);
    // The size is scaled apart from the origin, so it does not vary with position. At 144 DPI an
    // origin of 1 and a width of 1 put the right edge at 2; scaling the edge 2 itself would give
    // 3.
    return Rect{x, y, x + scale(size.width), y + scale(size.height)};
}

std::optional<bool> darkModeFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

const std::array<NativeService, 9>& nativeServices()
{
    // A new service must raise the 9 here and in the header; a slot left unfilled would be
    // deepLinks, the value 0.
    static const std::array<NativeService, 9> order{
        NativeService::deepLinks,   NativeService::audioPlayback, NativeService::automaticUpdates,
        NativeService::connectivity, NativeService::firebaseCore, NativeService::secureStorage,
        NativeService::permissions, NativeService::audioRecording, NativeService::urlLauncher,
    };
    return order;
}

std::string_view nativeServiceName(NativeService service)
{
    switch (service) {
    case NativeService::deepLinks: return "deep links";
    case NativeService::audioPlayback: return "audio playback";
    case NativeService::automaticUpdates: return "automatic updates";
    case NativeService::connectivity: return "connectivity";
    case NativeService::firebaseCore: return "firebase core";
    case NativeService::secureStorage: return "secure storage";
    case NativeService::permissions: return "permissions";
    case NativeService::audioRecording: return "audio recording";
    case NativeService::urlLauncher: return "url launcher";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace zarn::host
