// MemoryPrefault: which mapping of /proc/self/maps it makes resident, that making resident keeps
// the contents, and that its thread takes the loader's heap from the first URL resolved off the
// interface thread and ends with its owner.

#include "platform/memory_prefault.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using namespace zarn;

namespace {

using Range = MemoryPrefault::Range;

constexpr std::uintptr_t kMiB = 1024 * 1024;

// Made-up text in the format of /proc/self/maps, so the expected ranges don't depend on the
// running process. The third and fourth lines adjoin and together span 64 MiB, like a glibc thread
// arena: a writable start, then reserved space. Anonymous lines come with and without a trailing
// space, and the malformed line must be passed over.
const char* const kMaps =
    "55f0c0000000-55f0c0001000 r--p 00000000 08:01 1234  /usr/bin/zarn_app\n"
    "55f0c0400000-55f0c0500000 rw-p 00000000 00:00 0     [heap]\n"
    "7f0000000000-7f0000401000 rw-p 00000000 00:00 0 \n"
    "7f0000401000-7f0004000000 ---p 00000000 00:00 0 \n"
    "7f1000000000-7f1001000000 rw-p 00000000 00:00 0\n"
    "7f2000000000-7f2000100000 rw-p 00001000 08:01 99    /usr/lib/libfoo.so\n"
    "7f3000000000-7f3000100000 rw-s 00000000 00:05 7     /dev/shm/segment\n"
    "7f4000000000-7f4000100000 r--p 00000000 00:00 0 \n"
    "not a mapping line\n"
    "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0     [stack]\n";

}  // namespace

// QTest::addColumn accepts only declared metatypes, and the declaration has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<Range>)

class TestMemoryPrefault : public QObject {
    Q_OBJECT

private slots:
    void rangeIn_data()
    {
        QTest::addColumn<quint64>("address");
        QTest::addColumn<std::optional<Range>>("expected");
        // Address 0 asks for the mapping named [heap], here 1 MiB from its first byte to its end.
        QTest::newRow("the heap, whole") << quint64(0) << std::optional<Range>(Range{0x55f0c0400000, 0x55f0c0500000});
        // The address is rounded down to its 4 KiB page, 0x7f0000012345 to 0x7f0000012000, and the
        // range runs to the end of the writable mapping. Pages below the address are left out.
        QTest::newRow("a thread's heap, from the address's page")
            << quint64(0x7f0000012345) << std::optional<Range>(Range{0x7f0000012000, 0x7f0000401000});
        // This mapping is 16 MiB long, so the range ends kMaxBytes after its rounded start instead
        // of at the mapping's end.
        QTest::newRow("a large anonymous mapping, capped")
            << quint64(0x7f1000000010) << std::optional<Range>(Range{0x7f1000000000, 0x7f1000000000 + MemoryPrefault::kMaxBytes});
        QTest::newRow("reserved, not writable") << quint64(0x7f0000500000) << std::optional<Range>();
        QTest::newRow("a library's data") << quint64(0x7f2000000100) << std::optional<Range>();
        QTest::newRow("shared memory") << quint64(0x7f3000000100) << std::optional<Range>();
        QTest::newRow("read-only anonymous") << quint64(0x7f4000000100) << std::optional<Range>();
        // Private, writable and without a file, just like a thread's heap: only the name in the
        // last column rules it out.
        QTest::newRow("the stack is named") << quint64(0x7ffc00000100) << std::optional<Range>();
        QTest::newRow("in no mapping") << quint64(0x100) << std::optional<Range>();
    }

    void rangeIn()
    {
        QFETCH(quint64, address);
        QFETCH(std::optional<Range>, expected);
        QCOMPARE(MemoryPrefault::rangeIn(kMaps, address), expected);
    }

    // Without a [heap] line, address 0 gives nothing, even though the one mapping present would
    // qualify for an address inside it.
    void rangeInWithoutHeapLine() { QCOMPARE(MemoryPrefault::rangeIn("7f0000000000-7f0000401000 rw-p 00000000 00:00 0\n", 0), std::nullopt); }

    // The pages become resident and keep what they held; the range's neighbours are not touched.
    void makeResidentKeepsContents()
    {
        const long page = sysconf(_SC_PAGESIZE);
        const std::size_t pages = 64;
        auto* memory = static_cast<char*>(mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(memory != MAP_FAILED);
        // Written before the call, so the first page already holds data that populating must not
        // clear.
        std::strcpy(memory + 100, "kept");
        const auto start = reinterpret_cast<std::uintptr_t>(memory);
        // The range stops one page short of the mapping: 63 of the 64 pages are asked for, and the
        // last serves as the untouched neighbour.
        if (!MemoryPrefault::makeResident(Range{start, start + (pages - 1) * page}))
            QSKIP("This kernel cannot populate memory (MADV_POPULATE_WRITE needs Linux 5.14)");
        // mincore fills one byte for each page, and its lowest bit tells whether the page is
        // resident.
        std::vector<unsigned char> resident(pages);
        QCOMPARE(mincore(memory, pages * page, resident.data()), 0);
        for (std::size_t i = 0; i + 1 < pages; ++i)
            QVERIFY2(resident[i] & 1, qPrintable(QStringLiteral("page %1 not resident").arg(i)));
        // Holds only as long as nothing above touches the last page, since an access would itself
        // bring it in.
        QVERIFY(!(resident[pages - 1] & 1));
        QCOMPARE(QByteArray(memory + 100), QByteArray("kept"));
        // Read after the residency check, so that this access can't be what made the page
        // resident. Fresh anonymous memory reads as zero.
        QCOMPARE(memory[page * 3], '\0');
        munmap(memory, pages * page);
    }

    // URLs pass unchanged; the interface thread's never count as the loader's; the thread waiting for
    // the loader ends with its owner, named or not.
    void loaderProbeAndShutdown()
    {
        {
            // The inner scope destroys this object after a loader thread has been seen; the second
            // scope below covers an owner that goes before any URL was resolved.
            MemoryPrefault prefault;
            QQmlAbstractUrlInterceptor* probe = prefault.loaderProbe();
            const QUrl url(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml"));
            QCOMPARE(probe->intercept(url, QQmlAbstractUrlInterceptor::QmlFile), url);
            QUrl seen;
            // Two calls from the same thread: the probe has to cope with further URLs after the
            // first one off the interface thread.
            QThread* loader = QThread::create([&] {
                seen = probe->intercept(url, QQmlAbstractUrlInterceptor::QmlFile);
                probe->intercept(url, QQmlAbstractUrlInterceptor::QmldirFile);
            });
            loader->start();
            // The wait must succeed before the delete, as destroying a running QThread aborts the
            // program. It also makes it sound to read seen here without a lock.
            QVERIFY(loader->wait(5000));
            delete loader;
            QCOMPARE(seen, url);
        }
        // Started before the object is built, so the limit covers both its construction and its
        // destruction.
        QElapsedTimer elapsed;
        elapsed.start();
        {
            MemoryPrefault unnamed;
        }
        // Its wait for a loader is cut short, not sat out.
        QVERIFY(elapsed.elapsed() < 1500);
    }
};

QTEST_GUILESS_MAIN(TestMemoryPrefault)
#include "test_memory_prefault.moc"
