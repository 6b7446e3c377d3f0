/*
 * Shows one number pad in three ways: for a number, for a number under the caller's heading, and
 * for a masked password. Each way sets title, status text and mask before showPad runs, so nothing
 * of an earlier call stays on the window. An exception is reported through ShowError and returns
 * false.
 */
#include "frmNumKey.h"

#include "DialogSupport.h"
#include "basBase.h"

namespace ZAN {
namespace {

const QString kNumberCaption = QStringLiteral("數字輸入視窗");
const QString kNumberPrompt = QStringLiteral("請輸入數字..");

}  // namespace

frmNumKey::frmNumKey() : NumberPad(QStringLiteral("frmNumKey"), Keys{QStringLiteral("00"), true, false})
{
    placeNarrowLayout(36);
}

bool frmNumKey::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setWindowTitle(kNumberCaption);
        setStatusText(kNumberPrompt);
        // Needed although numbers are plain: an earlier EnterPWD on the same window leaves the
        // mask on.
        setPasswordCharacter(false);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput"));
        return false;
    }
}

bool frmNumKey::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    try {
        const QString head = DialogSupport::textOf(pvHead);
        // An empty heading falls back to the plain number title.
        setWindowTitle(head.isEmpty() ? kNumberCaption : head);
        setStatusText(kNumberPrompt);
        setPasswordCharacter(false);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput2"));
        return false;
    }
}

bool frmNumKey::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setWindowTitle(QStringLiteral("密碼輸入視窗"));
        setStatusText(QStringLiteral("請輸入密碼"));
        setPasswordCharacter(true);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("EnterPWD"));
        return false;
    }
}

}  // namespace ZAN
