// fmFileSetting: the dialog that enters one transfer rule: upload ("上傳")
// or receive ("接收"), the source, the target and the file pattern. The local
// folder of the rule (the source of an upload, the target of a receive) must
// be an existing folder before the dialog lets it go; the remote folder is
// free text. The remote folder and the pattern come back trimmed and in
// upper case; the local folder trimmed, in its own case.
#pragma once

#include <Form.h>

class QLineEdit;
class QPushButton;
class QRadioButton;

class fmFileSetting : public platform::Form {
    Q_OBJECT
public:
    fmFileSetting();
    static fmFileSetting& instance() { return defaultInstance<fmFileSetting>(); }

    // True when "確定" closed the dialog; the results are in the members.
    bool ShowForm();

    bool PutFile = true;
    QString SourceDir;
    QString TargetDir;
    QString FilePattern;

    QRadioButton* optPut = nullptr;
    QRadioButton* optGet = nullptr;
    QLineEdit* txtSource = nullptr;
    QLineEdit* txtTarget = nullptr;
    QLineEdit* txtFilePattern = nullptr;
    QPushButton* cmdSource = nullptr;
    QPushButton* cmdTarget = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdSource_Click();
    void cmdTarget_Click();
    // Leaving a local-folder box: false (with the message, the text selected
    // and the focus kept in the box) when it names no existing folder.
    bool txtSource_Validate();
    bool txtTarget_Validate();

protected:
    void Form_KeyDown(int& keyCode, int shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeResults();
    bool refuseFolder(QLineEdit* box, const QString& text);
    void checkChosenFolder(QLineEdit* box, const QString& message);

    bool confirmed_ = false;
    bool validating_ = false;
};
