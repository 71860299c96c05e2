// Labelling with merging, and the geometry, as they were before they kept the boxes and row
// spans of the fill: every stage scanned the whole plane. The program never calls them; the
// tests hold the new ones to the same bytes.
#include "previous_mass_stages.h"

#include "frame_buffer.h"
#include "mass_labelling.h"
#include "parameters.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// First index in [p, end) whose byte is non-zero, or end. Planes are mostly zero, so it skips
// eight bytes at a time; a word is zero exactly when all its bytes are, so no byte is missed.
inline uint32_t word_next_marked_pixel(const uint8_t *plane, uint32_t p, uint32_t end)
{
    while (p < end && (p & 7) != 0 && plane[p] == 0)
        ++p;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, plane + p, sizeof word);
        if (word != 0)
            break;
        p += 8;
    }
    while (p < end && plane[p] == 0)
        ++p;
    return p;
}

// First index in (p, end) whose byte differs from byte p, or end: where a run of one value stops.
// Whole words are compared with the value repeated eight times, which matches only when every
// byte does.
inline uint32_t word_end_of_run(const uint8_t *plane, uint32_t p, uint32_t end)
{
    const uint8_t value = plane[p];
    const uint64_t repeated = 0x0101010101010101ull * value;
    ++p;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, plane + p, sizeof word);
        if (word != repeated)
            break;
        p += 8;
    }
    while (p < end && plane[p] == value)
        ++p;
    return p;
}

struct Box {
    uint32_t first_row, last_row, first_column, last_column;
};

// Working data of one call, fixed in size.
bool present[mass_table_size];
Box boxes[mass_table_size];
uint8_t parent[mass_table_size]; // union-find; every root is the smallest label of its group
uint8_t group_of_root[mass_table_size];
uint8_t new_label[mass_table_size];

bool inside(const Box &box, uint32_t row, uint32_t column)
{
    return box.first_row <= row && row <= box.last_row && box.first_column <= column &&
           column <= box.last_column;
}

// One of the four corners of `a` lies inside `b`.
bool corner_inside(const Box &a, const Box &b)
{
    return inside(b, a.first_row, a.first_column) || inside(b, a.first_row, a.last_column) ||
           inside(b, a.last_row, a.first_column) || inside(b, a.last_row, a.last_column);
}

// Growing a bound by e, clamped to 0 below and to `limit` (which bound <= limit) above.
uint32_t grow_down(uint32_t bound, uint32_t e) { return bound >= e ? bound - e : 0; }
uint32_t grow_up(uint32_t bound, uint32_t e, uint32_t limit)
{
    return e < limit - bound ? bound + e : limit;
}

uint8_t find_root(uint8_t k)
{
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

// Hanging the larger root under the smaller keeps each root the smallest label of its group,
// which is the representative the numbering orders groups by.
void join(uint8_t a, uint8_t b)
{
    const uint8_t ra = find_root(a), rb = find_root(b);
    if (ra < rb)
        parent[rb] = ra;
    else if (rb < ra)
        parent[ra] = rb;
}

// Measure: the box of every raw label 1 ... 254 in one pass. A run of one label within a row
// moves its box only by the run's two end columns, so each run is handled at once. Returns n:
// labels 1 ... n take part, the run of present labels from 1.
uint32_t measure_boxes(const uint8_t *plane, uint32_t rows, uint32_t cols)
{
    for (uint32_t k = 1; k <= max_masses; ++k) {
        present[k] = false;
        boxes[k] = {rows - 1, 0, cols - 1, 0};
    }
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t start = row * cols, end = start + cols;
        uint32_t p = word_next_marked_pixel(plane, start, end);
        while (p < end) {
            const uint8_t label = plane[p];
            const uint32_t after = word_end_of_run(plane, p, end);
            if (label != 255) {
                Box &box = boxes[label];
                present[label] = true;
                if (row < box.first_row)
                    box.first_row = row;
                if (row > box.last_row)
                    box.last_row = row;
                if (p - start < box.first_column)
                    box.first_column = p - start;
                if (after - 1 - start > box.last_column)
                    box.last_column = after - 1 - start;
            }
            p = word_next_marked_pixel(plane, after, end);
        }
    }
    uint32_t n = 0;
    while (n < max_masses && present[n + 1])
        ++n;
    return n;
}

// Group: every box grows by e within the image, then boxes that hold a corner of one another are
// joined. The closure of the corner relation is the set of connected groups of related pairs.
void group_boxes(uint32_t n, uint32_t e, uint32_t rows, uint32_t cols)
{
    for (uint32_t k = 1; k <= n; ++k) {
        Box &box = boxes[k];
        box.first_row = grow_down(box.first_row, e);
        box.first_column = grow_down(box.first_column, e);
        box.last_row = grow_up(box.last_row, e, rows - 1);
        box.last_column = grow_up(box.last_column, e, cols - 1);
        parent[k] = static_cast<uint8_t>(k);
    }
    for (uint32_t i = 1; i <= n; ++i)
        for (uint32_t j = i + 1; j <= n; ++j)
            if (find_root(uint8_t(i)) != find_root(uint8_t(j)) &&
                (corner_inside(boxes[i], boxes[j]) || corner_inside(boxes[j], boxes[i])))
                join(uint8_t(i), uint8_t(j));
}

// Renumber: groups take 1, 2, ... in the order of their smallest label, and the plane is
// rewritten run by run; when no label changes the plane is left alone.
void renumber(uint8_t *plane, uint32_t pixels, uint32_t n)
{
    uint8_t next = 1;
    for (uint32_t v = 1; v <= n; ++v)
        if (find_root(uint8_t(v)) == v)
            group_of_root[v] = next++;

    bool identity = true;
    new_label[0] = 0;
    for (uint32_t k = 1; k < mass_table_size; ++k) {
        if (k <= n)
            new_label[k] = group_of_root[find_root(uint8_t(k))];
        else
            new_label[k] = k == 255 ? 0 : uint8_t(k); // 255 has no group: it joins no mass
        identity = identity && new_label[k] == k;
    }
    if (identity)
        return;

    uint32_t p = word_next_marked_pixel(plane, 0, pixels);
    while (p < pixels) {
        const uint32_t after = word_end_of_run(plane, p, pixels);
        std::memset(plane + p, new_label[plane[p]], after - p);
        p = word_next_marked_pixel(plane, after, pixels);
    }
}

void merge(uint8_t *plane, uint32_t righe_della_matrice, uint32_t colonne_della_matrice,
           uint32_t estensione)
{
    const uint32_t rows = righe_della_matrice, cols = colonne_della_matrice;
    if (rows * cols == 0)
        return;
    const uint32_t n = measure_boxes(plane, rows, cols);
    group_boxes(n, estensione, rows, cols);
    renumber(plane, rows * cols, n);
}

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

// The fill works on runs: a row's stretch of intruding pixels is taken whole, then the rows above
// and below are searched one column wider on each side, which is where its 8-neighbours lie.
// A run is queued once, when its pixels are cleared, and a window holds at most (2 * 40 + 1)^2
// pixels, so the stack can never overflow.
constexpr uint32_t window_side = 2 * search_half_size + 1;
constexpr uint32_t fill_stack_capacity = window_side * window_side;

struct Run {
    uint32_t row, first_column, last_column;
};
Run fill_stack[fill_stack_capacity];

void fill(uint32_t riga_di_partenza, uint32_t colonna_di_partenza)
{
    uint8_t *intrusi = matrice_grayscale_dei_pixel_intrusi_8bpp;
    uint8_t *masse = matrice_grayscale_delle_masse_intruse_8bpp;
    const size_t width = larghezza;
    const uint8_t label = etichetta_della_massa_intrusa;
    const uint32_t top = riga_minima_di_ricerca, bottom = riga_massima_di_ricerca;
    const uint32_t left = colonna_minima_di_ricerca, right = colonna_massima_di_ricerca;

    uint32_t depth = 0;
    // Takes the run through (r, c), as far as it goes inside the window; returns its last column.
    auto take_run = [&](uint32_t r, uint32_t c) {
        uint8_t *row = intrusi + r * width;
        uint32_t first = c, last = c;
        while (first > left && row[first - 1] != 0)
            --first;
        while (last < right && row[last + 1] != 0)
            ++last;
        std::memset(row + first, 0, last - first + 1);
        std::memset(masse + r * width + first, label, last - first + 1);
        if (depth < fill_stack_capacity) // full only for a window wider than the pass sets
            fill_stack[depth++] = {r, first, last};
        return last;
    };

    take_run(riga_di_partenza, colonna_di_partenza);
    while (depth > 0) {
        const Run run = fill_stack[--depth];
        const uint32_t from = run.first_column > left ? run.first_column - 1 : left;
        const uint32_t to = run.last_column < right ? run.last_column + 1 : right;
        for (const bool above : {true, false}) {
            if (above ? run.row <= top : run.row >= bottom)
                continue;
            const uint32_t r = above ? run.row - 1 : run.row + 1;
            const uint8_t *row = intrusi + r * width;
            for (uint32_t c = from; c <= to; ++c)
                if (row[c] != 0)
                    c = take_run(r, c) + 1; // the pixel after a run is not intruding
        }
    }
}

} // namespace

void previous_label_and_merge()
{
    const uint32_t n = altezza * larghezza;
    if (n > 0)
        std::memset(matrice_grayscale_delle_masse_intruse_8bpp, 0, n);
    etichetta_della_massa_intrusa = 0;

    for (uint32_t p = word_next_marked_pixel(matrice_grayscale_dei_pixel_intrusi_8bpp, 0, n); p < n;
         p = word_next_marked_pixel(matrice_grayscale_dei_pixel_intrusi_8bpp, p + 1, n)) {
        const uint32_t r0 = p / larghezza, c0 = p % larghezza;
        riga_minima_di_ricerca = r0 >= search_half_size ? r0 - search_half_size : 0;
        riga_massima_di_ricerca =
            r0 + search_half_size < altezza - 1 ? r0 + search_half_size : altezza - 1;
        colonna_minima_di_ricerca = c0 >= search_half_size ? c0 - search_half_size : 0;
        colonna_massima_di_ricerca =
            c0 + search_half_size < larghezza - 1 ? c0 + search_half_size : larghezza - 1;
        ++etichetta_della_massa_intrusa; // the 256th seed gets 0: its pixels join no mass
        fill(r0, c0);
    }

    merge(matrice_grayscale_delle_masse_intruse_8bpp, altezza, larghezza, distanza_di_clustering);
}

void previous_geometry()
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

    // The barycentre fields hold coordinate sums during the scan, added a run of one label at a
    // time. Every sum is a whole number far below 2^53, so the double additions are exact and
    // give the same totals as adding pixel by pixel.
    const uint8_t *plane = matrice_grayscale_delle_masse_intruse_8bpp;
    const uint32_t rows = larghezza > 0 ? altezza : 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t start = row * larghezza, end = start + larghezza;
        uint32_t p = word_next_marked_pixel(plane, start, end);
        while (p < end) {
            const uint8_t label = plane[p];
            const uint32_t after = word_end_of_run(plane, p, end);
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
            p = word_next_marked_pixel(plane, after, end);
        }
    }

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
