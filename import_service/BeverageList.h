// The beverage list ItemB.txt in the program folder: one beverage a line,
// further fields after commas; an item line whose trimmed text equals a first
// field goes to the beverage station. fmMain.Load_ItemB reads it into the
// grid fgItemB; the service keeps the names and the file's time.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace import_service {

class BeverageList {
public:
    // The file's path (found without regard to case), "" when there is none.
    static QString file();
    // The file's modification time as text, the stamp that tells a changed file.
    static QString fileTime(const QString& path);

    // Reads every line (CP950) into rows split at ","; count is the number of
    // lines read. True when the file was read to its end; after an error the
    // error box shows ("Load_ItemB") and rows holds the lines read so far.
    static bool Load_ItemB(const QString& path, QList<QStringList>& rows, long& count);

    // The beverage names: the first field of each row.
    static QStringList names(const QList<QStringList>& rows);
};

}  // namespace import_service
