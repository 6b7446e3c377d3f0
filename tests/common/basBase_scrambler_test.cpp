// The password scrambler and its key setting.
#include "TestSupport.h"

#include <SettingsStore.h>
#include <basBase.h>

namespace {

using testsupport::ProgramFolderTest;

class Scrambler : public ProgramFolderTest {
protected:
    // A key saved by a test would outlive it and change the results of the others, which expect
    // the default.
    void TearDown() override
    {
        platform::SettingsStore::remove(QStringLiteral("NR_VOX"), QStringLiteral("Scrambler"), QStringLiteral("Key"));
        ProgramFolderTest::TearDown();
    }
};

TEST_F(Scrambler, EncodePwdWritesTheScrambledHex)
{
    // Each character is combined with a key character by exclusive or and written as four hex
    // digits, low byte first. "a" is 0x61 and "N" is 0x4E, which gives 0x2F and so 2F00.
    struct Case {
        QString password, stored;
    } cases[] = {
        {"abc", "2F0030003C00"},
        {"NR_VOX", "000000000000000000000000"},     // each character meets itself
        {"1234567", "7F0060006C0062007A006E007900"},  // the key starts over after six
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::EncodePwd(c.password), c.stored) << c.password.toStdString();
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(Scrambler, EncryptUndoesItself)
{
    // Applying the same key twice restores the text. The last text equals the key and scrambles to
    // six null characters, so the size check shows that these do not cut the result short.
    for (const QString& text : {QStringLiteral("secret"), QStringLiteral("a much longer password 123"),
                                QStringLiteral("中文密碼許功"), QStringLiteral("NR_VOX")}) {
        QString scrambled = basBase::Encrypt(text, QStringLiteral("NR_VOX"));
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_NE(scrambled, text);
        EXPECT_EQ(basBase::Encrypt(scrambled, QStringLiteral("NR_VOX")), text);
    }
    EXPECT_EQ(basBase::Encrypt(QStringLiteral("abc"), QStringLiteral("NR_VOX")),
              QString::fromLatin1("\x2F\x30\x3C"));
    // Empty text needs no key character, so even an empty key raises no message here.
    EXPECT_EQ(basBase::Encrypt(QString(), QString()), QString());
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(Scrambler, AnEmptyKeyShowsTheErrorBox)
{
    // With text to scramble, the empty key gives an empty result and one message.
    EXPECT_EQ(basBase::Encrypt(QStringLiteral("abc"), QString()), QString());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(Encrypt)")));
}

TEST_F(Scrambler, TheKeyIsASettingWithTheOldKeyAsDefault)
{
    EXPECT_EQ(basBase::ScramblerKey(), QStringLiteral("NR_VOX"));
    ASSERT_TRUE(platform::SettingsStore::save(QStringLiteral("NR_VOX"), QStringLiteral("Scrambler"),
                                              QStringLiteral("Key"), QStringLiteral("K")));
    EXPECT_EQ(basBase::ScramblerKey(), QStringLiteral("K"));
    // "a" ^ "K" = 0x2A
    EXPECT_EQ(basBase::EncodePwd(QStringLiteral("a")), QStringLiteral("2A00"));
    // An empty stored key counts as none, so the default returns and EncodePwd does not end up
    // with an empty key.
    ASSERT_TRUE(platform::SettingsStore::save(QStringLiteral("NR_VOX"), QStringLiteral("Scrambler"),
                                              QStringLiteral("Key"), QString()));
    EXPECT_EQ(basBase::ScramblerKey(), QStringLiteral("NR_VOX"));
}

}  // namespace
