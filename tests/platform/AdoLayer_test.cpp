// The data-access layer on both engines: record set moves with EOF and BOF
// as ADO has them, fields by name and position, affected rows and errors,
// adding and changing rows, stored procedures with output values, time-outs
// and providers that cannot be opened.
#include <AdoCommand.h>
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <ConnectionText.h>
#include <PgPipeline.h>
#include <Databases.h>
#include <basADODB.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::AdoConnection;
using platform::AdoRecordset;
using testsupport::Engine;

namespace {

// Runs the action and gives back the number of the AppError it throws, or 0 when it returns
// normally, so 0 stands for success throughout the tests below. An exception of another type isn't
// caught here and fails the test that called it.
long errorNumberOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::AppError& error) {
        return error.number();
    }
    return 0;
}

// Each row pairs a text with its masked form. Key names match without regard to case (Pwd, pwd,
// PWD), and the longer "Jet OLEDB:Database Password" counts as well. Take "Pwd={a}}b;c};Port=1":
// the doubled brace is a literal one, so the value runs on over the ";" to the single "}", and
// Port is the next pair. An unclosed brace swallows the rest of the text, which is why Server is
// gone from the last row.
TEST(ConnectionTextTest, MasksEveryPasswordValue)
{
    // The mask is four stars whatever the value's length, and an empty password gets it too, so
    // the output doesn't tell whether one was set.
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=pc;Password=secret;User ID=sa", "Provider=SQLOLEDB.1;Data Source=pc;Password=****;User ID=sa"},
        {"Driver={PostgreSQL Unicode};Server=h;Uid=u;Pwd=s3;", "Driver={PostgreSQL Unicode};Server=h;Uid=u;Pwd=****;"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=x",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****"},
        {"DSN=AdoDemo;UID=admin;PWD=;", "DSN=AdoDemo;UID=admin;PWD=****;"},
        {"Server=h;pwd={a;b};Port=1", "Server=h;pwd=****;Port=1"},
        {"Server=h;Pwd={a}}b;c};Port=1", "Server=h;Pwd=****;Port=1"},
        {"Server=h;Password='it''s;x';Port=1", "Server=h;Password=****;Port=1"},
        // Written unbraced by hand: the rest after the ";" is no pair and stays hidden.
        {"Server=h;Pwd=a;b;Port=1", "Server=h;Pwd=****;Port=1"},
        {"Pwd={never closed;Server=h", "Pwd=****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ConnectionText::masked(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

// Whatever a value holds, the builder writes it so that the reader gives it
// back whole and the masking hides all of it.
TEST(ConnectionTextTest, ValuesComeBackWholeAndPasswordsAreMaskedWhole)
{
    // Each value strains a different part of the syntax: ";" ends a pair, "}" ends a braced value,
    // "=" parts key from value, quotes can open a quoted value, and blanks at either end are lost
    // if the reader trims them. The null string at the end stands for an empty value, since Qt
    // compares null and empty strings as equal.
    const QString values[] = {
        QStringLiteral("plain"), QStringLiteral("a;b"), QStringLiteral("p}w"), QStringLiteral("{x}"),
        QStringLiteral("a}};{b"), QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("'q'"),
        QStringLiteral("\"dq"), QStringLiteral("x=y"), QStringLiteral("密碼;}"), QString(),
    };
    for (const QString& secret : values) {
        // The same value goes in twice, as Uid and as Pwd, with Server behind both. A value that
        // ends too early or too late would therefore also spoil the pairs after it, which the
        // checks on Pwd and Server would show.
        const QString text = platform::ConnectionText::build(
            {{QStringLiteral("Driver"), QStringLiteral("PostgreSQL Unicode")}, {QStringLiteral("Uid"), secret},
             {QStringLiteral("Pwd"), secret}, {QStringLiteral("Server"), QStringLiteral("h")}});
        platform::ConnectionText parsed(text);
        EXPECT_EQ(parsed.value(QStringLiteral("Driver")), QStringLiteral("PostgreSQL Unicode")) << text.toStdString();
        EXPECT_EQ(parsed.value(QStringLiteral("Uid")), secret) << text.toStdString();
        // Asked for as "pwd" although built as "Pwd": the lookup ignores case.
        EXPECT_EQ(parsed.value(QStringLiteral("pwd")), secret) << text.toStdString();
        EXPECT_EQ(parsed.value(QStringLiteral("Server")), QStringLiteral("h")) << text.toStdString();
        // This holds for the empty value in the list too: the presence of the key decides, not its
        // content.
        EXPECT_TRUE(parsed.hasPassword());

        // The text being extended has no ";" at its end. The masked result expected below shows
        // that appended() puts one in before the new pair and closes the pair with another.
        const QString withPassword = platform::ConnectionText::appended(QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc"),
                                                                        QStringLiteral("Password"), secret);
        EXPECT_EQ(platform::ConnectionText(withPassword).value(QStringLiteral("Password")), secret);
        EXPECT_EQ(platform::ConnectionText::masked(withPassword), QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Password=****;"));
    }
    // Pins the exact spelling: the braces go around the whole value and an inner "}" is doubled,
    // so "/a;b}c.db" is written as "{/a;b}}c.db}". The ";" needs no escape of its own inside
    // braces.
    EXPECT_EQ(platform::ConnectionText::build({{QStringLiteral("Driver"), QStringLiteral("SQLite3 ODBC Driver")},
                                               {QStringLiteral("Database"), QStringLiteral("/a;b}c.db")}}),
              QStringLiteral("Driver={SQLite3 ODBC Driver};Database={/a;b}}c.db};"));
    EXPECT_FALSE(platform::ConnectionText(QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc")).hasPassword());
    EXPECT_TRUE(platform::ConnectionText(QStringLiteral("Data Source=a.mdb;Jet OLEDB:Database Password=")).hasPassword());
}

TEST(ConnectionTextTest, ReadsValuesAndTheProvider)
{
    platform::ConnectionText text(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver}; Database = /x/a;b.db ;"));
    EXPECT_EQ(text.value(QStringLiteral("driver")), QStringLiteral("SQLite3 ODBC Driver"));
    EXPECT_EQ(text.provider(), QStringLiteral("MSDASQL"));
    // A text that names only a driver reports MSDASQL, the provider ADO itself falls back to when
    // none is named.
    EXPECT_EQ(platform::ConnectionText(QStringLiteral("Driver={x}")).provider(), QStringLiteral("MSDASQL"));
}

TEST(AdoConnectionTest, ProvidersWeCannotOpenFailClearlyAndReadBack)
{
    // No server is needed: the provider's name alone makes open() fail. The point is that a failed
    // open leaves the connection closed but keeps its settings, so a caller can still report what
    // was tried.
    AdoConnection connection = AdoConnection::create();
    const QString text = QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;Password=x;");
    connection.setConnectionString(text);
    connection.setConnectionTimeout(9);
    connection.setCommandTimeout(0);
    EXPECT_EQ(errorNumberOf([&] { connection.open(); }), platform::adErrProviderNotFound);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.provider(), QStringLiteral("SQLOLEDB.1"));
    // Comes back exactly as set, password included; masking is a separate call on ConnectionText.
    EXPECT_EQ(connection.connectionString(), text);
    EXPECT_EQ(connection.connectionTimeout(), 9);
    // An ASSERT rather than an EXPECT, because the next line reads element 0 and must not run on
    // an empty list.
    ASSERT_EQ(connection.errors().size(), 1);
    EXPECT_TRUE(connection.errors()[0].description.contains(QStringLiteral("SQLOLEDB.1")));
    // A statement on a connection that isn't open is an error of its own number; execute() doesn't
    // try to open it first.
    EXPECT_EQ(errorNumberOf([&] { connection.execute(QStringLiteral("select 1")); }), platform::adErrObjectClosed);
}

class AdoLayerTest : public testsupport::StoreDatabaseTest {
protected:
    // Hands out the program-wide connection by reference, so whatever a test sets on it, such as a
    // time-out, is set on the object that the basADODB functions share.
    AdoConnection& db() { return basADODB::gCnn; }
    // The tests count on these details: three rows of type PayType with codes "1" to "3", a null
    // Dscp for code "2" alone, and a FileDate with a time of day, so that it isn't stored as a
    // bare date.
    void addCodes()
    {
        for (int i = 1; i <= 3; ++i)
            db().execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, FileDate) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("PayType"), QString::number(i), i == 2 ? QVariant() : QVariant(QStringLiteral("現金%1").arg(i)),
                          QDateTime(QDate(2024, 5, 5), QTime(13, 5, 9))});
    }
};

TEST_P(AdoLayerTest, MovesWithEofAndBofAsAdoDoes)
{
    addCodes();
    AdoRecordset rows = db().execute(QStringLiteral("SELECT Code FROM xxCODE ORDER BY Code"));
    EXPECT_FALSE(rows.bof());
    EXPECT_FALSE(rows.eof());
    EXPECT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("1"));
    rows.moveLast();
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("3"));
    // One step past the last row is allowed and reaches EOF. There is no current row there, so
    // reading a value fails, and so does a second moveNext().
    rows.moveNext();
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(errorNumberOf([&] { rows.value(0); }), platform::adErrNoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rows.moveNext(); }), platform::adErrNoCurrentRecord);
    // Stepping back from EOF lands on the last row, not on the one before it. The start behaves
    // the same way in reverse: from BOF, moveNext() lands on the first row.
    rows.movePrevious();
    EXPECT_FALSE(rows.eof());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("3"));
    rows.moveFirst();
    rows.movePrevious();
    EXPECT_TRUE(rows.bof());
    EXPECT_EQ(errorNumberOf([&] { rows.movePrevious(); }), platform::adErrNoCurrentRecord);
    rows.moveNext();
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("1"));

    // An empty record set is at EOF and BOF at once, and even moveFirst() fails on it. Code must
    // test eof() before it moves or reads.
    AdoRecordset none = db().execute(QStringLiteral("SELECT Code FROM xxCODE WHERE Code = 'x'"));
    EXPECT_TRUE(none.eof());
    EXPECT_TRUE(none.bof());
    EXPECT_EQ(errorNumberOf([&] { none.moveFirst(); }), platform::adErrNoCurrentRecord);
}

TEST_P(AdoLayerTest, FieldsByNameWithoutCaseAndByPositionWithNameTypeAndValue)
{
    addCodes();
    AdoRecordset rows = db().execute(QStringLiteral("SELECT * FROM xxCODE WHERE Code = '2'"));
    platform::AdoField date = rows.field(QStringLiteral("filedate"));
    EXPECT_EQ(date.name, QStringLiteral("FileDate"));  // the table's spelling on both engines
    EXPECT_EQ(date.type, platform::adDBTimeStamp);
    EXPECT_EQ(date.value.toDateTime(), QDateTime(QDate(2024, 5, 5), QTime(13, 5, 9)));
    // Positions count from 0, so 3 is the fourth column of the table.
    platform::AdoField dscp = rows.field(3);
    EXPECT_EQ(dscp.name, QStringLiteral("Dscp"));
    EXPECT_EQ(dscp.type, platform::adVarWChar);
    // A database null is read back as a valid QVariant that is null, although addCodes() stored it
    // from an invalid one. Callers have to ask isNull(); isValid() doesn't tell a null from a
    // value.
    EXPECT_TRUE(dscp.value.isValid() && dscp.value.isNull());
    EXPECT_EQ(rows.field(0).type, platform::adInteger);
    EXPECT_TRUE(rows.field(QStringLiteral("UPDDATE")).value.isNull());
    // An unknown name and a position outside the columns give the same error number.
    EXPECT_EQ(errorNumberOf([&] { rows.field(QStringLiteral("NoSuchField")); }), platform::adErrItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { rows.field(99); }), platform::adErrItemNotFound);
}

TEST_P(AdoLayerTest, ExecuteReportsAffectedRowsAndTheLastErrors)
{
    addCodes();
    long affected = 0;
    // Codes "2" and "3" differ from "1", hence two affected rows.
    db().execute(QStringLiteral("UPDATE xxCODE SET Remark = ? WHERE Code <> ?"), {QStringLiteral("r"), QStringLiteral("1")},
                 &affected);
    EXPECT_EQ(affected, 2);
    EXPECT_EQ(errorNumberOf([&] { db().execute(QStringLiteral("SELECT * FROM NoSuchTable")); }),
              platform::adErrCommandFailed);
    ASSERT_EQ(db().errors().size(), 1);
    // Compared without case because PostgreSQL folds an unquoted name to lower case in its
    // message, while SQLite repeats it as written.
    EXPECT_TRUE(db().errors()[0].description.contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive));
    // The error list belongs to the last statement only: one that succeeds empties it.
    db().execute(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(db().errors().isEmpty());
}

TEST_P(AdoLayerTest, AddsAndChangesRowsOfATable)
{
    AdoRecordset rows = AdoRecordset::create();
    // The query finds no row on purpose. The record set still knows the table's columns, which is
    // all addNew() needs here.
    rows.open(QStringLiteral("SELECT * FROM xxPARAM WHERE ParamID = ?"), db(), platform::adLockOptimistic,
              {QStringLiteral("OPDATE")});
    ASSERT_TRUE(rows.eof());
    rows.addNew();
    rows.setValue(QStringLiteral("ParamID"), QStringLiteral("OPDATE"));
    rows.setValue(QStringLiteral("ParamValue"), QStringLiteral("2024/03/05"));
    rows.setValue(QStringLiteral("FileDate"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    rows.update();
    // The test never set RNo, so update() must have fetched the number the database gave the new
    // row. The second record set then finds the row by it.
    long rowNumber = rows.value(QStringLiteral("RNo")).toLongLong();
    EXPECT_GT(rowNumber, 0);

    AdoRecordset again = AdoRecordset::create();
    again.open(QStringLiteral("SELECT * FROM xxPARAM WHERE RNo = ?"), db(), platform::adLockPessimistic, {qlonglong(rowNumber)});
    EXPECT_EQ(again.value(QStringLiteral("FileDate")).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    again.setValue(QStringLiteral("ParamValue"), QStringLiteral("2024/03/06"));
    again.update();
    // Even a record set opened with the pessimistic lock leaves no transaction open once update()
    // is done.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().execute(QStringLiteral("SELECT ParamValue FROM xxPARAM")).value(0).toString(), QStringLiteral("2024/03/06"));
    if (!isPostgreSQL()) {  // SQLite keeps a date at midnight as the date alone
        // Joining an empty text to the column makes SQLite hand over the stored characters, so the
        // check sees the storage form and not a converted date.
        EXPECT_EQ(db().execute(QStringLiteral("SELECT FileDate || '' FROM xxPARAM")).value(0).toString(),
                  QStringLiteral("2024-03-05"));
        // A clock reading within the day's first second is stored the same way.
        db().execute(QStringLiteral("UPDATE xxPARAM SET FileDate = ?"),
                     {QDateTime(QDate(2024, 3, 7), QTime(0, 0, 0, 450))});
        EXPECT_EQ(db().execute(QStringLiteral("SELECT FileDate || '' FROM xxPARAM")).value(0).toString(),
                  QStringLiteral("2024-03-07"));
    }

    AdoRecordset readOnly = db().execute(QStringLiteral("SELECT * FROM xxPARAM"));
    // Rows that come straight from execute() can't be changed; only a record set opened with a
    // lock type, as above, takes new values. The test asks for some error and doesn't fix its
    // number.
    EXPECT_NE(errorNumberOf([&] { readOnly.setValue(QStringLiteral("ParamValue"), 1); }), 0);
}

TEST_P(AdoLayerTest, CallsStoredProceduresWithOutputValues)
{
    platform::AdoCommand command;
    command.setActiveConnection(db());
    command.setCommandText(QStringLiteral("getNoNext"));
    command.setCommandType(platform::adCmdStoredProc);
    command.refreshParameters();
    // Five in all: the return value at 0, the two inputs at 1 and 2, the two outputs at 3 and 4.
    // Inputs therefore start at 1.
    ASSERT_EQ(command.parameters().size(), 5);
    EXPECT_EQ(command.parameter(0).direction, platform::adParamReturnValue);
    command.parameter(1).value = QStringLiteral("KC01");
    command.parameter(2).value = QStringLiteral("A");
    // Run twice on the same command to show that it can be reused: the inputs stay set, and the
    // outputs read below are those of the second call.
    command.execute();
    command.execute();
    EXPECT_EQ(command.parameter(3).direction, platform::adParamOutput);
    EXPECT_EQ(command.parameter(3).value.toString() + command.parameter(4).value.toString(), QStringLiteral("A-0022"));

    if (isPostgreSQL()) {  // any other database function: inputs in order, outputs by column name
        db().execute(QStringLiteral("CREATE FUNCTION twice(n integer) RETURNS TABLE (doubled integer) "
                                    "LANGUAGE sql AS $$ SELECT n * 2 $$"));
        platform::AdoCommand function;
        function.setActiveConnection(db());
        // Written "Twice" although created as twice, so the call must not depend on the case of
        // the name.
        function.setCommandText(QStringLiteral("Twice"));
        function.setCommandType(platform::adCmdStoredProc);
        function.refreshParameters();
        function.parameter(1).value = 21;
        function.execute();
        // The output is named after the result column with "@" in front: 21 goes in at position 1
        // and 42 comes back in "@doubled".
        EXPECT_EQ(function.parameter(QStringLiteral("@doubled")).value.toInt(), 42);
    }

    platform::AdoCommand missing;
    missing.setActiveConnection(db());
    missing.setCommandText(QStringLiteral("noSuchProcedure"));
    missing.setCommandType(platform::adCmdStoredProc);
    // A missing procedure is noticed only here, as a failed command; setting its name raises
    // nothing.
    EXPECT_EQ(errorNumberOf([&] { missing.execute(); }), platform::adErrCommandFailed);
}

TEST_P(AdoLayerTest, CommandTimeOutEndsAStatementThatWaits)
{
    AdoConnection other = openAnother();
    other.setCommandTimeout(1);
    QElapsedTimer timer;
    timer.start();
    if (isPostgreSQL()) {
        EXPECT_EQ(errorNumberOf([&] { other.execute(QStringLiteral("SELECT pg_sleep(5)")); }), platform::adErrCommandFailed);
    } else {
        // SQLite has no statement that sleeps, so the wait is made with a lock: this connection
        // keeps the file's write lock while the other one tries to insert.
        db().beginTrans();  // holds the write lock of the file
        EXPECT_EQ(errorNumberOf([&] { other.execute(QStringLiteral("INSERT INTO xxAPLOG (UserID) VALUES ('x')")); }),
                  platform::adErrCommandFailed);
        db().rollbackTrans();
    }
    // The limit is 1 s. Staying under 4 s shows that the statement was cut short, since
    // pg_sleep(5) left alone would take longer than that.
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(other.commandTimeout(), 1);
}

// A database path, user and password holding ";", "}" and "{" reach the
// engine whole: the file is made where the text names it, the server takes
// the login.
TEST_P(AdoLayerTest, OpensTextsWhoseValuesHoldBracesAndSemicolons)
{
    const QString password = QStringLiteral("p}w;d{x");
    QString text, role, file;
    if (isPostgreSQL()) {
        platform::ConnectionText current(database.connectionText);
        // Roles belong to the whole PostgreSQL server and not to one database, so the process id
        // keeps test runs at the same time from colliding over the name.
        role = QStringLiteral("cook;a}b{c_%1").arg(QCoreApplication::applicationPid());
        db().execute(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'p}w;d{x'").arg(role));
        text = basADODB::StoreConnectionText(current.value(QStringLiteral("Server")) + u':' + current.value(QStringLiteral("Port")),
                                             current.value(QStringLiteral("Database")), role, password);
    } else {
        // The folder carries the special characters as well, so a path cut at ";" or "}" would not
        // lead to the file checked below.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("a;b}c{d"))));
        file = path(QStringLiteral("a;b}c{d/other.db"));
        text = basADODB::StoreConnectionText(file, QString(), QString(), password);
    }
    // The result is kept and checked only after the clean-up. A failed login must not end the test
    // before DROP ROLE, or the role would stay behind on the server.
    long failure = 0;
    {
        AdoConnection connection = AdoConnection::create();
        connection.setConnectionString(text);
        failure = errorNumberOf([&] { connection.open(); });
        if (failure == 0) {
            if (isPostgreSQL()) {
                EXPECT_EQ(connection.execute(QStringLiteral("SELECT current_user")).value(0).toString(), role);
            }
            connection.close();
        }
    }
    if (isPostgreSQL()) {
        db().execute(QStringLiteral("DROP ROLE \"%1\"").arg(role));
    } else {
        // Opening is what creates the SQLite file, so its presence under this exact name proves
        // that the path arrived whole.
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_EQ(failure, 0) << platform::ConnectionText::masked(text).toStdString();
    const QString masked = platform::ConnectionText::masked(text);
    // Pieces of the password that occur neither in the role name nor in the folder name above, so
    // those can't set off a false alarm. They would also be found if the password were left in its
    // braced form.
    for (const char* part : {"p}", "w;d", "{x"})
        EXPECT_FALSE(masked.contains(QLatin1String(part))) << masked.toStdString();
}

// What the session runs under, read back from the engine.
QString sessionSetting(AdoConnection& connection, const QString& postgresName, const QString& sqlitePragma)
{
    // Only the name for the engine in use is read, so callers may leave the other one empty.
    return connection.execute(connection.engine() == AdoConnection::Engine::PostgreSQL
                                  ? QStringLiteral("SHOW ") + postgresName
                                  : QStringLiteral("PRAGMA ") + sqlitePragma)
        .value(0)
        .toString();
}

TEST_P(AdoLayerTest, ALockHeldByAnotherProgramEndsInALockErrorWithinTheTimeOut)
{
    // The other program holds the order heads: on PostgreSQL an exclusive
    // table lock, on SQLite the write lock of the file.
    AdoConnection holder = openAnother();
    // On SQLite this alone is enough to block the insert below; PostgreSQL needs the explicit
    // table lock as well.
    holder.beginTrans();
    if (isPostgreSQL())
        holder.execute(QStringLiteral("LOCK TABLE ORDERH IN ACCESS EXCLUSIVE MODE"));

    db().setCommandTimeout(2);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(errorNumberOf([&] { db().execute(QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('A-1')")); }),
              platform::adErrCommandFailed);
    // The time-out is 2 s; the rest is slack for a slow machine.
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(db().errors().size(), 1);
    // 55P03 is PostgreSQL's lock_not_available and 57014 its query_canceled. With both limits
    // equal, either may strike first, so the test accepts both.
    if (isPostgreSQL())  // the lock wait ended, or the statement with it (both limits are the time-out)
        EXPECT_TRUE(QStringList({QStringLiteral("55P03"), QStringLiteral("57014")}).contains(db().errors()[0].sqlState))
            << db().errors()[0].sqlState.toStdString();
    else
        EXPECT_TRUE(db().errors()[0].description.contains(QStringLiteral("locked"))) << db().errors()[0].description.toStdString();
    holder.rollbackTrans();
    // Would throw and fail the test if the holder's rollback had not released the lock.
    db().execute(QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('A-1')"));  // free again
}

TEST_P(AdoLayerTest, NoCommandTimeOutStillBoundsTheWaitForALock)
{
    // The programs open the store with command time-out 0 ("no limit"): a
    // statement may run as long as it needs, but a lock wait ends after a
    // minute on both engines.
    AdoConnection service;
    ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, service));
    ASSERT_EQ(service.commandTimeout(), 0);
    if (isPostgreSQL()) {
        EXPECT_EQ(sessionSetting(service, QStringLiteral("lock_timeout"), {}), QStringLiteral("1min"));
        EXPECT_EQ(sessionSetting(service, QStringLiteral("statement_timeout"), {}), QStringLiteral("0"));
    } else {
        EXPECT_EQ(sessionSetting(service, {}, QStringLiteral("busy_timeout")), QStringLiteral("60000"));
    }
    service.beginTrans();
    // Changed inside a transaction on purpose. PostgreSQL reverts a SET when its transaction is
    // rolled back, so the checks below pass only if the connection sees to it that the 3 s are in
    // force again afterwards.
    service.setCommandTimeout(3);
    service.rollbackTrans();  // PostgreSQL undoes a setting with the transaction
    EXPECT_EQ(service.commandTimeout(), 3);
    if (isPostgreSQL()) {
        EXPECT_EQ(sessionSetting(service, QStringLiteral("lock_timeout"), {}), QStringLiteral("3s"));
        EXPECT_EQ(sessionSetting(service, QStringLiteral("statement_timeout"), {}), QStringLiteral("3s"));
    } else {
        EXPECT_EQ(sessionSetting(service, {}, QStringLiteral("busy_timeout")), QStringLiteral("3000"));
    }
}

TEST_P(AdoLayerTest, TimeOutsAreSetOncePerSessionNotPerStatement)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "SQLite's settings cost no trip to a server";
    // A command without a time-out of its own, on a connection whose
    // time-out differs from ADO's default 30 s (the programs' store
    // connection): the statement is the last thing the session ran.
    ASSERT_EQ(db().commandTimeout(), 0);
    // The process id of this session on the server, by which the observer finds it later.
    const QString backend = db().execute(QStringLiteral("SELECT pg_backend_pid()")).value(0).toString();
    const QString statement = QStringLiteral("SELECT 'drawn' AS mark");
    platform::AdoCommand command;
    command.setActiveConnection(db());
    command.setCommandText(statement);
    EXPECT_EQ(command.execute().value(0).toString(), QStringLiteral("drawn"));
    // Setting the value it already has must not reach the server, or the SET would replace the
    // statement as the session's last one.
    db().setCommandTimeout(0);  // unchanged: nothing is sent

    // A second session has to look, because a query on pg_stat_activity from the first would find
    // only itself. For an idle session the column holds the last statement run, so a SET sent
    // after the command would show up here.
    AdoConnection observer = openAnother();
    EXPECT_EQ(observer.execute(QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = ?"), {backend})
                  .value(0)
                  .toString(),
              statement);
}

TEST_P(AdoLayerTest, ABatchRunsInTheTransactionAndNamesTheStatementThatFailed)
{
    addCodes();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM xxCODE WHERE CodeType = ?");
    db().beginTrans();
    // Results come back in the order of the statements, one for each. The count in the second
    // already sees the row the first inserted: 3 + 1 = 4.
    QList<platform::AdoRecordset> results = db().executeBatch({
        {QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES (?, ?, ?)"),
         {QStringLiteral("PayType"), QStringLiteral("4"), QStringLiteral("禮券 'A'")}},
        {count, {QStringLiteral("PayType")}},
        {QStringLiteral("SELECT Dscp, Code FROM xxCODE WHERE Code = ?"), {QStringLiteral("4")}},
    });
    ASSERT_EQ(results.size(), 3);
    // A statement without rows still takes its place in the list, as a record set that isn't open,
    // so the positions of the others don't shift.
    EXPECT_FALSE(results[0].isOpen());
    EXPECT_EQ(results[1].value(0).toLongLong(), 4);
    EXPECT_EQ(results[2].value(QStringLiteral("dscp")).toString(), QStringLiteral("禮券 'A'"));
    // The batch's rows belong to the transaction it ran in.
    db().rollbackTrans();
    // Back to 3: the batch did not commit on its own.
    EXPECT_EQ(db().execute(count, {QStringLiteral("PayType")}).value(0).toLongLong(), 3);

    // A failure names its statement; the ones after it do not run.
    int failedIndex = -1;
    EXPECT_EQ(errorNumberOf([&] {
                  db().executeBatch({{QStringLiteral("SELECT ?"), {1}},
                                     {QStringLiteral("SELECT * FROM NoSuchTable WHERE Code = ?"), {1}},
                                     {QStringLiteral("INSERT INTO xxCODE (CodeType, Code) VALUES (?, ?)"),
                                      {QStringLiteral("PayType"), QStringLiteral("5")}}},
                                    &failedIndex);
              }),
              platform::adErrCommandFailed);
    // Counted from 0, so 1 is the second statement, the one on the missing table.
    EXPECT_EQ(failedIndex, 1);
    ASSERT_EQ(db().errors().size(), 1);
    EXPECT_TRUE(db().errors()[0].description.contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive));
    // Still 3, so the insert of code "5" behind the failing statement had no effect.
    EXPECT_EQ(db().execute(count, {QStringLiteral("PayType")}).value(0).toLongLong(), 3);
}

TEST(PgPipelineTest, MarksBecomeNumberedOutsideQuotedTextsAndNames)
{
    // PostgreSQL takes parameters as $1, $2 and so on. Of the five question marks here only the
    // two outside quotes are numbered, from left to right. The doubled quote in 'it''s ?' doesn't
    // end the text, so the mark behind it stays as it is.
    EXPECT_EQ(platform::PgPipeline::numberedMarks(QStringLiteral("SELECT '?', \"a?\", ? FROM t WHERE x = ? AND y = 'it''s ?'")),
              QStringLiteral("SELECT '?', \"a?\", $1 FROM t WHERE x = $2 AND y = 'it''s ?'"));
}

// Runs every TEST_P of this fixture once on each engine; the plain TEST cases above need no
// database and run once.
INSTANTIATE_TEST_SUITE_P(Engines, AdoLayerTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
