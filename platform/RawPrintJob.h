// Raw print jobs: bytes that reach a printer unchanged, in place of the
// spooler's raw jobs and the drivers' pass-through escape. A printer that the
// settings map to a device or file path gets the bytes written there; any
// other printer is a CUPS queue and gets them as a raw job through libcups.
// A job to a queue is one Print-Job request on a connection of its own that
// waits at most 10 s, connect to answer; no answer makes the scheduler
// silent for the printer look-up as well (PrintScheduler).
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace platform::RawPrintJob {

// Sends one job to the printer. False, with the reason in error, when the
// printer is unknown or the bytes could not all be delivered.
bool send(const QString& printerName, const QByteArray& bytes, const QString& jobName, QString* error = nullptr);

// Writes the bytes to a device or file path in one job, done once a serial
// line has sent them: appended, so that a printer mapped to a file collects
// its jobs in order; created when missing. A port name (LPT1, COM2) stands
// for its device (PortNames); a plain file only inside the port output
// folder (PortTarget).
bool writeToPath(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Sends the bytes as a raw job to a CUPS queue.
bool sendToQueue(const QString& queue, const QByteArray& bytes, const QString& jobName, QString* error = nullptr);

// Sends a drawn document as a PDF job to a CUPS queue, on the paper it was
// laid out on (portrait millimetres), which the queue then prints unscaled.
bool sendPdfToQueue(const QString& queue, const QByteArray& pdf, const QString& jobName, const QSizeF& paperMm,
                    QString* error = nullptr);

}  // namespace platform::RawPrintJob
