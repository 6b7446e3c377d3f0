#include "kitchen_display/NumKeyDoubleZero.h"

#include "DialogSupport.h"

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
    return ask("ShowInput", [] { return Prompt{kNumberCaption, kNumberPrompt, false}; }, pvInputText, pvDefault);
}

bool frmNumKey::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    return ask("ShowInput2", [&] {
        const QString head = DialogSupport::textOf(pvHead);
        // The head is the cook's instruction ("格式:hhmm, 4碼數字"): the
        // status line shows it too, where it reads as large as the keys,
        // not only in the title bar.
        return Prompt{head.isEmpty() ? kNumberCaption : head, head.isEmpty() ? kNumberPrompt : head, false};
    }, pvInputText, pvDefault);
}

bool frmNumKey::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    return ask("EnterPWD", [] { return Prompt{QStringLiteral("密碼輸入視窗"), QStringLiteral("請輸入密碼"), true}; },
               pvInputText, pvDefault);
}

}  // namespace ZAN
