// Captions that never lose a character: a caption wider than its control
// breaks onto further lines at a blank, after a mark that ends a clause
// (，、：；。 and "," ":" ";"), after an arrow ("-->") or before an aside in
// brackets ("(工作資料清除)"), never inside a Chinese phrase (連線錯誤,
// 資料庫檔案) or a name (a program or file name, a date, a time, a number,
// a table: "restore-store.sh", "2026/12/14", "16:20", "外帶12號"); a path
// wider than a line breaks after one of its "/", which in a date or a
// number is no path's. A phrase or word wider than the control is drawn
// smaller rather than broken in two; only a caption that does not fit even
// at half its size breaks inside a word. A caption taller than its control
// shows its beginning, its last line shown ending in "…".
// Lines follow each other at 1.2 times the font's size: the CJK faces' own
// line boxes are nearly half as tall again, and two of them would not fit
// the buttons designed for two lines of a Ming face. Where the characters
// of two lines would come nearer than a tenth of the size ("_" above "("),
// the lower line stands that much further down.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

#include <QFont>
class QPainter;
class QWidget;

namespace platform::CaptionFit {

// The lines of text in font wrapped to width: at blanks and after the
// marks that end a clause, a path after its "/", or where one phrase is
// wider than width, between any two characters.
QStringList lines(const QFont& font, int width, const QString& text);

// The size the caption's characters take in font when wrapped to width.
QSize inkSize(const QFont& font, int width, const QString& text);

// Whether text in font fits area once wrapped.
bool fits(const QFont& font, const QRect& area, const QString& text);

// The font a button or panel draws its caption in: its own, or where even
// wrapped the caption does not fit (or would break inside a word), the
// largest smaller one in which it does.
QFont fittingFont(const QFont& font, const QRect& area, const QString& text);

// The lines of text that area shows in font: wrapped as lines() wraps
// them, as many as its height holds; where some are left over, the last
// line shown is shortened to end in "…".
QStringList shownLines(const QFont& font, const QRect& area, const QString& text);

// Draws the lines area shows of text with the painter's font, aligned by
// alignment (horizontally and vertically).
void draw(QPainter& painter, const QRect& area, const QString& text, int alignment);

// The area a control draws its caption in (a button's inside its bevel, a
// label's or panel's inside its frame).
QRect captionArea(const QWidget* control);

// The caption of a button, label or panel as shown ("&Z結束" shows
// "Z結束"); empty for other controls.
QString captionOf(const QWidget* control);

// A button's caption as shown: its mnemonic mark taken out ("&&" is "&").
QString withoutMnemonic(const QString& text);

}  // namespace platform::CaptionFit
