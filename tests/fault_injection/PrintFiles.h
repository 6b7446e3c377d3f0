// The print files that the run drops, and what each one must become. The
// expected order is known from how the file was made (which service line,
// which items, quantities, sets and modifiers), not by reading the file
// back, so the run does not share the import's reading rules.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <random>

namespace fault_injection {

struct ExpectedItem {
    QString name;  // ItemName
    double qty = 1;
    QString type;  // ItemType: "-", "S1", "S2", "A1"
};

struct DropFile {
    enum Kind { Good, Empty, Binary, Oversized, Link };
    Kind kind = Good;
    QString name;        // as dropped (some in lower case)
    int pos = 1;         // POS folder 1..4
    QByteArray bytes;    // Link: the bytes of the file it points to
    bool slow = false;   // written over more than a second
    qint64 dropAtMs = 0;
    // Good files: the order head and items.
    QString tableText;
    QList<ExpectedItem> items;

    QString upperName() const { return name.toUpper(); }
    QString upperStem() const;  // upper-case name without extension
    bool isBad() const { return kind != Good; }
    static QString kindName(Kind kind);
};

// Good files with varied services, tables, items, quantities, sets and
// modifiers; index makes the name unique.
DropFile makeGoodFile(std::mt19937& random, int index);
// A good file whose order owes exactly the given number of marked-item
// tickets: that many different main items, each with a modifier.
DropFile makeMarkedFile(std::mt19937& random, int index, int tickets);
// A file the service must set aside into ERROR/ (the link's target is
// written by the run).
DropFile makeBadFile(std::mt19937& random, int index, DropFile::Kind kind);

}  // namespace fault_injection
