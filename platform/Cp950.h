// Code page 950 (Big5 as the store's Windows machines write it): every text
// file, ticket and raw printer stream of the system passes through here.
// A character that code page 950 lacks becomes "?"; a lone or broken
// double-byte character in a byte string decodes as "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::Cp950 {

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// True for the bytes that open a double-byte character (0x81..0xFE).
bool isLeadByte(unsigned char byte);

// Number of CP950 bytes the text takes (one per Latin character, two per
// Chinese one, one per unmappable character, which becomes "?").
int byteWidth(QStringView text);

}  // namespace platform::Cp950
