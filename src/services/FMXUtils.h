#pragma once
// Small text routines of the ECOTRACE bodies.

#include <QString>

class TFMXUtils {
public:
    // Each character as (at least two) upper-case hex digits of its code.
    static QString StringToHex(const QString &S);
    // Each group of four hex digits becomes the character of that code (a shorter last
    // group too).
    static QString HexToString(const QString &H);
    // Every "\u" followed by four hex digits becomes its character; a "\u" without four hex
    // digits after it stays as it is.
    static QString ReplaceHexToString(const QString &S);
    // Removes every double quote.
    static QString ReplaceCommaText(const QString &S);
    // Accented letters lose their accents; other characters outside 7-bit ASCII become "?".
    static QString RemoveAcento(const QString &S);
};
