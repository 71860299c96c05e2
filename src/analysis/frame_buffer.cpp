// The frame buffer and the pixel planes, plus the plane split and the insensitive-pixel marking.
// All storage is static and lives for the whole run; nothing here allocates.
#include "frame_buffer.h"

#include "vector_clones.h"

#include <algorithm>
#include <cstddef>

uint32_t altezza = 0;
uint32_t larghezza = 0;

uint8_t matrice_rgb_24bpp_originale[frame_buffer_size];
uint8_t matrice_red_8bpp[plane_size];
uint8_t matrice_green_8bpp[plane_size];
uint8_t matrice_blue_8bpp[plane_size];
uint8_t matrice_red_filtrata_8bpp[plane_size];
uint8_t matrice_green_filtrata_8bpp[plane_size];
uint8_t matrice_blue_filtrata_8bpp[plane_size];
uint8_t matrice_red_dello_sfondo_8bpp[plane_size];
uint8_t matrice_green_dello_sfondo_8bpp[plane_size];
uint8_t matrice_blue_dello_sfondo_8bpp[plane_size];
uint8_t matrice_grayscale_dei_pixel_sensibili_8bpp[plane_size];
uint8_t matrice_grayscale_dei_pixel_intrusi_8bpp[plane_size];
uint8_t matrice_grayscale_delle_masse_intruse_8bpp[plane_size];

namespace {

// Byte k of each pixel to plane k. The planes never overlap the frame buffer, which lets the
// compiler load whole vectors of pixels and shuffle their bytes apart.
VECTOR_CLONES void split(const uint8_t *__restrict rgb, uint8_t *__restrict red,
                         uint8_t *__restrict green, uint8_t *__restrict blue, size_t n)
{
    for (size_t p = 0; p < n; ++p) {
        red[p] = rgb[3 * p];
        green[p] = rgb[3 * p + 1];
        blue[p] = rgb[3 * p + 2];
    }
}

// ANDing bytes 1 and 2 with 0 (insensitive) or 0xFF (sensitive) is the same as clearing them
// only where the mask is 0, and without a branch the loop runs on vectors.
VECTOR_CLONES void mark(uint8_t *__restrict rgb, const uint8_t *__restrict sensibili, size_t n)
{
    for (size_t p = 0; p < n; ++p) {
        const uint8_t keep = sensibili[p] != 0 ? 0xFF : 0;
        rgb[3 * p + 1] &= keep;
        rgb[3 * p + 2] &= keep;
    }
}

VECTOR_CLONES uint8_t lowest(const uint8_t *__restrict bytes, size_t n)
{
    uint8_t low = 0xFF;
    for (size_t k = 0; k < n; ++k)
        low = std::min(low, bytes[k]);
    return low;
}

} // namespace

void Estrazione_Matrici_Red_Green_Blue_8bpp(const uint8_t *rgb, uint8_t *red, uint8_t *green,
                                            uint8_t *blue, uint32_t righe_della_immagine,
                                            uint32_t colonne_della_immagine)
{
    split(rgb, red, green, blue, size_t(righe_della_immagine) * colonne_della_immagine);
}

void Marcatura_Dei_Pixel_Non_Sensibili(uint8_t *rgb, const uint8_t *sensibili,
                                       uint32_t righe_della_immagine,
                                       uint32_t colonne_della_immagine)
{
    // A stretch whose mask bytes are all sensitive changes nothing: only reading its mask costs.
    constexpr size_t stretch = 512;
    const size_t n = size_t(righe_della_immagine) * colonne_della_immagine;
    for (size_t p = 0; p < n; p += stretch) {
        const size_t length = std::min(stretch, n - p);
        if (lowest(sensibili + p, length) == 0)
            mark(rgb + 3 * p, sensibili + p, length);
    }
}
