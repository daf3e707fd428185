#pragma once
// The alarm the station sounds for what the flight display warns of: its own
// tone for a lost link, another for the aircraft's warnings it shows, none
// for a link that is not open (no alarm, only a state).

#include "FlightDisplay.h"
#include "text/LanguageTable.h"

enum class AlarmTone { None, LinkLost, Warning };

inline AlarmTone alarmTone(const FlightDisplay::Warnings &shown)
{
    if (shown.link == TEXT_LINK_LOST)
        return AlarmTone::LinkLost;
    return shown.alarms ? AlarmTone::Warning : AlarmTone::None;
}
