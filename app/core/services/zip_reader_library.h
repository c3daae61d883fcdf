#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace zarn {

// libarchive's reading functions, from the library loaded on first use: only installing a package
// reads archives, and linking libarchive loaded it and five libraries of its own at every start.
struct ZipReaderLibrary {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_format_zip) supportFormatZip = nullptr;
    decltype(&archive_read_open_memory) openMemory = nullptr;
    decltype(&archive_read_next_header) nextHeader = nullptr;
    decltype(&archive_read_data) readData = nullptr;
    decltype(&archive_error_string) errorString = nullptr;
    decltype(&archive_entry_pathname_utf8) entryPathnameUtf8 = nullptr;
    decltype(&archive_entry_pathname) entryPathname = nullptr;
    decltype(&archive_entry_filetype) entryFiletype = nullptr;
    decltype(&archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&archive_entry_symlink) entrySymlink = nullptr;

    // The loaded library; throws a PlainException saying what is missing when it cannot be loaded
    // (the next call tries again).
    static const ZipReaderLibrary& get();
};

}  // namespace zarn
