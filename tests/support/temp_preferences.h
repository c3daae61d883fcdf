#pragma once

#include "core/app_paths.h"

#include <QTemporaryDir>

namespace zarn::test {

// A fresh application data folder for one test; the override is lifted when it goes.
class TempPreferencesFolder {
public:
    TempPreferencesFolder() { AppPaths::setDataFolderOverride(m_dir.path()); }
    ~TempPreferencesFolder() { AppPaths::clearDataFolderOverride(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

}  // namespace zarn::test
