// The ESC/POS bytes of the counter screens' port tickets (the dish-out
// tickets and the kitchen control screen's text slip): print sizes, line
// spacing, feed and cut, and a line of text in code page 950.
#pragma once

#include <Cp950.h>

#include <QByteArray>
#include <QString>

namespace ZAN::portTicket {

inline const QByteArray kInitialise("\x1B\x40", 2);
inline const QByteArray kLeftAlign("\x1B\x61\x00", 3);
inline const QByteArray kLarge("\x1B\x21\x30\x1C\x21\x0C", 6);  // double width and height
inline const QByteArray kWide("\x1B\x21\x20\x1C\x21\x04", 6);   // double width
inline const QByteArray kNormal("\x1B\x21\x00\x1C\x21\x00", 6);
inline const QByteArray kCut("\x1B\x69\x01", 3);
inline const QByteArray kLineEnd("\r\n", 2);

inline QByteArray spacing(char dots)
{
    return QByteArray("\x1B\x33", 2) + dots;
}
inline QByteArray feed(char lines)
{
    return QByteArray("\x1B\x64", 2) + lines;
}
inline QByteArray line(const QString& text)
{
    return platform::Cp950::encode(text) + kLineEnd;
}
inline QString rule(int width)
{
    return QString(width, u'-');
}

}  // namespace ZAN::portTicket
