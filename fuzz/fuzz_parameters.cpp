// Any parameter file: every setting is the stored value when the file reaches it and the value is
// one the program keeps, otherwise its default; divisors, the frame rate and the background mode
// always come out usable.
#include "fuzz_input.h"
#include "parameters.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file;
    for (const ParameterSlot &slot : parameter_slots)
        *slot.value = 0xA5A5A5A5u; // whatever was there before must not show through
    Lettura_Dei_Parametri(file.write(data, size));

    for (const ParameterSlot &slot : parameter_slots) {
        const bool reached = slot.file_offset + 4 <= size;
        uint32_t in_file = 0;
        for (uint32_t b = 0; reached && b < 4; ++b)
            in_file |= uint32_t(data[slot.file_offset + b]) << (8 * b);
        const bool kept = reached && in_file >= slot.least_kept && in_file <= slot.most_kept;
        FUZZ_CHECK(*slot.value == (kept ? in_file : slot.default_value));
    }
    // Used as divisors or as a mode every stage knows.
    FUZZ_CHECK(frames_per_secondo >= 1 && frames_per_secondo <= 10);
    FUZZ_CHECK(area_elementare_di_desensibilizzazione >= 1);
    FUZZ_CHECK(sostituzione_oppure_aggiornamento_dello_sfondo >= 1 &&
               sostituzione_oppure_aggiornamento_dello_sfondo <= 18);
    return 0;
}
