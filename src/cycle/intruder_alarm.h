// The intruder alarm's decision: an armed frame with a confirmed mass raises the alarm, at most
// once per consecutive-alarm delay (attivazione_consecutivo seconds) within one arming.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Masses of the current frame confirmed as intruders: tracking value from
// tracciamenti_consecutivi_validanti up to 999999.
uint32_t confirmed_masses();

// The confirmed masses' boxes in frame pixels, "first_row last_row first_column last_column"
// each, in mass order, separated by ';'.
std::string confirmed_mass_boxes();

// Forgets the last alarm: the first confirmed frame after arming raises one at once.
void reset_intruder_alarm();

// Whether this armed frame raises the alarm: a confirmed mass, and no alarm since arming or the
// last one at least attivazione_consecutivo seconds before `now`. Yes records `now` as the last.
bool intruder_alarm_due(std::chrono::steady_clock::time_point now);
