// Speed of the analysis stages (smoothing, intruding pixels, background) on a generated scene,
// each beside a memcpy of the frame buffer measured in the same run as the memory floor.
#include "bench_support.h"

#include "background.h"
#include "box_filter.h"
#include "frame_buffer.h"
#include "intruding_pixels.h"
#include "mass_labelling.h"
#include "parameters.h"
#include "previous_stages.h"

#include <benchmark/benchmark.h>
#ifdef ORVEX_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Destination of every timed memcpy of the frame buffer; each copy of 3 × pixels bytes has to fit
// in frame_buffer_size.
uint8_t copy_target[frame_buffer_size];

// Median time of a memcpy of the frame buffer at this frame size, measured once per run.
double memcpy_floor_seconds(uint32_t pixels)
{
    // Keyed by pixel count, so each frame size is measured once per run and every benchmark at
    // that size reports the same floor, e.g. one entry for 307200 (640 × 480).
    static std::map<uint32_t, double> measured;
    if (auto it = measured.find(pixels); it != measured.end())
        return it->second;
    std::vector<double> times;
    // 31 copies; nth_element below puts the 16th smallest time at index 15, with 15 times on
    // either side, so the result is the median and not the mean.
    for (int k = 0; k < 31; ++k) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy_target, matrice_rgb_24bpp_originale, size_t(3) * pixels);
        // Keeps the copy from being dropped or moved past the clock read that ends its timing.
        benchmark::ClobberMemory();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    // Stores the median in the cache and returns it in one step.
    return measured[pixels] = times[15];
}

// Prints the floor beside the figure, so each time reads as a multiple of it.
void report_against_floor(benchmark::State &state)
{
    // Uses altezza and larghezza as they stand, so it must run after prepare() has set them; the
    // figure is in milliseconds, like the benchmarks' own times.
    state.counters["memcpy_ms"] = memcpy_floor_seconds(altezza * larghezza) * 1e3;
}

// A deterministic picture: a textured wall with a floor gradient, a person-sized object whose
// place depends on the frame number, and sensor noise of a few levels.
void draw_scene(uint32_t width, uint32_t height, uint32_t frame)
{
    // The seed depends on the frame number, so frames 0 and 1 get different noise, while the same
    // frame number always gives the same picture.
    uint32_t noise = 12345u + frame * 7919u;
    // The object moves two hundredths of the width per frame: at 640 wide its centre is at column
    // 192 on frame 0 and 204.8 on frame 1.
    const double object_row = height * 0.35, object_column = width * (0.3 + 0.02 * frame);
    // Both half-axes come from the height, so the ellipse is three times as tall as it is wide at
    // any aspect ratio: at 480 rows they are 60 and 20.
    const double half_height = height / 8.0, half_width = height / 24.0;
    for (uint32_t i = 0; i < height; ++i)
        for (uint32_t j = 0; j < width; ++j) {
            // Alternating cells 48 columns wide and 24 rows high give the two brick tones.
            const bool brick = ((i / 24) + (j / 48)) % 2 == 0;
            const double shade = 0.6 + 0.4 * std::sin(i * 0.013) * std::cos(j * 0.007);
            double b = (brick ? 95 : 70) * shade + 20, g = (brick ? 120 : 90) * shade + 20,
                   r = (brick ? 150 : 110) * shade + 25;
            // The distances are measured in half-axes, so the test below is inside-the-ellipse.
            const double dr = (i - object_row) / half_height, dc = (j - object_column) / half_width;
            if (dr * dr + dc * dc <= 1.0) { // a person in a dark blue coat
                b = 110;
                g = 60;
                r = 45;
            }
            // Pixels are packed with no row padding, 3 × width bytes per row, in blue, green, red
            // order.
            uint8_t *pixel = matrice_rgb_24bpp_originale + 3 * (size_t(i) * width + j);
            const double channel[3] = {b, g, r};
            for (int k = 0; k < 3; ++k) {
                noise = noise * 1664525u + 1013904223u;
                // The top three bits of the generator state give 0 to 7; the clamp keeps the dark
                // and bright ends inside 0 to 255.
                const int level = int(channel[k]) + int(noise >> 29) - 4; // -4 ... +3
                pixel[k] = uint8_t(std::clamp(level, 0, 255));
            }
        }
}

// Writes the same filtered planes that smooth_colour_planes writes, from the same sources, so both
// versions do the same job on the same data; it reads the frame size from the globals set by
// prepare().
void previous_filter_planes(uint32_t radius)
{
    previous_box_filter(matrice_red_8bpp, matrice_red_filtrata_8bpp, altezza, larghezza, radius);
    previous_box_filter(matrice_green_8bpp, matrice_green_filtrata_8bpp, altezza, larghezza,
                        radius);
    previous_box_filter(matrice_blue_8bpp, matrice_blue_filtrata_8bpp, altezza, larghezza, radius);
}

// Same planes and globals as previous_filter_planes, through the doubling filter.
void doubling_filter_planes(uint32_t radius)
{
    previous_doubling_box_filter(matrice_red_8bpp, matrice_red_filtrata_8bpp, altezza, larghezza,
                                 radius);
    previous_doubling_box_filter(matrice_green_8bpp, matrice_green_filtrata_8bpp, altezza,
                                 larghezza, radius);
    previous_doubling_box_filter(matrice_blue_8bpp, matrice_blue_filtrata_8bpp, altezza, larghezza,
                                 radius);
}

// Background from frame 0, current filtered planes from frame 1, the top eighth insensitive.
void prepare(uint32_t width, uint32_t height)
{
    // The defaults come first because the filter radius and the thresholds used below are read
    // from the parameters.
    use_default_parameters();
    larghezza = width;
    altezza = height;
    // At 1920 × 1200 this is 2304000, well inside uint32_t.
    const uint32_t n = width * height;
    draw_scene(width, height, 0);
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, height, width);
    smooth_colour_planes(raggio_della_filtrazione_immagine);
    // The background is frame 0 after the split and the smoothing, so it is compared with the
    // current frame in the same filtered form.
    std::memcpy(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n);
    std::memcpy(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n);
    std::memcpy(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n);
    // Frame 1 replaces the frame buffer and, below, the current planes; they differ from the
    // background mostly where the object has moved, plus the noise.
    draw_scene(width, height, 1);
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, height, width);
    smooth_colour_planes(raggio_della_filtrazione_immagine);
    // Every pixel is marked sensitive first, then the first n / 8 bytes are cleared: in a
    // row-major plane these are the top rows, e.g. the first 60 of 480.
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 1, n);
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 0, n / 8);
}

void BM_Memcpy_Floor(benchmark::State &state)
{
    // prepare() also leaves frame 1 in the frame buffer, so the copy moves a real picture.
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const size_t bytes = size_t(3) * altezza * larghezza;
    for (auto _ : state) {
        // The same 3 × width × height bytes that memcpy_floor_seconds copies, timed by the
        // benchmark loop instead of the median of 31.
        std::memcpy(copy_target, matrice_rgb_24bpp_originale, bytes);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

// The three filter calls of one frame.
void BM_Analysis_Filter(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The third argument is the radius: 2 gives a 5 × 5 window, 15 a 31 × 31 one.
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        // Reads the unchanged current planes and overwrites the filtered ones, so every iteration
        // does the same work.
        smooth_colour_planes(radius);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

void BM_Analysis_FilterPrevious(benchmark::State &state)
{
    // No floor counter is reported here; the figure is read against BM_Analysis_Filter.
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        previous_filter_planes(radius);
        benchmark::ClobberMemory();
    }
}

// The vector path before the row-by-row smoothing: windows summed from runs of doubling widths.
void BM_Analysis_FilterDoubling(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        doubling_filter_planes(radius);
        benchmark::ClobberMemory();
    }
}

// The band path for wide windows as it was before the one pass transposed the frame rows straight
// into the planes' lanes and the means went two rows at a time: the three planes, and the one pass
// with the split.
void BM_Analysis_FilterBandsPrevious(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        // One call per plane, the same sources and outputs as the other filter paths.
        previous_band_box_filter(matrice_red_8bpp, matrice_red_filtrata_8bpp, altezza, larghezza,
                                 radius);
        previous_band_box_filter(matrice_green_8bpp, matrice_green_filtrata_8bpp, altezza,
                                 larghezza, radius);
        previous_band_box_filter(matrice_blue_8bpp, matrice_blue_filtrata_8bpp, altezza, larghezza,
                                 radius);
        benchmark::ClobberMemory();
    }
}

void BM_Analysis_SplitAndSmoothBandsPrevious(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        previous_band_split_and_smooth(radius);
        benchmark::ClobberMemory();
    }
}

// The split and the three filters of one frame, one after the other as before ...
void BM_Analysis_SplitThenFilter(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        // The split is inside the loop, so its cost is counted together with the smoothing.
        Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                               matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                               larghezza);
        smooth_colour_planes(radius);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

// ... and in one pass down the frame, as the frame cycle runs them.
void BM_Analysis_SplitAndSmooth(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto radius = uint32_t(state.range(2));
    for (auto _ : state) {
        // Registered at the same sizes and radii as BM_Analysis_SplitThenFilter, so the two read
        // side by side.
        split_and_smooth_colour_planes(radius);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

#ifdef ORVEX_WITH_OPENCV
// Three cv::blur calls with the same (2r + 1)-square window on the same planes.
void BM_OpenCV_Blur(benchmark::State &state)
{
    // One thread, so the library is measured under the same conditions as the single-threaded
    // filters.
    cv::setNumThreads(1);
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The window side from the radius: 2 gives 5, 15 gives 31.
    const int side = 2 * int(state.range(2)) + 1;
    uint8_t *in[3] = {matrice_red_8bpp, matrice_green_8bpp, matrice_blue_8bpp};
    uint8_t *out[3] = {matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
                       matrice_blue_filtrata_8bpp};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k) {
            // These matrices wrap the existing planes without copying; the target already has the
            // output's size and type, so cv::blur writes straight into the filtered plane.
            cv::Mat source(int(altezza), int(larghezza), CV_8UC1, in[k]);
            cv::Mat target(int(altezza), int(larghezza), CV_8UC1, out[k]);
            cv::blur(source, target, cv::Size(side, side));
        }
}
#endif

// Five planes each: the largest copy, 9 planes' worth halved, is 4.5 planes of the frame size
// measured.
uint8_t cold_source[5 * plane_size], cold_target[5 * plane_size];

// Memory floor of a stage that reads and writes `planes_moved` planes in all: a cold memcpy of
// half as many planes (a copy reads and writes each byte once).
void BM_Analysis_ColdFloor(benchmark::State &state)
{
    // The third argument is the plane count: at 640 × 480 with 8 planes this copies 1228800 bytes,
    // which means 2457600 bytes read and written, eight planes' worth.
    const size_t bytes = size_t(state.range(0)) * state.range(1) * state.range(2) / 2;
    // time_cold sweeps the caches before each copy, so source and target both come from memory.
    time_cold(state, [bytes] { std::memcpy(cold_target, cold_source, bytes); });
}

// Cold, as in the frame cycle: the planes come from memory, not from the cache.
void BM_Analysis_ClassifyCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    time_cold(state, [] {
        // The threshold is fixed at 100 here, the same value the cold pass of classification and
        // adaptation sets.
        Individuazione_Dei_Pixel_Intrusi(
            matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
            matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
            matrice_blue_filtrata_8bpp, matrice_grayscale_dei_pixel_sensibili_8bpp,
            matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, 100,
            variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
    });
}

void BM_Analysis_ClassifyPreviousCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    time_cold(state, [] {
        previous_classify(matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
                          matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp,
                          matrice_green_filtrata_8bpp, matrice_blue_filtrata_8bpp,
                          matrice_grayscale_dei_pixel_sensibili_8bpp,
                          matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, 100,
                          variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
    });
}

void BM_Analysis_AdaptCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The same setting as adapt_from_saved_background; here the background is not restored, so
    // each pass starts from the background the previous pass left.
    sostituzione_oppure_aggiornamento_dello_sfondo = 15;
    time_cold(state, [] { Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(0); });
}

void BM_Analysis_AdaptPreviousCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // Same as above: no restore between passes.
    time_cold(state, [] { previous_adapt(12); });
}

void BM_Analysis_Classify(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The third argument is the threshold, 450 or 100.
    const auto threshold = uint32_t(state.range(2));
    for (auto _ : state) {
        Individuazione_Dei_Pixel_Intrusi(
            matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
            matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
            matrice_blue_filtrata_8bpp, matrice_grayscale_dei_pixel_sensibili_8bpp,
            matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, threshold,
            variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
        benchmark::ClobberMemory();
    }
    // Counts from the output of the last iteration; the sum reads as a count when each mark is 0
    // or 1.
    size_t intruding = 0;
    for (uint32_t p = 0; p < altezza * larghezza; ++p)
        intruding += matrice_grayscale_dei_pixel_intrusi_8bpp[p];
    // E.g. 30720 marked pixels of 307200 give 10 %.
    state.counters["intruding_%"] = 100.0 * double(intruding) / (altezza * larghezza);
    report_against_floor(state);
}

void BM_Analysis_ClassifyPrevious(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const auto threshold = uint32_t(state.range(2));
    for (auto _ : state) {
        previous_classify(matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
                          matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp,
                          matrice_green_filtrata_8bpp, matrice_blue_filtrata_8bpp,
                          matrice_grayscale_dei_pixel_sensibili_8bpp,
                          matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, threshold,
                          variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
        benchmark::ClobberMemory();
    }
}

// One adaptation step at 12 %, from the same background each time.
void adapt_from_saved_background(benchmark::State &state, void (*adapt)())
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    sostituzione_oppure_aggiornamento_dello_sfondo = 15;
    const uint32_t n = altezza * larghezza;
    // One copy of the three background planes, taken before timing starts and reused for every
    // iteration.
    std::vector<uint8_t> saved(size_t(3) * n);
    std::memcpy(saved.data(), matrice_red_dello_sfondo_8bpp, n);
    std::memcpy(saved.data() + n, matrice_green_dello_sfondo_8bpp, n);
    std::memcpy(saved.data() + 2 * n, matrice_blue_dello_sfondo_8bpp, n);
    for (auto _ : state) {
        // The restore is untimed, so each timed step starts from the same background rather than
        // from the one the previous step moved.
        state.PauseTiming();
        std::memcpy(matrice_red_dello_sfondo_8bpp, saved.data(), n);
        std::memcpy(matrice_green_dello_sfondo_8bpp, saved.data() + n, n);
        std::memcpy(matrice_blue_dello_sfondo_8bpp, saved.data() + 2 * n, n);
        state.ResumeTiming();
        // Called through a plain function pointer; the capture-free lambdas below convert to one.
        adapt();
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

void BM_Analysis_Adapt(benchmark::State &state)
{
    adapt_from_saved_background(state, [] { Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(0); });
}

void BM_Analysis_AdaptPrevious(benchmark::State &state)
{
    adapt_from_saved_background(state, [] { previous_adapt(12); });
}

// The background as prepare() left it, put back before each pass that moves it.
struct SavedBackground {
    // A copy of the red, green and blue background planes, in that order.
    std::vector<uint8_t> planes[3];
    SavedBackground()
    {
        // The size is taken from the globals at construction, and restore() copies the same number
        // of bytes back, so the frame size must not change in between.
        const size_t n = size_t(altezza) * larghezza;
        for (int k = 0; k < 3; ++k)
            planes[k].assign(background_plane(k), background_plane(k) + n);
    }
    void restore() const
    {
        for (int k = 0; k < 3; ++k)
            std::memcpy(background_plane(k), planes[k].data(), planes[k].size());
    }
    // Index 0 is red, 1 green and 2 blue; only these three are valid.
    static uint8_t *background_plane(int k)
    {
        uint8_t *const planes[3] = {matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
                                    matrice_blue_dello_sfondo_8bpp};
        return planes[k];
    }
};

// Classification and the 12 % adaptation in one pass, as the armed frame runs them: to be read
// against BM_Analysis_Classify plus BM_Analysis_Adapt.
void BM_Analysis_ClassifyAndAdapt(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The threshold goes through the global because the combined pass takes only the row range and
    // the percentage.
    magnitudine_rgb_di_soglia = uint32_t(state.range(2));
    const SavedBackground saved;
    for (auto _ : state) {
        state.PauseTiming();
        saved.restore();
        state.ResumeTiming();
        // Rows 0 up to altezza cover the whole frame, in one call.
        classify_and_adapt_rows(0, altezza, 12.0);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

// Cold: against BM_Analysis_ClassifyCold plus BM_Analysis_AdaptCold.
void BM_Analysis_ClassifyAndAdaptCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    magnitudine_rgb_di_soglia = 100;
    const SavedBackground saved;
    time_cold(
        state, [&saved] { saved.restore(); }, [] { classify_and_adapt_rows(0, altezza, 12.0); });
}

// A frame on which the period has elapsed (mode 10, 7 frames, no masses).
void BM_Analysis_Replace(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The mode, frame rate and mass count are set before the loop; the frame count is set again
    // inside it, so every call sees the same count whatever the call does with it.
    sostituzione_oppure_aggiornamento_dello_sfondo = 10;
    frames_per_secondo = 1;
    enumerazione_delle_masse_intruse_corrente = 0;
    for (auto _ : state) {
        // At one frame per second, seven frames is the count at which, as the comment above says,
        // the period has elapsed.
        numero_di_frames_attualmente_elaborati = 7;
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

// Cold figures time 30 copies or passes, each after a sweep of the whole cache.
void cold_sizes(benchmark::internal::Benchmark *b)
{
    // With manual time, the reported figure is the sum of the times set by time_cold; the
    // iteration count is fixed at 30.
    at_frame_sizes(b);
    b->UseManualTime()->Iterations(30);
}

void cold_plane_counts(benchmark::internal::Benchmark *b)
{
    // The third argument, named planes, is 8 for classification and 9 for adaptation, as the note
    // at the registrations says.
    at_frame_sizes(b, "planes", {8, 9});
    b->UseManualTime()->Iterations(30);
}

// Registrations at the three frame sizes; the lambdas pass a third argument only where the
// benchmark reads one.
BENCHMARK(BM_Memcpy_Floor)->Apply([](auto *b) { at_frame_sizes(b); });
BENCHMARK(BM_Analysis_Filter)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
BENCHMARK(BM_Analysis_FilterPrevious)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
BENCHMARK(BM_Analysis_FilterDoubling)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
BENCHMARK(BM_Analysis_FilterBandsPrevious)->Apply([](auto *b) { at_frame_sizes(b, "r", {15}); });
BENCHMARK(BM_Analysis_SplitThenFilter)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
BENCHMARK(BM_Analysis_SplitAndSmooth)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
BENCHMARK(BM_Analysis_SplitAndSmoothBandsPrevious)->Apply([](auto *b) {
    at_frame_sizes(b, "r", {15});
});
#ifdef ORVEX_WITH_OPENCV
BENCHMARK(BM_OpenCV_Blur)->Apply([](auto *b) { at_frame_sizes(b, "r", {2, 15}); });
#endif
// Classification moves 8 planes (7 read, 1 written), adaptation 9 (6 read, 3 written).
BENCHMARK(BM_Analysis_ColdFloor)->Apply(cold_plane_counts);
BENCHMARK(BM_Analysis_ClassifyCold)->Apply(cold_sizes);
BENCHMARK(BM_Analysis_ClassifyPreviousCold)->Apply(cold_sizes);
BENCHMARK(BM_Analysis_AdaptCold)->Apply(cold_sizes);
BENCHMARK(BM_Analysis_AdaptPreviousCold)->Apply(cold_sizes);
// Thresholds 450 and 100 give different shares of intruding pixels, reported by the intruding_%
// counter.
BENCHMARK(BM_Analysis_Classify)->Apply([](auto *b) { at_frame_sizes(b, "T", {450, 100}); });
BENCHMARK(BM_Analysis_ClassifyPrevious)->Apply([](auto *b) { at_frame_sizes(b, "T", {450, 100}); });
BENCHMARK(BM_Analysis_Adapt)->Apply([](auto *b) { at_frame_sizes(b); });
BENCHMARK(BM_Analysis_AdaptPrevious)->Apply([](auto *b) { at_frame_sizes(b); });
BENCHMARK(BM_Analysis_ClassifyAndAdaptCold)->Apply(cold_sizes);
BENCHMARK(BM_Analysis_ClassifyAndAdapt)->Apply([](auto *b) { at_frame_sizes(b, "T", {450, 100}); });
BENCHMARK(BM_Analysis_Replace)->Apply([](auto *b) { at_frame_sizes(b); });

// The chunked pass as it was, beside BM_Analysis_ClassifyAndAdapt(Cold).
void BM_Analysis_ClassifyAndAdaptPrevious(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The threshold reaches the chunked pass through the global, as in
    // BM_Analysis_ClassifyAndAdapt.
    magnitudine_rgb_di_soglia = uint32_t(state.range(2));
    const SavedBackground saved;
    for (auto _ : state) {
        state.PauseTiming();
        saved.restore();
        state.ResumeTiming();
        // The same row range and percentage as classify_and_adapt_rows, so the two versions do the
        // same work.
        previous_classify_and_adapt(0, altezza, 12.0);
        benchmark::ClobberMemory();
    }
    report_against_floor(state);
}

void BM_Analysis_ClassifyAndAdaptPreviousCold(benchmark::State &state)
{
    prepare(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The same fixed threshold as the other cold passes, so the cold figures compare.
    magnitudine_rgb_di_soglia = 100;
    const SavedBackground saved;
    time_cold(
        state, [&saved] { saved.restore(); },
        [] { previous_classify_and_adapt(0, altezza, 12.0); });
}

// Registered after the definitions above, still inside the anonymous namespace.
BENCHMARK(BM_Analysis_ClassifyAndAdaptPreviousCold)->Apply(cold_sizes);
BENCHMARK(BM_Analysis_ClassifyAndAdaptPrevious)->Apply([](auto *b) {
    at_frame_sizes(b, "T", {450, 100});
});

} // namespace
