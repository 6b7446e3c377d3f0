// One of ZAN's screens in the kitchen run, seen and touched from outside as
// a cook would: the texts its windows show (ZAN_SHOWN_TEXTS_FILE, rewritten
// every 200 ms by the program) and touches put into ZAN_TOUCH_FILE. It keeps
// what the verdict needs: how long its clock caption stood still, the boxes
// it showed and whether someone was there to answer them, the captions of
// its header or status, and the order screen's rows in their panels.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace fault_injection {

class ScreenWatch {
public:
    // clockControl: the control whose caption carries the clock "hh:mm:ss";
    // statusControl: its header or status line.
    ScreenWatch(const QString& name, const QString& folder, const QString& clockControl, const QString& statusControl);

    const QString& name() const { return name_; }
    QString shownTextsFile() const;
    QString touchFile() const;

    // Reads the shown texts when the program wrote them again; true when a
    // new sample was taken. Boxes seen while nobody attends count against
    // the screen (and are answered, so that the run goes on).
    bool sample(qint64 atMs, bool attended);
    const QStringList& lines() const { return lines_; }
    bool shows(const QString& text) const;
    // The box lines of the last sample (message box, confirm box, timed box),
    // each with the text the box shows.
    QStringList boxes() const;

    // Puts the touches in place once the program took the last ones; false
    // when the last ones were not taken yet.
    bool touch(const QStringList& touches);
    bool touchesTaken() const;
    // Answers the box on the screen with its OK key.
    void answerBox();

    // The longest time the clock caption stood still since it first ticked
    // (up to atMs), the time of a deliberate outage from excludeFrom to
    // excludeTo not counted (a screen that lost its store shows why in
    // place of its clock); and when that gap ended.
    qint64 longestClockGapMs(qint64 atMs, qint64 excludeFrom = 0, qint64 excludeTo = 0,
                             qint64* endedAtMs = nullptr) const;
    // The same with several outages (from, to; apart from each other) not
    // counted.
    qint64 longestClockGapMs(qint64 atMs, const QList<QPair<qint64, qint64>>& outages, qint64* endedAtMs) const;
    // The longest time the program did not write its shown texts: its
    // window thread stood still (a statement that waits, a hang); the
    // outages given (the program stopped on purpose) not counted.
    qint64 longestSilenceMs(qint64 atMs, const QList<QPair<qint64, qint64>>& outages = {}) const;
    bool clockTicked() const { return lastClockChangeMs_ >= 0; }
    // When the clock caption last changed (-1: never); a program started
    // again has ticked once this is past its start.
    qint64 lastClockChangeMs() const { return lastClockChangeMs_; }
    // The boxes seen while nobody attended, one line each.
    const QStringList& unattendedBoxes() const { return unattendedBoxes_; }
    // The boxes seen while the run attended the screen.
    const QStringList& attendedBoxes() const { return attendedBoxes_; }
    // The distinct captions of the status control, in the order first seen.
    const QStringList& statusCaptions() const { return statusCaptions_; }

    // The order screen's grids: the row numbers (column 4) in each panel of
    // the last sample.
    QHash<int, QList<long>> panelRows() const;

private:
    QString messageOfBoxAt(qsizetype at) const;
    QString name_, folder_;
    QRegularExpression clockPattern_;
    QString statusPrefix_;
    qint64 lastModifiedMs_ = -1;
    QStringList lines_;
    QString clockText_;
    qint64 lastClockChangeMs_ = -1;
    QList<QPair<qint64, qint64>> clockGaps_;  // from, to: the longer ones
    qint64 lastWrittenMs_ = -1;
    QList<QPair<qint64, qint64>> silences_;  // from, to: the longer ones
    QStringList unattendedBoxes_;
    QStringList attendedBoxes_;
    QStringList statusCaptions_;
};

}  // namespace fault_injection
