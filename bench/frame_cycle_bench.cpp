// Speed of whole frames on camera-like JPEGs: the armed cycle (decode into the frame buffer,
// analysis to the overlay, the latest-image file, the stretch to 640 x 480) in wall time, beside
// its floors measured in the same run: the bare TurboJPEG decode, the fastest quality-100 encode
// and a cold copy of the bytes the analysis must move. Also the stages of the frame buffer
// against their previous loops and, when built with OpenCV, the usual alternatives.
#include "allocation_count.h"
#include "atomic_file.h"
#include "bench_support.h"
#include "box_filter.h"
#include "camera_frames.h"
#include "display.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "mass_labelling.h"
#include "parameters.h"
#include "picture_files.h"
#include "previous_stages.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef ORVEX_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#endif

namespace {

ScratchFile latest_image; // stands for Resources_Archive/Last_Image.jpg

uint32_t width_of(const benchmark::State &s) { return uint32_t(s.range(0)); }
uint32_t height_of(const benchmark::State &s) { return uint32_t(s.range(1)); }

// The frames of a walk: a person at steps 1 ... 8 on the same street.
constexpr uint32_t walk_steps = 8;
uint32_t next_step(uint32_t &k) { return 1 + k++ % walk_steps; }

uint8_t cold_source[6 * plane_size], cold_target[6 * plane_size];

// A memcpy of `bytes` from a cold cache: what reading and writing that many bytes costs.
void cold_copy(benchmark::State &state, size_t bytes)
{
    time_cold(state, [bytes] { std::memcpy(cold_target, cold_source, bytes); });
    state.counters["MB"] = double(bytes) / 1e6;
}

// Floor: TurboJPEG alone decoding the camera's JPEG into a packed BGR buffer.
void BM_Cycle_DecodeFloor(benchmark::State &state)
{
    const std::vector<uint8_t> &jpeg = camera_jpeg(width_of(state), height_of(state), 1);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state)
        tjDecompress2(handle, jpeg.data(), jpeg.size(), matrice_rgb_24bpp_originale,
                      int(width_of(state)), 0, int(height_of(state)), TJPF_BGR, 0);
    tjDestroy(handle);
    state.counters["jpeg_kB"] = double(jpeg.size()) / 1e3;
}

// Floor and choice: TurboJPEG alone encoding at quality 100 with 4:2:0, 4:2:2 or 4:4:4 chroma
// (the third argument), the accurate DCT or the fast one (the fourth).
void BM_Cycle_EncodeQuality100(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    const int subsampling = int(state.range(2));
    const int flags = state.range(3) != 0 ? TJFLAG_FASTDCT : 0;
    tjhandle handle = tjInitCompress();
    std::vector<unsigned char> out(tjBufSize(int(larghezza), int(altezza), TJSAMP_444));
    unsigned long size = 0;
    for (auto _ : state) {
        unsigned char *destination = out.data();
        size = out.size();
        tjCompress2(handle, matrice_rgb_24bpp_originale, int(larghezza), 0, int(altezza), TJPF_BGR,
                    &destination, &size, subsampling, 100, flags | TJFLAG_NOREALLOC);
    }
    tjDestroy(handle);
    state.counters["jpeg_kB"] = double(size) / 1e3;
}

// Floor: the bytes the armed analysis cannot avoid moving at least once, copied cold: the
// frame buffer and the mask read, the three background planes read and written, the intruding
// and label planes written (6 planes read, 6 written).
void BM_Cycle_AnalysisTrafficFloor(benchmark::State &state)
{
    cold_copy(state, size_t(6) * width_of(state) * height_of(state));
}

void BM_Cycle_Decode(benchmark::State &state)
{
    const std::vector<uint8_t> &jpeg = camera_jpeg(width_of(state), height_of(state), 1);
    for (auto _ : state) {
        uint32_t rows = 0, columns = 0;
        decode_picture(jpeg.data(), jpeg.size(), matrice_rgb_24bpp_originale, rows, columns);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Cycle_LatestImage(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Scrittura_Immagine_JPG(latest_image.path(), matrice_rgb_24bpp_originale));
}

// The latest image's file alone, in wall time: a quality-100 JPEG's worth of bytes (about a quarter
// byte per pixel with 4:2:0 on these frames) replacing the last ones, as the cycle puts them in
// place (third argument 0) and as it did by renaming over the old file (1). Paced at 25 files a
// second, so that the disk's own write-back runs between them as it does behind a camera.
void BM_Cycle_ReplaceFile(benchmark::State &state)
{
    const std::vector<uint8_t> bytes(size_t(width_of(state)) * height_of(state) / 4, 0x5A);
    const bool previous = state.range(2) != 0;
    for (auto _ : state) {
        if (previous)
            previous_replace_file(latest_image.path(), bytes.data(), bytes.size());
        else
            write_file_atomically(latest_image.path(), bytes.data(), bytes.size(),
                                  FileSync::unsynced);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        state.ResumeTiming();
    }
}

void stretch_to_display(QImage &display)
{
    QPainter painter(&display);
    draw_frame(painter, matrice_rgb_24bpp_originale, altezza, larghezza, 480, 640);
}

void BM_Cycle_Stretch(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    QImage display(640, 480, QImage::Format_RGB32);
    for (auto _ : state)
        stretch_to_display(display);
}

// Background learnt from the empty street, then the walk.
void start_armed(uint32_t width, uint32_t height)
{
    use_defaults();
    load_camera_frame(width, height, 0);
    analyse_disarmed_frame();
    enumerazione_delle_masse_intruse_archivio = 0;
}

// One analysis per iteration, on the next frame of the walk; the frame is put back untimed, as
// the marking changes it.
void time_analysis(benchmark::State &state, void (*analyse)())
{
    uint32_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_camera_frame(width_of(state), height_of(state), next_step(k));
        state.ResumeTiming();
        analyse();
    }
}

// The armed analysis alone, split to overlay.
void armed_analysis(benchmark::State &state, void (*analyse)())
{
    start_armed(width_of(state), height_of(state));
    time_analysis(state, analyse);
    state.counters["masses"] = enumerazione_delle_masse_intruse_corrente;
}

void BM_Cycle_ArmedAnalysis(benchmark::State &state)
{
    armed_analysis(state, [] { analyse_armed_frame(nullptr); });
}

// As the labelling was: it cleared the whole mass plane, not only where it last drew.
void BM_Cycle_ArmedAnalysisPrevious(benchmark::State &state)
{
    armed_analysis(state, [] {
        std::memset(matrice_grayscale_delle_masse_intruse_8bpp, 0, size_t(altezza) * larghezza);
        analyse_armed_frame(nullptr);
    });
}

// The disarmed analysis as it was: the smoothed planes kept whole, then copied into the background.
void previous_disarmed_analysis()
{
    split_and_smooth_colour_planes(raggio_della_filtrazione_immagine);
    const size_t n = size_t(altezza) * larghezza;
    std::memcpy(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n);
    std::memcpy(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n);
    std::memcpy(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n);
    Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                      matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                      larghezza);
}

// The disarmed analysis alone (learning and marking), now and as it was.
void disarmed_analysis(benchmark::State &state, void (*analyse)())
{
    use_defaults();
    time_analysis(state, analyse);
}

void BM_Cycle_DisarmedAnalysis(benchmark::State &state)
{
    disarmed_analysis(state, analyse_disarmed_frame);
}
void BM_Cycle_DisarmedAnalysisPrevious(benchmark::State &state)
{
    disarmed_analysis(state, previous_disarmed_analysis);
}

void write_latest_image()
{
    Scrittura_Immagine_JPG(latest_image.path(), matrice_rgb_24bpp_originale);
}

// Decodes the next frame of the walk into the frame buffer and takes its size, as the window does
// with each picture the camera sends.
void decode_next_frame(const benchmark::State &state, uint32_t &k)
{
    const std::vector<uint8_t> &jpeg = camera_jpeg(width_of(state), height_of(state), next_step(k));
    uint32_t rows = 0, columns = 0;
    decode_picture(jpeg.data(), jpeg.size(), matrice_rgb_24bpp_originale, rows, columns);
    altezza = rows;
    larghezza = columns;
}

void analyse_armed_frame_with_latest_image() { analyse_armed_frame(write_latest_image); }

// One cycle as the window runs it: the next frame of the walk decoded, analysed, stretched.
void window_cycle(const benchmark::State &state, uint32_t &k, QImage &display, void (*analyse)())
{
    decode_next_frame(state, k);
    analyse();
    stretch_to_display(display);
}

// The cycle in wall time, after the walk's pictures are made and one frame has sized the
// buffers. Also the heap allocations per frame: TurboJPEG's own and the painter's (the window,
// too, paints through a new painter each frame), none of the cycle's own.
void whole_cycle(benchmark::State &state, void (*analyse)())
{
    for (uint32_t step = 1; step <= walk_steps; ++step)
        camera_jpeg(width_of(state), height_of(state), step);
    QImage display(640, 480, QImage::Format_RGB32);
    uint32_t k = 0;
    window_cycle(state, k, display, analyse);
    const uint64_t before = allocation_count();
    for (auto _ : state)
        window_cycle(state, k, display, analyse);
    if (allocations_counted())
        state.counters["allocs_per_frame"] = benchmark::Counter(double(allocation_count() - before),
                                                                benchmark::Counter::kAvgIterations);
}

void BM_Cycle_WholeArmed(benchmark::State &state)
{
    start_armed(width_of(state), height_of(state));
    whole_cycle(state, analyse_armed_frame_with_latest_image);
}

void BM_Cycle_WholeDisarmed(benchmark::State &state)
{
    use_defaults();
    whole_cycle(state, analyse_disarmed_frame);
}

void BM_Cycle_WholeDisarmedPrevious(benchmark::State &state)
{
    use_defaults();
    whole_cycle(state, previous_disarmed_analysis);
}

void BM_Stage_Split(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    for (auto _ : state) {
        Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                               matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                               larghezza);
        benchmark::ClobberMemory();
    }
}

void BM_Stage_SplitPrevious(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    for (auto _ : state) {
        previous_split(matrice_rgb_24bpp_originale, matrice_red_8bpp, matrice_green_8bpp,
                       matrice_blue_8bpp, altezza, larghezza);
        benchmark::ClobberMemory();
    }
}

// The mask: all sensitive (third argument 1), or half of it in stripes of 64 pixels (0).
void fill_mask(bool all_sensitive)
{
    for (uint32_t p = 0; p < altezza * larghezza; ++p)
        matrice_grayscale_dei_pixel_sensibili_8bpp[p] = all_sensitive ? 1 : uint8_t((p / 64) % 2);
}

void BM_Stage_Mark(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    fill_mask(state.range(2) != 0);
    for (auto _ : state) {
        Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                          matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                          larghezza);
        benchmark::ClobberMemory();
    }
}

void BM_Stage_MarkPrevious(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    fill_mask(state.range(2) != 0);
    for (auto _ : state) {
        previous_mark(matrice_rgb_24bpp_originale, matrice_grayscale_dei_pixel_sensibili_8bpp,
                      altezza, larghezza);
        benchmark::ClobberMemory();
    }
}

// The marking's floor: one read of the mask.
void BM_Stage_ReadMask(benchmark::State &state)
{
    load_camera_frame(width_of(state), height_of(state), 1);
    fill_mask(true);
    const size_t n = size_t(altezza) * larghezza;
    for (auto _ : state) // the C library's scan for a zero byte: one pass at full speed
        benchmark::DoNotOptimize(std::memchr(matrice_grayscale_dei_pixel_sensibili_8bpp, 0, n));
}

#ifdef ORVEX_WITH_OPENCV
cv::Mat frame_matrix()
{
    return cv::Mat(int(altezza), int(larghezza), CV_8UC3, matrice_rgb_24bpp_originale);
}

void BM_OpenCV_Split(benchmark::State &state)
{
    cv::setNumThreads(1);
    load_camera_frame(width_of(state), height_of(state), 1);
    std::vector<cv::Mat> planes(3);
    for (auto _ : state)
        cv::split(frame_matrix(), planes);
}

// The usual learnt background model, on the walk (its model learnt from the empty street).
void BM_OpenCV_Mog2(benchmark::State &state)
{
    cv::setNumThreads(1);
    auto model = cv::createBackgroundSubtractorMOG2();
    cv::Mat foreground;
    load_camera_frame(width_of(state), height_of(state), 0);
    for (int k = 0; k < 5; ++k)
        model->apply(frame_matrix(), foreground);
    uint32_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_camera_frame(width_of(state), height_of(state), next_step(k));
        state.ResumeTiming();
        model->apply(frame_matrix(), foreground);
    }
}

// The simplest motion detector: grey, blur, difference from the empty street, threshold,
// dilate, outer contours.
void BM_OpenCV_SimpleMotion(benchmark::State &state)
{
    cv::setNumThreads(1);
    cv::Mat reference, grey, blurred, difference, binary;
    load_camera_frame(width_of(state), height_of(state), 0);
    cv::cvtColor(frame_matrix(), grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, reference, cv::Size(5, 5), 0);
    uint32_t k = 0;
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_camera_frame(width_of(state), height_of(state), next_step(k));
        state.ResumeTiming();
        cv::cvtColor(frame_matrix(), grey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
        cv::absdiff(blurred, reference, difference);
        cv::threshold(difference, binary, 25, 255, cv::THRESH_BINARY);
        cv::dilate(binary, binary, cv::Mat(), cv::Point(-1, -1), 2);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        found = contours.size();
    }
    state.counters["contours"] = double(found);
}
#endif

void sizes(benchmark::internal::Benchmark *b) { at_frame_sizes(b); }

BENCHMARK(BM_Cycle_DecodeFloor)->Apply(sizes);
BENCHMARK(BM_Cycle_EncodeQuality100)
    ->Apply([](auto *b) {
        for (const auto &size : frame_sizes)
            for (int subsampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444})
                for (int fast : {0, 1})
                    b->Args({size[0], size[1], subsampling, fast});
        b->ArgNames({"w", "h", "sub", "fastdct"})->Unit(benchmark::kMillisecond);
    }) -> Apply(repeated);
BENCHMARK(BM_Cycle_AnalysisTrafficFloor)->Apply(sizes)->UseManualTime()->Iterations(30);
BENCHMARK(BM_Cycle_Decode)->Apply(sizes);
BENCHMARK(BM_Cycle_ArmedAnalysis)->Apply(sizes);
BENCHMARK(BM_Cycle_ArmedAnalysisPrevious)->Apply(sizes);
BENCHMARK(BM_Cycle_DisarmedAnalysis)->Apply(sizes);
BENCHMARK(BM_Cycle_DisarmedAnalysisPrevious)->Apply(sizes);
BENCHMARK(BM_Cycle_LatestImage)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Cycle_ReplaceFile)
    ->Apply([](auto *b) {
        for (const auto &size : frame_sizes)
            for (int previous : {0, 1})
                b->Args({size[0], size[1], previous});
        b->ArgNames({"w", "h", "previous"})->Unit(benchmark::kMillisecond);
    }) -> Apply(repeated) -> UseRealTime() -> Iterations(20);
BENCHMARK(BM_Cycle_Stretch)->Apply(sizes);
BENCHMARK(BM_Cycle_WholeArmed)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Cycle_WholeDisarmed)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Cycle_WholeDisarmedPrevious)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Stage_Split)->Apply(sizes);
BENCHMARK(BM_Stage_SplitPrevious)->Apply(sizes);
auto mask_kinds = [](benchmark::internal::Benchmark *b) {
    for (const auto &size : frame_sizes)
        for (int all : {1, 0})
            b->Args({size[0], size[1], all});
    b->ArgNames({"w", "h", "all_sensitive"});
};
BENCHMARK(BM_Stage_Mark)->Apply(mask_kinds)->Apply(repeated);
BENCHMARK(BM_Stage_MarkPrevious)->Apply(mask_kinds)->Apply(repeated);
BENCHMARK(BM_Stage_ReadMask)->Apply(sizes);
#ifdef ORVEX_WITH_OPENCV
BENCHMARK(BM_OpenCV_Split)->Apply(sizes);
BENCHMARK(BM_OpenCV_Mog2)->Apply(sizes);
BENCHMARK(BM_OpenCV_SimpleMotion)->Apply(sizes);
#endif

} // namespace
