// OrderListWindow: what the order screen's two list windows share. A grid
// of item rows (the heading in row 0, each row's full order time as its row
// data), a status bar with the window's change button and "離開", and the
// report PROCMSG that tells the order screen what was changed. ShowList
// fills the grid and shows it modally; the change button acts on the order
// group of the current row and hides the window.
//
// The columns are sized to their texts as the window shows, at the factor
// of the screen it opens over; where they need more than the designed width,
// the window widens (its grid and status bar with it, the bar's buttons
// staying at its right end) as far as its monitor holds it, so that every
// column reads whole without scrolling sideways.
#pragma once

#include "OrderLists.h"

#include <Form.h>

#include <QString>
#include <QVariant>

class QPushButton;
namespace platform {
class ElasticPanel;
class FlexGrid;
}  // namespace platform

namespace ZAN {

class OrderListWindow : public platform::Form {
    Q_OBJECT

public:
    QString PROCMSG;  // "" when the list opens; what was changed after a change

    platform::FlexGrid* fgOrderList = nullptr;
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    struct Design {
        QString name, caption;
        double width, height;
        double gridLeft, gridTop, gridWidth, gridHeight;
        double barTop;
        QStringList headings;
        double exitLeft, exitWidth;
    };
    explicit OrderListWindow(const Design& design);

    // Places the window, fills the grid and shows it modally; False without
    // showing when there are no rows.
    bool ShowList(const QVariant& pvLeft, const std::vector<ListedOrderRow>& rows, bool withServeTime);
    // The group of the current row, after the checks every change makes:
    // the prep mode refuses, a row must be chosen, and a row that does not
    // show its time itself asks first. False when the change is not to go on.
    bool chosenGroup(QString& orderKey, QString& orderTime,
                     const std::function<QString(const QString&, const QString&)>& question);
    // Ends the list after a change.
    void reportChange(const QString& report);
    QPushButton* addBarButton(const QString& name, const QString& caption, double left, double width);
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the columns to their texts and widens the window for them.
    void fitColumns();
    // The window wider than its design by designed pixels (15 twips each).
    void widenBy(int designPixels);

    double designWidthTwips_ = 0;
    int widenedBy_ = 0;
};

}  // namespace ZAN
