// A POS print file read into the order it describes: the head fields
// (printer, machine, date and time, operator, service, table) and one line
// per line of the file with its quantity, station, item type and group mark.
// Pure reading rules, no files and no database: the import (DoKPFile) turns
// the result into ORDERH and ORDERI rows, the service window shows it in its
// two order grids.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace import_service {

// The head fields, in the columns of the head grid fgOrderH.
struct PrintFileHead {
    QString fileName;   // upper case
    QString printerID;
    QString machine;
    QString time;
    QString service;    // 內/外: "外帶", "內用", or a delivery platform's line
    QString table;      // "  " and the table number of a 桌號 order
    QString orderKey;   // the fallback table text until the number is drawn
    QString date;       // the first ten characters of the date line
    QString operatorID;
};

// One line of the file, in the columns of the line grid fgOrder. Lines that
// are no item have station "-", an empty quantity and an empty item type.
struct PrintFileLine {
    int lineNo = 0;      // from 1
    QString text;        // the cleaned line (the printer line as written)
    QString qty;
    QString station;     // "K" kitchen, "B" beverages, "-" no item
    QString itemType;    // "-" main item, "S1" set head, "S2" set part, "A1" modifier
    QString groupMark;   // "P*" on a main item that carries a modifier

    bool isItem() const { return station != QStringLiteral("-"); }
};

// A line of the file that is no part of the order: its number and why.
struct LeftOutLine {
    int lineNo = 0;
    QString why;
};

class PrintFile {
public:
    // A line longer than this (in code page 950 bytes) is no item: what a
    // printer ends a file with when it breaks off, or junk after it.
    static constexpr int kLongestItemBytes = 200;
    // The most a line's quantity may be, either way: no order of a kitchen
    // counts more of one item.
    static constexpr double kMostQuantity = 9999;

    // Reads the lines of the file named fileName (upper case). Items whose
    // trimmed text is in beverageNames go to the beverage station.
    static PrintFile parse(const QString& fileName, const QStringList& lines, const QStringList& beverageNames);

    // The file's bytes as lines of code-page-950 text; CR LF, CR and LF all
    // end a line, and a last line end adds no empty line.
    static QStringList splitLines(const QByteArray& bytes);
    // The printer tags removed: every "#", and every run from "<" to the next ">".
    static QString cleanLine(const QString& raw);

    // Characters 4 to 11 of the file name: the key the order's number is drawn under.
    QString numberingKey() const;
    // Characters 12 to 17 of the file name: the table text of a file without
    // service and table lines.
    QString fallbackTableText() const;
    // The table text that the order key begins with ("外帶1號", "內用  12").
    QString tableText() const;
    // TblNo: 0 for take-away and delivery tables, else 1.
    static int tableNumber(const QString& tableText);

    bool hasItems() const;

    // A file that holds no whole order may be one part of a ticket its POS
    // wrote in two goes: a POS that closes its file mid-ticket and writes
    // the rest a moment later has the first part taken as a file of its own
    // (a file seen closed is taken at the next scan), and the rest becomes
    // another file of the same name. The first part has the ticket's head
    // and no item, or a last line without its line end; the last part has
    // neither the table line nor the date line a ticket begins with. Asked
    // of the file as parse read it from these bytes, before the import
    // dates a file without a date line.
    enum class Part { Whole, FirstPart, LastPart };
    Part partOfTwo(const QByteArray& bytes) const;

    // The time of day an order dated before this PC's day at the import
    // keeps ("hh:mm:ss"): written before midnight and imported after it (a
    // PC restarted, a service that waited), it stays in its own evening on
    // the screens and in the day-end's export. That is the date line's
    // time, or else the moment of the order's date nearest to when its file
    // was written. "" for an order of this PC's day or later, or one without
    // a date: it takes this PC's time at the import.
    QString keptOrderTime(const QDateTime& importedAt, const QDateTime& written) const;

    PrintFileHead head;
    QList<PrintFileLine> lines;
    // Lines too long to be an item, left out of the order.
    QList<LeftOutLine> leftOut;
    // The first quantity line whose number is out of any order's range
    // (0: none): the file is no order a kitchen can cook by.
    LeftOutLine badQuantity;
};

}  // namespace import_service
