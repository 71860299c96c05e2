// The two frame paths across picture sizes: a frame of a new size, or the first armed frame
// since start, learns the background instead of meeting one of another layout.
#include "background.h"
#include "box_filter.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "intruding_pixels.h"
#include "mass_geometry.h"
#include "mass_labelling.h"
#include "mass_tracking.h"
#include "parameters.h"
#include "tracking_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The same textured scene at any size; `intruder` adds a dark 40 x 60 block a third of the way
// down and half way across.
void camera_frame(uint32_t width, uint32_t height, bool intruder)
{
    altezza = height;
    larghezza = width;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            uint8_t *p = &matrice_rgb_24bpp_originale[3 * (size_t(r) * width + c)];
            const bool dark = intruder && r >= height / 3 && r < height / 3 + 60 &&
                              c >= width / 2 && c < width / 2 + 40;
            p[0] = dark ? 20 : uint8_t(140);
            p[1] = dark ? 20 : uint8_t(160 + (c + r) % 30);
            p[2] = dark ? 20 : uint8_t(150 + (c * 7 + r * 3) % 40);
        }
}

void use_defaults()
{
    Lettura_Dei_Parametri("/nonexistent/Combo_Box_Parameters.bin");
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 1, plane_size);
}

// Against the frame buffer smoothed again: the sequence keeps no smoothed planes, and with every
// pixel sensitive and no mass nothing is drawn on the frame.
bool background_is_the_smoothed_picture()
{
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                           larghezza);
    smooth_colour_planes(raggio_della_filtrazione_immagine);
    const size_t n = size_t(altezza) * larghezza;
    return std::memcmp(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n) == 0 &&
           std::memcmp(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n) == 0 &&
           std::memcmp(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n) == 0;
}

TEST(FrameSequence, ANewPictureSizeWhileArmedRelearnsTheBackgroundAndStaysWatchful)
{
    struct Case {
        uint32_t width, height, new_width, new_height;
    };
    const Case sizes[] = {
        {640, 480, 1920, 1080},
        {320, 240, 640, 480},
        {640, 480, 320, 240},
        {640, 480, 480, 640}, // the same pixel count in another shape
    };
    // Replacement every 3840 s, and adaptation by 12 %.
    for (const uint32_t mode : {1u, 15u})
        for (const Case &c : sizes) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                         std::to_string(c.new_width) + "x" + std::to_string(c.new_height) +
                         ", mode " + std::to_string(mode));
            use_defaults();
            sostituzione_oppure_aggiornamento_dello_sfondo = mode;
            camera_frame(c.width, c.height, false);
            analyse_disarmed_frame();
            enumerazione_delle_masse_intruse_archivio = 0; // arming
            for (int k = 0; k < 3; ++k) {
                camera_frame(c.width, c.height, false);
                analyse_armed_frame(nullptr);
            }
            camera_frame(c.width, c.height, true); // a mass in the archive when the size changes
            analyse_armed_frame(nullptr);
            ASSERT_EQ(enumerazione_delle_masse_intruse_corrente, 1);

            camera_frame(c.new_width, c.new_height, false);
            analyse_armed_frame(nullptr);
            EXPECT_EQ(enumerazione_delle_masse_intruse_corrente, 0);
            EXPECT_EQ(enumerazione_delle_masse_intruse_archivio, 0);
            EXPECT_EQ(numero_di_frames_attualmente_elaborati, 0u);
            EXPECT_TRUE(background_is_the_smoothed_picture());
            for (int k = 0; k < 5; ++k) { // a still scene: no mass of the detector's own making
                camera_frame(c.new_width, c.new_height, false);
                analyse_armed_frame(nullptr);
                EXPECT_EQ(enumerazione_delle_masse_intruse_corrente, 0) << k;
            }
            EXPECT_EQ(numero_di_frames_attualmente_elaborati, 5u);
            camera_frame(c.new_width, c.new_height, true); // and not blind to an intruder
            analyse_armed_frame(nullptr);
            ASSERT_EQ(enumerazione_delle_masse_intruse_corrente, 1);
            EXPECT_EQ(tracciamento_della_massa_intrusa_corrente[1], 1u);
        }
}

// The armed sequence as a plain list of its stages, each over the whole frame.
void armed_frame_stage_by_stage()
{
    ++numero_di_frames_attualmente_elaborati;
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                           larghezza);
    smooth_colour_planes(raggio_della_filtrazione_immagine);
    Individuazione_Dei_Pixel_Intrusi(
        matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
        matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
        matrice_blue_filtrata_8bpp, matrice_grayscale_dei_pixel_sensibili_8bpp,
        matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, magnitudine_rgb_di_soglia,
        variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
    Elaborazione_Delle_Masse_Intruse();
    Elaborazione_Dei_Dati_Geometrici();
    Elaborazione_Dei_Dati_Cinematici();
    Archiviazione_Dei_Dati_Cinematici();
    Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
    Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                      matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                      larghezza);
    Incastonatura_Dei_Dati_Cinematici(matrice_rgb_24bpp_originale, altezza, larghezza);
}

// A noisy scene crossed by a dark block that moves 9 pixels a frame.
void moving_frame(uint32_t width, uint32_t height, uint32_t frame)
{
    altezza = height;
    larghezza = width;
    uint32_t noise = 99u + frame * 7919u;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            uint8_t *p = &matrice_rgb_24bpp_originale[3 * (size_t(r) * width + c)];
            const bool dark =
                r >= height / 3 && r < height / 3 + 50 && c >= 9 * frame && c < 9 * frame + 30;
            for (int k = 0; k < 3; ++k) {
                noise = noise * 1664525u + 1013904223u;
                const int level = dark ? 25 : 120 + 20 * k + int((c * (k + 3) + r) % 25);
                p[k] = uint8_t(level + int(noise >> 29) - 4);
            }
        }
}

// What an armed frame leaves behind: the planes, the background, the picture as shown, the
// masses and the counter, each as a hash.
std::vector<size_t> armed_frame_results()
{
    const size_t n = size_t(altezza) * larghezza;
    auto hash = [](const uint8_t *bytes, size_t size) {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char *>(bytes), size));
    };
    return {hash(matrice_grayscale_dei_pixel_intrusi_8bpp, n),
            hash(matrice_grayscale_delle_masse_intruse_8bpp, n),
            hash(matrice_red_dello_sfondo_8bpp, n),
            hash(matrice_green_dello_sfondo_8bpp, n),
            hash(matrice_blue_dello_sfondo_8bpp, n),
            hash(matrice_rgb_24bpp_originale, 3 * n),
            enumerazione_delle_masse_intruse_corrente,
            enumerazione_delle_masse_intruse_archivio,
            tracciamento_della_massa_intrusa_corrente[1],
            numero_di_frames_attualmente_elaborati};
}

TEST(FrameSequence, ArmedFramesGiveTheResultsOfTheStagesOneByOne)
{
    // A replacement every 7 frames (waiting for the masses to leave), and adaptation modes.
    for (const uint32_t mode : {10u, 11u, 15u, 17u, 18u}) {
        std::vector<std::vector<size_t>> runs[2];
        for (int run = 0; run < 2; ++run) {
            use_defaults();
            sostituzione_oppure_aggiornamento_dello_sfondo = mode;
            frames_per_secondo = 1;
            std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 0, 97 * 15); // top rows
            moving_frame(97, 61, 0);
            analyse_disarmed_frame();
            enumerazione_delle_masse_intruse_archivio = 0; // arming
            for (uint32_t frame = 1; frame <= 12; ++frame) {
                moving_frame(97, 61, frame % 4 == 3 ? 0 : frame); // some frames without a mass
                if (run == 0)
                    analyse_armed_frame(nullptr);
                else
                    armed_frame_stage_by_stage();
                runs[run].push_back(armed_frame_results());
            }
        }
        for (size_t frame = 0; frame < runs[0].size(); ++frame)
            EXPECT_EQ(runs[0][frame], runs[1][frame]) << "mode " << mode << ", frame " << frame + 1;
        EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(),
                                [](const std::vector<size_t> &r) { return r[6] > 0; }))
            << "mode " << mode << ": masses were found";
    }
}

TEST(FrameSequence, AnArmedFrameBeforeAnyBackgroundLearnsItFirst)
{
    // A process of its own, in which no background has been learnt since start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            use_defaults();
            sostituzione_oppure_aggiornamento_dello_sfondo = 1; // replacement every 3840 s
            camera_frame(640, 480, false);
            analyse_armed_frame(nullptr);
            const bool learnt = enumerazione_delle_masse_intruse_corrente == 0 &&
                                background_is_the_smoothed_picture() &&
                                numero_di_frames_attualmente_elaborati == 0;
            camera_frame(640, 480, false);
            analyse_armed_frame(nullptr);
            const bool quiet = enumerazione_delle_masse_intruse_corrente == 0;
            camera_frame(640, 480, true);
            analyse_armed_frame(nullptr);
            const bool found = enumerazione_delle_masse_intruse_corrente == 1;
            std::_Exit(learnt && quiet && found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
