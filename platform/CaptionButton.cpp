/*
 * Paints a push button in two passes: the style draws everything but the caption, then CaptionFit
 * wraps and draws the caption over it.
 */
#include "CaptionButton.h"

#include "CaptionFit.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform {

CaptionButton::CaptionButton(QWidget* parent) : QPushButton(parent) {}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Left in, the text would be drawn twice, once by the style on a single line.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (caption.isEmpty())
        return;
    QRect area = CaptionFit::captionArea(this);
    if (isDown() || isChecked())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    // A caption that even wrapped does not fit is drawn smaller rather than cut.
    const QString shown = CaptionFit::withoutMnemonic(caption);
    // Must be set before draw, which wraps with the painter's font; the shift above keeps the
    // area's size, so pressing never changes the fit.
    painter.setFont(CaptionFit::fittingFont(font(), area, shown));
    painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    CaptionFit::draw(painter, area, shown, Qt::AlignCenter);
}

}  // namespace platform
