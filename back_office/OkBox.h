// A box that a step of a running program shows with the confirm box frmSure
// and its OK button only (the start-up parameters' warnings, the import's
// store errors). Unattended, or while frmSure is up with someone else's
// question, it is a box of its own, so that it neither rewrites that
// question nor answers it.
#pragma once

#include <QString>

namespace back_office {

void showOkBox(const QString& text, const QString& title = QString(), const QString& okCaption = QString());

}  // namespace back_office
