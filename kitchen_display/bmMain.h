// bmMain: the start module of ZAN, the kitchen display. One copy runs at a
// time; it sets up the library on ZAN.INI in the program folder (the settings
// window creates that file on the first start), loads the five program-wide
// settings below and opens the kitchen order screen fmKC03, which drives the
// program from then on.
#pragma once

#include <QString>

namespace ZAN::bmMain {

// Program-wide settings from section PARAM of ZAN.INI, read once at start.
extern double RefershTime;   // refresh interval of the order screen, seconds
extern double AlertTime;     // waiting minutes before a table button turns red; <= 0: never
extern QString StartPosLeft; // left edge of the order screen, twips (upper case text)
extern QString AdminPWD;     // password of the order screen's settings button
extern QString DayEndPWD;    // password of the day-end

// The program's start: false when the program is to end at once (another
// copy runs, or the start failed).
bool Main();

}  // namespace ZAN::bmMain
