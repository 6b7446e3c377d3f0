// The files of the upload folders that a listing does not take, and why,
// said in the logs once while each stays so: a file that stays refused (a
// link, a name that cannot travel) or keeps waiting (one a program still
// writes) is not said again at every cycle; once it is taken, or refused
// for another reason, it is said again when it is refused again. Of a
// rule's new refusals of each kind the caller says the first few and counts
// the rest (TransferCycle::logFirstOfMany).
#pragma once

#include "SaidOnce.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace update_service {

class UploadRefusals {
public:
    enum Kind {
        OwnFiles,       // the rule's folder holds the service's own files: the rule is refused whole
        CannotTravel,   // code page 950 cannot carry the name whole, or it holds a control character
        ReadOtherwise,  // a server of the other system reads the name as another (basFTP::IsPlainFileName)
        CaseTwin,       // another file of the cycle goes to the same server folder under a name differing in case only
        TemporaryName,  // the name has the form of an upload's temporary name (".<name>.part", "~<name>.part")
        UnknownBytes,   // its bytes are no name of the system's encoding: it cannot be looked up again
        NameTooLong,    // its temporary name on the server (".<name>.part") would not fit a folder entry
        NotRegular,     // a link, a pipe or a device
        MoreNames,      // a file with a second name (a hard link)
        BeingWritten,   // a program holds it open for writing: it goes once closed
        kKinds
    };
    // Why, as a log line and a row of the cycle list begin.
    static QString why(Kind kind);
    // Lines of kinds that need a look are red; a file being written only waits.
    static bool isRed(Kind kind) { return kind != BeingWritten; }

    // A new listing begins: nothing is refused in it yet.
    void beginListing();
    // The file called name (its bytes) in the upload folder source is
    // refused; shown is the path as the log line names it. For OwnFiles,
    // name is the rule's remote folder and shown the rule.
    void refuse(Kind kind, const QString& source, const QByteArray& name, const QString& shown);
    // A rule's refusals not said before, by kind (in the order of Kind), each
    // a whole line; taken once.
    std::array<QStringList, kKinds> takeNewLines();
    // The listing ended: refusals it did not make again are forgotten.
    void endListing();
    // How many refusals the last listing made, said before or not.
    qsizetype refusedInListing() const { return inListing_.size(); }

private:
    SaidOnce said_;
    std::array<QStringList, kKinds> new_;
    QSet<QByteArray> inListing_;
};

}  // namespace update_service
