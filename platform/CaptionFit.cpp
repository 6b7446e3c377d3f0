#include "CaptionFit.h"

#include "ElasticPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <cmath>

namespace platform::CaptionFit {

namespace {

bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The boxes' texts end their lines with CR LF ("...\r\n確定要清除這張單嗎?"):
// each line of the text is laid out on its own.
QStringList paragraphs(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : lines)
        if (breaksLine(c))
            c = u'\n';
    return lines.split(u'\n');
}

// A character of a name: a file or program name, a path, a time, a number
// ("restore-store.sh", "16:20"). Chinese text and blanks are none.
bool inName(QChar c)
{
    return !c.isSpace() && c.unicode() < 0x2E80;
}

bool separatesFolders(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Whether the "/" (or "\\") at text[at] separates the folders of a path
// ("/srv/store/", "C:\\ZAN\\LOG", "/home/廚房/"). Between two digits it
// is a date's or a number's ("2026/12/14", a table "1/2"), never broken.
bool endsPathPart(const QString& text, qsizetype at)
{
    if (!separatesFolders(text[at]))
        return false;
    const bool digitBefore = at > 0 && text[at - 1].isDigit();
    const bool digitAfter = at + 1 < text.size() && text[at + 1].isDigit();
    return !(digitBefore && digitAfter);
}

// The marks after which Chinese text may go on a new line: the clause's
// commas and stops, and the comma, colon and semicolon, full or half width
// (the boxes' texts write a half-width comma between Chinese clauses:
// "...的日期不同,請問營業日是否為...").
bool endsClause(QChar c)
{
    static const QString marks = QStringLiteral("，、：；。,;:");
    return marks.contains(c);
}

// A half-width comma or colon between two characters of a name is the
// name's own: "16:20", "hh:mm:ss", "1,234,567", "9600,n,8,1".
bool insideName(const QString& text, qsizetype at)
{
    const QChar before = text[at - 1];
    return (before == u':' || before == u',') && at >= 2 && inName(text[at - 2]) && inName(text[at]);
}

// An arrow between two steps of a caption ("出菜..-->同區續出") ends the
// first as a mark does.
bool endsArrow(const QString& text, qsizetype at)
{
    return text[at - 1] == u'→' || (text[at - 1] == u'>' && at >= 2 && text[at - 2] == u'-');
}

// An opening bracket after Chinese text begins an aside that may stand on
// the next line ("確認要日結轉檔" and "(工作資料清除)?"); after a name it
// is the name's own ("Driver={SQLite3").
bool opensAside(const QString& text, qsizetype at)
{
    static const QString brackets = QStringLiteral("(（「『【");
    return brackets.contains(text[at]) && !inName(text[at - 1]) && !text[at - 1].isSpace();
}

// Whether a line may break between text[at - 1] and text[at]: after a
// blank, after a mark that ends a clause (except a comma or colon inside a
// name), after an arrow, or before an aside. Nowhere else: Chinese text is
// read in phrases (連線錯誤, 資料庫檔案), and a phrase broken in two reads
// as two words.
bool mayBreakBefore(const QString& text, qsizetype at)
{
    const QChar before = text[at - 1], after = text[at];
    if (after.isSpace())
        return false;
    if (before.isSpace() || endsArrow(text, at) || opensAside(text, at))
        return true;
    return endsClause(before) && !insideName(text, at);
}

// How finely a text is cut into the units a line is filled with: between
// phrases (at blanks and the marks that end a clause, never inside a
// phrase or a name), then a name wider than the line after the "/" of its
// path, and last between any two characters.
enum class Cut { Words, PathParts, Characters };

QStringList cutWords(const QString& text)
{
    QStringList units;
    qsizetype start = 0;
    for (qsizetype at = 1; at < text.size(); ++at)
        if (mayBreakBefore(text, at)) {
            units << text.mid(start, at - start);
            start = at;
        }
    units << text.mid(start);
    return units;
}

QStringList cutAfter(const QString& text, const std::function<bool(const QString&, qsizetype)>& endsUnit)
{
    QStringList units;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at)
        if (endsUnit(text, at) || at + 1 == text.size()) {
            units << text.mid(start, at + 1 - start);
            start = at + 1;
        }
    return units;
}

QStringList cut(const QString& text, Cut how)
{
    switch (how) {
    case Cut::Words: return cutWords(text);
    case Cut::PathParts: return cutAfter(text, endsPathPart);
    case Cut::Characters: return cutAfter(text, [](const QString&, qsizetype) { return true; });
    }
    return {text};
}

// Fills lines with the units, each on the current line while it fits, else
// on the next; a unit wider than a line of its own is cut finer, down to
// `finest`, its parts filled on from the current line, and what still does
// not fit makes a line wider than width.
void fill(QStringList& lines, QString& current, const QStringList& units, const QFontMetrics& metrics, int width,
          Cut how, Cut finest)
{
    for (const QString& unit : units) {
        if (metrics.horizontalAdvance((current + unit).trimmed()) <= width) {
            current += unit;
            continue;
        }
        if (how != finest && metrics.horizontalAdvance(unit.trimmed()) > width) {
            fill(lines, current, cut(unit, Cut(int(how) + 1)), metrics, width, Cut(int(how) + 1), finest);
            continue;
        }
        if (!current.trimmed().isEmpty())
            lines << current.trimmed();
        current = unit;
    }
}

QStringList laidOut(const QFont& font, int width, const QString& text, Cut finest)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    for (const QString& paragraph : paragraphs(text)) {
        QString current;
        const qsizetype before = lines.size();
        fill(lines, current, cut(paragraph, Cut::Words), metrics, std::max(1, width), Cut::Words, finest);
        if (!current.trimmed().isEmpty() || lines.size() == before)
            lines << current.trimmed();
    }
    return lines;
}

bool fitsOneLine(const QFont& font, int width, const QString& text)
{
    return std::none_of(text.begin(), text.end(), breaksLine) &&
           QFontMetrics(font).horizontalAdvance(text) <= std::max(1, width);
}

// The lines at word boundaries, a path's name broken after its "/" where
// it is wider than a line; a name that does not fit even so makes a line
// wider than width.
QStringList wordLines(const QFont& font, int width, const QString& text)
{
    // Most captions fit on their one line: measured, not laid out (the
    // status panel is drawn again every second).
    if (fitsOneLine(font, width, text))
        return {text.trimmed()};
    return laidOut(font, width, text, Cut::PathParts);
}

int widestOf(const QFont& font, const QStringList& lines)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QFont atPixels(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

int lineStep(const QFont& font)
{
    const QFontMetrics metrics(font);
    return std::min(metrics.lineSpacing(), int(std::ceil(QFontInfo(font).pixelSize() * 1.2)));
}

// Where the lines of a caption stand: each base line a step below the last,
// and further where the two lines' characters would come nearer than a gap
// (a "_" or "g" above a "(" or "/" below): Ming faces fill the whole line
// box, and such lines touched. Rows count from the first line's ink.
struct Placed {
    QList<int> baselines;
    int height = 0;  // from the first line's ink to the last's
};

Placed place(const QFont& font, const QStringList& lines)
{
    const QFontMetrics metrics(font);
    const int step = lineStep(font);
    const int gap = std::max(2, int(std::lround(QFontInfo(font).pixelSize() * 0.1)));
    Placed placed;
    int lastBottom = 0;  // the last ink row of the line above
    for (const QString& line : lines) {
        const QRect ink = metrics.tightBoundingRect(line.trimmed().isEmpty() ? QStringLiteral("中") : line);
        const int baseline = placed.baselines.isEmpty()
                                 ? -ink.top()
                                 : std::max(placed.baselines.last() + step, lastBottom + 1 + gap - ink.top());
        placed.baselines << baseline;
        lastBottom = baseline + ink.top() + std::max(1, ink.height()) - 1;
    }
    placed.height = lastBottom + 1;
    return placed;
}

int heightOf(const QFont& font, const QStringList& lines)
{
    return place(font, lines.isEmpty() ? QStringList{QString()} : lines).height;
}

}  // namespace

QString withoutMnemonic(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QStringList lines(const QFont& font, int width, const QString& text)
{
    const QStringList whole = wordLines(font, width, text);
    if (widestOf(font, whole) <= std::max(1, width))
        return whole;
    return laidOut(font, width, text, Cut::Characters);
}

QSize inkSize(const QFont& font, int width, const QString& text)
{
    const QStringList shown = lines(font, width, text);
    return QSize(widestOf(font, shown), heightOf(font, shown));
}

bool fits(const QFont& font, const QRect& area, const QString& text)
{
    const QSize needed = inkSize(font, area.width(), text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

bool fitsWordsWhole(const QFont& font, const QRect& area, const QString& text)
{
    const QStringList shown = wordLines(font, area.width(), text);
    return widestOf(font, shown) <= area.width() && heightOf(font, shown) <= area.height();
}

QFont fittingFont(const QFont& font, const QRect& area, const QString& text)
{
    const int size = QFontInfo(font).pixelSize();
    if (fitsWordsWhole(font, area, text))
        return font;
    // A word broken in two reads as two ("hh:m" over "m:ss"): down to half
    // the size keeps every word whole; past that the caption breaks where it
    // must, as small as it needs.
    for (int pixels = size - 1; pixels >= std::max(6, size / 2); --pixels)
        if (fitsWordsWhole(atPixels(font, pixels), area, text))
            return atPixels(font, pixels);
    for (int pixels = size; pixels >= 6; --pixels)
        if (fits(atPixels(font, pixels), area, text))
            return atPixels(font, pixels);
    return font;
}

QStringList shownLines(const QFont& font, const QRect& area, const QString& text)
{
    QStringList shown = lines(font, area.width(), text);
    if (heightOf(font, shown) <= area.height())
        return shown;
    qsizetype held = 1;
    while (held < shown.size() && heightOf(font, shown.mid(0, held + 1)) <= area.height())
        ++held;
    shown.resize(held);
    const QString mark = QStringLiteral("…");
    const QFontMetrics metrics(font);
    QString& last = shown.last();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + mark) > area.width())
        last.chop(last.size() >= 2 && last.back().isLowSurrogate() ? 2 : 1);
    last = last.trimmed() + mark;
    return shown;
}

void draw(QPainter& painter, const QRect& area, const QString& text, int alignment)
{
    const QFont font = painter.font();
    const QFontMetrics metrics(font);
    const QStringList lines = shownLines(font, area, text);
    const Placed placed = place(font, lines);
    const int total = placed.height;
    int top = area.top() + (area.height() - total) / 2;
    // A text taller than its area shows its beginning, where a message
    // says what happened; the end is what is left out.
    if ((alignment & Qt::AlignTop) || total > area.height())
        top = area.top();
    else if (alignment & Qt::AlignBottom)
        top = area.bottom() + 1 - total;
    for (int i = 0; i < lines.size(); ++i) {
        const int width = metrics.horizontalAdvance(lines[i]);
        int left = area.left() + (area.width() - width) / 2;
        if (alignment & Qt::AlignLeft)
            left = area.left();
        else if (alignment & Qt::AlignRight)
            left = area.right() + 1 - width;
        painter.drawText(QPoint(left, top + placed.baselines[i]), lines[i]);
    }
}

QRect captionArea(const QWidget* control)
{
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* box = qobject_cast<const QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (qobject_cast<const ElasticPanel*>(control))
        return control->contentsRect().adjusted(2, 1, -2, -1);
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    return control->contentsRect();
}

QString captionOf(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return withoutMnemonic(button->text());
    if (auto* panel = qobject_cast<const ElasticPanel*>(control))
        return panel->Caption();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return QString();
}

}  // namespace platform::CaptionFit
