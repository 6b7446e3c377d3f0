// A store's sample workbook for the list export tests, made with
// libxlsxwriter as an office program would keep it: a cover sheet first,
// then the sheet the rows go to, with a bold title row, a shaded heading row
// and a wide first column.
#pragma once

#include <QString>

namespace testsupport {

// reportSheet names the second sheet ("REPORT", or another name for a
// sample the export cannot use). False when it could not be written.
bool writeSampleWorkbook(const QString& path, const QString& reportSheet = QStringLiteral("REPORT"));

}  // namespace testsupport
