// For bench/startup.sh: stores both API keys (placeholder values) in the session's Secret Service, or
// removes them: bench_store_keys store|remove
#include "core/services/secure_storage_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <cstdio>

using zarn::SecureStorageService;

// Exits with 0 on success, 1 if the store throws, and 2 for a missing or unknown mode.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != QLatin1String("store") && mode != QLatin1String("remove")) {
        std::fprintf(stderr, "usage: bench_store_keys store|remove\n");
        return 2;
    }
    SecureStorageService store;
    store.init();
    int status = 0;
    // Started from inside the event loop, because exit() has no effect before exec() runs and the
    // program would then wait forever.
    QTimer::singleShot(0, &app, [&] {
        // Captures nothing: the lambda object is gone once the coroutine first suspends, while its
        // parameters live on in the coroutine's frame.
        [](SecureStorageService& s, QString m, int& code) -> QCoro::Task<> {
            try {
                if (m == QLatin1String("store")) {
                    co_await s.saveGeminiApiKey(QStringLiteral("bench-gemini-key"));
                    co_await s.saveZarnApiKey(QStringLiteral("bench-zarn-key"));
                } else {
                    co_await s.deleteAllApiKeys();
                }
            } catch (...) {
                std::fprintf(stderr, "bench_store_keys: the secure store failed\n");
                code = 1;
            }
            QCoreApplication::exit(code);
        }(store, mode, status);
    });
    app.exec();
    return status;
}
