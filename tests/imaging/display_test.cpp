// Display: the frame buffer stretched onto the 640 x 480 display area, drawn into an image
// so every pixel can be checked.
#include "display.h"

#include "mass_labelling.h"
#include "parameters.h"
#include "tracking_overlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A frame whose every pixel names its own row and column: byte 0 (shown as blue) the column's
// low byte, byte 1 the row's, byte 2 their high bits; a wrong stride or byte order shows at once.
std::vector<uint8_t> coordinate_frame(uint32_t rows, uint32_t cols)
{
    std::vector<uint8_t> bgr(size_t(rows) * cols * 3);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            uint8_t *p = &bgr[(size_t(r) * cols + c) * 3];
            p[0] = uint8_t(c);
            p[1] = uint8_t(r);
            p[2] = uint8_t((c >> 8) * 16 + (r >> 8));
        }
    return bgr;
}

// Reads back which frame pixel a display pixel shows.
std::pair<uint32_t, uint32_t> row_and_column_of(QRgb shown)
{
    return {uint32_t(qGreen(shown)) + 256 * (uint32_t(qRed(shown)) & 15),
            uint32_t(qBlue(shown)) + 256 * (uint32_t(qRed(shown)) >> 4)};
}

const QRgb outside = qRgb(1, 2, 3); // never produced by a frame below

// Draws the frame as the window would, onto a canvas larger than the display area.
QImage drawn(const uint8_t *bgr, uint32_t rows, uint32_t cols, bool with_marks = false)
{
    QImage canvas(700, 520, QImage::Format_RGB32);
    canvas.fill(outside);
    QPainter painter(&canvas);
    draw_frame(painter, bgr, rows, cols, 480, 640, with_marks);
    painter.end();
    return canvas;
}

void expect_nothing_outside_the_display_area(const QImage &canvas)
{
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (x >= 640 || y >= 480) {
                ASSERT_EQ(canvas.pixel(x, y), outside) << x << ", " << y;
            }
}

// First and last frame index under display pixels [d, d + 1) when `frame` maps onto `display`.
std::pair<uint32_t, uint32_t> footprint(uint32_t d, uint32_t frame, uint32_t display)
{
    const uint32_t first = d * frame / display;
    const uint32_t end = ((d + 1) * frame + display - 1) / display; // rounded up
    return {first, std::max(first, end - 1)};
}

TEST(Display, FrameIsStretchedOntoTheWholeDisplayArea)
{
    // Each display pixel shows a frame pixel lying under it, so 1280 x 720 appears at half its
    // width and two thirds of its height, and 320 x 240 at twice its size, one pixel to a 2 x 2
    // block; the aspect is never kept.
    struct Case {
        uint32_t rows, cols;
    };
    for (const Case &c :
         {Case{720, 1280}, Case{240, 320}, Case{480, 640}, Case{1200, 1920}, Case{479, 641},
          Case{1080, 1441}, Case{240, 640}, Case{1200, 640}, Case{3, 5}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        const std::vector<uint8_t> frame = coordinate_frame(c.rows, c.cols);
        const QImage canvas = drawn(frame.data(), c.rows, c.cols);
        int wrong = 0;
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                const auto [row, column] = row_and_column_of(canvas.pixel(int(x), int(y)));
                const auto [first_row, last_row] = footprint(y, c.rows, 480);
                const auto [first_column, last_column] = footprint(x, c.cols, 640);
                if ((row < first_row || row > last_row || column < first_column ||
                     column > last_column) &&
                    wrong++ < 3)
                    ADD_FAILURE() << "display " << x << ", " << y << " shows frame column "
                                  << column << ", row " << row << "; expected columns "
                                  << first_column << "-" << last_column << ", rows " << first_row
                                  << "-" << last_row;
            }
        EXPECT_EQ(wrong, 0);
        expect_nothing_outside_the_display_area(canvas);
    }
}

TEST(Display, EmptyFrameDrawsNothing)
{
    const std::vector<uint8_t> frame = coordinate_frame(4, 4);
    for (const auto &[rows, cols] : {std::pair{0u, 640u}, std::pair{480u, 0u}, std::pair{0u, 0u}}) {
        const QImage canvas = drawn(frame.data(), rows, cols);
        EXPECT_EQ(canvas.pixel(0, 0), outside);
        EXPECT_EQ(canvas.pixel(639, 479), outside);
    }
    EXPECT_EQ(drawn(nullptr, 480, 640).pixel(320, 240), outside);
}

// A grey frame with one mass's overlay drawn in, as the armed sequence leaves it.
struct MarkedFrame {
    uint32_t rows, cols;
    std::vector<uint8_t> bgr;

    MarkedFrame(uint32_t rows, uint32_t cols, uint32_t tracking, uint32_t r1, uint32_t r2,
                uint32_t c1, uint32_t c2)
        : rows(rows), cols(cols), bgr(size_t(rows) * cols * 3)
    {
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = uint8_t(90 + (i / 3 % 7) * 10);
        tracciamenti_consecutivi_validanti = 3;
        enumerazione_delle_masse_intruse_corrente = 1;
        tracciamento_della_massa_intrusa_corrente[1] = tracking;
        riga_minima_della_massa_intrusa_corrente[1] = r1;
        riga_massima_della_massa_intrusa_corrente[1] = r2;
        colonna_minima_della_massa_intrusa_corrente[1] = c1;
        colonna_massima_della_massa_intrusa_corrente[1] = c2;
        riga_del_baricentro_della_massa_intrusa_corrente[1] = (r1 + r2) / 2.0;
        colonna_del_baricentro_della_massa_intrusa_corrente[1] = (c1 + c2) / 2.0;
        Incastonatura_Dei_Dati_Cinematici(bgr.data(), rows, cols);
    }
};

// The smallest rectangle holding every pixel of `colour` within `region`.
QRect extent_of(const QImage &canvas, QRgb colour, const QRect &region = QRect(0, 0, 640, 480))
{
    QRect extent;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (canvas.pixel(x, y) == colour)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

// Pixels of the rectangle's four sides that are not `colour`.
int gaps_in_outline(const QImage &canvas, const QRect &box, QRgb colour)
{
    int gaps = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        gaps += (canvas.pixel(x, box.top()) != colour) + (canvas.pixel(x, box.bottom()) != colour);
    for (int y = box.top(); y <= box.bottom(); ++y)
        gaps += (canvas.pixel(box.left(), y) != colour) + (canvas.pixel(box.right(), y) != colour);
    return gaps;
}

TEST(Display, EveryMassShowsAsAClosedBoxWithItsMarkerAtEveryFrameSize)
{
    // The box covers the same share of every frame: rows 40-60 %, columns 45-55 %, so it is
    // about 96 x 64 display pixels, big enough for a marker at display scale too.
    struct Case {
        uint32_t cols, rows, tracking;
        QRgb colour;
    };
    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0), green = qRgb(0, 255, 0);
    for (const Case &c :
         {Case{1920, 1200, 7, red}, Case{1920, 1080, 4, red}, Case{1280, 720, 2, yellow},
          Case{1920, 480, 1000002, green}, Case{640, 1200, 1, yellow}, Case{1920, 240, 9, red},
          Case{1917, 1197, 5, red}, Case{320, 240, 8, red}, Case{641, 479, 1000000, green}}) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        const uint32_t r1 = c.rows * 2 / 5, r2 = c.rows * 3 / 5;
        const uint32_t c1 = c.cols * 45 / 100, c2 = c.cols * 55 / 100;
        const MarkedFrame frame(c.rows, c.cols, c.tracking, r1, r2, c1, c2);
        const QImage canvas = drawn(frame.bgr.data(), c.rows, c.cols, true);

        const QRect box = extent_of(canvas, c.colour);
        ASSERT_FALSE(box.isEmpty());
        // Where the stretch puts the frame's box, give or take a display pixel.
        EXPECT_NEAR(box.top(), r1 * 480.0 / c.rows, 1.5);
        EXPECT_NEAR(box.bottom(), r2 * 480.0 / c.rows, 1.5);
        EXPECT_NEAR(box.left(), c1 * 640.0 / c.cols, 1.5);
        EXPECT_NEAR(box.right(), c2 * 640.0 / c.cols, 1.5);
        EXPECT_EQ(gaps_in_outline(canvas, box, c.colour), 0);
        // The marker: pixels of the colour inside the box, around its centre.
        const QRect around_centre(box.center() - QPoint(4, 4), QSize(9, 9));
        EXPECT_GE(extent_of(canvas, c.colour, around_centre).width(), 4);
        expect_nothing_outside_the_display_area(canvas);
    }
}

TEST(Display, ABoxInTheFrameCornerStaysInTheDisplayCorner)
{
    // A one-pixel mass in frame pixel (0, 0), which the stretch does not sample.
    const MarkedFrame frame(1200, 1920, 7, 0, 0, 0, 0);
    const QImage canvas = drawn(frame.bgr.data(), 1200, 1920, true);
    EXPECT_EQ(extent_of(canvas, qRgb(255, 0, 0)), QRect(0, 0, 1, 1));
}

TEST(Display, AtTheDisplaySizeTheMarkedFrameIsShownPixelForPixel)
{
    const MarkedFrame frame(480, 640, 6, 100, 180, 200, 260);
    const QImage canvas = drawn(frame.bgr.data(), 480, 640, true);
    int different = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t *p = &frame.bgr[3 * (size_t(y) * 640 + x)];
            different += canvas.pixel(x, y) != qRgb(p[2], p[1], p[0]);
        }
    EXPECT_EQ(different, 0);
}

} // namespace
