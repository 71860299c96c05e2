// Speed of drawing a frame into the 640 x 480 display area: the toolkit's own stretch of the whole
// frame, as the display drew it before, against the display's sampling stretch with the marks of
// the masses redrawn at display scale.
#include "display.h"
#include "mass_labelling.h"
#include "parameters.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

std::vector<uint8_t> grey_frame(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bgr(size_t(3) * width * height);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(60 + i % 131);
    return bgr;
}

// The window's backing store is a 32-bit picture of the dialog; the display area is its corner.
QImage window_canvas() { return QImage(986, 583, QImage::Format_RGB32); }

void BM_Display_ToolkitStretch(benchmark::State &state)
{
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::vector<uint8_t> bgr = grey_frame(width, height);
    QImage canvas = window_canvas();
    for (auto _ : state) {
        QPainter painter(&canvas);
        const QImage frame(bgr.data(), int(width), int(height), qsizetype(3) * width,
                           QImage::Format_BGR888);
        painter.drawImage(QRect(0, 0, 640, 480), frame);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

void BM_Display_DrawFrameWithMarks(benchmark::State &state)
{
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::vector<uint8_t> bgr = grey_frame(width, height);
    // Ten confirmed masses of a person's size spread over the frame.
    tracciamenti_consecutivi_validanti = 3;
    enumerazione_delle_masse_intruse_corrente = 10;
    for (uint32_t k = 1; k <= 10; ++k) {
        tracciamento_della_massa_intrusa_corrente[k] = 5 + k;
        riga_minima_della_massa_intrusa_corrente[k] = height / 4;
        riga_massima_della_massa_intrusa_corrente[k] = height / 2;
        colonna_minima_della_massa_intrusa_corrente[k] = (k - 1) * width / 10;
        colonna_massima_della_massa_intrusa_corrente[k] = (k - 1) * width / 10 + width / 20;
        riga_del_baricentro_della_massa_intrusa_corrente[k] = height * 3 / 8.0;
        colonna_del_baricentro_della_massa_intrusa_corrente[k] =
            (k - 1) * width / 10.0 + width / 40.0;
    }
    QImage canvas = window_canvas();
    for (auto _ : state) {
        QPainter painter(&canvas);
        draw_frame(painter, bgr.data(), height, width, 480, 640, true);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

#define DISPLAY_SIZES Args({640, 480})->Args({1280, 720})->Args({1920, 1200})
BENCHMARK(BM_Display_ToolkitStretch)
    ->DISPLAY_SIZES->ArgNames({"w", "h"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Display_DrawFrameWithMarks)
    ->DISPLAY_SIZES->ArgNames({"w", "h"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
