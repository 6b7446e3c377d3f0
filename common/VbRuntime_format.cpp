// The Format patterns: date patterns ("YYYY/MM/DD", "hh:mm", "MM/DD hh:mm")
// and number patterns ("0000", "#,##0", "#,##0.00", "-000"), written the same
// on every machine whatever its locale.
#include "VbRuntime.h"
#include "VbRuntime_internal.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace vb {
namespace {

// One piece of a pattern: a literal run, or a placeholder character with the
// length of its run.
struct Piece {
    bool literal = true;
    QChar symbol;    // lower-case placeholder letter, or '0', '#', '.', ',', '%'
    int count = 0;
    QString text;    // the literal text
};

bool isDateLetter(QChar c)
{
    return QStringLiteral("ymdhns").contains(c.toLower());
}

bool isNumberSymbol(QChar c)
{
    return QStringLiteral("0#.,%").contains(c);
}

// Splits a pattern into literal runs and placeholder runs, taking "\" escapes
// and quoted runs as literals. placeholder() says which characters are
// placeholders; date letters are grouped into runs of the same letter.
template <typename IsPlaceholder>
QList<Piece> piecesOf(const QString& pattern, IsPlaceholder placeholder, bool groupRuns)
{
    QList<Piece> pieces;
    auto addLiteral = [&pieces](const QString& text) {
        if (!pieces.isEmpty() && pieces.back().literal)
            pieces.back().text += text;
        else
            pieces.append(Piece{true, QChar(), 0, text});
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c == u'\\') {
            if (i + 1 < pattern.size())
                addLiteral(QString(pattern[++i]));
        } else if (c == u'"') {
            qsizetype end = pattern.indexOf(u'"', i + 1);
            if (end < 0)
                end = pattern.size();
            addLiteral(pattern.mid(i + 1, end - i - 1));
            i = end;
        } else if (placeholder(c)) {
            QChar symbol = c.toLower();
            int count = 1;
            while (groupRuns && i + 1 < pattern.size() && pattern[i + 1].toLower() == symbol) {
                ++count;
                ++i;
            }
            pieces.append(Piece{false, symbol, count, {}});
        } else {
            addLiteral(QString(c));
        }
    }
    return pieces;
}

// The date pieces of a pattern, split once per pattern and thread: the
// system formats with a handful of fixed patterns, row after row (a day-end
// export formats two dates on each of 100,000 lines).
const QList<Piece>& datePiecesOf(const QString& pattern)
{
    thread_local QHash<QString, QList<Piece>> known;
    auto found = known.constFind(pattern);
    if (found != known.constEnd())
        return *found;
    if (known.size() >= 256)
        known.clear();
    return *known.insert(pattern, piecesOf(pattern, isDateLetter, true));
}

bool isDatePattern(const QString& pattern)
{
    for (const Piece& piece : datePiecesOf(pattern))
        if (!piece.literal)
            return true;
    return false;
}

// --- Date patterns ---------------------------------------------------------

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString formatDate(const QDateTime& moment, const QString& pattern)
{
    const QList<Piece>& pieces = datePiecesOf(pattern);
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    QChar previous;  // the letter of the placeholder before this one
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.literal) {
            out += piece.text;
            continue;
        }
        QChar next;
        for (qsizetype j = i + 1; j < pieces.size() && next.isNull(); ++j)
            if (!pieces[j].literal)
                next = pieces[j].symbol;
        bool padded = piece.count >= 2;
        auto number = [padded](int n) { return padded ? twoDigits(n) : QString::number(n); };
        switch (piece.symbol.unicode()) {
        case u'y':
            if (piece.count >= 4)
                out += QString::number(date.year()).rightJustified(4, u'0');
            else if (piece.count >= 2)
                out += twoDigits(date.year() % 100);
            else
                out += QString::number(date.dayOfYear());
            break;
        case u'm':
            // Minutes right after an hour or right before seconds, else the month.
            if (previous == u'h' || next == u's')
                out += number(time.minute());
            else
                out += number(date.month());
            break;
        case u'd':
            out += number(date.day());
            break;
        case u'h':
            out += number(time.hour());
            break;
        case u'n':
            out += number(time.minute());
            break;
        case u's':
            out += number(time.second());
            break;
        }
        previous = piece.symbol;
    }
    return out;
}

// --- Number patterns -------------------------------------------------------

struct NumberPattern {
    QString prefix, suffix;
    int minWhole = 0;        // "0" placeholders from the first "0" to the point
    int minFraction = 0;     // fraction places up to the last "0"
    int maxFraction = 0;     // fraction placeholders
    bool digits = false;     // any "0", "#" or "." at all
    bool point = false;
    bool grouping = false;
    bool percent = false;
};

NumberPattern parseNumberPattern(const QString& section)
{
    NumberPattern p;
    QList<Piece> pieces = piecesOf(section, isNumberSymbol, false);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.literal)
            continue;
        if (piece.symbol == u'%') {
            p.percent = true;
            continue;
        }
        if (first < 0)
            first = i;
        last = i;
        p.digits = true;
    }
    // A "," groups thousands when whole digits stand on both sides of it.
    bool inFraction = false, sawWholeDigit = false, sawZero = false, commaAfterDigit = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        QString literalText = piece.literal ? piece.text : (piece.symbol == u'%' ? QStringLiteral("%") : QString());
        if (first < 0 || i < first) {
            p.prefix += literalText;
            continue;
        }
        if (i > last) {
            p.suffix += literalText;
            continue;
        }
        if (piece.literal || piece.symbol == u'%') {
            p.suffix += literalText;   // literals inside the digits go after them
            continue;
        }
        QChar s = piece.symbol;
        if (s == u'.' && !inFraction) {
            inFraction = true;
            p.point = true;
        } else if (s == u',' && !inFraction) {
            commaAfterDigit = sawWholeDigit;
        } else if (s == u'0' || s == u'#') {
            if (inFraction) {
                ++p.maxFraction;
                if (s == u'0')
                    p.minFraction = p.maxFraction;
            } else {
                sawWholeDigit = true;
                if (commaAfterDigit)
                    p.grouping = true;
                if (s == u'0')
                    sawZero = true;
                if (sawZero)
                    ++p.minWhole;
            }
        }
    }
    return p;
}

QString groupThousands(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString formatNumber(double value, const QString& pattern)
{
    QStringList sections = pattern.split(u';');
    QString section = sections.value(0);
    if (section.isEmpty())
        return CStr(value);
    NumberPattern p = parseNumberPattern(section);
    double scaled = p.percent ? value * 100 : value;
    detail::Decimal number = detail::roundedTo(detail::toDecimal(scaled, 15), p.maxFraction);

    bool useNegativeSection = number.negative && sections.size() > 1 && !sections[1].isEmpty();
    bool useZeroSection = number.isZero() && sections.size() > 2 && !sections[2].isEmpty();
    // The negative and zero sections carry their own signs and texts.
    if (useZeroSection)
        return formatNumber(0.0, sections[2]);
    if (useNegativeSection)
        return formatNumber(std::abs(value), sections[1]);

    if (!p.digits)   // a pattern of text alone
        return (number.negative ? QStringLiteral("-") : QString()) + p.prefix;

    QString whole = number.integerDigits();
    if (whole.size() < p.minWhole)
        whole = QString(p.minWhole - whole.size(), u'0') + whole;
    if (p.grouping)
        whole = groupThousands(whole);
    QString fraction = number.fractionDigits();
    if (fraction.size() < p.minFraction)
        fraction += QString(p.minFraction - fraction.size(), u'0');

    QString out = number.negative ? QStringLiteral("-") : QString();
    out += p.prefix + whole;
    if (p.point)
        out += u'.' + fraction;
    return out + p.suffix;
}

}  // namespace

QString Format(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (pattern.isEmpty())
        return CStr(value);
    if (isDatePattern(pattern)) {
        std::optional<QDateTime> moment = detail::dateOf(value);
        if (!moment && value.typeId() != QMetaType::QString && IsNumeric(value))
            moment = CDate(value);
        return moment ? formatDate(*moment, pattern) : CStr(value);
    }
    std::optional<double> number = detail::numberOf(value);
    if (!number)
        return CStr(value);
    return formatNumber(*number, pattern);
}

}  // namespace vb
