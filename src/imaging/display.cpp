// Drawing the frame buffer into the window: stretched by sampling into a picture of the display
// area's size, the marks of the masses redrawn at that scale, then copied to the window.
#include "display.h"

#include "tracking_overlay.h"
#include "vector_clones.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <bit>
#include <cstring>
#include <vector>

namespace {

static_assert(std::endian::native == std::endian::little, "32-bit pixels are stored blue first");

// The frame pixel that display pixel d shows when `frame` pixels stretch over `area`: the one
// under the display pixel's centre.
uint32_t sampled(uint32_t d, uint32_t frame, uint32_t area)
{
    return uint32_t((2 * uint64_t(d) + 1) * frame / (2 * uint64_t(area)));
}

// The display pixel a frame row or column is drawn at: the first whose centre lies on it or
// after it, so a line the stretch shows at all is redrawn right over itself.
uint32_t shown_at(uint32_t f, uint32_t frame, uint32_t area)
{
    return uint32_t((2 * uint64_t(area) * f + frame - 1) / (2 * uint64_t(frame)));
}

// Kept from call to call: they grow once to the display area and the largest frame. The area
// is a 32-bit picture (blue, green, red, 255), the window's own format, so it is copied as is;
// kept as the picture itself, since wrapping a buffer in a new QImage each frame allocates.
QImage shown;
std::vector<size_t> column_offset;
std::vector<uint32_t> first_row, last_row, first_column, last_column;

// A 32-bit display pixel of a frame pixel: blue, green, red, then 255.
inline uint32_t widened(const uint8_t *pixel)
{
    return 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
}

// One display row from the frame pixels under its pixels' centres. The first `whole` pixels are
// each one 32-bit load, whose fourth byte (the next pixel's blue) the 255 overwrites, so it gives
// the same pixel as three byte loads; the rest, whose fourth byte may lie past the frame, go byte
// by byte.
void sample_row(const uint8_t *source, uint32_t *target, uint32_t width, uint32_t whole)
{
    for (uint32_t x = 0; x < whole; ++x) {
        uint32_t bytes;
        std::memcpy(&bytes, source + column_offset[x], sizeof bytes);
        target[x] = bytes | 0xFF000000u;
    }
    for (uint32_t x = whole; x < width; ++x)
        target[x] = widened(source + column_offset[x]);
}

// The same when the frame row is exactly as wide as the area: the pixels in order, which the
// compiler turns into byte shuffles.
VECTOR_CLONES void widen_row(const uint8_t *__restrict source, uint32_t *__restrict target,
                             uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
        target[x] = widened(source + size_t(3) * x);
}

// Fills where each of `frame` pixels lands on `area` display pixels: from the first display
// pixel showing it (or the next one, for a pixel the stretch skips) to the last.
void map_pixels(uint32_t frame, uint32_t area, std::vector<uint32_t> &first,
                std::vector<uint32_t> &last)
{
    first.resize(frame);
    last.resize(frame);
    for (uint32_t f = 0; f < frame; ++f) {
        first[f] = shown_at(f, frame, area);
        const uint32_t next = shown_at(f + 1, frame, area);
        last[f] = next > first[f] ? next - 1 : first[f];
    }
}

} // namespace

void draw_frame(QPainter &painter, const uint8_t *rgb, uint32_t rows, uint32_t cols,
                uint32_t altezza_del_quadro, uint32_t larghezza_del_quadro, bool with_marks)
{
    const uint32_t height = altezza_del_quadro, width = larghezza_del_quadro;
    if (rgb == nullptr || rows == 0 || cols == 0 || height == 0 || width == 0)
        return;
    if (shown.width() != int(width) || shown.height() != int(height))
        shown = QImage(int(width), int(height), QImage::Format_RGB32);
    if (shown.isNull())
        return; // no memory for the picture: this frame is not shown
    // 32-bit rows are never padded, so the picture is width x height pixels with no gap.
    uint32_t *const area = reinterpret_cast<uint32_t *>(shown.bits());
    column_offset.resize(width);
    uint32_t whole = 0; // display columns showing a frame column before the last
    for (uint32_t x = 0; x < width; ++x) {
        column_offset[x] = size_t(3) * sampled(x, cols, width);
        whole += column_offset[x] + 3 < size_t(3) * cols ? 1 : 0;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *source = rgb + size_t(3) * cols * sampled(y, rows, height);
        uint32_t *target = area + size_t(width) * y;
        if (cols == width)
            widen_row(source, target, width); // every column shown once, in order
        else
            sample_row(source, target, width, whole);
    }
    // A frame no larger than the area shows every one of its pixels, and its marks with them.
    if (with_marks && (rows > height || cols > width)) {
        map_pixels(rows, height, first_row, last_row);
        map_pixels(cols, width, first_column, last_column);
        // Little-endian: a 32-bit pixel's first three bytes are blue, green, red, as in the frame.
        draw_mass_marks(
            reinterpret_cast<uint8_t *>(area), height, width,
            {first_row.data(), last_row.data(), first_column.data(), last_column.data(), 4});
    }
    painter.drawImage(QPoint(0, 0), shown);
}

void Visualizzazione_Matrice_RGB_24bpp(const uint8_t *, uint32_t, uint32_t,
                                       uint32_t altezza_del_quadro, uint32_t larghezza_del_quadro,
                                       QWidget *puntatore_di_finestra)
{
    // The window's paint handler draws the frame buffer; a repaint runs it before returning.
    if (puntatore_di_finestra == nullptr)
        return;
    puntatore_di_finestra->repaint(0, 0, int(larghezza_del_quadro), int(altezza_del_quadro));
}
