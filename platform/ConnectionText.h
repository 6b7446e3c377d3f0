// Connection texts of the OLE DB and ODBC kind ("Provider=...;Data
// Source=...;Password=...;"): the one place that writes them, reads them back
// into key and value pairs, names their provider, and masks their secrets for
// a log or a box.
//
// Values are written by the ODBC rules: a value holding ";", a brace, a quote
// at its start or blanks at its ends goes between braces, and a "}" inside the
// braces is doubled. The reader follows the same rules (and also takes the
// OLE DB quotes '...' and "..."), so a password holding "}" or ";" comes back
// whole and is masked whole.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace platform {

class ConnectionText {
public:
    explicit ConnectionText(const QString& text);

    // The value of the first pair with that key (compared without regard to
    // case and to blanks around it), with its braces or quotes removed; ""
    // when absent.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
    // The first of several keys that is present ("Server", "Servername" ...).
    QString valueOf(const QStringList& keys) const;
    // The file an SQLite driver's text names ("Database", "Data Source" or
    // "DBQ"), backslashes read as separators; "" for any other driver.
    QString sqliteFile() const;
    // Whether the text has a password pair: "Password", "Pwd", or a key ending
    // in "Password" ("Jet OLEDB:Database Password").
    bool hasPassword() const;

    // The provider the text names, "MSDASQL" (the ODBC provider, ADO's
    // default) when it names none.
    QString provider() const;

    // "Key=Value;" for each pair, values braced where needed.
    static QString build(const QList<std::pair<QString, QString>>& pairs);
    // The text with ";Key=Value;" after it, as the set-up has always added
    // the password (an empty pair between does no harm).
    static QString appended(const QString& text, const QString& key, const QString& value);

    // The text with the value of every password pair replaced by "****", so a
    // connection text can go into a log or a box; every other byte stays.
    static QString masked(const QString& text);

private:
    struct Pair {
        QString key;     // normalised: blanks folded, lower case
        QString rawKey;  // as written, up to the "="
        QString value;
        QString raw;     // the whole pair as written, without its ";"
        bool hasEquals = false;
    };
    QList<Pair> pairs_;
};

}  // namespace platform
