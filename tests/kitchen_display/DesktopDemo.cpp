/*
 * Follows the demo's programs through the lock files they hold, and its order screen through the
 * text it shows. SetUp starts the display first, because startFromADesktopTerminal puts its name
 * into run.sh's environment. showTheSample needs the programs already running: it drops the
 * sample, connects, then waits for the dishes. A wait that times out returns the terminal's or the
 * screen's text with the failure.
 */
#include "DesktopDemo.h"

#include <TestSupport.h>

#include <QRegularExpression>

using demorun::running;
using testsupport::lockHolder;
using testsupport::waitFor;

void DesktopDemo::SetUp()
{
    ASSERT_TRUE(display.start());
}

qint64 DesktopDemo::programOf(const char* lock) const
{
    return lockHolder(demo() + u'/' + QLatin1String(lock));
}

::testing::AssertionResult DesktopDemo::runs(const char* lock)
{
    // run.sh first copies the programs (some 170 MB of a debug build) into
    // the demo folder and makes its store: on a machine whose disk is busy
    // that alone can take half a minute.
    if (waitFor([&] { return running(programOf(lock)); }, 120000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nothing holds " << lock << "\n" << terminal().toStdString();
}

void DesktopDemo::connectAtOnce()
{
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t連線")));
    touch({QStringLiteral("cmdStart")});
}

::testing::AssertionResult DesktopDemo::showsTheSample()
{
    // A tab parts the cell from its text, so "fgOrder0(1,2)", a tab and 雞腿飯 match at whatever row
    // and column; MultilineOption lets ^ match at each line's start.
    static const QRegularExpression dish(QStringLiteral("^fgOrder0\\(\\d+,\\d+\\)\t雞腿飯"),
                                         QRegularExpression::MultilineOption);
    if (waitFor([&] { return dish.match(shown()).hasMatch() && shown().contains(QStringLiteral("紅茶")); }, 60000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the sample is not on the order screen:\n" << shown().toStdString();
}

void DesktopDemo::showTheSample()
{
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));
    // An ASSERT in a helper leaves only that helper; the wrapper ends this step too.
    ASSERT_NO_FATAL_FAILURE(connectAtOnce());
    ASSERT_TRUE(showsTheSample());
}

void DesktopDemo::startFromADesktopTerminal(qint64& zan, qint64& service, const QMap<QString, QString>& extra)
{
    QProcessEnvironment environment = desktopEnvironment(display.name());
    // insert replaces a value of the same name, so extra wins over the desktop's environment.
    for (auto value = extra.begin(); value != extra.end(); ++value)
        environment.insert(value.key(), value.value());
    ASSERT_NO_FATAL_FAILURE(startInTheForeground(environment));
    ASSERT_TRUE(runs(".ZAN.lock"));
    ASSERT_TRUE(runs(".ZAN_PF.lock"));
    // Read only after both waits, when each lock has had a holder.
    zan = programOf(".ZAN.lock");
    service = programOf(".ZAN_PF.lock");
    ASSERT_TRUE(display.waitForFullScreenWindow(zan, 60000));
}
