// Any parameter file: every setting is either the stored value or, where the file does not reach
// it or the value could not be used, its default.
#include "fuzz_input.h"
#include "parameters.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file;
    for (const ParameterSlot &slot : parameter_slots)
        *slot.value = 0xA5A5A5A5u; // whatever was there before must not show through
    Lettura_Dei_Parametri(file.write(data, size));

    uint8_t stored[parameter_file_size] = {};
    if (size > 0)
        std::memcpy(stored, data, size < sizeof stored ? size : sizeof stored);
    for (size_t k = 0; k < parameter_count; ++k) {
        const uint32_t value = *parameter_slots[k].value;
        const uint8_t *b = stored + 4 * k;
        const uint32_t in_file =
            uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        const bool reached = 4 * k + 4 <= size;
        FUZZ_CHECK(value == parameter_slots[k].default_value || (reached && value == in_file));
    }
    // Used as divisors or as a mode every stage knows.
    FUZZ_CHECK(frames_per_secondo >= 1);
    FUZZ_CHECK(area_elementare_di_desensibilizzazione >= 1);
    FUZZ_CHECK(sostituzione_oppure_aggiornamento_dello_sfondo >= 1 &&
               sostituzione_oppure_aggiornamento_dello_sfondo <= 18);
    return 0;
}
