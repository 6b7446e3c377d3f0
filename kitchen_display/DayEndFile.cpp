#include "DayEndFile.h"

#include "DayEndClosingRecord.h"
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
#include <cstdio>
#include <cstring>

namespace ZAN::DayEndFile {
namespace {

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

QString FileName(const QDate& businessDate, const QString& storeNo)
{
    return QStringLiteral("ZANLOG") + vb::Format(businessDate, QStringLiteral("yymmdd")) + u'_' + storeNo +
           QStringLiteral(".txt");
}

QString Heading()
{
    return QStringLiteral("桌號,點單代號,項 次,品  名,點單時間,備餐OK時間,出餐劃單時間,POS機號");
}

QString TemporaryPath(const QString& path)
{
    return path + QStringLiteral(".tmp");
}

void WriteTemporary(platform::StagedFile& file, const QString& text)
{
    if (!file.write(platform::Cp950::encode(text), platform::FileIO::PublicMode))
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

platform::AppError CommitUnanswered(platform::StagedFile& file, const platform::ErrorInfo& storeError)
{
    file.keep();
    return platform::AppError(storeError.number,
                              QStringLiteral("日結轉時資料庫連線中斷(") + storeError.description +
                                  QStringLiteral("), 無法確認點單是否已日結; 日結檔暫存為") +
                                  basBase::GetFileName(file.temporaryPath()) +
                                  QStringLiteral(", 資料庫恢復連線後依其結果補存或刪除"));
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
            // Its closing's proof, which a stop after the commit left
            // unwritten (or written already: the lines then agree).
            DayEndClosingRecord::keep(DayEndClosingRecord::closedOn(store, businessDateOf(temporary)));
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
