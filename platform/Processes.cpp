#include "Processes.h"

#include <QProcess>

namespace platform::Processes {

QStringList splitCommandLine(const QString& commandLine)
{
    return QProcess::splitCommand(commandLine);
}

bool startDetached(const QString& commandLine, QString* error)
{
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty()) {
        if (error)
            *error = QStringLiteral("File not found");
        return false;
    }
    QProcess process;
    process.setProgram(parts.takeFirst());
    process.setArguments(parts);
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

}  // namespace platform::Processes
