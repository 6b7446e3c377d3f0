// OrderChanges: what the order screen writes when the kitchen acts on whole
// orders rather than single item rows: a whole-order mark (prepared in
// kitchen prep mode, served otherwise), a new pick-up time, a move to
// another table, and the prepared mark of every waiting row of one item.
//
// An order group is the open ORDERI rows (OPDate NULL) of one order key and
// one order time. Values are bound; the station list is the screen's own
// KPTypeList ("'K'" or empty), built from a constant, so it is joined.
#pragma once

#include <AdoConnection.h>

#include <QDate>
#include <QString>
#include <optional>

namespace ZAN {

class OrderChanges {
public:
    OrderChanges(platform::AdoConnection connection, QString stationList);

    // Kitchen prep mode: the group's new rows of the listed stations get the
    // prepared mark (UpdDate 2001/01/01, KSMark the time of marking).
    void markPrepared(const QString& orderKey, const QString& orderTime);
    // Otherwise: rows without a KSMark get the time of marking, then every
    // row of the group (of the listed stations) is served at that same
    // moment of the program's clock. Both statements in one transaction.
    void markServed(const QString& orderKey, const QString& orderTime);

    // The pick-up time typed as "hhmm" in the stored form "hh:mm:00";
    // nothing for anything else (a length other than 4, no number, an hour
    // above 23, minutes above 59).
    static std::optional<QString> PickupTimeFromEntry(const QString& typed);
    void changePickupTime(const QString& orderKey, const QString& orderTime, const QString& newTime);

    // The running number TblSeq of the open order head, as text; nothing when
    // no open head has that key.
    std::optional<QString> openOrderSeq(const QString& orderKey);
    // Moves the open order (head and every order time of its items) to the
    // table text; the new key is table-seq. False, with nothing written, when
    // another open order already has that key: two open orders never share
    // one key.
    bool moveToTable(const QString& orderKey, const QString& tableText, const QString& seq,
                     const QString& serviceKind, QString& newKey);
    // The new key of a move: "外帶12號" and "37" give "外帶12號-37".
    static QString OrderKeyOf(const QString& tableText, const QString& seq);

    // Every waiting row of the item (new, of a paying line, ordered up to
    // now) across all orders gets the prepared mark. Rows affected.
    long markItemPrepared(const QString& itemName);

    // The date of the prepared mark.
    static QDate PreparedDate() { return QDate(2001, 1, 1); }

private:
    QString stationClause() const;

    platform::AdoConnection connection_;
    QString stationList_;
};

}  // namespace ZAN
