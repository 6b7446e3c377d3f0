// MarkLines: the text of the small marks the programs keep about a store
// outside it (the install's LastStore.txt, a POS folder's ZAN_PF.STORE).
// A mark names paths, which must compare exactly however they are spelt: it
// is written in UTF-8, as "name=value" lines, and a note for a person who
// opens it. Code page 950 would turn a character it lacks into "?" (an
// install under ".../café/"), and the mark would no longer name its own
// store. A mark an earlier version wrote holds its values one a line, in
// code page 950, without names: read by position.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace MarkLines {

// The mark's bytes: each value on a line of its own, then the note.
QByteArray write(const QList<QPair<QString, QString>>& values, const QString& note);

// The values of a mark by name. Whether it is one of today's marks is told
// by its first line, which names its value; an earlier mark's lines are
// given the names of earlierLines, in their order.
QHash<QString, QString> read(const QByteArray& bytes, const QStringList& earlierLines);

}  // namespace MarkLines
