#include "DayEndLines.h"

#include "VbRuntime.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <StoredDate.h>

#include <QDateTime>

#include <optional>

namespace ZAN::DayEndLines {
namespace {

// Positions in the day's query (textOf).
enum Column { TblName, OrderPID, ListNo, ItemName, OrderDate, OrderTime, KSMark, UpdDate, RefCheckNo };

// The export's text in one string, its room taken once for the whole day.
class TextBuffer {
public:
    explicit TextBuffer(qsizetype expected) { text_.reserve(expected); }

    void add(QStringView part) { text_.append(part); }
    void add(QChar c) { text_.append(c); }
    void addNumber(qlonglong number) { text_.append(QString::number(number)); }
    // The day of a date in its stored form, "YYYY-MM-DD" written "YYYY/MM/DD".
    void addStoredDay(QStringView stored)
    {
        text_.append(stored.left(10));
        text_[text_.size() - 6] = text_[text_.size() - 3] = u'/';
    }

    QString take() { return std::move(text_); }

private:
    QString text_;
};

// The day's rows are read with their two dates as the engine's text of
// them: read as dates, each would cost a time-zone lookup, and a day holds
// 200,000 of them. A date in its stored form ("YYYY-MM-DD" or "YYYY-MM-DD
// hh:mm:ss", as every writer binds it) is written from its digits. When a
// date of the day has any other form, the rows are read again with their
// dates as the data layer gives them, and every date goes through the
// runtime's general conversions, as the export always did.
enum class Dates { AsText, AsStored };

// A date column's text in the stored form; "" for NULL; nothing for any
// other form.
std::optional<QString> storedText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (!platform::StoredDate::parse(text))
        return std::nullopt;
    return text;
}

// The runtime's general conversions, for rows whose dates are in no stored
// form: values in their plain forms (a date, a date and time, a text, a
// whole number) are written straight; any other form goes through the
// runtime's conversions, which give the same text for the plain forms.

QString twoDigits(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

QString plainDateText(const QDate& day)
{
    return QString::number(day.year()).rightJustified(4, u'0') + u'/' + twoDigits(day.month()) + u'/' +
           twoDigits(day.day());
}

// A date or a date and time as the data layer gives it; none for anything else.
std::optional<QDateTime> plainMoment(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        if (const QDateTime moment = value.toDateTime(); moment.isValid())
            return moment;
        return std::nullopt;
    case QMetaType::QDate:
        if (const QDate day = value.toDate(); day.isValid())
            return QDateTime(day, QTime(0, 0));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Dates read from the store as "YYYY/MM/DD", whatever form the engine keeps.
QString dateText(const QVariant& value)
{
    if (const std::optional<QDateTime> moment = plainMoment(value))
        return plainDateText(moment->date());
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd")) : vb::CStr(value);
}

// The served time "YYYY/MM/DD hh:mm:ss"; empty when the value is no date.
QString servedTextOf(const QVariant& value)
{
    if (const std::optional<QDateTime> moment = plainMoment(value)) {
        const QTime time = moment->time();
        return plainDateText(moment->date()) + u' ' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) +
               u':' + twoDigits(time.second());
    }
    return vb::IsDate(value) ? vb::Format(value, QStringLiteral("yyyy/mm/dd hh:mm:ss")) : QString();
}

QString plainText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && !value.isNull() ? value.toString() : vb::CStr(value);
}

void addListNumber(TextBuffer& out, const QVariant& value)
{
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out.addNumber(value.toLongLong());
        break;
    default:
        out.add(vb::CStr(vb::Val(value)));
    }
}

// A row's order date and served time (UpdDate). Stored: the columns' texts
// in the stored form ("" for NULL). Otherwise: the order day "YYYY/MM/DD"
// and the served time "YYYY/MM/DD hh:mm:ss" as the general conversions give
// them ("" when not served).
struct RowDates {
    bool stored = true;
    QString ordered, served;

    bool wasServed() const { return !served.isEmpty(); }
    void addOrderDay(TextBuffer& out) const { stored && !ordered.isEmpty() ? out.addStoredDay(ordered) : out.add(ordered); }
    void addServedDay(TextBuffer& out) const { stored ? out.addStoredDay(served) : out.add(QStringView(served).left(10)); }
    void addServed(TextBuffer& out) const
    {
        if (!stored) {
            out.add(served);
            return;
        }
        addServedDay(out);
        out.add(u' ');
        addServedClock(out);
    }
    void addServedClock(TextBuffer& out) const
    {
        if (!stored)
            out.add(QStringView(served).right(8));
        else if (served.size() == 10)
            out.add(u"00:00:00");
        else
            out.add(QStringView(served).mid(11));
    }
};

// The row's dates; nothing when a date read as text is in no stored form.
std::optional<RowDates> datesOf(const platform::AdoRecordset& row, Dates read)
{
    if (read == Dates::AsStored)
        return RowDates{false, dateText(row.value(OrderDate)), servedTextOf(row.value(UpdDate))};
    std::optional<QString> ordered = storedText(row.value(OrderDate));
    std::optional<QString> served = storedText(row.value(UpdDate));
    if (!ordered || !served)
        return std::nullopt;
    return RowDates{true, std::move(*ordered), std::move(*served)};
}

void addLine(TextBuffer& out, const platform::AdoRecordset& row, const RowDates& dates)
{
    const auto text = [&row](Column column) { return plainText(row.value(column)); };

    out.add(text(TblName));
    out.add(u',');
    out.add(text(OrderPID));
    out.add(u',');
    addListNumber(out, row.value(ListNo));
    out.add(u',');
    out.add(text(ItemName));
    out.add(u',');
    dates.addOrderDay(out);
    out.add(u' ');
    out.add(text(OrderTime));
    out.add(u',');
    // Prepared: the day of UpdDate with the time of marking; a mark too short
    // to be a time gives the time of UpdDate. Never touched: the order's day.
    const QString ksMark = text(KSMark);
    if (dates.wasServed()) {
        dates.addServedDay(out);
        out.add(u' ');
        if (ksMark.size() < 8)
            dates.addServedClock(out);
        else
            out.add(ksMark);
    } else {
        dates.addOrderDay(out);
        out.add(u' ');
        out.add(ksMark);
    }
    out.add(u',');
    if (dates.wasServed())
        dates.addServed(out);
    out.add(u',');
    const QString checkNo = text(RefCheckNo);
    out.add(checkNo.startsWith(QStringLiteral("機:")) ? QStringView(checkNo).mid(2) : QStringView(checkNo));
    out.add(u"\r\n");
}

// The text of the day's rows with their dates read as asked; nothing when a
// date read as text is in no stored form.
std::optional<QString> textOf(QStringView heading, platform::AdoConnection& store, const QDate& businessDate,
                              Dates read)
{
    const QString dates = read == Dates::AsText
                              ? QStringLiteral("CAST(OrderDate AS TEXT) AS OrderDate, OrderTime, KSMark, "
                                               "CAST(UpdDate AS TEXT) AS UpdDate")
                              : QStringLiteral("OrderDate, OrderTime, KSMark, UpdDate");
    platform::AdoRecordset rows = store.execute(QStringLiteral("SELECT TblName, OrderPID, ListNo, ItemName, ") + dates +
                                                    QStringLiteral(", RefCheckNo FROM ORDERI WHERE OPDate = ? "
                                                                   "ORDER BY FileDate, RNo"),
                                                {businessDate});
    constexpr qsizetype kLineGuess = 96;
    TextBuffer out((rows.recordCount() + 1) * kLineGuess);
    out.add(heading);
    out.add(u"\r\n");
    for (; !rows.eof(); rows.moveNext()) {
        const std::optional<RowDates> rowDates = datesOf(rows, read);
        if (!rowDates)
            return std::nullopt;
        addLine(out, rows, *rowDates);
    }
    return out.take();
}

}  // namespace

QString Text(QStringView heading, platform::AdoConnection& store, const QDate& businessDate)
{
    if (std::optional<QString> text = textOf(heading, store, businessDate, Dates::AsText))
        return *std::move(text);
    return *textOf(heading, store, businessDate, Dates::AsStored);
}

}  // namespace ZAN::DayEndLines
