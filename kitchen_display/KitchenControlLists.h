// The lists of the kitchen control screen fmKC01 and the queries that fill
// them: the menu tree (kitchen dishes by menu type), the open kitchen lines
// (oldest first), the open lines of one dish, and the lines served last
// (newest first). A line is open while OPDate and UpdDate are both NULL and
// served once UpdDate holds a time; the quantity shown is Qty less the voided
// quantity DelMark, and a line shows only while that is above 0. Supplement
// lines (KPort "補單") never show.
//
// The stations of the open and served lists come from the ini key KList; the
// values are bound, never joined into the statement.
#pragma once

#include "Statement.h"

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ZAN {

// KList as the ini holds it: blanks cut and upper-cased; several stations
// are written apostrophe, comma, apostrophe between them (K1','K2), as the
// screen only adds the outer apostrophes. Empty: no list (the kitchen
// stations, RefKPType beginning with "K").
QStringList controlStationsFromSetting(const QString& kList);

struct ControlLine {
    qint64 rowNumber = 0;
    QString table;
    QString item;
    double shownQty = 0;  // Qty - DelMark
    QString remark;       // as the list shows it
    QDateTime ordered;    // FileDate; invalid when the row holds no readable time
    QDateTime served;     // UpdDate (served list); invalid likewise
    QString slipMark;     // KSMark
    QString port;         // KPort
    bool late = false;    // open longer than the alert time
    // The kitchen has marked the line (KSMark beginning with "KC").
    bool kitchenMarked() const { return slipMark.startsWith(QStringLiteral("KC")); }
};

struct MenuDish {
    QString code;
    QString name;
};
struct MenuGroup {
    QString typeName;
    std::vector<MenuDish> dishes;
};

// The smallest and largest RNo of the open lines seen since the screen
// loaded: the row range of the KDS dish slips.
struct OpenRowRange {
    qint64 lowest = 0;
    qint64 highest = 0;
    void include(qint64 rowNumber);
};

class KitchenControlLists {
public:
    explicit KitchenControlLists(platform::AdoConnection connection);

    // Menu types with their kitchen dishes (no beverages, KPType "B..."), in
    // type order, dishes by code; a type without kitchen dishes is left out.
    std::vector<MenuGroup> menuTree();
    // Open lines of the stations, oldest first; remark "[PriceCap]" when
    // the line has a price caption. late is set with alertMinutes above 0.
    // Every open RNo (shown or not) goes into range.
    std::vector<ControlLine> openLines(const QStringList& stations, double alertMinutes, const QDateTime& now,
                                      OpenRowRange& range);
    // Served lines of the stations, newest first, at most servedListLength.
    std::vector<ControlLine> servedLines(const QStringList& stations);
    // Open lines of one dish at every station but the beverage ones, oldest
    // first, with their plain remark.
    std::vector<ControlLine> dishLines(const QString& itemName);
    // The dish of a three-digit item code, when the menu has one.
    std::optional<QString> dishOfCode(const QString& itemCode);

    static constexpr int servedListLength = 51;

    // The statements of the open and served lists, with their values.
    static kitchen_display::Statement openLinesStatement(const QStringList& stations);
    static kitchen_display::Statement servedLinesStatement(const QStringList& stations);

private:
    platform::AdoConnection connection_;
};

}  // namespace ZAN
