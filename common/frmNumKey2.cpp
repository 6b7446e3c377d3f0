#include "frmNumKey2.h"

#include "DialogSupport.h"
#include "basBase.h"

frmNumKey2::frmNumKey2() : NumberPad(QStringLiteral("frmNumKey2"), Keys{QStringLiteral("."), true, false})
{
    placeNarrowLayout(30);
}

bool frmNumKey2::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setStatusText(QStringLiteral("數字輸入視窗"));
        setPasswordCharacter(false);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput"));
        return false;
    }
}

bool frmNumKey2::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    try {
        const QString head = DialogSupport::textOf(pvHead);
        setWindowTitle(head);
        setStatusText(head.isEmpty() ? QStringLiteral("數字輸入視窗") : head);
        setPasswordCharacter(false);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput2"));
        return false;
    }
}

bool frmNumKey2::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setStatusText(QStringLiteral("請輸入密碼"));
        setPasswordCharacter(true);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("EnterPWD"));
        return false;
    }
}
