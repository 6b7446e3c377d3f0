// The VT edition's day backups. Every section is the daily transaction
// backup's of the same title, but for the bills without MiscAmt and the
// stock moves without the material's type, unit and price, which the VT
// store database does not carry. Any error stops the backup; the file then
// keeps its earlier content, if any, and the log names the sections left out.
#include "BackupFile.h"
#include "DaySections.h"
#include "TableCsvSection.h"
#include "fdQM3.h"
#include "fdVT_OShift.h"

#include <basADODB.h>
#include <basBase.h>

#include <functional>

namespace fdVT_OShift {
namespace {

using back_office::BackupDay;
using back_office::BackupFile;
using back_office::DaySection;
using back_office::daySection;

struct VTSection {
    QString name;
    std::function<bool()> wanted;  // whether the section is queried at all
};

DaySection vtSection(const QString& name)
{
    DaySection section = daySection(name);
    if (name == u"OCHECK")
        section.select.replace(QStringLiteral("DeductAmt, MiscAmt, "), QStringLiteral("DeductAmt, "));
    else if (name == u"MATIO")
        section.select.replace(QStringLiteral("MatType, MatUnit, MatPrice, "), QString());
    return section;
}

bool always()
{
    return true;
}

bool cardLogTable()
{
    return fdQM3::DBTableExists(basADODB::gCnn, QStringLiteral("UCardLog"));
}

bool pointsKept()
{
    return fdQM3::gVIPPointRate > 0;
}

bool writeBackup(const QVariant& dayArgument, const QString& path, const QList<VTSection>& sections, const QString& label)
{
    qsizetype reached = 0;
    try {
        const BackupDay day = BackupDay::of(dayArgument, fdQM3::gStoreID);
        BackupFile file(path);
        const DaySection cashCounts = daySection(QStringLiteral("M_CHECK"));
        platform::AdoRecordset checks = back_office::queryDaySection(cashCounts, day);
        if (checks.eof()) {
            file.commit();  // a day without a cash count: an empty file
            return false;
        }
        back_office::writeCsvSection(file.device(), cashCounts.title, checks, cashCounts.sql());
        for (reached = 1; reached < sections.size(); ++reached) {
            if (!sections[reached].wanted())
                continue;
            const DaySection section = vtSection(sections[reached].name);
            platform::AdoRecordset rows = back_office::queryDaySection(section, day);
            if (!rows.eof())
                back_office::writeCsvSection(file.device(), section.title, rows, section.sql());
        }
        file.commit();
        return true;
    } catch (...) {
        basBase::ShowError(label);
        QStringList leftOut;
        for (qsizetype i = reached; i < sections.size(); ++i)
            leftOut.append(sections[i].name);
        basBase::WriteLog(label + QStringLiteral(" 未完成, 未寫入 ") + path + QStringLiteral(" 的區段: ") + leftOut.join(u','));
        return false;
    }
}

}  // namespace

bool QMVT_DailyDDbackup(const QVariant& day, const QString& path)
{
    static const QList<VTSection> sections{
        {QStringLiteral("M_CHECK"), always},    {QStringLiteral("OCHECK"), always},   {QStringLiteral("ORDERH"), always},
        {QStringLiteral("ORDERI"), always},     {QStringLiteral("INVOICE"), always},  {QStringLiteral("MATRPT"), always},
        {QStringLiteral("MATORDER"), always},   {QStringLiteral("M_SLIP"), always},   {QStringLiteral("PRODRPT"), always},
        {QStringLiteral("MATIO"), always},      {QStringLiteral("PRODI"), always},    {QStringLiteral("VIPPointI"), pointsKept},
        {QStringLiteral("VCardLog"), always},   {QStringLiteral("UCardLog"), cardLogTable},
        {QStringLiteral("OSHIFT"), always},
    };
    return writeBackup(day, path, sections, QStringLiteral("QMVT_DailyDDbackup"));
}

bool QMVT_DailyVTbackup(const QVariant& day, const QString& path)
{
    static const QList<VTSection> sections{
        {QStringLiteral("M_CHECK"), always},
        {QStringLiteral("VCardLog"), always},
        {QStringLiteral("UCardLog"), cardLogTable},
        {QStringLiteral("OSHIFT"), always},
    };
    return writeBackup(day, path, sections, QStringLiteral("QMVT_DailyVTbackup"));
}

}  // namespace fdVT_OShift
