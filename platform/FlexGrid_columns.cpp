// FlexGrid: columns that stay in view, and scroll bars at the design's
// factor.
#include "FlexGrid.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The scroll bars of a grid on a form that fills its window are as much
// thicker as its text is larger: a list read from further away is scrolled
// by a finger from there too. One style serves every grid's bars, each at
// its own grid's factor.
class ScaledScrollBars : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric != PM_ScrollBarExtent && metric != PM_ScrollBarSliderMin)
            return base;
        for (const QWidget* at = widget; at; at = at->parentWidget())
            if (auto* grid = qobject_cast<const FlexGrid*>(at))
                return int(std::lround(base * grid->designScale()));
        return base;
    }
};

QStyle* scrollBarStyle()
{
    static QStyle* style = [] {
        auto* made = new ScaledScrollBars();
        made->setParent(qApp);
        return made;
    }();
    return style;
}

}  // namespace

void FlexGrid::scaleScrollBars()
{
    // The bars' layouts keep the thickness they last asked for until told
    // it changed; the area then lays them out again.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        if (bar->style() != scrollBarStyle())
            bar->setStyle(scrollBarStyle());
        bar->updateGeometry();
    }
    QEvent changed(QEvent::StyleChange);
    QApplication::sendEvent(this, &changed);
}

void FlexGrid::setColumnsInView(bool inView)
{
    columnsInView_ = inView;
    // Every column keeps the width it has until the grid sizes it, so that
    // no standard width comes back after a column gave up its share.
    if (inView)
        std::fill(widthGiven_.begin(), widthGiven_.end(), true);
    setHorizontalScrollBarPolicy(inView ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    keepColumnsInView();
}

// Measured from the grid's own size: it may not be laid out yet.
int FlexGrid::columnsRoom() const
{
    const QSize area = maximumViewportSize();
    int rowsHeight = 0;
    for (int row = 0; row < Rows() && rowsHeight <= area.height(); ++row)
        if (!isRowHidden(row))
            rowsHeight += rowHeight(row);
    return area.width() - (rowsHeight > area.height() ? verticalScrollBar()->sizeHint().width() : 0);
}

// Every column gives up the same share of its width, so every text is
// drawn smaller by about as much and the smallest is as large as it can
// be: a time keeps all its digits (drawn smaller) beside a long dish name.
// A text is drawn down to half its size; where the columns need more than
// twice the room, each keeps half its width and the widest give up the
// rest, so that only the longest texts (a long remark) lose their ends.
void FlexGrid::keepColumnsInView()
{
    if (!columnsInView_)
        return;
    std::vector<int> shown;
    int total = 0;
    for (int col = 0; col < Cols(); ++col)
        if (!isColumnHidden(col)) {
            shown.push_back(col);
            total += columnWidth(col);
        }
    const int room = columnsRoom();
    if (total <= room || room <= 0)
        return;
    std::vector<int> widths;
    for (int col : shown)
        widths.push_back(total <= 2 * room ? int(columnWidth(col) * double(room) / total) : columnWidth(col) / 2);
    auto widthUpTo = [&](int cap) {
        int sum = 0;
        for (int width : widths)
            sum += std::min(width, cap);
        return sum;
    };
    int fits = 0, over = *std::max_element(widths.begin(), widths.end()) + 1;
    while (over - fits > 1) {
        const int middle = (fits + over) / 2;
        (widthUpTo(middle) <= room ? fits : over) = middle;
    }
    for (size_t i = 0; i < shown.size(); ++i)
        setColumnWidth(shown[i], std::min(widths[i], fits));
}

}  // namespace platform
