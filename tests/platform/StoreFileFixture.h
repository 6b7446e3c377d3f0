// A store file in a folder of its own, and the programs that work on it: a
// session of this test program through the data layer (a program of the
// system), this test program as a child process (another program of the
// system, also one killed with its session open), and the sqlite3 command
// (a program outside the system, as a store's IT person runs it).
#pragma once

#include <AdoConnection.h>
#include <Commands.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace storefile {

// Read only when no session of this process has the file open: a
// descriptor of the test's own on it, once closed, would take the
// session's locks with it.
QByteArray bytesOf(const QString& file);
// The file's size and modification time, without opening it.
std::pair<qint64, qint64> stampOf(const QString& file);
// A shell command, with the store's folder as its working folder.
testsupport::CommandResult shell(const QString& folder, const QString& command);

// The texts a program shows when its store is refused.
QString replacedText(const QString& store);
QString foreignLogText(const QString& store);
QString logNotItsOwnText(const QString& store);
QString uncheckedCopyText(const QString& store);
QString missingText(const QString& store);
QString awayText(const QString& store);
QString otherDiskInItsPlaceText(const QString& store);
QString coveredText(const QString& store);

// The store file in a folder.
inline QString storeIn(const QString& folder)
{
    return folder + QStringLiteral("/STORE.db");
}

class StoreFileTest : public ::testing::Test {
protected:
    QString store() const { return storeIn(folder.path()); }
    QString backup() const { return folder.filePath(QStringLiteral("backup.db")); }

    // A session on the store at file (default: store()).
    platform::AdoConnection openSession(const QString& file = QString()) const;
    // The sqlite3 command on the store.
    testsupport::CommandResult commandOnStore(const QStringList& statements, const QString& file = QString()) const;
    // Another program of the system; its exit code (2: it refused the store).
    int programOnStore(const QStringList& statements, const QString& file = QString()) const;
    // Another program of the system, killed with its session open.
    bool killedProgramOnStore(const QStringList& statements, const QString& file = QString()) const;
    // The count of t's rows as the sqlite3 command reads them.
    QString countSeenByAnotherProgram(const QString& file = QString()) const;
    static QString valueOf(platform::AdoConnection& session, const QString& sql);

    // A store with the table t (a running number RNo and a text).
    void createStore() const;
public:
    static QString insertRows(int rows, const QString& text = QStringLiteral("row"));

protected:

    QTemporaryDir folder;
};

}  // namespace storefile
