// Counting the heap allocations a stretch of code makes: every malloc, calloc, realloc and
// aligned allocation of the process (operator new goes through malloc), on any thread.
#pragma once

#include <cstdint>

// False in a build whose sanitizer replaces the allocator itself; the count then stays 0.
bool allocations_counted();

// Allocations made by the process so far.
uint64_t allocation_count();
