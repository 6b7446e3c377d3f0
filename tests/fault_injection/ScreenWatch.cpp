/*
 * Follows a program through a text file it keeps rewriting, one "control, tab, text" line per
 * shown item, and answers through a second file. The caller polls sample(), which replaces the
 * stored lines and updates the clock gaps, silences, captions and boxes; the other queries read
 * that state. Times come from the caller as atMs and must share one rising clock, while the file's
 * own time only tells whether it was written again. Finished gaps are kept in lists, and the one
 * still open is added when a longest gap is asked for.
 */
#include "ScreenWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fault_injection {
namespace {

// The windows that wait for a person: a message box, the confirm box, the
// timed message, Qt's own box.
const char* const kBoxes[] = {"MsgBox\t", "frmSure\t", "frmMsg\t", "qt_msgbox_label\t"};
// Shorter stills are a screen at work, never kept.
constexpr qint64 kKeptGapMs = 3000;

// The longest of the gaps (from, to), each without the time it shares with
// the outages; and when it ended.
qint64 longestOutside(const QList<QPair<qint64, qint64>>& gaps, const QList<QPair<qint64, qint64>>& outages,
                      qint64* endedAtMs)
{
    // With a gap from 10000 to 20000 and an outage from 12000 to 15000, 3000 is excluded and 7000
    // counts. Outages that overlap each other would be subtracted twice, hence the rule that they
    // lie apart. Of equal gaps the first one sets endedAtMs, which stays untouched when no gap
    // exceeds 0.
    qint64 longest = 0;
    for (const auto& [from, to] : gaps) {
        qint64 excluded = 0;
        for (const auto& [outageFrom, outageTo] : outages)
            excluded += std::max<qint64>(0, std::min(to, outageTo) - std::max(from, outageFrom));
        if (to - from - excluded > longest) {
            longest = to - from - excluded;
            if (endedAtMs)
                *endedAtMs = to;
        }
    }
    return longest;
}

}  // namespace

// The tab after the control's name keeps a longer name with the same start from matching. The lazy
// match takes the first time on the line, whatever text stands before it.
ScreenWatch::ScreenWatch(const QString& name, const QString& folder, const QString& clockControl,
                         const QString& statusControl)
    : name_(name),
      folder_(folder),
      clockPattern_(QStringLiteral("^") + QRegularExpression::escape(clockControl) +
                    QStringLiteral("\\t.*?(\\d\\d:\\d\\d:\\d\\d)")),
      statusPrefix_(statusControl + u'\t')
{
}

QString ScreenWatch::shownTextsFile() const
{
    return QDir(folder_).filePath(name_ + QStringLiteral(".shown.txt"));
}

QString ScreenWatch::touchFile() const
{
    return QDir(folder_).filePath(name_ + QStringLiteral(".touch.txt"));
}

bool ScreenWatch::sample(qint64 atMs, bool attended)
{
    const QFileInfo info(shownTextsFile());
    if (!info.exists())
        return false;
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    if (modified == lastModifiedMs_)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Noted only once the file is open, so a failed open is tried again at the next poll.
    lastModifiedMs_ = modified;
    // Writes seen at 5000 and 9500 leave a silence of 4500, which is kept; one of exactly 3000 is
    // not.
    if (lastWrittenMs_ >= 0 && atMs - lastWrittenMs_ > kKeptGapMs)
        silences_.append({lastWrittenMs_, atMs});
    lastWrittenMs_ = atMs;
    lines_ = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);

    for (const QString& line : std::as_const(lines_)) {
        const QRegularExpressionMatch clock = clockPattern_.match(line);
        // The first time seen differs from the empty clockText_ and starts the clock; it records
        // no gap, as lastClockChangeMs_ is still -1.
        if (clock.hasMatch() && clock.captured(1) != clockText_) {
            clockText_ = clock.captured(1);
            if (lastClockChangeMs_ >= 0 && atMs - lastClockChangeMs_ > kKeptGapMs)
                clockGaps_.append({lastClockChangeMs_, atMs});
            lastClockChangeMs_ = atMs;
        }
        if (line.startsWith(statusPrefix_)) {
            const QString caption = line.mid(statusPrefix_.size()).trimmed();
            // The status line of the control screen carries the clock too.
            QString withoutClock = caption;
            // The time is cut out before comparing, or each tick would add a caption of its own.
            withoutClock.remove(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")));
            if (!withoutClock.trimmed().isEmpty() && !statusCaptions_.contains(withoutClock.trimmed()))
                statusCaptions_.append(withoutClock.trimmed());
        }
    }
    const QStringList shownBoxes = boxes();
    if (!shownBoxes.isEmpty()) {
        const QString seen = QStringLiteral("%1 s: %2").arg(double(atMs) / 1000.0, 0, 'f', 1).arg(shownBoxes.join(u" | "));
        if (attended) {
            // A box that stays up is noted once while attended: the entry's time prefix differs
            // between samples, so only its end is compared. Unattended, each new sample that shows
            // a box adds an entry and tries to answer it.
            if (attendedBoxes_.isEmpty() || !attendedBoxes_.last().endsWith(shownBoxes.join(u" | ")))
                attendedBoxes_.append(seen);
        } else {
            unattendedBoxes_.append(seen);
            answerBox();
        }
    }
    return true;
}

bool ScreenWatch::shows(const QString& text) const
{
    for (const QString& line : lines_)
        if (line.contains(text))
            return true;
    return false;
}

QStringList ScreenWatch::boxes() const
{
    QStringList found;
    for (qsizetype at = 0; at < lines_.size(); ++at) {
        const QString& line = lines_[at];
        for (const char* box : kBoxes)
            if (line.startsWith(QString::fromLatin1(box)))
                found << line + messageOfBoxAt(at);
    }
    return found;
}

// The screen's own boxes show their text in a control of theirs, which
// follows the box's line (Qt's box has a line of its own for its text).
QString ScreenWatch::messageOfBoxAt(qsizetype at) const
{
    if (!lines_[at].startsWith(QStringLiteral("frmSure\t")) && !lines_[at].startsWith(QStringLiteral("frmMsg\t")))
        return {};
    // Takes the first text control after the box's line, so the result depends on the order in
    // which the program writes its lines.
    for (qsizetype next = at + 1; next < lines_.size(); ++next)
        if (lines_[next].startsWith(QStringLiteral("elaMsg\t")) || lines_[next].startsWith(QStringLiteral("txtMsg\t")))
            return u' ' + lines_[next];
    return {};
}

bool ScreenWatch::touchesTaken() const
{
    // The program takes touches by removing the file, so its absence means that it is ready for
    // more.
    return !QFileInfo::exists(touchFile());
}

bool ScreenWatch::touch(const QStringList& touches)
{
    if (!touchesTaken())
        return false;
    // Written under another name and renamed when complete, so the program cannot read half a
    // list. The rename does not replace an existing file, which is why touchesTaken() is checked
    // first.
    QFile next(touchFile() + QStringLiteral(".new"));
    if (!next.open(QIODevice::WriteOnly))
        return false;
    next.write(touches.join(u'\n').toUtf8() + '\n');
    next.close();
    return QFile::rename(next.fileName(), touchFile());
}

void ScreenWatch::answerBox()
{
    // Answers only the first box listed, since a touch file holds the answer until the program
    // takes it; if an earlier one is still waiting, touch() refuses and this does nothing.
    for (const QString& line : lines_) {
        if (line.startsWith(QStringLiteral("MsgBox\t")) || line.startsWith(QStringLiteral("qt_msgbox_label\t"))) {
            touch({QStringLiteral("vbOK")});
            return;
        }
        if (line.startsWith(QStringLiteral("frmSure\t")) || line.startsWith(QStringLiteral("frmMsg\t"))) {
            touch({QStringLiteral("cmdOK")});
            return;
        }
    }
}

qint64 ScreenWatch::longestClockGapMs(qint64 atMs, qint64 excludeFrom, qint64 excludeTo, qint64* endedAtMs) const
{
    // The default outage from 0 to 0 has no length and so excludes nothing.
    return longestClockGapMs(atMs, {{excludeFrom, excludeTo}}, endedAtMs);
}

qint64 ScreenWatch::longestClockGapMs(qint64 atMs, const QList<QPair<qint64, qint64>>& outages, qint64* endedAtMs) const
{
    // A clock that never ticked gives 0, the same as one without a gap; clockTicked() tells them
    // apart.
    if (lastClockChangeMs_ < 0)
        return 0;
    QList<QPair<qint64, qint64>> gaps = clockGaps_;
    // The open gap up to atMs counts too, so a clock that has stopped for good is seen although no
    // later change closes its gap.
    gaps.append({lastClockChangeMs_, atMs});
    return longestOutside(gaps, outages, endedAtMs);
}

qint64 ScreenWatch::longestSilenceMs(qint64 atMs, const QList<QPair<qint64, qint64>>& outages) const
{
    // A program that never wrote counts as silent for the whole time, with no outage taken off.
    if (lastWrittenMs_ < 0)
        return atMs;
    QList<QPair<qint64, qint64>> silences = silences_;
    silences.append({lastWrittenMs_, atMs});
    return longestOutside(silences, outages, nullptr);
}

QHash<int, QList<long>> ScreenWatch::panelRows() const
{
    // A line "fgOrder2(5,4)", tab, "17" adds 17 to panel 2. Cells of other columns, and those that
    // are empty or hold anything but digits, do not match.
    static const QRegularExpression cell(QStringLiteral("^fgOrder(\\d+)\\((\\d+),4\\)\\t(\\d+)$"));
    QHash<int, QList<long>> panels;
    for (const QString& line : lines_) {
        const QRegularExpressionMatch match = cell.match(line);
        if (match.hasMatch())
            panels[match.captured(1).toInt()].append(match.captured(3).toLong());
    }
    return panels;
}

}  // namespace fault_injection
