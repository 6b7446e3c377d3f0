// One call of FtpClient::put, shared by the files of the upload (the store
// and rename, and the file under its own name): the file, its name, what
// the caller records, and the record of the copy as the call goes.
#pragma once

#include "FtpClient.h"

#include <optional>

namespace platform {

struct FtpClient::Upload {
    int fd = -1;
    qint64 size = 0;
    QByteArray name;
    const UploadSteps& steps;
    // The copy as the call knows it (its temporary name, what its listing
    // showed, the refusals of its rename), and the stage the caller's record
    // says (none: no record names the copy).
    EarlierCopy copy = {};
    std::optional<EarlierCopy::Stage> recorded = {};
    // An RNTO of the copy went after the server took it up, and the server
    // could not show the copy since (Copy::Unseen): it may be renamed, so
    // the record keeps the rename taken up.
    bool mayBeRenamed = false;
    // This call met a refusal of RNFR of the copy (counted once a call).
    bool refusalCounted = false;

    const QByteArray& temporary() const { return copy.temporaryName; }
};

}  // namespace platform
