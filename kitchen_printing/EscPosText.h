// The ESC/POS commands of the kitchen's raw tickets and dish slips, as texts
// that EscText sends unchanged (each a record of its own). The single-byte
// and the double-byte character sizes are always switched together.
#pragma once

#include <QString>
#include <functional>

namespace platform {
class AdoRecordset;
}

namespace escPosText {

// A guarded step of a raw document: a failure is logged under procName and
// the document goes on. True when the step ran through.
bool step(const QString& procName, const std::function<void()>& work);
// A field as text: NULL, and a field that cannot be read (logged), as "".
QString fieldText(platform::AdoRecordset& rows, const QString& name, const QString& procName);
// True at the end of the rows, and for rows that can no longer be read, so
// that a loop over them always ends.
bool atEnd(platform::AdoRecordset& rows, const QString& procName);

QString initialise();                // ESC @
QString alignLeft();                 // ESC a 0
QString singleByteSize(int mode);    // ESC ! n: 0 normal, 32 double width, 48 double width and height
QString doubleByteSize(int mode);    // FS ! n: 0 normal, 4 double width, 12 double width and height
QString lineSpacing(int dots);       // ESC 3 n
QString feedOneLine();               // ESC d 1
QString partialCut();                // ESC i

// The rule across an 80 mm ticket: 42 hyphens.
QString rule();

// The printed line of an ORDERI row on the raw tickets and slips: a set part
// behind " -", a modifier in " (...) ", the price caption behind "-".
QString itemName(const QString& itemName, const QString& itemType, const QString& priceCap);

}  // namespace escPosText
