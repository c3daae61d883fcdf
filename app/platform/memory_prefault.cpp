#include "platform/memory_prefault.h"

#include "core/startup/startup_trace.h"

#include <QCoreApplication>
#include <QThread>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZARN_PREFAULT_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZARN_PREFAULT_OFF 1
#endif
#endif

namespace zarn {

namespace {

constexpr std::uintptr_t kPage = 4096;
// How long the thread waits for the loader thread to name its heap: the engine's first load comes
// within a second of the entry; a start that has none by then has no use for it.
constexpr std::chrono::seconds kLoaderWait{2};

bool parseHex(std::string_view& text, std::uintptr_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc())
        return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

// A /proc/self/maps line: "start-end perms offset dev inode   [name]".
std::optional<MemoryPrefault::Range> rangeInLine(std::string_view line, std::uintptr_t address)
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    if (!parseHex(line, start) || line.empty() || line.front() != '-')
        return std::nullopt;
    line.remove_prefix(1);
    if (!parseHex(line, end) || end <= start || line.size() < 5 || line.front() != ' ')
        return std::nullopt;
    const std::string_view perms = line.substr(1, 4);
    // Private and writable: what malloc's heaps are; a shared or read-only mapping is never touched.
    if (perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p')
        return std::nullopt;
    // The name is the sixth field; anonymous mappings have none.
    std::string_view rest = line.substr(5);
    for (int field = 0; field < 3; ++field) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        while (!rest.empty() && rest.front() != ' ')
            rest.remove_prefix(1);
    }
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' '))
        rest.remove_suffix(1);
    if (address == 0) {
        if (rest != "[heap]")
            return std::nullopt;
    } else {
        if (!rest.empty() || address < start || address >= end)
            return std::nullopt;
        start = address & ~(kPage - 1);
    }
    return MemoryPrefault::Range{start, std::min(end, start + MemoryPrefault::kMaxBytes)};
}

#if defined(__linux__) && !defined(ZARN_PREFAULT_OFF)
// Reads /proc/self/maps in pieces on the stack: the thread allocates nothing, so malloc gives it no
// heap of its own.
std::optional<MemoryPrefault::Range> rangeInProcessMaps(std::uintptr_t address)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::array<char, 16384> buffer;
    std::size_t kept = 0;
    std::optional<MemoryPrefault::Range> found;
    while (!found) {
        const ssize_t got = ::read(fd, buffer.data() + kept, buffer.size() - kept);
        if (got <= 0)
            break;
        const std::string_view filled(buffer.data(), kept + std::size_t(got));
        // The complete lines now; the last, partial one waits for the next piece.
        const std::size_t complete = filled.rfind('\n') + 1;
        found = MemoryPrefault::rangeIn(filled.substr(0, complete), address);
        kept = filled.size() - complete;
        // A line longer than the buffer (a very long path) is dropped.
        if (kept == buffer.size())
            kept = 0;
        std::memmove(buffer.data(), buffer.data() + complete, kept);
    }
    ::close(fd);
    return found;
}
#endif

}  // namespace

std::optional<MemoryPrefault::Range> MemoryPrefault::rangeIn(std::string_view maps, std::uintptr_t address)
{
    while (!maps.empty()) {
        const std::size_t newline = maps.find('\n');
        const std::string_view line = maps.substr(0, newline);
        if (std::optional<Range> range = rangeInLine(line, address))
            return range;
        if (newline == std::string_view::npos)
            break;
        maps.remove_prefix(newline + 1);
    }
    return std::nullopt;
}

bool MemoryPrefault::makeResident(Range range)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    if (range.end <= range.start)
        return true;
    // Populating never changes what the pages hold; without it, reading would only map the zero page.
    if (::madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_POPULATE_WRITE) != 0)
        return false;
    // The read sets up the mapping for the other threads too (in a virtual machine, a second fault
    // each otherwise).
    for (std::uintptr_t page = range.start; page < range.end; page += kPage)
        (void)*reinterpret_cast<const volatile char*>(page);
    return true;
#else
    (void)range;
    return false;
#endif
}

MemoryPrefault::MemoryPrefault()
{
#if defined(__linux__) && !defined(ZARN_PREFAULT_OFF)
    // Blocks under the mmap threshold come from the heap's top; once the top is used up, the heap
    // grows by the block and the top pad. Freed again, they leave a top of at least the pad.
    void* const before = ::sbrk(0);
    std::array<void*, 16> blocks{};
    std::size_t count = 0;
    while (count < blocks.size() && ::sbrk(0) == before)
        blocks[count++] = std::malloc(100 * 1024);
    for (std::size_t i = 0; i < count; ++i)
        std::free(blocks[i]);
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
#endif
}

MemoryPrefault::~MemoryPrefault()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void MemoryPrefault::run(std::stop_token stop)
{
#if defined(__linux__) && !defined(ZARN_PREFAULT_OFF)
    if (const std::optional<Range> heap = rangeInProcessMaps(0)) {
        makeResident(*heap);
        StartupTrace::mark("memory-prefault-heap-done");
    }
    std::uintptr_t loader = 0;
    {
        std::unique_lock lock(m_mutex);
        m_loaderNamed.wait_for(lock, stop, kLoaderWait, [this] { return m_loaderAddress != 0; });
        loader = m_loaderAddress;
    }
    if (loader == 0 || stop.stop_requested())
        return;
    if (const std::optional<Range> heap = rangeInProcessMaps(loader)) {
        makeResident(*heap);
        StartupTrace::mark("memory-prefault-loader-done");
    }
#else
    (void)stop;
#endif
}

void MemoryPrefault::loaderAllocated(std::uintptr_t address)
{
    {
        std::lock_guard lock(m_mutex);
        m_loaderAddress = address;
    }
    m_loaderNamed.notify_all();
}

QUrl MemoryPrefault::LoaderProbe::intercept(const QUrl& url, DataType)
{
    if (m_probed.load(std::memory_order_relaxed))
        return url;
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread() || m_probed.exchange(true))
        return url;
    // Larger than malloc's per-thread cache holds, so the block comes from this thread's own heap.
    void* probe = std::malloc(4000);
    if (probe) {
        m_owner.loaderAllocated(reinterpret_cast<std::uintptr_t>(probe));
        std::free(probe);
    }
    return url;
}

}  // namespace zarn
