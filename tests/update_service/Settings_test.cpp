// Tolvix.INI as the update service reads it at start, the interval rules,
// the transfer-rule file and the comma text it and the cycle lists are
// written in.
#include "CycleFixture.h"

#include <CommaText.h>
#include <Cp950.h>
#include <ServiceSettings.h>
#include <TransferRules.h>
#include <basBase.h>

namespace {

using update_service::TransferRule;
using update_service::TransferRules;

// Adds nothing of its own: the tests work through the inherited helpers, writing a file by its
// bare name and reading it back through path() or basBase::gIniFile.
class TolvixSettings : public testsupport::UpdateServiceTest {};

// The same text goes through two functions that differ only when no usable interval comes out:
// intervalSeconds then gives 0, while startIntervalSeconds puts the default of 300 in its place.
TEST_F(TolvixSettings, TheIntervalReadsAsWholeSecondsAndNeverWraps)
{
    // "45s" counts by its leading number, and "1.5" rounds up to 2. The twenty nines exceed a
    // qint64 but still fit a double, so they are held at the longest interval. "1e400" fits not
    // even a double and counts as no number: 0 entered, 300 at start, not the longest interval.
    struct Case {
        const char* text;
        qint64 atStart;
        qint64 entered;
    } cases[] = {
        {"0", 300, 0},
        {"", 300, 0},
        {"abc", 300, 0},
        {"45", 45, 45},
        {"45s", 45, 45},
        {"1.5", 2, 2},
        {"-5", 300, 0},
        {"32768", 32768, 32768},
        {"99999999999999999999", update_service::kLongestIntervalSeconds, update_service::kLongestIntervalSeconds},
        {"1e400", 300, 0},
        {"-1e400", 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(update_service::startIntervalSeconds(QString::fromLatin1(c.text)), c.atStart);
        EXPECT_EQ(update_service::intervalSeconds(QString::fromLatin1(c.text)), c.entered);
    }
}

// Section and flag values are written in lower or mixed case here ([Param], y), so the reading
// must not depend on case.
TEST_F(TolvixSettings, TolvixIniIsReadWithTheProgramsOwnRules)
{
    writeBytes(QStringLiteral("Tolvix.INI"),
               platform::Cp950::encode(QStringLiteral("[Param]\r\nFTPHost=") + QString(200, u'h') +
                                       QStringLiteral("\r\nFTPUser=store01\r\nFTPPwd=pw\r\nPassiveMode=y\r\n"
                                                      "HideForm=y\r\nMinCheckTime=abc\r\nBackupDir=/srv/bak\r\n"
                                                      "UpdatePublicKey=keys/hq.pem\r\n")));
    const update_service::ServiceSettings s = update_service::ServiceSettings::read(basBase::gIniFile);
    // The 200 characters written are cut to the first 127.
    EXPECT_EQ(s.ftpHost, QString(127, u'h'));
    EXPECT_EQ(s.ftpUser, QStringLiteral("store01"));
    EXPECT_EQ(s.ftpPassword, QStringLiteral("pw"));
    EXPECT_TRUE(s.passiveMode);
    EXPECT_TRUE(s.hideForm);
    EXPECT_EQ(s.checkSeconds, 300);
    EXPECT_EQ(s.backupDir, QStringLiteral("/srv/bak"));
    // A relative key path is resolved against the program's folder, unlike the absolute BackupDir
    // above, which comes back as written.
    EXPECT_EQ(s.updatePublicKey, path(QStringLiteral("keys/hq.pem")));

    EXPECT_EQ(s.notices, QStringList()) << "no number at all is no number out of range";

    // A file that does not exist gives empty settings and no failure. The key path must stay empty
    // too: joined to the folder regardless, it would look like a configured key.
    const update_service::ServiceSettings none = update_service::ServiceSettings::read(path(QStringLiteral("none.ini")));
    EXPECT_EQ(none.ftpHost, QString());
    EXPECT_EQ(none.updatePublicKey, QString());
    EXPECT_FALSE(none.hideForm);
}

// A number no setting can hold is its setting's default, with a line for
// the log; the settings around it are read all the same.
TEST_F(TolvixSettings, ANumberNoSettingCanHoldIsItsDefaultAndTheRestIsRead)
{
    // Both numbers overflow a double, one in each direction, and valid settings follow them, so a
    // read that stopped at the first bad number would lose FTPUser and HideForm.
    writeBytes(QStringLiteral("Tolvix.INI"), "[PARAM]\r\nFTPHost=10.0.0.5\r\nMinCheckTime=1e400\r\n"
                                            "ReceiveLimitMB=-2e999\r\nFTPUser=store01\r\nHideForm=Y\r\n");
    const update_service::ServiceSettings s = update_service::ServiceSettings::read(basBase::gIniFile);
    EXPECT_EQ(s.ftpHost, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s.ftpUser, QStringLiteral("store01"));
    EXPECT_TRUE(s.hideForm);
    EXPECT_EQ(s.checkSeconds, update_service::kDefaultIntervalSeconds);
    // The setting is in megabytes and the field in bytes: the default of 100 becomes 104857600.
    EXPECT_EQ(s.receiveLimitBytes, update_service::kDefaultReceiveLimitMB * 1024 * 1024);
    // Comparing the whole list also fixes the order and rules out a second line for the same
    // setting.
    EXPECT_EQ(s.notices,
              (QStringList{QStringLiteral("Tolvix.INI的設定值超出範圍,改用預設值:MinCheckTime=1e400,預設值300"),
                           QStringLiteral("Tolvix.INI的設定值超出範圍,改用預設值:ReceiveLimitMB=-2e999,預設值100")}));
}

// FileSetting.csv as an editor may save it: in UTF-8 (its rules are read as
// such, and the file is said to be in UTF-8), with a byte-order mark at its
// head (no part of the first rule), and with a line that is no rule (said
// with its line number; the rules around it are read).
TEST_F(TolvixSettings, RulesAreReadWhateverTheEditorSavedAndALineThatIsNoRuleIsSaid)
{
    const QString text = QStringLiteral("上傳,/srv/out,IN,SALE\r\n\r\n上船,/srv/x,Y,\r\n接收,UPDATE,/srv/in,UPD\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } files[] = {
        {"code page 950", platform::Cp950::encode(text), false},
        {"UTF-8", text.toUtf8(), true},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8(), true},
    };
    for (const auto& each : files) {
        SCOPED_TRACE(each.what);
        writeBytes(QStringLiteral("FileSetting.csv"), each.bytes);
        QStringList notices;
        const QList<TransferRule> rules = update_service::TransferRules::load(path(QStringLiteral("FileSetting.csv")), &notices);
        // Stops the test here on a wrong count, since the lines below index both rules.
        ASSERT_EQ(rules.size(), 2);
        EXPECT_EQ(rules[0].cells(), (QStringList{QStringLiteral("上傳"), QStringLiteral("/srv/out"), QStringLiteral("IN"),
                                                 QStringLiteral("SALE")}));
        EXPECT_EQ(rules[1].cells(), (QStringList{QStringLiteral("接收"), QStringLiteral("UPDATE"), QStringLiteral("/srv/in"),
                                                 QStringLiteral("UPD")}));
        QStringList expected;
        if (each.utf8)
            expected << platform::Cp950::notCp950Text(path(QStringLiteral("FileSetting.csv")));
        // The blank line gets no notice but still counts, which makes the bad line number 3, as an
        // editor shows it. The encoding notice, if there is one, comes first.
        expected << QStringLiteral("FileSetting.csv第3行無法辨識(不是上傳或接收的規則),略過:上船,/srv/x,Y,");
        EXPECT_EQ(notices, expected);
    }
}

TEST_F(TolvixSettings, DuplicateRules)
{
    // A rule without a file pattern duplicates one that differs from it only in having a pattern.
    // Two different patterns do not clash, and neither do opposite directions or folders differing
    // in case.
    const QList<TransferRule> rules = {{true, QStringLiteral("/srv/out"), QStringLiteral("IN"), QStringLiteral("*.TXT")}};
    struct Case {
        TransferRule rule;
        bool duplicate;
    } cases[] = {
        {{true, QStringLiteral("/srv/out"), QStringLiteral("IN"), QString()}, true},
        {{true, QStringLiteral("/srv/out"), QStringLiteral("IN"), QStringLiteral("*.TXT")}, true},
        {{true, QStringLiteral("/srv/out"), QStringLiteral("IN"), QStringLiteral("*.CSV")}, false},
        {{false, QStringLiteral("/srv/out"), QStringLiteral("IN"), QString()}, false},
        {{true, QStringLiteral("/srv/OUT"), QStringLiteral("IN"), QString()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.rule.cells().join(u'|')).toStdString());
        EXPECT_EQ(TransferRules::isDuplicate(c.rule, rules), c.duplicate);
    }
}

TEST_F(TolvixSettings, RulesReadBackAsTheyWereSaved)
{
    // The first rule needs quoting twice: for the comma in its folder and for the quote in its
    // pattern, which is doubled, so A"B is stored as "A""B". The second ends in an empty cell,
    // which must keep its comma.
    const QList<TransferRule> rules = {
        {true, QStringLiteral("/srv/銷售,日報"), QStringLiteral("IN"), QStringLiteral("A\"B")},
        {false, QStringLiteral("HQ"), QStringLiteral("/srv/in"), QString()},
    };
    TransferRules::save(TransferRules::filePath(), rules);
    EXPECT_EQ(readBytes(QStringLiteral("FileSetting.csv")),
              platform::Cp950::encode(QStringLiteral("上傳,\"/srv/銷售,日報\",IN,\"A\"\"B\"\r\n接收,HQ,/srv/in,\r\n")));
    // Asked for in another case than it was saved in, the file must still be found.
    const QList<TransferRule> back = TransferRules::load(path(QStringLiteral("filesetting.CSV")));
    ASSERT_EQ(back.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(back[i].cells(), rules[i].cells());
    EXPECT_TRUE(TransferRules::load(path(QStringLiteral("missing.csv"))).isEmpty());

    // The one real rule ends in a bare line feed, which must end a line as well as CR LF does.
    writeBytes(QStringLiteral("odd.csv"), platform::Cp950::encode(QStringLiteral("\r\n類型,來源\r\n上傳,/a,B,C\n")));
    EXPECT_EQ(TransferRules::load(path(QStringLiteral("odd.csv"))).size(), 1) << "no heading or blank line is a rule";
}

}  // namespace
