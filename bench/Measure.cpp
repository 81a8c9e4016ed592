#include "Measure.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>

namespace kyo::bench {

double bestOf(int runs, const std::function<void()>& body, const std::function<void()>& prepare)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= runs; ++i) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i > 0 && took.count() < best)
            best = took.count();
    }
    return best;
}

namespace Memory {

namespace {

long long statusKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long kb = -1;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            kb = std::atoll(line + keyLength + 1);
            break;
        }
    std::fclose(f);
    return kb;
}

} // namespace

void resetPeak()
{
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);  // 5: reset the peak resident set size
        std::fclose(f);
    }
}

long long resident() { return statusKb("VmRSS") * 1024; }
long long peak() { return statusKb("VmHWM") * 1024; }

} // namespace Memory

} // namespace kyo::bench
