// ListExport: the CSV and workbook files of a report's list. A new workbook is
// written with libxlsxwriter into a scratch folder and then put in place by
// one file replacement; the sample workbook's copy is filled by
// SampleWorkbook.
#include "ListExport.h"
#include "SampleWorkbook.h"
#include "basBase.h"

#include <FileIO.h>
#include <FlexGrid.h>
#include <Paths.h>

#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace ListExport {
namespace {

// A cell as the workbook receives it: the text that its SQL literal stands
// for, so outer blanks are dropped and apostrophes arrive unchanged.
QString workbookCell(const QString& text)
{
    const QString literal = basBase::QuotStr(text);
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

bool writeWorkbookFile(const platform::FlexGrid& grid, const QString& file)
{
    lxw_workbook* workbook = workbook_new(QFile::encodeName(file).constData());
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
    return workbook_close(workbook) == LXW_NO_ERROR && written;
}

}  // namespace

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

void writeCsv(const platform::FlexGrid& grid, const QString& path)
{
    grid.SaveGrid(path, platform::FlexGrid::flexFileCommaText);  // replaced whole or left as it was
}

bool writeWorkbook(const platform::FlexGrid& grid, const QString& path)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString scratchFile = scratch.filePath(QStringLiteral("report.xlsx"));
    QByteArray contents;
    return writeWorkbookFile(grid, scratchFile) && platform::FileIO::readAll(scratchFile, contents) &&
           platform::FileIO::replaceContents(path, contents);
}

QString sampleWorkbook()
{
    return platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("Report.xlsx"));
}

bool fillSample(const platform::FlexGrid& grid, const QString& path)
{
    QList<QStringList> rows;
    for (int row = 0; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col)
            cells.append(workbookCell(grid.TextMatrix(row, col)));
        rows.append(cells);
    }
    return SampleWorkbook::appendRows(path, QStringLiteral("REPORT"), rows);
}

}  // namespace ListExport
