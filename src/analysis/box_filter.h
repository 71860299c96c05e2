// Box smoothing of one plane: every pixel becomes the truncated mean of the square window of
// radius r around it, the window cut back at the plane's edges.
#pragma once

#include <cstdint>

// Fills destination pixels 0 ... R x C - 1. Source and destination must be distinct planes.
// Radius 0 copies; any radius keeps the window rule (a radius reaching past the plane averages
// the whole plane).
void Filtrazione_Della_Matrice_Grayscale(const uint8_t *matrice_da_filtrare,
                                         uint8_t *matrice_filtrata, uint32_t righe_della_matrice,
                                         uint32_t colonne_della_matrice,
                                         uint32_t raggio_della_filtrazione);

// The three colour planes of the frame into their filtered planes, at the frame's size.
void smooth_colour_planes(uint32_t radius);

// A group of finished rows, first_row ... end_row - 1, of the three smoothed planes: smoothed[k]
// is row first_row of red, green or blue, the rows larghezza bytes apart.
using SmoothedRows = void (*)(uint32_t first_row, uint32_t end_row, const uint8_t *const *smoothed);

// Whether the smoothed planes must hold the whole smoothed frame afterwards, or a caller that
// takes each group of rows as it comes needs no more than that: the rows may then lie in a band
// that the next group overwrites, and the filtered planes are left as they were or partly written.
enum class SmoothedPlanes { kept, handed_on };

// The frame buffer smoothed into the filtered planes, at the frame's size: the same bytes as the
// split into the colour planes followed by smooth_colour_planes, in one pass down the frame.
// The colour planes serve the pass as scratch: afterwards they hold nothing to rely on. When
// rows_ready is given, it is called each time a group of rows of all three smoothed planes is
// complete: every row once, in order.
void split_and_smooth_colour_planes(uint32_t radius, SmoothedRows rows_ready = nullptr,
                                    SmoothedPlanes planes = SmoothedPlanes::kept);

// Truncated mean of the rectangle with inclusive bounds; the rectangle must lie inside the
// plane, minimum <= maximum in both directions.
uint8_t Valore_Medio_Sul_Rettangolo(const uint8_t *matrice_del_supporto,
                                    uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
                                    uint32_t riga_minima_del_rettangolo,
                                    uint32_t riga_massima_del_rettangolo,
                                    uint32_t colonna_minima_del_rettangolo,
                                    uint32_t colonna_massima_del_rettangolo);
