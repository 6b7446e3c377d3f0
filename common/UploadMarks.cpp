// The marks of begun uploads in their file: one line a mark, "<key>
// <device> <inode> <size> <modified ns> <server size before> <step>
// <folder> <name> <place> <refusals> <shown>", the key the hex SHA-256 of
// the upload's folder, name and remote folder, the server size before -2
// (a field earlier versions kept the name's size on the server in before
// the first try; -2, "not known", is what they take for no proof), the
// step 0 while the upload is under way, 1 once the server answered the
// delivery, S and the temporary name in hex while a copy is stored under
// it, R and that name once its rename was asked, T and that name once the
// server took the rename up (350 to RNFR), O and the file's own name while
// it is stored under it, the folder, the name and the folder's place on
// its file system in hex (UTF-8), the refusals of RNFR of the copy
// ("<cycles>:<run>:<steady ms>"; an earlier version's moment of the first
// refusal, milliseconds since the epoch, reads as one cycle of a run
// before), and L where the folder's listing showed the copy after its
// store ("-" otherwise). A line of an earlier version has no such shown
// field, nor refusals, nor, earlier still, a place (its file is known by
// device and inode), older still neither folder nor name (it stays until
// its file is filed away or sent again), nor, older still, a step (it
// reads as under way). A copy left in a server folder is a line "copy
// <folder in hex> <copy in hex> <refusals of its removal>", which earlier
// versions pass over.
#include "UploadMarks.h"

#include <FileIO.h>
#include <FolderHandle.h>
#include <Paths.h>
#include <RegularFile.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kLongestMarksFile = 16 * 1024 * 1024;
constexpr int kFields = 12;
constexpr int kFieldsBeforeShown = 11;
constexpr int kFieldsBeforeRefusal = 10;
constexpr int kFieldsBeforePlace = 9;
constexpr int kFieldsBeforeFolder = 7;
constexpr int kFieldsBeforeDelivery = 6;
constexpr int kNumbers = 5;  // device, inode, size, modified ns, server size before
// What the field of the server's size before says: not known.
constexpr QByteArrayView kNoSizeBefore = "-2";

using Stage = UploadMarks::EarlierCopy::Stage;

constexpr QByteArrayView kLeftoverLine = "copy";

QByteArray stageLetter(Stage stage)
{
    switch (stage) {
    case Stage::Storing:
        return "S";
    case Stage::RenameAsked:
        return "R";
    case Stage::RenameTakenUp:
        return "T";
    case Stage::UnderOwnName:
        break;
    }
    return "O";
}

std::optional<Stage> stageOf(const QByteArray& letter)
{
    for (const Stage stage : {Stage::Storing, Stage::RenameAsked, Stage::RenameTakenUp, Stage::UnderOwnName})
        if (stageLetter(stage) == letter)
            return stage;
    return std::nullopt;
}

// The refusals field: "<cycles>:<run>:<steady ms>", or an earlier
// version's moment of the first refusal (a number above 0: one cycle of a
// run before this one's kind met it).
platform::FtpClient::RenameRefusals refusalsOf(const QByteArray& field)
{
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() == 3)
        return {parts[0].toInt(), parts[1], parts[2].toLongLong()};
    return field.toLongLong() > 0 ? platform::FtpClient::RenameRefusals{1, QByteArray(), 0}
                                  : platform::FtpClient::RenameRefusals{};
}

QByteArray refusalsField(const platform::FtpClient::RenameRefusals& refusals)
{
    return QByteArray::number(refusals.cycles) + ':' + refusals.run + ':' + QByteArray::number(refusals.sinceSteadyMs);
}

}  // namespace

QString UploadMarks::filePath()
{
    return platform::Paths::join(platform::Paths::programFolder(),
                                 u'.' + platform::Paths::programName() + QStringLiteral(".sending"));
}

QString UploadMarks::notWrittenText()
{
    return QStringLiteral("無法寫入上傳記錄,留待下次傳送:") + filePath();
}

QByteArray UploadMarks::Upload::key() const
{
    const QByteArray text = (folder + u'\0' + name + u'\0' + target).toUtf8();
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
    if (unwritten_ && !save())
        return;
    marks_.clear();
    leftovers_.clear();
    const platform::RegularFile::ReadResult read =
        platform::RegularFile::read(filePath(), kLongestMarksFile, platform::RegularFile::OpenElsewhere::Read);
    if (read.outcome != platform::RegularFile::Outcome::Read)
        return;
    for (const QByteArray& line : read.bytes.split('\n')) {
        QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 4 && fields[0] == kLeftoverLine) {
            leftovers_.append({QString::fromUtf8(QByteArray::fromHex(fields[1])), QByteArray::fromHex(fields[2]),
                               fields[3].toInt()});
            continue;
        }
        if (fields.size() == kFieldsBeforeDelivery)
            fields.append("0");
        if (fields.size() == kFieldsBeforeFolder)
            fields << QByteArray() << QByteArray();
        if (fields.size() == kFieldsBeforePlace)
            fields << QByteArray();
        if (fields.size() == kFieldsBeforeRefusal)
            fields << "0";
        if (fields.size() == kFieldsBeforeShown)
            fields << "-";
        if (fields.size() != kFields)
            continue;
        Mark mark;
        bool ok[kNumbers] = {};
        mark.device = dev_t(fields[1].toULongLong(&ok[0]));
        mark.inode = ino_t(fields[2].toULongLong(&ok[1]));
        mark.size = fields[3].toLongLong(&ok[2]);
        mark.modifiedNs = fields[4].toLongLong(&ok[3]);
        fields[5].toLongLong(&ok[4]);  // the server's size before: no proof, read only to know the line whole
        const QByteArray& step = fields[6];
        mark.delivered = step == "1";
        if (const auto stage = stageOf(step.left(1)); stage && step.size() > 1)
            mark.copy = {QByteArray::fromHex(step.mid(1)), *stage};
        mark.folder = QString::fromUtf8(QByteArray::fromHex(fields[7]));
        mark.name = QString::fromUtf8(QByteArray::fromHex(fields[8]));
        mark.place = QString::fromUtf8(QByteArray::fromHex(fields[9]));
        if (!mark.copy.temporaryName.isEmpty()) {
            mark.copy.refusals = refusalsOf(fields[10]);
            mark.copy.listedAfterStore = fields[11] == "L";
        }
        if (std::all_of(std::begin(ok), std::end(ok), [](bool each) { return each; }))
            marks_.insert(fields[0], mark);
    }
}

// The file is known by its folder's place, its name (in the key), size and
// modification time: a share mounted again under another device number
// holds it still. Where either place is not told (a mark of an earlier
// version), by its device and inode.
const UploadMarks::Mark* UploadMarks::markOfThisFile(const Upload& upload, const struct stat& file) const
{
    const auto found = marks_.constFind(upload.key());
    if (found == marks_.cend())
        return nullptr;
    const Mark now = markOf(file);
    const bool byPlace = !found->place.isEmpty() && !upload.place.isEmpty();
    const bool sameFile = byPlace ? found->place == upload.place
                                  : found->device == now.device && found->inode == now.inode;
    if (!sameFile || found->size != now.size || found->modifiedNs != now.modifiedNs)
        return nullptr;
    return &found.value();
}

bool UploadMarks::recordedDelivered(const Upload& upload, const struct stat& file) const
{
    const Mark* mark = markOfThisFile(upload, file);
    return mark && mark->delivered;
}

UploadMarks::EarlierCopy UploadMarks::earlierCopy(const Upload& upload, const struct stat& file) const
{
    const Mark* mark = markOfThisFile(upload, file);
    return mark ? mark->copy : leftOverCopy(upload);
}

// What a try of an earlier version of the file (it changed since) left on
// the server: nothing of it is this file's delivery. A copy goes as a copy
// whose store was under way would; a store under the file's own name is
// done again with this version (what lies under the name says nothing of
// it).
UploadMarks::EarlierCopy UploadMarks::leftOverCopy(const Upload& upload) const
{
    const auto found = marks_.constFind(upload.key());
    if (found == marks_.cend() || found->copy.temporaryName.isEmpty())
        return {};
    EarlierCopy copy{found->copy.temporaryName, EarlierCopy::Stage::Storing};
    if (found->copy.stage == EarlierCopy::Stage::UnderOwnName) {
        copy.stage = EarlierCopy::Stage::UnderOwnName;
        copy.earlierVersion = true;
    }
    return copy;
}

// A copy an earlier try left on the server stays to be taken up.
bool UploadMarks::begin(const Upload& upload, const struct stat& file)
{
    const Mark* earlier = markOfThisFile(upload, file);
    Mark mark = markOf(file);
    mark.copy = earlier ? earlier->copy : leftOverCopy(upload);
    mark.folder = upload.folder;
    mark.name = upload.name;
    mark.place = upload.place;
    return recordBefore(upload.key(), mark);
}

void UploadMarks::recordSteps(const Upload& upload, basFTP::UploadHooks& hooks)
{
    hooks.recordCopy = [this, upload](const EarlierCopy& copy) { return recordCopy(upload, copy); };
    hooks.renameRefused = [this, upload](const EarlierCopy& copy) { recordRefusal(upload, copy); };
    hooks.leftovers = leftoversIn(upload.target);
    hooks.copyLeft = [this, upload](const QByteArray& copy) { return copyLeft(upload.target, copy); };
    hooks.copyGone = [this, upload](const QByteArray& copy) { copyGone(upload.target, copy); };
    hooks.copyStays = [this, upload](const QByteArray& copy) { return copyStays(upload.target, copy); };
}

QList<QByteArray> UploadMarks::leftoversIn(const QString& target) const
{
    QList<QByteArray> copies;
    for (const Leftover& leftover : leftovers_)
        if (leftover.target == target)
            copies.append(leftover.copy);
    return copies;
}

bool UploadMarks::copyLeft(const QString& target, const QByteArray& copy)
{
    return changeBefore([&] {
        if (!leftoversIn(target).contains(copy))
            leftovers_.append({target, copy, 0});
    });
}

void UploadMarks::copyGone(const QString& target, const QByteArray& copy)
{
    if (leftovers_.removeIf([&](const Leftover& leftover) { return leftover.is(target, copy); }) > 0)
        save();
}

bool UploadMarks::copyStays(const QString& target, const QByteArray& copy)
{
    bool stays = true;
    for (Leftover& leftover : leftovers_)
        if (leftover.is(target, copy))
            stays = ++leftover.refused < kLeftoverTries;
    if (!stays)
        copyGone(target, copy);
    else
        save();
    return stays;
}

bool UploadMarks::underOwnNameUnderWay() const
{
    return std::any_of(marks_.cbegin(), marks_.cend(), [](const Mark& mark) {
        return !mark.delivered && mark.copy.stage == EarlierCopy::Stage::UnderOwnName &&
               !mark.copy.temporaryName.isEmpty();
    });
}

// What a run killed while it rewrote the marks left beside them (the
// rewrite's own file, ".<program>.sending.XXXXXX"): this user's regular
// files of that form in the program folder.
void UploadMarks::removeLeftovers()
{
    const QFileInfo marks(filePath());
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(marks.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const platform::FolderHandle folder(marks.path());
    if (!folder.isOpen())
        return;
    for (const QString& name : folder.entryNames()) {
        struct stat info {};
        if (leftover.match(name).hasMatch() && folder.entryInfo(name, info) && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            folder.removeEntry(name);
    }
}

bool UploadMarks::recordCopy(const Upload& upload, const EarlierCopy& copy)
{
    const auto found = marks_.constFind(upload.key());
    if (found == marks_.cend())
        return false;
    Mark mark = found.value();
    mark.copy = copy;
    return recordBefore(upload.key(), mark);
}

// Written where it can be; memory keeps it all the same, as a delivery's
// record: no step waits on it.
void UploadMarks::recordRefusal(const Upload& upload, const EarlierCopy& copy)
{
    const auto found = marks_.find(upload.key());
    if (found == marks_.end() || found->copy.temporaryName != copy.temporaryName)
        return;
    found->copy.refusals = copy.refusals;
    save();
}

// A step about to be taken is written first; where it cannot be, it is not
// taken, and memory holds what it held before: a later look must not take
// a step never taken (the server's 350) for proof.
bool UploadMarks::recordBefore(const QByteArray& key, const Mark& mark)
{
    return changeBefore([&] { marks_.insert(key, mark); });
}

bool UploadMarks::changeBefore(const std::function<void()>& change)
{
    const QMap<QByteArray, Mark> marksBefore = marks_;
    const QList<Leftover> leftoversBefore = leftovers_;
    const bool unwrittenBefore = unwritten_;
    change();
    if (save())
        return true;
    marks_ = marksBefore;
    leftovers_ = leftoversBefore;
    unwritten_ = unwrittenBefore;
    return false;
}

bool UploadMarks::delivered(const Upload& upload)
{
    const auto found = marks_.find(upload.key());
    if (found == marks_.end())
        return false;
    found->delivered = true;
    found->copy = {};
    return save();
}

void UploadMarks::end(const Upload& upload)
{
    if (marks_.remove(upload.key()) > 0)
        save();
}

void UploadMarks::forgetGoneFrom(const QString& folder, const QString& place, dev_t device,
                                 const std::function<bool(const QString& name)>& isGone)
{
    const qsizetype before = marks_.size();
    marks_.removeIf([&](const auto& mark) {
        const bool there = !mark->place.isEmpty() && !place.isEmpty() ? mark->place == place : mark->device == device;
        return !mark->folder.isEmpty() && mark->folder == folder && there && isGone(mark->name);
    });
    if (marks_.size() != before)
        save();
}

bool UploadMarks::save()
{
    QByteArray text;
    for (auto mark = marks_.cbegin(); mark != marks_.cend(); ++mark) {
        const QByteArray step = mark->delivered                    ? QByteArray("1")
                                : mark->copy.temporaryName.isEmpty() ? QByteArray("0")
                                : stageLetter(mark->copy.stage) + mark->copy.temporaryName.toHex();
        text += mark.key() + ' ' + QByteArray::number(quint64(mark->device)) + ' ' +
                QByteArray::number(quint64(mark->inode)) + ' ' + QByteArray::number(mark->size) + ' ' +
                QByteArray::number(mark->modifiedNs) + ' ' + kNoSizeBefore.toByteArray() + ' ' + step +
                ' ' + mark->folder.toUtf8().toHex() + ' ' + mark->name.toUtf8().toHex() + ' ' +
                mark->place.toUtf8().toHex() + ' ' + refusalsField(mark->copy.refusals) + ' ' +
                (mark->copy.listedAfterStore ? "L" : "-") + '\n';
    }
    for (const Leftover& leftover : std::as_const(leftovers_))
        text += kLeftoverLine.toByteArray() + ' ' + leftover.target.toUtf8().toHex() + ' ' + leftover.copy.toHex() +
                ' ' + QByteArray::number(leftover.refused) + '\n';
    unwritten_ = !platform::FileIO::replaceContents(filePath(), text, platform::FileIO::PrivateMode);
    return !unwritten_;
}
