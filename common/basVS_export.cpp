// Export of a grid's whole content to a new text file, tab-separated
// (SaveFG2File) or comma-separated with string columns quoted (SaveFG2CSV).
// An existing file is never replaced: the FileExist message shows instead.
#include "basVS.h"

#include "VbRuntime.h"
#include "basADODB.h"
#include "basBase.h"

#include <AppError.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <Prompts.h>

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace basVS {
namespace {

using platform::FlexGrid;

void writeLine(QFile& file, const QString& line)
{
    const QByteArray bytes = platform::Cp950::encode(line) + "\r\n";
    if (file.write(bytes) != bytes.size())
        throw platform::AppError(61, QStringLiteral("Disk full: ") + file.fileName());
}

// The shared frame of the two exports: nothing for a grid without rows, the
// FileExist message for a name that is taken, else a new file that the
// writer fills line by line. Lines written before an error stay.
bool exportGrid(FlexGrid* grid, const QVariant& fileName, const QString& trapName,
                const std::function<void(QFile&)>& writeLines)
{
    bool result = false;
    QFile file;
    try {
        if (grid->Rows() <= 0)
            return false;
        const QString path = platform::Paths::normalized(vb::CStr(fileName));
        const QFileInfo existing(path);
        if (existing.exists() && !existing.isDir()) {
            platform::MsgBox(basADODB::LocalMsg(QStringLiteral("FileExist")), platform::vbOKOnly);
            return false;
        }
        file.setFileName(path);
        // NewOnly: created here or refused, never an existing file overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
        writeLines(file);
        result = true;
    } catch (...) {
        basBase::ShowError(trapName);
    }
    file.close();
    return result;
}

bool isStringColumn(int type)
{
    return type == 8 || type == 30 || type == 31;
}

}  // namespace

bool SaveFG2File(FlexGrid* grid, const QVariant& fileName)
{
    return exportGrid(grid, fileName, QStringLiteral("SaveFG2File"), [grid](QFile& file) {
        for (int row = 0; row < grid->Rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid->Cols(); ++col)
                cells.append(grid->TextMatrix(row, col));
            writeLine(file, cells.join(u'\t'));
        }
    });
}

bool SaveFG2CSV(FlexGrid* grid, const QVariant& fileName)
{
    return exportGrid(grid, fileName, QStringLiteral("SaveFG2CSV"), [grid](QFile& file) {
        // A first column holding the row numbers (heading exactly "RNo") is left out.
        const int firstCol = grid->Cols() > 0 && grid->TextMatrix(0, 0) == u"RNo" ? 1 : 0;
        QStringList heads;
        for (int col = firstCol; col < grid->Cols(); ++col)
            heads.append(grid->TextMatrix(0, col));
        writeLine(file, heads.join(u','));
        for (int row = 1; row < grid->Rows(); ++row) {
            QStringList values;
            for (int col = firstCol; col < grid->Cols(); ++col) {
                const QString text = grid->TextMatrix(row, col);
                values.append(isStringColumn(grid->ColDataType(col)) ? vb::CStr(basBase::QuotStrV(text)) : text);
            }
            writeLine(file, values.join(u','));
        }
    });
}

}  // namespace basVS
