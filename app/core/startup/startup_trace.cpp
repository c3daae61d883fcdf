/*
 * Prints named timing marks to standard error when an environment variable asks for them; both
 * mark() forms check enabled() before they read the clock.
 */
#include "startup_trace.h"

#include <QtGlobal>
#include <chrono>
#include <cstdio>

namespace zarn {

namespace {

long long nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool StartupTrace::enabled()
{
    // Read on the first call and kept, so later environment changes have no effect; a variable set
    // to empty still counts.
    static const bool wanted = qEnvironmentVariableIsSet("ZARN_TRACE_STARTUP");
    return wanted;
}

void StartupTrace::mark(const char* name)
{
    if (enabled())
        // One write per line: marks come from several threads.
        std::fprintf(stderr, "startup-mark %s %lld\n", name, nowUs());
}

void StartupTrace::mark(const char* name, const char* detail)
{
    if (enabled())
        std::fprintf(stderr, "startup-mark %s:%s %lld\n", name, detail, nowUs());
}

}  // namespace zarn
