// The stages as they were before their vector versions (and the box filter's vector path of sums
// of doubling runs, as it was before the band path and the row-by-row smoothing), kept only to
// time old against new in one run. The program never calls them; the tests hold the new ones to
// the same bytes.
#include "previous_stages.h"

#include "background.h"
#include "frame_buffer.h"
#include "intruding_pixels.h"
#include "parameters.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include <fcntl.h>
#include <unistd.h>

void previous_split(const uint8_t *rgb, uint8_t *red, uint8_t *green, uint8_t *blue, uint32_t rows,
                    uint32_t columns)
{
    const uint32_t n = rows * columns;
    for (uint32_t p = 0; p < n; ++p) {
        red[p] = rgb[3 * p];
        green[p] = rgb[3 * p + 1];
        blue[p] = rgb[3 * p + 2];
    }
}

void previous_mark(uint8_t *rgb, const uint8_t *sensibili, uint32_t rows, uint32_t columns)
{
    const uint32_t n = rows * columns;
    for (uint32_t p = 0; p < n; ++p) {
        if (sensibili[p] == 0) {
            rgb[3 * p + 1] = 0;
            rgb[3 * p + 2] = 0;
        }
    }
}

namespace {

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
// 16 bits wide when a whole window fits, else 32.
uint16_t padded[2 * max_vector_columns]; // column j at col_radius + j
uint16_t doubled[2][2 * max_vector_columns];
template <typename Sum> struct WindowSums {
    static Sum of_column[max_vector_columns]; // sum over the whole window of column j
};
template <typename Sum> Sum WindowSums<Sum>::of_column[max_vector_columns];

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

template <typename Sum>
VECTOR_CLONES void add_run(Sum *__restrict to, const uint16_t *__restrict from, uint32_t n)
{
    for (uint32_t j = 0; j < n; ++j)
        to[j] = Sum(to[j] + from[j]);
}

VECTOR_CLONES void sum_pairs(uint16_t *__restrict to, const uint16_t *from, const uint16_t *ahead,
                             size_t n)
{
    for (size_t j = 0; j < n; ++j)
        to[j] = uint16_t(from[j] + ahead[j]);
}

// of_column[j] = padded[j] + ... + padded[j + width - 1]: runs of 1, 2, 4, ... columns, each
// from two of the one before, added in wherever width has that bit; the longest run that fits
// 16 bits (span x tallest x 255 <= 65,535) is then added as often as the rest of width needs.
template <typename Sum> void sum_windows(uint32_t columns, uint32_t width, uint32_t tallest)
{
    Sum *const window = WindowSums<Sum>::of_column;
    const uint32_t length = columns + width - 1;
    const uint16_t *run = padded; // run[j] = padded[j] + ... + padded[j + span - 1]
    std::fill_n(window, columns, Sum(0));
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

template <typename Sum>
VECTOR_CLONES void divide_full_windows(uint8_t *__restrict out, const Sum *__restrict sums,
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

VECTOR_CLONES void divide_by_multiplying(uint8_t *__restrict out, const uint16_t *__restrict sums,
                                         size_t n, uint16_t multiplier, uint16_t shift)
{
    for (size_t j = 0; j < n; ++j)
        out[j] = uint8_t(uint16_t((uint32_t(sums[j]) * multiplier) >> 16) >> shift);
}

template <typename Sum>
void filter_on_vectors(const uint8_t *source, uint8_t *target, uint32_t rows, uint32_t columns,
                       uint32_t row_radius, uint32_t col_radius)
{
    // tallest <= width (2 col_radius + 1 <= columns) and width x tallest <= 16,384, so a column
    // sum is at most 128 x 255 and fits 16 bits.
    const uint32_t width = 2 * col_radius + 1, tallest = std::min(2 * row_radius + 1, rows);
    Sum *const window = WindowSums<Sum>::of_column;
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
        sum_windows<Sum>(columns, width, tallest);

        uint8_t *out = target + size_t(i) * columns;
        // Edge columns, whose window is cut by the plane's side: whole-number division.
        for (uint32_t j = 0; j < col_radius; ++j) {
            const uint32_t cut = col_radius - j; // columns missing on each clipped side
            out[j] = uint8_t(window[j] / (window_rows * (width - cut)));
            const uint32_t k = columns - 1 - j;
            out[k] = uint8_t(window[k] / (window_rows * (width - cut)));
        }
        const uint32_t area = window_rows * width;
        const size_t full = columns - 2 * col_radius;
        Divisor divisor;
        if constexpr (sizeof(Sum) == 2)
            divisor = divisor_for(area);
        if (divisor.multiplier != 0)
            divide_by_multiplying(out + col_radius,
                                  reinterpret_cast<const uint16_t *>(window) + col_radius, full,
                                  divisor.multiplier, divisor.shift);
        else
            divide_full_windows<Sum>(out + col_radius, window + col_radius, full,
                                     1.0f / float(area));
    }
}

} // namespace

void previous_box_filter(const uint8_t *matrice_da_filtrare, uint8_t *matrice_filtrata,
                         uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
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
    // A radius past the plane's extent gives the same windows as the extent itself, and keeps
    // every bound below 2^32.
    const uint32_t row_radius = std::min(raggio_della_filtrazione, rows);
    const uint32_t col_radius = std::min(raggio_della_filtrazione, columns);
    const uint32_t widest = std::min(2 * col_radius + 1, columns);
    const uint32_t tallest = std::min(2 * row_radius + 1, rows);
    const bool fast = uint64_t(widest) * tallest <= max_fast_area;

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

void previous_doubling_box_filter(const uint8_t *source, uint8_t *target, uint32_t rows,
                                  uint32_t columns, uint32_t radius)
{
    const uint32_t row_radius = std::min(radius, rows), col_radius = std::min(radius, columns);
    const uint32_t widest = std::min(2 * col_radius + 1, columns);
    const uint32_t tallest = std::min(2 * row_radius + 1, rows);
    if (rows * columns <= 1 || radius == 0 || columns > max_vector_columns ||
        2 * col_radius + 1 > columns || uint64_t(widest) * tallest > max_float_area)
        previous_box_filter(source, target, rows, columns, radius);
    else if (uint64_t(widest) * tallest * 255 <= 0xFFFF)
        filter_on_vectors<uint16_t>(source, target, rows, columns, row_radius, col_radius);
    else
        filter_on_vectors<uint32_t>(source, target, rows, columns, row_radius, col_radius);
}

// Intruding pixels: every pixel through the whole-number first pass, then a search of the whole
// output for the pixels it left to the formula.
namespace {

constexpr uint8_t undecided = 2; // left by the first pass for the second

// No vector of bytes is 442 long (the longest is 441.67...), so larger T or M act like 442.
constexpr uint32_t beyond_any_length = 442;

// The formula itself for one pixel.
uint8_t classify_by_formula(uint8_t br, uint8_t bg, uint8_t bb, uint8_t cr, uint8_t cg, uint8_t cb,
                            double t, double v, double m)
{
    const double nb = Norma_Euclidea_Del_Vettore(br, bg, bb);
    const double nf = Norma_Euclidea_Del_Vettore(cr, cg, cb);
    if (nb >= t && nf >= t)
        return Angolo_In_Gradi_Tra_Due_Vettori(br, bg, bb, cr, cg, cb) >= v ? 1 : 0;
    return (nb - nf >= m || nf - nb >= m) ? 1 : 0;
}

struct Thresholds {
    int32_t t_squared; // a length reaches T exactly when its square reaches T^2
    int32_t m_squared;
    float four_m_squared;
    float certainly_at_least_v; // ratio^2 below this: the angle is at least V
    float certainly_below_v;    // ratio^2 above this: the angle is below V
};

// Float products here round at most four times by 2^-24 each: a margin of 2^-20 (lengths) or
// 1e-5 (ratios, never above 1) covers them many times over.
constexpr float length_margin = 1.0f / (1 << 20);

Thresholds thresholds_for(uint32_t t, uint32_t v, uint32_t m)
{
    Thresholds k{};
    const int32_t tt = int32_t(std::min(t, beyond_any_length));
    const int32_t mm = int32_t(std::min(m, beyond_any_length));
    k.t_squared = tt * tt;
    k.m_squared = mm * mm;
    k.four_m_squared = float(4 * k.m_squared); // below 2^24: exact

    // The angle is the decreasing arc cosine of the ratio, whose slope is at least 1, so a ratio
    // 1e-5 away from cos(V) is an angle far beyond every rounding of the formula (~1e-15) and of
    // the float products below. Ratios are never negative (bytes are): compared squared.
    constexpr double band = 1e-5;
    k.certainly_at_least_v = -1.0f; // never, unless set below
    k.certainly_below_v = -1.0f;    // every non-zero pair, unless set below
    if (v < 180) { // from 180 on, V lies beyond the largest angle the formula gives (179.9996)
        const double c = std::cos(double(v) * 3.1416 / 180.0);
        if (c - band > 0)
            k.certainly_at_least_v = float((c - band) * (c - band));
        if (c + band > 0)
            k.certainly_below_v = float((c + band) * (c + band));
    }
    return k;
}

// First pass: 0 or 1 where the sums of squares settle it, `undecided` elsewhere. The sums are
// whole numbers below 2^18, exact as floats; s is a squared length.
// Length test: |Nb - Nf| >= M exactly when D = |sb - sf| - M^2 >= 0 and D^2 >= 4 M^2 min(sb, sf);
// the float D^2 settles it only when clear of 4 M^2 min(sb, sf) by the margin (or that is 0),
// and off equality the true difference lies far from M, beyond the formula's rounding (1e-13);
// at equality both lengths are whole and the formula, exact then, decides.
// Angle test: ratio^2 = dot^2 / (sb sf), against the band above; inside it, the formula decides.
// Not trapping on compares (no floating-point flag is ever read here) lets them run on vectors.
VECTOR_CLONES __attribute__((optimize("no-trapping-math"))) void classify_exactly_where_possible(
    const uint8_t *__restrict br, const uint8_t *__restrict bg, const uint8_t *__restrict bb,
    const uint8_t *__restrict cr, const uint8_t *__restrict cg, const uint8_t *__restrict cb,
    const uint8_t *__restrict mask, uint8_t *__restrict out, size_t n, const Thresholds k)
{
    for (size_t p = 0; p < n; ++p) {
        const int32_t b0 = br[p], b1 = bg[p], b2 = bb[p];
        const int32_t c0 = cr[p], c1 = cg[p], c2 = cb[p];
        const int32_t sb = b0 * b0 + b1 * b1 + b2 * b2;
        const int32_t sf = c0 * c0 + c1 * c1 + c2 * c2;
        const int32_t dot = b0 * c0 + b1 * c1 + b2 * c2;

        // Written without branches so that the loop runs on vectors.
        const int32_t gap = (sb > sf ? sb - sf : sf - sb) - k.m_squared;
        const float g = float(gap), g2 = g * g;
        const float bound = k.four_m_squared * float(sb < sf ? sb : sf);
        const int32_t long_enough = int32_t(gap >= 0) & int32_t(g2 >= bound * (1 + length_margin));
        const int32_t too_short = int32_t(gap < 0) | int32_t(g2 < bound * (1 - length_margin));
        const int32_t by_length = long_enough + undecided * (1 - long_enough - too_short);

        const float x = float(dot) * float(dot), y = float(sb) * float(sf);
        const int32_t at_least_v = x < k.certainly_at_least_v * y;
        const int32_t below_v = x > k.certainly_below_v * y; // never together with at_least_v
        const int32_t by_angle = at_least_v + undecided * (1 - at_least_v - below_v);

        const int32_t angle_test = int32_t(sb >= k.t_squared) & int32_t(sf >= k.t_squared);
        const int32_t code = angle_test ? by_angle : by_length;
        out[p] = uint8_t(mask[p] != 0 ? code : 0);
    }
}

uint32_t next_undecided(const uint8_t *out, uint32_t from, uint32_t n)
{
    if (from >= n)
        return n;
    const void *hit = std::memchr(out + from, undecided, n - from);
    return hit != nullptr ? uint32_t(static_cast<const uint8_t *>(hit) - out) : n;
}

} // namespace

void previous_classify(const uint8_t *matrice_red_dello_sfondo,
                       const uint8_t *matrice_green_dello_sfondo,
                       const uint8_t *matrice_blue_dello_sfondo,
                       const uint8_t *matrice_red_filtrata, const uint8_t *matrice_green_filtrata,
                       const uint8_t *matrice_blue_filtrata,
                       const uint8_t *matrice_grayscale_dei_pixel_sensibili,
                       uint8_t *matrice_grayscale_dei_pixel_intrusi, uint32_t righe_delle_matrici,
                       uint32_t colonne_delle_matrici, uint32_t magnitudine_rgb_di_soglia,
                       uint32_t variazione_angolare_rgb_sospetta,
                       uint32_t variazione_modulare_rgb_sospetta)
{
    const uint32_t n = righe_delle_matrici * colonne_delle_matrici;
    if (n == 0)
        return;
    uint8_t *out = matrice_grayscale_dei_pixel_intrusi;
    classify_exactly_where_possible(
        matrice_red_dello_sfondo, matrice_green_dello_sfondo, matrice_blue_dello_sfondo,
        matrice_red_filtrata, matrice_green_filtrata, matrice_blue_filtrata,
        matrice_grayscale_dei_pixel_sensibili, out, n,
        thresholds_for(magnitudine_rgb_di_soglia, variazione_angolare_rgb_sospetta,
                       variazione_modulare_rgb_sospetta));

    const double t = magnitudine_rgb_di_soglia, v = variazione_angolare_rgb_sospetta,
                 m = variazione_modulare_rgb_sospetta;
    for (uint32_t p = next_undecided(out, 0, n); p < n; p = next_undecided(out, p + 1, n))
        out[p] = classify_by_formula(matrice_red_dello_sfondo[p], matrice_green_dello_sfondo[p],
                                     matrice_blue_dello_sfondo[p], matrice_red_filtrata[p],
                                     matrice_green_filtrata[p], matrice_blue_filtrata[p], t, v, m);
}

// The band path of the box filter (row sums of 16 rows at once in lanes, then sliding column sums
// in float) and its one pass with the split into the colour planes first, as they were before the
// one pass transposed the frame rows straight into the planes' lanes.
namespace previous_bands {

constexpr uint32_t max_vector_columns = 4096;
constexpr uint32_t max_float_area = 16384;

// The band path, for any window width: row sums first, 16 rows at once with one vector lane per
// row, so that the window slides along the rows with one add and one subtract per pixel; then
// column sums of those, one output row at a time with one lane per column.
constexpr uint32_t band = 16;
// Row sums must fit 16 bits: at most 257 x 255. Narrower windows go row by row.
constexpr uint32_t min_band_width = 9, max_band_width = 257;
// Row sums still needed: the window's rows, the one leaving it and a band ahead. In the vector
// path a window is at most 128 rows tall, and past 127 rows the radius is at most 63.
constexpr uint32_t max_ring_rows = 2 * 63 + 2 + band;

typedef uint16_t Words __attribute__((vector_size(16)));
typedef uint8_t Bytes __attribute__((vector_size(16)));

// Interleaving with zero widens lanes to twice their width (the low byte first).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

const uint8_t no_row[max_vector_columns] = {};   // a row that neither enters nor leaves
const uint16_t no_sums[max_vector_columns] = {}; // the same among the row sums
// Column j of the band's 16 rows at (j + col_radius + 1), zeros on either side: a clipped
// window sums the same way as a full one, the cut-off part adding nothing.
Bytes column_lanes[2 * max_vector_columns];
// Row y's sums at y mod ring rows. Rows are not a multiple of 4 KB apart, so that writing one
// column of 16 rows does not keep evicting itself from the cache.
uint16_t row_sums[max_ring_rows][max_vector_columns + 32];
uint16_t spare_row[max_vector_columns]; // where the sums of rows past the plane go
// Per plane smoothed at once, column j's sum over the current window, plus 1/2.
float window_sums[3][max_vector_columns];
uint32_t columns_in_window[max_vector_columns];
float reciprocals_of_window[max_vector_columns]; // 1 / pixels of column j's window in this row
uint32_t reciprocals_rows = 0;                   // the window height those are for, 0 for none yet

inline Words low_half(Words a, Words b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
inline Words high_half(Words a, Words b)
{
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
inline Bytes low_half(Bytes a, Bytes b)
{
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Bytes high_half(Bytes a, Bytes b)
{
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                   31);
}

// Square transposition of n vectors of n lanes: each round interleaves vector k with vector
// k + n/2; after log2 n rounds lane l of vector k holds what lane k of vector l held.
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

// The band's 16 source rows (a row past the plane reads as zeros) into column_lanes, 16 x 16
// bytes at a time.
VECTOR_CLONES void band_to_columns(const uint8_t *const (&rows_of_band)[band], uint32_t columns,
                                   uint32_t pad)
{
    uint32_t j0 = 0;
    for (; j0 + 16 <= columns; j0 += 16) {
        Bytes x[16];
        for (uint32_t k = 0; k < 16; ++k)
            std::memcpy(&x[k], rows_of_band[k] + j0, sizeof x[k]);
        transpose(x);
        for (uint32_t c = 0; c < 16; ++c)
            column_lanes[pad + j0 + c] = x[c];
    }
    for (; j0 < columns; ++j0)
        for (uint32_t l = 0; l < band; ++l)
            column_lanes[pad + j0][l] = rows_of_band[l][j0];
}

// Row sums of the band, one lane per row: the column entering the window adds, the one leaving
// subtracts (sums that wrap come back, as the true sum fits 16 bits). Every 8 columns, two 8 x 8
// transpositions turn the lanes back into 16 rows of the ring, first ... first + 15.
VECTOR_CLONES void row_sums_of_band(uint16_t *const (&to)[band], uint32_t columns, uint32_t width)
{
    const Bytes zero = {};
    Words low = {}, high = {}; // the window of column -1: padded columns 0 ... 2r
    for (uint32_t k = 0; k < width; ++k) {
        low += Words(low_half(column_lanes[k], zero));
        high += Words(high_half(column_lanes[k], zero));
    }
    uint32_t j0 = 0;
    for (; j0 + 8 <= columns; j0 += 8) {
        Words lows[8], highs[8];
        for (uint32_t c = 0; c < 8; ++c) {
            const Bytes in = column_lanes[j0 + c + width], out = column_lanes[j0 + c];
            low += Words(low_half(in, zero)) - Words(low_half(out, zero));
            high += Words(high_half(in, zero)) - Words(high_half(out, zero));
            lows[c] = low;
            highs[c] = high;
        }
        transpose(lows);
        transpose(highs);
        for (uint32_t l = 0; l < 8; ++l) {
            std::memcpy(to[l] + j0, &lows[l], sizeof lows[l]);
            std::memcpy(to[8 + l] + j0, &highs[l], sizeof highs[l]);
        }
    }
    for (; j0 < columns; ++j0) {
        const Bytes in = column_lanes[j0 + width], out = column_lanes[j0];
        low += Words(low_half(in, zero)) - Words(low_half(out, zero));
        high += Words(high_half(in, zero)) - Words(high_half(out, zero));
        for (uint32_t l = 0; l < 8; ++l) {
            to[l][j0] = low[l];
            to[8 + l][j0] = high[l];
        }
    }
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
    uint32_t next = 0;
};

void start_bands(const Bands &b)
{
    const uint32_t pad = b.col_radius + 1;
    std::fill_n(column_lanes, pad, Bytes{});
    std::fill_n(column_lanes + pad + b.columns, b.col_radius, Bytes{});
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
    const uint8_t *rows_of_band[band];
    for (uint32_t l = 0; l < band; ++l)
        rows_of_band[l] = l < count ? plane.source + size_t(y0 + l) * columns : no_row;
    uint16_t *to[band];
    for (uint32_t l = 0; l < band; ++l)
        to[l] = l < count ? plane.ring[(y0 + l) % b.ring_rows] : spare_row;
    band_to_columns(rows_of_band, columns, b.col_radius + 1);
    row_sums_of_band(to, columns, 2 * b.col_radius + 1);

    // Fill, grow, slide, shrink.
    const uint32_t summed = y0 + count;
    for (; plane.next < rows && (plane.next + row_radius < summed || summed == rows);
         ++plane.next) {
        const uint32_t i = plane.next;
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
    BandPlane plane{source, target, row_sums, window_sums[0]};
    for (uint32_t y0 = 0; y0 < rows; y0 += band)
        band_of_plane(b, plane, y0);
}

bool split_and_smooth_in_bands(uint32_t radius, std::nullptr_t)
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
        {matrice_red_8bpp, matrice_red_filtrata_8bpp, row_sums, window_sums[0]},
        {matrice_green_8bpp, matrice_green_filtrata_8bpp, row_sums + ring_rows, window_sums[1]},
        {matrice_blue_8bpp, matrice_blue_filtrata_8bpp, row_sums + 2 * ring_rows, window_sums[2]}};
    for (uint32_t y0 = 0; y0 < rows; y0 += band) {
        const size_t start = size_t(y0) * columns;
        Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale + 3 * start,
                                               matrice_red_8bpp + start, matrice_green_8bpp + start,
                                               matrice_blue_8bpp + start, std::min(band, rows - y0),
                                               columns);
        for (BandPlane &plane : planes)
            band_of_plane(b, plane, y0);
    }
    return true;
}

} // namespace previous_bands

bool previous_band_box_filter(const uint8_t *source, uint8_t *target, uint32_t rows,
                              uint32_t columns, uint32_t radius)
{
    namespace pb = previous_bands;
    const uint32_t row_radius = std::min(radius, rows), col_radius = std::min(radius, columns);
    const uint32_t widest = std::min(2 * col_radius + 1, columns);
    const uint32_t tallest = std::min(2 * row_radius + 1, rows);
    if (radius == 0 || columns > pb::max_vector_columns || 2 * col_radius + 1 > columns ||
        uint64_t(widest) * tallest > pb::max_float_area || widest < pb::min_band_width ||
        widest > pb::max_band_width ||
        std::min(rows, 2 * row_radius + 2 + pb::band) > pb::max_ring_rows)
        return false;
    pb::filter_in_bands(source, target, rows, columns, row_radius, col_radius);
    return true;
}

bool previous_band_split_and_smooth(uint32_t radius)
{
    return previous_bands::split_and_smooth_in_bands(radius, nullptr);
}

namespace {

VECTOR_CLONES void previous_adapt_plane(uint8_t *background, const uint8_t *current, size_t n,
                                        uint16_t percent)
{
    adapt_bytes(background, current, n, percent);
}

} // namespace

void previous_adapt(uint16_t percent)
{
    const size_t n = size_t(altezza) * larghezza;
    previous_adapt_plane(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n, percent);
    previous_adapt_plane(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n, percent);
    previous_adapt_plane(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n, percent);
}

bool previous_replace_file(const char *path, const void *data, size_t size)
{
    char temporary[4096];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data, size) == ssize_t(size);
    return ::close(fd) == 0 && written && std::rename(temporary, path) == 0;
}

// Intruding pixels and the adaptation in one pass of 64-pixel chunks, each chunk's differences
// reduced once for the quiet test and once for the largest difference, as before the quiet blocks
// of 32 pixels handled in registers.
namespace {

// Pixels settled together by the quiet test: a few vectors' worth, so a moving object costs the
// exact pass only around itself.
constexpr size_t chunk = 64;

// The formula itself for one pixel.
uint8_t chunk_classify_by_formula(uint8_t br, uint8_t bg, uint8_t bb, uint8_t cr, uint8_t cg,
                                  uint8_t cb, double t, double v, double m)
{
    const double nb = Norma_Euclidea_Del_Vettore(br, bg, bb);
    const double nf = Norma_Euclidea_Del_Vettore(cr, cg, cb);
    if (nb >= t && nf >= t)
        return Angolo_In_Gradi_Tra_Due_Vettori(br, bg, bb, cr, cg, cb) >= v ? 1 : 0;
    return (nb - nf >= m || nf - nb >= m) ? 1 : 0;
}

struct ChunkThresholds {
    float t_squared; // a length reaches T exactly when its square reaches T^2
    float m_squared;
    float four_m_squared;
    float certainly_at_least_v; // ratio^2 below this: the angle is at least V
    float certainly_below_v;    // ratio^2 above this: the angle is below V
    uint8_t quiet_below;        // every channel this close to the background's: the pixel is 0
    double t, v, m;             // for the formula
};

// Float products here round at most four times by 2^-24 each: a margin of 2^-20 (lengths) or
// 1e-5 (ratios, never above 1) covers them many times over.
constexpr float chunk_length_margin = 1.0f / (1 << 20);

// The largest a such that a pixel whose channels each differ from the background's by at most a
// is surely 0, or -1 when not even a = 0 is. Then d = |c - b| <= sqrt(3) a, and the lengths differ
// by at most d: below M when 3 a^2 < M^2. In the angle test (V >= 1), c = b gives 0 up to rounding
// or NaN, and otherwise d < T <= |b|, so the angle between b and c is at most asin(d / T): at most
// V - 0.01 degrees when 3 a^2 <= (T sin(V - 0.01))^2, far beyond the formula's roundings (below
// 1e-5 degrees), and its 3.1416 for pi only makes its angles smaller.
int32_t largest_quiet_difference(uint32_t t, uint32_t v, uint32_t m)
{
    const int64_t mm = std::min(m, beyond_any_length);
    int32_t a = 254; // quiet_below = a + 1 fits a byte
    while (a >= 0 && 3 * int64_t(a) * a >= mm * mm)
        --a;
    if (t >= beyond_any_length) // no pair reaches the angle test
        return a;
    if (v == 0) // the angle test gives 1 even for equal vectors
        return -1;
    const double reach = double(t) * std::sin((std::min(v, 90u) - 0.01) * std::numbers::pi / 180.0);
    while (a >= 0 && 3.0 * a * a > reach * reach)
        --a;
    return a;
}

ChunkThresholds chunk_thresholds_for(uint32_t t, uint32_t v, uint32_t m)
{
    ChunkThresholds k{};
    const int32_t tt = int32_t(std::min(t, beyond_any_length));
    const int32_t mm = int32_t(std::min(m, beyond_any_length));
    k.t_squared = float(tt * tt); // all three below 2^24: exact
    k.m_squared = float(mm * mm);
    k.four_m_squared = float(4 * mm * mm);

    // The angle is the decreasing arc cosine of the ratio, whose slope is at least 1, so a ratio
    // 1e-5 away from cos(V) is an angle far beyond every rounding of the formula (~1e-15) and of
    // the float products below. Ratios are never negative (bytes are): compared squared.
    constexpr double band = 1e-5;
    k.certainly_at_least_v = -1.0f; // never, unless set below
    k.certainly_below_v = -1.0f;    // every non-zero pair, unless set below
    if (v < 180) { // from 180 on, V lies beyond the largest angle the formula gives (179.9996)
        const double c = std::cos(double(v) * 3.1416 / 180.0);
        if (c - band > 0)
            k.certainly_at_least_v = float((c - band) * (c - band));
        if (c + band > 0)
            k.certainly_below_v = float((c + band) * (c + band));
    }
    k.quiet_below = uint8_t(largest_quiet_difference(t, v, m) + 1);
    k.t = t, k.v = v, k.m = m;
    return k;
}

// The compares below never trap and no floating-point flag is ever read here, which lets them run
// on vectors; every function of the chunk loop says so, so that they inline into it (a GCC
// attribute; clang, for the fuzz build, goes without).
#if defined(__GNUC__) && !defined(__clang__)
#define NO_TRAPS __attribute__((optimize("no-trapping-math")))
#else
#define NO_TRAPS
#endif

// The steps of the chunk loops are built into each loop, once per vector width; left to itself the
// compiler would keep the larger ones out of line, built for the baseline only.
#define CHUNK_STEP inline __attribute__((always_inline)) NO_TRAPS

// Spelt with byte compares, which GCC builds as one maximum, one minimum and one subtraction.
CHUNK_STEP uint8_t difference(uint8_t x, uint8_t y)
{
    const uint8_t high = x > y ? x : y, low = x > y ? y : x;
    return uint8_t(high - low);
}

// Whether a sensitive pixel of the chunk differs from the background by quiet_below or more in
// some channel, and the largest difference of any channel of any pixel.
struct ChunkDifferences {
    bool loud;
    uint8_t largest;
};

CHUNK_STEP ChunkDifferences differences_of_chunk(
    const uint8_t *__restrict br, const uint8_t *__restrict bg, const uint8_t *__restrict bb,
    const uint8_t *__restrict cr, const uint8_t *__restrict cg, const uint8_t *__restrict cb,
    const uint8_t *__restrict mask, size_t n, uint8_t quiet_below)
{
    uint8_t loud = 0, largest = 0;
    for (size_t p = 0; p < n; ++p) {
        const uint8_t d = std::max(std::max(difference(br[p], cr[p]), difference(bg[p], cg[p])),
                                   difference(bb[p], cb[p]));
        loud |= uint8_t(mask[p] != 0) & uint8_t(d >= quiet_below);
        largest = std::max(largest, d);
    }
    return {loud != 0, largest};
}

// 0 or 1 where the sums of squares settle it, `undecided` elsewhere; returns whether any pixel is
// undecided. Every product and sum of bytes here is a whole number below 2^18, exact as a float;
// s is a squared length.
// Length test: |Nb - Nf| >= M exactly when D = |sb - sf| - M^2 >= 0 and D^2 >= 4 M^2 min(sb, sf);
// the float D^2 settles it only when clear of 4 M^2 min(sb, sf) by the margin (or that is 0),
// and off equality the true difference lies far from M, beyond the formula's rounding (1e-13);
// at equality both lengths are whole and the formula, exact then, decides.
// Angle test: ratio^2 = dot^2 / (sb sf), against the band above; inside it, the formula decides.
CHUNK_STEP bool chunk_classify_exactly_where_possible(
    const uint8_t *__restrict br, const uint8_t *__restrict bg, const uint8_t *__restrict bb,
    const uint8_t *__restrict cr, const uint8_t *__restrict cg, const uint8_t *__restrict cb,
    const uint8_t *__restrict mask, uint8_t *__restrict out, size_t n, const ChunkThresholds &k)
{
    uint8_t codes = 0;
    for (size_t p = 0; p < n; ++p) {
        const float b0 = br[p], b1 = bg[p], b2 = bb[p];
        const float c0 = cr[p], c1 = cg[p], c2 = cb[p];
        const float sb = b0 * b0 + b1 * b1 + b2 * b2;
        const float sf = c0 * c0 + c1 * c1 + c2 * c2;
        const float dot = b0 * c0 + b1 * c1 + b2 * c2;

        // Written without branches so that the loop runs on vectors.
        const float gap = (sb > sf ? sb - sf : sf - sb) - k.m_squared, g2 = gap * gap;
        const float bound = k.four_m_squared * (sb < sf ? sb : sf);
        const int32_t long_enough =
            int32_t(gap >= 0) & int32_t(g2 >= bound * (1 + chunk_length_margin));
        const int32_t too_short =
            int32_t(gap < 0) | int32_t(g2 < bound * (1 - chunk_length_margin));
        const int32_t by_length = long_enough + undecided * (1 - long_enough - too_short);

        const float x = dot * dot, y = sb * sf;
        const int32_t at_least_v = x < k.certainly_at_least_v * y;
        const int32_t below_v = x > k.certainly_below_v * y; // never together with at_least_v
        const int32_t by_angle = at_least_v + undecided * (1 - at_least_v - below_v);

        const int32_t angle_test = int32_t(sb >= k.t_squared) & int32_t(sf >= k.t_squared);
        const int32_t code = angle_test ? by_angle : by_length;
        const uint8_t kept = uint8_t(mask[p] != 0 ? code : 0);
        out[p] = kept;
        codes |= kept;
    }
    return (codes & undecided) != 0;
}

inline size_t next_undecided_in_chunk(const uint8_t *out, size_t from, size_t n)
{
    const void *hit = from < n ? std::memchr(out + from, undecided, n - from) : nullptr;
    return hit != nullptr ? size_t(static_cast<const uint8_t *>(hit) - out) : n;
}

// One chunk of n pixels, all of it; returns the chunk's largest channel difference.
CHUNK_STEP uint8_t classify_chunk(const uint8_t *br, const uint8_t *bg, const uint8_t *bb,
                                  const uint8_t *cr, const uint8_t *cg, const uint8_t *cb,
                                  const uint8_t *mask, uint8_t *out, size_t n,
                                  const ChunkThresholds &k)
{
    const ChunkDifferences chunk_differences =
        differences_of_chunk(br, bg, bb, cr, cg, cb, mask, n, k.quiet_below);
    if (!chunk_differences.loud) {
        std::memset(out, 0, n);
        return chunk_differences.largest;
    }
    if (chunk_classify_exactly_where_possible(br, bg, bb, cr, cg, cb, mask, out, n, k))
        for (size_t p = next_undecided_in_chunk(out, 0, n); p < n;
             p = next_undecided_in_chunk(out, p + 1, n))
            out[p] =
                chunk_classify_by_formula(br[p], bg[p], bb[p], cr[p], cg[p], cb[p], k.t, k.v, k.m);
    return chunk_differences.largest;
}

// One chunk classified in full before its background moves, so the classification meets the
// background as it was; the adaptation then finds the chunk's bytes still in the cache, and
// where its differences are small (as they are almost everywhere) moves by one level.
CHUNK_STEP void classify_and_adapt_chunk(uint8_t *br, uint8_t *bg, uint8_t *bb, const uint8_t *cr,
                                         const uint8_t *cg, const uint8_t *cb, const uint8_t *mask,
                                         uint8_t *out, size_t n, const ChunkThresholds &k,
                                         uint16_t percent)
{
    const uint8_t largest = classify_chunk(br, bg, bb, cr, cg, cb, mask, out, n, k);
    if (largest <= largest_unit_step_difference(percent)) {
        adapt_bytes_by_one(br, cr, n);
        adapt_bytes_by_one(bg, cg, n);
        adapt_bytes_by_one(bb, cb, n);
        return;
    }
    adapt_bytes(br, cr, n, percent);
    adapt_bytes(bg, cg, n, percent);
    adapt_bytes(bb, cb, n, percent);
}

VECTOR_CLONES NO_TRAPS void classify_and_adapt_frame(uint8_t *br, uint8_t *bg, uint8_t *bb,
                                                     const uint8_t *cr, const uint8_t *cg,
                                                     const uint8_t *cb, const uint8_t *mask,
                                                     uint8_t *out, size_t n,
                                                     const ChunkThresholds &k, uint16_t percent)
{
    size_t p = 0;
    for (; p + chunk <= n; p += chunk)
        classify_and_adapt_chunk(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p, out + p,
                                 chunk, k, percent);
    if (p < n)
        classify_and_adapt_chunk(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p, out + p,
                                 n - p, k, percent);
}

} // namespace

void previous_classify_and_adapt(uint32_t first_row, uint32_t end_row, double adaptation_percent)
{
    const size_t first = size_t(first_row) * larghezza, n = size_t(end_row - first_row) * larghezza;
    classify_and_adapt_frame(
        matrice_red_dello_sfondo_8bpp + first, matrice_green_dello_sfondo_8bpp + first,
        matrice_blue_dello_sfondo_8bpp + first, matrice_red_filtrata_8bpp + first,
        matrice_green_filtrata_8bpp + first, matrice_blue_filtrata_8bpp + first,
        matrice_grayscale_dei_pixel_sensibili_8bpp + first,
        matrice_grayscale_dei_pixel_intrusi_8bpp + first, n,
        chunk_thresholds_for(magnitudine_rgb_di_soglia, variazione_angolare_rgb_sospetta,
                             variazione_modulare_rgb_sospetta),
        uint16_t(adaptation_percent));
}
