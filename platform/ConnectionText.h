// Connection texts of the OLE DB and ODBC kind ("Provider=...;Data
// Source=...;Password=...;"): their key and value pairs, the provider they
// name, and the masked form that may be logged or shown.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class ConnectionText {
public:
    explicit ConnectionText(const QString& text);

    // The value of the first pair with that key (compared without regard to
    // case and to blanks around it), with enclosing braces or quotes removed;
    // "" when absent.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
    // The first of several keys that is present ("Server", "Servername" ...).
    QString valueOf(const QStringList& keys) const;

    // The provider the text names, "MSDASQL" (the ODBC provider, ADO's
    // default) when it names none.
    QString provider() const;

    // The text with the values of every Password= and Pwd= pair replaced by
    // "****", so a connection text can go into a log or a box.
    static QString masked(const QString& text);

private:
    struct Pair {
        QString key;
        QString value;
    };
    QList<Pair> pairs_;
};

}  // namespace platform
