// Labelling with merging, and the geometry, as they were before they kept the boxes and row
// spans of the fill; kept only to time old against new in one run.
#pragma once

// Labels the intruding plane into the mass plane and merges, as Elaborazione_Delle_Masse_Intruse.
void previous_label_and_merge();
// Measures the mass plane into the current mass table, as Elaborazione_Dei_Dati_Geometrici.
void previous_geometry();
