/*
 * Turns SQL text into tokens in one left-to-right pass. Each turn of the main loop skips a blank
 * or comment, or pushes one token, and always moves the index forward. The order of the branches
 * matters: comments and prefixed literals are tried before words, and single-character operators
 * come last and accept whatever is left. Unterminated text throws, so a caller gets the full token
 * list or none.
 */
#include "Lexer.h"
#include "Oracle.h"

namespace oracle::detail {

namespace {

bool identStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool identPart(QChar c)
{
    // Digits, `$` and `#` continue a name but can't start one: `A$1` is one word, while a leading
    // `$` becomes an operator token.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

bool isDigit(QChar c)
{
    // ASCII digits only, narrower than isLetterOrNumber(), which also accepts digits of other
    // scripts.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

QVector<Token> lex(const QString &s)
{
    // Drivers read SQL text as a C string: a NUL would silently cut the statement short.
    if (const qsizetype nul = s.indexOf(QChar(u'\0')); nul >= 0)
        throw OracleError(QStringLiteral("O texto SQL contém um caractere nulo (posição %1); a instrução não foi executada")
                              .arg(nul + 1)
                              .toStdString());
    QVector<Token> out;
    const int n = int(s.size());
    int i = 0;
    bool space = false;
    // Builds every token. `pos` and `end` delimit the source text, prefix and quotes included, so
    // they can span more than `text`. It consumes the pending `space` flag, which then starts
    // afresh for the next token.
    auto push = [&](Tk kind, int pos, int end, QString text) {
        Token t;
        t.kind = kind;
        t.pos = pos;
        t.end = end;
        t.space = space;
        // Must be set before `text` is moved from on the next line.
        t.up = kind == Tk::Word ? text.toUpper() : text;
        t.text = std::move(text);
        out.push_back(std::move(t));
        space = false;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Stops on the newline, which the whitespace branch then skips; a comment on the last
            // line simply ends with the text.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (close < 0)
                throw OracleError("ORA-01756: comentário não terminado (/* sem */)");
            i = close + 2;
            space = true;
            continue;
        }
        const int start = i;
        // N'...' national literal; q'[...]' alternative quoting
        if ((c == QLatin1Char('n') || c == QLatin1Char('N')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            // Skips only the prefix; the plain literal branch below reads the rest, and `start`
            // still points at the N.
            ++i;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && s[i + 1] == QLatin1Char('\'')) {
            QChar open = s[i + 2];
            QChar close = open;
            if (open == QLatin1Char('[')) close = QLatin1Char(']');
            else if (open == QLatin1Char('(')) close = QLatin1Char(')');
            else if (open == QLatin1Char('{')) close = QLatin1Char('}');
            else if (open == QLatin1Char('<')) close = QLatin1Char('>');
            // Only the closing delimiter followed by a quote ends the literal, so inner quotes
            // stay as they are. For `q'[a'b]'` at 0, endq is 6, the text is the 3 characters from
            // 3 (`a'b`) and the token ends at 8.
            const int endq = int(s.indexOf(QString(close) + QLatin1Char('\''), i + 3));
            if (endq < 0)
                throw OracleError("ORA-01756: literal entre aspas não terminado corretamente");
            push(Tk::String, start, endq + 2, s.mid(i + 3, endq - i - 3));
            i = endq + 2;
            continue;
        }
        const QChar c0 = s[i];
        if (c0 == QLatin1Char('\'')) {
            QString v;
            ++i;
            for (;;) {
                if (i >= n)
                    throw OracleError("ORA-01756: literal entre aspas não terminado corretamente");
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        v.append(QLatin1Char('\''));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v.append(s[i++]);
            }
            push(Tk::String, start, i, v);
            continue;
        }
        if (c0 == QLatin1Char('"')) {
            const int close = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0)
                throw OracleError("ORA-01740: aspas duplas ausentes no identificador");
            if (close == i + 1)
                throw OracleError("ORA-01741: identificador de comprimento zero inválido");
            push(Tk::Quoted, start, close + 1, s.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (identStart(c0)) {
            while (i < n && identPart(s[i]))
                ++i;
            push(Tk::Word, start, i, s.mid(start, i - start));
            continue;
        }
        if (isDigit(c0) || (c0 == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && isDigit(s[i]))
                ++i;
            // A point followed by another is left for the `..` operator: `1..10` gives `1`, `..`,
            // `10`, whereas `1.5` is one number.
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                // Looks ahead with `j` so that `i` moves only when a digit follows: `1e-3` is one
                // number, but `12em` gives `12` and the word `em`.
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && isDigit(s[j])) {
                    i = j;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            push(Tk::Number, start, i, s.mid(start, i - start));
            continue;
        }
        // identPart() rather than identStart() lets `:1` through; `:=` fails the test and reaches
        // the operators.
        if (c0 == QLatin1Char(':') && i + 1 < n && identPart(s[i + 1])) {
            ++i;
            while (i < n && identPart(s[i]))
                ++i;
            push(Tk::Bind, start, i, s.mid(start + 1, i - start - 1).toUpper());
            continue;
        }
        static const char *const TwoChar[] = {"||", ":=", "=>", "<>", "!=", "^=", "~=", "<=", ">=", "**", ".."};
        bool two = false;
        if (i + 1 < n) {
            for (const char *op : TwoChar) {
                if (s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                    push(Tk::Op, start, i + 2, QString::fromLatin1(op, 2));
                    i += 2;
                    two = true;
                    break;
                }
            }
        }
        if (two)
            continue;
        // Unknown characters also end up here as operators, so rejecting them is left to whoever
        // reads the tokens.
        push(Tk::Op, start, i + 1, QString(c0));
        ++i;
    }
    return out;
}

} // namespace oracle::detail
