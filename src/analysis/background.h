// Background model: replaced by the filtered frame once a period of armed frames has passed
// (later while masses are present), or moved towards it by a percentage on every armed frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// Armed frames since the last replacement or the last disarmed frame. The frame cycle sets it
// to 0 on disarmed frames and adds 1 at the start of each armed frame; a replacement resets it.
extern uint32_t numero_di_frames_attualmente_elaborati;

// Once per armed frame: the mode (1-10 replace, 11-18 adapt) decides; other modes change nothing.
// A due replacement waits, up to twice its period, while the frame has intruding masses.
void Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(uint8_t masse_intruse_presenti);

// The percentage by which the current mode moves the background on every armed frame; none when
// it replaces the background or leaves it as it is.
std::optional<double> adaptation_percent_of_mode();

// Copies the rectangle (inclusive bounds) of the three input planes into the three output
// planes. Bounds beyond the planes are cut back to them.
void Sostituzione_Del_Rettangolo_Di_Sfondo(
    uint8_t *matrice_red_di_output, uint8_t *matrice_green_di_output,
    uint8_t *matrice_blue_di_output, const uint8_t *matrice_red_di_input,
    const uint8_t *matrice_green_di_input, const uint8_t *matrice_blue_di_input,
    uint32_t righe_delle_matrici, uint32_t colonne_delle_matrici,
    uint32_t riga_minima_del_rettangolo, uint32_t riga_massima_del_rettangolo,
    uint32_t colonna_minima_del_rettangolo, uint32_t colonna_massima_del_rettangolo);

// Moves every background byte towards the current byte by ceil(difference x P / 100.0), never
// past it. P is taken within 0 ... 100.
void Adeguamento_Dello_Sfondo(uint8_t *matrice_red_dello_sfondo,
                              uint8_t *matrice_green_dello_sfondo,
                              uint8_t *matrice_blue_dello_sfondo,
                              const uint8_t *matrice_red_corrente,
                              const uint8_t *matrice_green_corrente,
                              const uint8_t *matrice_blue_corrente, uint32_t righe_delle_matrici,
                              uint32_t colonne_delle_matrici, double percentuale_di_adeguamento);

// Adeguamento_Dello_Sfondo for a whole P in 0 ... 100 over n bytes of one plane.
// For whole d in 0 ... 255, ceil(d * P / 100.0) is (d * P + 99) / 100: d * P is exact, and a
// quotient that is not whole lies at least 0.01 from the next integer. x / 100 is
// (x * 41,944) >> 22 for every x <= 25,599 (41,944 x 100 exceeds 2^22 by 96, and x * 96 < 2^22):
// the high half of a 16-bit product shifted by 6, one vector instruction.
inline void adapt_bytes(uint8_t *__restrict background, const uint8_t *__restrict current, size_t n,
                        uint16_t percent)
{
    for (size_t p = 0; p < n; ++p) {
        const uint8_t b = background[p], c = current[p];
        const uint8_t high = b > c ? b : c, d = uint8_t(high - (b > c ? c : b));
        const uint16_t x = uint16_t(d * percent + 99);
        const auto step = uint8_t(uint16_t((uint32_t(x) * 41944u) >> 16) >> 6);
        background[p] = uint8_t(high == b ? b - step : b + step);
    }
}

// The largest difference whose step at P is exactly 1 (d x P <= 100 for d >= 1); -1 at P = 0.
constexpr int largest_unit_step_difference(uint16_t percent)
{
    return percent == 0 ? -1 : 100 / percent;
}

// adapt_bytes where no difference exceeds largest_unit_step_difference(P): every step is then 1,
// or 0 for equal bytes, so the background byte moves one level towards the current byte.
inline void adapt_bytes_by_one(uint8_t *__restrict background, const uint8_t *__restrict current,
                               size_t n)
{
    for (size_t p = 0; p < n; ++p) {
        const uint8_t b = background[p], c = current[p], high = std::max(b, c);
        background[p] = uint8_t(b + (c == high) - (b == high)); // equal bytes: + 1 - 1
    }
}

// The bytes a plane's adaptation, and the armed pass, take at once in their common case: one
// vector, 32 lanes.
constexpr size_t adapt_block = 32;
typedef uint8_t AdaptBytes __attribute__((vector_size(adapt_block)));

// Whether any lane is non-zero: the vector's four words ORed together.
inline bool any_set(const AdaptBytes &v)
{
    uint64_t w[adapt_block / 8];
    std::memcpy(w, &v, sizeof w);
    return ((w[0] | w[1]) | (w[2] | w[3])) != 0;
}

// One plane's bytes of a block: the larger of each pair, and the largest difference so far.
inline void block_difference(const uint8_t *background, const uint8_t *current, AdaptBytes &b,
                             AdaptBytes &high, AdaptBytes &largest)
{
    AdaptBytes c;
    std::memcpy(&b, background, adapt_block);
    std::memcpy(&c, current, adapt_block);
    const AdaptBytes low = b > c ? c : b;
    high = b > c ? b : c;
    largest = largest > high - low ? largest : high - low;
}

// adapt_bytes_by_one on a block: +1 where the current byte is the larger, -1 where the
// background's is, both for equal bytes; a comparison gives all bits set (-1) where it holds.
inline void block_by_one(uint8_t *background, const uint8_t *current, const AdaptBytes &b,
                         const AdaptBytes &high)
{
    AdaptBytes c;
    std::memcpy(&c, current, adapt_block);
    const AdaptBytes moved = b - AdaptBytes(c == high) + AdaptBytes(b == high);
    std::memcpy(background, &moved, adapt_block);
}
