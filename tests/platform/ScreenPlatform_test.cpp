// The runtime folder the programs give Qt before their application is made
// when no login named one: <temporary folder>/runtime-<user>, the user's own
// with mode 0700, and never a name there that is anything else (a link, a
// file, another account's folder), which gets a new private folder beside
// it and is itself left as it was.
#include <ScreenPlatform.h>

#include "OtherAccount.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ScreenPlatform::choosePrivateRuntimeFolder;

// An environment variable set for one test and put back after it.
class EnvironmentValue {
public:
    // A null value unsets the variable, while an empty one that is not null sets it to nothing.
    // The members take the old state before the body changes it. The name is kept as a pointer, so
    // it must outlive the object, as a literal does.
    EnvironmentValue(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

// Falls back to the number of the user id when the password database gives no entry. The result
// has to match the name the tested function builds, or usual() points elsewhere.
QString userName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

struct Entry {
    bool exists = false;
    bool isLink = false;
    bool isFolder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

// lstat looks at the name itself, so a link is reported as a link and not as its target. The mask
// drops the file type and keeps the mode bits: 040700 becomes 0700. On failure the defaults say
// that nothing is there.
Entry entryAt(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, S_ISLNK(info.st_mode), S_ISDIR(info.st_mode), info.st_uid, mode_t(info.st_mode & 07777)};
}

// The order of the members matters. Both folders are made before TMPDIR changes, so elsewhere lies
// outside temporary, and temporaryFolder needs the path of temporary. Destruction runs backwards:
// the environment is put back before the folders are removed.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    QString usual() const { return temporary.filePath(QStringLiteral("runtime-") + userName()); }

    QTemporaryDir temporary;
    QTemporaryDir elsewhere;
    EnvironmentValue temporaryFolder{"TMPDIR", QFile::encodeName(temporary.path())};
    EnvironmentValue unset{"XDG_RUNTIME_DIR", QByteArray()};
};

TEST_F(RuntimeFolder, WithoutOneNamedTheUsersOwnPrivateFolderIsNamedAndNothingElseIsTaken)
{
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    auto folderWithMode = [](const QString& path, mode_t mode) {
        // chmod sets the exact mode, since the umask may cut what mkdir asks for.
        return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    struct Case {
        const char* name;
        std::function<bool()> layUsual;  // what lies at the usual name first
        bool needsRoot;
        bool usualTaken;
        QString leftAt;  // when not taken: what lay there, left with its mode
        mode_t leftMode;
    } const cases[] = {
        {"nothing there", [] { return true; }, false, true, {}, 0},
        {"the user's folder open to others", [&] { return folderWithMode(usual(), 0755); }, false, true, {}, 0},
        {"the user's private folder", [&] { return folderWithMode(usual(), 0700); }, false, true, {}, 0},
        {"a link to a folder open to all", [&] { return folderWithMode(target, 0777) && QFile::link(target, usual()); },
         false, false, target, 0777},
        {"a file",
         [&] {
             QFile file(usual());
             return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
         },
         false, false, usual(), 0600},
        {"another account's folder",
         [&] {
             return folderWithMode(usual(), 0700) && ::chown(QFile::encodeName(usual()).constData(), 65534, 65534) == 0;
         },
         true, false, usual(), 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testsupport::OtherAccount::canBePlayed()) {
            std::printf("%s: skipped, %s\n", c.name, qPrintable(testsupport::OtherAccount::skipReason()));
            continue;
        }
        // The choice of the case before is still in the variable, and with a value there the
        // function returns an empty string and chooses nothing.
        qunsetenv("XDG_RUNTIME_DIR");
        // These two calls clear the usual name: the first a folder, the second a file or a link.
        QDir(usual()).removeRecursively();
        QFile::remove(usual());
        QDir(target).removeRecursively();
        ASSERT_TRUE(c.layUsual());

        const QString chosen = choosePrivateRuntimeFolder();
        ASSERT_FALSE(chosen.isEmpty());
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), chosen);
        const Entry folder = entryAt(chosen);
        EXPECT_TRUE(folder.isFolder && !folder.isLink);
        EXPECT_EQ(folder.owner, ::geteuid());
        EXPECT_EQ(folder.mode, mode_t(0700));
        // For the folder that lay there with 0755 this means it was taken and narrowed to 0700 in
        // place.
        if (c.usualTaken) {
            EXPECT_EQ(chosen, usual());
            continue;
        }
        EXPECT_EQ(QFileInfo(chosen).path(), temporary.path()) << "beside it, in the temporary folder";
        EXPECT_TRUE(QFileInfo(chosen).fileName().startsWith(QStringLiteral("runtime-") + userName() + u'-'))
            << chosen.toStdString();
        // For the link this looks at the target, where 0777 shows that no mode change went through
        // the link.
        EXPECT_EQ(entryAt(c.leftAt).mode, c.leftMode) << "what lay there is left as it was";
        qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(choosePrivateRuntimeFolder(), chosen) << "the next start takes the same folder";
        // Otherwise the next case could find this folder beside the usual name and take it again.
        QDir(chosen).removeRecursively();
    }
}

TEST_F(RuntimeFolder, OneNamedAlreadyIsLeftToQt)
{
    // The folder is named but never made, so the checks below show that the function neither
    // creates it nor falls back to the usual one.
    const QString named = elsewhere.filePath(QStringLiteral("session"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(named));
    EXPECT_EQ(choosePrivateRuntimeFolder(), QString());
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), named);
    EXPECT_FALSE(QFileInfo::exists(named));
    EXPECT_FALSE(QFileInfo::exists(usual()));
}

}  // namespace
