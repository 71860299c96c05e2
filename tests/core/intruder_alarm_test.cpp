// The intruder alarm's decision: which masses count as confirmed, what the script is told of
// them, and when a frame raises the alarm against the consecutive-alarm delay.
#include "intruder_alarm.h"

#include "mass_labelling.h"
#include "parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Mass {
    uint32_t tracking, first_row, last_row, first_column, last_column;
};

void set_masses(std::initializer_list<Mass> masses)
{
    uint32_t k = 0;
    for (const Mass &m : masses) {
        ++k;
        tracciamento_della_massa_intrusa_corrente[k] = m.tracking;
        riga_minima_della_massa_intrusa_corrente[k] = m.first_row;
        riga_massima_della_massa_intrusa_corrente[k] = m.last_row;
        colonna_minima_della_massa_intrusa_corrente[k] = m.first_column;
        colonna_massima_della_massa_intrusa_corrente[k] = m.last_column;
    }
    enumerazione_delle_masse_intruse_corrente = uint8_t(k);
}

TEST(IntruderAlarm, ConfirmedMassesAreThoseFromTheValidatingCountUpTo999999)
{
    tracciamenti_consecutivi_validanti = 3;
    set_masses({{2, 0, 0, 0, 0},
                {3, 10, 20, 30, 40},
                {1000000, 1, 2, 3, 4},
                {999999, 100, 299, 0, 1919},
                {1000002, 5, 6, 7, 8},
                {1000001, 5, 6, 7, 8},
                {1, 5, 6, 7, 8}});
    EXPECT_EQ(confirmed_masses(), 2u);
    EXPECT_EQ(confirmed_mass_boxes(), "10 20 30 40;100 299 0 1919");

    set_masses({{2, 0, 0, 0, 0}});
    EXPECT_EQ(confirmed_masses(), 0u);
    EXPECT_EQ(confirmed_mass_boxes(), "");
    tracciamenti_consecutivi_validanti = 1; // no candidates: every accepted mass is confirmed
    EXPECT_EQ(confirmed_mass_boxes(), "0 0 0 0");
}

TEST(IntruderAlarm, FirstConfirmedFrameAlarmsThenTheDelayHoldsBackTheNext)
{
    tracciamenti_consecutivi_validanti = 3;
    attivazione_consecutivo = 5;
    const Clock::time_point start{};
    // One frame per row: its time, whether it has a confirmed mass, arming before it, the answer.
    struct Frame {
        int ms;
        bool confirmed;
        bool arm;
        bool alarm;
    };
    const Frame frames[] = {
        {0, false, true, false},    // armed, nothing confirmed yet
        {1000, true, false, true},  // the first confirmed frame alarms at once
        {2000, true, false, false}, // 1 s later: held back
        {5999, true, false, false}, // just short of 5 s
        {6000, true, false, true},  // 5 s after the last alarm
        {7000, false, false, false},
        {12000, false, false, false}, // the delay has passed, but nothing confirmed
        {12500, true, false, true},
        {13000, true, true, true}, // arming again forgets the last alarm
        {13100, true, false, false},
    };
    for (const Frame &f : frames) {
        SCOPED_TRACE(f.ms);
        if (f.arm)
            reset_intruder_alarm();
        set_masses({{f.confirmed ? 7u : 2u, 10, 20, 30, 40}});
        EXPECT_EQ(intruder_alarm_due(start + milliseconds(f.ms)), f.alarm);
    }
}

} // namespace
