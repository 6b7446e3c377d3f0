// Running numbers per number code and partition. Every path hands each
// number out once, also when several programs draw at the same moment:
// PostgreSQL through its function getnonext, SQLite through the procedure
// getNoNext that this file provides (one immediate transaction on xxNO), and
// the table path through a record set that holds its row from read to write.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AdoCommand.h>
#include <AppError.h>
#include <Clock.h>

#include <optional>

namespace basADODB {
namespace {

const QString kUniqueViolation = QStringLiteral("23505");

bool lostRaceForNewRow(const platform::AdoConnection& connection)
{
    QList<platform::AdoError> errors = connection.errors();
    return !errors.isEmpty() && errors.last().sqlState == kUniqueViolation;
}

// Draws the next number of the pair (and type, when given) from xxNO: the
// row's NoNext, stored plus 1; a new pair starts at 1 with NoNext 2. The row
// is held from the read to the write. `number` is set as soon as it is read.
void drawFromNumberTable(platform::AdoConnection& connection, const std::optional<QString>& noType,
                         const QString& noCode, const QString& noBy, long& number)
{
    bool joinsCallersTransaction = connection.inTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            QString sql = QStringLiteral("Select * From xxNO Where NoCode = ?   And NoBy = ?");
            QVariantList keys{noCode, noBy};
            if (noType) {
                sql += QStringLiteral("   And NoType = ?");
                keys.append(*noType);
            }
            platform::AdoRecordset row = platform::AdoRecordset::create();
            row.open(sql, connection, platform::adLockPessimistic, keys);
            QDateTime now = platform::Clock::now();
            if (!row.eof()) {
                row.setValue(QStringLiteral("UpdDate"), now);
                number = long(row.value(QStringLiteral("NoNext")).toLongLong());
                row.setValue(QStringLiteral("NoNext"), qlonglong(number) + 1);
            } else {
                row.addNew();
                row.setValue(QStringLiteral("NoCode"), noCode);
                row.setValue(QStringLiteral("NoBy"), noBy);
                if (noType)
                    row.setValue(QStringLiteral("NoType"), *noType);
                row.setValue(QStringLiteral("NoNext"), 2);
                row.setValue(QStringLiteral("FileDate"), now);
                row.setValue(QStringLiteral("UpdDate"), now);
                number = 1;
            }
            row.update();
            return;
        } catch (const platform::AppError&) {
            // Two first draws of a new pair meet at the unique key of xxNO;
            // the one that lost draws again, from the row the other made.
            if (attempt >= 3 || joinsCallersTransaction || !lostRaceForNewRow(connection))
                throw;
        }
    }
}

void setNumberText(QString* numberText, const QVariant& noBy, long number)
{
    if (numberText)
        *numberText = NumberText(detail::literalText(noBy), number);
}

}  // namespace

namespace detail {

// The stored procedure getNoNext, as the programs call it (inputs NoCode and
// NoBy, outputs @pNoStr and @pNoNext), on engines that have no such
// procedure: on SQLite drawn from xxNO rows of no number type; on PostgreSQL
// through the store's function getnonext, whose columns pnonextstr and
// pnonext are the procedure's two outputs.
void registerNumberingProcedure(platform::AdoConnection& connection)
{
    using platform::AdoParameter;
    platform::AdoProcedure procedure;
    procedure.parameters = {
        AdoParameter{QStringLiteral("@RETURN_VALUE"), platform::adInteger, platform::adParamReturnValue, 0, {}},
        AdoParameter{QStringLiteral("@pNoCode"), platform::adVarWChar, platform::adParamInput, 20, {}},
        AdoParameter{QStringLiteral("@pNoBy"), platform::adVarWChar, platform::adParamInput, 20, {}},
        AdoParameter{QStringLiteral("@pNoStr"), platform::adVarWChar, platform::adParamOutput, 30, {}},
        AdoParameter{QStringLiteral("@pNoNext"), platform::adInteger, platform::adParamOutput, 0, {}},
    };
    if (connection.engine() == platform::AdoConnection::Engine::PostgreSQL) {
        procedure.body = [](platform::AdoConnection& target, QList<AdoParameter>& parameters) {
            // As a batch of one: a transaction's BEGIN that has not gone out
            // yet travels in the same exchange.
            platform::AdoRecordset row =
                target
                    .executeBatch({{QStringLiteral("Select * From getnonext( ?, ? )"),
                                    {literalText(parameters[1].value), literalText(parameters[2].value)}}})
                    .first();
            if (row.eof())
                throw platform::AppError(-2147217900, QStringLiteral("getnonext returned no row"));
            parameters[0].value = 0;
            parameters[3].value = row.value(QStringLiteral("pnonextstr"));
            parameters[4].value = row.value(QStringLiteral("pnonext"));
        };
    } else {
        procedure.body = [](platform::AdoConnection& target, QList<AdoParameter>& parameters) {
            QString noCode = literalText(parameters[1].value);
            QString noBy = literalText(parameters[2].value);
            long number = 0;
            drawFromNumberTable(target, QStringLiteral(""), noCode, noBy, number);
            parameters[0].value = 0;
            parameters[3].value = NumberText(noBy, number);
            parameters[4].value = qlonglong(number);
        };
    }
    connection.registerProcedure(QStringLiteral("getNoNext"), procedure);
}

}  // namespace detail

QString NumberText(const QString& noBy, long number)
{
    if (number <= 999)
        return noBy + u'-' + QString::number(number).rightJustified(3, u'0');
    return noBy + QString::number(number).rightJustified(4, u'0');
}

bool getXXNo(const QVariant& noCode, const QVariant& noBy, long& number, QString& numberText)
{
    try {
        const QString which = QStringLiteral("NoCode:") + vb::CStr(noCode) + QStringLiteral("/NoBy:") + vb::CStr(noBy);
        // The store's own numbering: the procedure getNoNext, except on
        // PostgreSQL, whose function getnonext is read straight.
        if (StoreEngine() != platform::AdoConnection::Engine::PostgreSQL) {
            if (!getNoNext(noCode, noBy, numberText, &number)) {
                basBase::gMsg = QStringLiteral("SQL編號程序錯誤-") + which;
                basBase::WriteLog(QStringLiteral("GetNextXXNo:") + basBase::gMsg);
                return false;
            }
        } else {
            platform::AdoRecordset row = gCnn.execute(QStringLiteral("Select * From getnonext( ?, ? )"),
                                                      {detail::literalText(noCode), detail::literalText(noBy)});
            if (row.eof()) {
                basBase::gMsg = QStringLiteral("編號程序錯誤-") + which;
                WriteAPLog(detail::programID(), QStringLiteral("getNo_PGSQL"), basBase::gMsg);
                return false;
            }
            number = long(vb::Val(row.value(QStringLiteral("pnonext"))));
            numberText = vb::CStr(row.value(QStringLiteral("pnonextstr")));
        }
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("basADODB_getXXNo"));
        return false;
    }
}

bool getNoNext(const QVariant& noCode, const QVariant& noBy, QString& numberText, long* number,
               const QString& errorName)
{
    try {
        platform::AdoCommand command;
        command.setActiveConnection(gCnn);
        command.setCommandText(QStringLiteral("getNoNext"));
        command.setCommandType(platform::adCmdStoredProc);
        command.refreshParameters();
        command.parameter(1).value = noCode;
        command.parameter(2).value = noBy;
        command.execute();
        numberText = vb::CStr(command.parameter(QStringLiteral("@pNoStr")).value);
        if (number)
            *number = long(command.parameter(QStringLiteral("@pNoNext")).value.toLongLong());
        return true;
    } catch (...) {
        basBase::LogError(errorName);
        return false;
    }
}

bool getNoMDB(const QVariant& noCode, const QVariant& noBy, long& number, QString* numberText)
{
    try {
        drawFromNumberTable(gCnn, std::nullopt, detail::literalText(noCode), detail::literalText(noBy), number);
        setNumberText(numberText, noBy, number);
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("getNoMDB"));
        return false;
    }
}

bool getNextNo(const QVariant& noType, const QVariant& noCode, const QVariant& noBy, long& number,
               QString* numberText)
{
    try {
        drawFromNumberTable(gCnn, detail::literalText(noType), detail::literalText(noCode),
                            detail::literalText(noBy), number);
        setNumberText(numberText, noBy, number);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("getNextNo"));
        return false;
    }
}

long GetNextRNo(const QString& table)
{
    try {
        // Only a table of the store goes into the statement.
        platform::AdoRecordset row = gCnn.execute(QStringLiteral("Select Max(RNo) + 1 NewRNo From ") +
                                                  detail::requireKnownTable(gCnn, table));
        if (row.eof())
            return 0;
        QVariant value = row.value(QStringLiteral("NewRNo"));
        return vb::IsNull(value) ? 0 : vb::CLng(value);
    } catch (...) {
        return 0;
    }
}

}  // namespace basADODB
