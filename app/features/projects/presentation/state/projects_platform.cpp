/*
 * Each accessor asks the registry on every call and otherwise returns a function-local static,
 * built on first need and shared by later calls.
 */
#include "projects_platform.h"

#include "core/services/service_locator.h"

namespace zarn {

FilePicker& projectsFilePicker()
{
    if (serviceLocator().isRegistered<FilePicker>())
        return serviceLocator().get<FilePicker>();
    static PortalFilePicker picker;
    return picker;
}

Clipboard& projectsClipboard()
{
    if (serviceLocator().isRegistered<Clipboard>())
        return serviceLocator().get<Clipboard>();
    static SystemClipboard clipboard;
    return clipboard;
}

}  // namespace zarn
