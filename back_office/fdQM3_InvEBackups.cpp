// fdQM3.DailyInvEBakup and GenInvElogBakup: one day of the e-invoice lines
// and of their log lines copied to text files, and old copies pruned.
// The two kinds have names of their own ("InvD" lines, "InvL" log lines,
// each with the day and the store id), so the log copy never takes the place
// of the day's line copy; the copies are pruned under the same names in the
// folder they are written to, so old copies do go.
#include "BackupFile.h"
#include "TableCsvSection.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <Clock.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QDir>
#include <QFile>

namespace fdQM3 {
namespace {

QString dataFolder()
{
    return platform::Paths::programFolder() + QStringLiteral("/../DAT");
}

// The data folder beside the program folder when there is one, else the
// caller's folder.
QString copyFolder(const QString& folder)
{
    return QDir(dataFolder()).exists() ? dataFolder() : folder;
}

QString copyName(const QString& kind, const QDate& day)
{
    return kind + day.toString(QStringLiteral("yyyyMMdd")) + u'_' + gStoreID.trimmed() + QStringLiteral(".txt");
}

QString dayText(const QVariant& day)
{
    const QString text = vb::IsDate(day) ? vb::Format(vb::CDate(day), QStringLiteral("YYYY/MM/DD")) : vb::CStr(day);
    return text.trimmed();
}

// The day's rows into the copy; nothing is written for a day without rows.
void writeCopy(const QString& sql, const QString& text, const QString& path)
{
    platform::AdoRecordset rows = basADODB::gCnn.execute(sql, {text});
    if (rows.eof())
        return;
    back_office::BackupFile file(path);
    back_office::writeCsvSection(file.device(), QString(), rows, sql);
    file.commit();
}

// An older copy goes under its own name in the folder the copies are written
// to, and under the store-less name it had in the caller's folder.
void pruneCopy(const QString& kind, const QDate& older, const QString& folder)
{
    QFile::remove(copyFolder(folder) + u'/' + copyName(kind, older));
    QFile::remove(folder + u'/' + kind + older.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
}

// The POS front end's e-invoice backups of tomorrow's day of the month.
void emptyTomorrowsPOSBackup()
{
    const QString root = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("IP"), QStringLiteral("InvE_BakDir"));
    if (root.isEmpty())
        return;
    QDir folder(root + u'/' + QString::number(platform::Clock::now().date().addDays(1).day()));
    for (const QString& name : folder.entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files))
        folder.remove(name);
}

}  // namespace

void DailyInvEBakup(const QVariant& day, const QString& folder)
{
    QDate date;
    try {
        const QString text = dayText(day);
        date = vb::IsDate(text) ? vb::CDate(text).date() : QDate();
        writeCopy(QStringLiteral("SELECT  OPDate, InvNo, ListNo,   LineType, LineText, Remark,   POSID , StoreID, FileDate "
                                 "From InvE WHERE OPDate = ?   ORDER BY RNo"),
                  text, copyFolder(folder) + u'/' + copyName(QStringLiteral("InvD"), date));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_DailyInvEBakup"));
        return;
    }
    if (date.isValid())
        pruneCopy(QStringLiteral("InvD"), date.addDays(-200), folder);
    emptyTomorrowsPOSBackup();
}

void GenInvElogBakup(const QVariant& day, const QString& folder)
{
    try {
        const QString text = dayText(day);
        const QDate date = vb::IsDate(text) ? vb::CDate(text).date() : QDate();
        writeCopy(QStringLiteral("SELECT  LogDate, CheckNo, InvNo,   BNO, ListNo, LineText, POSID,   UserID , Remark, "
                                 "FileDate From InvELog WHERE LogDate = ?   ORDER BY RNo"),
                  text, copyFolder(folder) + u'/' + copyName(QStringLiteral("InvL"), date));
        if (date.isValid())
            pruneCopy(QStringLiteral("InvL"), date.addMonths(-1), folder);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_GenInvElogBakup"));
    }
}

}  // namespace fdQM3
