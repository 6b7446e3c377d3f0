/*
 * Checks where basBase gets its settings and where it puts them: INI files, globals, captions on a
 * form, window positions, registry values and the login handed to another program. Files are
 * written in code page 950 first, then the routine under test reads them. InitGlobal fills globals
 * such as gIniFile and gUserID, which the tests compare directly. What is saved for later is read
 * back through SettingsStore, not through the routine that wrote it.
 */
#include "TestSupport.h"

#include <AppError.h>
#include <Cp950.h>
#include <SettingsStore.h>
#include <basBase.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

using testsupport::ProgramFolderTest;

class Settings : public ProgramFolderTest {
protected:
    // Replaces the whole file, so settings of an earlier call are gone.
    void writeIni(const QString& text) { writeBytes(QStringLiteral("ZAN.INI"), platform::Cp950::encode(text)); }
};

TEST_F(Settings, ReadAndWriteIniThroughTheLibrary)
{
    const QString ini = path(QStringLiteral("ZAN.INI"));
    basBase::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("StoreName"), QStringLiteral("台北一店"));
    basBase::WriteINI(ini, QStringLiteral("Param"), QStringLiteral("Empty"), QString());
    // File, section and key are all given in another case than when written, and the value is
    // still found.
    EXPECT_EQ(basBase::ReadINI(path(QStringLiteral("zan.ini")), QStringLiteral("param"), QStringLiteral("storename")),
              QStringLiteral("台北一店"));
    EXPECT_EQ(basBase::ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("Empty")), QString());

    // 300 characters are written, but a read returns at most 255. The limit depends on gBuild at
    // the time of reading: after the switch to tolvix the same entry gives 127.
    basBase::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("Long"), QString(300, u'9'));
    EXPECT_EQ(basBase::ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("Long")).size(), 255);
    basBase::gBuild = basBase::ProgramBuild::tolvix();
    EXPECT_EQ(basBase::ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("Long")).size(), 127);
}

TEST_F(Settings, InitGlobalSetsPathsAndDefaults)
{
    // DefUserID is present but empty, which has to act like a missing entry. Calendar is left out
    // so that its default shows.
    writeIni(QStringLiteral("[PARAM]\r\nCustName=小吃店\r\nDefUserID=\r\nPrintCheckLogo=logo.bmp\r\n"));
    basBase::InitGlobal(QStringLiteral("ZAN.INI"), folder.path());

    EXPECT_EQ(basBase::gIniFile, path(QStringLiteral("ZAN.INI")));
    EXPECT_EQ(basBase::gLogFile, path(QStringLiteral("ZAN.LOG")));
    EXPECT_EQ(basBase::gErrFile, path(QStringLiteral("ZAN.ERR")));
    // InitGlobal also changes the current directory. The canonical path is compared, as the folder
    // may be reached through a symbolic link.
    EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(basBase::gCustName, QStringLiteral("小吃店"));
    EXPECT_EQ(basBase::gCalendar, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(basBase::gDateSep, QStringLiteral("/"));
    EXPECT_EQ(basBase::gAmtFmt, QStringLiteral("#,##0"));
    EXPECT_EQ(basBase::gDateQuote, QStringLiteral("'"));
    // The path is joined as plain text and not tidied up, so the /../ remains in it.
    EXPECT_EQ(basBase::gPrintCheckLogo, folder.path() + QStringLiteral("/../DAT/logo.bmp"));
    // With no user in the file, the system's user name is taken, cut to 20 characters.
    EXPECT_EQ(basBase::gUserID, basBase::GetWinUserName().left(20));
    EXPECT_EQ(basBase::gWorkstation, basBase::GetPCName());
    EXPECT_FALSE(basBase::gWorkstation.isEmpty());

    writeIni(QStringLiteral("[PARAM]\r\nDefUserID=A01\r\nCalendar=CC/MM/DD\r\n"));
    basBase::InitGlobal(QStringLiteral("ZAN.INI"), folder.path());
    EXPECT_EQ(basBase::gUserID, QStringLiteral("A01"));
    EXPECT_EQ(basBase::gCalendar, QStringLiteral("CC/MM/DD"));
    // The second file names no logo, so the value of the first run must be cleared, not kept, and
    // no bare folder path may be left.
    EXPECT_EQ(basBase::gPrintCheckLogo, QString());
}

TEST_F(Settings, InitGlobalWithoutAFolderLooksBesideTheProgramFolder)
{
    // Without arguments the INI file and the log go to the sibling folders DAT and LOG, while a
    // given folder holds both itself.
    basBase::InitGlobal();
    EXPECT_EQ(basBase::gIniFile, folder.path() + QStringLiteral("/../DAT/NRPARAM.INI"));
    EXPECT_EQ(basBase::gLogFile, folder.path() + QStringLiteral("/../LOG/ZAN.LOG"));
}

TEST_F(Settings, LoadCaptionRelabelsAndHidesControlsByPrefix)
{
    // The section is named after the form and each key after a control. The value _X_ hides the
    // control. An empty value leaves the caption alone, and for txt names a text is ignored, so
    // typed input survives.
    writeBytes(QStringLiteral("caption.TXT"), platform::Cp950::encode(QStringLiteral(
        "[frmTest]\r\nfrmCaption=廚房\r\nlblTitle=標題\r\ncmdKey3=_X_\r\nchkAuto=自動\r\n"
        "fraBox=框\r\ntxtName=new text\r\ntxtHidden=_X_\r\nlblEmpty=\r\noptA=ignored\r\n")));
    QWidget form;
    form.setObjectName(QStringLiteral("frmTest"));
    // The object name is what LoadCaption looks up. Returning the pointer with its own type lets
    // the checks below call text() or title().
    auto add = [&form](auto* control, const char* name) {
        control->setParent(&form);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    };
    auto* title = add(new QLabel(QStringLiteral("old")), "lblTitle");
    auto* key = add(new QPushButton(QStringLiteral("3")), "cmdKey3");
    auto* check = add(new QCheckBox(QStringLiteral("old")), "chkAuto");
    auto* box = add(new QGroupBox(QStringLiteral("old")), "fraBox");
    auto* name = add(new QLineEdit(QStringLiteral("typed")), "txtName");
    auto* hidden = add(new QLineEdit(), "txtHidden");
    auto* empty = add(new QLabel(QStringLiteral("kept")), "lblEmpty");
    // A push button with the prefix opt: its name and not its class decides, so the caption stays.
    auto* option = add(new QPushButton(QStringLiteral("kept")), "optA");
    // Children of a window that is not shown report isVisible() as false, so without this the
    // checks for hidden controls would prove nothing.
    form.show();

    basBase::LoadCaption(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("廚房"));
    EXPECT_EQ(title->text(), QStringLiteral("標題"));
    EXPECT_FALSE(key->isVisible());
    EXPECT_EQ(check->text(), QStringLiteral("自動"));
    EXPECT_EQ(box->title(), QStringLiteral("框"));
    EXPECT_EQ(name->text(), QStringLiteral("typed"));
    EXPECT_TRUE(name->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("kept"));
    EXPECT_EQ(option->text(), QStringLiteral("kept"));
}

TEST_F(Settings, FormPositionsAreKeptInTwips)
{
    QWidget form;
    form.setObjectName(QStringLiteral("fmKC03"));
    form.setGeometry(10, 20, 300, 200);
    // Later checks compare with what the widget reports, not with the numbers asked for.
    QRect before = form.geometry();
    basBase::LoadFormPos(QStringLiteral("ZAN"), &form);
    EXPECT_EQ(form.geometry(), before) << "nothing stored: position and size stay";

    basBase::SaveFormPos(QStringLiteral("ZAN"), &form);
    // Positions are stored at 15 twips to the pixel, so a width of 300 is kept as 4500.
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("ZAN"), QStringLiteral("fmKC03"), QStringLiteral("Width")),
              QString::number(before.width() * 15));
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("ZAN"), QStringLiteral("fmKC03"), QStringLiteral("WindowState")),
              QStringLiteral("0"));

    // Only Left is changed. 1500 twips divided by 15 give x = 100, while the stored width and
    // height lead back to the old size.
    platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("fmKC03"), QStringLiteral("Left"), QStringLiteral("1500"));
    basBase::LoadFormPos(QStringLiteral("ZAN"), &form);
    EXPECT_EQ(form.geometry().x(), 100);
    EXPECT_EQ(form.geometry().size(), before.size());
}

TEST_F(Settings, RegistryValuesOnlyIntoKeysThatExist)
{
    using basBase::RegistryRoot;
    const QString key = QStringLiteral("Software\\Test");
    // The key does not exist yet, and SetRegValue reports that with false instead of creating it.
    EXPECT_FALSE(basBase::SetRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("A"), 1));
    ASSERT_TRUE(platform::SettingsStore::createKey(QStringLiteral("HKEY_CURRENT_USER"), key));
    EXPECT_TRUE(basBase::SetRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("A"), 7));
    EXPECT_TRUE(basBase::SetRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("B"), QStringLiteral("中文")));
    // A whole number comes back unsigned, hence 7u.
    EXPECT_EQ(platform::SettingsStore::rawValue(QStringLiteral("HKEY_CURRENT_USER"), key, QStringLiteral("A")), QVariant(7u));
    EXPECT_TRUE(basBase::DelRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("A")));
    // The value is already gone, so a second delete reports false.
    EXPECT_FALSE(basBase::DelRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("A")));
    try {
        // The key exists, so the exception is due to the type of the value. If nothing is thrown,
        // FAIL ends the test.
        basBase::SetRegValue(RegistryRoot::CurrentUser, key, QStringLiteral("C"), 1.5);
        FAIL() << "a floating number is no registry type";
    } catch (const platform::AppError& e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), QStringLiteral("Unsupported value type"));
    }
}

TEST_F(Settings, SetNRRunHandsTheLoginOverAndStartsTheProgram)
{
    // SetNRRun takes the login from these globals and saves it under SYS and NR, where the started
    // program can read it.
    basBase::gMenuCnStr = QStringLiteral("DSN=menu");
    basBase::gGrpID = QStringLiteral("G1");
    basBase::gUserID = QStringLiteral("U1");
    const QString marker = path(QStringLiteral("started"));
    // The path is put in quotes so that a space in it does not split the argument.
    EXPECT_TRUE(basBase::SetNRRun(QStringLiteral("/usr/bin/touch \"%1\"").arg(marker)));
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("GrpID")), QStringLiteral("G1"));
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("NRMENUCNTSTR")),
              QStringLiteral("DSN=menu"));
    // SetNRRun returns without waiting for the program, so the marker file may appear later.
    EXPECT_TRUE(testsupport::waitFor([&] { return QFile::exists(marker); }, 30000));

    // A program that cannot be started gives false and a message naming the routine.
    EXPECT_FALSE(basBase::SetNRRun(QStringLiteral("/no/such/program")));
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(SetNRRun)")));
    EXPECT_FALSE(basBase::ChkInIDE());
}

}  // namespace
