// Windows-1252, the "ANSI" code page of the original's text files and printer output.
// (Qt 6.4's QStringConverter has no Windows-1252.)
#pragma once

#include <QByteArray>
#include <QString>

namespace rtl {

/// Unicode -> Windows-1252. A character that Windows-1252 lacks becomes one '?' (a character
/// outside the Basic Multilingual Plane too). The five bytes that Windows-1252 leaves unassigned
/// (0x81, 0x8D, 0x8F, 0x90, 0x9D) come from and go to U+0081... as Windows maps them.
QByteArray toCp1252(const QString &text);
/// Windows-1252 -> Unicode; every byte has a character.
QString fromCp1252(const QByteArray &bytes);

} // namespace rtl
