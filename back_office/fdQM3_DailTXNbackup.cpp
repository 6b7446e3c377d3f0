// fdQM3.DailTXNbackup: one business day of the store's transaction tables
// into one day file, read back by LoadDDfile. The main tables' sections must
// all be written; a missing ticket, card-log, point or shift table, or the
// e-invoice lines, are left out quietly. The file takes its name only once
// it is whole: a failed backup leaves no file under it and says in the
// activity log which sections it left out.
#include "BackupFile.h"
#include "DaySections.h"
#include "TableCsvSection.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {
namespace {

using back_office::BackupDay;
using back_office::BackupFile;
using back_office::DaySection;
using back_office::daySection;
using back_office::queryDaySection;

const QStringList kMainSections{
    QStringLiteral("M_CHECK"), QStringLiteral("OCHECK"),  QStringLiteral("ORDERH"),   QStringLiteral("ORDERI"),
    QStringLiteral("INVOICE"), QStringLiteral("MATRPT"),  QStringLiteral("MATORDER"), QStringLiteral("M_SLIP"),
    QStringLiteral("PRODRPT"), QStringLiteral("MATIO"),   QStringLiteral("PRODH"),    QStringLiteral("PRODI"),
    QStringLiteral("VCardLog"),
};
// Written when their table is there.
const QStringList kOptionalSections{
    QStringLiteral("UCardLog2"), QStringLiteral("UCardLog"), QStringLiteral("VIPPointI"), QStringLiteral("OSHIFT"),
};

void writeSection(const DaySection& section, const BackupDay& day, BackupFile& file)
{
    platform::AdoRecordset rows = queryDaySection(section, day);
    if (!rows.eof())
        back_office::writeCsvSection(file.device(), section.title, rows, section.sql());
}

// The JX edition's order items: one section, the plastic bags first, then
// the other items without those of category 999; the title stands even
// when neither block has a row.
void writeJXOrderItems(const BackupDay& day, BackupFile& file)
{
    const DaySection items = daySection(QStringLiteral("ORDERI"));
    file.writeLine(items.title);
    DaySection bags = items;
    bags.where += QStringLiteral("   And ItemName like '塑膠袋%' ");
    DaySection others = items;
    others.where += QStringLiteral("   And not ( ItemName like '塑膠袋%' )    And TypeNo <> 999 ");
    bool columnLineWritten = false;
    platform::AdoRecordset bagRows = queryDaySection(bags, day);
    if (!bagRows.eof()) {
        back_office::writeColumnLine(file.device(), bagRows, bags.sql());
        columnLineWritten = SaveDD_RSTData(bagRows, file.device(), true);
    }
    platform::AdoRecordset otherRows = queryDaySection(others, day);
    if (!otherRows.eof()) {
        if (!columnLineWritten)
            back_office::writeColumnLine(file.device(), otherRows, others.sql());
        SaveDD_RSTData(otherRows, file.device(), true);
    }
}

// The ticket, card-log, point, shift and e-invoice sections: one that
// cannot be read is left out and the backup goes on.
void writeQuietSection(const DaySection& section, const BackupDay& day, BackupFile& file)
{
    try {
        writeSection(section, day, file);
    } catch (...) {
    }
}

void writeEInvoiceSection(const BackupDay& day, BackupFile& file)
{
    QString mode;
    if (!basADODB::getParamValue(QStringLiteral("InvE2DD"), mode))
        mode.clear();
    mode = mode.trimmed();
    DaySection lines = daySection(QStringLiteral("InvE"));
    if (mode == u"S")
        lines.where += QStringLiteral(" And ListNo < 1");
    else if (mode != u"Y")
        return;
    writeQuietSection(lines, day, file);
}

}  // namespace

bool SaveDD_RSTData(platform::AdoRecordset& recordset, QIODevice& file, bool columnLineWritten)
{
    try {
        if (recordset.eof())
            return false;
        basADODB::WriteTableCsvRows(recordset, file, !columnLineWritten);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SaveDD_RSTData"));
        return false;
    }
}

bool DailTXNbackup(const QVariant& dayArgument, const QString& path)
{
    qsizetype reached = 0;
    try {
        const BackupDay day = BackupDay::of(dayArgument, gStoreID);
        BackupFile file(path);
        for (; reached < kMainSections.size(); ++reached) {
            const QString& name = kMainSections[reached];
            if (name == u"ORDERI" && gCustApp == u"JX")
                writeJXOrderItems(day, file);
            else
                writeSection(daySection(name), day, file);
        }
        for (const char* tickets : {"VESNO_H_X", "VESNO_H", "VESNO_I"})
            writeQuietSection(daySection(QString::fromLatin1(tickets)), day, file);
        for (const QString& name : kOptionalSections) {
            const DaySection section = daySection(name);
            if (DBTableExists(basADODB::gCnn, section.table))
                writeQuietSection(section, day, file);
        }
        writeEInvoiceSection(day, file);
        file.commit();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_DailTXNbackup"));
        QStringList leftOut = kMainSections.mid(reached);
        leftOut << QStringLiteral("VESNO_H_X") << QStringLiteral("VESNO_H") << QStringLiteral("VESNO_I") << kOptionalSections
                << QStringLiteral("InvE");
        basBase::WriteLog(QStringLiteral("日結備份未完成, 未寫入 ") + path + QStringLiteral(" 的區段: ") + leftOut.join(u','));
        return false;
    }
}

}  // namespace fdQM3
