/*
 * Compares the files a run dropped with what the folders, the logs and the store hold afterwards,
 * and gathers the differences in one Verdict. Folders and logs are checked first and need no
 * store, so their findings stand even when the store cannot be opened. Good files are then matched
 * to orders through ORDERH's Remark, which holds the file's name in upper case, while bad files
 * must have no such order. Each check raises its own counter and adds a line of text for the
 * reader.
 */
#include "Verdict.h"

#include <Cp950.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace fault_injection {
namespace {

// Adds the text only. Verdict::passed() looks at the counters and storeRead, so a caller has to
// raise the matching counter itself.
void problem(Verdict& verdict, const QString& text)
{
    verdict.problems.append(text);
}

// The lines of the service's activity and error logs, with their roll-over
// copies, in upper case.
QStringList serviceLogLines(const QString& installFolder)
{
    QString text;
    const QFileInfoList entries = QDir(installFolder).entryInfoList(QDir::Files);
    for (const QFileInfo& info : entries) {
        QString name = info.fileName().toUpper();
        // The name is already in upper case, so the test holds for any spelling on disk.
        if (!name.startsWith(QStringLiteral("ZAN_PF")) || name.endsWith(QStringLiteral(".OUT")))
            continue;
        QFile file(info.filePath());
        // Decoding comes before the change to upper case, because the second byte of a CP950
        // character can equal an ASCII letter. The added line break keeps one file's last line
        // from running into the next file's first.
        if (file.open(QIODevice::ReadOnly))
            text += platform::Cp950::decode(file.readAll()) + u'\n';
    }
    return text.toUpper().split(u'\n');
}

// A line about the file other than the one that starts its import: the
// reason it was set aside.
bool reasonLogged(const QStringList& logLines, const QString& upperStem)
{
    // The stem must come in upper case, as the log lines do. A line that only tells of the
    // import's start does not count, since it says nothing of why the file was refused.
    for (const QString& line : logLines)
        if (line.contains(upperStem) && !line.contains(QStringLiteral("_轉檔作業=>")))
            return true;
    return false;
}

void checkFolders(Verdict& verdict, const QString& installFolder)
{
    for (int pos = 1; pos <= 4; ++pos) {
        // Hidden and system entries are asked for too, so that dot files and broken links count as
        // left behind. A folder that does not exist gives an empty list and counts as clear.
        QStringList left = QDir(QDir(installFolder).filePath(QStringLiteral("POS%1").arg(pos)))
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeOne(QStringLiteral("ZAN_PF.STORE"));  // the service's mark of the store it serves
        verdict.stranded += int(left.size());
        for (const QString& name : left)
            problem(verdict, QStringLiteral("left in POS%1: %2").arg(pos).arg(name));
    }
}

// A bad file has to pass three tests: it lies in ERROR/, the log gives a reason, and, for a link,
// the target still exists. One that fails several is counted once, and its text names each
// failure.
void checkSetAside(Verdict& verdict, const QString& installFolder, const DropFile& file, const QFileInfoList& errorFolder,
                   const QStringList& logLines)
{
    bool filed = false;
    for (const QFileInfo& info : errorFolder) {
        // Only the start of the name has to match, so a file that was given an addition to its
        // name in ERROR/ is still found.
        if (!info.fileName().toUpper().startsWith(file.upperStem()))
            continue;
        // A link must arrive as a link; a copy of its target's content does not count.
        filed = file.kind != DropFile::Link || info.isSymLink();
    }
    bool logged = reasonLogged(logLines, file.upperStem());
    bool targetKept = file.kind != DropFile::Link ||
                      QFile::exists(QDir(installFolder).filePath(QStringLiteral("elsewhere/") + file.name));
    if (filed && logged && targetKept)
        return;
    ++verdict.badNotSetAside;
    problem(verdict, QStringLiteral("%1 file %2:%3%4%5")
                         .arg(DropFile::kindName(file.kind), file.name)
                         .arg(filed ? "" : " not in ERROR/")
                         .arg(logged ? "" : " without a reason in the log")
                         .arg(targetKept ? "" : " the link's target is gone"));
}

// Reads the items in the form the dropped file is described in, so both lists can be compared
// place by place; hence the fixed order by ListNo and RNo. A failed query gives an empty list,
// which then shows as a difference for any file with items.
QList<ExpectedItem> storedItems(QSqlDatabase& db, const QString& orderKey, const QString& posID)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT ItemName, Qty, ItemType FROM ORDERI WHERE OrderPID = ? AND POSID = ? "
                                 "ORDER BY ListNo, RNo"));
    query.addBindValue(orderKey);
    query.addBindValue(posID);
    QList<ExpectedItem> items;
    if (query.exec())
        while (query.next())
            items.append({query.value(0).toString().trimmed(), query.value(1).toDouble(), query.value(2).toString().trimmed()});
    return items;
}

QString itemsText(const QList<ExpectedItem>& items)
{
    QStringList parts;
    for (const ExpectedItem& item : items)
        parts.append(QStringLiteral("%1 x%2 %3").arg(item.name).arg(item.qty).arg(item.type));
    return parts.join(QStringLiteral(", "));
}

void checkOrder(Verdict& verdict, QSqlDatabase& db, const DropFile& file)
{
    QSqlQuery heads(db);
    heads.prepare(QStringLiteral("SELECT OrderPID, POSID, TblName FROM ORDERH WHERE Remark = ?"));
    heads.addBindValue(file.upperName());
    // An order that cannot be looked up counts as lost, so a failed query cannot let the run pass.
    if (!heads.exec()) {
        problem(verdict, QStringLiteral("query failed for %1").arg(file.name));
        ++verdict.lost;
        return;
    }
    int found = 0;
    QString orderKey, posID, table;
    while (heads.next()) {
        // The first row is kept for comparison, but the loop runs on to count the rest.
        if (++found == 1) {
            orderKey = heads.value(0).toString();
            posID = heads.value(1).toString().trimmed();
            table = heads.value(2).toString().trimmed();
        }
    }
    if (found == 0) {
        ++verdict.lost;
        problem(verdict, QStringLiteral("lost: %1 (POS%2%3)").arg(file.name).arg(file.pos).arg(file.slow ? ", slow" : ""));
        return;
    }
    // Comparing one of several orders would say little, and checkOutcome() has already reported
    // the name through its GROUP BY query.
    if (found > 1)
        return;  // counted with the doubled names
    const QString expectedPOS = QStringLiteral("POS%1").arg(file.pos);
    QList<ExpectedItem> items = storedItems(db, orderKey, posID);
    // The sizes are compared first, so the index stays within both lists; the loop stops at the
    // first item that differs.
    bool sameItems = items.size() == file.items.size();
    for (int i = 0; sameItems && i < items.size(); ++i)
        sameItems = items[i].name == file.items[i].name && items[i].qty == file.items[i].qty &&
                    items[i].type == file.items[i].type;
    if (posID == expectedPOS && table == file.tableText && sameItems)
        return;
    ++verdict.mismatched;
    // %8 stands right after the name in the text but is filled last, by the separate arg() call.
    problem(verdict, QStringLiteral("differs: %1%8: POSID %2 (want %3), TblName '%4' (want '%5'), items [%6] (want [%7])")
                         .arg(file.name, posID, expectedPOS, table, file.tableText, itemsText(items), itemsText(file.items))
                         .arg(file.slow ? QStringLiteral(" (written slowly)") : QString()));
}

}  // namespace

Verdict checkOutcome(Store& store, const QString& installFolder, const QList<DropFile>& files)
{
    Verdict verdict;
    checkFolders(verdict, installFolder);
    // Moving a link can leave it pointing nowhere, and Qt lists broken links only when System is
    // asked for.
    const QFileInfoList errorFolder =
        QDir(QDir(installFolder).filePath(QStringLiteral("ERROR"))).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QStringList logLines = serviceLogLines(installFolder);
    for (const DropFile& file : files)
        if (file.isBad())
            checkSetAside(verdict, installFolder, file, errorFolder, logLines);

    // The inner block makes the connection and its queries go out of scope before
    // removeDatabase(), which Qt requires; otherwise it warns that the connection is still in use.
    QString error;
    {
        QSqlDatabase db = store.open(error);
        if (!db.isOpen()) {
            problem(verdict, QStringLiteral("the store cannot be read: ") + error);
        } else {
            verdict.storeRead = true;
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ORDERH")) && query.next())
                verdict.orders = query.value(0).toInt();
            // Counts names, not surplus orders: a file with three orders adds 1 to doubled, and
            // the text gives the 3.
            if (query.exec(QStringLiteral("SELECT Remark, COUNT(*) FROM ORDERH GROUP BY Remark HAVING COUNT(*) > 1"))) {
                while (query.next()) {
                    ++verdict.doubled;
                    problem(verdict, QStringLiteral("doubled: %1 (%2 orders)")
                                         .arg(query.value(0).toString())
                                         .arg(query.value(1).toInt()));
                }
            }
            for (const DropFile& file : files) {
                if (!file.isBad()) {
                    checkOrder(verdict, db, file);
                    continue;
                }
                QSqlQuery bad(db);
                bad.prepare(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = ?"));
                bad.addBindValue(file.upperName());
                // Any number of orders from one bad file adds 1.
                if (bad.exec() && bad.next() && bad.value(0).toInt() > 0) {
                    ++verdict.badImported;
                    problem(verdict, QStringLiteral("%1 file became an order: %2").arg(DropFile::kindName(file.kind), file.name));
                }
            }
        }
        db.close();
    }
    // The name has to be the one the short form of Store::open() registers.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return verdict;
}

}  // namespace fault_injection
