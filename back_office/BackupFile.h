// A file that leaves the store, written whole or not at all: the lines go to
// a temporary file beside it (created readable by the owner only, as the
// copies hold the store's data), which takes the final name only when it is
// complete. An interrupted or failed backup leaves the earlier file, if any,
// as it was and no half-written file under the final name.
#pragma once

#include <QString>
#include <QTemporaryFile>

namespace back_office {

class BackupFile {
public:
    enum class Start { Empty, AfterExisting };
    // AppError 75 when the folder cannot take the file. AfterExisting
    // carries the final file's present content over, for backups that
    // append their sections to it.
    explicit BackupFile(const QString& path, Start start = Start::Empty);
    ~BackupFile();  // drops the temporary file unless committed

    // One line in code page 950 ended by CR LF; AppError 57 on a write error.
    void writeLine(const QString& text);
    QIODevice& device() { return file_; }
    // Puts the file under its final name; AppError 57 when that fails.
    void commit();

private:
    QString path_;
    QTemporaryFile file_;
};

}  // namespace back_office
