#pragma once

#include <QString>

namespace zarn {

// Where the application keeps its files. Tests point it at a temporary folder.
class AppPaths {
public:
    // The application support folder: preferences and other local data.
    static QString dataFolder();
    static void setDataFolderOverride(const QString& folder);
    static void clearDataFolderOverride();
};

}  // namespace zarn
