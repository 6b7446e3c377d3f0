// What restore-store.sh says on stderr after the backup went in: what it did
// with the closed days (ClosedAgain), and which print files to put into a
// POS folder again, which not, and which it cannot judge
// (PrintFilesToDropAgain). Every line it says starts with
// "restore-store.sh: "; the files to drop again stand alone, one path a line.
#pragma once

#include "ClosedAgain.h"
#include "PrintFilesToDropAgain.h"

#include <QString>

namespace RestoreReport {

// One line, "restore-store.sh: " and the text.
void say(const QString& line);

void sayClosedAgain(const ClosedAgain::Done& done);

// The judgement of the install's LOG folder.
void sayPrintFiles(const QString& logFolder, const PrintFilesToDropAgain::Judged& judged);

}  // namespace RestoreReport
