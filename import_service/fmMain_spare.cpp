// fmMain: procedures of the service window that the running service does not
// call: a transfer cycle with its business-day check against the back
// office's application log, the settings check, the backup check, two stubs
// and two text helpers. They share the window's controls and settings.
#include "fmMain.h"
#include "fdQM3.h"

#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <AdoCommand.h>
#include <AppError.h>
#include <basADODB.h>
#include <basBase.h>
#include <ElasticPanel.h>
#include <frmSure.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

namespace {

// A row of the application log with the action and message; values bound.
bool appLogHas(const QString& actionID, const QString& message)
{
    // The two parameters are positional, so they must be appended in the order of the question
    // marks: action first, message second. Both must match the row exactly. Only the presence of a
    // row counts, and a database error is not caught here but goes up to the handler in BillClose.
    platform::AdoCommand command;
    command.setActiveConnection(basADODB::gCnn);
    command.setCommandText(QStringLiteral("select * from xxaplog where actionid = ? and progid = 'QM0209' and LogMsg = ? "
                                          "order by filedate desc"));
    command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 50, actionID});
    command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 100, message});
    return !command.execute().eof();
}

}  // namespace

// Runs one transfer cycle: the backup check, then the business-day check, then the time stamp. The
// timer stays stopped throughout, because processEvents would otherwise let a tick arrive in the
// middle of the cycle, and busy marks the same span for code that looks at it.
void fmMain::ServiceWorking()
{
    busy = true;
    elaMsg->setCaption(QString());
    Timer1->stop();
    Timer1->setInterval(0);
    QCoreApplication::processEvents();
    if (CheckBackupFile()) {
        QCoreApplication::processEvents();
        // A false here means that no day change was carried out, either because none was due or
        // because an error was logged. Only then is the check time shown and saved; a completed
        // day change leaves the last check time as it was.
        if (!BillClose()) {
            txtCheckTime->setText(vb::Format(platform::Clock::now(), QStringLiteral("YYYY/MM/DD HH:mm:SS")));
            if (!txtCheckTime->text().isEmpty()) {
                txtLastCheckTime->setText(txtCheckTime->text());
                platform::SettingsStore::save(QStringLiteral("Harbex"), platform::Paths::programName(),
                                              QStringLiteral("LastCheckTime"), txtCheckTime->text());
            }
            txtCheckTime->clear();
        }
    }
    Timer1->setInterval(1000);
    Timer1->start();
    busy = false;
}

// Moves the window's business day on to the back office's OPDATE once the application log shows
// the day-end of the displayed day as finished. True means the date was moved; every other
// outcome, a caught error included, gives false.
bool fmMain::BillClose()
{
    try {
        QString value;
        // The date test runs only when the parameter could be read. With no usable date the shared
        // gOPDATE is emptied, so no earlier day lingers in it.
        if (!basADODB::getParamValue(QStringLiteral("OPDATE"), value) || !vb::IsDate(value)) {
            fdQM3::gOPDATE.clear();
            return false;
        }
        fdQM3::gOPDATE = vb::Format(vb::CDate(value), QStringLiteral("YYYY/MM/DD"));
        // With no day on display there is nothing to compare, so the back office's day is adopted
        // and stored as the starting point and no day change is reported.
        if (txtOPDate->text().isEmpty()) {
            txtOPDate->setText(fdQM3::gOPDATE);
            basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("OPDate"), fdQM3::gOPDATE);
            return false;
        }
        // The log is searched for the displayed day, not for the new one. With 2024/05/01 in the
        // box and OPDATE at 2024/05/02, the finishing message looked for is 營業日:2024/05/01.
        const QString shownDay = vb::Format(vb::CDate(txtOPDate->text()), QStringLiteral("YYYY/MM/DD"));
        const QString finished = QStringLiteral("營業日:") + shownDay;
        if (appLogHas(QStringLiteral("日結作業開始"), shownDay + QStringLiteral("日結作業")) &&
            !appLogHas(QStringLiteral("日結作業完成"), finished)) {
            // Reached only when the day-end has a start row but no finish row. A dayEndWait that
            // has been set replaces the three-minute sleep, which blocks this thread.
            if (dayEndWait)
                dayEndWait();
            else
                QThread::sleep(180);  // the back office's day-end is under way
        }
        // Asked again because the finish row may have been written during the wait. This also ends
        // the call when the day-end never started.
        if (!appLogHas(QStringLiteral("日結作業完成"), finished))
            return false;
        WriteFGLog(QStringLiteral("日結"), QStringLiteral("開始日結轉檔作業") + txtOPDate->text() + QStringLiteral("->") + fdQM3::gOPDATE);
        basBase::WriteLog(QStringLiteral("開始日結轉檔作業") + txtOPDate->text() + QStringLiteral("->") + fdQM3::gOPDATE);
        long openChecks = 0;
        // Counts the checks without a business date up to ten times, a second apart, and stops
        // early at zero. Checks still open after the tenth count do not hold up the day change;
        // the last count is only written to the log.
        for (int tries = 0; tries < 10; ++tries) {
            platform::AdoRecordset counted =
                basADODB::gCnn.execute(QStringLiteral("Select count(*) as CountCheck From OCHECK Where OPDate is NULL "));
            openChecks = long(vb::Val(counted.value(0)));
            if (openChecks <= 0)
                break;
            QCoreApplication::processEvents();
            QThread::sleep(1);
        }
        basBase::WriteLog(txtOPDate->text() + QStringLiteral("未結帳帳單筆數:") + QString::number(openChecks));
        WriteFGLog(QStringLiteral("連線"), QStringLiteral("日結重新轉出交易資料完成."));
        basBase::WriteLog(QStringLiteral("日結重新轉出交易資料完成."));
        // The new day is stored only after the steps above. If one of them throws, the old date
        // stays in the box and the next call goes through the same day change again.
        basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("OPDate"), fdQM3::gOPDATE);
        txtOPDate->setText(fdQM3::gOPDATE);
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_BillClose"));
        return false;
    }
}

// Goes through all the settings even after one is found empty, so a single call reports every gap.
// A nonzero pvShow gives a message box for each; zero writes a log line for each and one summary
// at the end. pvShow is only read.
bool fmMain::CheckParam(int& pvShow)
{
    // The FTP keys live where Tolvix reads them; the store keys in ZAN.INI.
    const QString zanIni = basBase::gIniFile;
    const struct {
        QString file, key, text;
    } checks[] = {{ftpSettingsFile(), QStringLiteral("FTPHost"), QStringLiteral("FTP的IP位址未設定")},
                  {ftpSettingsFile(), QStringLiteral("FTPUser"), QStringLiteral("FTP的帳號未設定")},
                  {ftpSettingsFile(), QStringLiteral("FTPPwd"), QStringLiteral("FTP的登入密碼未設定")},
                  {zanIni, QStringLiteral("StoreNo"), QStringLiteral("商店代號未設定")},
                  {zanIni, QStringLiteral("ItemNo"), QStringLiteral("商品大碼未設定")}};
    bool complete = true;
    for (const auto& check : checks) {
        if (!basBase::ReadINI(check.file, QStringLiteral("PARAM"), check.key).isEmpty())
            continue;
        complete = false;
        const QString where = basBase::GetFileNameNoExt(check.file) + QStringLiteral(".ini->") + check.key;
        if (pvShow != 0)
            frmSure::instance().ShowMsg(check.text + QStringLiteral("\r\n") + where, QStringLiteral("訊息視窗"), QStringLiteral("N"));
        else
            basBase::WriteLog(check.text + u',' + where);
    }
    if (!complete && pvShow == 0)
        WriteFGLog(QStringLiteral("參數設定"), QStringLiteral("相關參數未設定完全，本程式無法傳送資料"));
    return complete;
}

bool fmMain::CheckBackupFile()
{
    // In POS mode no copy is attempted. Elsewhere a failed copy is logged but still gives true, so
    // the cycle goes on; only an exception gives false and makes ServiceWorking skip the
    // business-day check.
    try {
        if (workMode == u"POS")
            return true;
        long unused = 0;
        if (!CopyBackFile(unused))
            WriteFGLog(QStringLiteral("系統錯誤"), QStringLiteral("無法複製備份檔至指定目錄中"));
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_CheckBackupFile"));
        return false;
    }
}

bool fmMain::SaveOrder()
{
    return true;
}

// Copies nothing and leaves pvNumber as the caller set it.
bool fmMain::CopyBackFile(long& pvNumber)
{
    Q_UNUSED(pvNumber);
    return true;
}

// Appends the text and a line end to the file as UTF-8, as the name says.
void fmMain::WriteUTF8(const QString& pvText, const QString& pvFile)
{
    try {
        // The failed append is thrown so that it ends in the same handler as other errors. It is
        // logged there and goes no further, so the caller gets no sign of it.
        if (!platform::FileIO::appendBytes(pvFile, (pvText + QStringLiteral("\r\n")).toUtf8()))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + pvFile);
    } catch (...) {
        basBase::LogError(QStringLiteral("WriteUTF8"));
    }
}

QByteArray fmMain::EncodeToBytes(const QString& pvText)
{
    try {
        return pvText.toUtf8();
    } catch (...) {
        // After an error the result is an empty array, the same as for an empty text, so callers
        // cannot tell the two apart by the result.
        basBase::ShowError(QStringLiteral("EncodeToBytes"));
        return {};
    }
}
