#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::host {

// What the UI engine is started from: its assets, its ICU data, the application library, the entry
// (empty: the library's default one) and the arguments for it.
struct EngineProject {
    std::u16string assetsPath;
    std::u16string icuDataPath;
    std::u16string applicationLibraryPath;
    std::string entryPointName;
    std::vector<std::string> entryPointArguments;
    std::int32_t startOption1 = 0;
    std::int32_t startOption2 = 0;
};

// How a platform lays out the data folder: its path separator and the file name of the library.
struct ProjectLayout {
    char16_t separator = u'\\';
    std::u16string applicationLibrary = u"app.dll";
};

// The project of the data folder `root`: root/qml, root/icudtl.dat and root/<library>.
EngineProject makeEngineProject(const std::u16string& root, const ProjectLayout& layout = {});

}  // namespace zarn::host
