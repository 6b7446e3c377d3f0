// What a server's folder listing (LIST) says of one name: whether a line of
// it is that name's, and the size the line gives. Names are compared as a
// server of the other system compares them, without regard to case: such a
// server may list every name upper-cased, and an upload's temporary name
// (its tag in lower case) is the same name there. The size is read where
// the line has a form known: a Unix-like server's "ls -l" line
// ("-rw-r--r-- 1 owner group 3000 Mar 05 12:00 <name>") or the other
// system's ("03-05-24 12:00PM 3000 <name>"); a line of another form, or a
// folder's, says only that the name is there.
#pragma once

#include <QByteArray>
#include <QList>

namespace platform::FtpListing {

struct Entry {
    bool listed = false;
    qint64 size = -1;  // -1: the line gives none
};

// The name's line among the lines of a listing.
Entry find(const QList<QByteArray>& lines, const QByteArray& name);

// Whether two names (code-page-950 bytes) are one name on a server that
// compares names without regard to case; an empty name is no name.
bool sameName(const QByteArray& first, const QByteArray& second);

}  // namespace platform::FtpListing
