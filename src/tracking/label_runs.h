// The label plane as labelling, merging and geometry scan it: the size of a per-label table, and
// the two run helpers that skip empty stretches and whole runs of one label a word at a time.
#pragma once

#include <cstdint>
#include <cstring>

// Per-mass tables are indexed by label; entry 0 is "no mass" and a count never exceeds 254.
constexpr uint32_t mass_table_size = 256;
constexpr uint32_t max_masses = 254;

// Whether the 64 bytes from `bytes` are all zero: four 16-byte vectors ORed together are zero
// exactly when every byte is. The compiler keeps them in vector registers on every target.
inline bool zero_block(const uint8_t *bytes)
{
    typedef uint64_t Words __attribute__((vector_size(16)));
    Words a, b, c, d;
    std::memcpy(&a, bytes, 16);
    std::memcpy(&b, bytes + 16, 16);
    std::memcpy(&c, bytes + 32, 16);
    std::memcpy(&d, bytes + 48, 16);
    const Words any = (a | b) | (c | d);
    return (any[0] | any[1]) == 0;
}

// First index in [p, end) whose byte is non-zero, or end. Planes are mostly zero, so it skips
// 64 bytes, then eight, at a time; a block is zero exactly when all its bytes are.
inline uint32_t next_marked_pixel(const uint8_t *plane, uint32_t p, uint32_t end)
{
    while (p < end && (p & 7) != 0 && plane[p] == 0)
        ++p;
    while (end - p >= 64 && zero_block(plane + p))
        p += 64;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, plane + p, sizeof word);
        if (word != 0)
            break;
        p += 8;
    }
    while (p < end && plane[p] == 0)
        ++p;
    return p;
}

// First index in (p, end) whose byte differs from byte p, or end: where a run of one value stops.
// Whole words are compared with the value repeated eight times, which matches only when every
// byte does.
inline uint32_t end_of_run(const uint8_t *plane, uint32_t p, uint32_t end)
{
    const uint8_t value = plane[p];
    const uint64_t repeated = 0x0101010101010101ull * value;
    ++p;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, plane + p, sizeof word);
        if (word != repeated)
            break;
        p += 8;
    }
    while (p < end && plane[p] == value)
        ++p;
    return p;
}
