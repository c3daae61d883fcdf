/*
 * Loads libarchive at run time and fills a table of pointers to the functions needed for reading
 * zip archives. get() builds the table through load() on its first successful call and keeps it in
 * a static local. A throw from load() leaves that static unset.
 */
#include "zip_reader_library.h"

#include "../errors/plain_exception.h"

#include <QLibrary>
#include <type_traits>

namespace zarn {

namespace {

ZipReaderLibrary load()
{
    // The runtime package's name and version (libarchive13); it stays loaded for the process.
    QLibrary library(QStringLiteral("archive"), 13);
    if (!library.load())
        throw PlainException(QStringLiteral("Package archives cannot be read: libarchive could not be loaded (%1)")
                                 .arg(library.errorString()));
    ZipReaderLibrary functions;
    bool complete = true;
    // The member's type comes from libarchive's headers and the pointer is cast to it unchecked,
    // so member and symbol name must belong together. A missing symbol gives null and turns
    // complete false for good, while the remaining names are still looked up.
    auto resolve = [&library, &complete](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function;
    };
    resolve(functions.readNew, "archive_read_new");
    resolve(functions.readFree, "archive_read_free");
    resolve(functions.supportFormatZip, "archive_read_support_format_zip");
    resolve(functions.openMemory, "archive_read_open_memory");
    resolve(functions.nextHeader, "archive_read_next_header");
    resolve(functions.readData, "archive_read_data");
    resolve(functions.errorString, "archive_error_string");
    resolve(functions.entryPathnameUtf8, "archive_entry_pathname_utf8");
    resolve(functions.entryPathname, "archive_entry_pathname");
    resolve(functions.entryFiletype, "archive_entry_filetype");
    resolve(functions.entryHardlink, "archive_entry_hardlink");
    resolve(functions.entrySymlink, "archive_entry_symlink");
    if (!complete)
        throw PlainException(QStringLiteral("Package archives cannot be read: the installed libarchive lacks functions they need"));
    return functions;
}

}  // namespace

const ZipReaderLibrary& ZipReaderLibrary::get()
{
    static const ZipReaderLibrary functions = load();
    return functions;
}

}  // namespace zarn
