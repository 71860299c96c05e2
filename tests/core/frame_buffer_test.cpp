// Plane split and insensitive-pixel marking against their per-pixel definitions, on random
// frames of odd sizes and masks whose runs start and end anywhere.
#include "frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes random_bytes(std::mt19937 &rng, size_t n)
{
    Bytes b(n);
    for (auto &v : b)
        v = uint8_t(rng());
    return b;
}

// Widths around vector lengths, odd sizes, single lines and the largest frame.
struct Size {
    uint32_t rows, columns;
};
const std::vector<Size> sizes = {{1, 1},     {1, 7},    {3, 1},    {5, 31},
                                 {7, 33},    {2, 95},   {13, 171}, {9, 1023},
                                 {479, 641}, {1, 4099}, {3, 513},  {max_rows, max_columns}};

TEST(FrameBuffer, SplitGivesEachByteToItsPlane)
{
    std::mt19937 rng(5);
    constexpr uint8_t guard = 0xA5;
    for (const Size s : sizes) {
        const size_t n = size_t(s.rows) * s.columns;
        const Bytes rgb = random_bytes(rng, 3 * n);
        Bytes planes[3] = {Bytes(n + 40, guard), Bytes(n + 40, guard), Bytes(n + 40, guard)};
        Estrazione_Matrici_Red_Green_Blue_8bpp(rgb.data(), planes[0].data(), planes[1].data(),
                                               planes[2].data(), s.rows, s.columns);
        for (int k = 0; k < 3; ++k) {
            bool same = true;
            for (size_t p = 0; p < n; ++p)
                same = same && planes[k][p] == rgb[3 * p + k];
            for (size_t p = n; p < n + 40; ++p)
                same = same && planes[k][p] == guard;
            EXPECT_TRUE(same) << s.rows << "x" << s.columns << " plane " << k;
        }
    }
}

// Masks: all sensitive, none, random bytes (0 often), and runs of random lengths that begin and
// end at any pixel, so stretches are wholly, partly and not at all sensitive.
Bytes mask_of_kind(int kind, std::mt19937 &rng, size_t n)
{
    Bytes m(n, 1);
    if (kind == 1)
        std::fill(m.begin(), m.end(), 0);
    if (kind == 2)
        for (auto &v : m)
            v = rng() % 3 == 0 ? 0 : uint8_t(rng());
    if (kind == 3)
        for (size_t p = 0; p < n;) {
            const size_t run = 1 + rng() % 1500;
            const uint8_t value = rng() % 2 == 0 ? 0 : uint8_t(1 + rng() % 255);
            for (size_t k = p; k < std::min(n, p + run); ++k)
                m[k] = value;
            p += run;
        }
    return m;
}

TEST(FrameBuffer, MarkingClearsGreenAndRedOfInsensitivePixelsOnly)
{
    std::mt19937 rng(11);
    for (const Size s : sizes)
        for (int kind = 0; kind < 4; ++kind) {
            const size_t n = size_t(s.rows) * s.columns;
            const Bytes mask = mask_of_kind(kind, rng, n);
            Bytes rgb = random_bytes(rng, 3 * n + 30);
            Bytes expected = rgb;
            for (size_t p = 0; p < n; ++p)
                if (mask[p] == 0) {
                    expected[3 * p + 1] = 0;
                    expected[3 * p + 2] = 0;
                }
            Marcatura_Dei_Pixel_Non_Sensibili(rgb.data(), mask.data(), s.rows, s.columns);
            EXPECT_TRUE(rgb == expected) << s.rows << "x" << s.columns << " mask kind " << kind;
        }
}

} // namespace
