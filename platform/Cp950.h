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

// The settings files the programs read in code page 950 (ZAN.INI,
// Tolvix.INI, FileSetting.csv) may come from an editor that saved them in
// UTF-8, with or without a byte-order mark at their head.
inline constexpr QByteArrayView kByteOrderMark{"\xEF\xBB\xBF"};
// The bytes without a UTF-8 byte-order mark at their head.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);
// Whether the bytes are UTF-8 rather than code page 950: a byte-order mark,
// or characters beyond ASCII that are all whole UTF-8 sequences (code page
// 950 text hardly ever is: its second bytes 0x40..0x7E end any UTF-8
// sequence).
bool isUtf8Instead(QByteArrayView bytes);
// What a program says of a settings file that is not in code page 950.
QString notCp950Text(const QString& path);

}  // namespace platform::Cp950
