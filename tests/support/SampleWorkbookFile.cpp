/*
 * Builds a two-sheet workbook in memory with libxlsxwriter, whose workbook_close() writes the file
 * and frees the sheets and formats with the workbook, so that its result is what the caller gets.
 */
#include "SampleWorkbookFile.h"

#include <QFile>
#include <xlsxwriter.h>

namespace testsupport {

bool writeSampleWorkbook(const QString& path, const QString& reportSheet)
{
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    lxw_worksheet* cover = workbook_add_worksheet(workbook, "封面");
    // Rows and columns count from zero, and a null format leaves the cell in the default one.
    worksheet_write_string(cover, 0, 0, "好吃餐廳 報表", nullptr);
    lxw_worksheet* report = workbook_add_worksheet(workbook, reportSheet.toUtf8().constData());
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_font_size(title, 16);
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    format_set_bg_color(heading, LXW_COLOR_YELLOW);
    worksheet_set_column(report, 0, 0, 24, nullptr);
    worksheet_write_string(report, 0, 0, "出菜日報", title);
    worksheet_write_string(report, 1, 0, "品項", heading);
    worksheet_write_string(report, 1, 1, "份數", heading);
    worksheet_write_string(report, 1, 2, "說明", heading);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

}  // namespace testsupport
