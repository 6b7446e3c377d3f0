/*
 * Defaults that hold until ReadStartSettings replaces them.
 */
#include "bmMain.h"

namespace ZAN::bmMain {

double RefershTime = 10;
double AlertTime = 0;
// Twips as text; empty places the order screen at 0.
QString StartPosLeft;
QString AdminPWD = QStringLiteral("7305");
QString DayEndPWD = QStringLiteral("7305");

}  // namespace ZAN::bmMain
