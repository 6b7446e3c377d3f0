// What a server's folder listing (LIST, or NLST's names alone) says of one
// name: whether a line of it is that name's, and the size the line gives.
// The line of the very name counts first. A line of the name in another
// case counts only where the caller allows it: for a name no other sender
// writes (an upload's copy, whose tag is its own), or on a server known not
// to tell case apart (one that listed such a copy in another case right
// after its store, as some servers of the other system list every name
// upper-cased). On a server that tells case apart, "sale_a.txt" is another
// store's file, not "SALE_A.txt". The size is read where the line has a
// form known: a Unix-like server's "ls -l" line ("-rw-r--r-- 1 owner group
// 3000 Mar 05 12:00 <name>") or the other system's ("03-05-24 12:00PM 3000
// <name>"); a line of another form, a name alone, or a folder's, says only
// that the name is there.
#pragma once

#include <QByteArray>
#include <QList>

namespace platform::FtpListing {

struct Entry {
    bool listed = false;
    qint64 size = -1;    // -1: the line gives none
    bool exact = false;  // the line names it in its own case
};

enum class Case { Exact, Either };

// The name's line among the lines of a listing: its own, or where the case
// rule allows, the first in another case.
Entry find(const QList<QByteArray>& lines, const QByteArray& name, Case rule);

}  // namespace platform::FtpListing
