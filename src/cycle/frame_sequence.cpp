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

void (*frame_stage_done)(FrameStage stage) = nullptr;

namespace {

void stage_done(FrameStage stage)
{
    if (frame_stage_done != nullptr)
        frame_stage_done(stage);
}

void split_and_smooth()
{
    Estrazione_Matrici_Red_Green_Blue_8bpp(matrice_rgb_24bpp_originale, matrice_red_8bpp,
                                           matrice_green_8bpp, matrice_blue_8bpp, altezza,
                                           larghezza);
    Filtrazione_Della_Matrice_Grayscale(matrice_red_8bpp, matrice_red_filtrata_8bpp, altezza,
                                        larghezza, raggio_della_filtrazione_immagine);
    Filtrazione_Della_Matrice_Grayscale(matrice_green_8bpp, matrice_green_filtrata_8bpp, altezza,
                                        larghezza, raggio_della_filtrazione_immagine);
    Filtrazione_Della_Matrice_Grayscale(matrice_blue_8bpp, matrice_blue_filtrata_8bpp, altezza,
                                        larghezza, raggio_della_filtrazione_immagine);
}

} // namespace

void analyse_disarmed_frame()
{
    numero_di_frames_attualmente_elaborati = 0;
    split_and_smooth();
    stage_done(FrameStage::smoothing);
    const size_t n = size_t(altezza) * larghezza;
    std::memcpy(matrice_red_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, n);
    std::memcpy(matrice_green_dello_sfondo_8bpp, matrice_green_filtrata_8bpp, n);
    std::memcpy(matrice_blue_dello_sfondo_8bpp, matrice_blue_filtrata_8bpp, n);
    stage_done(FrameStage::background);
    Marcatura_Dei_Pixel_Non_Sensibili(matrice_rgb_24bpp_originale,
                                      matrice_grayscale_dei_pixel_sensibili_8bpp, altezza,
                                      larghezza);
    stage_done(FrameStage::marking_and_overlay);
}

void analyse_armed_frame(void (*write_latest_image)())
{
    ++numero_di_frames_attualmente_elaborati;
    split_and_smooth();
    stage_done(FrameStage::smoothing);
    Individuazione_Dei_Pixel_Intrusi(
        matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp,
        matrice_blue_dello_sfondo_8bpp, matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
        matrice_blue_filtrata_8bpp, matrice_grayscale_dei_pixel_sensibili_8bpp,
        matrice_grayscale_dei_pixel_intrusi_8bpp, altezza, larghezza, magnitudine_rgb_di_soglia,
        variazione_angolare_rgb_sospetta, variazione_modulare_rgb_sospetta);
    stage_done(FrameStage::intruding_pixels);
    Elaborazione_Delle_Masse_Intruse();
    stage_done(FrameStage::masses);
    Elaborazione_Dei_Dati_Geometrici();
    stage_done(FrameStage::geometry);
    Elaborazione_Dei_Dati_Cinematici();
    Archiviazione_Dei_Dati_Cinematici();
    stage_done(FrameStage::tracking);
    Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
    stage_done(FrameStage::background);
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
