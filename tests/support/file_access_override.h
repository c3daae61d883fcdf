#pragma once

#include <QDir>
#include <QFile>
#include <cstring>
#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zarn::test {

// Root reads every folder whatever its mode. While this lives, the calling thread (and threads it
// starts) gives up that override, so a folder of mode 000 is unreadable as it is for a user.
class DropFileAccessOverride {
public:
    DropFileAccessOverride()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~DropFileAccessOverride()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    DropFileAccessOverride(const DropFileAccessOverride&) = delete;
    DropFileAccessOverride& operator=(const DropFileAccessOverride&) = delete;

    // Whether `folder` now really cannot be opened.
    static bool unreadable(const QString& folder)
    {
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return true;
        ::closedir(dir);
        return false;
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

}  // namespace zarn::test
