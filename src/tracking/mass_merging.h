// Merging of intruding masses: masses whose grown bounding boxes touch at a corner, directly or
// through a chain of others, become one mass; groups are renumbered 1, 2, ... by first label.
#pragma once

#include "label_runs.h"

#include <cstdint>

// Bounding box of the pixels of one label, inclusive; empty (first_row > last_row) when the label
// has none.
struct MassBox {
    uint32_t first_row, last_row, first_column, last_column;
};
constexpr MassBox empty_mass_box = {UINT32_MAX, 0, UINT32_MAX, 0};

// The columns of one row that may hold labels, inclusive; empty when first > last.
struct ColumnSpan {
    uint32_t first, last;
};
constexpr ColumnSpan empty_column_span = {UINT32_MAX, 0};

// Rewrites the label plane in place with the group labels. `estensione` is the distance each
// box grows on every side before the corner test. Raw label 255 ends as 0 (no mass).
void Accorpamento_Delle_Masse_Intruse(uint8_t *matrice_grayscale_delle_masse_intruse,
                                      uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
                                      uint32_t estensione);

// What was measured of one label while it was drawn: its pixel count, its box and the sums of
// its pixels' rows and columns.
struct MassMeasure {
    uint32_t extent;
    MassBox box;
    uint64_t row_sum, column_sum;
};
constexpr MassMeasure empty_mass_measure = {0, empty_mass_box, 0, 0};

// The same merge for a plane whose labels were measured as it was drawn: `measures` holds the
// measure of every raw label 0 ... 255, and every label of row r lies in spans[r]. Only the spans
// of the plane are read. The measures are rewritten for the merged labels, as a scan of the
// merged plane would take them (entry 0 holds nothing of use).
void merge_measured_masses(uint8_t *plane, uint32_t rows, uint32_t columns, uint32_t estensione,
                           MassMeasure measures[mass_table_size], const ColumnSpan spans[]);
