// Merging of intruding masses. Boxes are grown by the clustering distance, pairs whose grown
// boxes hold a corner of one another are joined in a union-find, and the plane is rewritten.
// The boxes come from a scan of the plane, or from the labelling, which drew every pixel.
#include "mass_merging.h"

#include "label_runs.h"
#include "vector_clones.h"

#include <algorithm>
#include <cstring>

namespace {

using Box = MassBox;

// Working data of one call, fixed in size.
Box boxes[mass_table_size];
uint8_t parent[mass_table_size]; // union-find; every root is the smallest label of its group
uint8_t group_of_root[mass_table_size];
uint8_t new_label[mass_table_size];

bool has_pixels(const Box &box) { return box.first_row <= box.last_row; }

bool inside(const Box &box, uint32_t row, uint32_t column)
{
    return box.first_row <= row && row <= box.last_row && box.first_column <= column &&
           column <= box.last_column;
}

bool overlap(const Box &a, const Box &b)
{
    return a.first_row <= b.last_row && b.first_row <= a.last_row &&
           a.first_column <= b.last_column && b.first_column <= a.last_column;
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

// Labels 1 ... n take part in the merge: the run of labels with pixels from 1 on.
uint32_t labels_taking_part()
{
    uint32_t n = 0;
    while (n < max_masses && has_pixels(boxes[n + 1]))
        ++n;
    return n;
}

// Measure: the box of every raw label 1 ... 255 in one pass over the plane. A run of one label
// within a row moves its box only by the run's two end columns, so each run is handled at once.
void measure_boxes(const uint8_t *plane, uint32_t rows, uint32_t cols)
{
    for (MassBox &box : boxes)
        box = empty_mass_box;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t start = row * cols, end = start + cols;
        uint32_t p = next_marked_pixel(plane, start, end);
        while (p < end) {
            const uint8_t label = plane[p];
            const uint32_t after = end_of_run(plane, p, end);
            Box &box = boxes[label];
            if (row < box.first_row)
                box.first_row = row;
            if (row > box.last_row)
                box.last_row = row;
            if (p - start < box.first_column)
                box.first_column = p - start;
            if (after - 1 - start > box.last_column)
                box.last_column = after - 1 - start;
            p = next_marked_pixel(plane, after, end);
        }
    }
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
    // A corner of one box inside the other needs the boxes to overlap, so the four comparisons
    // of the overlap pass over most pairs; joining a pair already in one group changes nothing.
    for (uint32_t i = 1; i <= n; ++i)
        for (uint32_t j = i + 1; j <= n; ++j)
            if (overlap(boxes[i], boxes[j]) &&
                (corner_inside(boxes[i], boxes[j]) || corner_inside(boxes[j], boxes[i])))
                join(uint8_t(i), uint8_t(j));
}

// The numbering: groups take 1, 2, ... in the order of their smallest label; labels above n keep
// their own, but for 255, which has no group and joins no mass. Returns whether a label present
// in the plane changes.
bool number_groups(uint32_t n)
{
    uint8_t next = 1;
    for (uint32_t v = 1; v <= n; ++v)
        if (find_root(uint8_t(v)) == v)
            group_of_root[v] = next++;

    bool changes = false;
    new_label[0] = 0;
    for (uint32_t k = 1; k < mass_table_size; ++k) {
        if (k <= n)
            new_label[k] = group_of_root[find_root(uint8_t(k))];
        else
            new_label[k] = k == 255 ? 0 : uint8_t(k);
        changes = changes || (new_label[k] != k && has_pixels(boxes[k]));
    }
    return changes;
}

// Renumber: each row's span is rewritten run by run (all of the row without spans).
void renumber(uint8_t *plane, uint32_t rows, uint32_t cols, const ColumnSpan *spans)
{
    for (uint32_t row = 0; row < rows; ++row) {
        const ColumnSpan span = spans != nullptr ? spans[row] : ColumnSpan{0, cols - 1};
        if (span.first > span.last)
            continue;
        const uint32_t end = row * cols + span.last + 1;
        uint32_t p = next_marked_pixel(plane, row * cols + span.first, end);
        while (p < end) {
            const uint32_t after = end_of_run(plane, p, end);
            std::memset(plane + p, new_label[plane[p]], after - p);
            p = next_marked_pixel(plane, after, end);
        }
    }
}

// Gives `to` to every byte of `from` among n bytes: a compare and a blend that the compiler puts
// on vectors; bytes of other labels are written back as they were.
VECTOR_CLONES void relabel(uint8_t *__restrict bytes, uint32_t n, uint8_t from, uint8_t to)
{
    for (uint32_t i = 0; i < n; ++i)
        bytes[i] = bytes[i] == from ? to : bytes[i];
}

// Renumber label by label, each inside the box it was drawn in, in increasing order. A label
// only ever moves to one no larger than itself, and those are done, so no byte moves twice.
void renumber_boxes(uint8_t *plane, uint32_t cols, const MassMeasure measures[mass_table_size])
{
    for (uint32_t k = 1; k < mass_table_size; ++k) {
        const MassBox &box = measures[k].box;
        if (new_label[k] == k || !has_pixels(box))
            continue;
        for (uint32_t row = box.first_row; row <= box.last_row; ++row)
            relabel(plane + size_t(row) * cols + box.first_column,
                    box.last_column - box.first_column + 1, uint8_t(k), new_label[k]);
    }
}

// Bytes the two ways of renumbering pass over: the boxes of the labels that change, and the
// rows' spans.
uint64_t bytes_in_changing_boxes(const MassMeasure measures[mass_table_size])
{
    uint64_t bytes = 0;
    for (uint32_t k = 1; k < mass_table_size; ++k) {
        const MassBox &box = measures[k].box;
        if (new_label[k] != k && has_pixels(box))
            bytes += uint64_t(box.last_row - box.first_row + 1) *
                     (box.last_column - box.first_column + 1);
    }
    return bytes;
}

uint64_t bytes_in_spans(const ColumnSpan spans[], uint32_t rows)
{
    uint64_t bytes = 0;
    for (uint32_t row = 0; row < rows; ++row)
        if (spans[row].first <= spans[row].last)
            bytes += spans[row].last - spans[row].first + 1;
    return bytes;
}

} // namespace

void Accorpamento_Delle_Masse_Intruse(uint8_t *plane, uint32_t righe_della_matrice,
                                      uint32_t colonne_della_matrice, uint32_t estensione)
{
    const uint32_t rows = righe_della_matrice, cols = colonne_della_matrice;
    if (rows * cols == 0)
        return;
    measure_boxes(plane, rows, cols);
    const uint32_t n = labels_taking_part();
    group_boxes(n, estensione, rows, cols);
    if (number_groups(n))
        renumber(plane, rows, cols, nullptr);
}

void merge_measured_masses(uint8_t *plane, uint32_t rows, uint32_t columns, uint32_t estensione,
                           MassMeasure measures[mass_table_size], const ColumnSpan spans[])
{
    if (rows * columns == 0)
        return;
    for (uint32_t k = 0; k < mass_table_size; ++k)
        boxes[k] = measures[k].box;
    const uint32_t n = labels_taking_part();
    group_boxes(n, estensione, rows, columns);
    if (!number_groups(n))
        return;
    const uint64_t box_bytes = bytes_in_changing_boxes(measures);
    const uint64_t span_bytes = bytes_in_spans(spans, rows);
    // A byte of a box costs a small part of a walked byte: boxes win unless a label byte that
    // wrapped (one label for far-apart masses) makes a box far larger than the masses.
    if (box_bytes <= 4 * span_bytes)
        renumber_boxes(plane, columns, measures);
    else
        renumber(plane, rows, columns, spans);

    // A merged label's pixels are those of the raw labels it stands for, so its count and sums
    // are theirs added (whole numbers) and its box is their boxes' union.
    MassMeasure merged[mass_table_size];
    for (MassMeasure &measure : merged)
        measure = empty_mass_measure;
    for (uint32_t k = 1; k < mass_table_size; ++k) {
        MassMeasure &into = merged[new_label[k]];
        const MassMeasure &from = measures[k];
        into.extent += from.extent;
        into.row_sum += from.row_sum;
        into.column_sum += from.column_sum;
        into.box.first_row = std::min(into.box.first_row, from.box.first_row);
        into.box.last_row = std::max(into.box.last_row, from.box.last_row);
        into.box.first_column = std::min(into.box.first_column, from.box.first_column);
        into.box.last_column = std::max(into.box.last_column, from.box.last_column);
    }
    std::memcpy(measures, merged, sizeof merged);
}
