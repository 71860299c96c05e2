// Labelling of intruding masses: the raster scan, the windowed 8-connected fill, and the mass
// tables (current frame and previous armed frame) that the later tracking stages fill and read.
#pragma once

#include "label_runs.h"
#include "mass_merging.h"

#include <cstdint>

// Half-size of the search window around a mass's seed, in rows and in columns.
constexpr uint32_t search_half_size = 40;

// Label of the mass being filled; wraps modulo 256.
extern uint8_t etichetta_della_massa_intrusa;

// Search window of the current fill, inclusive bounds.
extern uint32_t riga_minima_di_ricerca;
extern uint32_t riga_massima_di_ricerca;
extern uint32_t colonna_minima_di_ricerca;
extern uint32_t colonna_massima_di_ricerca;

// Masses of the current frame.
extern uint32_t estensione_della_massa_intrusa_corrente[mass_table_size];
extern uint32_t riga_minima_della_massa_intrusa_corrente[mass_table_size];
extern uint32_t riga_massima_della_massa_intrusa_corrente[mass_table_size];
extern uint32_t colonna_minima_della_massa_intrusa_corrente[mass_table_size];
extern uint32_t colonna_massima_della_massa_intrusa_corrente[mass_table_size];
extern double riga_del_baricentro_della_massa_intrusa_corrente[mass_table_size];
extern double colonna_del_baricentro_della_massa_intrusa_corrente[mass_table_size];
extern uint32_t tracciamento_della_massa_intrusa_corrente[mass_table_size];

// The same table as it stood at the end of the previous armed frame.
extern uint32_t estensione_della_massa_intrusa_archivio[mass_table_size];
extern uint32_t riga_minima_della_massa_intrusa_archivio[mass_table_size];
extern uint32_t riga_massima_della_massa_intrusa_archivio[mass_table_size];
extern uint32_t colonna_minima_della_massa_intrusa_archivio[mass_table_size];
extern uint32_t colonna_massima_della_massa_intrusa_archivio[mass_table_size];
extern double riga_del_baricentro_della_massa_intrusa_archivio[mass_table_size];
extern double colonna_del_baricentro_della_massa_intrusa_archivio[mass_table_size];
extern uint32_t tracciamento_della_massa_intrusa_archivio[mass_table_size];

// Masses found in the current frame and kept in the archive for the next frame's tracking.
extern uint8_t enumerazione_delle_masse_intruse_corrente;
extern uint8_t enumerazione_delle_masse_intruse_archivio;

// Tracking values of 1000000 and above mark a mass rejected by the size and density filter.
constexpr uint32_t rejected_size_and_density = 1000000;
constexpr uint32_t rejected_density = 1000001;
constexpr uint32_t rejected_size = 1000002;
constexpr uint32_t max_tracking_count = 999999;

// The mass plane as the last labelling left it, measured while it was drawn: the frame size and
// the measure of every label. `fresh` holds until the geometry stage that follows takes them.
struct LabelledMasses {
    bool fresh;
    uint32_t rows, columns;
    MassMeasure measures[mass_table_size];
};
extern LabelledMasses labelled_masses;

// Labels every intruding pixel of the current frame (clearing it in the intruding-pixel plane),
// then merges close masses with distanza_di_clustering. At the last labelling's frame size the
// mass plane is cleared only where that labelling drew: anything else that writes the plane
// between two labellings of one size must write zeros.
void Elaborazione_Delle_Masse_Intruse();

// Gives the current label to the seed's 8-connected intruding component inside the window.
void Elaborazione_Della_Massa_Intrusa(uint32_t riga_di_partenza, uint32_t colonna_di_partenza);
