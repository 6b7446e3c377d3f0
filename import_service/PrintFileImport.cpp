// fmMain.DoKPFile and fmMain.getZANNo: one print file into one order, in one
// transaction.
#include "PrintFileImport.h"
#include "DroppedAgain.h"
#include "FilingPlace.h"
#include "fdORDERH.h"
#include "fdORDERI.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <DiskRoom.h>
#include <FileIO.h>
#include <Paths.h>
#include <RegularFile.h>
#include <basADODB.h>
#include <basBase.h>
#include <VbRuntime.h>

#include <QDateTime>
#include <QFileInfo>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoKPFile");
const QString kNumberCode = QStringLiteral("ZAN");
const QString kCrLf = QStringLiteral("\r\n");

// A numbering procedure that kept handing out numbers whose keys are all
// open would hold the service in the loop for ever; this many draws for one
// order mean the numbering is broken.
constexpr int kMostDraws = 10000;


struct NumberingFailed {
    long lastNumber;
};

// Undoes the open transaction; a connection that is gone has undone it itself.
void rollbackQuietly()
{
    try {
        if (basADODB::gCnn.inTransaction())
            basADODB::gCnn.rollbackTrans();
    } catch (...) {
    }
}

bool onlyBlanks(const QByteArray& bytes)
{
    for (char byte : bytes)
        if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n')
            return false;
    return true;
}

// Bytes that code page 950 cannot read come back from the converter as "?",
// so they do not survive a round trip.
bool holdsInvalidCp950(const QByteArray& bytes)
{
    return platform::Cp950::encode(platform::Cp950::decode(bytes)) != bytes;
}

// A print file is text: a few characters that code page 950 cannot read are
// a terminal's slip, but a file that is mostly such characters, or control
// codes other than line ends, tabs, form feeds and printer escapes, is no
// print file at all (a binary file, a file of another code page).
bool mostlyUnreadable(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return true;
    const QString text = platform::Cp950::decode(bytes);
    qsizetype unreadable = text.count(u'?') - bytes.count('?');
    qsizetype characters = 0;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n')
            continue;
        ++characters;
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\f' && c.unicode() != 0x1B)
            ++unreadable;
    }
    return unreadable * 4 > characters;
}

QString cleanedText(const PrintFile& file)
{
    QString text;
    for (const PrintFileLine& line : file.lines)
        text += line.text + kCrLf;
    return text;
}

}  // namespace

bool PrintFileImport::getZANNo(const QVariant& pvNoCode, const QVariant& pvNoBy, long& pvNoNext)
{
    // The number text is not used here.
    QString numberText;
    return basADODB::getNoNext(pvNoCode, pvNoBy, numberText, &pvNoNext, QStringLiteral("getZANNo"));
}

// A file that holds no whole order is imported as it stands (nothing of it
// is lost, and the kitchen sees what the POS sent), and the log says which
// part of a ticket written in two goes it may be: its other part is the file
// of the same name imported just before or after it.
void PrintFileImport::sayPartOfTwo(PrintFile::Part part, const QString& fileName) const
{
    switch (part) {
    case PrintFile::Part::Whole:
        return;
    case PrintFile::Part::FirstPart:
        log_.gridAndFile(kLogType, (last_.hasItems() ? QStringLiteral("出單檔最後一行沒有寫完")
                                                     : QStringLiteral("出單檔沒有品項")) +
                                       QStringLiteral("(可能是POS分兩次寫入的前半部), 仍轉入:") + fileName);
        return;
    case PrintFile::Part::LastPart:
        log_.gridAndFile(kLogType, QStringLiteral("出單檔沒有桌號行和日期行(可能是POS分兩次寫入的後半部), 以檔名的桌號(") +
                                       last_.tableText() + QStringLiteral(")轉入:") + fileName);
        return;
    }
}

// After a statement on the store failed: a full disk, or the store's own
// fault, is no fault of the file, which waits for the store. No box and no
// line here: the scan and the store's link say it once, however many tries
// meet it.
bool PrintFileImport::storeFailedTheImport(const QList<platform::AdoError>& errors)
{
    if (outcome_ != Outcome::StoreFailed)
        return false;
    if (platform::DiskRoom::storeErrorsSayFull(errors)) {
        outcome_ = Outcome::StoreFull;
        failure_ = errors.first().description;
        return true;
    }
    if (storeAtFault && storeAtFault(errors)) {
        outcome_ = Outcome::StoreAway;
        return true;
    }
    return false;
}

bool PrintFileImport::acceptable(const QByteArray& bytes, const QString& fileName) const
{
    if (onlyBlanks(bytes)) {
        log_.gridAndFile(kLogType, QStringLiteral("出單檔沒有內容, 不轉入:") + fileName);
        return false;
    }
    if (mostlyUnreadable(bytes)) {
        log_.gridAndFile(kLogType, QStringLiteral("出單檔內容無法辨識(非文字資料), 不轉入:") + fileName);
        return false;
    }
    if (holdsInvalidCp950(bytes))
        log_.gridAndFile(kLogType, QStringLiteral("出單檔有無法辨識的中文字碼, 以?代替:") + fileName);
    return true;
}

// What the file says beyond its items: a quantity out of any order's range
// sends it to ERROR/ (the kitchen would cook by it), a line too long to be
// an item is left out, and an order without a date line gets the time the
// file was written (the screens show the orders of a date).
bool PrintFileImport::acceptableOrder(const QDateTime& written, const QString& fileName)
{
    if (last_.badQuantity.lineNo > 0) {
        log_.gridAndFile(kLogType, QStringLiteral("出單檔第%1行%2, 不轉入:").arg(last_.badQuantity.lineNo)
                                       .arg(last_.badQuantity.why) + fileName);
        return false;
    }
    for (const LeftOutLine& line : std::as_const(last_.leftOut))
        log_.gridAndFile(kLogType, QStringLiteral("出單檔第%1行%2, 已略過:").arg(line.lineNo).arg(line.why) + fileName);
    if (last_.head.date.isEmpty()) {
        last_.head.time = written.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        last_.head.date = last_.head.time.left(10);
        log_.gridAndFile(kLogType, QStringLiteral("出單檔沒有日期行, 以檔案寫入的日期為訂單日期(") + last_.head.time +
                                       QStringLiteral("):") + fileName);
    }
    return true;
}

bool PrintFileImport::DoKPFile(const QString& folder, const QString& fileName, const QString& posID,
                               const Settings& settings, const std::function<void(long)>& beforeCommit)
{
    bool imported = importFile(folder, fileName, posID, settings, beforeCommit);
    if (orderRead)
        orderRead(last_);
    return imported;
}

bool PrintFileImport::importFile(const QString& folder, const QString& fileName, const QString& posID,
                                 const Settings& settings, const std::function<void(long)>& beforeCommit)
{
    last_ = PrintFile();
    last_.head.fileName = fileName;
    again_ = {};
    ticketsWithheld_ = false;
    keyMovedFrom_.clear();
    recorded_ = {};
    const QDateTime importedAt = platform::Clock::now();
    QString orderTime;
    WriterFailure failure;
    outcome_ = Outcome::Failed;
    failure_.clear();
    try {
        QString path = platform::Paths::join(folder, fileName);
        platform::RegularFile::ReadResult read = platform::RegularFile::read(path, kMostFileBytes);
        if (read.outcome == platform::RegularFile::Outcome::TooLarge) {
            log_.gridAndFile(kLogType, QStringLiteral("出單檔過大(超過1MB), 不轉入:") + fileName);
            outcome_ = Outcome::BadContent;
            return false;
        }
        if (read.outcome != platform::RegularFile::Outcome::Read)
            throw platform::AppError(53, QStringLiteral("File not found: ") + path + u' ' + read.error);
        if (!acceptable(read.bytes, fileName)) {
            outcome_ = Outcome::BadContent;
            return false;
        }
        // Whether it brings back an order the store lost asks the store.
        outcome_ = Outcome::StoreFailed;
        again_ = DroppedAgain::look(PrintFileOrders::logFolder(folder), fileName, read.bytes, settings.storeKey);
        // An order brought back is read as its print file was, under the
        // name its POS gave it: its order's name, number key and table.
        const QString orderName = again_.again && !again_.ownName.isEmpty() ? again_.ownName : fileName;
        last_ = PrintFile::parse(orderName, PrintFile::splitLines(read.bytes), settings.beverageNames);
        const PrintFile::Part part = last_.partOfTwo(read.bytes);
        // A copy's own time is when it was copied: one dropped again is
        // dated as its ticket was.
        const QDateTime written =
            again_.again && again_.written.isValid() ? again_.written : QFileInfo(path).lastModified();
        if (!acceptableOrder(written, fileName)) {
            outcome_ = Outcome::BadContent;
            return false;
        }
        orderTime = orderTimeOf(importedAt, written, fileName);
        sayPartOfTwo(part, fileName);
        outcome_ = Outcome::StoreFailed;
        basADODB::gCnn.beginTrans();
        writeOrder(folder, fileName, posID, settings, orderTime, beforeCommit, failure);
    } catch (const NumberingFailed& failed) {
        // Read before the rollback, which clears them.
        const QList<platform::AdoError> errors = basADODB::gCnn.errors();
        failure_ = errors.isEmpty() ? QString() : errors.first().description;
        rollbackQuietly();
        if (storeFailedTheImport(errors))
            return false;
        basBase::WriteLog(QStringLiteral("ZAN取號錯誤:") + last_.numberingKey() + QStringLiteral("-SeqNo:") +
                          QString::number(failed.lastNumber));
        log_.gridAndFile(kLogType, QStringLiteral("轉檔失敗, 訂單未寫入資料庫:") + fileName);
        showServiceBox(QStringLiteral("資料庫存取錯誤, 請重新啟動程式或重開機"), QString(), QStringLiteral("確定"));
        return false;
    } catch (...) {
        // Read before the rollback: a store that undid the transaction
        // itself (SQLite after a full disk) fails the ROLLBACK as well, and
        // a ROLLBACK that went through clears them.
        const QList<platform::AdoError> errors = basADODB::gCnn.errors();
        failure_ = platform::currentError().description;
        rollbackQuietly();
        if (storeFailedTheImport(errors))
            return false;
        log_.gridAndFile(kLogType, QStringLiteral("轉檔失敗, 訂單未寫入資料庫:") + fileName);
        if (failure.procName.isEmpty())
            basBase::ShowError(QStringLiteral("fmMain_DoKPFile"));
        else
            failure.report();
        return false;
    }
    outcome_ = Outcome::Imported;
    finishImported(folder, fileName, settings);
    return true;
}

// The number the kitchen's tickets of an order brought back print: the one
// in its ticket's first key, where that key is this order's table text and a
// number; 0 for any other order.
long PrintFileImport::keptTicketNumber() const
{
    const QString table = last_.tableText() + u'-';
    if (!again_.again || !again_.orderKey.startsWith(table))
        return 0;
    bool isNumber = false;
    const long number = again_.orderKey.mid(table.size()).toLong(&isNumber);
    return isNumber && number > 0 ? number : 0;
}

// The order's time of day: the one its ticket's first order had, for a file
// dropped again to bring that order back; the one an order dated before
// this PC's day keeps; else this PC's at the import.
QString PrintFileImport::orderTimeOf(const QDateTime& importedAt, const QDateTime& written, const QString& fileName)
{
    if (again_.again) {
        if (!again_.orderDate.isEmpty())
            last_.head.date = again_.orderDate;
        log_.gridAndFile(kLogType, QStringLiteral("出單檔與LOG資料夾的") + again_.ticket +
                                       QStringLiteral("是同一張出單, 其訂單已不在資料庫, 重新轉入, 訂單日期時間沿用原訂單(") +
                                       last_.head.date + u' ' + again_.orderTime + QStringLiteral("):") + fileName);
        if (!again_.orderTime.isEmpty())
            return again_.orderTime;
    }
    if (const QString kept = last_.keptOrderTime(importedAt, written); !kept.isEmpty()) {
        log_.gridAndFile(kLogType, QStringLiteral("出單檔日期(") + last_.head.date +
                                       QStringLiteral(")早於本機日期, 點單時間用出單檔的時間(") + kept +
                                       QStringLiteral("):") + fileName);
        return kept;
    }
    return importedAt.toString(QStringLiteral("HH:mm:ss"));
}

// The order's line in LOG/.orders, with the name its file is to have in
// LOG, on disk before the commit: a crash between the commit and the filing
// leaves the file to the scan, which files it under that name. A line that
// cannot be written is said, and the order goes in all the same: its file
// gets a line as it is filed, or else stands among those a restore cannot
// judge.
void PrintFileImport::recordOrder(const QString& folder, const QString& fileName, qint64 headRowNumber,
                                  const QString& orderTime, const Settings& settings)
{
    const QString logFolder = PrintFileOrders::logFolder(folder);
    const QString filing = FilingPlace::freePath(logFolder, fileName, true);
    const QString filed = QFileInfo(filing).fileName();
    recorded_ = {settings.storeKey, headRowNumber, vb::Trim(fileName), filed, again_.again ? again_.ticket : filed,
                 last_.head.date, last_.head.orderKey, orderTime};
    QString error;
    if (filing.isEmpty() || !PrintFileOrders::append(logFolder, recorded_, error)) {
        log_.gridAndFile(kLogType, QStringLiteral("無法寫入") + PrintFileOrders::pathIn(logFolder) + u'(' + error +
                                       QStringLiteral("):") + fileName);
        recorded_.filed.clear();
        recorded_.ticket = again_.ticket;
    }
}

// The order's rows under the drawn key: its head and its items; marked,
// the places among them of the items a marked-item ticket prints.
void PrintFileImport::buildRows(const QString& posID, const Settings& settings, const QString& orderTime,
                                long number, fdORDERH::ORDERH_Rec& order, QList<RowInsert>& rows,
                                QList<qsizetype>& marked) const
{
    const PrintFileHead& head = last_.head;
    const QString tableText = last_.tableText();
    order.OrderPID = head.orderKey;
    order.OrderDate = head.date;
    order.AreaNo = 0;
    order.TblNo = PrintFile::tableNumber(tableText);
    order.TblName = tableText;
    order.TblSeq = qlonglong(number);
    order.OrderAmt = 0;
    order.CheckNo = QString();
    order.BillTime = QString();
    order.CustTotal = 0;
    order.ServID = vb::Trim(head.operatorID);
    order.UserID = vb::Trim(head.machine);
    order.Remark = vb::Trim(head.fileName);
    order.POSID = posID;
    order.StoreID = settings.storeNo;
    rows = {fdORDERH::ORDERH_Insert(order)};

    fdORDERI::ORDERI_Rec item;
    item.OrderPID = order.OrderPID;
    item.OrderDate = order.OrderDate;
    item.TblName = order.TblName;
    item.TblSeq = order.TblSeq;
    item.OrderTime = orderTime;
    item.RefCheckNo = vb::Trim(head.machine);
    item.ServType = order.TblNo.toInt() == 0 ? QStringLiteral("外帶") : QString();
    item.POSID = posID;
    item.TypeNo = 0;
    item.Price = 0;
    item.Amt = 0;
    item.OrderUserID = vb::Trim(head.operatorID);
    item.StoreID = settings.storeNo;
    int listNo = 0;
    QString carriedMark;
    for (const PrintFileLine& line : std::as_const(last_.lines)) {
        if (!line.isItem())
            continue;
        ++listNo;
        // A main item starts a new group; its set parts and modifiers carry its mark.
        if (line.itemType == u"S1" || line.itemType == u"-" || line.itemType.isEmpty())
            carriedMark.clear();
        QString mark = carriedMark.isEmpty() ? line.groupMark : carriedMark;
        if (!mark.isEmpty())
            carriedMark = mark;
        item.ListNo = listNo;
        item.ItemName = line.text;
        item.Qty = line.qty;
        item.RefKPType = line.station;
        item.ItemType = line.itemType;
        item.KPort = mark;
        rows.append(fdORDERI::ORDERI_Insert(item));
        if (mark == kMarkedItemPort)
            marked.append(rows.size() - 1);
    }
}

// Draws numbers until the order key (table text, "-", number) is free among
// the open orders, and writes the order under it; every number drawn is used
// up. The check of the key and the rows reach the store in one exchange:
// when the key proves taken, the rows are undone back to the savepoint before
// them and the next number is drawn.
void PrintFileImport::writeOrder(const QString& folder, const QString& fileName, const QString& posID,
                                 const Settings& settings, const QString& orderTime,
                                 const std::function<void(long)>& beforeCommit, WriterFailure& failure)
{
    const QString savepoint = QStringLiteral("order_rows");
    // The rows a ticket will print are owed by their own numbers, which
    // their inserts give back. An order brought back owes none: the kitchen
    // has its tickets from its print file's first import, and a second
    // print is a dish cooked twice.
    const bool printsTickets = !settings.ticketPrinter.isEmpty() && settings.ticket;
    const bool owesTicket = printsTickets && !again_.again;
    fdORDERH::ORDERH_Rec order;
    QList<qint64> markedItemRows;
    // An order brought back tries the number its tickets printed first; the
    // numbering stands above it already (a restore raises it above every
    // number given), so no draw is made for it.
    const long kept = keptTicketNumber();
    long number = 1;
    for (int draw = kept > 0 ? 0 : 1;; ++draw) {
        long next = kept;
        if (draw > 0 && (draw > kMostDraws || !getZANNo(kNumberCode, last_.numberingKey(), next)))
            throw NumberingFailed{number};
        number = next;
        last_.head.orderKey = last_.tableText() + u'-' + QString::number(number);
        QList<RowInsert> rows;
        QList<qsizetype> marked;
        buildRows(posID, settings, orderTime, number, order, rows, marked);
        ticketsWithheld_ = printsTickets && again_.again && !marked.isEmpty();
        if (!owesTicket)
            marked.clear();
        QList<QPair<QString, QVariantList>> batch = {
            {QStringLiteral("SAVEPOINT ") + savepoint, {}},
            {QStringLiteral("Select rno from OrderH Where OPDate is null and orderpid = ?"), {order.OrderPID}},
            {rows[0].statement.sqlReturningRowNumber(), rows[0].statement.parameters},
        };
        for (qsizetype i = 1; i < rows.size(); ++i)
            batch.append({marked.contains(i) ? rows[i].statement.sqlReturningRowNumber() : rows[i].statement.sql,
                          rows[i].statement.parameters});
        constexpr int kFirstRow = 2;
        int failedIndex = -1;
        QList<platform::AdoRecordset> results;
        try {
            results = basADODB::gCnn.executeBatch(batch, &failedIndex);
        } catch (...) {
            if (failedIndex >= kFirstRow)
                failure = rows[failedIndex - kFirstRow].failure();
            throw;
        }
        if (!results[1].eof()) {
            basADODB::gCnn.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            continue;
        }
        if (results[kFirstRow].eof())
            throw platform::AppError(platform::adErrCommandFailed, QStringLiteral("The insert returned no row number"));
        order.RNo = qlonglong(vb::Val(results[kFirstRow].value(0)));
        for (qsizetype i : std::as_const(marked))
            markedItemRows.append(results[kFirstRow + i].value(0).toLongLong());
        break;
    }
    keyMovedFrom_ = kept > 0 && number != kept ? again_.orderKey : QString();
    if (owesTicket)
        basADODB::gCnn.executeBatch(DueTickets::dueStatements(order.RNo.toLongLong(), order.OrderPID.toString(),
                                                              orderTime, markedItemRows));
    if (beforeCommit) {
        // A failure here is the file's, not the store's.
        outcome_ = Outcome::Failed;
        beforeCommit(long(order.RNo.toLongLong()));
        outcome_ = Outcome::StoreFailed;
    }
    recordOrder(folder, fileName, order.RNo.toLongLong(), orderTime, settings);
    basADODB::gCnn.commitTrans();
}

// After the commit: the cleaned text beside the file and the ticket. The
// order stands whatever fails here.
void PrintFileImport::finishImported(const QString& folder, const QString& fileName, const Settings& settings)
{
    try {
        QString textFile = platform::Paths::join(folder, basBase::GetFileNameNoExt(fileName) + QStringLiteral(".TXT"));
        // A display copy of the order, written after the commit: no sync of its own.
        if (!platform::FileIO::overwrite(textFile, platform::Cp950::encode(cleanedText(last_))))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + textFile);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_DoKPFile"));
    }
    // Said after the commit, so that a try the store failed says it not.
    if (!keyMovedFrom_.isEmpty())
        log_.gridAndFile(kLogType, QStringLiteral("原訂單的桌次") + keyMovedFrom_ +
                                       QStringLiteral("(廚房的菜條印的)已有另一張未結訂單, 重新轉入的訂單改為桌次") +
                                       last_.head.orderKey + QStringLiteral(":") + fileName);
    if (ticketsWithheld_)
        log_.gridAndFile(kLogType, QStringLiteral("菜條已隨原訂單列印, 重新轉入的訂單不再列印菜條:") + fileName);
    dueTickets.printDue(settings.ticketPrinter, settings.ticket);
}

}  // namespace import_service
