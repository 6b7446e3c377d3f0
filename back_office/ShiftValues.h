// How the shift and head-office code reads a value of a row: a text (Null
// and Empty read ""), or the leading number of its text (Null reads 0).
#pragma once

#include <VbRuntime.h>

#include <QString>
#include <QVariant>

namespace fdVT_OShift {

inline QString shiftText(const QVariant& value)
{
    return (!value.isValid() || vb::IsNull(value)) ? QString() : vb::CStr(value);
}

inline double shiftNumber(const QVariant& value)
{
    return vb::Val(shiftText(value));
}

}  // namespace fdVT_OShift
