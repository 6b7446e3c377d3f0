#include "StoreFaults.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <basADODB.h>

#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>

namespace storefaults {
namespace {

bool openStore(const QString& text, platform::AdoConnection& store, QString& error)
{
    if (basADODB::ConnectADO(text, store))
        return true;
    error = QStringLiteral("the store could not be opened: ") + text;
    return false;
}

bool fillStore(const QString& text, const Fill& fill, QString& error)
{
    platform::AdoConnection store;
    if (!openStore(text, store, error))
        return false;
    try {
        setBusinessDate(store);
        if (fill)
            fill(store);
    } catch (const platform::AppError& failure) {
        error = failure.description();
        return false;
    }
    return true;
}

QString sqliteText(const QString& file)
{
    return basADODB::StoreConnectionText(file, QString(), QString(), QString());
}

}  // namespace

LateStore::LateStore(testsupport::Engine engine, const QString& testFolder) : engine_(engine), testFolder_(testFolder)
{
    if (engine == testsupport::Engine::SQLite) {
        name_ = QDir(testFolder).filePath(QStringLiteral("late/STORE.db"));
        connectionText_ = sqliteText(name_);
    } else {
        name_ = testsupport::StoreDatabase::uniqueName();
        connectionText_ = testsupport::StoreDatabase::postgresConnectionText(name_);
    }
}

LateStore::~LateStore()
{
    if (engine_ == testsupport::Engine::PostgreSQL && created_) {
        testsupport::StoreDatabase database;
        database.engine = engine_;
        database.name = name_;
        database.dropDatabase();
    }
}

bool LateStore::comeUp(const Fill& fill, QString& error)
{
    if (engine_ == testsupport::Engine::PostgreSQL) {
        // The database appears whole under its name, as a server that starts
        // does: made and filled under another name, then renamed, so that a
        // screen trying meanwhile never finds it without its tables.
        const QString pending = name_ + QStringLiteral("_pending");
        testsupport::StoreDatabase made = testsupport::StoreDatabase::createNamed(engine_, pending, error);
        if (made.connectionText.isEmpty() || !fillStore(made.connectionText, fill, error))
            return false;
        for (int attempt = 0;; ++attempt) {
            try {
                platform::AdoConnection admin = platform::AdoConnection::create();
                admin.setConnectionString(testsupport::StoreDatabase::postgresConnectionText(QStringLiteral("postgres")));
                admin.open();
                admin.execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pending, name_));
                created_ = true;
                return true;
            } catch (const platform::AppError& failure) {
                // The filling session may still be ending on the server.
                if (attempt == 50) {
                    error = failure.description();
                    return false;
                }
                QThread::msleep(100);
            }
        }
    }
    // The folder appears whole, its store in it, as a share that is mounted.
    const QString pending = QDir(testFolder_).filePath(QStringLiteral("pending"));
    QDir().mkpath(pending);
    if (!fillStore(sqliteText(QDir(pending).filePath(QStringLiteral("STORE.db"))), fill, error))
        return false;
    if (!QDir().rename(pending, QFileInfo(name_).path())) {
        error = QStringLiteral("the folder could not be put in place");
        return false;
    }
    return true;
}

void endOtherSessions(platform::AdoConnection& store)
{
    store.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
}

void restartStore(testsupport::Engine engine, const QString& connectionText)
{
    if (engine == testsupport::Engine::SQLite) {
        basADODB::gCnn.close();
        return;
    }
    platform::AdoConnection other;
    if (basADODB::ConnectADO(connectionText, other))
        endOtherSessions(other);
}

bool replaceStoreFile(const QString& path, bool copyOld, const Fill& fill, QString& error)
{
    const QString restored = path + QStringLiteral(".restored");
    QFile::remove(restored);
    if (copyOld) {
        // A backup is whole: what the store keeps in its write-ahead log
        // goes into the file before it is copied.
        platform::AdoConnection store;
        if (!openStore(sqliteText(path), store, error))
            return false;
        store.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!QFile::copy(path, restored)) {
            error = QStringLiteral("the store file could not be copied");
            return false;
        }
    }
    if (!fillStore(sqliteText(restored), fill, error))
        return false;
    if (::rename(QFile::encodeName(restored).constData(), QFile::encodeName(path).constData()) != 0) {
        error = QStringLiteral("the copy could not be put in place");
        return false;
    }
    return true;
}

void setBusinessDate(platform::AdoConnection& store)
{
    store.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'OPDATE'"));
    store.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"),
                  {platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"))});
}

const std::vector<BadValue>& badValues()
{
    static const std::vector<BadValue> values = {
        {"NULL FileDate", "FileDate", QVariant(QMetaType(QMetaType::QString)), false},
        {"NULL OrderTime", "OrderTime", QVariant(QMetaType(QMetaType::QString)), false},
        {"NULL TblName", "TblName", QVariant(QMetaType(QMetaType::QString)), false},
        {"text in FileDate", "FileDate", QStringLiteral("昨天晚上"), true},
        {"text in OrderDate", "OrderDate", QStringLiteral("--"), true},
        {"text in UpdDate", "UpdDate", QStringLiteral("已出"), true},
    };
    return values;
}

void spoil(platform::AdoConnection& store, qint64 rowNumber, const BadValue& bad)
{
    store.execute(QStringLiteral("UPDATE ORDERI SET ") + QString::fromLatin1(bad.column) + QStringLiteral(" = ? WHERE RNo = ?"),
                  {bad.value, rowNumber});
}

}  // namespace storefaults
