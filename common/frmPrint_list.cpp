// frmPrint: the hidden list grid that keeps a copy of each report table, one
// grid row per table line, and its export as comma text (CSV) and as a
// workbook. A workbook is written with libxlsxwriter as a new .xlsx file;
// rows cannot be appended to a template workbook here, so the store's
// Report.xls template is not used.
#include "frmPrint.h"
#include "VbRuntime.h"
#include "basBase.h"
#include <frmSure.h>

#include <FileIO.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <Prompts.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {

// A cell as the workbook receives it: the text that its SQL literal
// (basBase::QuotStr) stands for, so outer blanks are dropped and apostrophes
// arrive unchanged.
QString workbookCell(const QString& text)
{
    const QString literal = basBase::QuotStr(text);
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Writes the workbook to a scratch file, then puts it in place in one
// replacement, so an existing file is replaced only by a complete one.
bool writeReportWorkbook(const QString& path, const platform::FlexGrid& grid)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString scratchFile = scratch.filePath(QStringLiteral("report.xlsx"));
    lxw_workbook* workbook = workbook_new(QFile::encodeName(scratchFile).constData());
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "REPORT");
    bool written = sheet != nullptr;
    for (int col = 0; written && col < grid.Cols(); ++col)
        written = worksheet_write_string(sheet, 0, lxw_col_t(col), QStringLiteral("F%1").arg(col).toUtf8().constData(),
                                         nullptr) == LXW_NO_ERROR;
    for (int row = 0; written && row < grid.Rows(); ++row)
        for (int col = 0; written && col < grid.Cols(); ++col)
            written = worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(col),
                                             workbookCell(grid.TextMatrix(row, col)).toUtf8().constData(),
                                             nullptr) == LXW_NO_ERROR;
    written = workbook_close(workbook) == LXW_NO_ERROR && written;
    QByteArray contents;
    return written && platform::FileIO::readAll(scratchFile, contents) &&
           platform::FileIO::replaceContents(path, contents);
}

}  // namespace

// The list grid part of ResetPage: the preview's separators, the column
// count (100 without one, and no save buttons), no rows.
void frmPrint::resetList(const QVariant& columns)
{
    fgList->setClipSeparators(vsp->TableSep());
    const bool withColumns = columns.isValid();
    fgList->setCols(withColumns ? columns.toInt() : 100);
    cmdSaveDoc->setVisible(withColumns);
    cmdSaveXLS->setVisible(withColumns);
    fgList->setRows(0);
}

QVariant frmPrint::AddFGLine(const QVariant& pvLine)
{
    try {
        const QString separators = vsp->TableSep();
        fgList->setClipSeparators(separators);
        QString line = vb::CStr(pvLine);
        if (!line.isEmpty() && separators.size() > 1 && line.endsWith(separators[1]))
            line.chop(1);
        fgList->AddItem(line);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_AddFGLine"));
    }
    return QVariant();
}

QVariant frmPrint::SaveCSV(const QVariant& pvPath, const QVariant& pvFileName)
{
    try {
        const QString folder = vb::CStr(pvPath);
        if (!basBase::IsFolder(folder))
            return QVariant();
        const QString name = vb::CStr(pvFileName.isValid() ? pvFileName : fvHeader);
        if (name.isEmpty())
            return QVariant();
        fgList->SaveGrid(platform::Paths::join(folder, name + QStringLiteral(".CSV")),
                         platform::FlexGrid::flexFileCommaText);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_SaveCSV"));
    }
    return QVariant();
}

QVariant frmPrint::Save2XLS(platform::FlexGrid* pFG, const QVariant& psFileName)
{
    try {
        QCoreApplication::processEvents();
        const QString path = platform::Paths::normalized(vb::CStr(psFileName));
        if (!writeReportWorkbook(path, *pFG))
            frmSure::instance().ShowMsg(QStringLiteral("無法開啟輸出檔:") + path, QString(), QStringLiteral("N"), nullptr,
                                        QStringLiteral("確定"), QStringLiteral("取消"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_Save2XLS"));
    }
    return QVariant();
}

QString frmPrint::defaultFileName() const
{
    const QString header = vb::CStr(fvHeader);
    return header.isEmpty() ? platform::Paths::programName() + QStringLiteral("報表輸出") : header;
}

// The window's save dialog with the default file name; "" when cancelled.
// No extension is added and no question is asked about an existing file.
QString frmPrint::askSavePath(const QStringList& filters)
{
    QFileDialog dlgFile(this);
    dlgFile.setObjectName(QStringLiteral("dlgFile"));
    dlgFile.setOption(QFileDialog::DontUseNativeDialog);
    dlgFile.setOption(QFileDialog::DontConfirmOverwrite);
    dlgFile.setAcceptMode(QFileDialog::AcceptSave);
    dlgFile.setFileMode(QFileDialog::AnyFile);
    dlgFile.setNameFilters(filters);
    dlgFile.selectFile(defaultFileName());
    platform::ShowModal(&dlgFile);
    if (dlgFile.result() != QDialog::Accepted || dlgFile.selectedFiles().isEmpty())
        return QString();
    return QDir::cleanPath(dlgFile.selectedFiles().constFirst());
}

void frmPrint::cmdSaveDoc_Click()
{
    try {
        const QString path = askSavePath({QStringLiteral("csv檔案(*.csv)"), QStringLiteral("所有檔案 (*)")});
        if (path.isEmpty())
            return;
        fgList->SaveGrid(path, platform::FlexGrid::flexFileCommaText);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_cmdSaveDoc_Click"));
    }
}

void frmPrint::cmdSaveXLS_Click()
{
    try {
        const QString path = askSavePath({QStringLiteral("xlsx檔案(*.xlsx)"), QStringLiteral("所有檔案 (*)")});
        if (path.isEmpty())
            return;
        Save2XLS(fgList, path);
        QDir::setCurrent(platform::Paths::programFolder());
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_cmdSaveXLS_Click"));
    }
}
