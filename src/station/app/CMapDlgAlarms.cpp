// The alarms the station sounds: what the flight display warns of, each
// with its own tone, round after round while it stands.
#include "CMapDlg.h"

void CMapDlg::soundAlarms(const FlightDisplay::Warnings &shown)
{
    // The warning must stand a moment first: a link shows lost from the
    // opening of its port to its first frame, and that is no alarm. A
    // warning that clears, or Sound SW, ends the sound at once.
    const AlarmTone wanted = soundOn_ ? alarmTone(shown) : AlarmTone::None;
    wantedTicks_ = wanted == wantedTone_ ? wantedTicks_ + 1 : 0;
    wantedTone_ = wanted;
    const AlarmTone tone = wanted == AlarmTone::None || wantedTicks_ >= ALARM_HOLD_TICKS ? wanted : alarmTone_;
    if (tone == alarmTone_)
        return;
    alarmTone_ = tone;
    const platform::WavSound *sound = tone == AlarmTone::LinkLost  ? &linkLostAlarm_
                                      : tone == AlarmTone::Warning ? &warningAlarm_
                                                                   : nullptr;
    if (sound)
        sounds_.loop(*sound);
    else
        sounds_.stopLoop();
}
