#include "ConnectionText.h"

#include <QRegularExpression>

namespace platform {
namespace {

QString normalizedKey(const QString& key)
{
    return key.simplified().toLower();
}

QString unwrapped(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && ((value.front() == u'{' && value.back() == u'}') ||
                              (value.front() == u'"' && value.back() == u'"') ||
                              (value.front() == u'\'' && value.back() == u'\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

// Splits at ";" outside braces and quotes.
QStringList splitPairs(const QString& text)
{
    QStringList parts;
    QString current;
    QChar closing;
    for (QChar c : text) {
        if (!closing.isNull()) {
            current += c;
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == u'{')
            closing = u'}';
        else if (c == u'"' || c == u'\'')
            closing = c;
        if (c == u';') {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

}  // namespace

ConnectionText::ConnectionText(const QString& text)
{
    for (const QString& part : splitPairs(text)) {
        qsizetype equals = part.indexOf(u'=');
        if (equals <= 0)
            continue;
        pairs_.append({normalizedKey(part.left(equals)), unwrapped(part.mid(equals + 1))});
    }
}

QString ConnectionText::value(const QString& key) const
{
    QString wanted = normalizedKey(key);
    for (const Pair& pair : pairs_)
        if (pair.key == wanted)
            return pair.value;
    return {};
}

bool ConnectionText::has(const QString& key) const
{
    QString wanted = normalizedKey(key);
    for (const Pair& pair : pairs_)
        if (pair.key == wanted)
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

QString ConnectionText::provider() const
{
    return has(QStringLiteral("Provider")) ? value(QStringLiteral("Provider")) : QStringLiteral("MSDASQL");
}

QString ConnectionText::masked(const QString& text)
{
    // The key ends at "=": "Password=", "PWD =", "Jet OLEDB:Database Password=".
    // The value runs to the next ";" (or the closing brace of a braced value).
    static const QRegularExpression secret(
        QStringLiteral(R"(((?:password|pwd)\s*=)(\s*\{[^}]*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(secret, QStringLiteral("\\1****"));
    return result;
}

}  // namespace platform
