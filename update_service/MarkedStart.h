// The start of an admitted update program that leaves its own mark. The
// program runs as a process of its own (a new session whose parent is gone
// at once, so that the service's end does not end it), and that process,
// once it exists and just before it becomes the program, creates the mark:
// a new file in the run folder, synced with its folder. So the mark stands
// exactly when the program was started: a kill of the service before the
// process was made leaves none (the next cycle starts the same copy), and a
// kill after it can neither keep the program from running nor the mark
// from being made (the next cycle sees that it ran). Only a power cut in
// the instant between the mark and the program can lose a start.
//
// The program gets no input (/dev/null), the service's output channels,
// every signal at its default and none blocked, as a program started from a
// desktop has them. A start that fails (no such program, no right to run
// it, no working folder) removes its mark again and says why.
#pragma once

#include <FolderHandle.h>

#include <QString>
#include <QStringList>

namespace update_service::MarkedStart {

bool start(const QStringList& programAndArguments, const QString& workingFolder,
           const platform::FolderHandle& markFolder, const QString& markName, QString* error);

}  // namespace update_service::MarkedStart
