// The cycle log file is opened on the first cycle and kept open; every line is flushed at once,
// so a reader sees each cycle as it ends and nothing is lost when the program is stopped.
#include "cycle_log.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

FILE *log_file()
{
    static FILE *const file = [] {
        const char *path = std::getenv("ORVEX_CYCLE_LOG");
        return path != nullptr && *path != '\0' ? std::fopen(path, "ae") : nullptr;
    }();
    return file;
}

} // namespace

int64_t cycle_clock_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void log_cycle(int64_t start_us, int64_t end_us, uint32_t armed, uint32_t columns, uint32_t rows)
{
    FILE *const file = log_file();
    if (file == nullptr)
        return;
    static const int64_t first_start_us = start_us;
    std::fprintf(file, "%" PRId64 " %" PRId64 " %u %ux%u\n", (start_us - first_start_us) / 1000,
                 end_us - start_us, unsigned(armed), unsigned(columns), unsigned(rows));
    std::fflush(file);
}
