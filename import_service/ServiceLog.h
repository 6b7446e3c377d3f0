// Where the service's steps report what they do: the log grid of the service
// window (time, type, text), the window's message panel, and the activity
// log. The window connects the grid and the panel; a test collects the rows.
// Without a window the rows go nowhere but the activity log.
#pragma once

#include <QString>
#include <functional>

namespace import_service {

struct ServiceLog {
    std::function<void(const QString& type, const QString& text)> toGrid;  // fmMain.WriteFGLog
    std::function<void(const QString& text)> toMessagePanel;               // elaMsg

    // A row of the log grid.
    void grid(const QString& type, const QString& text) const;
    // A row of the log grid and the same text in the activity log.
    void gridAndFile(const QString& type, const QString& text) const;
    // The text on the message panel.
    void message(const QString& text) const;
};

// ZAN_PF runs with nobody at its window: from the program's start on, a box
// that a service step raises (the start, the tick, the import) does not wait
// for anyone; its text goes to the activity log and to a notice window that
// closes itself after a minute, and the step goes on with the box's default
// answer. The questions of the window's own buttons stay modal.
void runUnattended();

// A box of a service step that the program shows in the confirm box frmSure
// with its OK button only. Unattended, or while frmSure is up with someone
// else's question, it is a box of its own, so that it neither rewrites that
// question nor answers it.
void showServiceBox(const QString& text, const QString& title = QString(), const QString& okCaption = QString());

}  // namespace import_service
