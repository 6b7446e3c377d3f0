// The two kinds of box the order screen's actions show, both in the kitchen
// display's confirm box: a question with "確定" and "取消" under the title
// "訊息視窗" (True for "確定"), and a message with "確定" alone.
#pragma once

#include <QString>

namespace ZAN::ScreenBoxes {

bool confirm(const QString& text);
void message(const QString& text, const QString& title = QString());

// The kitchen prep mode as ZAN.INI says it now (section PARAM, key
// MarkOnly, upper case), for the actions that read it afresh.
QString MarkOnlySetting();
// The screen's station list for a prep mode: "'K'" in prep mode.
QString KitchenStationList();

extern const QString kNotInThisMode;  // "本模式不支援本功能"
extern const QString kMessageTitle;   // "訊息視窗"

}  // namespace ZAN::ScreenBoxes
