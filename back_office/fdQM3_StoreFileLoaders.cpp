// The store settings file, the file-date check of the shared store data
// file and the customer file. Each load runs in one transaction: a line
// that is refused on its own is undone alone and logged (a savepoint per
// line), any other error rolls the whole file back.
#include "MenuFileText.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QCoreApplication>

namespace fdQM3 {
namespace {

using back_office::FileLine;
using back_office::FileTransaction;

// One setting line; False when it was refused (and logged).
bool applySetting(const FileLine& line)
{
    // The split knows no quoting, so a comma inside a value ends it: "PARAM,Name,a,b" sets Name to
    // "a" and the rest is ignored.
    const QStringList fields = line.text.split(u',');
    const QString lineNo = QString::number(line.number);
    // A line without a comma has one field. It is logged and still counts as done: true here means
    // there is nothing to undo, not that a setting was stored.
    if (fields.size() < 2) {
        basBase::WriteLog(QStringLiteral("無效行號") + lineNo + QStringLiteral(", Skip:") + line.text);
        return true;
    }
    const QString kind = fields[0].toUpper();
    // These minimums cover the highest index read below, fields[2] for PARAM and fields[4] for
    // CODE. "CODE,A,B,C" has four fields, so it is logged and skipped.
    if ((kind == u"PARAM" && fields.size() < 3) || (kind == u"CODE" && fields.size() < 5)) {
        basBase::WriteLog(QStringLiteral("行號") + lineNo + QStringLiteral("格式錯誤:") + line.text);
        return true;
    }
    if (kind == u"PARAM") {
        const bool set = SetXXParam(fields[1], fields[2], QStringLiteral("BHQ"));
        basBase::WriteLog((set ? QStringLiteral("設定參數") : QStringLiteral("設定參數失敗!")) + fields[1] + u'=' + fields[2]);
        return set;
    }
    if (kind == u"CODE") {
        const bool set = SetXXCode(fields[1], fields[2], fields[3], fields[4]);
        basBase::WriteLog((set ? QStringLiteral("設定代碼:") : QStringLiteral("設定代碼檔失敗!")) + fields[1] + u'/' +
                          fields[2] + u'/' + fields[3]);
        return set;
    }
    // Any other kind with two or more fields passes without a change or a log line.
    return true;
}

}  // namespace

// True means the file was committed, even if some of its lines were refused; those show only in
// the log. False means a missing file, which leaves no log line here, or an error that rolled
// everything back.
bool LoadStoreXXFile(const QString& path)
{
    // Declared outside the try so that the handler can name the line. It stays 0 when reading
    // fails, and holds the last line's number if the log entry or the commit fails.
    long lineNumber = 0;
    try {
        if (!basBase::FileExist(path))
            return false;
        const QList<FileLine> lines = back_office::readFileLines(path);
        FileTransaction transaction(basADODB::gCnn);
        for (const FileLine& line : lines) {
            lineNumber = line.number;
            transaction.lineStart();
            // A false from applySetting undoes this line alone and the loop goes on; an exception
            // skips lineDone and the commit, and so drops the whole file.
            transaction.lineDone(applySetting(line));
        }
        basADODB::WriteAPLog(basADODB::detail::programID(), QStringLiteral("StoreXXFile"), QStringLiteral("載入分店XX設定檔OK"));
        transaction.commit();
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("LoadStoreXXFile:資料行數:") + QString::number(lineNumber));
        return false;
    }
}

// Decides whether the file is newer than the stored LastFileDate. It only compares; storing the
// new date is left to the caller, who gets it in fileDate even when the answer is false.
bool CanUpdateData(const QString& path, QString& fileDate)
{
    try {
        if (!basBase::FileExist(path))
            return false;
        for (const FileLine& line : back_office::readFileLines(path)) {
            if (!line.text.startsWith(QStringLiteral("FILEDATE")))
                continue;
            // Skips the eight letters of FILEDATE and one separator: "FILEDATE,20240105" gives
            // "20240105".
            fileDate = line.text.mid(9);
            QString last;
            if (!basADODB::getParamValue(QStringLiteral("LastFileDate"), last))
                last.clear();
            // This is a text comparison, so it follows the calendar only while both dates share
            // one fixed-width, year-first form. An equal date is refused; with no stored date any
            // file passes.
            return last.isEmpty() || fileDate > last;
        }
        // A file without a FILEDATE line may be loaded, and fileDate keeps the caller's value.
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmQMsendBHQ_CanUpdateData"));
        return false;
    }
}

// Adds the customers that are not in Cust yet and leaves existing ones unchanged. The first line
// names the columns. linesRead is set only after the commit, while added and failed are counted
// along the way, so after a false they may count rows that were rolled back.
bool LoadCustUpdate(const QString& path, long& linesRead, long& added, long& failed)
{
    try {
        const QList<FileLine> lines = back_office::readFileLines(path);
        added = 0;
        failed = 0;
        long count = 0;
        if (lines.isEmpty())
            throw platform::AppError(5, QStringLiteral("No column line in ") + path);
        const QStringList columns = back_office::splitFields(lines.first().text);
        const back_office::SectionInsert insert = back_office::sectionInsert(basADODB::gCnn, QStringLiteral("CUST"), columns);
        qsizetype custNoAt = 0;  // the first column when none is the customer number
        for (qsizetype at = 0; at < insert.columns.size(); ++at)
            if (insert.columns[at].toUpper() == u"CUSTNO")
                custNoAt = at;
        FileTransaction transaction(basADODB::gCnn);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].text.trimmed().isEmpty())
                continue;
            // Counts existing customers too, so linesRead can exceed added plus failed: five lines
            // with two known customers and one refused give 5, 2 and 1.
            ++count;
            const QStringList fields = back_office::splitFields(lines[i].text);
            const QVariantList values = insert.values(fields);
            const QString custNo = custNoAt < fields.size() ? fields[custNoAt] : QString();
            // Stands before lineStart, so a skipped customer leaves no savepoint open. The query
            // runs on the connection that does the inserts, so a number repeated within the file
            // is found the second time and skipped.
            if (!basADODB::gCnn.execute(QStringLiteral("Select CustName From Cust Where CustNo = ?"), {values[custNoAt]}).eof())
                continue;
            transaction.lineStart();
            bool kept = fields.size() == insert.columns.size();
            if (kept) {
                // Catching here turns a failed insert into one refused line; without it the outer
                // handler would abandon the whole file.
                try {
                    basADODB::gCnn.execute(insert.sql, values);
                } catch (...) {
                    kept = false;
                }
            }
            transaction.lineDone(kept);
            if (kept) {
                ++added;
            } else {
                ++failed;
                basBase::WriteLog(QStringLiteral("無法新增客戶: ") + custNo + QStringLiteral(", SQL: ") + insert.sql +
                                  QStringLiteral(" <- ") + lines[i].text);
            }
            QCoreApplication::processEvents();
        }
        transaction.commit();
        linesRead = count;
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadCustUpdate"));
        return false;
    }
}

}  // namespace fdQM3
