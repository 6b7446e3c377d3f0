// Tests that run the real programs through a day-end want the afternoon:
// from 11:30 on the day-end closes today without asking for the date on a
// calendar, and no midnight may pass while they run. They run the programs
// (and themselves, for the dates they write) in a time zone where now and
// the time they take fall between noon and ten in the evening, whatever the
// machine's own clock says.
#pragma once

#include <QString>

namespace testsupport {

// Sets TZ of this process to such a zone for the next `lastingSeconds`
// (Taipei where it fits) and gives its name, for the programs it starts.
QString useAnAfternoonTimeZone(int lastingSeconds);

}  // namespace testsupport
