// Armed and disarmed frames on small pictures, with the settings, the sizes, the pictures and
// the mask all taken from the input. After every frame: labels run 1 to the mass count, each
// mass's pixel count and box match the label plane and lie inside the frame, tracking values are
// 1 to 999999 or a rejection code, no byte past the frame changed in any buffer or plane, and
// after a disarmed frame the background is the picture smoothed.
#include "background.h"
#include "box_filter.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "fuzz_input.h"
#include "mass_labelling.h"
#include "parameters.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t largest_rows = 48;
constexpr uint32_t largest_columns = 64;
constexpr int most_frames = 24;
// Bytes after the used part of each buffer that must keep their guard value; a row of the wrong
// length or a missed bound lands here long before it leaves the plane.
constexpr size_t margin = 8192;
constexpr uint8_t guard = 0xA7;

uint8_t *const planes[] = {
    matrice_red_8bpp,
    matrice_green_8bpp,
    matrice_blue_8bpp,
    matrice_red_filtrata_8bpp,
    matrice_green_filtrata_8bpp,
    matrice_blue_filtrata_8bpp,
    matrice_red_dello_sfondo_8bpp,
    matrice_green_dello_sfondo_8bpp,
    matrice_blue_dello_sfondo_8bpp,
    matrice_grayscale_dei_pixel_sensibili_8bpp,
    matrice_grayscale_dei_pixel_intrusi_8bpp,
    matrice_grayscale_delle_masse_intruse_8bpp,
};

// A list item's value or, for odd selectors and settings without a list, any 32-bit value.
uint32_t setting_from(FuzzInput &in, const ParameterSlot &slot)
{
    if ((in.byte() & 1) != 0 || slot.allowed.empty())
        return in.u32();
    return slot.allowed[in.byte() % slot.allowed.size()];
}

// The settings go through the file reader, as at start-up.
void read_settings(FuzzInput &in)
{
    static MemoryFile file;
    uint8_t bytes[parameter_file_size] = {};
    for (const ParameterSlot &slot : parameter_slots) {
        const uint32_t v = setting_from(in, slot);
        for (uint32_t b = 0; b < 4; ++b)
            bytes[slot.file_offset + b] = uint8_t(v >> (8 * b));
    }
    Lettura_Dei_Parametri(file.write(bytes, sizeof bytes));
}

void set_guards(size_t n)
{
    for (uint8_t *plane : planes)
        std::memset(plane + n, guard, margin);
    std::memset(matrice_rgb_24bpp_originale + 3 * n, guard, 3 * margin);
}

// memcmp against a block of guard bytes: a byte-by-byte loop would be traced on every compare.
void check_guards(size_t n)
{
    static const std::vector<uint8_t> guards(3 * margin, guard);
    for (uint8_t *plane : planes)
        FUZZ_CHECK(std::memcmp(plane + n, guards.data(), margin) == 0);
    FUZZ_CHECK(std::memcmp(matrice_rgb_24bpp_originale + 3 * n, guards.data(), 3 * margin) == 0);
    // Only the labelling draws in the mass plane, and it clears no more than it drew: guard bytes
    // left there would stand in a later, larger frame as labels it never drew.
    std::memset(matrice_grayscale_delle_masse_intruse_8bpp + n, 0, margin);
}

void check_masses(size_t n)
{
    const uint32_t count = enumerazione_delle_masse_intruse_corrente;
    FUZZ_CHECK(count <= max_masses);
    std::vector<uint32_t> pixels(mass_table_size, 0);
    std::vector<uint32_t> top(mass_table_size, altezza), bottom(mass_table_size, 0);
    std::vector<uint32_t> left(mass_table_size, larghezza), right(mass_table_size, 0);
    for (size_t p = 0; p < n; ++p) {
        const uint8_t label = matrice_grayscale_delle_masse_intruse_8bpp[p];
        FUZZ_CHECK(label <= count);
        const uint32_t r = uint32_t(p / larghezza), c = uint32_t(p % larghezza);
        ++pixels[label];
        top[label] = std::min(top[label], r);
        bottom[label] = std::max(bottom[label], r);
        left[label] = std::min(left[label], c);
        right[label] = std::max(right[label], c);
    }
    for (uint32_t m = 1; m <= count; ++m) {
        FUZZ_CHECK(pixels[m] > 0);
        FUZZ_CHECK(estensione_della_massa_intrusa_corrente[m] == pixels[m]);
        FUZZ_CHECK(riga_minima_della_massa_intrusa_corrente[m] == top[m]);
        FUZZ_CHECK(riga_massima_della_massa_intrusa_corrente[m] == bottom[m]);
        FUZZ_CHECK(colonna_minima_della_massa_intrusa_corrente[m] == left[m]);
        FUZZ_CHECK(colonna_massima_della_massa_intrusa_corrente[m] == right[m]);
        FUZZ_CHECK(bottom[m] < altezza && right[m] < larghezza);
        const double row = riga_del_baricentro_della_massa_intrusa_corrente[m];
        const double column = colonna_del_baricentro_della_massa_intrusa_corrente[m];
        FUZZ_CHECK(row >= top[m] && row <= bottom[m] && column >= left[m] && column <= right[m]);
        const uint32_t tracking = tracciamento_della_massa_intrusa_corrente[m];
        FUZZ_CHECK((tracking >= 1 && tracking <= max_tracking_count) ||
                   tracking == rejected_size_and_density || tracking == rejected_density ||
                   tracking == rejected_size);
    }
    FUZZ_CHECK(enumerazione_delle_masse_intruse_archivio == count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    read_settings(in);
    // Every input starts as a program just started: no background of any size the input can
    // give (a disarmed frame one column wider than the widest), nothing tracked.
    altezza = 1;
    larghezza = largest_columns + 1;
    analyse_disarmed_frame();
    enumerazione_delle_masse_intruse_archivio = 0;
    altezza = 1 + in.byte() % largest_rows;
    larghezza = 1 + in.byte() % largest_columns;
    std::memset(matrice_rgb_24bpp_originale, 0x80, 3 * size_t(largest_rows) * largest_columns);
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 1,
                size_t(largest_rows) * largest_columns);

    for (int frame = 0; frame < most_frames && !in.empty(); ++frame) {
        const uint8_t step = in.byte();
        const bool armed = (step & 1) != 0;
        if ((step & 2) != 0) { // the camera changes its picture size
            altezza = 1 + in.byte() % largest_rows;
            larghezza = 1 + in.byte() % largest_columns;
        }
        const size_t n = size_t(altezza) * larghezza;
        if ((step & 4) != 0) // a new picture, as far as the input reaches
            in.take(matrice_rgb_24bpp_originale, 3 * n);
        if ((step & 8) != 0) { // something of one colour somewhere in the picture
            const uint32_t r0 = in.byte() % altezza, c0 = in.byte() % larghezza;
            const uint32_t h = 1 + in.byte() % altezza, w = 1 + in.byte() % larghezza;
            const uint8_t colour[3] = {in.byte(), in.byte(), in.byte()};
            for (uint32_t r = r0; r < std::min(altezza, r0 + h); ++r)
                for (uint32_t c = c0; c < std::min(larghezza, c0 + w); ++c)
                    std::memcpy(matrice_rgb_24bpp_originale + 3 * (size_t(r) * larghezza + c),
                                colour, 3);
        }
        if ((step & 16) != 0) { // the operator edits the mask
            const uint8_t kind = in.byte() % 3;
            if (kind < 2)
                std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, kind, n);
            else
                in.take(matrice_grayscale_dei_pixel_sensibili_8bpp, n);
        }
        if ((step & 32) != 0 && !armed) { // the operator picks another list item
            const ParameterSlot &slot = parameter_slots[in.byte() % parameter_count];
            if (!slot.allowed.empty())
                *slot.value = slot.allowed[in.byte() % slot.allowed.size()];
        }

        set_guards(n);
        // The picture as it came: a disarmed frame marks the frame buffer after learning from it.
        std::vector<uint8_t> picture;
        if (!armed)
            picture.assign(matrice_rgb_24bpp_originale, matrice_rgb_24bpp_originale + 3 * n);
        if (armed) {
            analyse_armed_frame(nullptr);
            check_masses(n);
        } else {
            analyse_disarmed_frame();
        }
        check_guards(n);
        if (!armed) { // the background is that picture smoothed, plane by plane
            Estrazione_Matrici_Red_Green_Blue_8bpp(picture.data(), matrice_red_8bpp,
                                                   matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                                   larghezza);
            smooth_colour_planes(raggio_della_filtrazione_immagine);
            FUZZ_CHECK(
                std::memcmp(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n) == 0 &&
                std::memcmp(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n) == 0 &&
                std::memcmp(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n) == 0);
        }
    }
    return 0;
}
