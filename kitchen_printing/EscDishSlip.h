// The ESC/POS dish slip: one ORDERI row as a raw document of its own, the dish
// in double size. The row's printed line is built apart so that it can be
// checked without a printer.
#pragma once

#include <QString>

namespace escDishSlip {

// The dish line: the raw item name (escPosText::itemName) with a returned
// quantity as "[退] name -2份!", else "name x2". A price caption "例" or "小"
// is dropped when the name already ends in ")" (it carries its size).
QString dishLine(const QString& itemName, const QString& itemType, const QString& priceCap, double qty);

}  // namespace escDishSlip
