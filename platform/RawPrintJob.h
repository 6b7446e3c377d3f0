// Raw print jobs: bytes that reach a printer unchanged, in place of the
// spooler's raw jobs and the drivers' pass-through escape. A printer that the
// settings map to a device or file path gets the bytes written there; any
// other printer is a CUPS queue and gets them as a raw job through libcups.
// A job to a queue is made (Create-Job) and then gets its document
// (Send-Document), on one connection of its own that waits at most
// kQueueDeadline (10 s), connect to answer. A job without an answer to its
// document is asked about by its number (CupsJob): the scheduler has the
// document whole, and the job counts as taken, or it is cancelled and
// refused, so that it prints once when it is sent again. A scheduler that
// took the document whole and then answers neither the document nor the
// question by the deadline leaves the job's fate unknown: it counts as
// refused, and the ticket may then print twice. The scheduler is
// asked already after kAnswerLook (1 s) without an answer: one that has the
// document and is slow to say so costs that wait. A job that gets no answer
// at all by the deadline makes the scheduler silent for the printer look-up
// as well (PrintScheduler).
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <chrono>

namespace platform::RawPrintJob {

constexpr std::chrono::milliseconds kQueueDeadline{10000};
constexpr std::chrono::milliseconds kAnswerLook{1000};

// Sends one job to the printer. False, with the reason in error, when the
// printer is unknown or the bytes could not all be delivered.
bool send(const QString& printerName, const QByteArray& bytes, const QString& jobName, QString* error = nullptr);

// Writes the bytes to a device or file path in one job, done once a serial
// line has sent them: appended, so that a printer mapped to a file collects
// its jobs in order; created when missing. A port name (LPT1, COM2) stands
// for its device (PortNames); a plain file only inside the port output
// folder (PortTarget).
bool writeToPath(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Sends the bytes as a raw job to a CUPS queue. True once the scheduler has
// them whole, with or without its answer; false when it refused the job or
// did not take the document (the reason in error says when the scheduler
// could not be asked whether it did).
bool sendToQueue(const QString& queue, const QByteArray& bytes, const QString& jobName, QString* error = nullptr);

// Sends a drawn document as a PDF job to a CUPS queue, on the paper it was
// laid out on (portrait millimetres), which the queue then prints unscaled.
bool sendPdfToQueue(const QString& queue, const QByteArray& pdf, const QString& jobName, const QSizeF& paperMm,
                    QString* error = nullptr);

}  // namespace platform::RawPrintJob
