// The intruder alarm's decision over the current mass tables and a monotonic clock.
#include "intruder_alarm.h"

#include "mass_labelling.h"
#include "parameters.h"
#include "tracking_overlay.h"

namespace {

// Stays false until the first alarm after reset_intruder_alarm, so last_alarm is read only once it
// holds a recorded time.
bool alarm_since_arming = false;
std::chrono::steady_clock::time_point last_alarm;

bool confirmed(uint32_t k)
{
    return mass_state(tracciamento_della_massa_intrusa_corrente[k]) == MassState::confirmed;
}

} // namespace

uint32_t confirmed_masses()
{
    uint32_t count = 0;
    // Mass numbers run from 1 to the current count inclusive; with no masses the loop does not run
    // and the result is 0.
    for (uint32_t k = 1; k <= enumerazione_delle_masse_intruse_corrente; ++k)
        count += confirmed(k) ? 1 : 0;
    return count;
}

std::string confirmed_mass_boxes()
{
    std::string boxes;
    for (uint32_t k = 1; k <= enumerazione_delle_masse_intruse_corrente; ++k) {
        if (!confirmed(k))
            continue;
        // The separator goes before every box but the first, e.g. "3 10 5 20;40 52 7 9".
        if (!boxes.empty())
            boxes += ';';
        boxes += std::to_string(riga_minima_della_massa_intrusa_corrente[k]) + ' ' +
                 std::to_string(riga_massima_della_massa_intrusa_corrente[k]) + ' ' +
                 std::to_string(colonna_minima_della_massa_intrusa_corrente[k]) + ' ' +
                 std::to_string(colonna_massima_della_massa_intrusa_corrente[k]);
    }
    return boxes;
}

void reset_intruder_alarm() { alarm_since_arming = false; }

bool intruder_alarm_due(std::chrono::steady_clock::time_point now)
{
    if (confirmed_masses() == 0)
        return false;
    // With attivazione_consecutivo 30 and the last alarm at 100 s, a frame at 120 s gives false
    // and one at 130 s raises.
    if (alarm_since_arming && now - last_alarm < std::chrono::seconds(attivazione_consecutivo))
        return false;
    alarm_since_arming = true;
    last_alarm = now;
    return true;
}
