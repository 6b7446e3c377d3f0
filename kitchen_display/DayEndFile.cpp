#include "DayEndFile.h"

#include "VbRuntime.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Cp950.h>
#include <FileIO.h>

#include <QFile>

namespace ZAN::DayEndFile {
namespace {

QString text(const platform::AdoRecordset& row, const char* column)
{
    return vb::CStr(row.value(QLatin1String(column)));
}

// Dates read from the store as "YYYY/MM/DD", whatever form the engine keeps.
QString dateText(const QVariant& value)
{
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd")) : vb::CStr(value);
}

}  // namespace

QString FileName(const QDate& businessDate, const QString& storeNo)
{
    return QStringLiteral("ZANLOG") + vb::Format(businessDate, QStringLiteral("yymmdd")) + u'_' + storeNo +
           QStringLiteral(".txt");
}

QString Heading()
{
    return QStringLiteral("桌號,點單代號,項 次,品  名,點單時間,備餐OK時間,出餐劃單時間,POS機號");
}

QString LineOf(const platform::AdoRecordset& row)
{
    const QVariant orderDate = row.value(QStringLiteral("OrderDate"));
    const QVariant served = row.value(QStringLiteral("UpdDate"));
    const QString ksMark = text(row, "KSMark");

    const QString servedText = vb::IsDate(served) ? vb::Format(served, QStringLiteral("yyyy/mm/dd hh:mm:ss")) : QString();
    // Prepared: the day of UpdDate with the time of marking; a mark too short
    // to be a time gives the time of UpdDate. Never touched: the order's day.
    QString prepared;
    if (vb::IsDate(served))
        prepared = dateText(served) + u' ' + (ksMark.size() < 8 ? servedText.right(8) : ksMark);
    else
        prepared = dateText(orderDate) + u' ' + ksMark;

    QString checkNo = text(row, "RefCheckNo");
    if (checkNo.startsWith(QStringLiteral("機:")))
        checkNo = checkNo.mid(2);

    return QStringList{text(row, "TblName"),
                       text(row, "OrderPID"),
                       vb::CStr(vb::Val(row.value(QStringLiteral("ListNo")))),
                       text(row, "ItemName"),
                       dateText(orderDate) + u' ' + text(row, "OrderTime"),
                       prepared,
                       servedText,
                       checkNo}
        .join(u',');
}

void Write(const QString& path, platform::AdoRecordset& rows)
{
    QByteArray bytes = platform::Cp950::encode(Heading()) + "\r\n";
    for (; !rows.eof(); rows.moveNext())
        bytes += platform::Cp950::encode(LineOf(rows)) + "\r\n";

    if (QFile::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(path, backup))
            throw platform::AppError(75, QStringLiteral("無法保留舊的日結檔:") + path);
        basBase::WriteLog(QStringLiteral("日結檔已存在, 舊檔保留為:") + backup);
    }
    if (!platform::FileIO::replaceContents(path, bytes, platform::FileIO::PublicMode))
        throw platform::AppError(75, QStringLiteral("無法寫入日結檔:") + path);
}

}  // namespace ZAN::DayEndFile
