// The day-end where the kitchen does it: run.sh's demo on a desktop's
// display without a window manager, the sample order on the order screen,
// demo/Tolvix.ini naming head office's FTP server on 127.0.0.1 (the demo's
// ZAN_FTP_PORT gives its port), and the manager's touches on the screen:
// 日結轉, the day-end password 7305 on its pad and the pad's 確定, then 確定
// to the question. The server holds the day's export, and what ZAN.LOG
// gained since the touch says that it was sent, where to and its size; with
// the server down, it names the export and why it did not go, in the box's
// words. The programs (and the test, for the dates it reads) run in a time
// zone where it is afternoon: the day-end asks for no date then.
#include "DesktopDemo.h"

#include <AfternoonTimeZone.h>
#include <FreePort.h>
#include <FtpServer.h>
#include <TestSupport.h>

#include <Cp950.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using demorun::readBytes;
using testsupport::FtpServer;
using testsupport::VirtualXDisplay;
using testsupport::waitFor;

// Designs are in twips, 15 to a pixel. The order screen's design (13965 x
// 10170 twips) grows to fill the screen as far as its proportions allow,
// centred; a window it opens (the pad, a box) grows by the same factor,
// which is the window's width over its designed width.
QPoint onTheOrderScreen(QSize screen, QPointF twips)
{
    const QSizeF design(13965.0 / 15, 10170.0 / 15);
    const double factor = std::min(screen.width() / design.width(), screen.height() / design.height());
    const QPointF margin((screen.width() - design.width() * factor) / 2,
                         (screen.height() - design.height() * factor) / 2);
    return (margin + twips / 15 * factor).toPoint();
}
double factorOf(const QRect& window, double designWidthTwips)
{
    return window.width() / (designWidthTwips / 15);
}
QPoint inTheWindow(const QRect& window, double designWidthTwips, QPointF twips)
{
    return window.topLeft() + (twips / 15 * factorOf(window, designWidthTwips)).toPoint();
}

// 日結轉 in the order screen's tool bar, at its left: 連線 lay over its
// right part until the screen connected.
const QPointF kDayEndButton(10710 + 200, 30 + 315);
// ZAN's touch keyboard, 11790 twips wide: keys 1000 twips square, 7 at
// 7200,1110, the digits' columns 1170 apart and their rows 1050 (7 8 9, 4
// 5 6, 1 2 3, then 0), and 確定 (1035 x 2055) at 10650,3210.
const double kPadWidth = 11790;
const QPointF kPasswordKeys[] = {{7700, 1610} /* 7 */, {10040, 3710} /* 3 */, {7700, 4760} /* 0 */,
                                 {8870, 2660} /* 5 */};
const QPointF kPadEnter(10650 + 517, 3210 + 1027);
// The kitchen's confirm box, 6195 twips wide: 確定 (1440 wide, 615 high)
// stands in the 795-twip bar along its bottom, 90 from the bar's top, at
// 1125 from the left beside 取消, and in the middle alone.
const double kBoxWidth = 6195;
const double kButtonAboveTheBottom = 795 - 90 - 615 / 2.0;
const double kQuestionsOk = 1125 + 720;
const double kMessagesOk = kBoxWidth / 2;

QPoint boxButton(const QRect& box, double centreTwips)
{
    const double factor = factorOf(box, kBoxWidth);
    return QPoint(box.left() + int(centreTwips / 15 * factor),
                  box.bottom() - int(kButtonAboveTheBottom / 15 * factor));
}

class DayEndOnADesktop : public DesktopDemo {
protected:
    void SetUp() override
    {
        const char* given = std::getenv("TZ");
        zoneBefore = given ? QByteArray(given) : QByteArray();
        zone = testsupport::useAnAfternoonTimeZone(900);
        DesktopDemo::SetUp();
    }
    void TearDown() override
    {
        DesktopDemo::TearDown();
        if (zoneBefore.isNull())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", zoneBefore.constData(), 1);
        ::tzset();
    }

    // The demo on the display, its ZAN sending to the port, the sample on
    // the order screen, and demo/Tolvix.ini naming 127.0.0.1 as head office
    // with the server's user and password (the upload folder by default).
    void startTheDemo(int ftpPort)
    {
        qint64 service = 0;
        ASSERT_NO_FATAL_FAILURE(startFromADesktopTerminal(
            zan, service, {{QStringLiteral("TZ"), zone}, {QStringLiteral("ZAN_FTP_PORT"), QString::number(ftpPort)}}));
        ASSERT_NO_FATAL_FAILURE(showTheSample());
        QFile settings(demo() + QStringLiteral("/Tolvix.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[PARAM]\r\nFTPHost=%1\r\nFTPUser=%2\r\nFTPPwd=%3\r\n")
                           .arg(FtpServer::host(), FtpServer::user(), FtpServer::password())
                           .toLatin1());
    }

    // The window on top of the screen, once it is one of ZAN's other than
    // the order screen and than the window at `other` (the pad, a box).
    QRect zansWindowOnTop(const QRect& other = QRect()) const
    {
        QRect found;
        waitFor(
            [&] {
                const QList<VirtualXDisplay::Window> windows = display.shownWindows();
                if (!windows.isEmpty() && windows.first().pid == zan &&
                    windows.first().geometry.size() != display.screenSize() && windows.first().geometry != other)
                    found = windows.first().geometry;
                return found.isValid();
            },
            30000);
        return found;
    }

    // The day-end as the manager does it on the screen: 日結轉, 7305 on its
    // pad and 確定, then 確定 to "營業日:...確認要日結轉檔(工作資料清除)?".
    void dayEndByTouch()
    {
        ASSERT_TRUE(shows(QStringLiteral("cmdDayEnd\t日結轉")));
        ASSERT_TRUE(display.touch(onTheOrderScreen(display.screenSize(), kDayEndButton)));
        ASSERT_TRUE(shows(QStringLiteral("cmdNum7\t7")));
        const QRect pad = zansWindowOnTop();
        ASSERT_TRUE(pad.isValid()) << "no pad over the order screen";
        for (const QPointF& key : kPasswordKeys)
            ASSERT_TRUE(display.touch(inTheWindow(pad, kPadWidth, key)));
        ASSERT_TRUE(display.touch(inTheWindow(pad, kPadWidth, kPadEnter)));
        ASSERT_TRUE(shows(QStringLiteral("確認要日結轉檔(工作資料清除)?")));
        const QRect question = zansWindowOnTop(pad);
        ASSERT_TRUE(question.isValid()) << "no question over the order screen";
        ASSERT_TRUE(display.touch(boxButton(question, kQuestionsOk)));
    }

    // The box that says how the upload went, once it shows the text, as
    // the shown texts give it (its lines joined by blanks); then touched
    // away by its 確定.
    QString uploadsBox(const QString& text)
    {
        static const QRegularExpression message(QStringLiteral("^elaMsg\t(.*)$"), QRegularExpression::MultilineOption);
        QString said;
        waitFor(
            [&] {
                for (auto match = message.globalMatch(shown()); match.hasNext();) {
                    const QString caption = match.next().captured(1);
                    if (caption.contains(text))
                        said = caption;
                }
                return !said.isEmpty();
            },
            90000);
        const QRect box = zansWindowOnTop();
        if (!said.isEmpty() && box.isValid()) {
            EXPECT_TRUE(display.touch(boxButton(box, kMessagesOk)));
            EXPECT_TRUE(waitFor([&] { return !shown().contains(said); }, 30000)) << "the box stayed open";
        }
        return said;
    }

    QString logFile() const { return demo() + QStringLiteral("/ZAN.LOG"); }
    // What ZAN.LOG gained since it held so many bytes.
    QString logSince(qsizetype bytes) const { return platform::Cp950::decode(readBytes(logFile()).mid(bytes)); }
    // The day's export, ZANLOG<yymmdd>_S001.txt (the demo's store S001).
    static QString exportName()
    {
        return QStringLiteral("ZANLOG") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
               QStringLiteral("_S001.txt");
    }

    QString zone;
    QByteArray zoneBefore;
    qint64 zan = 0;
};

TEST_F(DayEndOnADesktop, TheDayEndsExportReachesHeadOfficeAndZanLogSaysSo)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
    ASSERT_NO_FATAL_FAILURE(startTheDemo(server.port()));
    const qsizetype logBefore = readBytes(logFile()).size();

    ASSERT_NO_FATAL_FAILURE(dayEndByTouch());
    const QString name = exportName();
    EXPECT_EQ(uploadsBox(QStringLiteral("FTP傳送檔案OK")), QStringLiteral("FTP傳送檔案OK，檔名:") + name)
        << shown().toStdString() << zanLog().toStdString();

    const QString arrived = server.path(QStringLiteral("upload/") + name);
    ASSERT_TRUE(QFileInfo::exists(arrived)) << server.log().toStdString();
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("upload/") + name), QStringList{FtpServer::wholeOf(readBytes(arrived))});
    EXPECT_TRUE(readBytes(arrived).contains(platform::Cp950::encode(QStringLiteral("雞腿飯"))));
    EXPECT_FALSE(QFileInfo::exists(demo() + u'/' + name)) << "a sent export is deleted";
    const QString logged = logSince(logBefore);
    EXPECT_TRUE(logged.contains(QStringLiteral(" => 日結轉FTP傳送檔案OK:%1, FTP主機:127.0.0.1, 上傳目錄:upload, 大小:%2位元組\r\n")
                                    .arg(name)
                                    .arg(QFileInfo(arrived).size())))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(FtpServer::password())) << logged.toStdString();
}

TEST_F(DayEndOnADesktop, WithHeadOfficeDownZanLogNamesTheExportAndWhyItDidNotGo)
{
    const int nobodyListens = testsupport::freeLocalPort();
    ASSERT_NE(nobodyListens, 0);
    ASSERT_NO_FATAL_FAILURE(startTheDemo(nobodyListens));
    const qsizetype logBefore = readBytes(logFile()).size();

    ASSERT_NO_FATAL_FAILURE(dayEndByTouch());
    const QString box = uploadsBox(QStringLiteral("FTP傳送失敗: "));
    ASSERT_FALSE(box.isEmpty()) << shown().toStdString() << zanLog().toStdString();
    const QString name = exportName();
    EXPECT_TRUE(QFileInfo::exists(demo() + u'/' + name)) << "the export waits for the next start";

    // The failure as the box says it, after the export's name and where it
    // was to go.
    const QString logged = logSince(logBefore);
    static const QRegularExpression failed(QStringLiteral(" => 日結轉FTP傳送失敗:(.*), FTP主機:127\\.0\\.0\\.1, "
                                                          "上傳目錄:upload, 原因:(.*)\r\n"));
    const QRegularExpressionMatch line = failed.match(logged);
    ASSERT_TRUE(line.hasMatch()) << logged.toStdString();
    EXPECT_EQ(line.captured(1), name);
    EXPECT_TRUE(line.captured(2).startsWith(QStringLiteral("FTP主機不接受連線"))) << logged.toStdString();
    EXPECT_TRUE(box.startsWith(QStringLiteral("FTP傳送失敗: ") + line.captured(2))) << box.toStdString();
    EXPECT_FALSE(logged.contains(FtpServer::password())) << logged.toStdString();
}

}  // namespace
