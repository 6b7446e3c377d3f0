// The service window's header while the store is lost: the loss line (the
// log's line, its reason and the store's path) stands between the title and
// the date, drawn whole at the panel's own size, over neither. Checked by
// the controls' places on the offscreen platform, and on a real X display
// (an X server of the test's own) by the places the display gave the
// controls and by the screen's picture: every stroke of ink in the header
// lies within one text's place.
#include "WindowFixture.h"

#include <CaptionFit.h>
#include <ConnectionText.h>
#include <ElasticPanel.h>
#include <ScreenLayout.h>
#include <VirtualXDisplay.h>

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

#include <iostream>

namespace testsupport {
namespace {

class ServiceHeaderTest : public ServiceWindowTest {};

// Where the header's texts stand in the window: the label's text of the
// program's name, the title and the date, and the lines of the store's
// state as its panel draws them (in the font it draws them in, centred in
// its caption area).
struct HeaderTexts {
    QList<QRect> labels;
    QRect state;
    QStringList stateLines;
};

HeaderTexts headerTexts(fmMain& window)
{
    HeaderTexts texts;
    for (QLabel* label : window.lblHead) {
        const QSize size = QFontMetrics(label->font()).size(0, label->text());
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), size, label->contentsRect());
        texts.labels << text.translated(label->mapTo(&window, QPoint(0, 0)));
    }
    const platform::ElasticPanel* state = window.elaHead;
    const QRect area = platform::CaptionFit::captionArea(state);
    const QFont drawn = platform::CaptionFit::fittingFont(state->font(), area, state->Caption());
    texts.stateLines = platform::CaptionFit::shownLines(drawn, area, state->Caption());
    const QSize ink = platform::CaptionFit::inkSize(drawn, area.width(), state->Caption());
    texts.state = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, ink, area)
                      .translated(state->mapTo(&window, QPoint(0, 0)));
    return texts;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The header in the screen's picture: each pixel of ink (one that differs
// from the header's own colour, the commonest in it) lies in one of the
// places, and each place holds ink. The ink of the state's lines is as high
// as those lines drawn at their size.
::testing::AssertionResult inkOnlyInTheTextsPlaces(const QImage& picture, const QRect& header,
                                                   const QList<QRect>& places, const QRect& state)
{
    QHash<QRgb, int> colours;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x <= header.right(); ++x)
            ++colours[picture.pixel(x, y)];
    QRgb ground = 0;
    for (auto colour = colours.begin(); colour != colours.end(); ++colour)
        if (colour.value() > colours.value(ground))
            ground = colour.key();
    const auto isInk = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(ground)) + std::abs(qGreen(pixel) - qGreen(ground)) +
                   std::abs(qBlue(pixel) - qBlue(ground)) > 120;
    };
    QList<QRect> inked(places.size());
    QStringList astray;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x <= header.right(); ++x) {
            if (!isInk(picture.pixel(x, y)))
                continue;
            const auto in = std::find_if(places.begin(), places.end(), [&](const QRect& r) { return r.contains(x, y); });
            if (in == places.end()) {
                if (astray.size() < 10)
                    astray << QStringLiteral("%1,%2").arg(x).arg(y);
                continue;
            }
            QRect& ink = inked[in - places.begin()];
            ink = ink.united(QRect(x, y, 1, 1));
        }
    if (!astray.isEmpty())
        return ::testing::AssertionFailure() << "ink outside the texts' places at " << astray.join(u' ').toStdString();
    for (qsizetype i = 0; i < places.size(); ++i)
        if (inked[i].isNull())
            return ::testing::AssertionFailure() << "no ink in the place " << describe(places[i]).toStdString();
    const QRect stateInk = inked[places.indexOf(state)];
    if (stateInk.height() * 10 < state.height() * 8)
        return ::testing::AssertionFailure() << "the state's ink is " << stateInk.height() << " px high of its lines' "
                                             << state.height();
    return ::testing::AssertionSuccess();
}

// The store's file taken away while the service runs; the window, shown
// at its own size, says so in its header beside the title. On a real X
// display the screen's picture shows the same.
TEST_P(ServiceHeaderTest, TheStoresLossReadsWholeBesideTheTitle)
{
    window->service.store.firstPause = std::chrono::milliseconds(0);
    window->cmdStart->click();
    ASSERT_EQ(window->elaHead->Caption(), QStringLiteral("連線成功"));
    const QString store = platform::ConnectionText(database.connectionText).value(QStringLiteral("Database"));
    ASSERT_TRUE(QFile::rename(store, store + QStringLiteral(".away")));
    window->Timer1_Timer();
    const QString lost = window->elaHead->Caption();
    ASSERT_TRUE(lost.startsWith(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:找不到資料庫檔案:") + store))
        << lost.toStdString();

    window->setWindowState(Qt::WindowNoState);
    window->show();
    ASSERT_TRUE(runEventsUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(900, 640)) << "the window at its own size";

    const HeaderTexts texts = headerTexts(*window);
    for (const QRect& label : texts.labels)
        EXPECT_FALSE(label.intersects(texts.state))
            << "the state's lines " << describe(texts.state).toStdString() << " over a label's text "
            << describe(label).toStdString();
    EXPECT_TRUE(captionAtItsSize(window->elaHead));
    EXPECT_FALSE(texts.stateLines.join(QString()).endsWith(QStringLiteral("…"))) << texts.stateLines.join(u'|').toStdString();
    EXPECT_GE(texts.stateLines.size(), 2) << "the reason and the path wrap";

    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    // On the display: the controls' places there, in the screen's picture.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QWidget* bar = window->elaHead->parentWidget();
    const QRect header = bar->contentsRect().adjusted(2, 2, -2, -2).translated(bar->mapToGlobal(QPoint(0, 0)));
    QList<QRect> places;
    for (QLabel* label : window->lblHead)
        places << label->rect().translated(label->mapToGlobal(QPoint(0, 0)));
    const QRect state = texts.state.adjusted(-2, -2, 2, 2).translated(origin);
    places << state;
    QImage picture;
    const bool drawn = runEventsUntil(
        [&] {
            picture = VirtualXDisplay::pictureOf(qEnvironmentVariable("DISPLAY"));
            return !picture.isNull() && inkOnlyInTheTextsPlaces(picture, header, places, state);
        },
        30000);
    std::cout << "the header drawn on X display " << qPrintable(qEnvironmentVariable("DISPLAY")) << ": "
              << qPrintable(VirtualXDisplay::savePicture(picture, QStringLiteral("ZAN_PF-header-store-lost-on-x")))
              << std::endl;
    ASSERT_FALSE(picture.isNull()) << "no picture of the display";
    EXPECT_TRUE(drawn) << inkOnlyInTheTextsPlaces(picture, header, places, state).message();
}

INSTANTIATE_TEST_SUITE_P(SQLite, ServiceHeaderTest, ::testing::Values(Engine::SQLite), engineName);

// The test above again, in this test program started on a real X display
// of the test's own (Xvfb), as ZAN_PF is drawn on a desktop.
TEST(ServiceHeaderOnADisplay, TheStoresLossReadsWholeBesideTheTitleOnARealXDisplay)
{
    VirtualXDisplay display;
    ASSERT_TRUE(display.start());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A settings store and state of its own, as every test program run has.
    for (const char* name : {"WAYLAND_DISPLAY", "ZAN_SETTINGS_FILE", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=*/ServiceHeaderTest.TheStoresLossReadsWholeBesideTheTitle/*")});
    const bool ended = run.waitForFinished(180000);
    if (!ended)
        run.kill();
    const QString said = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << said.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("the header drawn on X display ") + display.name())) << said.toStdString();
}

}  // namespace
}  // namespace testsupport
