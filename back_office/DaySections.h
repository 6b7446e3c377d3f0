// The sections of the day files: the day's transaction backup and the two
// backups of the VT edition share them. A section is a query of one table
// for one business day, written under its title by the table export when it
// has rows. The select lists are the columns the files carry, in file order;
// StoreID and OPDate marked as constants are the store and the day's text.
#pragma once

#include <AdoRecordset.h>

#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariant>

namespace back_office {

// The values a section's statement binds, in the order of its "?".
enum class DayValue { Day, DayText, Store };

struct DaySection {
    QString title;              // "TABLECSV_" and the table
    QString table;              // the table queried
    QString select;             // the select list, with "?" for constants
    QString where;              // the condition, with "?" for values
    QList<DayValue> values;     // for the "?" of select and where, in order
    QString orderBy;            // "" for the database's order

    QString sql() const;
};

// The store id and the day of one backup.
struct BackupDay {
    QVariant day;      // a date
    QString dayText;   // the business date's text, as the OPDate constants hold it
    QString store;
    // The day as the caller gave it: a date, or a text "YYYY/MM/DD".
    static BackupDay of(const QVariant& dayArgument, const QString& store);
};

platform::AdoRecordset queryDaySection(const DaySection& section, const BackupDay& day);

// The sections of the daily transaction backup by title ("M_CHECK", ...).
DaySection daySection(const QString& name);

}  // namespace back_office
