// The transfer rules of the update service: each says whether files go up to
// the FTP server or come down from it, between which local folder and which
// remote folder, and which file names it takes. They live in FileSetting.csv
// in the program folder (comma text, one rule a line: type, source, target,
// pattern) and, while the window is open, in its rule grid, which the
// transfer cycle reads.
//
// Remote folders and patterns are kept in upper case, as the rule dialog
// returns them; patterns match names without regard to case. Local folders
// keep their case: on this system two folders may differ only in case.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace update_service {

extern const QString kUploadWord;   // "上傳"
extern const QString kReceiveWord;  // "接收"

struct TransferRule {
    bool upload = true;
    QString source;   // upload: the local folder; receive: the remote folder
    QString target;   // upload: the remote folder; receive: the local folder
    QString pattern;  // a name prefix with wildcards; "" takes every file

    QString typeWord() const { return upload ? kUploadWord : kReceiveWord; }
    QString localFolder() const { return upload ? source : target; }
    QString remoteFolder() const { return upload ? target : source; }
    QStringList cells() const { return {typeWord(), source, target, pattern}; }
    // A grid row or file line; "" when its type is neither word.
    static bool fromCells(const QStringList& cells, TransferRule& rule);
};

class TransferRules {
public:
    // FileSetting.csv of the program folder.
    static QString filePath();

    // The rules of the file; a missing or unreadable file gives none. A
    // byte-order mark at its head is no part of its first line; a file an
    // editor saved in UTF-8 is read as such, and said to be (notices);
    // so is each line that is no rule, with its line number.
    static QList<TransferRule> load(const QString& path, QStringList* notices = nullptr);
    // Rewrites the file whole (replaced only once the new one is complete).
    // No trap of its own.
    static void save(const QString& path, const QList<TransferRule>& rules);

    // The same type and folders, and either pattern empty or both equal.
    static bool isDuplicate(const TransferRule& added, const QList<TransferRule>& rules);
};

}  // namespace update_service
