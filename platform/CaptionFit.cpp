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
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform::CaptionFit {

namespace {

bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QStringList wrappedLines(const QFont& font, int width, const QString& text)
{
    // Most captions fit on their one line: measured, not laid out (the
    // status panel is drawn again every second).
    if (std::none_of(text.begin(), text.end(), breaksLine) &&
        QFontMetrics(font).horizontalAdvance(text) <= std::max(1, width))
        return {text.trimmed()};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int lineStep(const QFont& font)
{
    const QFontMetrics metrics(font);
    return std::min(metrics.lineSpacing(), int(std::ceil(QFontInfo(font).pixelSize() * 1.2)));
}

// The characters' height on one line, and how far they reach above the base line.
struct Ink {
    int height;
    int ascent;
};

Ink inkOf(const QFont& font, const QString& text)
{
    const QRect tight = QFontMetrics(font).tightBoundingRect(text.isEmpty() ? QStringLiteral("中") : text);
    return {std::max(1, tight.height()), -tight.top()};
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

QSize inkSize(const QFont& font, int width, const QString& text)
{
    const QStringList lines = wrappedLines(font, width, text);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int count = int(std::max<qsizetype>(1, lines.size()));
    return QSize(widest, (count - 1) * lineStep(font) + inkOf(font, text).height);
}

bool fits(const QFont& font, const QRect& area, const QString& text)
{
    const QSize needed = inkSize(font, area.width(), text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

QFont fittingFont(const QFont& font, const QRect& area, const QString& text)
{
    QFont face = font;
    if (face.pixelSize() <= 0)
        face.setPixelSize(QFontInfo(font).pixelSize());
    while (!fits(face, area, text) && face.pixelSize() > 6)
        face.setPixelSize(face.pixelSize() - 1);
    return fits(face, area, text) ? face : font;
}

void draw(QPainter& painter, const QRect& area, const QString& text, int alignment)
{
    const QFont font = painter.font();
    const QFontMetrics metrics(font);
    const QStringList lines = wrappedLines(font, area.width(), text);
    const Ink ink = inkOf(font, text);
    const int step = lineStep(font);
    const int total = (int(lines.size()) - 1) * step + ink.height;
    int top = area.top() + (area.height() - total) / 2;
    if (alignment & Qt::AlignTop)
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
        painter.drawText(QPoint(left, top + i * step + ink.ascent), lines[i]);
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
