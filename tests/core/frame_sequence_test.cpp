// The two frame paths across picture sizes: a frame of a new size, or the first armed frame
// since start, learns the background instead of meeting one of another layout.
#include "background.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "mass_labelling.h"
#include "parameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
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

bool background_is_the_smoothed_picture()
{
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
