// fdQM3.DailyMenuBackup and GenDDMenu: the store's master tables appended to
// one file as table-CSV sections, read back by LoadMenu. The dining room's
// areas come first and must have a row. The file gets the new sections only
// when every one was read: a failed backup leaves the file as it was.
// DailyNRMenuBackup: the menu and rights database, one file per table, each
// written whole under a temporary name and readable by its owner only (the
// user and database passwords are in it, as stored).
//
// The SMS gateway's password is a store parameter; it stays out of the copy.
#include "BackupFile.h"
#include "TableCsvSection.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <AppError.h>
#include <Paths.h>
#include <basADODB.h>
#include <basBase.h>

#include <QDir>

namespace fdQM3 {
namespace {

using back_office::BackupFile;

struct MasterSection {
    const char* table;
    QString select;       // DailyMenuBackup's statement
    QString generated;    // GenDDMenu's where it differs, else ""
};

const QString kItemsWithoutNewColumns = QStringLiteral(
    "SELECT TypeNo, ItemNo, ItemName, ItemCode,  ItemType, Price1, Price2, Price3, KPtype , OpenCode, ImgFile, Remark  "
    "FROM MENUITEM  ORDER BY TypeNo, ItemNo ");

const QList<MasterSection>& masterSections()
{
    static const QList<MasterSection> sections{
        {"TBLAREA", QStringLiteral("SELECT AreaNo, AreaName, Remark FROM TBLAREA ORDER BY AreaNo"), {}},
        {"TBLINFO",
         QStringLiteral("SELECT AreaNo, TblNo, TblName, TblType , TblSeat, 0 as SeqCount, DispTop, DispLeft , DispWidth, "
                        "DispHeight, Remark From TBLINFO  ORDER BY AreaNo, TblNo"),
         {}},
        {"MENUTYPE",
         QStringLiteral("SELECT TypeNo, TypeName, Price1Cap,  Price2Cap , Price3Cap, Discount, Remark , FileDate , UpdDate  "
                        "FROM MENUTYPE ORDER BY TypeNo"),
         QStringLiteral("SELECT TypeNo, TypeName, Price1Cap,  Price2Cap , Price3Cap, Discount, Remark FROM MENUTYPE ORDER BY "
                        "TypeNo")},
        {"MENUITEM",
         QStringLiteral("SELECT TypeNo, ItemNo, ItemName, ItemCode,  ItemType, Price1, Price2, Price3, KPtype , OpenCode, "
                        "ImgFile, Remark  , CtrlFlag, AvailTime  , FileDate , UpdDate  FROM MENUITEM  ORDER BY TypeNo, ItemNo "),
         QStringLiteral("SELECT TypeNo, ItemNo, ItemName, ItemCode,  ItemType, Price1, Price2, Price3, KPtype , OpenCode, "
                        "ImgFile, Remark  , CtrlFlag, AvailTime  FROM MENUITEM  ORDER BY TypeNo, ItemNo ")},
        {"MENUNOTE", QStringLiteral("SELECT TypeNo, ListNo, ItemNote, Remark FROM MENUNOTE ORDER BY TypeNo, ListNo"), {}},
        {"MATLIST",
         QStringLiteral("SELECT MatNo, MatType, MatName,  MatUnit, MatPrice, Remark FROM MATLIST ORDER BY MatNo, MatName"), {}},
        {"MATUSAGE",
         QStringLiteral("SELECT MatName, ItemName, UQty1,  UQty2, UQty3, Remark, StkNo, UUnit  FROM MATUSAGE ORDER BY "
                        "MatName, ItemName"),
         {}},
        {"KPORT",
         QStringLiteral("SELECT KPort, KPortType, KPortName, PrintList, PrintItem, Remark FROM KPORT  ORDER BY KPort"), {}},
        {"SHIFT", QStringLiteral("SELECT ShiftID, ShiftName, TimeB, TimeE, Remark FROM SHIFT  ORDER BY ShiftID "), {}},
        {"RPTTIMESET",
         QStringLiteral("SELECT ListNo, RptTimeName, TimeB, TimeE, Remark  From RPTTIMESET ORDER BY ListNo"), {}},
        {"xxCODETYPE", QStringLiteral("SELECT CodeType, CodeDscp, SysFlag, CodeLen FROM xxCODETYPE ORDER BY CodeType"), {}},
        {"xxCODE", QStringLiteral("SELECT CodeType, Code, Dscp, Remark, ProgCode  FROM xxCODE  ORDER BY CodeType, Code"),
         QStringLiteral("SELECT CodeType, Code, Dscp, Remark FROM xxCODE  ORDER BY CodeType, Code")},
        {"xxPARAM",
         QStringLiteral("SELECT ParamID, ParamName, ParamValue, Remark FROM xxPARAM  WHERE ParamID <> 'HiB2BPwd'  ORDER BY RNo"),
         {}},
    };
    return sections;
}

// A database whose menu items have no CtrlFlag or AvailTime yet gives the
// older columns (the backup reads outside any transaction, so the failed
// query leaves nothing behind).
platform::AdoRecordset menuItems(platform::AdoConnection& connection, QString& select)
{
    try {
        return connection.execute(select);
    } catch (...) {
        select = kItemsWithoutNewColumns;
        return connection.execute(select);
    }
}

bool writeMasterBackup(const QString& path, platform::AdoConnection& connection, bool generated, const QString& label)
{
    QString reached;
    try {
        BackupFile file(path, BackupFile::Start::AfterExisting);
        for (const MasterSection& section : masterSections()) {
            reached = QString::fromLatin1(section.table);
            QString select = generated && !section.generated.isEmpty() ? section.generated : section.select;
            platform::AdoRecordset rows = reached == u"MENUITEM" ? menuItems(connection, select) : connection.execute(select);
            if (rows.eof()) {
                if (reached == u"TBLAREA")
                    return false;  // no dining room: nothing is written
                continue;
            }
            back_office::writeCsvSection(file.device(), QStringLiteral("TABLECSV_") + reached, rows, select);
        }
        file.commit();
        return true;
    } catch (...) {
        basBase::ShowError(label);
        basBase::WriteLog(label + QStringLiteral(" 未完成, ") + path + QStringLiteral(" 未寫入, 停在區段: ") + reached);
        return false;
    }
}

struct MenuRightsTable {
    const char* table;
    QString select;
};

const QList<MenuRightsTable>& menuRightsTables()
{
    static const QList<MenuRightsTable> tables{
        {"NR_APSYS", QStringLiteral("SELECT  APID, APName, ServerPath, ClientPath, ClientEXEPath,ADOCntStr, DBPWD,  "
                                    "DBServer, DBName, Remark From NR_APSYS Order BY APID ")},
        {"NR_MENU", QStringLiteral("SELECT APID, MenuNo, Caption, Remark  From NR_MENU Order By APID, MenuNo")},
        {"NR_MENUITEM", QStringLiteral("SELECT APID, MenuNo, ItemNo, ProgID, Remark  From NR_MENUITEM Order By APID, "
                                       "MenuNo, ItemNo ")},
        {"NR_PROG", QStringLiteral("SELECT APID, ProgID, ProgName, ProgType , Remark From NR_PROG Order By APID, ProgID ")},
        {"xxCODETYPE", QStringLiteral("SELECT CodeType, CodeDscp, SysFlag, CodeLen FROM xxCODETYPE ORDER BY CodeType")},
        {"xxCODE", QStringLiteral("SELECT CodeType, Code, Dscp, Remark FROM xxCODE  ORDER BY CodeType, Code")},
        // The SMS gateway's password (kept in the clear) stays out, as in the
        // master-table backup.
        {"xxPARAM", QStringLiteral("SELECT ParamID, ParamName, ParamValue, Remark FROM xxPARAM  WHERE ParamID <> "
                                   "'HiB2BPwd'  ORDER BY ParamID")},
        {"NR_GRP", QStringLiteral("SELECT GrpID, GrpName, Remark From NR_GRP ORDER BY GrpID")},
        {"NR_USER", QStringLiteral("SELECT GrpID, UserID, UserName,    UserPwd, LoginWS, PwdUpdDate, FreezeDate,   "
                                   "Remark From NR_USER   ORDER BY GrpID, UserID")},
        {"NR_RIGHT", QStringLiteral("SELECT GrpID, APID, ProgID,  RFlag, AFlag, DFlag, UFlag, QFlag , PFlag, CFlag, "
                                    "Remark From NR_RIGHT ORDER BY GrpID, APID, ProgID")},
    };
    return tables;
}

// One table's file, replaced whole; a file that cannot be written is told
// and the backup goes on with the next table.
void writeTableFile(const QString& path, platform::AdoRecordset& rows, const QString& select)
{
    try {
        BackupFile file(path);
        back_office::writeCsvSection(file.device(), QString(), rows, select);
        file.commit();
    } catch (...) {
        basBase::ShowError(QStringLiteral("SaveRST2CSV:") + path);
    }
}

}  // namespace

bool DailyMenuBackup(const QString& path)
{
    return writeMasterBackup(path, basADODB::gCnn, false, QStringLiteral("fdQM3_DailyMenuBackup"));
}

bool GenDDMenu(const QString& path, platform::AdoConnection& connection)
{
    return writeMasterBackup(path, connection, true, QStringLiteral("fdQM3_GenDDMenu"));
}

bool DailyNRMenuBackup(const QString& folder)
{
    try {
        const QString target = platform::Paths::normalized(folder);
        if (!basBase::IsFolder(target))
            QDir().mkdir(target);
        if (!basBase::IsFolder(target))
            return false;
        platform::AdoConnection menu;
        if (!basADODB::ConnectADO(basBase::gMenuCnStr, menu)) {
            basADODB::WriteAPLog(platform::Paths::programName(), QStringLiteral("DailyNRMenuBackup"),
                                 QStringLiteral("Connect_NRMENU_Fail"));
            return false;
        }
        for (const MenuRightsTable& table : menuRightsTables()) {
            platform::AdoRecordset rows = menu.execute(table.select);
            if (!rows.eof())
                writeTableFile(platform::Paths::join(target, QLatin1String(table.table) + QStringLiteral(".TXT")), rows,
                               table.select);
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_DailyNRMenuBackup"));
        return false;
    }
}

}  // namespace fdQM3
