// run.sh's demo on a desktop's display: an X server of the test's own (no
// window manager unless a test starts one), run.sh started from a terminal
// that names that display, ZAN's order screen covering the screen, and the
// sample order dropped into POS1 and shown on it.
#pragma once

#include "DemoRun.h"

#include <VirtualXDisplay.h>

#include <QMap>
#include <QString>
#include <gtest/gtest.h>

class DesktopDemo : public DemoRunScript {
protected:
    void SetUp() override;

    // The program that holds the lock file (".ZAN.lock", "KC01/.ZAN.lock"
    // ...) of the demo folder, and a wait until one does.
    qint64 programOf(const char* lock) const;
    ::testing::AssertionResult runs(const char* lock);
    // Connects the order screen at once, as the cook's touch on 連線 does
    // (it connects by itself 30 seconds after it opens).
    void connectAtOnce();
    // The sample 外帶1號 in the first panel: 雞腿飯 with 加辣, and 紅茶.
    ::testing::AssertionResult showsTheSample();
    // The sample dropped into POS1 and shown on the order screen, connected
    // at once.
    void showTheSample();
    // run.sh started from a desktop's terminal, in the foreground, with the
    // environment's extra values, and ZAN's order screen covering the X
    // screen; ZAN's and ZAN_PF's processes.
    void startFromADesktopTerminal(qint64& zan, qint64& service, const QMap<QString, QString>& extra = {});

    testsupport::VirtualXDisplay display;
};
