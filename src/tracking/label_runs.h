// The label plane as labelling, merging and geometry scan it: the size of a per-label table, and
// the two run helpers that skip empty stretches and whole runs of one label a word at a time.
#pragma once

#include <bit>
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

// The two searches a fill makes within a row, over [c, end) with c <= end: the first marked
// (non-zero) byte, and the first unmarked one; end when there is none. On little-endian targets
// the byte at the lowest address is a word's lowest, so the lowest flagged byte of a word is the
// first in the row; the last few bytes are read as the word that ends at `end`, shifted so that
// the bytes before c drop out. Short rows and other targets take the plain byte loops.
inline uint64_t load_word(const uint8_t *bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A byte's top bit ends set exactly when the byte is zero: adding 0x7F to its low seven bits sets
// the top bit for any of them set, and never carries into the next byte.
inline uint64_t zero_bytes(uint64_t word)
{
    constexpr uint64_t low_bits = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & low_bits) + low_bits) | word | low_bits);
}

inline uint32_t first_marked(const uint8_t *row, uint32_t c, uint32_t end)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - c >= 8; c += 8)
            if (const uint64_t word = load_word(row + c); word != 0)
                return c + uint32_t(std::countr_zero(word)) / 8;
        if (c < end && end >= 8) {
            const uint64_t word = load_word(row + end - 8) >> 8 * (8 - (end - c));
            return word != 0 ? c + uint32_t(std::countr_zero(word)) / 8 : end;
        }
    }
    while (c < end && row[c] == 0)
        ++c;
    return c;
}

inline uint32_t first_unmarked(const uint8_t *row, uint32_t c, uint32_t end)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - c >= 8; c += 8)
            if (const uint64_t zero = zero_bytes(load_word(row + c)); zero != 0)
                return c + uint32_t(std::countr_zero(zero)) / 8;
        if (c < end && end >= 8) {
            const uint64_t zero = zero_bytes(load_word(row + end - 8)) >> 8 * (8 - (end - c));
            return zero != 0 ? c + uint32_t(std::countr_zero(zero)) / 8 : end;
        }
    }
    while (c < end && row[c] != 0)
        ++c;
    return c;
}
