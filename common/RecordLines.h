// RecordLines: the records an install keeps beside the print files in LOG
// (LOG/.orders, LOG/.closings): one line an entry, its fields apart by tabs,
// each byte of a field's UTF-8 that is no printable ASCII (and "%") written
// as "%" and its two hex digits, so that a name from outside (a tab, a line
// end, a character code page 950 cannot write) is kept as it is. A heading
// line ("# ...", code page 950 as the system's other text files) opens the
// file for whoever reads it.
//
// The file is read whole whatever a full disk, a power cut or a hand edit
// left in it: every line is read on its own, so a line cut short never takes
// the next one with it. An append that finds the file not ending in a line
// end (a line written partly when the disk filled, a last line end removed
// by an editor) starts on a new line. A line without its end may be whole,
// cut short, or (the last one) being written: whether it is whole is for the
// record's own reader to judge from its fields, each record's lines carry
// what tells.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace RecordLines {

// Appends the fields as one line, on disk before it returns; the heading
// first into a file that is new or empty. False (and why) when it could not
// be written whole.
bool append(const QString& path, const QString& heading, const QStringList& fields, QString& error);

// The fields of every line but the heading and empty ones, in the order
// written; none when the file cannot be read.
QList<QStringList> read(const QString& path);

}  // namespace RecordLines
