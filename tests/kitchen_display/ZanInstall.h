// The real ZAN, copied into an install folder with ZAN_PF beside it, seen
// from outside as a person at the screen sees it: the texts its windows show
// (ZAN_SHOWN_TEXTS_FILE), touches through its touch file (ZAN_TOUCH_FILE),
// its logs, and the system's stop. Whatever of the folder's programs still
// runs ends with the test.
#pragma once

#include <TestSupport.h>

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace testsupport {

// Ends every process whose program file lies in the folder, politely, then
// for good: a program still starting holds no lock yet, and must not
// outlive the folder (it would write its log into a folder being removed).
void endProgramsRunningFrom(const QString& folder);

QString readFile(const QString& file, bool cp950);
// Puts the touches (and keys) into a running ZAN's touch file, whole, once
// the program took the last ones.
void putTouches(const QString& touchFile, const QStringList& lines);

class ZanInstallTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& name) const { return install.filePath(name); }
    // Waits for the text among the shown texts; false (with what was shown)
    // when it did not come in time.
    ::testing::AssertionResult shows(const QString& text, int timeoutMs);
    QString zanLog() const { return readFile(file(QStringLiteral("ZAN.LOG")), true); }
    QString shownTexts() const { return readFile(file(QStringLiteral("shown.txt")), false); }

    // The store the installer made, as run.sh does (ZAN never makes one), with
    // today as its business date, and ZAN.INI naming it, ZAN_PF started by
    // ZAN, four POS folders, the beverage list, and the order screen's
    // refresh every refreshSeconds. The store is storeFile() unless another
    // file is named.
    void installStoreAndService(int refreshSeconds, const QString& store = QString());
    QString storeFile() const { return file(storeName); }
    // The pass printer CPrinter on LPT1, and LPT1 the plain file LPT1.prn of
    // the install folder, in the programs' settings store, as run.sh sets the
    // demo up; the file's path.
    QString passPrinterOnLpt1();
    QString posFolder(int number) const { return file(QStringLiteral("POS%1").arg(number)); }

    QProcess& startZan(const QMap<QString, QString>& extraEnvironment = {}, const QStringList& arguments = {});
    // ZAN_PF alone, its service started at once.
    QProcess& startService(const QMap<QString, QString>& extraEnvironment = {});
    // As started from a terminal without a display (no DISPLAY, no
    // platform named): what it writes on stderr goes to terminal().
    QProcess& startZanWithoutDisplay(const QStringList& arguments = {});
    // Another station beside this one: ZAN copied into the folder name
    // inside the install folder, with the settings there, started with the
    // arguments; its shown texts in that folder's shown.txt.
    QProcess& startStation(const QString& name, const QStringList& arguments,
                           const QMap<QString, QString>& extraEnvironment = {});
    QString stationFile(const QString& name, const QString& fileName) const
    {
        return file(name + u'/' + fileName);
    }
    QString terminal() const { return readFile(file(QStringLiteral("stderr.txt")), false); }
    // Touches the named controls through the program's touch file, put in
    // place whole once the program took the last one.
    void touch(const QStringList& lines);
    // The system's stop: the program ends by itself, without sitting out a
    // wait of its own.
    void stop(QProcess& process, const char* why);

    QTemporaryDir install;
    // The store's place in the install folder (set before the store is made).
    QString storeName = QStringLiteral("STORE.db");
    // The programs run under the kitchen's own account (KitchenAccount),
    // not the test's.
    bool underTheKitchensAccount = false;
    std::vector<std::unique_ptr<QProcess>> processes;

private:
    QProcess& launch(const QString& folder, const QString& program, const QMap<QString, QString>& extraEnvironment,
                     const QStringList& arguments, const QString& stderrFile);
};

}  // namespace testsupport
