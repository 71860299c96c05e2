// The settings and their file. Values are stored little-endian byte by byte, so the file is the
// same whatever the machine's byte order.
#include "parameters.h"

#include "atomic_file.h"
#include "control_ids.h"

#include <array>

// Each setting stays 0 until use_default_parameters or Lettura_Dei_Parametri writes it through the
// pointer that parameter_slots keeps for it. The dialog lists and the frame cycle read these
// globals directly.
uint32_t sostituzione_oppure_aggiornamento_dello_sfondo = 0;
uint32_t frames_per_secondo = 0;
uint32_t raggio_della_filtrazione_immagine = 0;
uint32_t magnitudine_rgb_di_soglia = 0;
uint32_t variazione_angolare_rgb_sospetta = 0;
uint32_t variazione_modulare_rgb_sospetta = 0;
uint32_t tracciamenti_consecutivi_validanti = 0;
uint32_t spostamento_verticale_compatibile = 0;
uint32_t spostamento_orizzontale_compatibile = 0;
uint32_t distanza_di_clustering = 0;
uint32_t altezza_minima_degli_oggetti_intrusi = 0;
uint32_t altezza_massima_degli_oggetti_intrusi = 0;
uint32_t larghezza_minima_degli_oggetti_intrusi = 0;
uint32_t larghezza_massima_degli_oggetti_intrusi = 0;
uint32_t densita_minima_degli_oggetti_intrusi = 0;
uint32_t attivazione_iniziale = 0;
uint32_t attivazione_consecutivo = 0;
uint32_t area_elementare_di_desensibilizzazione = 0;
uint32_t numero_massimo_di_immagini_archiviate = 0;
// Stored at file offset 76 like the others, but its slot has control id 0 and ListText::None, so
// build_lists gives it no list and it is changed only through this global.
uint32_t progressivo_ultima_immagine_archiviata = 0;

namespace {

// Values of the lists, top to bottom.
template <uint32_t first, uint32_t last, uint32_t step> constexpr auto range()
{
    // One value per step from first to last inclusive. For example, range<25, 450, 25> gives (450
    // - 25) / 25 + 1 = 18 values (25, 50, …, 450), and range<1, 45, 2> gives 23 odd values (1, 3,
    // …, 45).
    std::array<uint32_t, (last - first) / step + 1> values{};
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = first + uint32_t(k) * step;
    return values;
}
// Codes start at 1 because item_text looks up background_modes[value - 1]; a code of 0 would index
// before the table.
constexpr auto background_codes = range<1, background_mode_count, 1>();
constexpr auto frame_rates = range<1, 10, 1>();
constexpr auto radii = range<1, 15, 1>();
constexpr auto magnitudes = range<25, 450, 25>();
constexpr auto angles = range<1, 45, 2>();
constexpr auto moduli = range<5, 125, 5>();
// Uneven steps are written out in full. Each list's order here is the order of its items, top to
// bottom.
constexpr uint32_t confirmations[] = {1,  2,  3,  4,  5,  7,  9,  11, 13, 15,
                                      18, 21, 24, 27, 30, 34, 38, 42, 46, 50};
// Shared by seven settings. Their defaults 30, 10, 15 and 251 are all rungs, so text_for_value
// finds an item for each; a default off the ladder would give an empty list text.
constexpr uint32_t distance_ladder[] = {1,   5,   10,  15,  20,  30,  40,   50,   60,
                                        70,  84,  101, 121, 146, 175, 210,  251,  301,
                                        362, 434, 521, 625, 749, 899, 1079, 1295, 1554};
constexpr uint32_t densities[] = {1, 2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90};
constexpr uint32_t delays[] = {1, 5, 10, 20, 40, 80, 160, 320, 640, 1280};
constexpr uint32_t brushes[] = {2, 4, 8, 16, 32, 64, 128};
constexpr uint32_t archive_sizes[] = {100,   200,   400,   800,    1600,   3200,   6400,
                                      12800, 25600, 51200, 102400, 204800, 409600, 819200};

// As a most_kept bound it lets every stored value through, so with a least of 0 such a setting
// always keeps what the file holds.
constexpr uint32_t any = UINT32_MAX;

} // namespace

// One row a setting, in file order:
//   {the setting, its file offset, default, least and most value kept from the file,
//    its list's control id, how the list shows a value, the list's values,
//    the item texts' prefix and suffix}
#define SETTING(global) #global, &global
// clang-format off
const ParameterSlot parameter_slots[parameter_count] = {
    {SETTING(sostituzione_oppure_aggiornamento_dello_sfondo), 0, 15, 1, background_mode_count,
     IDC_SOSTITUZIONE_OPPURE_AGGIORNAMENTO_DELLO_SFONDO, ListText::BackgroundMode, background_codes,
     "", ""},
    {SETTING(frames_per_secondo), 4, 1, 1, 10, // a faster timer would hammer the camera
     IDC_FRAMES_PER_SECONDO, ListText::Number, frame_rates,
     "Frames per secondo", " frames"},
    {SETTING(raggio_della_filtrazione_immagine), 8, 2, 0, any,
     IDC_RAGGIO_DELLA_FILTRAZIONE_IMMAGINE, ListText::Number, radii,
     "Raggio della filtrazione immagine", " pixels"},
    {SETTING(magnitudine_rgb_di_soglia), 12, 450, 0, any,
     IDC_MAGNITUDINE_RGB_DI_SOGLIA, ListText::Number, magnitudes,
     "Magnitudine RGB di soglia", ""},
    {SETTING(variazione_angolare_rgb_sospetta), 16, 5, 0, any,
     IDC_VARIAZIONE_ANGOLARE_RGB_SOSPETTA, ListText::Number, angles,
     "Variazione angolare RGB sospetta", " gradi"},
    {SETTING(variazione_modulare_rgb_sospetta), 20, 50, 0, any,
     IDC_VARIAZIONE_MODULARE_RGB_SOSPETTA, ListText::Number, moduli,
     "Variazione modulare RGB sospetta", ""},
    {SETTING(tracciamenti_consecutivi_validanti), 24, 3, 0, any,
     IDC_TRACCIAMENTI_CONSECUTIVI_VALIDANTI, ListText::Number, confirmations,
     "Tracciamenti consecutivi validanti", " frames"},
    {SETTING(spostamento_verticale_compatibile), 28, 30, 0, any,
     IDC_SPOSTAMENTO_VERTICALE_COMPATIBILE, ListText::Number, distance_ladder,
     "Spostamento verticale compatibile", " pixels"},
    {SETTING(spostamento_orizzontale_compatibile), 32, 30, 0, any,
     IDC_SPOSTAMENTO_ORIZZONTALE_COMPATIBILE, ListText::Number, distance_ladder,
     "Spostamento orizzontale compatibile", " pixels"},
    {SETTING(distanza_di_clustering), 36, 10, 0, any,
     IDC_DISTANZA_DI_CLUSTERING, ListText::Number, distance_ladder,
     "Distanza di clustering", " pixels"},
    {SETTING(altezza_minima_degli_oggetti_intrusi), 40, 15, 0, any,
     IDC_ALTEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI, ListText::Number, distance_ladder,
     "Altezza minima degli oggetti intrusi", " pixels"},
    {SETTING(altezza_massima_degli_oggetti_intrusi), 44, 251, 0, any,
     IDC_ALTEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI, ListText::Number, distance_ladder,
     "Altezza massima degli oggetti intrusi", " pixels"},
    {SETTING(larghezza_minima_degli_oggetti_intrusi), 48, 15, 0, any,
     IDC_LARGHEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI, ListText::Number, distance_ladder,
     "Larghezza minima degli oggetti intrusi", " pixels"},
    {SETTING(larghezza_massima_degli_oggetti_intrusi), 52, 251, 0, any,
     IDC_LARGHEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI, ListText::Number, distance_ladder,
     "Larghezza massima degli oggetti intrusi", " pixels"},
    {SETTING(densita_minima_degli_oggetti_intrusi), 56, 10, 0, any,
     IDC_DENSITA_MINIMA_DEGLI_OGGETTI_INTRUSI, ListText::Number, densities,
     "Densit\u00e0 minima degli oggetti intrusi", "%"},
    {SETTING(attivazione_iniziale), 60, 5, 0, any,
     IDC_ATTIVAZIONE_INIZIALE, ListText::Number, delays,
     "Attivazione allarme iniziale dopo", " secondi"},
    {SETTING(attivazione_consecutivo), 64, 40, 0, any,
     IDC_ATTIVAZIONE_CONSECUTIVO, ListText::Number, delays,
     "Attivazione allarme consecutivo dopo", " secondi"},
    {SETTING(area_elementare_di_desensibilizzazione), 68, 64, 1, any,
     IDC_AREA_ELEMENTARE_DI_DESENSIBILIZZAZIONE, ListText::Square, brushes,
     "Area elementare di desensibilizzazione", " pixels"},
    {SETTING(numero_massimo_di_immagini_archiviate), 72, 6400, 0, any,
     IDC_NUMERO_MASSIMO_DI_IMMAGINI_ARCHIVIATE, ListText::Number, archive_sizes,
     "Numero massimo di immagini archiviate", ""},
    {SETTING(progressivo_ultima_immagine_archiviata), 76, 0, 0, any,
     0, ListText::None, {},
     "", ""},
};
// clang-format on
#undef SETTING

// Sets every setting, including the archive counter, to its default from the table.
void use_default_parameters()
{
    for (const ParameterSlot &slot : parameter_slots)
        *slot.value = slot.default_value;
}

// Reads at most parameter_file_size bytes, so any longer tail is ignored.
void Lettura_Dei_Parametri(const char *nome_del_file_bin_da_leggere)
{
    uint8_t bytes[parameter_file_size] = {};
    // A file that cannot be opened counts as 0 bytes read, so every setting then takes its
    // default.
    long got = read_file_prefix(nome_del_file_bin_da_leggere, bytes, sizeof bytes);
    if (got < 0)
        got = 0;

    // A value counts when all its 4 bytes are in the file; a stored value the program cannot use
    // (a divisor of 0, a frame rate outside 1 to 10, a background mode no stage knows) takes its
    // default.
    for (const ParameterSlot &slot : parameter_slots) {
        // A file that is too short keeps its leading settings. For example, with 30 bytes the
        // value at offset 24 is kept (24 + 4 = 28), but from offset 28 on, every setting takes its
        // default.
        if (slot.file_offset + 4 > size_t(got)) {
            *slot.value = slot.default_value;
            continue;
        }
        const uint8_t *b = bytes + slot.file_offset;
        // Little-endian: the bytes 64, 0, 0, 0 give 64, and 0, 25, 0, 0 give 25 × 256 = 6400.
        const uint32_t v =
            uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        *slot.value = v >= slot.least_kept && v <= slot.most_kept ? v : slot.default_value;
    }
}

// Each setting's 4 bytes go at its own offset, low byte first, so Lettura_Dei_Parametri reads back
// exactly these values.
void encode_parameters(uint8_t out[parameter_file_size])
{
    for (const ParameterSlot &slot : parameter_slots) {
        const uint32_t v = *slot.value;
        uint8_t *b = out + slot.file_offset;
        b[0] = uint8_t(v);
        b[1] = uint8_t(v >> 8);
        b[2] = uint8_t(v >> 16);
        b[3] = uint8_t(v >> 24);
    }
}

// Uses the default FileSync::synced, because the settings file is rare and precious. On false, the
// old file stands unchanged.
bool Scrittura_Dei_Parametri(const char *nome_del_file_bin_da_scrivere)
{
    uint8_t bytes[parameter_file_size];
    // The buffer is filled before the write, so the file always holds a single snapshot of all
    // settings taken at this moment.
    encode_parameters(bytes);
    return write_file_atomically(nome_del_file_bin_da_scrivere, bytes, sizeof bytes);
}
