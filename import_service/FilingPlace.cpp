#include "FilingPlace.h"

#include <Clock.h>
#include <DiskRoom.h>
#include <FileIO.h>
#include <Paths.h>
#include <RegularFile.h>
#include <StagedFile.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace import_service::FilingPlace {
namespace {

// Any entry at the path, a link or a folder too, never what a link names.
bool taken(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void note(NotMoved* notMoved, int errorNumber, const QString& why = QString())
{
    if (notMoved)
        *notMoved = {errorNumber, why.isEmpty() ? QString::fromLocal8Bit(std::strerror(errorNumber)) : why};
}

}  // namespace

bool NotMoved::diskFull() const
{
    return platform::DiskRoom::writeErrorSaysFull(errorNumber);
}

QString freePath(const QString& folder, const QString& upperName, bool keepName)
{
    const QString own = platform::Paths::join(folder, upperName);
    if (keepName && !taken(own))
        return own;
    const QDateTime now = platform::Clock::now();
    for (int count = 1; count < 10000; ++count) {
        const QString path = platform::Paths::join(folder, PrintFileOrders::nameBeside(upperName, now, count));
        if (!taken(path))
            return path;
    }
    return {};
}

QString fileIntoLog(const QString& source, const QString& programFolder, const QString& upperName,
                    const ServiceLog& log, const QString& logType, qint64 maxBytes, const QString& chosen,
                    NotMoved* notMoved)
{
    const QString filed = !chosen.isEmpty() && !taken(chosen) ? chosen : freePath(PrintFileOrders::logFolder(programFolder), upperName, true);
    if (filed.isEmpty()) {
        note(notMoved, EEXIST);
        return {};
    }
    // A rename never replaces here: a file that took the name meanwhile
    // stays, and this one waits for the next try.
    if (!(platform::FileIO::renameNoReplace(source, filed) || moveByCopy(source, filed, maxBytes, notMoved)))
        return {};
    if (!filed.endsWith(u'/' + upperName))
        log.gridAndFile(logType, QStringLiteral("LOG資料夾已有同名出單檔, 另存為:") + filed);
    return filed;
}

QString fileOrderIntoLog(const QString& source, const QString& programFolder, const QString& upperName,
                         PrintFileOrders::Entry recorded, const ServiceLog& log, const QString& logType,
                         qint64 maxBytes, NotMoved* notMoved)
{
    const QString folder = PrintFileOrders::logFolder(programFolder);
    const QString chosen = recorded.filed.isEmpty() ? QString() : platform::Paths::join(folder, recorded.filed);
    const QString filed = fileIntoLog(source, programFolder, upperName, log, logType, maxBytes, chosen, notMoved);
    if (filed.isEmpty() || filed == chosen || recorded.order <= 0)
        return filed;
    // Its own ticket goes with its name.
    const QString name = QFileInfo(filed).fileName();
    if (recorded.ticket.isEmpty() || recorded.ticket == recorded.filed)
        recorded.ticket = name;
    recorded.filed = name;
    QString error;
    if (!PrintFileOrders::append(folder, recorded, error))
        log.gridAndFile(logType, QStringLiteral("無法寫入") + PrintFileOrders::pathIn(folder) + u'(' + error +
                                     QStringLiteral("):") + upperName);
    return filed;
}

bool moveByCopy(const QString& source, const QString& target, qint64 maxBytes, NotMoved* notMoved)
{
    platform::RegularFile::ReadResult read = platform::RegularFile::read(source, maxBytes);
    if (read.outcome != platform::RegularFile::Outcome::Read) {
        note(notMoved, 0, QStringLiteral("無法讀取") + source + u' ' + read.error);
        return false;
    }
    if (taken(target)) {
        note(notMoved, EEXIST);
        return false;
    }
    // The copy takes its name only once it is on the disk whole (a rename
    // whose folder could not be synced after it has moved it all the same),
    // and never over a file that took the name while it was written.
    platform::StagedFile copy(target);
    if (!copy.write(read.bytes) || (!copy.renameUnlessTaken() && taken(copy.temporaryPath()))) {
        note(notMoved, copy.errorNumber());
        return false;
    }
    if (::unlink(QFile::encodeName(source).constData()) != 0) {
        // Two copies would be two files of one order: the one in place stays.
        note(notMoved, errno);
        QFile::remove(target);
        return false;
    }
    return true;
}

}  // namespace import_service::FilingPlace
