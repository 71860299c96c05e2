// Drawing the frame buffer into the window: stretched by sampling into a picture of the display
// area's size, the marks of the masses redrawn at that scale, then copied to the window.
#include "display.h"

#include "tracking_overlay.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace {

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

// Kept from call to call: they grow once to the display area and the largest frame.
std::vector<uint8_t> shown;
std::vector<size_t> column_offset;
std::vector<uint32_t> row_of, column_of;

} // namespace

void draw_frame(QPainter &painter, const uint8_t *rgb, uint32_t rows, uint32_t cols,
                uint32_t altezza_del_quadro, uint32_t larghezza_del_quadro, bool with_marks)
{
    const uint32_t height = altezza_del_quadro, width = larghezza_del_quadro;
    if (rgb == nullptr || rows == 0 || cols == 0 || height == 0 || width == 0)
        return;
    shown.resize(size_t(3) * height * width);
    column_offset.resize(width);
    for (uint32_t x = 0; x < width; ++x)
        column_offset[x] = size_t(3) * sampled(x, cols, width);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *source = rgb + size_t(3) * cols * sampled(y, rows, height);
        uint8_t *target = shown.data() + size_t(3) * width * y;
        for (uint32_t x = 0; x < width; ++x, target += 3) {
            const uint8_t *pixel = source + column_offset[x];
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
        }
    }
    // A frame no larger than the area shows every one of its pixels, and its marks with them.
    if (with_marks && (rows > height || cols > width)) {
        row_of.resize(rows);
        column_of.resize(cols);
        for (uint32_t r = 0; r < rows; ++r)
            row_of[r] = shown_at(r, rows, height);
        for (uint32_t c = 0; c < cols; ++c)
            column_of[c] = shown_at(c, cols, width);
        draw_mass_marks(shown.data(), height, width, row_of.data(), column_of.data());
    }
    const QImage picture(shown.data(), int(width), int(height), qsizetype(3) * width,
                         QImage::Format_BGR888);
    painter.drawImage(QPoint(0, 0), picture);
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
