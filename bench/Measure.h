#pragma once

#include <functional>

namespace kyo::bench {

// Runs body once to warm the page cache and the allocator, then `runs` more
// times, and returns the shortest time in seconds. prepare runs untimed
// before every run (fresh target files and the like).
double bestOf(int runs, const std::function<void()>& body, const std::function<void()>& prepare = {});

// Resident memory of this process, from /proc/self/status.
namespace Memory {
// Hands freed heap back to the system and restarts the peak (VmHWM) at the
// current size, so a later peak() says what one operation needed at most.
void resetPeak();
long long resident();  // VmRSS, bytes
long long peak();      // VmHWM, bytes
} // namespace Memory

} // namespace kyo::bench
