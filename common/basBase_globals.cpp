/*
 * Defines the strings and the build record shared across basBase; the strings start empty, except
 * gDateQuote, which starts as a single quote.
 */
#include "basBase.h"

namespace basBase {

QString gIniFile;
QString gLogFile;
QString gErrFile;
QString gCustName;
QString gCorpName;
QString gCalendar;
QString gDateSep;
QString gLogoFile;
QString gPrintCheckLogo;
QString gWorkstation;
QString gAmtFmt;
QString gCaptionFile;
QString gDateQuote = QStringLiteral("'");
QString gMsg;

QString gUserID;
QString gGrpID;
QString gMenuCnStr;

ProgramBuild gBuild;

}  // namespace basBase
