// bmMain: the start module of ZAN, the kitchen display. One copy runs at a
// time; it sets up the library on ZAN.INI in the program folder (the settings
// window creates that file on the first start), loads the five program-wide
// settings below and opens the kitchen order screen fmKC03, which drives the
// program from then on.
#pragma once

#include <QString>
#include <QStringList>

namespace ZAN::bmMain {

// Program-wide settings from section PARAM of ZAN.INI, read once at start.
extern double RefershTime;   // refresh interval of the order screen, seconds
extern double AlertTime;     // waiting minutes before a table button turns red; <= 0: never
extern QString StartPosLeft; // left edge of the order screen, twips (upper case text)
extern QString AdminPWD;     // password of the order screen's settings button
extern QString DayEndPWD;    // password of the day-end

// The number a key of section PARAM of ZAN.INI holds, as the runtime reads
// it (Val: "" and text without a number are 0). A number no setting can
// hold ("1e400", the runtime's Overflow) is byDefault, with a log line
// naming the key: the screens open all the same.
double NumberSetting(const QString& key, double byDefault);

// The program's start: false when the program is to end at once, which is
// always a failure (another copy runs, no ZAN.INI and no display for the
// settings window, or the start failed before the order screen was shown).
bool Main();

// The start argument "--item-out <item name>" opens the dish-out screen of
// that item in place of the order screen: its item name, "" without it.
QString ItemOutArgument(const QStringList& arguments);
// The program as the dish-out screen: one copy, the library set up and the
// store connected as the order screen connects; the screen shows until it
// is closed. The program's exit code: 0 once the screen was shown, 1 when
// another copy runs, the store cannot be reached or the start failed.
int MainItemOut(const QString& itemName);
// The system's stop while the dish-out screen shows: the screen closes as
// 離開 closes it, after the action under way, and MainItemOut ends the
// program. False when that screen is not shown.
bool CloseItemOutScreen();
// Shows the order screen fmKC03 (at the start, or from the kitchen control
// screen's "切換").
void ShowOrderScreen();

// Once the activity log is set up: a start without a display, which runs
// the screen offscreen, says so there.
void LogOffscreenStart();
// A start without a display that cannot go on says why where someone can
// read it: in the activity log and on stderr (a box would wait offscreen
// for a person nobody can see).
void ReportEndWithoutDisplay(const QString& why);
// Without a display, a line the activity log got that someone must read
// (a screen's connect that found no store, with the store's reason) is
// written on stderr too, where a terminal or a service manager shows it.
void EchoWithoutDisplay(const QString& line);

// The five settings above from section PARAM of the library's ini file
// (gIniFile), with their defaults for empty or unusable texts.
void ReadStartSettings();

// The system asks the program to end (SIGTERM, SIGINT). Once the order
// screen (or the kitchen control or dish-out screen) is up the program ends
// as its exit does; during the start (the settings window of a first start
// may be waiting for a person) it writes its end line and ends at once, as
// nothing is open yet but files that every write closes.
void EndOnSignal(int signal);

// After the event loop has ended: the order screen, the store connection and
// the single-instance lock are let go, in that order, before Qt goes down.
void Finish();

// Test hook for runs of the real program: when the environment names a file
// in ZAN_SHOWN_TEXTS_FILE, the texts that the program's shown windows show
// are written there (UTF-8, one "control<TAB>text" line each, replaced whole
// five times a second), so a test outside the process sees what a person at
// the screen would read. Password boxes are never written.
void WatchShownTexts();
// The lines of that file for the shown windows now.
QStringList ShownTexts();
// Its counterpart for touches: when the environment names a file in
// ZAN_TOUCH_FILE, a test outside the process touches the screen through it.
// The test puts the file in place whole (written beside it, then renamed);
// five times a second the program takes it away and touches the control of
// each line, one line a tick, as a finger would (a press and a release). A
// line is a control's name ("cmdListOrder"), or a grid's cell
// ("fgOrder0(2,1)"), either followed by " double" for a double touch, or a
// key typed on the window in front ("key 2", a digit or a letter). The
// control is looked for in the open box or dialog first, else in every shown
// window; a line whose control is not shown goes to the activity log.
void WatchTouches();

}  // namespace ZAN::bmMain
