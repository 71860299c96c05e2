// Intruding pixels chunk by chunk: a chunk whose sensitive pixels all stay close to the
// background is all 0 after one byte test per pixel; in the others, sums of squares of the bytes
// settle almost every pixel exactly, and the few they cannot settle get the formula itself. In
// the armed frame each chunk's background then adapts at once, while the chunk is in the cache;
// there a block of 32 pixels whose differences are all small (almost every block) is tested,
// classified and adapted in registers, one vector per plane, in one go.
#include "intruding_pixels.h"

#include "background.h"
#include "frame_buffer.h"
#include "parameters.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

double Norma_Euclidea_Del_Vettore(double prima_componente_del_vettore,
                                  double seconda_componente_del_vettore,
                                  double terza_componente_del_vettore)
{
    return std::sqrt((prima_componente_del_vettore * prima_componente_del_vettore +
                      seconda_componente_del_vettore * seconda_componente_del_vettore) +
                     terza_componente_del_vettore * terza_componente_del_vettore);
}

double Angolo_In_Gradi_Tra_Due_Vettori(double prima_componente_del_primo_vettore,
                                       double seconda_componente_del_primo_vettore,
                                       double terza_componente_del_primo_vettore,
                                       double prima_componente_del_secondo_vettore,
                                       double seconda_componente_del_secondo_vettore,
                                       double terza_componente_del_secondo_vettore)
{
    const double a1 = prima_componente_del_primo_vettore, a2 = seconda_componente_del_primo_vettore,
                 a3 = terza_componente_del_primo_vettore;
    const double b1 = prima_componente_del_secondo_vettore,
                 b2 = seconda_componente_del_secondo_vettore,
                 b3 = terza_componente_del_secondo_vettore;
    const double dot = (a1 * b1 + a2 * b2) + a3 * b3;
    const double la = Norma_Euclidea_Del_Vettore(a1, a2, a3);
    const double lb = Norma_Euclidea_Del_Vettore(b1, b2, b3);
    const double ratio = dot / (la * lb);
    return std::acos(ratio) * 180.0 / 3.1416;
}

namespace {

constexpr uint8_t undecided = 2; // left by the exact pass for the formula

// No vector of bytes is 442 long (the longest is 441.67...), so larger T or M act like 442.
constexpr uint32_t beyond_any_length = 442;

// Pixels settled together by the quiet test: a few vectors' worth, so a moving object costs the
// exact pass only around itself.
constexpr size_t chunk = 64;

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
    float t_squared; // a length reaches T exactly when its square reaches T^2
    float m_squared;
    float four_m_squared;
    float certainly_at_least_v; // ratio^2 below this: the angle is at least V
    float certainly_below_v;    // ratio^2 above this: the angle is below V
    uint8_t quiet_below;        // every channel this close to the background's: the pixel is 0
    bool angles;                // whether any pair of byte vectors can reach the angle test
    double t, v, m;             // for the formula
};

// Float products here round at most four times by 2^-24 each: a margin of 2^-20 (lengths) or
// 1e-5 (ratios, never above 1) covers them many times over.
constexpr float length_margin = 1.0f / (1 << 20);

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

Thresholds thresholds_for(uint32_t t, uint32_t v, uint32_t m)
{
    Thresholds k{};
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
    k.angles = t < beyond_any_length;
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

// What one pass over a chunk's bytes tells: `loud` when a sensitive pixel differs from the
// background by quiet_below or more in some channel, `large` when some channel of some pixel
// differs by more than unit_limit. Flags are ORed over the chunk, so one reduction serves both.
constexpr uint8_t loud = 1, large = 2;

CHUNK_STEP uint8_t flags_of_chunk(const uint8_t *__restrict br, const uint8_t *__restrict bg,
                                  const uint8_t *__restrict bb, const uint8_t *__restrict cr,
                                  const uint8_t *__restrict cg, const uint8_t *__restrict cb,
                                  const uint8_t *__restrict mask, size_t n, uint8_t quiet_below,
                                  uint8_t unit_limit)
{
    uint8_t flags = 0;
    for (size_t p = 0; p < n; ++p) {
        const uint8_t d = std::max(std::max(difference(br[p], cr[p]), difference(bg[p], cg[p])),
                                   difference(bb[p], cb[p]));
        flags |= uint8_t(uint8_t(mask[p] != 0) & uint8_t(d >= quiet_below)) |
                 uint8_t(d > unit_limit ? large : 0);
    }
    return flags;
}

// 0 or 1 where the sums of squares settle it, `undecided` elsewhere; returns whether any pixel is
// undecided. Every product and sum of bytes here is a whole number below 2^18, exact as a float;
// s is a squared length.
// Length test: |Nb - Nf| >= M exactly when D = |sb - sf| - M^2 >= 0 and D^2 >= 4 M^2 min(sb, sf);
// the float D^2 settles it only when clear of 4 M^2 min(sb, sf) by the margin (or that is 0),
// and off equality the true difference lies far from M, beyond the formula's rounding (1e-13);
// at equality both lengths are whole and the formula, exact then, decides.
// Angle test: ratio^2 = dot^2 / (sb sf), against the band above; inside it, the formula decides.
template <bool angles>
CHUNK_STEP bool classify_exactly_where_possible(
    const uint8_t *__restrict br, const uint8_t *__restrict bg, const uint8_t *__restrict bb,
    const uint8_t *__restrict cr, const uint8_t *__restrict cg, const uint8_t *__restrict cb,
    const uint8_t *__restrict mask, uint8_t *__restrict out, size_t n, const Thresholds &k)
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
        const int32_t long_enough = int32_t(gap >= 0) & int32_t(g2 >= bound * (1 + length_margin));
        const int32_t too_short = int32_t(gap < 0) | int32_t(g2 < bound * (1 - length_margin));
        const int32_t by_length = long_enough + undecided * (1 - long_enough - too_short);

        const float x = dot * dot, y = sb * sf;
        const int32_t at_least_v = x < k.certainly_at_least_v * y;
        const int32_t below_v = x > k.certainly_below_v * y; // never together with at_least_v
        const int32_t by_angle = at_least_v + undecided * (1 - at_least_v - below_v);

        const int32_t angle_test = int32_t(sb >= k.t_squared) & int32_t(sf >= k.t_squared);
        const int32_t code = angles && angle_test ? by_angle : by_length;
        const uint8_t kept = uint8_t(mask[p] != 0 ? code : 0);
        out[p] = kept;
        codes |= kept;
    }
    return (codes & undecided) != 0;
}

inline size_t next_undecided(const uint8_t *out, size_t from, size_t n)
{
    const void *hit = from < n ? std::memchr(out + from, undecided, n - from) : nullptr;
    return hit != nullptr ? size_t(static_cast<const uint8_t *>(hit) - out) : n;
}

// The exact pass over one chunk, then the formula where that leaves a pixel undecided. Without
// any pair long enough for the angle test (T beyond every length), the pass leaves it out.
CHUNK_STEP void classify_chunk_exactly(const uint8_t *br, const uint8_t *bg, const uint8_t *bb,
                                       const uint8_t *cr, const uint8_t *cg, const uint8_t *cb,
                                       const uint8_t *mask, uint8_t *out, size_t n,
                                       const Thresholds &k)
{
    const bool undecided_left =
        k.angles ? classify_exactly_where_possible<true>(br, bg, bb, cr, cg, cb, mask, out, n, k)
                 : classify_exactly_where_possible<false>(br, bg, bb, cr, cg, cb, mask, out, n, k);
    if (undecided_left)
        for (size_t p = next_undecided(out, 0, n); p < n; p = next_undecided(out, p + 1, n))
            out[p] = classify_by_formula(br[p], bg[p], bb[p], cr[p], cg[p], cb[p], k.t, k.v, k.m);
}

// One chunk of n pixels, all of it; returns the chunk's flags.
CHUNK_STEP uint8_t classify_chunk(const uint8_t *br, const uint8_t *bg, const uint8_t *bb,
                                  const uint8_t *cr, const uint8_t *cg, const uint8_t *cb,
                                  const uint8_t *mask, uint8_t *out, size_t n, const Thresholds &k,
                                  uint8_t unit_limit = 255)
{
    const uint8_t flags =
        flags_of_chunk(br, bg, bb, cr, cg, cb, mask, n, k.quiet_below, unit_limit);
    if ((flags & loud) == 0)
        std::memset(out, 0, n);
    else
        classify_chunk_exactly(br, bg, bb, cr, cg, cb, mask, out, n, k);
    return flags;
}

VECTOR_CLONES NO_TRAPS void classify_frame(const uint8_t *br, const uint8_t *bg, const uint8_t *bb,
                                           const uint8_t *cr, const uint8_t *cg, const uint8_t *cb,
                                           const uint8_t *mask, uint8_t *out, size_t n,
                                           const Thresholds &k)
{
    size_t p = 0;
    for (; p + chunk <= n; p += chunk)
        classify_chunk(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p, out + p, chunk, k);
    if (p < n)
        classify_chunk(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p, out + p, n - p, k);
}

// One chunk classified in full before its background moves, so the classification meets the
// background as it was; the adaptation then finds the chunk's bytes still in the cache, and
// where its differences are small (as they are almost everywhere) moves by one level.
CHUNK_STEP void classify_and_adapt_chunk(uint8_t *br, uint8_t *bg, uint8_t *bb, const uint8_t *cr,
                                         const uint8_t *cg, const uint8_t *cb, const uint8_t *mask,
                                         uint8_t *out, size_t n, const Thresholds &k,
                                         uint16_t percent, uint8_t unit_limit)
{
    const uint8_t flags = classify_chunk(br, bg, bb, cr, cg, cb, mask, out, n, k, unit_limit);
    if ((flags & large) == 0) {
        adapt_bytes_by_one(br, cr, n);
        adapt_bytes_by_one(bg, cg, n);
        adapt_bytes_by_one(bb, cb, n);
        return;
    }
    adapt_bytes(br, cr, n, percent);
    adapt_bytes(bg, cg, n, percent);
    adapt_bytes(bb, cb, n, percent);
}

// Pixels the armed pass takes at once in its common case, as one vector of each plane's bytes.
constexpr size_t block = adapt_block;
using Bytes = AdaptBytes;

// The common case of classify_and_adapt_chunk over one block, in registers: when no sensitive
// pixel is loud and no difference exceeds unit_limit, the output is all 0 and each background
// byte moves by one level towards the current byte, as that function would give. Returns false,
// having written nothing, for any other block.
CHUNK_STEP bool classify_and_adapt_quiet_block(uint8_t *br, uint8_t *bg, uint8_t *bb,
                                               const uint8_t *cr, const uint8_t *cg,
                                               const uint8_t *cb, const uint8_t *mask, uint8_t *out,
                                               uint8_t quiet_below, uint8_t unit_limit)
{
    Bytes b0, b1, b2, high0, high1, high2, largest = {}, m;
    block_difference(br, cr, b0, high0, largest);
    block_difference(bg, cg, b1, high1, largest);
    block_difference(bb, cb, b2, high2, largest);
    std::memcpy(&m, mask, block);
    const Bytes zero = {}, quiet = zero + quiet_below, unit = zero + unit_limit;
    const Bytes flags = Bytes((m != zero) & (largest >= quiet)) | Bytes(largest > unit);
    if (any_set(flags))
        return false;
    block_by_one(br, cr, b0, high0);
    block_by_one(bg, cg, b1, high1);
    block_by_one(bb, cb, b2, high2);
    std::memset(out, 0, block);
    return true;
}

// Any other block, and the frame's last few pixels: out of line, as they are few. A whole block
// has its length fixed, so that its loops unroll.
VECTOR_CLONES NO_TRAPS __attribute__((noinline)) void
classify_and_adapt_block(uint8_t *br, uint8_t *bg, uint8_t *bb, const uint8_t *cr,
                         const uint8_t *cg, const uint8_t *cb, const uint8_t *mask, uint8_t *out,
                         const Thresholds &k, uint16_t percent, uint8_t unit_limit)
{
    classify_and_adapt_chunk(br, bg, bb, cr, cg, cb, mask, out, block, k, percent, unit_limit);
}

VECTOR_CLONES NO_TRAPS __attribute__((noinline)) void
classify_and_adapt_pixels(uint8_t *br, uint8_t *bg, uint8_t *bb, const uint8_t *cr,
                          const uint8_t *cg, const uint8_t *cb, const uint8_t *mask, uint8_t *out,
                          size_t n, const Thresholds &k, uint16_t percent, uint8_t unit_limit)
{
    classify_and_adapt_chunk(br, bg, bb, cr, cg, cb, mask, out, n, k, percent, unit_limit);
}

VECTOR_CLONES NO_TRAPS void classify_and_adapt_frame(uint8_t *br, uint8_t *bg, uint8_t *bb,
                                                     const uint8_t *cr, const uint8_t *cg,
                                                     const uint8_t *cb, const uint8_t *mask,
                                                     uint8_t *out, size_t n, const Thresholds &k,
                                                     uint16_t percent)
{
    // Differences up to this many levels move a byte by exactly one (percent >= 1 here).
    const auto unit_limit = uint8_t(largest_unit_step_difference(percent));
    size_t p = 0;
    for (; p + block <= n; p += block)
        if (!classify_and_adapt_quiet_block(br + p, bg + p, bb + p, cr + p, cg + p, cb + p,
                                            mask + p, out + p, k.quiet_below, unit_limit))
            classify_and_adapt_block(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p,
                                     out + p, k, percent, unit_limit);
    if (p < n)
        classify_and_adapt_pixels(br + p, bg + p, bb + p, cr + p, cg + p, cb + p, mask + p, out + p,
                                  n - p, k, percent, unit_limit);
}

} // namespace

void Individuazione_Dei_Pixel_Intrusi(
    const uint8_t *matrice_red_dello_sfondo, const uint8_t *matrice_green_dello_sfondo,
    const uint8_t *matrice_blue_dello_sfondo, const uint8_t *matrice_red_filtrata,
    const uint8_t *matrice_green_filtrata, const uint8_t *matrice_blue_filtrata,
    const uint8_t *matrice_grayscale_dei_pixel_sensibili,
    uint8_t *matrice_grayscale_dei_pixel_intrusi, uint32_t righe_delle_matrici,
    uint32_t colonne_delle_matrici, uint32_t magnitudine_rgb_di_soglia,
    uint32_t variazione_angolare_rgb_sospetta, uint32_t variazione_modulare_rgb_sospetta)
{
    classify_frame(matrice_red_dello_sfondo, matrice_green_dello_sfondo, matrice_blue_dello_sfondo,
                   matrice_red_filtrata, matrice_green_filtrata, matrice_blue_filtrata,
                   matrice_grayscale_dei_pixel_sensibili, matrice_grayscale_dei_pixel_intrusi,
                   size_t(righe_delle_matrici) * colonne_delle_matrici,
                   thresholds_for(magnitudine_rgb_di_soglia, variazione_angolare_rgb_sospetta,
                                  variazione_modulare_rgb_sospetta));
}

void classify_and_adapt_rows(uint32_t first_row, uint32_t end_row,
                             std::optional<double> adaptation_percent,
                             const uint8_t *const *smoothed)
{
    end_row = std::min(end_row, altezza);
    if (first_row >= end_row)
        return;
    const size_t first = size_t(first_row) * larghezza, n = size_t(end_row - first_row) * larghezza;
    uint8_t *const br = matrice_red_dello_sfondo_8bpp + first;
    uint8_t *const bg = matrice_green_dello_sfondo_8bpp + first;
    uint8_t *const bb = matrice_blue_dello_sfondo_8bpp + first;
    const uint8_t *const cr = smoothed != nullptr ? smoothed[0] : matrice_red_filtrata_8bpp + first;
    const uint8_t *const cg =
        smoothed != nullptr ? smoothed[1] : matrice_green_filtrata_8bpp + first;
    const uint8_t *const cb =
        smoothed != nullptr ? smoothed[2] : matrice_blue_filtrata_8bpp + first;
    const uint8_t *const mask = matrice_grayscale_dei_pixel_sensibili_8bpp + first;
    uint8_t *const out = matrice_grayscale_dei_pixel_intrusi_8bpp + first;
    const Thresholds k = thresholds_for(magnitudine_rgb_di_soglia, variazione_angolare_rgb_sospetta,
                                        variazione_modulare_rgb_sospetta);

    const double percent = adaptation_percent.value_or(-1.0);
    if (percent == 0.0) { // every step is ceil(0) = 0: the background stays as it is
        classify_frame(br, bg, bb, cr, cg, cb, mask, out, n, k);
        return;
    }
    if (percent > 0.0 && percent <= 100.0 && percent == std::floor(percent)) {
        classify_and_adapt_frame(br, bg, bb, cr, cg, cb, mask, out, n, k, uint16_t(percent));
        return;
    }
    classify_frame(br, bg, bb, cr, cg, cb, mask, out, n, k);
    if (adaptation_percent) // a percentage that is not whole, or out of range: the formula's path
        Adeguamento_Dello_Sfondo(br, bg, bb, cr, cg, cb, end_row - first_row, larghezza,
                                 *adaptation_percent);
}
