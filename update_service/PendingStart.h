// The record of an admitted update program's start, kept in the run folder
// beside its copy from just before the start until the start is recorded as
// done ("<copy>.pending"), with the start's own mark ("<copy>.started",
// MarkedStart) beside it. A kill between the two leaves the record, and the
// next cycle knows from the mark whether the program started: the record
// holds what that cycle needs to finish the start or to make it from the
// same checked copy. Code page 950 text, one "key=value" line each.
#pragma once

#include <QByteArray>
#include <QString>

namespace update_service {

struct PendingStart {
    QString name;        // the received program's name ("UPD_POS_13.exe")
    QString family;      // its family, whose version was recorded for it
    qint64 version = 0;
    qint64 previous = 0;  // the family's version before this one
    QByteArray sha256;   // of the copy's bytes (32), as the manifest gave it
    QString folder;      // where it was received
    QString copy;        // the copy's name in the run folder

    static QString recordName(const QString& copy);
    static QString markName(const QString& copy);
    static bool isRecordName(const QString& name);
    // The copy a record or a mark belongs to ("" for another name).
    static QString copyOf(const QString& name);

    QByteArray text() const;
    static bool fromText(const QByteArray& text, PendingStart& start);
};

}  // namespace update_service
