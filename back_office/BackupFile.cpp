/*
 * Collects a backup's lines in a temporary file beside the target and renames it over the target
 * on commit. The constructor opens that file, seeded on request with the target's present bytes;
 * writeLine() adds to it and commit() ends the work.
 */
#include "BackupFile.h"
#include "TableCsvSection.h"

#include <AppError.h>

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace back_office {

// The template uses the absolute path to keep the temporary file in the target's own folder,
// because rename() cannot cross file systems.
BackupFile::BackupFile(const QString& path, Start start)
    : path_(path), file_(QFileInfo(path).absoluteFilePath() + QStringLiteral(".XXXXXX"))
{
    // QTemporaryFile creates its file with the owner's rights only.
    if (!file_.open())
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    if (start == Start::AfterExisting && QFile::exists(path)) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
        const QByteArray content = existing.readAll();
        if (file_.write(content) != content.size())
            throw platform::AppError(57, QStringLiteral("Device I/O error: ") + path);
    }
}

BackupFile::~BackupFile() = default;

void BackupFile::writeLine(const QString& text)
{
    writeFileLine(file_, text);
}

void BackupFile::commit()
{
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!file_.flush() || ::fsync(file_.handle()) != 0)
        throw platform::AppError(57, QStringLiteral("Device I/O error: ") + path_);
    const QByteArray from = QFile::encodeName(file_.fileName());
    const QByteArray to = QFile::encodeName(QFileInfo(path_).absoluteFilePath());
    // rename() replaces an earlier file of the name in one step.
    if (std::rename(from.constData(), to.constData()) != 0)
        throw platform::AppError(57, QStringLiteral("Device I/O error: ") + path_);
    // Auto-removal stays on until the rename has succeeded, so a throw above still lets the
    // destructor delete the temporary file.
    file_.setAutoRemove(false);
}

}  // namespace back_office
