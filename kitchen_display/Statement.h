// A statement of the kitchen screens with its values, which are bound, never
// joined into the text: what the screens' queries hand to the data layer.
#pragma once

#include <QString>
#include <QVariantList>

namespace kitchen_display {

struct Statement {
    QString sql;
    QVariantList parameters;
};

}  // namespace kitchen_display
