/*
 * Fills an engine project with paths under the data folder; `root` comes without a trailing
 * separator, and the remaining fields keep their defaults.
 */
#include "engine_project.h"

namespace zarn::host {

EngineProject makeEngineProject(const std::u16string& root, const ProjectLayout& layout)
{
    EngineProject project;
    project.assetsPath = root + layout.separator + u"qml";
    project.icuDataPath = root + layout.separator + u"icudtl.dat";
    project.applicationLibraryPath = root + layout.separator + layout.applicationLibrary;
    return project;
}

}  // namespace zarn::host
