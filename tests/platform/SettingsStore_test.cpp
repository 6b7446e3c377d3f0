/*
 * Exercises the settings store against a real file in a temporary folder and looks at that file's
 * mode and bytes from outside. The fixture names the file in ZAN_SETTINGS_FILE, inside a folder
 * that does not exist yet, and the store follows the variable as it stands at each call, so a test
 * can move to another file halfway. The tests go from addressing and typed values to permissions
 * and a link at the store's name. The last one starts two child processes that save into the same
 * file, then reads everything back in the parent.
 */
#include "TestSupport.h"

#include <SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace store = platform::SettingsStore;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = qgetenv("ZAN_SETTINGS_FILE");
        qputenv("ZAN_SETTINGS_FILE", dir.filePath(QStringLiteral("store/settings.ini")).toLocal8Bit());
    }
    void TearDown() override { qputenv("ZAN_SETTINGS_FILE", previous); }
    QTemporaryDir dir;
    QByteArray previous;
};

TEST_F(SettingsStoreTest, ValuesAreAddressedByApplicationSectionAndKeyWithoutRegardToCase)
{
    EXPECT_EQ(store::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1")), QString());
    EXPECT_EQ(store::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("d")),
              QStringLiteral("d"));

    ASSERT_TRUE(store::save(QStringLiteral("Harbex\\Vanlow"), QString(), QStringLiteral("chkPassiveMode"), QStringLiteral("Y")));
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("\\\\店內\\pos1")));
    EXPECT_EQ(store::read(QStringLiteral("HARBEX\\vanlow"), QString(), QStringLiteral("CHKPASSIVEMODE")), QStringLiteral("Y"));
    EXPECT_EQ(store::read(QStringLiteral("zan"), QStringLiteral("posmsg"), QStringLiteral("pos1")), QStringLiteral("\\\\店內\\pos1"));

    // Saving a null string stores an empty value and does not remove the entry: the read gives the
    // empty string instead of the default d, and the first remove still finds something to take
    // away.
    ASSERT_TRUE(store::save(QStringLiteral("zan"), QStringLiteral("posmsg"), QStringLiteral("pos1"), QString()));
    EXPECT_EQ(store::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("d")), QString());
    EXPECT_TRUE(store::remove(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1")));
    EXPECT_FALSE(store::remove(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1")));
}

TEST_F(SettingsStoreTest, RawValuesKeepTheirTypeAndKeysAreNeverCreatedByAValue)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    const QString key = QStringLiteral("Software\\Harbex");
    EXPECT_FALSE(store::setRawValue(root, key, QStringLiteral("Count"), QVariant(5u)));
    ASSERT_TRUE(store::createKey(root, key));
    ASSERT_TRUE(store::setRawValue(root, key, QStringLiteral("Count"), QVariant(5u)));
    ASSERT_TRUE(store::setRawValue(root, key, QStringLiteral("Name"), QStringLiteral("中文")));
    // The length is given because the first byte is zero and would otherwise end the data at once.
    ASSERT_TRUE(store::setRawValue(root, key, QStringLiteral("Blob"), QByteArray("\x00\x01\xFF", 3)));
    EXPECT_EQ(store::rawValue(root, QStringLiteral("software\\harbex"), QStringLiteral("count")), QVariant(5u));
    EXPECT_EQ(store::rawValue(root, key, QStringLiteral("Name")), QVariant(QStringLiteral("中文")));
    EXPECT_EQ(store::rawValue(root, key, QStringLiteral("Blob")), QVariant(QByteArray("\x00\x01\xFF", 3)));
    EXPECT_TRUE(store::removeRawValue(root, key, QStringLiteral("Count")));
    EXPECT_FALSE(store::rawValue(root, key, QStringLiteral("Count")).isValid());
}

// Follows links, and gives 0 on failure, which none of the modes expected here equals.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The file holds connection texts and the scrambled database password: only
// its owner may read it, from its first write on, after every rewrite (by
// rename) and also when an older program left it readable to all.
TEST_F(SettingsStoreTest, TheFileAndItsFolderAreTheOwnersOnly)
{
    // With this mask an ordinary mkdir and open commonly leave 0755 and 0644, so the 0700 and 0600
    // below must come from the store itself.
    const mode_t previousMask = ::umask(022);
    const QString file = dir.filePath(QStringLiteral("store/settings.ini"));
    ASSERT_TRUE(store::save(QStringLiteral("NR_VOX"), QStringLiteral("DBPWD"), QStringLiteral("ZANAP"), QStringLiteral("x")));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("store"))), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));

    ASSERT_TRUE(store::save(QStringLiteral("NR_VOX"), QStringLiteral("ADOCntStr"), QStringLiteral("ZANAP"), QStringLiteral("y")));
    ASSERT_TRUE(store::createKey(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Software\\Harbex")));
    EXPECT_EQ(modeOf(file), mode_t(0600)) << "after a rewrite by rename";

    // The mode is widened twice because removing and saving are separate ways to change the file,
    // and each has to narrow it again.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(store::remove(QStringLiteral("NR_VOX"), QStringLiteral("DBPWD"), QStringLiteral("ZANAP")));
    EXPECT_EQ(modeOf(file), mode_t(0600)) << "a file left readable to all";
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("1")));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(store::read(QStringLiteral("NR_VOX"), QStringLiteral("ADOCntStr"), QStringLiteral("ZANAP")), QStringLiteral("y"));

    // The folders it makes on the way are private too; one that exists
    // already (a shared temporary folder) is left as it is.
    qputenv("ZAN_SETTINGS_FILE", dir.filePath(QStringLiteral("config/zan-store/settings.ini")).toLocal8Bit());
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("1")));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("config"))), mode_t(0700));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("config/zan-store"))), mode_t(0700));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("config/zan-store/settings.ini"))), mode_t(0600));

    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0755), 0);
    qputenv("ZAN_SETTINGS_FILE", (shared + QStringLiteral("/settings.ini")).toLocal8Bit());
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("1")));
    EXPECT_EQ(modeOf(shared), mode_t(0755));
    EXPECT_EQ(modeOf(shared + QStringLiteral("/settings.ini")), mode_t(0600));
    ::umask(previousMask);
}

// A link at the store's name (put there by whoever could) never takes the
// programs' values: a change replaces the link by the store's own file,
// which keeps what the link showed, and the file it pointed at stays as it
// was.
TEST_F(SettingsStoreTest, AChangeReplacesALinkAtTheStoresName)
{
    const QString file = dir.filePath(QStringLiteral("store/settings.ini"));
    const QString victim = dir.filePath(QStringLiteral("victim.ini"));
    // Written in the store's own form, with application, section and key joined by backslashes, so
    // that a read through the link finds 7.
    const QByteArray victimBytes = "[Programs]\nHarbex\\UpdateVersions\\UPD=7\n";
    for (const bool removing : {false, true}) {
        SCOPED_TRACE(removing ? "a value removed" : "a value saved");
        // The second pass finds the store's own file left by the first; it has to go because
        // QFile::link does not replace an existing name.
        QFile::remove(file);
        QFile out(victim);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(victimBytes);
        out.close();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("store"))));
        ASSERT_TRUE(QFile::link(victim, file));

        if (removing)
            EXPECT_TRUE(store::remove(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"), QStringLiteral("UPD")));
        else
            ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS1"), QStringLiteral("1")));
        QFile check(victim);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), victimBytes);
        // Checked apart from the mode, since modeOf would follow a link to the victim.
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(modeOf(file), mode_t(0600));
        // What the link showed is carried over: after the save the 7 is still read beside the new
        // value, after the removal it is gone from the store while the victim keeps it.
        EXPECT_EQ(store::read(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"), QStringLiteral("UPD")),
                  removing ? QString() : QStringLiteral("7"));
    }
}

// Two programs writing at once: every value of both arrives.
constexpr int kValuesPerWriter = 60;

// Initialising this constant registers the routine before the tests run. The child gets the
// store's path and its section as arguments, saves K0 to K59 and stops with 1 at the first save
// that fails, so a code of 0 means that all 60 were reported as saved.
const bool writerRegistered = testsupport::registerChildRoutine(
    QStringLiteral("settings-writer"), [](const QStringList& arguments) {
        qputenv("ZAN_SETTINGS_FILE", arguments.value(0).toLocal8Bit());
        const QString writer = arguments.value(1);
        for (int i = 0; i < kValuesPerWriter; ++i)
            if (!store::save(QStringLiteral("ZAN"), writer, QStringLiteral("K%1").arg(i), QStringLiteral("值%1").arg(i)))
                return 1;
        return 0;
    });

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const QString file = QString::fromLocal8Bit(qgetenv("ZAN_SETTINGS_FILE"));
    // Makes the file before the children start, and leaves a value in the section of writer A that
    // their saves must not lose.
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("A"), QStringLiteral("Start"), QStringLiteral("1")));
    std::vector<std::thread> children;
    // Each thread writes only its own element and the codes are read after the joins, so no lock
    // is needed; -1 stays where no code arrived.
    int codes[2] = {-1, -1};
    // runChild returns the child's code and so holds its thread until the child ends; a thread for
    // each lets both write at once. w is copied because the loop goes on changing it.
    for (int w = 0; w < 2; ++w)
        children.emplace_back([&, w] { codes[w] = testsupport::runChild(QStringLiteral("settings-writer"), {file, w ? QStringLiteral("B") : QStringLiteral("A")}); });
    // Joined before an ASSERT can leave the test, as destroying a thread that is still joinable
    // ends the program.
    for (std::thread& child : children)
        child.join();
    ASSERT_EQ(codes[0], 0);
    ASSERT_EQ(codes[1], 0);
    for (const QString& writer : {QStringLiteral("A"), QStringLiteral("B")})
        for (int i = 0; i < kValuesPerWriter; ++i)
            EXPECT_EQ(store::read(QStringLiteral("ZAN"), writer, QStringLiteral("K%1").arg(i)), QStringLiteral("值%1").arg(i))
                << writer.toStdString() << i;
    EXPECT_EQ(store::read(QStringLiteral("ZAN"), QStringLiteral("A"), QStringLiteral("Start")), QStringLiteral("1"));
}

}  // namespace
