// Box smoothing by running sums: per column a sum over the row window, then per row the sums of
// those over the column window. Windows up to 15 columns go row by row, each output row one loop
// over 16-bit column sums; wider ones take the band path (row sums of 16 rows at once, then
// sliding column sums), dividing by a float reciprocal; the widest or tallest sums of doubling
// runs, and very wide windows or planes a prefix of the column sums. The row-by-row smoothing
// splits the frame into its planes as it goes, and the band path transposes the frame's rows
// straight into the planes' lanes, so that the split and the three filters are one pass down the
// frame.
#include "box_filter.h"

#include "frame_buffer.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Windows up to this many pixels divide by a multiply and a shift (see reciprocals below).
constexpr uint32_t max_fast_area = 4104;

// ceil(2^32 / d). For a window of d pixels the sum s is at most 255 d, and with
// 255 d^2 <= 2^32 the error of s * ceil(2^32 / d) / 2^32 stays below 1 / d, so
// (s * reciprocal) >> 32 is exactly s / d with the remainder dropped.
constexpr auto reciprocals = [] {
    std::array<uint32_t, max_fast_area + 1> table{};
    for (uint64_t d = 2; d <= max_fast_area; ++d)
        table[d] = uint32_t(((uint64_t(1) << 32) + d - 1) / d);
    return table;
}();

// Sized for a plane of one row: any aspect whose pixels fit a plane is a valid frame.
uint32_t column_sums[plane_size];    // per column, the sum over the rows of the current window
uint32_t row_prefix[plane_size + 1]; // row_prefix[k] = column_sums[0] + ... + column_sums[k - 1]

VECTOR_CLONES void add_row(const uint8_t *row, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j)
        column_sums[j] += row[j];
}

VECTOR_CLONES void subtract_row(const uint8_t *row, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j)
        column_sums[j] -= row[j];
}

VECTOR_CLONES void slide_rows(const uint8_t *entering, const uint8_t *leaving, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j)
        column_sums[j] += uint32_t(entering[j]) - leaving[j]; // wraps back to the true sum
}

void prefix_of_column_sums(uint32_t columns)
{
    uint32_t sum = 0;
    row_prefix[0] = 0;
    for (uint32_t j = 0; j < columns; ++j) {
        sum += column_sums[j];
        row_prefix[j + 1] = sum;
    }
}

inline uint8_t divide(uint32_t sum, uint32_t count, bool fast)
{
    return uint8_t(fast ? (uint64_t(sum) * reciprocals[count]) >> 32 : sum / count);
}

// Columns whose window is cut by the left or right edge of the plane.
void average_clipped_columns(uint8_t *out, uint32_t first, uint32_t last_plus_one, uint32_t columns,
                             uint32_t radius, uint32_t window_rows, bool fast)
{
    for (uint32_t j = first; j < last_plus_one; ++j) {
        const uint32_t lo = j > radius ? j - radius : 0;
        const uint32_t hi = std::min(j + radius + 1, columns);
        out[j] = divide(row_prefix[hi] - row_prefix[lo], window_rows * (hi - lo), fast);
    }
}

// Columns whose window is the full 2r + 1 wide: one divisor for the whole stretch.
VECTOR_CLONES void average_full_columns(uint8_t *out, uint32_t first, uint32_t last_plus_one,
                                        uint32_t radius, uint32_t count, bool fast)
{
    const uint32_t *ahead = row_prefix + first + radius + 1; // window end, one past
    const uint32_t *behind = row_prefix + (first - radius);  // window start
    const size_t length = last_plus_one - first;
    uint8_t *o = out + first;
    if (fast) {
        const uint64_t reciprocal = reciprocals[count];
        for (size_t k = 0; k < length; ++k)
            o[k] = uint8_t((uint64_t(ahead[k] - behind[k]) * reciprocal) >> 32);
    } else {
        for (size_t k = 0; k < length; ++k)
            o[k] = uint8_t((ahead[k] - behind[k]) / count);
    }
}

// The vector path: planes up to this many columns, windows no wider than the plane.
constexpr uint32_t max_vector_columns = 4096;
// Up to this many pixels a window's mean is a float product: (s + 1/2) / d lies at least 1 / (2d)
// from a whole number, and two float roundings move it by at most 255.5 x 2^-23 < 1 / (2d).
constexpr uint32_t max_float_area = 16384;

// Column sums with col_radius zeros on either side, so that every window sums the same way and
// the cut-off part of a clipped window adds nothing. Column sums and the sums of runs of them are
// 16 bits wide (runs only as long as fit), which doubles the pixels per vector; a window's sum is
// 32 bits wide (windows whose sums fit 16 bits go row by row, below).
uint16_t padded[2 * max_vector_columns]; // column j at col_radius + j
uint16_t doubled[2][2 * max_vector_columns];
uint32_t window_of_column[max_vector_columns]; // sum over the whole window of column j

// Vertical step: the row entering the window adds, the row leaving it subtracts. A sum that
// wraps below zero comes back above it, as the true sum fits 16 bits.
VECTOR_CLONES void update_columns(uint16_t *__restrict sums, const uint8_t *__restrict entering,
                                  const uint8_t *__restrict leaving, uint32_t columns)
{
    if (entering != nullptr && leaving != nullptr)
        for (uint32_t j = 0; j < columns; ++j)
            sums[j] = uint16_t(sums[j] + entering[j] - leaving[j]);
    else if (entering != nullptr)
        for (uint32_t j = 0; j < columns; ++j)
            sums[j] = uint16_t(sums[j] + entering[j]);
    else if (leaving != nullptr)
        for (uint32_t j = 0; j < columns; ++j)
            sums[j] = uint16_t(sums[j] - leaving[j]);
}

VECTOR_CLONES void add_run(uint32_t *__restrict to, const uint16_t *__restrict from, uint32_t n)
{
    for (uint32_t j = 0; j < n; ++j)
        to[j] += from[j];
}

VECTOR_CLONES void sum_pairs(uint16_t *__restrict to, const uint16_t *from, const uint16_t *ahead,
                             size_t n)
{
    for (size_t j = 0; j < n; ++j)
        to[j] = uint16_t(from[j] + ahead[j]);
}

// window_of_column[j] = padded[j] + ... + padded[j + width - 1]: runs of 1, 2, 4, ... columns, each
// from two of the one before, added in wherever width has that bit; the longest run that fits
// 16 bits (span x tallest x 255 <= 65,535) is then added as often as the rest of width needs.
void sum_windows(uint32_t columns, uint32_t width, uint32_t tallest)
{
    uint32_t *const window = window_of_column;
    const uint32_t length = columns + width - 1;
    const uint16_t *run = padded; // run[j] = padded[j] + ... + padded[j + span - 1]
    std::fill_n(window, columns, 0u);
    uint32_t done = 0; // window[j] holds padded[j] + ... + padded[j + done - 1]
    for (uint32_t span = 1;; span *= 2) {
        if (2 * span > width || 2 * span * tallest * 255 > 0xFFFF) {
            for (; done < width; done += span) // what is left is a multiple of span
                add_run(window, run + done, columns);
            return;
        }
        if (width & span) {
            add_run(window, run + done, columns);
            done += span;
        }
        uint16_t *next = doubled[run == doubled[0] ? 1 : 0];
        sum_pairs(next, run, run + span, length + 1 - 2 * span);
        run = next;
    }
}

VECTOR_CLONES void divide_full_windows(uint8_t *__restrict out, const uint32_t *__restrict sums,
                                       size_t n, float reciprocal)
{
    for (size_t j = 0; j < n; ++j)
        out[j] = uint8_t(int32_t((float(sums[j]) + 0.5f) * reciprocal));
}

// 16-bit sums s <= 255 d divided by d as (s m) >> (16 + shift), m = ceil(2^(16 + shift) / d):
// s m / 2^(16+shift) exceeds s / d by s e / (d 2^(16+shift)), e = m d - 2^(16+shift), which stays
// below 1 / d whenever 255 d e < 2^(16+shift), and then the whole part is that of s / d.
struct Divisor {
    uint16_t multiplier = 0, shift = 0; // multiplier 0: no such pair, use the float division
};

Divisor divisor_for(uint32_t d)
{
    for (uint32_t shift = 0; shift < 16; ++shift) {
        const uint64_t power = uint64_t(1) << (16 + shift);
        const uint64_t m = (power + d - 1) / d;
        if (m > 0xFFFF)
            break;
        if (255 * uint64_t(d) * (m * d - power) < power)
            return {uint16_t(m), uint16_t(shift)};
    }
    return {};
}

void filter_on_vectors(const uint8_t *source, uint8_t *target, uint32_t rows, uint32_t columns,
                       uint32_t row_radius, uint32_t col_radius)
{
    // tallest <= width (2 col_radius + 1 <= columns) and width x tallest <= 16,384, so a column
    // sum is at most 128 x 255 and fits 16 bits.
    const uint32_t width = 2 * col_radius + 1, tallest = std::min(2 * row_radius + 1, rows);
    const uint32_t *const window = window_of_column;
    uint16_t *const sums = padded + col_radius;
    std::fill_n(padded, columns + 2 * col_radius, uint16_t(0));
    for (uint32_t i = 0; i <= row_radius && i < rows; ++i) // Fill: rows 0 ... r.
        update_columns(sums, source + size_t(i) * columns, nullptr, columns);

    for (uint32_t i = 0; i < rows; ++i) {
        if (i > 0) { // Grow near the top, slide, shrink near the bottom.
            const bool grows = i + row_radius < rows;
            const bool shrinks = i > row_radius;
            update_columns(sums, grows ? source + size_t(i + row_radius) * columns : nullptr,
                           shrinks ? source + size_t(i - row_radius - 1) * columns : nullptr,
                           columns);
        }
        const uint32_t top = i > row_radius ? i - row_radius : 0;
        const uint32_t window_rows = std::min(i + row_radius, rows - 1) - top + 1;
        sum_windows(columns, width, tallest);

        uint8_t *out = target + size_t(i) * columns;
        // Edge columns, whose window is cut by the plane's side: whole-number division.
        for (uint32_t j = 0; j < col_radius; ++j) {
            const uint32_t cut = col_radius - j; // columns missing on each clipped side
            out[j] = uint8_t(window[j] / (window_rows * (width - cut)));
            const uint32_t k = columns - 1 - j;
            out[k] = uint8_t(window[k] / (window_rows * (width - cut)));
        }
        divide_full_windows(out + col_radius, window + col_radius, columns - 2 * col_radius,
                            1.0f / float(window_rows * width));
    }
}

// The band path, for any window width: row sums first, 16 rows at once with one vector lane per
// row, so that the window slides along the rows with one add and one subtract per pixel; then
// column sums of those, one output row at a time with one lane per column.
constexpr uint32_t band = 16;
// Row sums must fit 16 bits: at most 257 x 255. Narrower windows go row by row.
constexpr uint32_t min_band_width = 9, max_band_width = 257;
// Row sums still needed: the window's rows, the one leaving it and a band ahead. In the vector
// path a window is at most 128 rows tall, and past 127 rows the radius is at most 63.
constexpr uint32_t max_ring_rows = 2 * 63 + 2 + band;

typedef uint8_t Bytes __attribute__((vector_size(16)));
// Row sums of the band's 16 rows, one lane each; shuffled as two halves of 8 lanes.
typedef uint16_t Words2 __attribute__((vector_size(32)));

const uint8_t no_row[3 * max_vector_columns] = {}; // a row that neither enters nor leaves
const uint16_t no_sums[max_vector_columns] = {};   // the same among the row sums
// Per plane, column j of the band's 16 rows at (j + col_radius + 1), zeros on either side: a
// clipped window sums the same way as a full one, the cut-off part adding nothing.
Bytes column_lanes[3][2 * max_vector_columns];
// Row y's sums at y mod ring rows. Rows are not a multiple of 4 KB apart, so that writing one
// column of 16 rows does not keep evicting itself from the cache.
uint16_t row_sums[max_ring_rows][max_vector_columns + 32];
uint16_t spare_row[max_vector_columns]; // where the sums of rows past the plane go
// Per plane smoothed at once, column j's sum over the current window, plus 1/2.
float window_sums[3][max_vector_columns];
uint32_t columns_in_window[max_vector_columns];
float reciprocals_of_window[max_vector_columns]; // 1 / pixels of column j's window in this row
uint32_t reciprocals_rows = 0;                   // the window height those are for, 0 for none yet

inline Bytes low_half(Bytes a, Bytes b)
{
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Bytes high_half(Bytes a, Bytes b)
{
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                   31);
}

// The same interleaving within each half of the wider kind, into lo and hi. (Taken and given by
// reference: passing these by value would depend on the instruction set.)
inline void interleave(Words2 &lo, Words2 &hi, const Words2 &a, const Words2 &b)
{
    lo = __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
    hi = __builtin_shufflevector(a, b, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
}
// Square transposition of n vectors of n lanes: each round interleaves vector k with vector
// k + n/2; after log2 n rounds lane l of vector k holds what lane k of vector l held. On the wider
// kind, transpose_halves does the same in each half on its own.
template <typename V, int n> inline void transpose(V (&x)[n])
{
    for (int round = 1; round < n; round *= 2) {
        V y[n];
        for (int k = 0; k < n / 2; ++k) {
            y[2 * k] = low_half(x[k], x[k + n / 2]);
            y[2 * k + 1] = high_half(x[k], x[k + n / 2]);
        }
        for (int k = 0; k < n; ++k)
            x[k] = y[k];
    }
}
template <typename V, int n> inline void transpose_halves(V (&x)[n])
{
    for (int round = 1; round < n; round *= 2) {
        V y[n];
        for (int k = 0; k < n / 2; ++k)
            interleave(y[2 * k], y[2 * k + 1], x[k], x[k + n / 2]);
        for (int k = 0; k < n; ++k)
            x[k] = y[k];
    }
}

// The band's 16 source rows (a row past the plane reads as zeros) into lanes, 16 x 16 bytes at
// a time; the same rows ahead bytes further on are fetched meanwhile, unless ahead is 0.
VECTOR_CLONES void band_to_columns(const uint8_t *const (&rows_of_band)[band], uint32_t columns,
                                   Bytes *lanes, size_t ahead)
{
    uint32_t j0 = 0;
    for (; j0 + 16 <= columns; j0 += 16) {
        if (ahead != 0 && j0 % 64 == 0)
            for (uint32_t k = 0; k < 16; ++k)
                __builtin_prefetch(rows_of_band[k] + j0 + ahead);
        Bytes x[16];
        for (uint32_t k = 0; k < 16; ++k)
            std::memcpy(&x[k], rows_of_band[k] + j0, sizeof x[k]);
        transpose(x);
        for (uint32_t c = 0; c < 16; ++c)
            lanes[j0 + c] = x[c];
    }
    for (; j0 < columns; ++j0)
        for (uint32_t l = 0; l < band; ++l)
            lanes[j0][l] = rows_of_band[l][j0];
}

// Bytes first ... first + 15 of pixels j0 ... j0 + 15 of the band's frame rows into the planes'
// lanes: byte s is colour s mod 3 of pixel j0 + s / 3.
template <uint32_t first>
inline void colour_block(const uint8_t *const (&rows_of_band)[band], uint32_t j0, uint32_t pad)
{
    Bytes x[16];
    for (uint32_t k = 0; k < 16; ++k)
        std::memcpy(&x[k], rows_of_band[k] + 3 * j0 + first, sizeof x[k]);
    transpose(x);
    for (uint32_t c = 0; c < 16; ++c)
        column_lanes[(first + c) % 3][pad + j0 + (first + c) / 3] = x[c];
}

// The same from the band's 16 frame rows straight into the three planes' lanes: transposing 16
// bytes of colour samples gives 16 lanes of samples in turn red, green, blue, so the transposition
// splits the planes too.
VECTOR_CLONES void band_to_colour_columns(const uint8_t *const (&rows_of_band)[band],
                                          uint32_t columns, uint32_t pad, size_t ahead)
{
    uint32_t j0 = 0;
    for (; j0 + 16 <= columns; j0 += 16) { // bytes 0 ... 47 of pixels j0 ... j0 + 15
        if (ahead != 0)
            for (uint32_t k = 0; k < 16; ++k)
                __builtin_prefetch(rows_of_band[k] + 3 * j0 + ahead);
        colour_block<0>(rows_of_band, j0, pad);
        colour_block<16>(rows_of_band, j0, pad);
        colour_block<32>(rows_of_band, j0, pad);
    }
    for (; j0 < columns; ++j0)
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t l = 0; l < band; ++l)
                column_lanes[k][pad + j0][l] = rows_of_band[l][3 * j0 + k];
}

// Row sums of the band, one lane per row: the column entering the window adds, the one leaving
// subtracts (sums that wrap come back, as the true sum fits 16 bits). Every 16 columns, 8 x 8
// transpositions of each half turn the lanes back into 16 rows of the ring.
VECTOR_CLONES void row_sums_of_band(uint16_t *const (&to)[band], uint32_t columns, uint32_t width,
                                    const Bytes *column_lanes)
{
    // Column j's lanes widened, written lane by lane, which the compiler turns into one load.
#define widened(j)                                                                                 \
    Words2{column_lanes[j][0],  column_lanes[j][1],  column_lanes[j][2],  column_lanes[j][3],      \
           column_lanes[j][4],  column_lanes[j][5],  column_lanes[j][6],  column_lanes[j][7],      \
           column_lanes[j][8],  column_lanes[j][9],  column_lanes[j][10], column_lanes[j][11],     \
           column_lanes[j][12], column_lanes[j][13], column_lanes[j][14], column_lanes[j][15]}
    Words2 sum = {}; // the window of column -1: padded columns 0 ... 2r
    for (uint32_t k = 0; k < width; ++k)
        sum += widened(k);
    uint32_t j0 = 0;
    for (; j0 + 16 <= columns; j0 += 16) {
        Words2 left[8], right[8]; // columns j0 ... + 7 and j0 + 8 ... + 15
#pragma GCC unroll 8
        for (uint32_t c = 0; c < 8; ++c) {
            sum += widened(j0 + c + width) - widened(j0 + c);
            left[c] = sum;
        }
#pragma GCC unroll 8
        for (uint32_t c = 8; c < 16; ++c) {
            sum += widened(j0 + c + width) - widened(j0 + c);
            right[c - 8] = sum;
        }
        // Each half of vector l now holds row l, or row 8 + l, of eight columns.
        transpose_halves(left);
        transpose_halves(right);
        for (uint32_t l = 0; l < 8; ++l) {
            const Words2 top = __builtin_shufflevector(left[l], right[l], 0, 1, 2, 3, 4, 5, 6, 7,
                                                       16, 17, 18, 19, 20, 21, 22, 23);
            const Words2 bottom = __builtin_shufflevector(left[l], right[l], 8, 9, 10, 11, 12, 13,
                                                          14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
            std::memcpy(to[l] + j0, &top, sizeof top);
            std::memcpy(to[8 + l] + j0, &bottom, sizeof bottom);
        }
    }
    for (; j0 < columns; ++j0) {
        sum += widened(j0 + width) - widened(j0);
        for (uint32_t l = 0; l < band; ++l)
            to[l][j0] = sum[l];
    }
#undef widened
}

VECTOR_CLONES void add_row_sums(float *__restrict window, const uint16_t *__restrict sums,
                                uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j)
        window[j] += float(sums[j]);
}

VECTOR_CLONES void reciprocals_for(uint32_t window_rows, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j)
        reciprocals_of_window[j] = 1.0f / float(window_rows * columns_in_window[j]);
}

// One output row: the row of sums entering the window adds, the one leaving subtracts, and the
// mean is a float product (see max_float_area); as halves of whole numbers below 2^23 the column
// sums and every step between them are exact floats.
VECTOR_CLONES void means_of_row(uint8_t *__restrict out, float *__restrict window,
                                const uint16_t *__restrict entering,
                                const uint16_t *__restrict leaving, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j) {
        window[j] += float(int32_t(entering[j]) - int32_t(leaving[j]));
        out[j] = uint8_t(int32_t(window[j] * reciprocals_of_window[j]));
    }
}

// Two rows of means at once, the second's window that of the first moved down a row and as tall:
// the window sums are read and written once for both, and each takes the same float steps as in
// means_of_row. Row sums below 2^15 (windows up to 128 wide) differ by less than that, so their
// differences are exact in 16 bits.
VECTOR_CLONES void means_of_two_rows(uint8_t *__restrict out, uint8_t *__restrict next_out,
                                     float *__restrict window, const uint16_t *__restrict entering,
                                     const uint16_t *__restrict leaving,
                                     const uint16_t *__restrict next_entering,
                                     const uint16_t *__restrict next_leaving, uint32_t columns)
{
    for (uint32_t j = 0; j < columns; ++j) {
        const float first = window[j] + float(int16_t(entering[j] - leaving[j]));
        const float second = first + float(int16_t(next_entering[j] - next_leaving[j]));
        out[j] = uint8_t(int32_t(first * reciprocals_of_window[j]));
        next_out[j] = uint8_t(int32_t(second * reciprocals_of_window[j]));
        window[j] = second;
    }
}

// The band path's windows, and one plane's way through it: its ring of row sums, its window's
// column sums and the next output row.
struct Bands {
    uint32_t rows, columns, row_radius, col_radius, ring_rows;
};
struct BandPlane {
    const uint8_t *source;
    uint8_t *target;
    uint16_t (*ring)[max_vector_columns + 32];
    float *window;
    Bytes *lanes; // the band's columns; from source, unless that is null and they are filled in
    uint32_t next = 0;
};

void start_bands(const Bands &b)
{
    const uint32_t pad = b.col_radius + 1;
    for (Bytes *lanes : column_lanes) {
        std::fill_n(lanes, pad, Bytes{});
        std::fill_n(lanes + pad + b.columns, b.col_radius, Bytes{});
    }
    for (uint32_t j = 0; j < b.columns; ++j)
        columns_in_window[j] = std::min(j + b.col_radius, b.columns - 1) -
                               (j > b.col_radius ? j - b.col_radius : 0) + 1;
    reciprocals_rows = 0;
}

// The band of rows y0 ... y0 + 15 of one plane into its ring of row sums, then every output row
// whose window's rows are all summed.
void band_of_plane(const Bands &b, BandPlane &plane, uint32_t y0)
{
    const uint32_t rows = b.rows, columns = b.columns, row_radius = b.row_radius;
    const uint32_t count = std::min(band, rows - y0);
    if (plane.source != nullptr) {
        const uint8_t *rows_of_band[band];
        for (uint32_t l = 0; l < band; ++l)
            rows_of_band[l] = l < count ? plane.source + size_t(y0 + l) * columns : no_row;
        band_to_columns(rows_of_band, columns, plane.lanes + b.col_radius + 1,
                        y0 + 2 * band <= rows ? size_t(band) * columns : 0);
    }
    uint16_t *to[band];
    for (uint32_t l = 0; l < band; ++l)
        to[l] = l < count ? plane.ring[(y0 + l) % b.ring_rows] : spare_row;
    row_sums_of_band(to, columns, 2 * b.col_radius + 1, plane.lanes);

    // Fill, grow, slide, shrink.
    const uint32_t summed = y0 + count;
    for (; plane.next < rows && (plane.next + row_radius < summed || summed == rows);
         ++plane.next) {
        const uint32_t i = plane.next;
        // Two rows whose windows are full height, where the second is due too (every such
        // window is square, at most 127 wide as its area is at most 16,384).
        const bool next_due = i + 1 < rows && (i + 1 + row_radius < summed || summed == rows);
        if (i > row_radius && i + 1 + row_radius < rows && next_due &&
            reciprocals_rows == 2 * row_radius + 1 && 255 * (2 * b.col_radius + 1) < 0x8000) {
            means_of_two_rows(plane.target + size_t(i) * columns,
                              plane.target + size_t(i + 1) * columns, plane.window,
                              plane.ring[(i + row_radius) % b.ring_rows],
                              plane.ring[(i - row_radius - 1) % b.ring_rows],
                              plane.ring[(i + 1 + row_radius) % b.ring_rows],
                              plane.ring[(i - row_radius) % b.ring_rows], columns);
            ++plane.next;
            continue;
        }
        const uint16_t *entering = no_sums, *leaving = no_sums;
        if (i == 0) {
            std::fill_n(plane.window, columns, 0.5f);
            for (uint32_t y = 0; y <= row_radius && y < rows; ++y)
                add_row_sums(plane.window, plane.ring[y % b.ring_rows], columns);
        } else {
            if (i + row_radius < rows)
                entering = plane.ring[(i + row_radius) % b.ring_rows];
            if (i > row_radius)
                leaving = plane.ring[(i - row_radius - 1) % b.ring_rows];
        }
        const uint32_t top = i > row_radius ? i - row_radius : 0;
        const uint32_t window_rows = std::min(i + row_radius, rows - 1) - top + 1;
        if (window_rows != reciprocals_rows)
            reciprocals_for(window_rows, columns);
        reciprocals_rows = window_rows;
        means_of_row(plane.target + size_t(i) * columns, plane.window, entering, leaving, columns);
    }
}

void filter_in_bands(const uint8_t *source, uint8_t *target, uint32_t rows, uint32_t columns,
                     uint32_t row_radius, uint32_t col_radius)
{
    const Bands b{rows, columns, row_radius, col_radius, std::min(rows, 2 * row_radius + 2 + band)};
    start_bands(b);
    BandPlane plane{source, target, row_sums, window_sums[0], column_lanes[0]};
    for (uint32_t y0 = 0; y0 < rows; y0 += band)
        band_of_plane(b, plane, y0);
}

// The split and the three filters in one pass down the frame. Each row entering the window is
// split into its plane rows and added to each plane's 16-bit column sums, the row leaving it
// (read back from its plane, still in the cache) subtracted; then each output row is one loop
// that sums the window's column sums and divides. Windows up to this wide, and whose sums fit
// 16 bits, take this pass; wider ones the band path with the three planes together, or else the
// whole frame is split and each plane filtered.
constexpr uint32_t max_direct_width = 15;
// Output rows handed on at once to the caller's hook, while they are still in the cache.
constexpr uint32_t rows_per_group = 16;

// Column j of plane k at col_radius + j, with zeros either side: a window cut off by the
// plane's side sums the same way, the missing columns adding nothing.
uint16_t plane_sums[3][max_vector_columns + 2 * max_direct_width];

// out[j] = (sums[j] + ... + sums[j + width - 1]) / area, for windows that lie inside the plane.
// The window sum fits 16 bits, and the divisor gives its whole part (see Divisor).
template <uint32_t width>
VECTOR_CLONES void window_means(uint8_t *__restrict out, const uint16_t *__restrict sums, size_t n,
                                Divisor divisor)
{
    for (size_t j = 0; j < n; ++j) {
        uint16_t s = 0;
        for (uint32_t k = 0; k < width; ++k)
            s = uint16_t(s + sums[j + k]);
        out[j] = uint8_t(uint16_t((uint32_t(s) * divisor.multiplier) >> 16) >> divisor.shift);
    }
}

// One output row of a plane from its padded column sums over a window of window_rows rows, the
// divisor being that of a full window's area.
template <uint32_t width>
void means_of_plane_row(uint8_t *out, const uint16_t *padded, uint32_t columns,
                        uint32_t window_rows, Divisor divisor)
{
    constexpr uint32_t radius = width / 2;
    const uint32_t first_full = std::min(radius, columns);
    const uint32_t end_full = std::max(first_full, columns > radius ? columns - radius : 0);
    auto window_sum = [padded](uint32_t j) {
        uint32_t s = 0;
        for (uint32_t k = 0; k < width; ++k)
            s += padded[j + k];
        return s;
    };
    if (divisor.multiplier != 0)
        window_means<width>(out + first_full, padded + first_full, end_full - first_full, divisor);
    else
        for (uint32_t j = first_full; j < end_full; ++j)
            out[j] = divide(window_sum(j), window_rows * width, true);
    // Edge columns, whose window is cut by the plane's side.
    for (uint32_t j = 0; j < columns; j = j + 1 == first_full ? end_full : j + 1) {
        const uint32_t left = j > radius ? j - radius : 0;
        const uint32_t right = std::min(j + radius, columns - 1);
        out[j] = divide(window_sum(j), window_rows * (right - left + 1), true);
    }
}

// The split rows of the one pass: a ring of the window's rows and the one leaving it, so that
// the split frame never leaves the cache. Row y of plane k at split_rows[k][y mod ring rows].
// A window taller than the ring holds (a radius past a narrow frame's width) splits into the
// colour planes themselves.
constexpr uint32_t split_ring_rows = 16;
uint8_t split_rows[3][split_ring_rows][max_vector_columns];
// The smoothed rows of one group, for a caller that takes them as they come.
uint8_t smoothed_band[3][rows_per_group * max_vector_columns];

// Up to three planes smoothed together, row by row from the top. With split_frame, each frame row
// is split as it enters the window, into split_rows where they hold the window, else into the
// colour planes, and read back from there; with handed_on the smoothed rows go to smoothed_band,
// group by group, instead of targets.
template <uint32_t width>
void smooth_rows(const uint8_t *const *sources, uint8_t *const *targets, uint32_t plane_count,
                 uint32_t rows, uint32_t columns, uint32_t row_radius, bool split_frame,
                 SmoothedRows rows_ready, bool handed_on)
{
    constexpr uint32_t radius = width / 2;
    const uint32_t ring = 2 * row_radius + 2;
    uint8_t *const colour_planes[3] = {matrice_red_8bpp, matrice_green_8bpp, matrice_blue_8bpp};
    auto split_row = [&](uint32_t k, uint32_t y) {
        return ring <= split_ring_rows ? split_rows[k][y % ring]
                                       : colour_planes[k] + size_t(y) * columns;
    };
    auto row_of = [&](uint32_t k, uint32_t y) -> const uint8_t * {
        return split_frame ? split_row(k, y) : sources[k] + size_t(y) * columns;
    };
    auto enter = [&](uint32_t y) {
        if (split_frame)
            Estrazione_Matrici_Red_Green_Blue_8bpp(
                matrice_rgb_24bpp_originale + 3 * size_t(y) * columns, split_row(0, y),
                split_row(1, y), split_row(2, y), 1, columns);
    };
    uint32_t first_of_group = 0, last_window_rows = 0;
    auto output_row = [&](uint32_t k, uint32_t i) {
        return handed_on ? smoothed_band[k] + size_t(i - first_of_group) * columns
                         : targets[k] + size_t(i) * columns;
    };

    for (uint32_t k = 0; k < plane_count; ++k) // Fill: rows 0 ... r.
        std::fill_n(plane_sums[k], columns + 2 * radius, uint16_t(0));
    for (uint32_t y = 0; y <= row_radius && y < rows; ++y) {
        enter(y);
        for (uint32_t k = 0; k < plane_count; ++k)
            update_columns(plane_sums[k] + radius, row_of(k, y), nullptr, columns);
    }
    Divisor divisor;
    for (uint32_t i = 0; i < rows; ++i) {
        const bool grows = i > 0 && i + row_radius < rows;
        const bool shrinks = i > row_radius;
        if (grows)
            enter(i + row_radius);
        // The frame row that enters next is fetched a third at a time while this row is worked on.
        const uint8_t *next =
            split_frame && i + row_radius + 1 < rows
                ? matrice_rgb_24bpp_originale + 3 * size_t(i + row_radius + 1) * columns
                : nullptr;
        const uint32_t top = i > row_radius ? i - row_radius : 0;
        const uint32_t window_rows = std::min(i + row_radius, rows - 1) - top + 1;
        if (window_rows != last_window_rows)
            divisor = divisor_for(window_rows * width);
        last_window_rows = window_rows;
        for (uint32_t k = 0; k < plane_count; ++k) {
            if (next != nullptr)
                for (size_t b = k * size_t(columns); b < (k + 1) * size_t(columns); b += 64)
                    __builtin_prefetch(next + b);
            // Grow near the top, slide, shrink near the bottom.
            if (grows || shrinks)
                update_columns(plane_sums[k] + radius, grows ? row_of(k, i + row_radius) : nullptr,
                               shrinks ? row_of(k, i - row_radius - 1) : nullptr, columns);
            means_of_plane_row<width>(output_row(k, i), plane_sums[k], columns, window_rows,
                                      divisor);
        }
        if (rows_ready != nullptr && (i + 1 - first_of_group == rows_per_group || i + 1 == rows)) {
            const uint8_t *const smoothed[3] = {output_row(0, first_of_group),
                                                output_row(1, first_of_group),
                                                output_row(2, first_of_group)};
            rows_ready(first_of_group, i + 1, smoothed);
            first_of_group = i + 1;
        }
    }
}

// The row-by-row smoothing where it applies (see max_direct_width); false where it does not.
bool smooth_by_rows(const uint8_t *const *sources, uint8_t *const *targets, uint32_t plane_count,
                    uint32_t rows, uint32_t columns, uint32_t radius, bool split_frame,
                    SmoothedRows rows_ready = nullptr, bool handed_on = false)
{
    // A radius past the plane's extent gives the same windows as the extent itself. Radius 0 and
    // a plane of one pixel are left to the copy.
    const uint32_t row_radius = std::min(radius, rows);
    const uint32_t col_radius = std::min(radius, columns);
    const uint32_t width = 2 * col_radius + 1;
    const uint32_t widest = std::min(width, columns), tallest = std::min(2 * row_radius + 1, rows);
    if (radius == 0 || size_t(rows) * columns <= 1 || columns > max_vector_columns ||
        width > max_direct_width || uint64_t(widest) * tallest * 255 > 0xFFFF)
        return false;
    auto run = [&](auto smooth) {
        smooth(sources, targets, plane_count, rows, columns, row_radius, split_frame, rows_ready,
               handed_on);
        return true;
    };
    switch (width) {
    case 3:
        return run(smooth_rows<3>);
    case 5:
        return run(smooth_rows<5>);
    case 7:
        return run(smooth_rows<7>);
    case 9:
        return run(smooth_rows<9>);
    case 11:
        return run(smooth_rows<11>);
    case 13:
        return run(smooth_rows<13>);
    default: // 15, the widest
        return run(smooth_rows<15>);
    }
}

// Where row y of the three filtered planes lies.
std::array<const uint8_t *, 3> rows_of_planes(uint32_t y)
{
    const size_t start = size_t(y) * larghezza;
    return {matrice_red_filtrata_8bpp + start, matrice_green_filtrata_8bpp + start,
            matrice_blue_filtrata_8bpp + start};
}

// The three planes on the band path together, band by band down the frame, each band's frame
// rows split into the planes just before they are summed; false where the path does not apply or
// the three rings of row sums do not fit.
bool split_and_smooth_in_bands(uint32_t radius, SmoothedRows rows_ready)
{
    const uint32_t rows = altezza, columns = larghezza;
    const uint32_t row_radius = std::min(radius, rows), col_radius = std::min(radius, columns);
    const uint32_t widest = std::min(2 * col_radius + 1, columns);
    const uint32_t tallest = std::min(2 * row_radius + 1, rows);
    const uint32_t ring_rows = std::min(rows, 2 * row_radius + 2 + band);
    if (columns > max_vector_columns || 2 * col_radius + 1 > columns ||
        uint64_t(widest) * tallest > max_float_area || widest < min_band_width ||
        widest > max_band_width || 3 * ring_rows > max_ring_rows)
        return false;
    const Bands b{rows, columns, row_radius, col_radius, ring_rows};
    start_bands(b);
    BandPlane planes[3] = {
        {nullptr, matrice_red_filtrata_8bpp, row_sums, window_sums[0], column_lanes[0]},
        {nullptr, matrice_green_filtrata_8bpp, row_sums + ring_rows, window_sums[1],
         column_lanes[1]},
        {nullptr, matrice_blue_filtrata_8bpp, row_sums + 2 * ring_rows, window_sums[2],
         column_lanes[2]}};
    for (uint32_t y0 = 0; y0 < rows; y0 += band) {
        const uint32_t count = std::min(band, rows - y0);
        const uint8_t *rows_of_band[band];
        for (uint32_t l = 0; l < band; ++l)
            rows_of_band[l] =
                l < count ? matrice_rgb_24bpp_originale + 3 * (size_t(y0 + l) * columns) : no_row;
        band_to_colour_columns(rows_of_band, columns, col_radius + 1,
                               y0 + 2 * band <= rows ? 3 * size_t(band) * columns : 0);
        const uint32_t first = planes[0].next;
        for (BandPlane &plane : planes)
            band_of_plane(b, plane, y0);
        if (rows_ready != nullptr && planes[0].next > first)
            rows_ready(first, planes[0].next, rows_of_planes(first).data());
    }
    return true;
}

} // namespace

void Filtrazione_Della_Matrice_Grayscale(const uint8_t *matrice_da_filtrare,
                                         uint8_t *matrice_filtrata, uint32_t righe_della_matrice,
                                         uint32_t colonne_della_matrice,
                                         uint32_t raggio_della_filtrazione)
{
    const uint32_t rows = righe_della_matrice, columns = colonne_della_matrice;
    const uint32_t n = rows * columns;
    if (n == 0)
        return;
    if (raggio_della_filtrazione == 0 || n == 1) { // every window is the pixel itself
        std::memcpy(matrice_filtrata, matrice_da_filtrare, n);
        return;
    }
    const uint8_t *const sources[1] = {matrice_da_filtrare};
    uint8_t *const targets[1] = {matrice_filtrata};
    if (smooth_by_rows(sources, targets, 1, rows, columns, raggio_della_filtrazione, false,
                       nullptr))
        return;
    // A radius past the plane's extent gives the same windows as the extent itself, and keeps
    // every bound below 2^32.
    const uint32_t row_radius = std::min(raggio_della_filtrazione, rows);
    const uint32_t col_radius = std::min(raggio_della_filtrazione, columns);
    const uint32_t widest = std::min(2 * col_radius + 1, columns);
    const uint32_t tallest = std::min(2 * row_radius + 1, rows);
    const bool fast = uint64_t(widest) * tallest <= max_fast_area;
    if (columns <= max_vector_columns && 2 * col_radius + 1 <= columns &&
        uint64_t(widest) * tallest <= max_float_area) {
        // Windows too wide for the row-by-row sums: the band path's cost is the same at any
        // width; past its widest or tallest, sums of doubling runs.
        if (widest >= min_band_width && widest <= max_band_width &&
            std::min(rows, 2 * row_radius + 2 + band) <= max_ring_rows)
            filter_in_bands(matrice_da_filtrare, matrice_filtrata, rows, columns, row_radius,
                            col_radius);
        else
            filter_on_vectors(matrice_da_filtrare, matrice_filtrata, rows, columns, row_radius,
                              col_radius);
        return;
    }

    // Column bands: clipped on the left, full width, clipped on the right.
    const uint32_t left_end = std::min(col_radius, columns);
    const uint32_t right_start = std::max(col_radius, columns - col_radius);
    const uint32_t full_count_per_row = 2 * col_radius + 1;

    // Fill: the window of row 0 is rows 0 ... r.
    std::memset(column_sums, 0, columns * sizeof column_sums[0]);
    for (uint32_t i = 0; i <= row_radius && i < rows; ++i)
        add_row(matrice_da_filtrare + i * columns, columns);

    for (uint32_t i = 0; i < rows; ++i) {
        if (i > 0) {
            const bool grows = i + row_radius < rows; // row i + r enters the window
            const bool shrinks = i > row_radius;      // row i - r - 1 leaves it
            const uint8_t *entering =
                grows ? matrice_da_filtrare + (i + row_radius) * columns : nullptr;
            const uint8_t *leaving =
                shrinks ? matrice_da_filtrare + (i - row_radius - 1) * columns : nullptr;
            if (grows && shrinks)
                slide_rows(entering, leaving, columns); // Slide: interior rows.
            else if (grows)
                add_row(entering, columns); // Grow: near the top.
            else if (shrinks)
                subtract_row(leaving, columns); // Shrink: near the bottom.
        }
        const uint32_t top = i > row_radius ? i - row_radius : 0;
        const uint32_t bottom = std::min(i + row_radius, rows - 1);
        const uint32_t window_rows = bottom - top + 1;

        prefix_of_column_sums(columns);
        uint8_t *out = matrice_filtrata + i * columns;
        average_clipped_columns(out, 0, left_end, columns, col_radius, window_rows, fast);
        if (right_start > left_end)
            average_full_columns(out, left_end, right_start, col_radius,
                                 window_rows * full_count_per_row, fast);
        average_clipped_columns(out, right_start, columns, columns, col_radius, window_rows, fast);
    }
}

uint8_t Valore_Medio_Sul_Rettangolo(const uint8_t *matrice_del_supporto,
                                    uint32_t /*righe_della_matrice*/,
                                    uint32_t colonne_della_matrice,
                                    uint32_t riga_minima_del_rettangolo,
                                    uint32_t riga_massima_del_rettangolo,
                                    uint32_t colonna_minima_del_rettangolo,
                                    uint32_t colonna_massima_del_rettangolo)
{
    const uint32_t h = riga_massima_del_rettangolo - riga_minima_del_rettangolo + 1;
    const uint32_t w = colonna_massima_del_rettangolo - colonna_minima_del_rettangolo + 1;
    uint32_t sum = 0;
    for (uint32_t i = riga_minima_del_rettangolo; i <= riga_massima_del_rettangolo; ++i)
        for (uint32_t j = colonna_minima_del_rettangolo; j <= colonna_massima_del_rettangolo; ++j)
            sum += matrice_del_supporto[i * colonne_della_matrice + j];
    return uint8_t(sum / (w * h));
}

void smooth_colour_planes(uint32_t radius)
{
    Filtrazione_Della_Matrice_Grayscale(matrice_red_8bpp, matrice_red_filtrata_8bpp, altezza,
                                        larghezza, radius);
    Filtrazione_Della_Matrice_Grayscale(matrice_green_8bpp, matrice_green_filtrata_8bpp, altezza,
                                        larghezza, radius);
    Filtrazione_Della_Matrice_Grayscale(matrice_blue_8bpp, matrice_blue_filtrata_8bpp, altezza,
                                        larghezza, radius);
}

void split_and_smooth_colour_planes(uint32_t radius, SmoothedRows rows_ready,
                                    SmoothedPlanes kept_or_handed_on)
{
    const uint8_t *const planes[3] = {matrice_red_8bpp, matrice_green_8bpp, matrice_blue_8bpp};
    uint8_t *const filtered[3] = {matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
                                  matrice_blue_filtrata_8bpp};
    const bool handed_on = rows_ready != nullptr && kept_or_handed_on == SmoothedPlanes::handed_on;
    if (altezza == 0 || larghezza == 0 ||
        smooth_by_rows(planes, filtered, 3, altezza, larghezza, radius, true, rows_ready,
                       handed_on) ||
        split_and_smooth_in_bands(radius, rows_ready))
        return;
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                           larghezza);
    smooth_colour_planes(radius);
    if (rows_ready != nullptr)
        rows_ready(0, altezza, rows_of_planes(0).data());
}
