// The frame cycle on the offscreen dialog against the demo camera: the disarmed path, the
// automatic and manual arming, the armed sequence and the latest-image file.
#include "demo_dialog.h"

#include "background.h"
#include "box_filter.h"
#include "frame_buffer.h"
#include "mass_geometry.h"
#include "mass_labelling.h"
#include "orvex_dlg.h"
#include "parameters.h"
#include "picture_files.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A textured scene; `with_intruder` adds a dark person-sized block at rows 200-299, columns
// 300-339.
QImage scene(bool with_intruder, int width = 640, int height = 480)
{
    return textured_scene(width, height, with_intruder ? QRect(300, 200, 40, 100) : QRect());
}

std::vector<uint8_t> plane_copy(const uint8_t *plane, uint32_t first_row = 0)
{
    return std::vector<uint8_t>(plane + size_t(first_row) * larghezza,
                                plane + size_t(altezza) * larghezza);
}

class FrameCycle : public DemoDialog {
protected:
    FrameCycle() : DemoDialog("frame_cycle") {}
    // The camera serves the folder's pictures in name order: `still` quiet frames, then
    // intruder frames.
    void start(int still, int intruders)
    {
        std::vector<QImage> pictures;
        for (int k = 0; k < still + intruders; ++k)
            pictures.push_back(scene(k >= still));
        start(pictures);
    }
    using DemoDialog::start;
};

TEST_F(FrameCycle, DisarmedTicksKeepTheBackgroundEqualToTheSmoothedPicture)
{
    start(3, 0);
    // Rows 0-9 insensitive: shown blue, and never part of the background's own test.
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 0, 640 * 10);
    for (int k = 0; k < 3; ++k) {
        tick();
        EXPECT_EQ(allarme_attivato, 0u);
        EXPECT_EQ(altezza, 480u);
        EXPECT_EQ(larghezza, 640u);
        // The frame buffer smoothed again, from the first row whose window the marking of the
        // insensitive rows leaves alone.
        Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                               matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                               larghezza);
        smooth_colour_planes(raggio_della_filtrazione_immagine);
        const uint32_t unmarked = 10 + raggio_della_filtrazione_immagine;
        EXPECT_EQ(plane_copy(matrice_red_dello_sfondo_8bpp, unmarked),
                  plane_copy(matrice_red_filtrata_8bpp, unmarked));
        EXPECT_EQ(plane_copy(matrice_green_dello_sfondo_8bpp, unmarked),
                  plane_copy(matrice_green_filtrata_8bpp, unmarked));
        EXPECT_EQ(plane_copy(matrice_blue_dello_sfondo_8bpp, unmarked),
                  plane_copy(matrice_blue_filtrata_8bpp, unmarked));
        EXPECT_EQ(numero_di_frames_attualmente_elaborati, 0u);
    }
    // The displayed buffer is marked: insensitive pixels keep byte 0 only.
    EXPECT_NE(matrice_rgb_24bpp_originale[0], 0);
    EXPECT_EQ(matrice_rgb_24bpp_originale[1], 0);
    EXPECT_EQ(matrice_rgb_24bpp_originale[2], 0);
    EXPECT_NE(matrice_rgb_24bpp_originale[3 * 640 * 10 + 1], 0);
    EXPECT_FALSE(fs::exists(folder.archive() / "Last_Image.jpg"));
}

TEST_F(FrameCycle, FifthTickArmsAndTheFirstArmedFrameMeetsTheLastDisarmedBackground)
{
    start(4, 1);
    for (int k = 1; k <= 4; ++k) {
        tick();
        EXPECT_EQ(allarme_attivato, 0u) << k;
    }
    const std::vector<uint8_t> quiet_background = plane_copy(matrice_red_dello_sfondo_8bpp);
    tick();
    EXPECT_EQ(allarme_attivato, 1u);
    EXPECT_EQ(numero_di_frames_attualmente_elaborati, 1u);
    for (int id : {1022, 1006, 1000, 1010, 1013})
        EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;

    // The dark block differs from the quiet background, so it is one mass of its size.
    ASSERT_EQ(enumerazione_delle_masse_intruse_corrente, 1);
    const int label = matrice_grayscale_delle_masse_intruse_8bpp[250 * 640 + 320];
    EXPECT_NE(label, 0);
    EXPECT_EQ(matrice_grayscale_delle_masse_intruse_8bpp[50 * 640 + 50], 0);

    // The background then moved 12 % of the way towards the intruder frame, smoothed here again
    // from the frame buffer: around this pixel it is as captured (all of it sensitive, and the
    // mass's outline and marker lie further away).
    const size_t inside = 220 * 640 + 310;
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                           larghezza);
    smooth_colour_planes(raggio_della_filtrazione_immagine);
    EXPECT_LT(matrice_red_dello_sfondo_8bpp[inside], quiet_background[inside]);
    EXPECT_GT(matrice_red_dello_sfondo_8bpp[inside], matrice_red_filtrata_8bpp[inside]);
}

TEST_F(FrameCycle, LatestImageIsTheFrameAsCapturedWithoutMarkingOrOverlay)
{
    start(4, 1);
    std::memset(matrice_grayscale_dei_pixel_sensibili_8bpp, 0, 640 * 10);
    for (int k = 0; k < 5; ++k)
        tick();
    ASSERT_EQ(allarme_attivato, 1u);
    const fs::path latest = folder.archive() / "Last_Image.jpg";
    ASSERT_TRUE(fs::exists(latest));

    const std::string bytes = scratch::read_bytes(latest);
    static uint8_t decoded[frame_buffer_size];
    uint32_t rows = 0, columns = 0;
    ASSERT_TRUE(decode_picture(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                               decoded, rows, columns));
    EXPECT_EQ(rows, 480u);
    EXPECT_EQ(columns, 640u);
    // Not marked: the insensitive top rows keep their green and red.
    EXPECT_GT(decoded[1], 100);
    EXPECT_GT(decoded[2], 100);
    // No overlay: the file shows the camera's picture, the scene and the dark block only.
    const std::string served = scratch::read_bytes(frames / "frame_005.jpg");
    static uint8_t original[frame_buffer_size];
    ASSERT_TRUE(decode_picture(reinterpret_cast<const uint8_t *>(served.data()), served.size(),
                               original, rows, columns));
    long worst = 0;
    for (size_t i = 0; i < size_t(3) * rows * columns; ++i)
        worst = std::max(worst, std::labs(long(decoded[i]) - long(original[i])));
    EXPECT_LE(worst, 8);
}

TEST_F(FrameCycle, ManualArmingAtTickThreeIsRepeatedByTheAutomaticArmingAtFive)
{
    start(6, 0);
    tick();
    tick();
    tick();
    dialog->OnBnClickedAttivazioneAllarme();
    EXPECT_EQ(allarme_attivato, 1u);
    tick();
    EXPECT_EQ(numero_di_frames_attualmente_elaborati, 1u);
    tick(); // tick 5 runs the arming again, already armed
    EXPECT_EQ(allarme_attivato, 1u);
    EXPECT_FALSE(dialog->GetDlgItem(1015)->isVisibleTo(dialog.get()));
    EXPECT_EQ(numero_di_frames_attualmente_elaborati, 2u);
    dialog->OnBnClickedDisattivazioneAllarme();
    tick();
    EXPECT_EQ(numero_di_frames_attualmente_elaborati, 0u);
    EXPECT_EQ(allarme_attivato, 0u);
}

TEST_F(FrameCycle, ACameraChangingItsSizeEveryFewFramesRaisesNoMassOfItsOwn)
{
    // Armed before the first picture; the sizes change every third frame, a still scene
    // throughout, until an intruder steps in on the last frame.
    const QSize sizes[] = {{400, 300}, {1280, 720}, {320, 240}, {1920, 1200}, {640, 480}};
    std::vector<QImage> pictures;
    for (const QSize size : sizes)
        for (int k = 0; k < 3; ++k)
            pictures.push_back(scene(false, size.width(), size.height()));
    pictures.push_back(scene(true, 640, 480));
    start(pictures);
    dialog->OnBnClickedAttivazioneAllarme();
    for (size_t k = 0; k + 1 < pictures.size(); ++k) {
        tick();
        ASSERT_EQ(larghezza, uint32_t(pictures[k].width())) << k;
        EXPECT_EQ(enumerazione_delle_masse_intruse_corrente, 0) << "frame " << k + 1;
    }
    tick();
    EXPECT_EQ(enumerazione_delle_masse_intruse_corrente, 1);
    EXPECT_EQ(numero_di_frames_attualmente_elaborati, 3u);
}

TEST_F(FrameCycle, AnArmingDelayFromTheFileNeverWrapsRoundToAnEarlyTick)
{
    // 10 x 429496730 is 2^32 + 4: in 32 bits it would arm at tick 4.
    Lettura_Dei_Parametri("/nonexistent/Combo_Box_Parameters.bin");
    frames_per_secondo = 10;
    attivazione_iniziale = 429496730;
    ASSERT_TRUE(Scrittura_Dei_Parametri((folder.archive() / "Combo_Box_Parameters.bin").c_str()));
    start(6, 0);
    for (int k = 1; k <= 6; ++k) {
        tick();
        EXPECT_EQ(allarme_attivato, 0u) << k;
    }
}

} // namespace
