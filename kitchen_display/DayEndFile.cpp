#include "DayEndFile.h"

#include "VbRuntime.h"
#include "basBase.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <Cp950.h>
#include <FileIO.h>
#include <Paths.h>
#include <StagedFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>

namespace ZAN::DayEndFile {
namespace {

// Positions in kColumns.
enum Column { TblName, OrderPID, ListNo, ItemName, OrderDate, OrderTime, KSMark, UpdDate, RefCheckNo };

// The export runs the following for every row of a day: values in their
// plain forms (a date or a date and time, the stored text "YYYY-MM-DD" or
// "YYYY-MM-DD hh:mm:ss", a text, a whole number) are written straight; any
// other form goes through the runtime's general conversions, which give the
// same text for the plain forms.

int digitsAt(const QString& text, int at, int count)
{
    int number = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// A date or a date and time in a plain form; none for anything else.
std::optional<QDateTime> plainMoment(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        if (const QDateTime moment = value.toDateTime(); moment.isValid())
            return moment;
        return std::nullopt;
    case QMetaType::QDate:
        if (const QDate day = value.toDate(); day.isValid())
            return QDateTime(day, QTime(0, 0));
        return std::nullopt;
    case QMetaType::QString: {
        const QString text = value.toString();
        if ((text.size() != 10 && text.size() != 19) || text[4] != u'-' || text[7] != u'-')
            return std::nullopt;
        const QDate day(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
        QTime time(0, 0);
        if (text.size() == 19) {
            if (text[10] != u' ' || text[13] != u':' || text[16] != u':')
                return std::nullopt;
            time = QTime(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
        }
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(day, time);
    }
    default:
        return std::nullopt;
    }
}

QString twoDigits(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

QString plainDateText(const QDate& day)
{
    return QString::number(day.year()).rightJustified(4, u'0') + u'/' + twoDigits(day.month()) + u'/' +
           twoDigits(day.day());
}

QString plainMomentText(const QDateTime& moment)
{
    const QTime time = moment.time();
    return plainDateText(moment.date()) + u' ' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' +
           twoDigits(time.second());
}

QString plainText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && !value.isNull() ? value.toString() : vb::CStr(value);
}

// Dates read from the store as "YYYY/MM/DD", whatever form the engine keeps.
QString dateText(const QVariant& value)
{
    if (const std::optional<QDateTime> moment = plainMoment(value))
        return plainDateText(moment->date());
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd")) : vb::CStr(value);
}

// The served time "YYYY/MM/DD hh:mm:ss"; empty when the value is no date.
QString servedTextOf(const QVariant& value)
{
    if (const std::optional<QDateTime> moment = plainMoment(value))
        return plainMomentText(*moment);
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd hh:mm:ss")) : QString();
}

QString listNumberText(const QVariant& value)
{
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return vb::CStr(vb::Val(value));
    }
}

// The business date of an export by its name, ZANLOG<YYMMDD>_<store>.
QDate businessDateOf(const QString& path)
{
    const QString digits = QFileInfo(path).fileName().mid(6, 6);
    bool ok = digits.size() == 6;
    for (const QChar c : digits)
        ok = ok && c.isDigit();
    return ok ? QDate(2000 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt()) : QDate();
}

// Whether the closing a whole export was written in committed: the store
// holds as many rows closed with its date as the file has lines after its
// heading (the export is exactly those rows, read inside the closing).
bool closingCommitted(platform::AdoConnection& store, const QString& path)
{
    const QDate day = businessDateOf(path);
    QFile file(path);
    if (!day.isValid() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 lines = file.readAll().count("\r\n") - 1;
    platform::AdoRecordset closed =
        store.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OPDate = ?"), {day});
    return closed.value(0).toLongLong() == lines;
}

QByteArray headingLine()
{
    return platform::Cp950::encode(Heading()) + "\r\n";
}

// What a file system error means to the kitchen.
QString reasonOf(int number)
{
    switch (number) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁碟空間已滿");
    case EROFS:
        return QStringLiteral("資料夾為唯讀");
    case EACCES:
    case EPERM:
        return QStringLiteral("沒有寫入權限");
    case EIO:
        return QStringLiteral("磁碟讀寫錯誤");
    default:
        return QString::fromLocal8Bit(std::strerror(number));
    }
}

// The runtime's numbers: 61 disk full, 75 path/file access error.
long errorNumberOf(int number)
{
    return number == ENOSPC || number == EDQUOT ? 61 : 75;
}

// After the day's closing: the temporary file stays, it is the day's export.
platform::AppError publishError(platform::StagedFile& file, int number)
{
    file.keep();
    QString text = QStringLiteral("日結檔無法存檔:") + basBase::GetFileName(file.target()) + u'(' + reasonOf(number) +
                   QStringLiteral("), 點單已日結");
    if (QFile::exists(file.temporaryPath()))
        text += QStringLiteral(", 檔案暫存為") + basBase::GetFileName(file.temporaryPath()) +
                QStringLiteral(", ZAN下次啟動時補存");
    return platform::AppError(errorNumberOf(number), text);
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
    const auto text = [&row](Column column) { return plainText(row.value(column)); };
    const QString orderDay = dateText(row.value(OrderDate));
    const QString ksMark = text(KSMark);

    const QString servedText = servedTextOf(row.value(UpdDate));
    const bool wasServed = !servedText.isEmpty();
    // Prepared: the day of UpdDate with the time of marking; a mark too short
    // to be a time gives the time of UpdDate. Never touched: the order's day.
    const QString prepared = wasServed ? servedText.left(10) + u' ' + (ksMark.size() < 8 ? servedText.right(8) : ksMark)
                                       : orderDay + u' ' + ksMark;

    QString checkNo = text(RefCheckNo);
    if (checkNo.startsWith(QStringLiteral("機:")))
        checkNo = checkNo.mid(2);

    return QStringList{text(TblName),
                       text(OrderPID),
                       listNumberText(row.value(ListNo)),
                       text(ItemName),
                       orderDay + u' ' + text(OrderTime),
                       prepared,
                       servedText,
                       checkNo}
        .join(u',');
}

QString TemporaryPath(const QString& path)
{
    return path + QStringLiteral(".tmp");
}

void WriteTemporary(platform::StagedFile& file, platform::AdoRecordset& rows)
{
    QByteArray bytes = headingLine();
    for (; !rows.eof(); rows.moveNext())
        bytes += platform::Cp950::encode(LineOf(rows)) + "\r\n";
    if (!file.write(bytes, platform::FileIO::PublicMode))
        throw platform::AppError(errorNumberOf(file.errorNumber()),
                                 QStringLiteral("無法寫入日結檔:") + basBase::GetFileName(file.target()) + u'(' +
                                     reasonOf(file.errorNumber()) + QStringLiteral("), 日結轉未完成, 點單未結"));
}

void Publish(platform::StagedFile& file)
{
    const QString path = file.target(), backup = path + QStringLiteral(".bak");
    // A rename keeps the earlier file whole and needs no room on the disk;
    // it replaces an older backup in one step.
    if (QFile::exists(path)) {
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
            throw publishError(file, errno);
        basBase::WriteLog(QStringLiteral("日結檔已存在, 舊檔保留為:") + backup);
    }
    if (!file.rename())
        throw publishError(file, file.errorNumber());
}

bool IsWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray heading = headingLine();
    if (file.read(heading.size()) != heading || !file.seek(file.size() - 2))
        return false;
    return file.read(2) == "\r\n";
}

int PlaceLeftovers(platform::AdoConnection store)
{
    if (!store.isOpen())
        return 0;
    const QDir folder(platform::Paths::programFolder());
    int placed = 0;
    for (const QString& name : folder.entryList({QStringLiteral("ZANLOG*.txt.tmp")}, QDir::Files, QDir::Name)) {
        const QString temporary = folder.filePath(name);
        if (!IsWhole(temporary)) {
            basBase::WriteLog(QStringLiteral("日結檔暫存檔不完整, 不補存:") + name);
            continue;
        }
        try {
            if (!closingCommitted(store, temporary)) {
                QFile::remove(temporary);
                basBase::WriteLog(QStringLiteral("日結轉未完成, 點單未結, 暫存日結檔已刪除:") + name);
                continue;
            }
            platform::StagedFile file(temporary.chopped(4), temporary);
            Publish(file);
            basBase::WriteLog(QStringLiteral("日結檔暫存檔已補存:") + basBase::GetFileName(file.target()));
            ++placed;
        } catch (const platform::AppError& error) {
            basBase::WriteLog(error.description());
        }
    }
    return placed;
}

}  // namespace ZAN::DayEndFile
