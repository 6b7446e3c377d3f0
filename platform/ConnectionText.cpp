// The reader keeps every pair as written next to its key and value, so the
// masked text is the text itself with only the password values replaced.
#include "ConnectionText.h"

#include "Paths.h"

namespace platform {
namespace {

QString normalizedKey(const QString& key)
{
    return key.simplified().toLower();
}

bool isSecretKey(const QString& normalized)
{
    return normalized == u"pwd" || normalized.endsWith(u"password");
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Reads a value enclosed by `open` ... `close` from position `at` (just past
// the opening character); a doubled closing character stands for itself. An
// unclosed value runs to the end of the text.
QString readEnclosed(const QString& text, qsizetype& at, QChar close)
{
    QString value;
    while (at < text.size()) {
        QChar c = text[at++];
        if (c != close) {
            value += c;
            continue;
        }
        if (at < text.size() && text[at] == close) {
            value += close;
            ++at;
            continue;
        }
        break;
    }
    return value;
}

qsizetype nextSemicolon(const QString& text, qsizetype from)
{
    qsizetype at = text.indexOf(u';', from);
    return at < 0 ? text.size() : at;
}

// ODBC's rule: a value that the reader would not take back as it stands goes
// between braces. Driver names are braced by custom, as every ODBC text
// writes them ("Driver={PostgreSQL Unicode}").
QString writtenValue(const QString& key, const QString& value)
{
    bool needsBraces = normalizedKey(key) == u"driver" || value.contains(u';') || value.contains(u'{') ||
                       value.contains(u'}') || value.startsWith(u'"') || value.startsWith(u'\'') ||
                       value.trimmed() != value;
    if (!needsBraces)
        return value;
    QString doubled = value;
    doubled.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + doubled + u'}';
}

}  // namespace

ConnectionText::ConnectionText(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = at;
        Pair pair;
        qsizetype equals = start;
        while (equals < n && text[equals] != u'=' && text[equals] != u';')
            ++equals;
        qsizetype end;
        if (equals < n && text[equals] == u'=') {
            pair.hasEquals = true;
            pair.rawKey = text.mid(start, equals - start);
            pair.key = normalizedKey(pair.rawKey);
            qsizetype valueAt = equals + 1;
            while (valueAt < n && isBlank(text[valueAt]))
                ++valueAt;
            QChar first = valueAt < n ? text[valueAt] : QChar();
            if (first == u'{' || first == u'"' || first == u'\'') {
                ++valueAt;
                pair.value = readEnclosed(text, valueAt, first == u'{' ? QChar(u'}') : first);
                end = nextSemicolon(text, valueAt);  // anything after the closing character is dropped
            } else {
                end = nextSemicolon(text, valueAt);
                pair.value = text.mid(valueAt, end - valueAt).trimmed();
            }
        } else {
            end = equals;
        }
        pair.raw = text.mid(start, end - start);
        pairs_.append(pair);
        if (end >= n)
            break;
        at = end + 1;
    }
}

QString ConnectionText::value(const QString& key) const
{
    QString wanted = normalizedKey(key);
    for (const Pair& pair : pairs_)
        if (pair.hasEquals && pair.key == wanted)
            return pair.value;
    return {};
}

bool ConnectionText::has(const QString& key) const
{
    QString wanted = normalizedKey(key);
    for (const Pair& pair : pairs_)
        if (pair.hasEquals && pair.key == wanted)
            return true;
    return false;
}

QString ConnectionText::valueOf(const QStringList& keys) const
{
    for (const QString& key : keys)
        if (has(key))
            return value(key);
    return {};
}

QString ConnectionText::sqliteFile() const
{
    if (!value(QStringLiteral("Driver")).contains(QStringLiteral("SQLite"), Qt::CaseInsensitive))
        return {};
    return Paths::normalized(valueOf({QStringLiteral("Database"), QStringLiteral("Data Source"), QStringLiteral("DBQ")}));
}

bool ConnectionText::hasPassword() const
{
    for (const Pair& pair : pairs_)
        if (pair.hasEquals && isSecretKey(pair.key))
            return true;
    return false;
}

QString ConnectionText::provider() const
{
    return has(QStringLiteral("Provider")) ? value(QStringLiteral("Provider")) : QStringLiteral("MSDASQL");
}

QString ConnectionText::build(const QList<std::pair<QString, QString>>& pairs)
{
    QString text;
    for (const auto& [key, value] : pairs)
        text += key + u'=' + writtenValue(key, value) + u';';
    return text;
}

QString ConnectionText::appended(const QString& text, const QString& key, const QString& value)
{
    return text + u';' + build({{key, value}});
}

QString ConnectionText::masked(const QString& text)
{
    QStringList parts;
    bool afterSecret = false;
    for (const Pair& pair : ConnectionText(text).pairs_) {
        if (pair.hasEquals && isSecretKey(pair.key)) {
            parts.append(pair.rawKey + QStringLiteral("=****"));
            afterSecret = true;
        } else if (!pair.hasEquals && afterSecret && !pair.raw.trimmed().isEmpty()) {
            // A password written unbraced with a ";" in it: its rest is no
            // pair of its own and stays hidden with it.
        } else {
            parts.append(pair.raw);
            afterSecret = false;
        }
    }
    return parts.join(u';');
}

}  // namespace platform
