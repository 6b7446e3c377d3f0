/*
 * Runs the folder, open and save dialogs of basComDlg without a person. A test queues an action in
 * windowActions before the call that opens the dialog; the action then answers the window, by
 * choosing a path or by cancelling. On the way chooseNext notes the title, folder and filters the
 * dialog had, which the test checks along with the returned path. The module keeps its owner,
 * title, flags and filter in globals, so the fixture resets them after each test.
 */
#include <TestSupport.h>
#include <basComDlg.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

namespace {

class ComDlgTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it provides the folder in which POS1 and its file are made.
        ProgramFolderTest::SetUp();
        QDir(folder.path()).mkpath(QStringLiteral("POS1"));
        writeBytes(QStringLiteral("POS1/POS001.PRT"), "x");
    }

    void TearDown() override
    {
        // These globals outlive a test; a filter left behind would turn up in the next test's
        // dialog.
        basComDlg::gOwner = nullptr;
        basComDlg::gBrowseTitle.clear();
        basComDlg::gBrowseFlags = 0;
        basComDlg::gFilter.clear();
        ProgramFolderTest::TearDown();
    }

    // The next dialog chooses the path, as a person typing it and pressing OK.
    void chooseNext(const QString& chosen)
    {
        // The action runs after chooseNext has returned, so the path is captured by value.
        windowActions.push_back([this, chosen](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            seen = dialog;
            seenTitle = dialog->windowTitle();
            seenFolder = dialog->directory().absolutePath();
            seenFilters = dialog->nameFilters();
            dialog->selectFile(chosen);
            // The button box is a child widget only in Qt's own file dialog; a native one would
            // have none, and the check below would fail.
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // The button is found by its role because its label changes with the kind of dialog.
            // Clicking it sends the path through the dialog's own checks, as a person's click
            // would.
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->click();
        });
    }

    void cancelNext()
    {
        windowActions.push_back([](QWidget* window) { qobject_cast<QFileDialog*>(window)->reject(); });
    }

    QFileDialog* seen = nullptr;
    QString seenTitle;
    QString seenFolder;
    QStringList seenFilters;
};

// Four parts have three bars between them and so give three NULs; none is added at the end.
TEST_F(ComDlgTest, FilterToNulReplacesEveryBar)
{
    const QString nuls = basComDlg::FilterToNul(QStringLiteral("文字檔 (*.txt)|*.txt|所有檔案|*.*"));
    EXPECT_EQ(nuls.count(QChar(u'\0')), 3);
    EXPECT_EQ(nuls, QStringLiteral("文字檔 (*.txt)") + QChar(u'\0') + QStringLiteral("*.txt") + QChar(u'\0')
                        + QStringLiteral("所有檔案") + QChar(u'\0') + QStringLiteral("*.*"));
}

// The box starts with another path, so the chosen folder must replace it. The owner and the flags
// are read from the globals after the call, which shows that SelectDir sets them itself.
TEST_F(ComDlgTest, SelectDirPutsTheChosenFolderIntoTheTextBox)
{
    QWidget fmSetting;
    QLineEdit txtKPFileDir1(QStringLiteral("C:\\POS1"));
    chooseNext(path(QStringLiteral("POS1")));
    basComDlg::SelectDir(&fmSetting, &txtKPFileDir1);
    EXPECT_EQ(txtKPFileDir1.text(), path(QStringLiteral("POS1")));
    EXPECT_EQ(seenTitle, QStringLiteral("選擇轉入檔案目錄"));
    EXPECT_EQ(basComDlg::gOwner.data(), &fmSetting);
    EXPECT_EQ(basComDlg::gBrowseFlags, 1);

    cancelNext();
    basComDlg::SelectDir(&fmSetting, &txtKPFileDir1);
    EXPECT_EQ(txtKPFileDir1.text(), path(QStringLiteral("POS1"))) << "a cancel leaves the box as it was";
    // Called directly, BrowseFolder reports a cancel as an empty path; it is SelectDir that then
    // leaves the box alone.
    cancelNext();
    EXPECT_EQ(basComDlg::BrowseFolder(), QString());
    // Three calls, three windows of the same name: SelectDir also goes through the folder dialog.
    EXPECT_EQ(shownWindows, (QStringList{QStringLiteral("dlgBrowseFolder"), QStringLiteral("dlgBrowseFolder"),
                                         QStringLiteral("dlgBrowseFolder")}));
}

// Both outputs start as "before", so a cancel that wrote to either would show.
TEST_F(ComDlgTest, SelectFileGivesPathAndTitleOrLeavesThemOnCancel)
{
    QString chosenPath = QStringLiteral("before");
    QString title = QStringLiteral("before");
    cancelNext();
    EXPECT_FALSE(basComDlg::SelectFile(path(QStringLiteral("POS1")), chosenPath, &title));
    EXPECT_EQ(chosenPath, QStringLiteral("before"));
    EXPECT_EQ(title, QStringLiteral("before"));

    // The filter is a row of pairs, label then patterns. Qt wants each pair as one text with
    // blanks between the patterns, so "列印檔|*.PRT;*.prt" becomes "列印檔 (*.PRT *.prt)".
    basComDlg::gFilter = QStringLiteral("列印檔|*.PRT;*.prt|所有檔案|*.*");
    chooseNext(path(QStringLiteral("POS1/POS001.PRT")));
    EXPECT_TRUE(basComDlg::SelectFile(path(QStringLiteral("POS1")), chosenPath, &title));
    EXPECT_EQ(chosenPath, path(QStringLiteral("POS1/POS001.PRT")));
    EXPECT_EQ(title, QStringLiteral("POS001.PRT"));
    EXPECT_EQ(seenFolder, path(QStringLiteral("POS1"))) << "the dialog starts in the given folder";
    EXPECT_EQ(seenFilters, (QStringList{QStringLiteral("列印檔 (*.PRT *.prt)"), QStringLiteral("所有檔案 (*.*)")}));
}

// A cancel is an empty path, and the title passed in keeps its value. OpenFileDlg and SaveFileDlg
// need neither a folder nor a title.
TEST_F(ComDlgTest, OpenAndSaveDialogsReturnThePathOrNothing)
{
    QString title = QStringLiteral("kept");
    cancelNext();
    EXPECT_EQ(basComDlg::OpenFileDlgIn(path(QStringLiteral("POS1")), &title), QString());
    EXPECT_EQ(title, QStringLiteral("kept"));
    chooseNext(path(QStringLiteral("POS1/POS001.PRT")));
    EXPECT_EQ(basComDlg::OpenFileDlg(), path(QStringLiteral("POS1/POS001.PRT")));

    chooseNext(path(QStringLiteral("POS1/POS001.PRT")));  // an existing file: no question asked
    EXPECT_EQ(basComDlg::SaveFileDlg(), path(QStringLiteral("POS1/POS001.PRT")));
    // A name that does not exist yet is accepted for saving.
    chooseNext(path(QStringLiteral("新報表.csv")));
    EXPECT_EQ(basComDlg::SaveFileDlg(), path(QStringLiteral("新報表.csv")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("新報表.csv")))) << "the dialog only names the file";
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The name is the last part of the path, with a trailing backslash ignored, and a root is its own
// name. A path where nothing exists gives an empty text, so the result also depends on the disk.
TEST_F(ComDlgTest, DisplayNamesOfFilesAndFolders)
{
    EXPECT_EQ(basComDlg::GetDisplayName(path(QStringLiteral("POS1/POS001.PRT"))), QStringLiteral("POS001.PRT"));
    EXPECT_EQ(basComDlg::GetDisplayName(path(QStringLiteral("POS1")) + QStringLiteral("\\")), QStringLiteral("POS1"));
    EXPECT_EQ(basComDlg::GetDisplayName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(basComDlg::GetDisplayName(path(QStringLiteral("missing.txt"))), QString());
}

}  // namespace
