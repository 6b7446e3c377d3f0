// The column format of a printed table in the print control's own syntax:
// "<2800|^850|>900;" gives each column an alignment ("<" left, "^" centre,
// ">" right, no sign: left) and a width in twips; "|" separates columns and a
// trailing ";" (or nothing) ends the format. Layouts of every slip, ticket and
// report hand these texts over unchanged, so the parser accepts exactly what
// they write, blanks around the numbers included.
#pragma once

#include <QList>
#include <QString>

namespace platform {

class PrintTableFormat {
public:
    enum Align { Left, Centre, Right };
    struct Column {
        Align align = Left;
        double width = 0;  // twips
        bool operator==(const Column&) const = default;
    };

    PrintTableFormat() = default;
    // Parses the format text; a column without a number gets width 0.
    explicit PrintTableFormat(const QString& format);

    const QString& text() const { return text_; }
    const QList<Column>& columns() const { return columns_; }
    double totalWidth() const;

private:
    QString text_;
    QList<Column> columns_;
};

}  // namespace platform
