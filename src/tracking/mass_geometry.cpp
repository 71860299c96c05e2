// Geometric data of the merged masses and the size and density filter. Extents, boxes and
// coordinate sums come from the labelling that just drew the plane, or else from one pass over
// it; a short loop over the labels finishes them.
#include "mass_geometry.h"

#include "frame_buffer.h"
#include "label_runs.h"
#include "mass_labelling.h"
#include "parameters.h"

namespace {

uint32_t judge(uint32_t height, uint32_t width, uint32_t density)
{
    const bool size_ok = altezza_minima_degli_oggetti_intrusi <= height &&
                         height <= altezza_massima_degli_oggetti_intrusi &&
                         larghezza_minima_degli_oggetti_intrusi <= width &&
                         width <= larghezza_massima_degli_oggetti_intrusi;
    const bool density_ok = density >= densita_minima_degli_oggetti_intrusi;
    if (size_ok)
        return density_ok ? 1 : rejected_density;
    return density_ok ? rejected_size : rejected_size_and_density;
}

// One pass over the label plane: a run of one label within a row is counted and summed at once.
void measure_plane(uint32_t *extent, uint32_t *first_row, uint32_t *last_row,
                   uint32_t *first_column, uint32_t *last_column, double *row_mean,
                   double *column_mean)
{
    const uint8_t *plane = matrice_grayscale_delle_masse_intruse_8bpp;
    const uint32_t rows = larghezza > 0 ? altezza : 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t start = row * larghezza, end = start + larghezza;
        uint32_t p = next_marked_pixel(plane, start, end);
        while (p < end) {
            const uint8_t label = plane[p];
            const uint32_t after = end_of_run(plane, p, end);
            const uint32_t first = p - start, last = after - 1 - start, length = after - p;
            extent[label] += length;
            if (row < first_row[label])
                first_row[label] = row;
            if (row > last_row[label])
                last_row[label] = row;
            if (first < first_column[label])
                first_column[label] = first;
            if (last > last_column[label])
                last_column[label] = last;
            row_mean[label] += double(uint64_t(row) * length);
            column_mean[label] += double((uint64_t(first) + last) * length / 2);
            p = next_marked_pixel(plane, after, end);
        }
    }
}

} // namespace

void Elaborazione_Dei_Dati_Geometrici()
{
    uint32_t *extent = estensione_della_massa_intrusa_corrente;
    uint32_t *first_row = riga_minima_della_massa_intrusa_corrente;
    uint32_t *last_row = riga_massima_della_massa_intrusa_corrente;
    uint32_t *first_column = colonna_minima_della_massa_intrusa_corrente;
    uint32_t *last_column = colonna_massima_della_massa_intrusa_corrente;
    double *row_mean = riga_del_baricentro_della_massa_intrusa_corrente;
    double *column_mean = colonna_del_baricentro_della_massa_intrusa_corrente;

    for (uint32_t k = 1; k <= max_masses; ++k) {
        extent[k] = 0;
        first_row[k] = altezza - 1;
        last_row[k] = 0;
        first_column[k] = larghezza - 1;
        last_column[k] = 0;
        row_mean[k] = 0.0;
        column_mean[k] = 0.0;
    }

    // The barycentre fields hold coordinate sums until the end. Every sum is a whole number far
    // below 2^53, so the double additions are exact and give the same totals in any order.
    if (labelled_masses.fresh && labelled_masses.rows == altezza &&
        labelled_masses.columns == larghezza) {
        // The labelling measured every label it left in the plane while drawing it: the same
        // counts, boxes and sums a scan gives. Labels without pixels keep the values set above.
        for (uint32_t k = 1; k <= max_masses; ++k) {
            const MassMeasure &measure = labelled_masses.measures[k];
            if (measure.extent == 0)
                continue;
            extent[k] = measure.extent;
            first_row[k] = measure.box.first_row;
            last_row[k] = measure.box.last_row;
            first_column[k] = measure.box.first_column;
            last_column[k] = measure.box.last_column;
            row_mean[k] = double(measure.row_sum);
            column_mean[k] = double(measure.column_sum);
        }
    } else {
        measure_plane(extent, first_row, last_row, first_column, last_column, row_mean,
                      column_mean);
    }
    labelled_masses.fresh = false;

    enumerazione_delle_masse_intruse_corrente = 0;
    for (uint32_t k = 1; k <= max_masses && extent[k] != 0; ++k) {
        enumerazione_delle_masse_intruse_corrente = uint8_t(k);
        row_mean[k] /= double(extent[k]);
        column_mean[k] /= double(extent[k]);
        const uint32_t height = last_row[k] - first_row[k] + 1;
        const uint32_t width = last_column[k] - first_column[k] + 1;
        const uint32_t density = extent[k] * 100 / (width * height);
        tracciamento_della_massa_intrusa_corrente[k] = judge(height, width, density);
    }
}
