#include "TestSupport.h"

#include <SettingsStore.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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
    ASSERT_TRUE(store::setRawValue(root, key, QStringLiteral("Blob"), QByteArray("\x00\x01\xFF", 3)));
    EXPECT_EQ(store::rawValue(root, QStringLiteral("software\\harbex"), QStringLiteral("count")), QVariant(5u));
    EXPECT_EQ(store::rawValue(root, key, QStringLiteral("Name")), QVariant(QStringLiteral("中文")));
    EXPECT_EQ(store::rawValue(root, key, QStringLiteral("Blob")), QVariant(QByteArray("\x00\x01\xFF", 3)));
    EXPECT_TRUE(store::removeRawValue(root, key, QStringLiteral("Count")));
    EXPECT_FALSE(store::rawValue(root, key, QStringLiteral("Count")).isValid());
}

// Two programs writing at once: every value of both arrives.
constexpr int kValuesPerWriter = 60;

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
    ASSERT_TRUE(store::save(QStringLiteral("ZAN"), QStringLiteral("A"), QStringLiteral("Start"), QStringLiteral("1")));
    std::vector<std::thread> children;
    int codes[2] = {-1, -1};
    for (int w = 0; w < 2; ++w)
        children.emplace_back([&, w] { codes[w] = testsupport::runChild(QStringLiteral("settings-writer"), {file, w ? QStringLiteral("B") : QStringLiteral("A")}); });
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
