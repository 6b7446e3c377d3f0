// The error handlers and the two logs of every program. Both logs are CP950
// text with CR LF line ends, only ever appended to (one write per entry, so
// entries never mix), and rolled over at start-up (Tolvix's activity log also
// while it runs); where the build keeps a margin on the disk, an entry that
// would eat into it is not written.
#include "basBase.h"

#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <FileIO.h>
#include <Prompts.h>
#include <WidgetText.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace basBase {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Appends a log entry; one that would leave the disk short of the build's
// margin is dropped (true: that is no failure of the log).
bool appendLogEntry(const QString& path, const QByteArray& bytes)
{
    if (!platform::DiskRoom::roomForFileIn(path, bytes.size(), gBuild.logKeepFreeBytes))
        return true;
    return platform::FileIO::appendBytes(path, bytes);
}

void appendErrorEntry(const QString& entryText)
{
    if (gErrFile.isEmpty())
        return;
    QString dateLine = platform::Clock::now().toString(QStringLiteral("'**記錄時間 - 'yy/MM/dd, HH:mm:ss "));
    appendLogEntry(gErrFile, platform::Cp950::encode(dateLine + kCrLf + entryText));
}

// A limit that is no number reads as 0, as the runtime's Val does.
qint64 limitBytesOf(const QVariant& limitKB)
{
    bool ok = false;
    double kb = limitKB.toString().trimmed().toDouble(&ok);
    return ok ? qint64(kb * 1024) : 0;
}

QString logBackup()
{
    return gBuild.keepLogBackup ? gLogFile + QStringLiteral(".Bak") : QString();
}

// A log kept under its limit while the program runs rolls over before the
// entry that would pass the limit, never after it: the entry is then the
// first line of the new log instead of leaving with the old one.
void rollLogBefore(qint64 entryBytes)
{
    RollOverFile(gLogFile, limitBytesOf(gBuild.logLimitKB) - entryBytes, logBackup());
}

void restoreMousePointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString currentEntryText(const QString& procName)
{
    platform::ErrorInfo error = platform::currentError();
    return ErrorEntryText(procName, error.number, error.description);
}

// The box of an error whose entry is in the error log already: a service
// running unattended does not copy it into its activity log.
platform::MessageRequest loggedBox(const QString& entry, int style)
{
    return platform::MessageRequest{.prompt = entry, .style = style, .title = QString(), .logged = true};
}

}  // namespace

QString ErrorEntryText(const QString& procName, long number, const QString& description)
{
    return QStringLiteral("處理程序: (") + procName + u')' + kCrLf +
           QStringLiteral("執行錯誤, 代碼: ") + QString::number(number) + kCrLf +
           QStringLiteral("訊息: ") + kCrLf +
           QStringLiteral("     ") + description + kCrLf + kCrLf;
}

void ShowError(const QString& procName)
{
    try {
        platform::Beep();
        QString entry = currentEntryText(procName);
        appendErrorEntry(entry);
        platform::MsgBox(loggedBox(entry, platform::vbExclamation));
        restoreMousePointer();
    } catch (...) {
    }
}

void LogError(const QString& procName)
{
    try {
        appendErrorEntry(currentEntryText(procName));
    } catch (...) {
    }
}

int ShowErrorAsk(const QString& procName)
{
    int answer = 0;
    try {
        platform::Beep();
        QString entry = currentEntryText(procName);
        appendErrorEntry(entry);
        // Yes and No: the callers go on only after a Yes.
        answer = platform::MsgBox(loggedBox(entry, platform::vbYesNo | platform::vbExclamation));
        restoreMousePointer();
    } catch (...) {
    }
    return answer;
}

void WriteLog(const QString& text)
{
    WriteLog(text, gLogFile);
}

void WriteLog(const QString& text, const QString& path)
{
    try {
        QString line = platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral(" => ") + text + kCrLf;
        const QByteArray entry = platform::Cp950::encode(line);
        if (gBuild.logLimitWhileRunning && path == gLogFile)
            rollLogBefore(entry.size());
        if (!appendLogEntry(path, entry))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    } catch (...) {
        LogError(QStringLiteral("WriteLog"));
    }
}

void WriteTEXT(const QString& text, const QString& path)
{
    try {
        if (!platform::FileIO::appendBytes(path, platform::Cp950::encode(text + kCrLf)))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    } catch (...) {
        LogError(QStringLiteral("WriteTEXT"));
    }
}

bool RollOverFile(const QString& file, qint64 limitBytes, const QString& backup)
{
    try {
        QFileInfo info(file);
        if (file.isEmpty() || !info.exists() || info.size() <= limitBytes)
            return true;
        // One rename replaces the old backup: the log is never gone before its
        // backup is in place, and stays where it is when that fails.
        if (!backup.isEmpty()) {
            if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()) != 0)
                throw platform::AppError(75, QStringLiteral("Path/File access error: ") + file + QStringLiteral(" -> ") +
                                                 backup + QStringLiteral(": ") +
                                                 QString::fromLocal8Bit(std::strerror(errno)));
        } else if (!QFile::remove(file)) {
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + file);
        }
        return true;
    } catch (...) {
        LogError(QStringLiteral("RollOverFile"));
        return false;
    }
}

void TrimErrFile(const QVariant& limitKB)
{
    RollOverFile(gErrFile, limitBytesOf(limitKB), QString());
}

void TrimLogFile(const QVariant& limitKB)
{
    RollOverFile(gLogFile, limitBytesOf(limitKB), logBackup());
}

void ClearFile(const QString& path)
{
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

void TxtSaveFile(const QString& path, QWidget* textBox)
{
    try {
        QFile file(path);
        QByteArray bytes = platform::Cp950::encode(platform::WidgetText::text(textBox));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    } catch (...) {
        ShowError(QStringLiteral("TxtSaveFile"));
    }
}

void TxtLoadFile(const QString& path, QWidget* textBox)
{
    try {
        QByteArray bytes;
        if (!platform::FileIO::readAll(path, bytes))
            throw platform::AppError(53, QStringLiteral("File not found: ") + path);
        platform::WidgetText::setText(textBox, platform::Cp950::decode(bytes));
    } catch (...) {
        ShowError(QStringLiteral("TxtLoadFile"));
    }
}

bool ReadLine(QIODevice& file, QByteArray& line)
{
    try {
        if (!file.isOpen() || !file.isReadable())
            throw platform::AppError(52, QStringLiteral("Bad file name or number"));
        if (file.atEnd())
            return false;
        QByteArray result;
        char c;
        while (file.getChar(&c)) {
            if (c == '\r') {
                char next;
                if (!file.getChar(&next))
                    break;              // a CR as the file's last byte ends the line
                if (next == '\n')
                    break;
                result.append(' ');     // a lone CR becomes a blank
                file.ungetChar(next);
                continue;
            }
            result.append(c == '\0' ? ' ' : c);
        }
        if (auto* device = qobject_cast<QFileDevice*>(&file); device && device->error() != QFileDevice::NoError)
            throw platform::AppError(57, QStringLiteral("Device I/O error"));
        line = result;
        return !result.isEmpty();
    } catch (...) {
        ShowError(QStringLiteral("ReadLine"));
        return false;
    }
}

void WriteStrCode(const QString& text, const QString& path)
{
    try {
        QByteArray bytes;
        for (QChar unit : text)
            bytes.append(char(unit.unicode() & 0xFF)).append(char(unit.unicode() >> 8));
        bytes.append('\r').append('\n');
        if (!platform::FileIO::appendBytes(path, bytes))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    } catch (...) {
        ShowError(QStringLiteral("basBase_WriteStrCode"));
    }
}

}  // namespace basBase
