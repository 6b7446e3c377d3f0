// fmTolvix: the transfer cycle's wiring (its reports into the log grid and
// the file list, the event pump, the end of the program), the cycle step of
// the tick, and the buttons that add and delete transfer rules.
#include "fmTolvix.h"
#include "fmFileSetting.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <basBase.h>
#include <frmSure.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

// Called once from the constructor, after the controls exist. The callbacks hold a bare pointer to
// the window, which is valid as long as they are, because cycle is a member of that window.
void fmTolvix::wireCycle()
{
    cycle.toLogGrid = [this](const QString& type, const QString& text, bool red) { WriteFGLog(type, text, red); };
    cycle.fileListChanged = [this](const QList<update_service::FileListRow>& rows) { showFileList(rows); };
    cycle.started = [this](const QDateTime& startTime) {
        txtCheckTime->setText(startTime.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    };
    // Lets the window handle clicks while a cycle runs, so stop and exit can be pressed during a
    // transfer. The cycle learns of a program end through the ending callback below.
    cycle.pumpEvents = [] { QCoreApplication::processEvents(); };
    cycle.ending = [this] { return ending_; };
}

// Rebuilds the rules from the text of the grid, skipping the heading rows. A row that fromCells
// refuses is left out, so a position in the result need not match a grid row.
QList<update_service::TransferRule> fmTolvix::rules() const
{
    QList<update_service::TransferRule> result;
    for (int row = fgFileSetting->FixedRows(); row < fgFileSetting->Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < 4; ++col)
            cells.append(fgFileSetting->TextMatrix(row, col));
        update_service::TransferRule rule;
        if (update_service::TransferRule::fromCells(cells, rule))
            result.append(rule);
    }
    return result;
}

void fmTolvix::showFileList(const QList<update_service::FileListRow>& rows)
{
    fgFileList->setRedraw(false);
    // Cuts the grid back to its heading row, since the report carries the whole list and not just
    // additions. Drawing is off meanwhile, so the rebuild does not flicker.
    fgFileList->setRows(1);
    for (const update_service::FileListRow& row : rows)
        fgFileList->AddItem(row.cells().join(u'\t'));
    fgFileList->AutoSize(0, 5);
    fgFileList->setRedraw(true);
}

// One cycle with the values of the controls as they stand now. Whatever
// happens in it, its end restores the times, the tick and the busy flag;
// a stop pressed during the cycle leaves the tick off.
void fmTolvix::ServiceWorking()
{
    busy = true;
    elaMsg->setCaption(QString());
    // The cycle pumps events, so a running Timer1 could deliver a tick in the middle of it and
    // start a second cycle inside the first.
    Timer1->stop();
    try {
        QCoreApplication::processEvents();
        update_service::CycleSettings settings;
        settings.host = txtFTPHost->text();
        settings.user = txtFTPUser->text();
        settings.password = txtFTPPwd->text();
        settings.backupDir = txtBackupDir->text();
        settings.execDaily = chkExecDaily->isChecked();
        settings.passiveMode = chkPassiveMode->isChecked();
        settings.updateKey = updateKey;
        settings.receiveLimitBytes = receiveLimitBytes;
        // A copy taken before the run: rules added or deleted during the cycle count from the next
        // one.
        const QList<update_service::TransferRule> ruleList = rules();
        cycle.run(settings, ruleList);
    } catch (...) {
        // Logged and not passed on, so the lines below still run and the service keeps ticking
        // after a failed cycle.
        basBase::LogError(QStringLiteral("ServiceWorking"));
    }
    txtLastCheckTime->setText(txtCheckTime->text());
    txtCheckTime->clear();
    if (running && !ending_)
        Timer1->start(1000);
    busy = false;
}

// Writes the full list from the grid, so the grid must be changed before this is called.
void fmTolvix::saveRules()
{
    update_service::TransferRules::save(update_service::TransferRules::filePath(), rules());
}

void fmTolvix::cmdFileSetting_Click()
{
    try {
        fmFileSetting& dialog = fmFileSetting::instance();
        if (!dialog.ShowForm())
            return;
        update_service::TransferRule rule;
        rule.upload = dialog.PutFile;
        rule.source = dialog.SourceDir;
        rule.target = dialog.TargetDir;
        rule.pattern = dialog.FilePattern;
        auto refuse = [](const QString& text) {
            frmSure::instance().ShowMsg(text, QStringLiteral("訊息視窗"), QStringLiteral("N"), nullptr,
                                        QStringLiteral("確定"));
        };
        // The checks run before the grid is touched, so a refused rule changes neither the grid
        // nor the stored rules.
        if (rule.source.isEmpty())
            return refuse(QStringLiteral("未設定檔案來源目錄"));
        if (rule.target.isEmpty())
            return refuse(QStringLiteral("未設定傳送目標"));
        // Compared with the rules already in the grid; the new one must not be added yet, or it
        // would match itself.
        if (update_service::TransferRules::isDuplicate(rule, rules()))
            return refuse(QStringLiteral("重複的設定"));
        fgFileSetting->AddItem(rule.cells().join(u'\t'));
        fgFileSetting->AutoSize(0, 3);
        saveRules();
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdFileSetting_Click"));
    }
}

void fmTolvix::cmdDelSetting_Click()
{
    try {
        const int row = fgFileSetting->Row();
        // Nothing to delete when only the heading is left or no rule row is selected; without this
        // the heading itself could be removed.
        if (fgFileSetting->Rows() <= fgFileSetting->FixedRows() || row < fgFileSetting->FixedRows())
            return;
        fgFileSetting->RemoveItem(row);
        saveRules();
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdDelSetting_Click"));
    }
}
