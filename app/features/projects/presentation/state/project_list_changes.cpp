#include "project_list_changes.h"

namespace zarn {

ProjectListChanges& ProjectListChanges::instance()
{
    // Never destroyed: a list may still let go of it during the process's exit.
    static auto* changes = new ProjectListChanges;
    return *changes;
}

}  // namespace zarn
