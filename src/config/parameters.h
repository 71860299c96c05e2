// The 20 settings (19 operator parameters and the archive counter) and their 80-byte file:
// 20 unsigned 32-bit little-endian values in the order below, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern uint32_t sostituzione_oppure_aggiornamento_dello_sfondo; // 1-10 replace, 11-18 adapt
extern uint32_t frames_per_secondo;
extern uint32_t raggio_della_filtrazione_immagine;
extern uint32_t magnitudine_rgb_di_soglia;
extern uint32_t variazione_angolare_rgb_sospetta;
extern uint32_t variazione_modulare_rgb_sospetta;
extern uint32_t tracciamenti_consecutivi_validanti;
extern uint32_t spostamento_verticale_compatibile;
extern uint32_t spostamento_orizzontale_compatibile;
extern uint32_t distanza_di_clustering;
extern uint32_t altezza_minima_degli_oggetti_intrusi;
extern uint32_t altezza_massima_degli_oggetti_intrusi;
extern uint32_t larghezza_minima_degli_oggetti_intrusi;
extern uint32_t larghezza_massima_degli_oggetti_intrusi;
extern uint32_t densita_minima_degli_oggetti_intrusi;
extern uint32_t attivazione_iniziale;
extern uint32_t attivazione_consecutivo;
extern uint32_t area_elementare_di_desensibilizzazione;
extern uint32_t numero_massimo_di_immagini_archiviate;
extern uint32_t progressivo_ultima_immagine_archiviata;

constexpr size_t parameter_count = 20;
constexpr size_t parameter_file_size = 4 * parameter_count; // 80

// The background modes in list order: mode k (1 ... 18) is background_modes[k - 1]. A mode either
// replaces the background every `amount` seconds of armed frames or moves it `amount` percent
// towards the current picture on every armed frame.
struct BackgroundMode {
    bool replace;
    uint32_t amount; // seconds between replacements, or percentage of adaptation
};
constexpr BackgroundMode background_modes[] = {
    {true, 3840}, {true, 1920}, {true, 960}, {true, 480}, {true, 240}, {true, 120},
    {true, 60},   {true, 30},   {true, 15},  {true, 7},   {false, 1},  {false, 2},
    {false, 3},   {false, 6},   {false, 12}, {false, 25}, {false, 50}, {false, 100},
};
constexpr uint32_t background_mode_count = sizeof background_modes / sizeof background_modes[0];
// Item texts of the two kinds of mode: "prefix:   amount suffix".
constexpr const char *replacement_prefix = "Sostituzione dello sfondo ogni";
constexpr const char *replacement_suffix = " secondi";
constexpr const char *adaptation_prefix = "Adeguamento percentuale dello sfondo";
constexpr const char *adaptation_suffix = "%";

// How a list shows a value: "prefix:   N suffix", "prefix:   NxN suffix", or the background
// mode's own text. None: the setting has no list.
enum class ListText { None, Number, Square, BackgroundMode };

// One row of the parameter table: everything the reader, the writer, the lists and the stages
// know about a setting. Rows are in file order.
struct ParameterSlot {
    const char *name; // the global's name
    uint32_t *value;
    uint32_t file_offset; // of its 4 little-endian bytes
    uint32_t default_value;
    // A stored value outside least_kept ... most_kept takes the default when the file is read.
    uint32_t least_kept, most_kept;
    int control_id; // its list in the dialog; 0: none
    ListText text;
    std::span<const uint32_t> allowed; // the list's values, top to bottom
    const char *prefix, *suffix;       // of the item texts
};
extern const ParameterSlot parameter_slots[parameter_count];

// Every setting takes its default: for tests, benchmarks and tools that run without a file.
void use_default_parameters();

// Reads the settings. A missing file gives every default; settings a short file does not
// reach take their defaults; a value that would be a divisor, a frame rate outside 1 to 10 or an
// unknown background mode takes its default; every other stored value is kept as it is.
void Lettura_Dei_Parametri(const char *nome_del_file_bin_da_leggere);

// Writes all 20 settings, replacing the file atomically. A failed write leaves the settings in
// memory as they are; returns false then.
bool Scrittura_Dei_Parametri(const char *nome_del_file_bin_da_scrivere);

// The 80 bytes of the file for the settings as they are now.
void encode_parameters(uint8_t out[parameter_file_size]);
