// The text form of values.
#include "VbRuntime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace vb {
namespace {

QString numberText(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return QString::number(d);
    QString text = QString::number(d, 'g', 15);
    qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // Very large or small numbers: the runtime writes "1E+20", "1.5E-07".
    QString mantissa = text.left(e);
    int exponent = text.mid(e + 1).toInt();
    QString digits = QString::number(std::abs(exponent)).rightJustified(2, u'0');
    return mantissa + u'E' + (exponent < 0 ? u'-' : u'+') + digits;
}

}  // namespace

bool IsEmpty(const QVariant& value)
{
    return !value.isValid();
}

bool IsNull(const QVariant& value)
{
    return value.isValid() && value.isNull();
}

QString CStr(const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return value.isNull() ? QString() : numberText(value.toDouble());
    case QMetaType::QDate:
        return value.isNull() ? QString() : value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return value.isNull() ? QString() : value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        if (value.isNull())
            return {};
        QDateTime moment = value.toDateTime();
        if (moment.time() == QTime(0, 0))
            return moment.date().toString(QStringLiteral("yyyy/MM/dd"));
        return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

}  // namespace vb
