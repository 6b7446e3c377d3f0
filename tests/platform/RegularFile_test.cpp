// Reading a file from a shared folder without trusting its name.
#include <RegularFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using platform::RegularFile::Outcome;

class RegularFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    // The QFile closes as it goes out of scope, so the bytes are written out and no writer is left
    // when a test reads the file. A failed ASSERT leaves only this helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir folder;
};

TEST_F(RegularFileTest, OnlyAWholeRegularFileWithinTheLimitIsRead)
{
    write(QStringLiteral("plain"), "P01\r\n");
    // One byte over the limit of 10 that the loop passes, while the five bytes of plain fit.
    write(QStringLiteral("large"), QByteArray(11, 'x'));
    // The link points at a file that reads well by its own name, so NotRegular can only come from
    // judging the link itself.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("plain")), path(QStringLiteral("link"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    // No writer ever opens the pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    const struct {
        const char* name;
        Outcome outcome;
    } cases[] = {
        {"plain", Outcome::Read},      {"large", Outcome::TooLarge},    {"link", Outcome::NotRegular},
        {"folder", Outcome::NotRegular}, {"pipe", Outcome::NotRegular}, {"missing", Outcome::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = platform::RegularFile::read(path(QString::fromUtf8(c.name)), 10);
        EXPECT_EQ(result.outcome, c.outcome);
        // A refused file must hand back no bytes at all, not the first ten of the large one.
        EXPECT_EQ(result.bytes, c.outcome == Outcome::Read ? QByteArray("P01\r\n") : QByteArray());
    }
}

TEST_F(RegularFileTest, AFileAnotherWriterHoldsOpenIsInUse)
{
    write(QStringLiteral("written"), "P01\r\n");
    QFile writer(path(QStringLiteral("written")));
    ASSERT_TRUE(writer.open(QIODevice::Append));
    auto held = platform::RegularFile::read(path(QStringLiteral("written")), 100);
    // Without leases the open writer goes unnoticed and the read succeeds, so the test can show
    // nothing here.
    if (held.outcome == Outcome::Read)
        GTEST_SKIP() << "this file system offers no leases";
    EXPECT_EQ(held.outcome, Outcome::InUse);
    writer.close();
    EXPECT_EQ(platform::RegularFile::read(path(QStringLiteral("written")), 100).outcome, Outcome::Read);
}

// Only a writer counts: a reader of the file, or the file closed, leaves it
// free; a writer of this process or another is seen.
TEST_F(RegularFileTest, WritersOfAFileAreSeen)
{
    using platform::RegularFile::Writers;
    const QString name = path(QStringLiteral("order"));
    write(QStringLiteral("order"), "P01\r\n");
    EXPECT_EQ(platform::RegularFile::writersOf(name), Writers::None);
    {
        QFile reader(name);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        EXPECT_EQ(platform::RegularFile::writersOf(name), Writers::None);
    }
    QFile writer(name);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    EXPECT_EQ(platform::RegularFile::writersOf(name), Writers::Some);
    writer.close();
    EXPECT_EQ(platform::RegularFile::writersOf(name), Writers::None);
    // A missing file is Unknown, not None, so a caller can tell it from one that is free.
    EXPECT_EQ(platform::RegularFile::writersOf(path(QStringLiteral("missing"))), Writers::Unknown);
}

}  // namespace
