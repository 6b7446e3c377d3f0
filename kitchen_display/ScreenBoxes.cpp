/*
 * Sends both kinds of box through the one shared frmSure, and reads the prep mode afresh from the
 * ini file at each call.
 */
#include "ScreenBoxes.h"

#include "basBase.h"
#include "kitchen_display/SureBoxWithOption.h"

namespace ZAN::ScreenBoxes {

const QString kNotInThisMode = QStringLiteral("本模式不支援本功能");
const QString kMessageTitle = QStringLiteral("訊息視窗");

bool confirm(const QString& text)
{
    return frmSure::instance().SHOWMSG(text, kMessageTitle);
}

void message(const QString& text, const QString& title)
{
    // Unlike confirm, this passes "N" as pvReturn, for the box with "確定" alone.
    frmSure::instance().SHOWMSG(text, title, QStringLiteral("N"));
}

QString MarkOnlySetting()
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("MarkOnly")).toUpper();
}

QString KitchenStationList()
{
    return basBase::QuotStr(QStringLiteral("K"));
}

}  // namespace ZAN::ScreenBoxes
