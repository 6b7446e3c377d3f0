/*
 * Lays down the files an installed program starts from and puts today's date in the store.
 * Settings lines pass through iniText and the code page 950 encoding into writeFile, which
 * replaces any earlier content. The file and store steps return false on failure, and only the
 * store step adds an error text.
 */
#include "Install.h"

#include <Cp950.h>
#include <basADODB.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

namespace fault_injection {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool copyProgram(const QString& program, const QString& folder, const QString& name)
{
    const QString copy = QDir(folder).filePath(name);
    // QFile::copy never overwrites, so a file already under that name ends in false.
    if (!QFile::copy(program, copy))
        return false;
    return QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
}

QString iniText(const QStringList& lines)
{
    return QStringLiteral("[PARAM]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool writeIni(const QString& folder, const QStringList& lines)
{
    return writeFile(QDir(folder).filePath(QStringLiteral("ZAN.INI")), platform::Cp950::encode(iniText(lines)));
}

QString gcntOf(const QString& storeLines)
{
    QMap<QString, QString> keys;
    // Only the first equals sign splits a line: Password=a=b keeps a=b as its value.
    for (const QString& line : storeLines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return basADODB::StoreConnectionText(keys.value(QStringLiteral("DataSource")), keys.value(QStringLiteral("Catalog")),
                                         keys.value(QStringLiteral("UserID")), keys.value(QStringLiteral("Password")));
}

bool setBusinessDate(Store& store, QString& error)
{
    bool ok = false;
    {
        QSqlDatabase db = store.open(error, QStringLiteral("setup"), false);
        {
            QSqlQuery query(db);
            // Deleting first keeps a repeated setup from adding a second OPDATE row; if it fails,
            // the insert is not run.
            ok = db.isOpen() && query.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'OPDATE'"));
            query.prepare(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"));
            query.addBindValue(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
            ok = ok && query.exec();
            if (!ok && error.isEmpty())
                error = query.lastError().text();
        }
        db.close();
    }
    // The scopes above have destroyed the query and the handle by now, as removeDatabase needs the
    // connection out of use.
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    return ok;
}

}  // namespace fault_injection
