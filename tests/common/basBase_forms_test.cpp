/*
 * Runs the form helpers on real Qt widgets: placing windows, moving the focus, flashing a control,
 * completing combo box text, locking and clearing inputs, moving list items and keeping a window
 * on top. Several helpers pick their controls by object name prefix and others by widget class, so
 * the names given here are part of the tests. The focus tests first show and activate the form and
 * let events run, since a widget in an inactive window does not receive the focus. Positions are
 * in pixels, with 15 twips to the pixel.
 */
#include <TestSupport.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <basBase.h>
#include <clsFormSet.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

namespace {

using FormsTest = testsupport::ProgramFolderTest;

// The form becomes the parent and deletes the control. The object name must be set, because the
// helpers look at its prefix.
template <typename Control>
Control* addControl(QWidget* form, const QString& name)
{
    auto* control = new Control(form);
    control->setObjectName(name);
    return control;
}

TEST_F(FormsTest, FormsArePlacedAtTheBottomRightOrInTheCentreLeavingTheTaskBarFree)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget form;
    form.resize(267, 200);  // 4005 x 3000 twips
    basBase::FormBottomRight(&form);
    EXPECT_EQ(form.x(), screen.width() - 267);
    // 25 pixels are kept free at the bottom for the task bar; FormCenter takes them off the height
    // before it halves the rest.
    EXPECT_EQ(form.y(), screen.height() - 200 - 25);
    basBase::FormCenter(&form);
    EXPECT_EQ(form.x(), qRound((screen.width() - 267) / 2.0));
    EXPECT_EQ(form.y(), qRound((screen.height() - 200 - 25) / 2.0));
    // The fixed numbers hold for this screen only: (800 - 267) / 2 = 266.5 rounds to 267, or 4005
    // twips, and (600 - 200 - 25) / 2 = 187.5 rounds to 188, or 2820 twips.
    if (screen.size() == QSize(800, 600)) {  // a screen of 12,000 x 9,000 twips
        EXPECT_EQ(form.x() * 15, 4005) << "3,997.5 twips, to the nearest pixel";
        EXPECT_EQ(form.y() * 15, 2820) << "2,812.5 twips, to the nearest pixel";
    }
}

TEST_F(FormsTest, EnterAndDownMoveToTheNextControlAndUpToThePrevious)
{
    QWidget form;
    auto* txtFirst = addControl<QLineEdit>(&form, QStringLiteral("txtFirst"));
    auto* txtSecond = addControl<QLineEdit>(&form, QStringLiteral("txtSecond"));
    auto* txtThird = addControl<QLineEdit>(&form, QStringLiteral("txtThird"));
    txtSecond->move(0, 30);
    txtThird->move(0, 60);
    form.show();
    form.activateWindow();
    txtFirst->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), txtFirst);

    // The steps build on each other: Down (40) goes to the second box, Enter (13) to the third and
    // Up (38) back to the second. Tab (9) and the letter A (65) are left to the control, so the
    // focus stays.
    const struct {
        int keyCode;
        QLineEdit* focusAfter;
    } steps[] = {{40, txtSecond}, {13, txtThird}, {38, txtSecond}, {9, txtSecond}, {65, txtSecond}};
    for (const auto& step : steps) {
        // A copy that the helper could change, so the check below can prove that it did not.
        int keyCode = step.keyCode;
        basBase::KeyDownToTab(keyCode, 0);
        EXPECT_EQ(QApplication::focusWidget(), step.focusAfter) << step.keyCode;
        EXPECT_EQ(keyCode, step.keyCode) << "the key code is not changed";
    }
    basBase::KeyCodeToTab(40);
    EXPECT_EQ(QApplication::focusWidget(), txtThird);
}

TEST_F(FormsTest, FlashCtrlFlashesLightRedTwiceThenGivesTheFocus)
{
    QWidget form;
    auto* elaMode = addControl<QLabel>(&form, QStringLiteral("elaMode"));
    auto* other = addControl<QLineEdit>(&form, QStringLiteral("txtOther"));
    other->move(0, 40);
    // A label takes no focus by default; without this the last step of FlashCtrl could not be
    // seen.
    elaMode->setFocusPolicy(Qt::StrongFocus);
    const QColor designed = platform::VbColor::toColor(0x00FFFF80);
    platform::WidgetColor::setBackColor(elaMode, designed);
    form.show();
    form.activateWindow();
    other->setFocus();
    QApplication::processEvents();

    // Notes the background after every palette change of the label. It returns false so that the
    // label still handles the event itself.
    struct Recorder : QObject {
        QLabel* label;
        QList<QColor> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::PaletteChange)
                seen << platform::WidgetColor::backColor(label);
            return false;
        }
    } recorder;
    recorder.label = elaMode;
    // Installed only after the designed colour is set, so that first change is not among the four
    // recorded ones.
    elaMode->installEventFilter(&recorder);

    QElapsedTimer timer;
    timer.start();
    basBase::FlashCtrl(elaMode);
    EXPECT_GE(timer.elapsed(), 400) << "four waits of 0.1 s";
    const QColor red(255, 0, 0);
    EXPECT_EQ(recorder.seen, (QList<QColor>{red, designed, red, designed}));
    EXPECT_EQ(QApplication::focusWidget(), elaMode);
    basBase::FlashCtrl(nullptr);  // failures are ignored
}

// The key is put in at the caret, and if an item starts with the result, the item is filled in
// with the added part highlighted: AB and C give ABCD with D selected. Compare mode 1 ignores
// case, so ab and X find ABX; mode 0 does not. A key that was used comes back as 0, while space
// and backspace come back unchanged for the control to handle.
TEST_F(FormsTest, CBOMatchCompletesFromTheListAndHighlightsTheRest)
{
    QComboBox cboItem;
    cboItem.setEditable(true);
    cboItem.addItems({QStringLiteral("ABCD"), QStringLiteral("ABX"), QStringLiteral("牛肉麵"), QStringLiteral("abz")});
    const struct {
        QString before;
        int caret;
        int key;
        int compareMode;
        QString after;
        QString highlighted;
        int keyAfter;
    } cases[] = {
        {QStringLiteral("AB"), 2, 'C', 0, QStringLiteral("ABCD"), QStringLiteral("D"), 0},
        {QStringLiteral("AB"), 2, 'Q', 0, QStringLiteral("ABQ"), QString(), 0},
        {QStringLiteral("ab"), 2, 'X', 1, QStringLiteral("ABX"), QString(), 0},
        {QStringLiteral("ab"), 2, 'z', 0, QStringLiteral("abz"), QString(), 0},
        {QStringLiteral(""), 0, u'牛', 0, QStringLiteral("牛肉麵"), QStringLiteral("肉麵"), 0},
        {QStringLiteral("AB"), 2, ' ', 0, QStringLiteral("AB"), QString(), ' '},
        {QStringLiteral("AB"), 2, 8, 0, QStringLiteral("AB"), QString(), 8},
    };
    for (const auto& row : cases) {
        cboItem.setEditText(row.before);
        // The caret is set after the text, because changing the text moves it.
        cboItem.lineEdit()->setCursorPosition(row.caret);
        int key = row.key;
        basBase::CBOMatch(&cboItem, key, row.compareMode);
        EXPECT_EQ(cboItem.currentText(), row.after) << row.before.toStdString() << " + " << row.key;
        EXPECT_EQ(cboItem.lineEdit()->selectedText(), row.highlighted) << row.before.toStdString() << " + " << row.key;
        EXPECT_EQ(key, row.keyAfter);
    }

    cboItem.setEditText(QStringLiteral("ABCD"));
    // Selects from position 1 for two characters, so X replaces BC. No item starts with the
    // result, and the D behind the caret is kept.
    cboItem.lineEdit()->setSelection(1, 2);  // "BC" selected: the key replaces it
    int key = 'X';
    basBase::CBOMatch(&cboItem, key, 0);
    EXPECT_EQ(cboItem.currentText(), QStringLiteral("AXD"));

    // A control of the wrong kind must not crash the helper; the failure goes to the error log.
    QLineEdit notACombo;
    key = 'A';
    basBase::CBOMatch(&notACombo, key, 0);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(basBase_CBOMatch)")));
}

// A form with a control of each kind the input routines tell apart.
struct InputForm {
    // Must stay the first member: members are initialised in order of declaration, and each
    // control below needs the form as its parent.
    QWidget form;
    QLineEdit* txtOpen = addControl<QLineEdit>(&form, QStringLiteral("txtOpen"));
    QLineEdit* txtNoTab = addControl<QLineEdit>(&form, QStringLiteral("txtNoTab"));
    QLineEdit* Text1 = addControl<QLineEdit>(&form, QStringLiteral("Text1"));
    QComboBox* cboKind = addControl<QComboBox>(&form, QStringLiteral("cboKind"));
    QRadioButton* optA = addControl<QRadioButton>(&form, QStringLiteral("optA"));
    QCheckBox* chkB = addControl<QCheckBox>(&form, QStringLiteral("chkB"));
    QLabel* lblC = addControl<QLabel>(&form, QStringLiteral("lblC"));

    InputForm()
    {
        // ClickFocus leaves the box out of the Tab order, which is how a control without a tab
        // stop looks to the helpers.
        txtNoTab->setFocusPolicy(Qt::ClickFocus);
        cboKind->setEditable(true);
        for (QLineEdit* box : {txtOpen, txtNoTab, Text1})
            box->setText(QStringLiteral("內用"));
        cboKind->setEditText(QStringLiteral("外帶"));
        lblC->setText(QStringLiteral("標籤"));
    }
};

TEST_F(FormsTest, InputsAreLockedAndColouredByNamePrefixAndTabStop)
{
    const QColor grey(224, 224, 224);
    const QColor lightYellow(255, 255, 192);
    // Taken from a form that no helper has touched, as the reference for a control that must keep
    // its colour.
    const QColor untouched = platform::WidgetColor::backColor(InputForm().Text1);

    // LockByTabStop opens a box that Tab can reach and colours it light yellow; one it cannot
    // reach becomes read-only and grey.
    InputForm byTabStop;
    basBase::LockByTabStop(&byTabStop.form);
    EXPECT_FALSE(byTabStop.txtOpen->isReadOnly());
    EXPECT_EQ(platform::WidgetColor::backColor(byTabStop.txtOpen), lightYellow);
    EXPECT_TRUE(byTabStop.txtNoTab->isReadOnly());
    EXPECT_EQ(platform::WidgetColor::backColor(byTabStop.txtNoTab), grey);
    EXPECT_FALSE(byTabStop.Text1->isReadOnly()) << "Text1 does not start with txt";
    EXPECT_EQ(platform::WidgetColor::backColor(byTabStop.Text1), untouched);

    InputForm all;
    basBase::LockAllInputs(&all.form);
    EXPECT_TRUE(all.txtOpen->isReadOnly());
    EXPECT_EQ(platform::WidgetColor::backColor(all.txtOpen), grey);
    EXPECT_FALSE(all.cboKind->isEnabled());
    EXPECT_EQ(platform::WidgetColor::backColor(all.cboKind), grey);
    EXPECT_FALSE(all.optA->isEnabled());
    EXPECT_FALSE(all.chkB->isEnabled());
    EXPECT_FALSE(all.Text1->isReadOnly());

    // Runs on the form just locked, so the controls with a tab stop have to be opened again. Text1
    // now counts as a text box, while chkB stays disabled from the call before because this helper
    // passes it by.
    basBase::LockByType(&all.form);  // by kind of control, whatever the name
    EXPECT_FALSE(all.txtOpen->isReadOnly());
    EXPECT_TRUE(all.txtNoTab->isReadOnly());
    EXPECT_EQ(platform::WidgetColor::backColor(all.Text1), lightYellow);
    EXPECT_TRUE(all.cboKind->isEnabled());
    EXPECT_EQ(platform::WidgetColor::backColor(all.cboKind), lightYellow);
    EXPECT_TRUE(all.optA->isEnabled());
    EXPECT_FALSE(all.chkB->isEnabled()) << "check boxes are not named by type";
}

// Works by name prefix as well: Text1 is a text box but keeps its text, and so does the label.
TEST_F(FormsTest, ClearInputsEmptiesTextAndComboBoxesOnly)
{
    InputForm inputs;
    basBase::ClearInputs(&inputs.form);
    EXPECT_EQ(inputs.txtOpen->text(), QString());
    EXPECT_EQ(inputs.txtNoTab->text(), QString());
    EXPECT_EQ(inputs.cboKind->currentText(), QString());
    EXPECT_EQ(inputs.Text1->text(), QStringLiteral("內用"));
    EXPECT_EQ(inputs.lblC->text(), QStringLiteral("標籤"));
}

TEST_F(FormsTest, SelectedListItemsMoveWithTheirDataLastFirst)
{
    QListWidget lstFrom;
    QListWidget lstTo;
    lstFrom.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const QString& name : {QStringLiteral("POS1"), QStringLiteral("POS2"), QStringLiteral("POS3"), QStringLiteral("POS4")}) {
        auto* item = new QListWidgetItem(name, &lstFrom);
        // Each item carries its own number, which shows that the data moves along with the text.
        item->setData(Qt::UserRole, name.right(1).toInt());
    }
    lstTo.addItem(QStringLiteral("POS9"));
    lstFrom.item(0)->setSelected(true);
    lstFrom.item(2)->setSelected(true);
    // POS1 and POS3 are selected. The last one goes first, so the target reads POS9, POS3, POS1,
    // and POS2 and POS4 remain.
    basBase::MoveListItems(&lstFrom, &lstTo);
    ASSERT_EQ(lstFrom.count(), 2);
    ASSERT_EQ(lstTo.count(), 3);
    EXPECT_EQ(lstTo.item(1)->text(), QStringLiteral("POS3"));
    EXPECT_EQ(lstTo.item(1)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(lstTo.item(2)->text(), QStringLiteral("POS1"));
    EXPECT_EQ(lstFrom.item(1)->text(), QStringLiteral("POS4"));
}

TEST_F(FormsTest, TextSelectionClipboardAndChildForms)
{
    QLineEdit txtServerName(QStringLiteral("127.0.0.1"));
    basBase::SelectAllText(&txtServerName);
    EXPECT_EQ(txtServerName.selectedText(), QStringLiteral("127.0.0.1"));

    QWidget form;
    form.resize(120, 80);
    basBase::FormToClipboard(&form);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(120, 80));

    QWidget container;
    container.resize(300, 200);
    // Created without a parent, so it starts as a window of its own. LoadChildForm gives it to the
    // container, which then also deletes it, and makes it fill the container.
    auto* child = new QWidget();
    basBase::LoadChildForm(child, &container);
    EXPECT_EQ(child->parentWidget(), &container);
    EXPECT_FALSE(child->isWindow());
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(FormsTest, AlwaysOnTopTakesEffectOnlyOnceAFormIsSet)
{
    clsFormSet formSet;
    EXPECT_EQ(formSet.SnapDistance(), 150);
    EXPECT_FALSE(formSet.AlwaysOnTop());
    EXPECT_EQ(formSet.ParentForm(), nullptr);

    QWidget frmMain;
    frmMain.setGeometry(40, 50, 200, 100);
    frmMain.show();
    // With no form yet there is no window to change; the value is only remembered.
    formSet.setAlwaysOnTop(true);
    formSet.setParentForm(&frmMain);
    EXPECT_TRUE(formSet.AlwaysOnTop());
    EXPECT_FALSE(frmMain.windowFlags() & Qt::WindowStaysOnTopHint) << "setting the form moves no window";

    // The value is already true, yet the call must still act: this is the one that changes the
    // window, so the setter may not return early on an equal value.
    formSet.setAlwaysOnTop(true);
    EXPECT_TRUE(frmMain.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags change, so the form has to be shown again and must
    // keep its place and size.
    EXPECT_TRUE(frmMain.isVisible());
    EXPECT_EQ(frmMain.geometry(), QRect(40, 50, 200, 100));
    formSet.setAlwaysOnTop(false);
    EXPECT_FALSE(frmMain.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
