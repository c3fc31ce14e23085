/*
 * Converts text between characters and the hex digits of their codes, and strips quotes and
 * accents. ReplaceHexToString scans its input once, left to right, and hands each four-digit group
 * to HexToString, so a character made by one escape is never read again as the start of another.
 */
#include "FMXUtils.h"

namespace {

bool ehHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString TFMXUtils::StringToHex(const QString &S)
{
    QString r;
    for (const QChar c : S)
        r += QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return r;
}

QString TFMXUtils::HexToString(const QString &H)
{
    QString r;
    for (int i = 0; i < H.size(); i += 4) {
        bool ok = false;
        const uint code = H.mid(i, 4).toUInt(&ok, 16);
        if (ok)
            r += QChar(char16_t(code));
    }
    return r;
}

QString TFMXUtils::ReplaceHexToString(const QString &S)
{
    QString r;
    r.reserve(S.size());
    int i = 0;
    while (i < S.size()) {
        if (S[i] == QLatin1Char('\\') && i + 5 < S.size() + 0 && S[i + 1] == QLatin1Char('u') && ehHex(S[i + 2]) &&
            ehHex(S[i + 3]) && ehHex(S[i + 4]) && ehHex(S[i + 5])) {
            r += HexToString(S.mid(i + 2, 4));
            i += 6;
        } else {
            r += S[i];
            ++i;
        }
    }
    return r;
}

QString TFMXUtils::ReplaceCommaText(const QString &S)
{
    QString r = S;
    r.remove(QLatin1Char('"'));
    return r;
}

QString TFMXUtils::RemoveAcento(const QString &S)
{
    // Form D splits "ã" into "a" and a combining mark; the loop drops the mark, so "ação" gives
    // "acao".
    const QString decomposto = S.normalized(QString::NormalizationForm_D);
    QString r;
    for (const QChar c : decomposto) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        r += c.unicode() < 0x80 ? c : QLatin1Char('?');
    }
    return r;
}
