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

}  // namespace import_service
