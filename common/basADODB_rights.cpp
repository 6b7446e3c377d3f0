// Users and rights: taking over the login handed over by the menu program,
// the run right of a group for a program, its action rights, menu entries of
// programs the group may not run, and the change of a user's password.
// Values go into the statements as bound parameters; a right that cannot be
// read (no row, a lost database, an error) is not given.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <ConnectionText.h>
#include <Prompts.h>
#include <SettingsStore.h>

#include <QAction>
#include <QWidget>

namespace basADODB {

// The password text as NR_User holds it. SetRight sets it as soon as the user's row is found, thus
// before the rights are checked.
QString gUserPwd;
// These four hold the flags as stored, without change of case, and are set by SetRight once the
// run right has passed. The query flag has no variable here; it only decides which buttons show.
QString gAFlag;
QString gDFlag;
QString gUFlag;
QString gPFlag;

namespace {

const QString kHandOverApp = QStringLiteral("SYS");
const QString kHandOverSection = QStringLiteral("NR");

// An empty setting falls back to the built-in id, so a setting can replace that id but not remove
// it.
QString allRightsSetting(const QString& key, const QString& builtIn)
{
    const QString value = platform::SettingsStore::read(QStringLiteral("NR_VOX"), QStringLiteral("Rights"), key);
    return value.isEmpty() ? builtIn : value;
}

// The id that holds every right as both group and user id.
QString allRightsID()
{
    return allRightsSetting(QStringLiteral("AllRightsID"), QStringLiteral("NRVOX"));
}

// The group that holds every action right (ChkRightADUQP).
QString allRightsGroupID()
{
    return allRightsSetting(QStringLiteral("AllRightsGroupID"), QStringLiteral("KELPO"));
}

// A flag as its text; NULL reads "".
QString flagOf(const platform::AdoRecordset& rights, const char* field)
{
    return vb::CStr(rights.value(QLatin1String(field)));
}

// The NR_Right row of the group and program (with the application id when
// given), on the connection.
platform::AdoRecordset rightsRow(platform::AdoConnection& connection, const QVariant& groupID, const QString& programID,
                                 const QString* applicationID = nullptr)
{
    // Each value is appended together with its placeholder, which keeps the two in step: group,
    // program, or group, application, program. The program id is bound as it comes, so callers
    // trim it first.
    QString sql = QStringLiteral("Select * from NR_Right  Where GrpID = ?");
    QVariantList values{detail::literalText(groupID)};
    if (applicationID) {
        sql += QStringLiteral(" And APID = ?");
        values << detail::literalText(*applicationID);
    }
    sql += QStringLiteral(" And ProgID = ?");
    values << programID;
    return connection.execute(sql, values);
}

// Only an exact "Y" keeps the buttons; "y", "N" and "" hide them. A form may lack a named button,
// which is then skipped. Nothing is shown again here, so a later call with "Y" does not bring a
// hidden button back.
void hideButtonsWithout(QWidget* form, const QString& flag, std::initializer_list<const char*> buttons)
{
    if (flag == u"Y")
        return;
    for (const char* name : buttons)
        if (auto* button = form->findChild<QWidget*>(QLatin1String(name)))
            button->setVisible(false);
}

}  // namespace

// Takes the hand-over, connects to the menu database, then checks the user's row, the rights row
// and the run flag in that order. `message` is filled only for a refusal by one of these three
// checks; a failed connection or an error shows its own box and leaves it empty.
bool SetRight(const QVariant& programID, QString& message, QWidget* form)
{
    message.clear();
    try {
        using platform::SettingsStore::read;
        using platform::SettingsStore::save;
        // Kept in the globals because the stored copies are emptied next. ChkRightADUQP later
        // connects with gMenuCnStr, and EnableMenu checks with gGrpID.
        basBase::gMenuCnStr = read(kHandOverApp, kHandOverSection, QStringLiteral("NRMENUCNTSTR"));
        basBase::gGrpID = read(kHandOverApp, kHandOverSection, QStringLiteral("GrpID"));
        basBase::gUserID = read(kHandOverApp, kHandOverSection, QStringLiteral("UserID"));
        // The hand-over serves one start.
        for (const char* key : {"NRMENUCNTSTR", "GrpID", "UserID"})
            save(kHandOverApp, kHandOverSection, QLatin1String(key), QString());

        platform::AdoConnection menu;
        if (!ConnectADO(basBase::gMenuCnStr, menu)) {
            // The connection text goes into the box in its masked form, since such a text can hold
            // a password.
            basBase::gMsg = NRMSG(QStringLiteral("Connect_NRMENU_Fail")) + QStringLiteral("\r\n") +
                            platform::ConnectionText::masked(basBase::gMenuCnStr);
            platform::MsgBox(basBase::gMsg, platform::vbCritical);
            return false;
        }
        platform::AdoRecordset user = menu.execute(QStringLiteral("Select * from NR_User   Where UserID = ?"),
                                                   {detail::literalText(basBase::gUserID)});
        if (user.eof()) {
            // LocalMsg gives the id itself when the message table has no such text, and "" when
            // the lookup fails, so False can come with an empty message.
            message = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        gUserPwd = vb::CStr(user.value(QStringLiteral("UserPWD")));

        // The program id is looked up in capitals, "abc" as "ABC", and only within the application
        // gAPID.
        platform::AdoRecordset rights =
            rightsRow(menu, basBase::gGrpID, detail::literalText(programID).toUpper(), &gAPID);
        if (rights.eof()) {
            message = LocalMsg(QStringLiteral("ErrorNoRightRec"));
            return false;
        }
        if (flagOf(rights, "RFlag") == u"N") {
            message = LocalMsg(QStringLiteral("ErrorNoRunRight"));
            return false;
        }
        // All five flags are read before the first global changes, so a read that fails leaves the
        // four global flags as they were.
        const QString add = flagOf(rights, "AFlag"), remove = flagOf(rights, "DFlag"),
                      change = flagOf(rights, "UFlag"), query = flagOf(rights, "QFlag"),
                      print = flagOf(rights, "PFlag");
        gAFlag = add;
        gDFlag = remove;
        gUFlag = change;
        gPFlag = print;
        // Without a form the rights are still checked and the flags kept; only the hiding is left
        // out.
        if (form) {
            hideButtonsWithout(form, add, {"cmdAddnew"});
            hideButtonsWithout(form, query, {"cmdQuery", "cmdBrowse"});
            hideButtonsWithout(form, change, {"cmdUpdate"});
            hideButtonsWithout(form, remove, {"cmdDelete"});
            hideButtonsWithout(form, print, {"cmdPrint"});
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SetRight"));
        return false;
    }
}

// Reads the rights on the store connection and without an application id, unlike SetRight.
bool ChkRight(const QVariant& groupID, const QVariant& programID)
{
    try {
        // Looks at the group and user logged in, not at `groupID`, and both must equal the id.
        const QString allRights = allRightsID();
        if (basBase::gGrpID == allRights && basBase::gUserID == allRights)
            return true;
        platform::AdoRecordset rights = rightsRow(gCnn, groupID, detail::literalText(programID));
        // The test for a row comes first, so no value is read from an empty result. A stored "y"
        // counts as "Y"; NULL, "" and other texts give no right.
        return !rights.eof() && flagOf(rights, "RFlag").toUpper() == u"Y";
    } catch (...) {
        basBase::ShowError(QStringLiteral("ChkRight"));
        return false;
    }
}

// Gives the flag's text in capitals, not a yes or no, so a caller compares it with "Y". No
// connection, no row, an unknown letter or an error gives "".
QString ChkRightADUQP(const QVariant& groupID, const QVariant& programID, const QVariant& rightLetter)
{
    try {
        // Here the logged-in group alone decides, where ChkRight also asks for the user id.
        if (basBase::gGrpID == allRightsID() || basBase::gGrpID == allRightsGroupID())
            return QStringLiteral("Y");
        // Opened anew for each call that gets past the test above, so asking for several letters
        // connects several times.
        platform::AdoConnection menu;
        if (!ConnectADO(basBase::gMenuCnStr, menu))
            return {};
        platform::AdoRecordset rights = rightsRow(menu, groupID, detail::literalText(programID));
        if (rights.eof())
            return {};
        // A small "u" picks UFlag like "U". Other texts, "AD" for example, pick no field and end
        // in "".
        const QString letter = vb::CStr(rightLetter).toUpper();
        const char* field = letter == u"A"   ? "AFlag"
                            : letter == u"D" ? "DFlag"
                            : letter == u"U" ? "UFlag"
                            : letter == u"Q" ? "QFlag"
                            : letter == u"P" ? "PFlag"
                                             : nullptr;
        return field ? flagOf(rights, field).toUpper() : QString();
    } catch (...) {
        basBase::ShowError(QStringLiteral("ChkRightADUQP"));
        return {};
    }
}

// Only ever disables entries; one that is disabled already stays so even when the group has the
// right.
void EnableMenu(QWidget* form)
{
    if (!form)
        return;
    const QList<QAction*> entries = form->findChildren<QAction*>();
    for (QAction* entry : entries) {
        // Inside the loop, so an error at one entry does not keep the others from being checked.
        // ChkRight turns its own errors into False, so a failed lookup disables the entry.
        try {
            if (entry->objectName().startsWith(QStringLiteral("menu")))
                continue;
            // The entry's data names the program and may carry a folder; folder and extension are
            // taken off to get the id that ChkRight looks up.
            QString programID = entry->data().toString();
            if (programID.contains(u'\\'))
                programID = basBase::GetFileName(programID);
            programID = basBase::GetFileNameNoExt(programID);
            if (!ChkRight(basBase::gGrpID, programID))
                entry->setEnabled(false);
        } catch (...) {
        }
    }
}

// True means that the statement ran, not that a row had this user id. gUserPwd is left as it was.
bool UpdUserPwd(const QVariant& newPassword, const QVariant& userID)
{
    // Declared outside the try so that the error box can show it. It holds placeholders only, so
    // neither the password nor the user id appears there.
    const QString sql = QStringLiteral("UPDATE NR_User SET UserPwd = ? , PwdUpdDate = ? WHERE UserID = ?");
    try {
        gCnn.execute(sql, {basBase::EncodePwd(vb::CStr(newPassword)), platform::Clock::now(), detail::literalText(userID)});
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("UpdUserPwd\r\nSQL: ") + sql);
        return false;
    }
}

}  // namespace basADODB
