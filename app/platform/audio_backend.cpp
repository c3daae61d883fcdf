/*
 * Resolves the audio module's creation functions at run time, so callers need no link to the
 * module. Both factories share one loader, which opens the library on the first call and then
 * looks up the requested name. The outcome of that first attempt, handle or error text, lasts for
 * the process.
 */
#include "audio_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>

namespace zarn {

namespace {

// Loaded once and kept for the rest of the process.
QFunctionPointer resolveInModule(const char* name)
{
    static QLibrary* library = nullptr;
    static QString failure;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // Beside the binary that holds this code: the app library, or a test program.
        Dl_info info{};
        QString folder;
        // The function's own address makes dladdr report the binary containing this code, which
        // may be a shared library rather than the executable.
        if (dladdr(reinterpret_cast<void*>(&resolveInModule), &info) && info.dli_fname)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        auto* candidate = new QLibrary(QDir(folder).filePath(QStringLiteral("libzarn_audio.so")));
        if (candidate->load()) {
            library = candidate;
        } else {
            // The text is copied before the candidate goes; later calls throw it again without
            // retrying the load.
            failure = candidate->errorString();
            delete candidate;
        }
    });
    if (!library)
        throw std::runtime_error("The audio module could not be loaded: " + failure.toStdString());
    const QFunctionPointer function = library->resolve(name);
    if (!function)
        throw std::runtime_error(std::string("The audio module lacks ") + name);
    return function;
}

}  // namespace

CreateAudioOutputFunction audioOutputFactory()
{
    // The cast is unchecked: the exported function must match this signature exactly.
    return reinterpret_cast<CreateAudioOutputFunction>(resolveInModule(kCreateAudioOutputName));
}

CreateAudioRecorderFunction audioRecorderFactory()
{
    return reinterpret_cast<CreateAudioRecorderFunction>(resolveInModule(kCreateAudioRecorderName));
}

}  // namespace zarn
