#include "ElasticPanel.h"

#include "CaptionFit.h"

#include "AppError.h"
#include "DesignScale.h"
#include "Twips.h"
#include "VbColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform {

ElasticPanel::ElasticPanel(QWidget* parent)
    : QFrame(parent), foreColor_(VbColor::toColor(0x80000012)), floodColor_(VbColor::toColor(0x8000000D))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setBackColor(VbColor::toColor(0x8000000F));
}

void ElasticPanel::setCaption(const QString& caption)
{
    if (caption == caption_)
        return;  // the clock and the status are set every second, mostly to what they show
    caption_ = caption;
    fitHeightToCaption();
    update();
}

void ElasticPanel::setGrowsWithCaption(double maxHeightTwips, Growth growth)
{
    const QRect design = DesignScale::designed(this);
    designedHeight_ = design.height();
    designedBottom_ = design.top() + design.height();
    growLimitTwips_ = maxHeightTwips;
    growth_ = growth;
    fitHeightToCaption();
}

// The height the caption needs in the panel's font, as the painting wraps
// it, in designed pixels (a pixel more, for the factor's rounding).
void ElasticPanel::fitHeightToCaption()
{
    if (growLimitTwips_ <= 0 || fitting_)
        return;
    const QRect design = DesignScale::designed(this);
    const QRect textArea = CaptionFit::captionArea(this);
    int wanted = designedHeight_;
    if (!caption_.isEmpty()) {
        const int needed = CaptionFit::inkSize(font(), textArea.width(), caption_).height() + height() - textArea.height();
        wanted = std::max(wanted, int(std::ceil(needed / DesignScale::of(this))) + 1);
    }
    wanted = std::min(wanted, std::max(designedHeight_, Twips::toPixels(growLimitTwips_)));
    if (wanted == design.height())
        return;
    const int top = growth_ == Growth::Upward ? designedBottom_ - wanted : design.top();
    fitting_ = true;
    DesignScale::place(this, QRect(QPoint(design.left(), top), QSize(design.width(), wanted)));
    fitting_ = false;
}

void ElasticPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitHeightToCaption();
}

void ElasticPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeightToCaption();
}

void ElasticPanel::setFloodPercent(int percent)
{
    if (percent < 0 || percent > 100)
        throw AppError(380, QStringLiteral("Invalid property value"));
    floodPercent_ = percent;
    update();
}

void ElasticPanel::setBackColor(const QColor& colour)
{
    backColor_ = colour;
    // A panel in a solid colour paints every pixel of its own, so what lies
    // beneath it is not painted first: the status panels change their
    // caption every second.
    setAttribute(Qt::WA_OpaquePaintEvent, colour.alpha() == 255);
    update();
}

void ElasticPanel::setForeColor(const QColor& colour)
{
    foreColor_ = colour;
    update();
}

void ElasticPanel::setFloodColor(const QColor& colour)
{
    floodColor_ = colour;
    update();
}

void ElasticPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    captionAlignment_ = alignment;
    update();
}

// The caption is drawn over the flood in the highlight text colour and over
// the rest in the panel's text colour, so it stays readable at any fill.
void ElasticPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.fillRect(rect(), backColor_);  // the frame is drawn over its band
    const QRect flood(inside.left(), inside.top(), inside.width() * floodPercent_ / 100, inside.height());
    if (!flood.isEmpty())
        painter.fillRect(flood, floodColor_);
    if (!caption_.isEmpty()) {
        const QRect textArea = inside.adjusted(2, 1, -2, -1);
        // A long message (a reason and a path) is drawn smaller rather than
        // cut; what still does not fit loses its end, not its beginning. A
        // panel that grows with its caption reads at its own size.
        painter.setFont(growLimitTwips_ > 0 ? font() : CaptionFit::fittingFont(font(), textArea, caption_));

        painter.save();
        painter.setClipRect(inside.adjusted(flood.width(), 0, 0, 0));
        painter.setPen(foreColor_);
        CaptionFit::draw(painter, textArea, caption_, int(captionAlignment_));
        painter.restore();
        if (!flood.isEmpty()) {
            painter.save();
            painter.setClipRect(flood);
            painter.setPen(palette().color(QPalette::HighlightedText));
            CaptionFit::draw(painter, textArea, caption_, int(captionAlignment_));
            painter.restore();
        }
    }
    painter.end();
    QFrame::paintEvent(event);
}

void ElasticPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (clickTakenByDoubleClick_) {
        clickTakenByDoubleClick_ = false;
        return;
    }
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void ElasticPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    clickTakenByDoubleClick_ = true;
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

}  // namespace platform
