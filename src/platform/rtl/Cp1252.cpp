/*
 * Converts text to and from Windows-1252 bytes. Both directions use one table for 0x80 to 0x9F:
 * encoding searches it by value, decoding indexes it by byte.
 */
#include "Cp1252.h"

#include <QList>

namespace rtl {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char encode(char32_t c)
{
    // These code points equal their byte values. U+0080 to U+009F must go through the table
    // instead.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int k = 0; k < 32; ++k)
        if (High[k] == c)
            return char(0x80 + k);
    return '?';
}

} // namespace

QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Working on whole code points keeps a surrogate pair from becoming two '?'.
    for (const char32_t c : text.toUcs4())
        out += encode(c);
    return out;
}

QString fromCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // char may be signed, so the range test and index need the unsigned value.
        const auto u = static_cast<unsigned char>(b);
        out += QChar(u >= 0x80 && u <= 0x9F ? High[u - 0x80] : char16_t(u));
    }
    return out;
}

} // namespace rtl
