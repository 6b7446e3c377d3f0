// The kitchen control screen's KDS ports: the port list of each refresh and
// the KDS dish slips of the open lines (the pass is KitchenControlKds's).
#include "fmKC01.h"

#include <FlexGrid.h>
#include <basADODB.h>
#include <basBase.h>

namespace {
constexpr int kSlipColumn = 6;
constexpr int kPortColumn = 7;
constexpr int kDishColumn = 2;
}  // namespace

void fmKC01::readKdsPorts()
{
    fgKPort->setRows(1);
    for (const ZAN::KdsPort& port : ZAN::kdsPorts(basADODB::gCnn))
        fgKPort->AddItem(QStringList{port.port, port.printer, port.printList, port.printItem, port.remark}.join(u'\t'));
}

void fmKC01::GetKPortData()
{
    try {
        readKdsPorts();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_GetKPortData"));
    }
}

void fmKC01::PrintKPItem()
{
    try {
        printKdsSlips();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_PrintKPItem"));
    }
}

void fmKC01::printKdsSlips()
{
    std::vector<ZAN::KdsPort> ports;
    for (int row = 1; row < fgKPort->Rows(); ++row)
        ports.push_back({fgKPort->TextMatrix(row, 0), fgKPort->TextMatrix(row, 1), fgKPort->TextMatrix(row, 2),
                         fgKPort->TextMatrix(row, 3), fgKPort->TextMatrix(row, 4)});
    std::vector<ZAN::KdsListLine> lines;
    for (int row = 1; row < fgOutItem->Rows(); ++row)
        lines.push_back({fgOutItem->TextMatrix(row, kDishColumn), fgOutItem->TextMatrix(row, kSlipColumn),
                         fgOutItem->TextMatrix(row, kPortColumn)});
    if (ports.empty())
        return;
    // The older slips first: those left unprinted, whose rows the lists
    // already show as on a slip.
    finishKdsSlips();
    if (lines.empty())
        return;
    ZAN::runKdsPass(lines, ports, [this](const QString& dish, const ZAN::KdsPort& port) {
        // A slip that failed is the slip form's to report; the pass goes on.
        printKdsSlip({dish, openRows.lowest, openRows.highest, port});
    });
    for (int row = 1; row < fgOutItem->Rows(); ++row)
        fgOutItem->setTextMatrix(row, kSlipColumn, lines[size_t(row - 1)].slipMark);
}
