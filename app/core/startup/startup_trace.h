#pragma once

namespace zarn {

// Marks on the way to the first page, for timing a start step by step: with ZARN_TRACE_STARTUP set,
// each mark is printed as "startup-mark <name> <wall-clock time in microseconds>" on standard error
// (bench/startup.sh shows them against the process start). Without it a mark costs one flag test.
namespace StartupTrace {

bool enabled();
void mark(const char* name);
void mark(const char* name, const char* detail);

}  // namespace StartupTrace

}  // namespace zarn
