// The two paths of the frame cycle, each the list of its stages in order.
#include "frame_sequence.h"

#include "background.h"
#include "box_filter.h"
#include "frame_buffer.h"
#include "intruding_pixels.h"
#include "mass_geometry.h"
#include "mass_labelling.h"
#include "mass_tracking.h"
#include "parameters.h"
#include "tracking_overlay.h"

#include <cstring>
#include <optional>

void (*frame_stage_done)(FrameStage stage) = nullptr;

namespace {

void stage_done(FrameStage stage)
{
    if (frame_stage_done != nullptr)
        frame_stage_done(stage);
}

// Size of the frames the background was learnt from; 0 x 0 until the first one. A background of
// another size has another pixel layout, and comparing a frame with it would be meaningless.
uint32_t background_rows = 0;
uint32_t background_columns = 0;

// The background becomes this frame's smoothed picture and the replacement count starts again.
// Each group of smoothed rows goes into the background as it comes, while it is in the cache: the
// same bytes as smoothing whole planes and copying them, and the smoothed planes need not be kept.
void learn_background()
{
    numero_di_frames_attualmente_elaborati = 0;
    split_and_smooth_colour_planes(
        raggio_della_filtrazione_immagine,
        [](uint32_t first_row, uint32_t end_row, const uint8_t *const *smoothed) {
            const size_t start = size_t(first_row) * larghezza;
            const size_t n = size_t(end_row - first_row) * larghezza;
            std::memcpy(matrice_red_dello_sfondo_8bpp + start, smoothed[0], n);
            std::memcpy(matrice_green_dello_sfondo_8bpp + start, smoothed[1], n);
            std::memcpy(matrice_blue_dello_sfondo_8bpp + start, smoothed[2], n);
        },
        SmoothedPlanes::handed_on);
    stage_done(FrameStage::smoothing);
    background_rows = altezza;
    background_columns = larghezza;
    stage_done(FrameStage::background);
}

// An armed frame with no background of its size to meet (none learnt yet, or the camera changed
// its picture size) learns one instead, and has no masses: nothing earlier can be followed.
void start_over_armed()
{
    learn_background();
    const size_t n = size_t(altezza) * larghezza;
    std::memset(matrice_grayscale_dei_pixel_intrusi_8bpp, 0, n);
    std::memset(matrice_grayscale_delle_masse_intruse_8bpp, 0, n);
    enumerazione_delle_masse_intruse_corrente = 0;
    enumerazione_delle_masse_intruse_archivio = 0;
}

// This frame's adaptation, when its background mode adapts.
std::optional<double> adaptation;

// The armed sequence up to the background step: detection, tracking, background maintenance.
void detect_track_and_maintain()
{
    ++numero_di_frames_attualmente_elaborati;
    // Each group of rows is classified as soon as it is smoothed, while it is still in the cache;
    // a pixel's class depends on its own bytes only, so the groups give the same bytes. An adapting
    // mode also moves the background in that pass, right after each pixel meets it: nothing from
    // here to the background step reads the background, and nothing after it the smoothed planes,
    // which then need not be kept. A replacing mode copies them after tracking.
    adaptation = adaptation_percent_of_mode();
    split_and_smooth_colour_planes(
        raggio_della_filtrazione_immagine,
        [](uint32_t first_row, uint32_t end_row, const uint8_t *const *smoothed) {
            classify_and_adapt_rows(first_row, end_row, adaptation, smoothed);
        },
        adaptation ? SmoothedPlanes::handed_on : SmoothedPlanes::kept);
    stage_done(FrameStage::intruding_pixels); // one pass: the smoothing is timed with it
    Elaborazione_Delle_Masse_Intruse();
    stage_done(FrameStage::masses);
    Elaborazione_Dei_Dati_Geometrici();
    stage_done(FrameStage::geometry);
    Elaborazione_Dei_Dati_Cinematici();
    Archiviazione_Dei_Dati_Cinematici();
    stage_done(FrameStage::tracking);
    if (!adaptation) // replacement modes depend on this frame's masses
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
    stage_done(FrameStage::background);
}

} // namespace

void analyse_disarmed_frame()
{
    learn_background();
    Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                      matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                      larghezza);
    stage_done(FrameStage::marking_and_overlay);
}

void analyse_armed_frame(void (*write_latest_image)())
{
    if (altezza != background_rows || larghezza != background_columns)
        start_over_armed();
    else
        detect_track_and_maintain();
    if (write_latest_image != nullptr) {
        write_latest_image();
        stage_done(FrameStage::latest_image);
    }
    Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                      matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                      larghezza);
    Incastonatura_Dei_Dati_Cinematici(matrice_rgb_24bpp_originale, altezza, larghezza);
    stage_done(FrameStage::marking_and_overlay);
}
