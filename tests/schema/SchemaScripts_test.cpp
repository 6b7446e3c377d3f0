// The store's two table scripts describe one store: a table, column or index
// added to one engine's script and forgotten in the other's shows up here,
// read back from what each engine actually created.
#include <Commands.h>
#include <Databases.h>

#include <AdoRecordset.h>
#include <basADODB.h>
#include <StoreSchema.h>
#include <VbRuntime.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>

namespace testsupport {
namespace {

// Table -> its columns in order ("name type") and its indexes ("name unique (columns)").
struct Catalog {
    // Table names are kept in lower case, since the engines report them in different cases. The
    // column lists stay in table order, so a column moved in one script counts as a difference.
    QMap<QString, QStringList> columns;
    // A table without an index of its own has no entry here, so comparing the keys also finds a
    // table indexed on one engine only.
    QMap<QString, QStringList> indexes;
};

// Reads from the current row to the end, so the recordset must be freshly opened. The field is
// counted from 0, and a result without rows gives an empty list.
QStringList column(platform::AdoRecordset rs, int field)
{
    QStringList values;
    for (; !rs.eof(); rs.moveNext())
        values << vb::CStr(rs.value(field));
    return values;
}

// A partial index's condition, in one spelling for both engines ("" for none).
QString condition(const QString& definition)
{
    const qsizetype where = definition.indexOf(QStringLiteral(" WHERE "), 0, Qt::CaseInsensitive);
    if (where < 0)
        return {};
    // The 7 is the length of " WHERE " with both blanks. PostgreSQL prints the condition in its
    // own form, with parentheses, while SQLite returns the script's text, so the punctuation has
    // to go: both WHERE ("Paid" = 0) and where paid=0 become " where paid=0".
    return QStringLiteral(" where ") + definition.mid(where + 7).toLower().remove(u' ').remove(u'(').remove(u')').remove(u'"');
}

QString indexLine(const QString& name, bool unique, const QString& columns, const QString& definition)
{
    // A unique index IX_A on A and B without a condition becomes "ix_a unique (a,b)". The name is
    // part of the line, so an index named differently in the two scripts is reported too.
    return name.toLower() + (unique ? QStringLiteral(" unique (") : QStringLiteral(" (")) + columns.toLower() + u')' +
           condition(definition);
}

// One spelling for both engines' names of a type.
QString canonicalType(QString type)
{
    // Blanks go before the lookup, which is why the keys below have none: "timestamp without time
    // zone" is found as timestampwithouttimezone and becomes datetime.
    type = type.toLower().remove(u' ');
    static const QMap<QString, QString> same = {
        {QStringLiteral("text"), QStringLiteral("text")},
        {QStringLiteral("charactervarying"), QStringLiteral("text")},
        {QStringLiteral("datetime"), QStringLiteral("datetime")},
        {QStringLiteral("timestampwithouttimezone"), QStringLiteral("datetime")},
        {QStringLiteral("integer"), QStringLiteral("integer")},
    };
    // A type missing from the map keeps its cleaned spelling. NUMERIC(10, 2) becomes
    // numeric(10,2), the form postgresCatalog puts together for its side.
    return same.value(type, type);
}

Catalog sqliteCatalog(platform::AdoConnection& store)
{
    Catalog catalog;
    const QStringList tables = column(store.execute(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")), 0);
    for (const QString& table : tables) {
        for (platform::AdoRecordset rs = store.execute(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)); !rs.eof(); rs.moveNext())
            catalog.columns[table.toLower()] << vb::CStr(rs.value(QStringLiteral("name"))).toLower() + u' ' +
                                                     canonicalType(vb::CStr(rs.value(QStringLiteral("type"))));
        for (platform::AdoRecordset rs = store.execute(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table)); !rs.eof(); rs.moveNext()) {
            const QString index = vb::CStr(rs.value(QStringLiteral("name")));
            // SQLite makes these itself for PRIMARY KEY and UNIQUE constraints. The PostgreSQL
            // side leaves out only names ending in _pkey, so a unique rule must be a named CREATE
            // UNIQUE INDEX in both scripts to compare equal.
            if (index.startsWith(QStringLiteral("sqlite_autoindex")))
                continue;
            // Field 2 of index_info is the column's name, and the rows come in key order, which
            // matters for an index and is therefore kept.
            const QStringList keys = column(store.execute(QStringLiteral("PRAGMA index_info(\"%1\")").arg(index)), 2);
            // The stored CREATE INDEX text is fetched for its WHERE part, which index_info does
            // not report.
            const QString definition = vb::CStr(store.execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(index)).value(0));
            catalog.indexes[table.toLower()] << indexLine(index, vb::CInt(rs.value(QStringLiteral("unique"))) != 0, keys.join(u','), definition);
        }
    }
    // The engines list indexes in different orders, and that order means nothing, so both catalogs
    // sort them. The columns are left unsorted on purpose.
    for (QStringList& indexes : catalog.indexes)
        indexes.sort();
    return catalog;
}

Catalog postgresCatalog(platform::AdoConnection& store)
{
    Catalog catalog;
    for (platform::AdoRecordset rs = store.execute(QStringLiteral(
             "SELECT table_name, column_name, data_type, numeric_precision, numeric_scale, datetime_precision "
             "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY table_name, ordinal_position"));
         !rs.eof(); rs.moveNext()) {
        QString type = canonicalType(vb::CStr(rs.value(2)));
        // PostgreSQL reports the bare word numeric, with precision and scale in columns of their
        // own. Adding them gives numeric(10,2), as SQLite's declared type reads; without this, a
        // differing scale would go unseen.
        if (type == u"numeric")
            type += QStringLiteral("(%1,%2)").arg(vb::CStr(rs.value(3)), vb::CStr(rs.value(4)));
        // A timestamp declared without (0) keeps fractions of a second. The added words match
        // nothing on the SQLite side, so such a column makes the comparison fail instead of
        // passing as a plain datetime.
        if (type == u"datetime" && vb::CStr(rs.value(5)) != u"0")
            type += QStringLiteral(" with fractions of a second");
        catalog.columns[vb::CStr(rs.value(0)).toLower()] << vb::CStr(rs.value(1)).toLower() + u' ' + type;
    }
    // The primary key is the table's identity on both engines, not an index of the script's.
    static const QRegularExpression keys(QStringLiteral(R"(USING \w+ \(([^)]*)\))"));
    for (platform::AdoRecordset rs = store.execute(QStringLiteral(
             "SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' "
             "AND indexname NOT LIKE '%_pkey' ORDER BY tablename, indexname"));
         !rs.eof(); rs.moveNext()) {
        const QString definition = vb::CStr(rs.value(2));
        // From "CREATE INDEX ix ON public.t USING btree (a, b) WHERE (c = 0)" the pattern captures
        // "a, b", since it stops at the first closing parenthesis, and the result is "a,b". That
        // is how the SQLite side joins its keys.
        const QString columns = keys.match(definition).captured(1).remove(u' ').remove(u'"');
        catalog.indexes[vb::CStr(rs.value(0)).toLower()]
            << indexLine(vb::CStr(rs.value(1)), definition.startsWith(QStringLiteral("CREATE UNIQUE")), columns, definition);
    }
    for (QStringList& indexes : catalog.indexes)
        indexes.sort();
    return catalog;
}

void expectSame(const QMap<QString, QStringList>& sqlite, const QMap<QString, QStringList>& postgres, const char* what)
{
    EXPECT_EQ(sqlite.keys(), postgres.keys()) << what << ": the tables differ";
    // The loop walks SQLite's tables only; a table known to PostgreSQL alone is caught by the
    // comparison of keys above. Each list is joined into one string, so a failure prints both
    // sides in readable form.
    for (auto it = sqlite.cbegin(); it != sqlite.cend(); ++it)
        EXPECT_EQ(it.value().join(QStringLiteral(", ")).toStdString(), postgres.value(it.key()).join(QStringLiteral(", ")).toStdString())
            << what << " of " << it.key().toStdString();
}

class SchemaScriptsTest : public ProgramFolderTest {};

TEST_F(SchemaScriptsTest, BothEnginesCreateTheSameTablesColumnsTypesAndIndexes)
{
    if (skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    QString error;
    StoreDatabase sqlite = StoreDatabase::create(Engine::SQLite, folder.path(), error);
    StoreDatabase postgres = StoreDatabase::create(Engine::PostgreSQL, folder.path(), error);
    // Only the PostgreSQL database is checked here; a SQLite file that could not be made shows
    // when ConnectADO is asked to open it.
    ASSERT_FALSE(postgres.connectionText.isEmpty()) << error.toStdString();

    platform::AdoConnection sqliteStore;
    platform::AdoConnection postgresStore;
    ASSERT_TRUE(basADODB::ConnectADO(sqlite.connectionText, sqliteStore)) << readText("ZAN.ERR").toStdString();
    ASSERT_TRUE(basADODB::ConnectADO(postgres.connectionText, postgresStore)) << readText("ZAN.ERR").toStdString();
    const Catalog fromSQLite = sqliteCatalog(sqliteStore);
    const Catalog fromPostgreSQL = postgresCatalog(postgresStore);
    // Both catalogs are in memory by now. PostgreSQL does not drop a database that still has a
    // connection, so the close comes first, and the comparisons wait until after the drop so that
    // a failed one leaves no database behind.
    postgresStore.close();
    postgres.dropDatabase();

    // Two empty catalogs would compare as equal. A table that must exist proves that the catalog
    // was really read.
    ASSERT_TRUE(fromSQLite.columns.contains(QStringLiteral("orderh")));
    expectSame(fromSQLite.columns, fromPostgreSQL.columns, "columns");
    expectSame(fromSQLite.indexes, fromPostgreSQL.indexes, "indexes");
}

// The SQLite script as a person restoring a store by hand, or a benchmark,
// applies it: with the sqlite3 shell to a new file, every statement runs
// (the upgrade of older stores is the programs' own, at their connect), and
// the programs then open the file as their store.
TEST_F(SchemaScriptsTest, TheSQLiteScriptAppliesToANewFileWithTheShell)
{
    const QString file = QDir(folder.path()).filePath(QStringLiteral("new.db"));
    // With bash -c the first argument after the command text is $0 and the next is $1. The paths
    // thus reach the shell as quoted parameters, and blanks in them do no harm.
    const CommandResult applied = runCommand(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(R"(sqlite3 "$0" < "$1")"), file,
                                 QStringLiteral(SCHEMA_DIR "/sqlite.sql")});
    ASSERT_TRUE(applied.ok) << applied.output.toStdString();
    // runCommand merges standard error into the output, so a mere warning from the shell fails the
    // test as well.
    EXPECT_TRUE(applied.output.isEmpty()) << applied.output.toStdString();

    platform::AdoConnection store;
    ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(file, {}, {}, {}), store)) << readText("ZAN.ERR").toStdString();
    EXPECT_TRUE(sqliteCatalog(store).columns.value(QStringLiteral("ticketdue")).contains(QStringLiteral("ticketstaken integer")));
}

// The store's key is drawn once, stays with the store, and differs from
// another store's; a store made before the key came (its table dropped here)
// gets one at its next look, on both engines.
class StoreKeyTest : public StoreDatabaseTest {};

TEST_P(StoreKeyTest, AStoreHasOneKeyOfItsOwnMadeWhereMissing)
{
    const QString key = StoreSchema::storeKey(basADODB::gCnn);
    EXPECT_EQ(key.size(), 32) << key.toStdString();
    EXPECT_EQ(StoreSchema::storeKey(basADODB::gCnn), key);
    platform::AdoConnection another = openAnother();
    // A second connection sees the same key, so it is kept in the database and not just in this
    // process or connection.
    EXPECT_EQ(StoreSchema::storeKey(another), key);
    another.close();

    QString error;
    StoreDatabase other = StoreDatabase::createNamed(
        GetParam(), isPostgreSQL() ? StoreDatabase::uniqueName() : QDir(folder.path()).filePath(QStringLiteral("other.db")),
        error);
    ASSERT_FALSE(other.connectionText.isEmpty()) << error.toStdString();
    platform::AdoConnection otherStore;
    ASSERT_TRUE(basADODB::ConnectADO(other.connectionText, otherStore)) << readText("ZAN.ERR").toStdString();
    const QString otherKey = StoreSchema::storeKey(otherStore);
    otherStore.close();
    other.dropDatabase();
    EXPECT_EQ(otherKey.size(), 32);
    EXPECT_NE(otherKey, key);

    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxSTOREKEY"));
    const QString made = StoreSchema::storeKey(basADODB::gCnn);
    EXPECT_EQ(made.size(), 32) << made.toStdString();
    // The new key differs although the store is the same, so it is drawn afresh and not worked out
    // from the store's name or place. The next check shows that it was also saved.
    EXPECT_NE(made, key);
    EXPECT_EQ(StoreSchema::storeKey(basADODB::gCnn), made);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StoreKeyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
