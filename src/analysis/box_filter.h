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

// The frame buffer split into the three colour planes and each smoothed into its filtered plane,
// at the frame's size: the same bytes as the split followed by smooth_colour_planes, in one pass
// down the frame. When rows_ready is given, it is called each time a group of rows of all three
// filtered planes is complete, with rows first_row ... end_row - 1: every row once, in order.
void split_and_smooth_colour_planes(uint32_t radius,
                                    void (*rows_ready)(uint32_t first_row,
                                                       uint32_t end_row) = nullptr);

// Truncated mean of the rectangle with inclusive bounds; the rectangle must lie inside the
// plane, minimum <= maximum in both directions.
uint8_t Valore_Medio_Sul_Rettangolo(const uint8_t *matrice_del_supporto,
                                    uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
                                    uint32_t riga_minima_del_rettangolo,
                                    uint32_t riga_massima_del_rettangolo,
                                    uint32_t colonna_minima_del_rettangolo,
                                    uint32_t colonna_massima_del_rettangolo);
