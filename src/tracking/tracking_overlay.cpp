// Overlay of the tracking data: box outlines and Greek-cross markers drawn straight into the
// frame buffer. Markers tell the rejection reason, a first sighting, or turn with the count.
#include "tracking_overlay.h"

#include "mass_labelling.h"
#include "parameters.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Each marker square is arm + 1 = 4 pixels a side, so a whole cross spans 7 x 7 pixels around its
// centre. The fit test in draw_mass_marks asks for this many pixels between the centre and every
// edge of the box.
constexpr uint32_t marker_arm = 3;

// The fields are given red first, but put_pixel stores them blue, green, red, the byte order of
// the buffer.
struct Colour {
    uint8_t red, green, blue;
};
constexpr Colour rejected_colour = {0, 255, 0};
constexpr Colour candidate_colour = {255, 255, 0};
constexpr Colour confirmed_colour = {255, 0, 0};

// A buffer drawn into: the frame buffer (3 bytes a pixel), or a 32-bit picture of the window
// (4, the colour in the same first three bytes).
struct Canvas {
    // The caller owns the pixels; put_pixel writes into them without checking bounds, so outline
    // and area clip every coordinate before they pass it on.
    uint8_t *pixels;
    // pixel_bytes is the stride of one pixel. With 4 the fourth byte of each pixel is never
    // written.
    uint32_t rows, columns, pixel_bytes;
};

void put_pixel(const Canvas &canvas, uint32_t row, uint32_t column, Colour colour)
{
    // The row product is taken in size_t so large frames do not wrap in 32 bits. Example: row 2,
    // column 5, 640 columns, 3 bytes a pixel gives 3 x (1280 + 5) = 3855.
    uint8_t *pixel = canvas.pixels + canvas.pixel_bytes * (size_t(row) * canvas.columns + column);
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

struct Square {
    uint32_t first_row, last_row, first_column, last_column;
};
enum Corner { upper_left, upper_right, lower_left, lower_right };

// The centre is one corner of the square and the corner names the side the square lies on.
// Example: upper_left, row 10, column 20, arm 3 gives rows 7 ... 10 and columns 17 ... 20;
// lower_right gives rows 10 ... 13 and columns 20 ... 23.
Square square_of(Corner corner, uint32_t row, uint32_t column, uint32_t arm)
{
    const bool upper = corner == upper_left || corner == upper_right;
    const bool left = corner == upper_left || corner == lower_left;
    return {upper ? row - arm : row, upper ? row : row + arm, left ? column - arm : column,
            left ? column : column + arm};
}

// The pair of squares each orientation draws: the first is the filled one of a full cross.
struct SquarePair {
    Corner first, second;
};
// Each pair is two diagonally opposite squares, and orientation indexes this table. Going from 0
// to 3 moves the filled square from lower left to upper left, upper right and lower right, so a
// count taken modulo 4 turns the marker one quarter each step.
constexpr SquarePair cross_pairs[4] = {
    {lower_left, upper_right},
    {upper_left, lower_right},
    {upper_right, lower_left},
    {lower_right, upper_left},
};

// The left and right edges are drawn on every row from r1 to r2, cut at the last row. A column
// that lies outside the canvas is skipped instead of being moved inside it.
void outline(const Canvas &canvas, uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2,
             Colour colour)
{
    const uint32_t rows = canvas.rows, columns = canvas.columns;
    if (rows == 0 || columns == 0)
        return;
    if (r1 <= r2)
        for (uint32_t r = r1; r <= smaller(r2, rows - 1); ++r) {
            if (c1 < columns)
                put_pixel(canvas, r, c1, colour);
            if (c2 < columns)
                put_pixel(canvas, r, c2, colour);
        }
    // The corners already belong to the side edges, so the top and bottom edges need only the
    // inner columns. Example: c1 5 and c2 8 draw columns 6 and 7; c1 5 and c2 6 leave nothing
    // between them.
    if (c1 < c2 && c2 - c1 > 1) // the inner columns of the top and bottom edges
        for (uint32_t c = c1 + 1; c <= smaller(c2 - 1, columns - 1); ++c) {
            if (r1 < rows)
                put_pixel(canvas, r1, c, colour);
            if (r2 < rows)
                put_pixel(canvas, r2, c, colour);
        }
}

// Reversed limits draw nothing, and limits beyond the canvas are cut at its last row and column.
void area(const Canvas &canvas, uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2, Colour colour)
{
    if (canvas.rows == 0 || canvas.columns == 0 || r1 > r2 || c1 > c2)
        return;
    for (uint32_t r = r1; r <= smaller(r2, canvas.rows - 1); ++r)
        for (uint32_t c = c1; c <= smaller(c2, canvas.columns - 1); ++c)
            put_pixel(canvas, r, c, colour);
}

// A full cross fills the first square of its pair and outlines the second; an empty one
// outlines both.
void cross(const Canvas &canvas, uint32_t row, uint32_t column, uint32_t arm, Colour colour,
           uint8_t orientation, bool full)
{
    // cross_pairs has only four entries, so any larger orientation would index past it.
    if (orientation > 3)
        return;
    const Square first = square_of(cross_pairs[orientation].first, row, column, arm);
    const Square second = square_of(cross_pairs[orientation].second, row, column, arm);
    if (full)
        area(canvas, first.first_row, first.last_row, first.first_column, first.last_column,
             colour);
    else
        outline(canvas, first.first_row, first.last_row, first.first_column, first.last_column,
                colour);
    outline(canvas, second.first_row, second.last_row, second.first_column, second.last_column,
            colour);
}

} // namespace

// Each public routine wraps the frame buffer as a canvas of 3-byte pixels and packs its components
// into a Colour.
void Incastonatura_Del_Perimetro_Rettangolare(uint8_t *frame, uint32_t rows, uint32_t columns,
                                              uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2,
                                              uint8_t componente_rossa, uint8_t componente_verde,
                                              uint8_t componente_blu)
{
    outline({frame, rows, columns, 3}, r1, r2, c1, c2,
            {componente_rossa, componente_verde, componente_blu});
}

void Incastonatura_Della_Area_Rettangolare(uint8_t *frame, uint32_t rows, uint32_t columns,
                                           uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2,
                                           uint8_t componente_rossa, uint8_t componente_verde,
                                           uint8_t componente_blu)
{
    area({frame, rows, columns, 3}, r1, r2, c1, c2,
         {componente_rossa, componente_verde, componente_blu});
}

void Incastonatura_Della_Croce_Greca_Piena(uint8_t *frame, uint32_t rows, uint32_t columns,
                                           uint32_t row, uint32_t column, uint32_t arm,
                                           uint8_t componente_rossa, uint8_t componente_verde,
                                           uint8_t componente_blu, uint8_t orientamento)
{
    cross({frame, rows, columns, 3}, row, column, arm,
          {componente_rossa, componente_verde, componente_blu}, orientamento, true);
}

void Incastonatura_Della_Croce_Greca_Vuota(uint8_t *frame, uint32_t rows, uint32_t columns,
                                           uint32_t row, uint32_t column, uint32_t arm,
                                           uint8_t componente_rossa, uint8_t componente_verde,
                                           uint8_t componente_blu, uint8_t orientamento)
{
    cross({frame, rows, columns, 3}, row, column, arm,
          {componente_rossa, componente_verde, componente_blu}, orientamento, false);
}

// Every value from rejected_size_and_density up, including the density and size codes, counts as
// rejected. Below that, a count under tracciamenti_consecutivi_validanti is a candidate: were that
// threshold 5, a count of 4 is a candidate and 5 is confirmed.
MassState mass_state(uint32_t t)
{
    if (t >= rejected_size_and_density)
        return MassState::rejected;
    return t < tracciamenti_consecutivi_validanti ? MassState::candidate : MassState::confirmed;
}

void draw_mass_marks(uint8_t *buffer, uint32_t rows, uint32_t columns, const FrameToBuffer &map)
{
    const Canvas canvas{buffer, rows, columns, map.pixel_bytes};
    // A null table maps each frame coordinate to itself, which is how the frame-buffer path draws
    // at the frame's own scale.
    const auto at = [](const uint32_t *table, uint32_t f) {
        return table != nullptr ? table[f] : f;
    };
    for (uint32_t k = 1; k <= enumerazione_delle_masse_intruse_corrente; ++k) {
        const uint32_t t = tracciamento_della_massa_intrusa_corrente[k];
        const uint32_t r1 = riga_minima_della_massa_intrusa_corrente[k];
        const uint32_t r2 = riga_massima_della_massa_intrusa_corrente[k];
        const uint32_t c1 = colonna_minima_della_massa_intrusa_corrente[k];
        const uint32_t c2 = colonna_massima_della_massa_intrusa_corrente[k];
        // Barycentres are never negative, so the conversion keeps the integer part.
        const uint32_t r = uint32_t(riga_del_baricentro_della_massa_intrusa_corrente[k]);
        const uint32_t c = uint32_t(colonna_del_baricentro_della_massa_intrusa_corrente[k]);

        // The top and left edges take the first buffer pixel of the box's first frame pixel, and
        // the bottom and right edges take the last buffer pixel of its last, so the outline
        // surrounds the whole scaled area.
        const uint32_t first_row = at(map.first_row, r1), last_row = at(map.last_row, r2);
        const uint32_t first_column = at(map.first_column, c1);
        const uint32_t last_column = at(map.last_column, c2);
        const uint32_t row = at(map.first_row, r), column = at(map.first_column, c);

        const MassState state = mass_state(t);
        const Colour colour = state == MassState::rejected    ? rejected_colour
                              : state == MassState::candidate ? candidate_colour
                                                              : confirmed_colour;
        outline(canvas, first_row, last_row, first_column, last_column, colour);

        // Each test adds the arm to the box edge rather than subtracting it from the centre, so no
        // unsigned value goes below zero. Example: box rows 10 ... 20 with arm 3 accepts centre
        // rows 13 ... 17.
        const bool marker_fits = row >= first_row + marker_arm && row + marker_arm <= last_row &&
                                 column >= first_column + marker_arm &&
                                 column + marker_arm <= last_column;
        if (!marker_fits)
            continue;
        const auto full = [&](uint8_t orientation) {
            cross(canvas, row, column, marker_arm, colour, orientation, true);
        };
        const auto empty = [&](uint8_t orientation) {
            cross(canvas, row, column, marker_arm, colour, orientation, false);
        };
        // The three rejection codes and a count of 1 each draw a fixed marker. Counts of 2 and up
        // draw a filled cross that turns each frame: 2 gives orientation 2, 3 gives 3, 4 gives 0,
        // 5 gives 1. A count of 0, or a rejected value beyond the three codes, gets its box but no
        // marker.
        if (t == rejected_size_and_density)
            empty(0);
        else if (t == rejected_density)
            full(0);
        else if (t == rejected_size)
            full(2);
        else if (t == 1)
            empty(1);
        else if (t >= 2 && t < rejected_size_and_density)
            full(uint8_t(t % 4));
    }
}

void Incastonatura_Dei_Dati_Cinematici(uint8_t *frame, uint32_t rows, uint32_t columns)
{
    draw_mass_marks(frame, rows, columns, FrameToBuffer{nullptr, nullptr, nullptr, nullptr, 3});
}
