// ServiceStart: the start and end that ZAN_PF and Tolvix share. One copy of
// a service runs at a time; it works in its program folder, keeps its lists
// in the LOG folder there, and shows its service window, which drives the
// program from then on. Each program's start module adds its own settings.
#pragma once

#include <QString>

class ServiceForm;

namespace ServiceStart {

enum class Lock { Taken, AnotherCopyRuns, Unwritable };

// Takes the program's single-instance lock, held until releaseLock().
// AnotherCopyRuns: said in the log (reportNoLock). Unwritable: the lock
// file could not be opened or written (a read-only or full disk, no right);
// why says so, and diskFull (where given) whether it was for want of room.
Lock takeLock(QString& why, bool* diskFull = nullptr);
// A start that ends without the lock says why, in the program's activity
// log (<program>.LOG in the program folder) and on stderr, as it has no
// window to say it in: failure, or when that is empty, that another copy
// runs (and its process id).
void reportNoLock(const QString& failure);
// A start that ends before its window shows says why the same way: why
// and ", 本次啟動結束" in the activity log and on stderr.
void reportEnd(const QString& why);
// A line of the start, said the same way (the log may be on a full disk).
void report(const QString& line);
void releaseLock();

// The program folder becomes the working folder, and its LOG folder is made
// when it is missing. Gives the folder; logFolderMade is false when the LOG
// folder was missing and could not be made.
QString enterProgramFolder(bool& logFolderMade);

// Shows the service window (minimised, or in the notification area; on an
// X display without a window manager beneath the other windows) and keeps
// it for the life of the program.
void showWindow(ServiceForm* window);
bool windowShown();

// The system asks the program to end (SIGTERM, SIGINT): the window ends it
// as its exit does, without asking. A stop heard while the window is still
// being set up (its set-up lets events run) waits for the window, so the
// end is logged as usual.
void EndOnSignal(int signal);

// After the event loop has ended: the window is let go.
void closeWindow();

}  // namespace ServiceStart
