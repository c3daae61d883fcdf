#pragma once

#include <QQmlAbstractUrlInterceptor>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace zarn {

// Start-up memory made resident ahead of its first use, on a thread of its own (Linux).
//
// Every first touch of a fresh page is a page fault, and in virtual machines that fault is costly
// (about 10 microseconds each on this project's machines): the interface thread and the QML loader
// thread each took about a thousand of them in their malloc heaps on the way to the first page.
// The same pages, made resident by one madvise(MADV_POPULATE_WRITE) and read once by another thread,
// cost those threads nothing. Only memory the start goes on to use is made resident: the interface
// thread's heap, grown once by the top pad that the entry sets, and the loader thread's heap, which
// its first allocations name. The contents never change.
class MemoryPrefault {
public:
    // At most this much of a mapping is made resident: the malloc top pad and some room.
    static constexpr std::uintptr_t kMaxBytes = 6 * 1024 * 1024;

    struct Range {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // The part of an anonymous, private, writable mapping of /proc/self/maps text to make resident:
    // from the page of `address` to the mapping's end (at most kMaxBytes); with address 0, the whole
    // "[heap]" mapping (at most kMaxBytes from its start). None for any other mapping.
    static std::optional<Range> rangeIn(std::string_view maps, std::uintptr_t address);

    // Populates the pages of a range and reads each once; false when the kernel cannot populate
    // (before Linux 5.14), then nothing is touched.
    static bool makeResident(Range range);

    // Grows the interface thread's heap by its top pad (mallopt M_TOP_PAD, set by the caller before)
    // and starts the thread that makes it resident. Call on the interface thread.
    MemoryPrefault();
    // Stops waiting for the loader and joins the thread.
    ~MemoryPrefault();
    MemoryPrefault(const MemoryPrefault&) = delete;
    MemoryPrefault& operator=(const MemoryPrefault&) = delete;

    // For the engine (addUrlInterceptor, before its first load): the first URL it resolves on a
    // thread other than the interface thread names the loader thread's heap. URLs pass unchanged.
    QQmlAbstractUrlInterceptor* loaderProbe() { return &m_probe; }

private:
    class LoaderProbe : public QQmlAbstractUrlInterceptor {
    public:
        explicit LoaderProbe(MemoryPrefault& owner) : m_owner(owner) {}
        QUrl intercept(const QUrl& url, DataType type) override;

    private:
        MemoryPrefault& m_owner;
        std::atomic<bool> m_probed{false};
    };

    void run(std::stop_token stop);
    void loaderAllocated(std::uintptr_t address);

    LoaderProbe m_probe{*this};
    std::mutex m_mutex;
    std::condition_variable_any m_loaderNamed;
    std::uintptr_t m_loaderAddress = 0;
    std::jthread m_thread;
};

}  // namespace zarn
