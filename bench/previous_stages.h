// The plane split, the marking, the box filter and the classification as they were before their
// vector versions, the box filter's vector path for narrow windows as it was before the row-by-row
// smoothing (sums of doubling runs), its band path for wide windows as it was before the one pass
// transposed the frame rows straight into the planes' lanes and the means went two rows at a time,
// the classification with the adaptation in 64-pixel chunks as it was before the quiet blocks,
// the adaptation on its own as it was before its blocks, and the latest image's file put in place
// by renaming over the old one.
#pragma once

#include <cstddef>
#include <cstdint>

void previous_split(const uint8_t *rgb, uint8_t *red, uint8_t *green, uint8_t *blue, uint32_t rows,
                    uint32_t columns);
void previous_mark(uint8_t *rgb, const uint8_t *sensibili, uint32_t rows, uint32_t columns);
void previous_box_filter(const uint8_t *matrice_da_filtrare, uint8_t *matrice_filtrata,
                         uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
                         uint32_t raggio_della_filtrazione);
void previous_doubling_box_filter(const uint8_t *source, uint8_t *target, uint32_t rows,
                                  uint32_t columns, uint32_t radius);
// The band path for wide windows on one plane, and its one pass with the split into planes
// (r >= 8); false where the path did not apply.
bool previous_band_box_filter(const uint8_t *source, uint8_t *target, uint32_t rows,
                              uint32_t columns, uint32_t radius);
bool previous_band_split_and_smooth(uint32_t radius);
void previous_classify(const uint8_t *red_background, const uint8_t *green_background,
                       const uint8_t *blue_background, const uint8_t *red, const uint8_t *green,
                       const uint8_t *blue, const uint8_t *sensibili, uint8_t *intrusi,
                       uint32_t rows, uint32_t columns, uint32_t t, uint32_t v, uint32_t m);
// Rows first_row ... end_row - 1 of the frame buffer's planes classified and their background moved
// by a whole percentage, in 64-pixel chunks.
void previous_classify_and_adapt(uint32_t first_row, uint32_t end_row, double adaptation_percent);
// The frame buffer's background planes moved towards the filtered planes by a whole percentage,
// plane by plane with the formula at every byte, as before the blocks that move by one level.
void previous_adapt(uint16_t percent);
bool previous_replace_file(const char *path, const void *data, size_t size);
