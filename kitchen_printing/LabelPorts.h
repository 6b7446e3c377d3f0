// The raw ports of the label printers: the table of ports opened for the
// label streams (a small number per open port, as the streams are handed
// it), the byte form of their texts, and the printers' pacing (waits and
// yields to the event pump between commands).
#pragma once

#include <QByteArray>
#include <QString>

#include <QVariant>

#include <functional>

struct LabelSettings;

namespace LabelPorts {

// The port operations and the ESC/POS 35 mm item-label stream that both
// kitchen print forms offer (their openport, CutLabel, L90P35); formName
// heads the error entries ("frmL90_L90P35"). The stream writes the price
// line unless the settings' KPLabelNoPrice is "Y", reads SlipRemark1 afresh
// into the settings and writes it in the footer.
bool openPort(const QString& formName, QString& port, qint16& fileNo);
void cutLabel(const QString& formName, qint16& fileNo);
bool writeL90P35(const QString& formName, LabelSettings& settings, const QVariant& pvCount,
                 const QVariant& pvItemName, const QVariant& pvPrice, const QVariant& pvPriceCap,
                 const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo, const QVariant& pvTotalCount,
                 const QVariant& pvPrintCount, const QVariant& pvTblName);

// True when the port may be written and can be opened: a port name (its
// mapped device) or a file inside the configured output folder. On refusal
// the box "連接埠無法使用:" with the port shows and nothing is written.
bool checkPort(const QString& port);

// Opens a checked port for raw output: a file named by its path is emptied
// first, a port mapped to a file collects its jobs after the others. Answers
// the port's number (from 1), or 0 when it could not be opened.
qint16 open(const QString& port);
// Writes all bytes to an open port; throws when the port is not open or
// refused a byte, so that the stream's trap reports it.
void write(qint16 fileNo, const QByteArray& bytes);
void close(qint16 fileNo);
bool isOpen(qint16 fileNo);

// A text as its code-page-950 bytes, nothing added.
QByteArray bytes(const QString& text);
QByteArray line(const QString& text);  // the bytes and CR LF

// The first part of a text of at most maxBytes code-page-950 bytes and the
// rest, the cut moved back one byte where it would part a double-byte
// character.
QByteArray headBytes(const QByteArray& text, int maxBytes);

// The printers' pacing. The waits block (the event pump does not run);
// tests put their own wait in place to see the pauses without taking them.
void wait(float seconds);
void yield();
void setWaitForTests(std::function<void(float)> waitFunction);  // empty: the real wait

}  // namespace LabelPorts
