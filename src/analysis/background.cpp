// Background replacement and percentage adaptation, and the armed-frame counter that times the
// replacements.
#include "background.h"

#include "frame_buffer.h"
#include "parameters.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t numero_di_frames_attualmente_elaborati = 0;

namespace {

// Block by block: where no difference in a block exceeds the unit-step limit, every step is 1 or
// 0 and adapt_bytes_by_one gives the same bytes with less work; other blocks take the formula.
VECTOR_CLONES void adapt_plane(uint8_t *background, const uint8_t *current, size_t n,
                               uint16_t percent)
{
    if (percent == 0)
        return; // every step is ceil(0) = 0
    const AdaptBytes unit = AdaptBytes{} + uint8_t(largest_unit_step_difference(percent));
    size_t p = 0;
    for (; p + adapt_block <= n; p += adapt_block) {
        AdaptBytes b, high, largest = {};
        block_difference(background + p, current + p, b, high, largest);
        if (any_set(AdaptBytes(largest > unit)))
            adapt_bytes(background + p, current + p, adapt_block, percent);
        else
            block_by_one(background + p, current + p, b, high);
    }
    adapt_bytes(background + p, current + p, n - p, percent);
}

// Bytes of each plane the adaptation takes in turn: four cache lines.
constexpr uint32_t interleaved_bytes = 256;

// Any other percentage: the double formula itself, one step per difference.
void adapt_plane_by_formula(uint8_t *background, const uint8_t *current, uint32_t n, double percent)
{
    uint8_t step[256];
    for (uint32_t d = 0; d < 256; ++d)
        step[d] = uint8_t(std::ceil(double(d) * percent / 100.0)); // at most d, as percent <= 100
    for (uint32_t p = 0; p < n; ++p) {
        const uint8_t b = background[p], c = current[p];
        background[p] = b >= c ? uint8_t(b - step[b - c]) : uint8_t(b + step[c - b]);
    }
}

} // namespace

void Sostituzione_Del_Rettangolo_Di_Sfondo(
    uint8_t *matrice_red_di_output, uint8_t *matrice_green_di_output,
    uint8_t *matrice_blue_di_output, const uint8_t *matrice_red_di_input,
    const uint8_t *matrice_green_di_input, const uint8_t *matrice_blue_di_input,
    uint32_t righe_delle_matrici, uint32_t colonne_delle_matrici,
    uint32_t riga_minima_del_rettangolo, uint32_t riga_massima_del_rettangolo,
    uint32_t colonna_minima_del_rettangolo, uint32_t colonna_massima_del_rettangolo)
{
    const uint32_t rows = righe_delle_matrici, columns = colonne_delle_matrici;
    if (rows == 0 || columns == 0) // an empty frame's "last row" would be 2^32 - 1
        return;
    const uint32_t top = riga_minima_del_rettangolo;
    const uint32_t bottom = std::min(riga_massima_del_rettangolo, rows - 1);
    const uint32_t left = colonna_minima_del_rettangolo;
    const uint32_t right = std::min(colonna_massima_del_rettangolo, columns - 1);
    if (top > bottom || left > right)
        return;

    uint8_t *const out[3] = {matrice_red_di_output, matrice_green_di_output,
                             matrice_blue_di_output};
    const uint8_t *const in[3] = {matrice_red_di_input, matrice_green_di_input,
                                  matrice_blue_di_input};
    const uint32_t width = right - left + 1;
    for (int k = 0; k < 3; ++k) {
        if (width == columns) { // whole rows lie back to back
            std::memcpy(out[k] + top * columns, in[k] + top * columns,
                        size_t(bottom - top + 1) * columns);
            continue;
        }
        for (uint32_t i = top; i <= bottom; ++i)
            std::memcpy(out[k] + i * columns + left, in[k] + i * columns + left, width);
    }
}

void Adeguamento_Dello_Sfondo(uint8_t *matrice_red_dello_sfondo,
                              uint8_t *matrice_green_dello_sfondo,
                              uint8_t *matrice_blue_dello_sfondo,
                              const uint8_t *matrice_red_corrente,
                              const uint8_t *matrice_green_corrente,
                              const uint8_t *matrice_blue_corrente, uint32_t righe_delle_matrici,
                              uint32_t colonne_delle_matrici, double percentuale_di_adeguamento)
{
    const uint32_t n = righe_delle_matrici * colonne_delle_matrici;
    // Beyond 100 % a byte would overshoot the current byte and wrap; below 0 it would move away.
    double percent = percentuale_di_adeguamento;
    if (!(percent >= 0.0))
        percent = 0.0;
    percent = std::min(percent, 100.0);

    uint8_t *const background[3] = {matrice_red_dello_sfondo, matrice_green_dello_sfondo,
                                    matrice_blue_dello_sfondo};
    const uint8_t *const current[3] = {matrice_red_corrente, matrice_green_corrente,
                                       matrice_blue_corrente};
    // The three planes go forward together, a few cache lines of each in turn: a frame that
    // comes from memory then streams six planes at once rather than two, which keeps more loads
    // in flight. Each byte depends only on its own pair, so any order gives the same bytes.
    const bool whole_percent = percent == std::floor(percent);
    for (uint32_t p = 0; p < n; p += interleaved_bytes) {
        const uint32_t length = std::min(interleaved_bytes, n - p);
        for (int k = 0; k < 3; ++k) {
            if (whole_percent)
                adapt_plane(background[k] + p, current[k] + p, length, uint16_t(percent));
            else
                adapt_plane_by_formula(background[k] + p, current[k] + p, length, percent);
        }
    }
}

std::optional<double> adaptation_percent_of_mode()
{
    const uint32_t code = sostituzione_oppure_aggiornamento_dello_sfondo;
    if (code < 1 || code > background_mode_count || background_modes[code - 1].replace)
        return std::nullopt;
    return double(background_modes[code - 1].amount);
}

void Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(uint8_t masse_intruse_presenti)
{
    const uint32_t code = sostituzione_oppure_aggiornamento_dello_sfondo;
    if (code < 1 || code > background_mode_count)
        return; // any other mode leaves the background as it is
    const BackgroundMode &mode = background_modes[code - 1];
    if (mode.replace) {
        // Counted in 64 bits so that no stored frame rate can wrap the period.
        const uint64_t period = uint64_t(frames_per_secondo) * mode.amount;
        const uint64_t counted = numero_di_frames_attualmente_elaborati;
        if (counted < period)
            return;
        if (masse_intruse_presenti != 0 && counted < 2 * period)
            return; // wait for the masses to leave, up to twice the period
        numero_di_frames_attualmente_elaborati = 0;
        Sostituzione_Del_Rettangolo_Di_Sfondo(
            matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
            matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
            matrice_blue_filtrata_8bpp, altezza, larghezza, 0, altezza - 1, 0, larghezza - 1);
    } else {
        Adeguamento_Dello_Sfondo(matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
                                 matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp,
                                 matrice_green_filtrata_8bpp, matrice_blue_filtrata_8bpp, altezza,
                                 larghezza, double(mode.amount));
    }
}
