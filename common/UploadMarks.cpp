// The marks of begun uploads in their file: one line a mark, "<key>
// <device> <inode> <size> <modified ns> <server size before> <delivered>",
// the key the hex SHA-256 of the upload's folder, name and remote folder,
// delivered 1 once the server answered the delivery (a line of an earlier
// version, without it, reads as not delivered).
#include "UploadMarks.h"

#include <FileIO.h>
#include <Paths.h>
#include <RegularFile.h>

#include <QCryptographicHash>
#include <QList>

#include <algorithm>

namespace {

constexpr qint64 kLongestMarksFile = 16 * 1024 * 1024;
constexpr int kFields = 7;
constexpr int kFieldsBeforeDelivery = 6;

}  // namespace

QString UploadMarks::filePath()
{
    return platform::Paths::join(platform::Paths::programFolder(),
                                 u'.' + platform::Paths::programName() + QStringLiteral(".sending"));
}

QByteArray UploadMarks::keyOf(const QString& source, const QString& name, const QString& target)
{
    const QByteArray text = (source + u'\0' + name + u'\0' + target).toUtf8();
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

UploadMarks::Mark UploadMarks::markOf(const struct stat& file)
{
    Mark mark;
    mark.device = file.st_dev;
    mark.inode = file.st_ino;
    mark.size = qint64(file.st_size);
    mark.modifiedNs = qint64(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec;
    return mark;
}

void UploadMarks::load()
{
    marks_.clear();
    const platform::RegularFile::ReadResult read =
        platform::RegularFile::read(filePath(), kLongestMarksFile, platform::RegularFile::OpenElsewhere::Read);
    if (read.outcome != platform::RegularFile::Outcome::Read)
        return;
    for (const QByteArray& line : read.bytes.split('\n')) {
        QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == kFieldsBeforeDelivery)
            fields.append("0");
        if (fields.size() != kFields)
            continue;
        Mark mark;
        bool ok[kFields - 1] = {};
        mark.device = dev_t(fields[1].toULongLong(&ok[0]));
        mark.inode = ino_t(fields[2].toULongLong(&ok[1]));
        mark.size = fields[3].toLongLong(&ok[2]);
        mark.modifiedNs = fields[4].toLongLong(&ok[3]);
        mark.serverSizeBefore = fields[5].toLongLong(&ok[4]);
        mark.delivered = fields[6].toInt(&ok[5]) == 1;
        if (std::all_of(std::begin(ok), std::end(ok), [](bool each) { return each; }))
            marks_.insert(fields[0], mark);
    }
}

const UploadMarks::Mark* UploadMarks::markOfThisFile(const QByteArray& key, const struct stat& file) const
{
    const auto found = marks_.constFind(key);
    if (found == marks_.cend())
        return nullptr;
    const Mark now = markOf(file);
    if (found->device != now.device || found->inode != now.inode || found->size != now.size ||
        found->modifiedNs != now.modifiedNs)
        return nullptr;
    return &found.value();
}

bool UploadMarks::sizeBefore(const QByteArray& key, const struct stat& file, qint64& size) const
{
    const Mark* mark = markOfThisFile(key, file);
    if (mark)
        size = mark->serverSizeBefore;
    return mark != nullptr;
}

bool UploadMarks::recordedDelivered(const QByteArray& key, const struct stat& file) const
{
    const Mark* mark = markOfThisFile(key, file);
    return mark && mark->delivered;
}

// What the server held before the first try of this very file is the
// proof; a later try that could not ask (the server away) keeps it.
bool UploadMarks::begin(const QByteArray& key, const struct stat& file, qint64 serverSizeBefore)
{
    qint64 earlier = kSizeUnknown;
    Mark mark = markOf(file);
    mark.serverSizeBefore =
        sizeBefore(key, file, earlier) && earlier != kSizeUnknown ? earlier : serverSizeBefore;
    marks_.insert(key, mark);
    return save();
}

bool UploadMarks::delivered(const QByteArray& key)
{
    const auto found = marks_.find(key);
    if (found == marks_.end())
        return false;
    found->delivered = true;
    return save();
}

void UploadMarks::end(const QByteArray& key)
{
    if (marks_.remove(key) > 0)
        save();
}

void UploadMarks::keepOnly(const QSet<QByteArray>& keys)
{
    const qsizetype before = marks_.size();
    marks_.removeIf([&keys](const auto& mark) { return !keys.contains(mark.key()); });
    if (marks_.size() != before)
        save();
}

bool UploadMarks::save() const
{
    QByteArray text;
    for (auto mark = marks_.cbegin(); mark != marks_.cend(); ++mark) {
        text += mark.key() + ' ' + QByteArray::number(quint64(mark->device)) + ' ' +
                QByteArray::number(quint64(mark->inode)) + ' ' + QByteArray::number(mark->size) + ' ' +
                QByteArray::number(mark->modifiedNs) + ' ' + QByteArray::number(mark->serverSizeBefore) + ' ' +
                (mark->delivered ? '1' : '0') + '\n';
    }
    return platform::FileIO::replaceContents(filePath(), text, platform::FileIO::PrivateMode);
}

bool UploadMarks::deliveredBefore(const QByteArray& key, const struct stat& file, qint64 serverSizeNow) const
{
    const Mark* mark = markOfThisFile(key, file);
    if (!mark)
        return false;
    return mark->serverSizeBefore != kSizeUnknown && mark->serverSizeBefore != qint64(file.st_size) &&
           serverSizeNow == qint64(file.st_size);
}
