#pragma once
// Tokens of Oracle SQL and PL/SQL text. String literals, quoted identifiers and comments are
// single tokens (comments are dropped), so nothing inside them is ever taken for syntax.

#include <QString>
#include <QVector>

namespace oracle::detail {

enum class Tk {
    Word,   // unquoted identifier or keyword; `up` holds it upper-cased (Oracle folds it)
    Quoted, // "identifier": text without the quotes, case kept
    String, // 'literal': text is the value (quotes removed, '' unescaped)
    Number, // 12, 1.5, .5, 1e3
    Bind,   // :name / :1 - text is the name upper-cased, without the colon
    Op      // punctuation and operators: ( ) , . ; + - * / || := => = <> != ^= < > <= >= ...
};

struct Token {
    Tk kind = Tk::Op;
    QString text;
    QString up;       // Word: upper case; others: same as text
    int pos = 0;      // offset of the token in the source text
    int end = 0;      // offset just past it
    bool space = false; // whitespace or a comment precedes it

    bool isWord(const char *w) const { return kind == Tk::Word && up == QLatin1String(w); }
    bool isOp(const char *o) const { return kind == Tk::Op && text == QLatin1String(o); }
};

// Throws OracleError on an unterminated literal, quoted identifier or comment, and on a NUL
// character anywhere in the text.
QVector<Token> lex(const QString &sql);

} // namespace oracle::detail
