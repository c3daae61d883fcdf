#pragma once

#include "platform/clipboard.h"
#include "platform/file_picker.h"

namespace zarn {

// The desktop pieces the project screens use: those registered in the service registry (tests put
// fakes there), else the desktop's own.
FilePicker& projectsFilePicker();
Clipboard& projectsClipboard();

}  // namespace zarn
