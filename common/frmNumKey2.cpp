/*
 * The three prompts share one path: each hands the base's ask a callable that builds a Prompt,
 * plus the caller's result and default, so they differ only in that Prompt.
 */
#include "frmNumKey2.h"

#include "DialogSupport.h"
#include "basBase.h"

frmNumKey2::frmNumKey2() : NumberPad(QStringLiteral("frmNumKey2"), Keys{QStringLiteral("."), true, false})
{
    placeNarrowLayout(30);
}

bool frmNumKey2::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    return ask("ShowInput", [] { return Prompt{std::nullopt, QStringLiteral("數字輸入視窗"), false}; }, pvInputText,
               pvDefault);
}

bool frmNumKey2::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    return ask("ShowInput2", [&] {
        const QString head = DialogSupport::textOf(pvHead);
        // An empty head still goes in as the first field; only the second falls back.
        return Prompt{head, head.isEmpty() ? QStringLiteral("數字輸入視窗") : head, false};
    }, pvInputText, pvDefault);
}

bool frmNumKey2::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    return ask("EnterPWD", [] { return Prompt{std::nullopt, QStringLiteral("請輸入密碼"), true}; }, pvInputText, pvDefault);
}
