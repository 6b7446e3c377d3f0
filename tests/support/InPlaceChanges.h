// What people and their tools do to the store file in place, run in the
// store's folder: its times alone changed (touch, python3 putting them back
// as it read them, a float's round trip off, Perl's utime of whole seconds),
// its own bytes written over it as they were, or one byte of a page in its
// middle changed as well (its first and last pages as they were).
#pragma once

#include <QString>

#include <ostream>
#include <vector>

namespace testsupport {

struct InPlaceChange {
    const char* name;
    QString command;
    bool byteChanged;
};

const std::vector<InPlaceChange>& inPlaceChanges();

inline void PrintTo(const InPlaceChange& change, std::ostream* out)
{
    *out << change.name;
}

}  // namespace testsupport
