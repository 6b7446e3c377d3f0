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

// Positions in kColumns.
enum Column { TblName, OrderPID, ListNo, ItemName, OrderDate, OrderTime, KSMark, UpdDate, RefCheckNo };

// Dates read from the store as "YYYY/MM/DD", whatever form the engine keeps.
QString dateText(const QVariant& value)
{
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd")) : vb::CStr(value);
}

}  // namespace

const QString kColumns =
    QStringLiteral("TblName, OrderPID, ListNo, ItemName, OrderDate, OrderTime, KSMark, UpdDate, RefCheckNo");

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
    const auto text = [&row](Column column) { return vb::CStr(row.value(column)); };
    const QString orderDay = dateText(row.value(OrderDate));
    const QVariant served = row.value(UpdDate);
    const QString ksMark = text(KSMark);

    const bool wasServed = vb::IsDate(served);
    const QString servedText = wasServed ? vb::Format(served, QStringLiteral("yyyy/mm/dd hh:mm:ss")) : QString();
    // Prepared: the day of UpdDate with the time of marking; a mark too short
    // to be a time gives the time of UpdDate. Never touched: the order's day.
    const QString prepared = wasServed ? servedText.left(10) + u' ' + (ksMark.size() < 8 ? servedText.right(8) : ksMark)
                                       : orderDay + u' ' + ksMark;

    QString checkNo = text(RefCheckNo);
    if (checkNo.startsWith(QStringLiteral("機:")))
        checkNo = checkNo.mid(2);

    return QStringList{text(TblName),
                       text(OrderPID),
                       vb::CStr(vb::Val(row.value(ListNo))),
                       text(ItemName),
                       orderDay + u' ' + text(OrderTime),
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
