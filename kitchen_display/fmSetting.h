// fmSetting: the kitchen display's settings window ("設定畫面"). It edits the
// program's ini file (ZAN.INI, the library's gIniFile) one key at a time:
// each setting has a button that asks for the new value (a keypad, a pick
// list or the folder dialog) and writes that key at once; each check box
// writes its flag at once. There is no save step: "離開" only closes the
// window. The start opens it when the file is missing; the order screen
// opens it from its settings button. Connection settings take effect at the
// next start of the program, which the status line says.
//
// Secrets: the database, administrator and day-end passwords are typed on a
// masked keypad and shown only as a mask; the two program passwords cannot
// be emptied here. A cancelled folder dialog leaves the folder as it was.
#pragma once

#include <Form.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class ElasticPanel;
class IndexTab;
}  // namespace platform

class fmSetting : public platform::Form {
    Q_OBJECT

public:
    fmSetting();
    static fmSetting& instance() { return defaultInstance<fmSetting>(); }

    // Creates the ini file when it is missing (after saying so), shows the
    // stored values and holds the window modally until "離開" or the close
    // box. pvLeft: the window's left edge in twips (else centred); it
    // always stands at the top of the screen. pbAppStart changes nothing.
    QVariant ShowForm(bool& pbAppStart, const QVariant& pvLeft = QVariant());
    void InitForm();

    // Page "參數設定".
    platform::IndexTab* tabPage = nullptr;
    QPushButton* cmdServerName = nullptr;
    QPushButton* cmdCatalog = nullptr;
    QPushButton* cmdUserID = nullptr;
    QPushButton* cmdPassword = nullptr;
    QPushButton* cmdAdminPWD = nullptr;
    QPushButton* cmdDayEndPWD = nullptr;
    QPushButton* cmdRefershTime = nullptr;
    QPushButton* cmdAlertTime = nullptr;
    QPushButton* cmdBellCount = nullptr;
    QPushButton* cmdStoreNo = nullptr;
    QPushButton* cmdPOSID = nullptr;
    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtCatalog = nullptr;
    QLineEdit* txtUserID = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtAdminPWD = nullptr;
    QLineEdit* txtDayEndPWD = nullptr;
    QLineEdit* txtRefershTime = nullptr;
    QLineEdit* txtAlertTime = nullptr;
    QLineEdit* txtBellCount = nullptr;
    QLineEdit* txtStoreNo = nullptr;
    QLineEdit* txtPOSList = nullptr;
    QCheckBox* chkMarkOnly = nullptr;
    QCheckBox* chkNextNoRefresh = nullptr;
    QCheckBox* chkBkgBlue = nullptr;
    QCheckBox* chkZAN_PF = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Page "POS轉檔設定".
    std::vector<QPushButton*> cmdKPFileDir;  // cmdKPFileDir0 .. 3
    std::vector<QLineEdit*> txtKPFileDir;    // txtKPFileDir0 .. 3
    QPushButton* cmdListPrinter = nullptr;
    QLineEdit* txtOFPrinter = nullptr;
    // Page "作業選項" (switched off).
    QPlainTextEdit* txtHelp = nullptr;
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;

    void cmdServerName_Click();
    void cmdCatalog_Click();
    void cmdUserID_Click();
    void cmdPassword_Click();
    void cmdAdminPWD_Click();
    void cmdDayEndPWD_Click();
    void cmdRefershTime_Click();
    void cmdAlertTime_Click();
    void cmdBellCount_Click();
    void cmdStoreNo_Click();
    void cmdPOSID_Click();
    void cmdListPrinter_Click();
    void cmdKPFileDir_Click(int index);
    void cmdCancel_Click();
    // The focus leaves a checked box for a control that validates: false
    // keeps the focus in the box (its text selected, the reason on the
    // status line).
    bool txtAlertTime_Validate();
    bool txtRefershTime_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildSettingsPage(QWidget* page);
    void buildFoldersPage(QWidget* page);
    void buildHelpPage(QWidget* page);
    QPushButton* addKeyButton(QWidget* page, const QString& name, const QString& caption, double left, double top,
                              double width = 1800);
    QLineEdit* addBox(QWidget* page, const QString& name, double left, double top, double width, bool locked);
    QCheckBox* addCheck(QWidget* page, const QString& name, const QString& caption, double top, const QString& key);
    void Form_Load();
    void fillFromFile();

    // The keypad rows: ask, check, show, write. False when nothing was written.
    bool askText(QPushButton* button, QLineEdit* box, const QString& key, const QVariant& startText = QVariant());
    bool askNumber(QPushButton* button, QLineEdit* box, const QString& key);
    // programPassword: the program's current password that the new one
    // replaces (it may not be empty), or nullptr for the database's.
    bool askPassword(QPushButton* button, QLineEdit* box, const QString& key, QString* programPassword);
    bool pickWithClear(const QStringList& codes, const QStringList& descriptions, const QString& heading,
                       QString& picked);
    QString readKey(const QString& key) const;
    void writeKey(const QString& key, const QString& value, const QString& section = QStringLiteral("PARAM"));
    void showMessage(const QString& text);
    // The checked text box that has the focus, validated before another
    // control takes a touch or the focus; true when it lets go.
    bool validateFocusedBox();
    bool refuseInBox(QLineEdit* box, const QString& message);

    bool validating_ = false;
};
