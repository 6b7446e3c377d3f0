// The SALE_MASTER writers over the back office's table writer.
#include "fdSALE_MASTER.h"

#include "TableWriter.h"

namespace fdSALE_MASTER {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<SaleMasterRec>> kColumns{
    {"STORE_NO", ColumnKind::Text, &SaleMasterRec::STORE_NO},
    {"MACH_NO", ColumnKind::Text, &SaleMasterRec::MACH_NO},
    {"SN", ColumnKind::Number, &SaleMasterRec::SN},
    {"TX_TYPE", ColumnKind::Text, &SaleMasterRec::TX_TYPE},
    {"D_DATE", ColumnKind::Text, &SaleMasterRec::D_DATE},
    {"D_TIME", ColumnKind::Text, &SaleMasterRec::D_TIME},
    {"CLASS_NO", ColumnKind::Text, &SaleMasterRec::CLASS_NO},
    {"CASHIER_NO", ColumnKind::Text, &SaleMasterRec::CASHIER_NO},
    {"SALES_NO", ColumnKind::Text, &SaleMasterRec::SALES_NO},
    {"PROD_AMT", ColumnKind::Number, &SaleMasterRec::PROD_AMT},
    {"SALES_TOL_M", ColumnKind::Number, &SaleMasterRec::SALES_TOL_M},
    {"TAXHOLD_TOL_M", ColumnKind::Number, &SaleMasterRec::TAXHOLD_TOL_M},
    {"TAXFREE_TOL_M", ColumnKind::Number, &SaleMasterRec::TAXFREE_TOL_M},
    {"TAX", ColumnKind::Number, &SaleMasterRec::TAX},
    {"INV_TOL_M", ColumnKind::Number, &SaleMasterRec::INV_TOL_M},
    {"OVER_MONEY", ColumnKind::Number, &SaleMasterRec::OVER_MONEY},
    {"EMP_NO", ColumnKind::Text, &SaleMasterRec::EMP_NO},
    {"MEMBER_NO", ColumnKind::Text, &SaleMasterRec::MEMBER_NO},
    {"UNITE_NO", ColumnKind::Text, &SaleMasterRec::UNITE_NO},
    {"VALID_FLAG", ColumnKind::Text, &SaleMasterRec::VALID_FLAG},
    {"SALE_DATE", ColumnKind::Text, &SaleMasterRec::SALE_DATE},
    {"OSCILLATE_NO", ColumnKind::Text, &SaleMasterRec::OSCILLATE_NO},
    {"SALE_FLAG", ColumnKind::Text, &SaleMasterRec::SALE_FLAG},
};
// Both flags are false in step with SaleMasterRec, which has no RNo, FileDate or UpdDate member;
// tables with a row number pass true first, and VIPPointI, which also keeps a change time, passes
// true twice. The unnamed namespace lets the writer files reuse the names kColumns, kShape and
// kAddReport without a clash at link time.
const back_office::TableShape kShape{QStringLiteral("SALE_MASTER"), false, false};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_SALE_MASTER"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

bool ADD_SALE_MASTER(SaleMasterRec& record, platform::AdoConnection& connection)
{
    // recordColumns picks the values through the member pointers in kColumns, so a new table
    // column needs both a struct member and an entry there. The last argument is null because this
    // table has no row number to hand back to the record.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     nullptr);
}

bool UPD_SALE_MASTER(SaleMasterRec& record, platform::AdoConnection& connection)
{
    // True here only says that there was nothing to do, so a caller cannot take it as proof that a
    // row changed; UPD_SALE_PROD answers False instead.
    Q_UNUSED(record);
    Q_UNUSED(connection);
    return true;
}

}  // namespace fdSALE_MASTER
