// Opt-in record of the frame cycles, for long runs: with ORVEX_CYCLE_LOG set to a file path, each
// handled timer tick appends one line to that file; with it unset nothing is opened or written.
#pragma once

#include <cstdint>

// One line per cycle: "<start, ms since the first cycle> <duration, us> <armed 0/1> <W>x<H>".
// `start_us` and `end_us` are steady-clock microseconds from cycle_clock_us().
void log_cycle(int64_t start_us, int64_t end_us, uint32_t armed, uint32_t columns, uint32_t rows);

// Monotonic microseconds, for timing a cycle.
int64_t cycle_clock_us();
