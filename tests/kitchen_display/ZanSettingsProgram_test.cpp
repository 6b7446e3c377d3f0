// ZAN.INI as an editor or a person may leave it, with the real ZAN and the
// ZAN_PF it starts: saved in UTF-8 with a byte-order mark at its head (the
// POS folders under its first line are read, print files become orders,
// and both logs say the file is in UTF-8), and numbers no setting can hold
// (the order screen opens all the same, each number's default used and
// named in the log).
#include "ZanInstall.h"

#include <Cp950.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

class ZanSettingsProgramTest : public ZanInstallTest {
protected:
    QString serviceLog() const { return readFile(file(QStringLiteral("ZAN_PF.LOG")), true); }
    // ZAN.INI as it stands, in UTF-8 with a byte-order mark at its head.
    void saveIniInUtf8WithAMark()
    {
        QFile ini(file(QStringLiteral("ZAN.INI")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = platform::Cp950::decode(ini.readAll());
        ini.close();
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("\xEF\xBB\xBF" + text.toUtf8());
    }
    void appendToIni(const QByteArray& lines)
    {
        QFile ini(file(QStringLiteral("ZAN.INI")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(lines);
    }
};

TEST_F(ZanSettingsProgramTest, AnIniSavedInUtf8WithAMarkIsReadAndSaidSo)
{
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(2));
    ASSERT_NO_FATAL_FAILURE(saveIniInUtf8WithAMark());
    startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1")}});
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 60000))
        << serviceLog().toStdString();
    const QString printFile = QStringLiteral("POS20240501A00001.PRT");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + printFile, QDir(posFolder(1)).filePath(printFile)));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral("LOG/")) + printFile); }, 30000))
        << serviceLog().toStdString();
    const QString said = platform::Cp950::notCp950Text(file(QStringLiteral("ZAN.INI")));
    EXPECT_TRUE(serviceLog().contains(said)) << serviceLog().toStdString();
    EXPECT_TRUE(zanLog().contains(said)) << zanLog().toStdString();
}

TEST_F(ZanSettingsProgramTest, NumbersNoSettingCanHoldAreTheirDefaultsAndTheScreenOpens)
{
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(2));
    // The later key of a name is not read: the numbers come in keys of
    // their own.
    ASSERT_NO_FATAL_FAILURE(appendToIni("AlertTime=1e400\r\nFontSizeKC03=1e400\r\n"));
    {
        QFile ini(file(QStringLiteral("ZAN.INI")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QByteArray bytes = ini.readAll();
        ini.close();
        bytes.replace("RefershTime=2", "RefershTime=1e400");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(bytes);
    }
    startZan();
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t"), 30000));
    const QString log = zanLog();
    for (const char* line : {"ZAN.INI的設定值超出範圍,改用預設值:RefershTime=1e400,預設值10",
                             "ZAN.INI的設定值超出範圍,改用預設值:AlertTime=1e400,預設值0",
                             "ZAN.INI的設定值超出範圍,改用預設值:FontSizeKC03=1e400,預設值14"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("Overflow"))) << shownTexts().toStdString();
}

}  // namespace
}  // namespace testsupport
