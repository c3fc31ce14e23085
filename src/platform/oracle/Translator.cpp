/*
 * Turns Oracle SQL into SQLite SQL in one pass over the tokens. translateEntry() answers from a
 * process-wide cache or calls translateUncached(), which lexes the text, sends blocks, no-ops,
 * sequences and temporary tables to their own handling, and gives the rest to SqlTranslator. That
 * class walks the tokens left to right and appends output tokens, using a stack with one level per
 * open parenthesis to know whether a name stands for a table or belongs to an expression.
 * Concatenation is rewritten once the walk is done, and then the output is joined into text.
 * Constructs with no local equivalent throw OracleError.
 */
#include "Translator.h"
#include "Block.h"
#include "Package.h"
#include "Columns.h"
#include "Names.h"
#include "Rewrites.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>

namespace oracle::detail {

namespace {

[[noreturn]] void refuse(const QString &msg)
{
    throw OracleError(msg.toStdString());
}

// The sequences of the database live in this table of the stand-in (see schema/SYS.sql).
const char *const SequenceTable = "\"SYS.ORA_SEQUENCE\"";


// Words after a table reference that are not its alias.
bool isClauseWord(const QString &up)
{
    // tableRef() takes a word missing from this set for an alias: without SET here, UPDATE T SET
    // would come out as UPDATE T AS SET.
    static const QSet<QString> s = {
        QStringLiteral("WHERE"), QStringLiteral("ON"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("OUTER"), QStringLiteral("GROUP"), QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
        QStringLiteral("EXCEPT"), QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("CONNECT"),
        QStringLiteral("START"), QStringLiteral("USING"), QStringLiteral("FOR"), QStringLiteral("WITH"),
        QStringLiteral("SELECT"), QStringLiteral("RETURNING"), QStringLiteral("LIMIT"), QStringLiteral("AS"),
        QStringLiteral("PARTITION"), QStringLiteral("WINDOW"), QStringLiteral("DEFAULT"), QStringLiteral("LOG"),
    };
    return s.contains(up);
}

// Words that end a FROM list at their level.
bool isClauseEnder(const QString &up)
{
    static const QSet<QString> s = {
        QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("MINUS"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("SET"), QStringLiteral("VALUES"),
        QStringLiteral("SELECT"), QStringLiteral("WINDOW"), QStringLiteral("RETURNING"), QStringLiteral("LIMIT"),
    };
    return s.contains(up);
}

// SQLite keywords that are not identifiers there but may be column names in Oracle.
bool sqliteReserved(const QString &up)
{
    static const QSet<QString> s = {
        QStringLiteral("AUTOINCREMENT"), QStringLiteral("DEFERRABLE"), QStringLiteral("GLOB"),
        QStringLiteral("INDEXED"), QStringLiteral("ISNULL"), QStringLiteral("LIMIT"), QStringLiteral("NOTHING"),
        QStringLiteral("NOTNULL"), QStringLiteral("REGEXP"), QStringLiteral("TRANSACTION"),
    };
    return s.contains(up);
}

// `up` is expected in upper case, so a lower-case letter also forces quotes. ORA_USER needs none;
// USER$ does for its `$`, 2X for its first digit and LIMIT as a SQLite keyword.
bool needsQuote(const QString &up)
{
    if (up.isEmpty() || sqliteReserved(up))
        return true;
    const QChar c0 = up[0];
    if (!((c0 >= QLatin1Char('A') && c0 <= QLatin1Char('Z')) || c0 == QLatin1Char('_')))
        return true;
    for (QChar c : up)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('_')))
            return true;
    return false;
}

// Translates the tokens [b, e) of one statement. It holds a reference to the token vector, which
// must outlive it, and run() does not clear the output or the binds, so each object serves for a
// single run.
class SqlTranslator {
public:
    SqlTranslator(const QVector<Token> &t, int b, int e) : t(t), b(b), e(e) {}

    void run(Entry &entry)
    {
        if (b < e && t[b].isWord("MERGE"))
            refuse(QStringLiteral("MERGE não é suportado pelo banco local: use UPDATE e INSERT"));
        levels = {Level{}};
        i = b;
        while (i < e) {
            // The flag set by DEFAULT is moved over here, so inDefault holds for exactly the one
            // step after that word.
            inDefault = pendingDefault;
            pendingDefault = false;
            const Token &k = t[i];
            // Done before the token itself is written, so that an added NULLS FIRST or NULLS LAST
            // lands in front of the word that ends the key.
            if (L().ordering)
                sortKeyToken(k);
            switch (k.kind) {
            case Tk::String:
                if (k.text.isEmpty())
                    put(Ok::Word, QStringLiteral("NULL"), k.space); // Oracle: '' is NULL
                else
                    put(Ok::Str, quoteLiteral(k.text), k.space);
                ++i;
                break;
            case Tk::Number:
                put(Ok::Num, k.text, k.space);
                ++i;
                break;
            case Tk::Bind:
                // A bind used several times is listed once, in order of first appearance, though
                // each use is written out.
                if (!binds.contains(k.text))
                    binds.push_back(k.text);
                put(Ok::Bind, QLatin1Char(':') + k.text, k.space);
                ++i;
                break;
            case Tk::Op:
                op();
                break;
            case Tk::Word:
            case Tk::Quoted:
                word();
                break;
            }
        }
        // The select list reaches the end of the statement when no FROM follows, as in SELECT 1 +
        // 1.
        if (list == List::Inside)
            finishItem(e);
        // A statement that ends in its ORDER BY has no later token to close the last key.
        if (L().ordering)
            endSortKey(false);
        // Must follow the walk, because it works on whole operands in their translated form.
        rewriteConcat(out);

        QString sql;
        bool prevWordLike = false;
        for (const Out &o : out) {
            const bool wordLike = o.kind != Ok::Op;
            // Two neighbouring tokens that are not operators always get a space, even if the
            // source had none: 'A'FROM would otherwise run together.
            if (!sql.isEmpty() && (o.space || (prevWordLike && wordLike)))
                sql += QLatin1Char(' ');
            sql += o.text;
            prevWordLike = wordLike;
        }
        entry.t.kind = Translation::Kind::Sql;
        entry.t.sql = sql;
        entry.t.binds = binds;
        int first = b;
        // Opening parentheses are skipped so that (SELECT ...) UNION ... still counts as a query.
        while (first < e && t[first].isOp("("))
            ++first;
        entry.isQuery = first < e && (t[first].isWord("SELECT") || t[first].isWord("WITH"));
        // A query can still write, through NEXTVAL or through a function whose definition says so.
        entry.selectWrites = entry.isQuery && selectWrites;
        if (entry.isQuery)
            entry.exprKinds = inferSelectKinds(t, b, e);
    }

private:
    // What the next name at this level is expected to be. None means an expression; the other
    // values send the name to tableRef(), which treats aliases differently for each.
    enum class Pos { None, From, Into, Update, Delete, Ddl };
    // The sort key being read at this level (after ORDER BY): its direction and whether it
    // names its NULLs' place itself.
    enum class Dir { None, Asc, Desc };
    // State of one parenthesis depth. A new level starts blank and the outer one comes back
    // untouched at the closing parenthesis.
    struct Level {
        bool fromList = false;
        Pos expect = Pos::None;
        bool ordering = false;
        Dir dir = Dir::None;
        bool nulls = false;
    };

    const QVector<Token> &t;
    int b, e, i = 0;
    QVector<Out> out;
    QVector<Level> levels;
    QStringList binds;
    // Token positions of the FROM words inside TRIM(... FROM ...), which are to be written as
    // commas.
    QSet<int> fromAsComma;
    bool selectWrites = false;
    bool pendingDefault = false, inDefault = false;
    // Set by INDEX and used up by the next ON, which then introduces a table instead of a join
    // condition.
    bool createIndex = false;
    // The select list of the statement's first SELECT: its items get Oracle's column names.
    enum class List { Before, Inside, Done } list = List::Before;
    // Where the current select item begins, in the source tokens and in the output. Both are
    // needed: the name comes from the source, the test for a plain column from the output.
    int itemTok = 0, itemOut = 0;

    Level &L() { return levels.back(); }
    const Token *peek(int k) const { return k < e ? &t[k] : nullptr; }
    bool peekWord(int k, const char *w) const { return k < e && t[k].isWord(w); }
    bool peekOp(int k, const char *o) const { return k < e && t[k].isOp(o); }
    void put(Ok kind, const QString &text, bool space) { out.push_back({kind, text, space}); }
    QString lastWord() const
    {
        for (int k = int(out.size()) - 1; k >= 0; --k)
            if (out[k].kind == Ok::Word)
                return out[k].text;
        return QString();
    }

    // An unaliased select item that is not a plain column gets the name Oracle gives it
    // (SQLite would name it after the translated text).
    void finishItem(int tokEnd)
    {
        // DISTINCT belongs to the list, not to the first item, so it is skipped on both sides.
        // UNIQUE is tested only in the source, since special() writes it out as DISTINCT.
        int s = itemTok;
        while (s < tokEnd && (t[s].isWord("DISTINCT") || t[s].isWord("ALL") || t[s].isWord("UNIQUE")))
            ++s;
        int o = itemOut;
        while (o < out.size() && out[o].kind == Ok::Word &&
               (out[o].text == QLatin1String("DISTINCT") || out[o].text == QLatin1String("ALL")))
            ++o;
        if (s >= tokEnd || o >= out.size())
            return;
        // T.* stands for many columns and can take no alias. COUNT(*) is not caught here, as its
        // last token is the parenthesis.
        if (t[tokEnd - 1].isOp("*"))
            return;
        if (aliasStart(t, s, tokEnd) < tokEnd)
            return; // aliased
        // Only names, dots and bare words make a plain column. In SELECT T.A, COUNT(*) the first
        // item passes and stays as it is; the second has parentheses and gets an alias.
        bool plainColumn = true;
        for (int k = o; k < out.size() && plainColumn; ++k)
            plainColumn = out[k].kind == Ok::Name || isOpText(out[k], ".") ||
                          (out[k].kind == Ok::Word && !isSysdateWord(out[k].text));
        if (plainColumn)
            return;
        put(Ok::Word, QStringLiteral("AS"), true);
        put(Ok::Name, quoteName(oracleItemName(t, s, tokEnd)), true);
    }

    // Oracle sorts NULLs last ascending and first descending, SQLite the other way round: a
    // key that does not say where its NULLs go is told Oracle's place.
    void sortKeyToken(const Token &k)
    {
        // A word followed by a dot is a qualifier, so a table called DESC in DESC.A does not set
        // the direction.
        if (k.kind != Tk::Word || peekOp(i + 1, "."))
            return;
        if (k.up == QLatin1String("ASC"))
            L().dir = Dir::Asc;
        else if (k.up == QLatin1String("DESC"))
            L().dir = Dir::Desc;
        else if (k.up == QLatin1String("NULLS"))
            L().nulls = true;
        else if (isClauseEnder(k.up) || k.up == QLatin1String("ROWS") || k.up == QLatin1String("RANGE") ||
                 k.up == QLatin1String("GROUPS"))
            endSortKey(false); // a window's frame, or what follows the ORDER BY
    }

    // `another` is true at a comma, where a new key starts, and false where the ORDER BY ends.
    // ORDER BY A, B DESC becomes ORDER BY A NULLS LAST, B DESC NULLS FIRST; a key that already
    // says NULLS gets nothing added.
    void endSortKey(bool another)
    {
        Level &l = L();
        if (!l.nulls) {
            put(Ok::Word, QStringLiteral("NULLS"), true);
            put(Ok::Word, l.dir == Dir::Desc ? QStringLiteral("FIRST") : QStringLiteral("LAST"), true);
        }
        l.ordering = another;
        l.dir = Dir::None;
        l.nulls = false;
    }

    // A name written in quotes stays quoted even if it looks plain, so that it can't turn into a
    // keyword.
    void emitIdent(const NamePart &p, bool space)
    {
        if (p.quoted || needsQuote(p.text))
            put(Ok::Name, quoteName(p.text), space);
        else
            put(Ok::Word, p.text, space);
    }

    // A dotted routine name is a single SQLite identifier with the dot inside the quotes, not a
    // qualifier and a name.
    void emitFunctionName(const QString &fn, bool space)
    {
        if (fn.contains(QLatin1Char('.')) || needsQuote(fn))
            put(Ok::Name, quoteName(fn), space);
        else
            put(Ok::Word, fn, space);
    }

    // fn() - wrapped in parentheses after DEFAULT, as SQLite requires there.
    void emitCall(const QString &fn, bool space)
    {
        // DEFAULT SYSDATE becomes DEFAULT (ORA_SYSDATE()). The added parenthesis takes over the
        // space in front of the word.
        if (inDefault) {
            put(Ok::Op, QStringLiteral("("), space);
            space = false;
        }
        emitFunctionName(fn, space);
        put(Ok::Op, QStringLiteral("("), false);
        put(Ok::Op, QStringLiteral(")"), false);
        if (inDefault)
            put(Ok::Op, QStringLiteral(")"), false);
    }

    void op()
    {
        const Token &k = t[i];
        const QString &o = k.text;
        if (o == QLatin1String("(")) {
            if (peekOp(i + 1, "+") && peekOp(i + 2, ")"))
                refuse(QStringLiteral("Junção externa com (+) não é suportada pelo banco local: "
                                      "reescreva a consulta com LEFT JOIN (forma ANSI)"));
            if (L().expect != Pos::None)
                L().expect = Pos::None; // a subquery as a FROM item
            put(Ok::Op, o, k.space);
            // Arguments get a level of their own, so the comma in ORDER BY NVL(A, B) neither ends
            // the sort key nor starts a new select item.
            levels.push_back(Level{});
            ++i;
            return;
        }
        if (o == QLatin1String(")")) {
            // Closes the last key of an ORDER BY inside the parentheses while its level is still
            // on top of the stack.
            if (L().ordering)
                endSortKey(false);
            // The bottom level is never popped, so L() has something to return even with a surplus
            // closing parenthesis.
            if (levels.size() > 1)
                levels.pop_back();
            put(Ok::Op, o, k.space);
            ++i;
            return;
        }
        if (o == QLatin1String(",")) {
            // The key and the select item are both finished before the comma is written, as each
            // may add words that belong in front of it.
            if (L().ordering)
                endSortKey(true);
            const bool nextItem = list == List::Inside && levels.size() == 1;
            if (nextItem)
                finishItem(i);
            // After a comma in FROM A, B another table is due.
            if (L().fromList)
                L().expect = Pos::From;
            put(Ok::Op, o, k.space);
            ++i;
            if (nextItem) {
                // Taken after the comma was consumed and written, so the next item starts just
                // past it on both sides.
                itemTok = i;
                itemOut = int(out.size());
            }
            return;
        }
        if (o == QLatin1String("!=") || o == QLatin1String("^=") || o == QLatin1String("~=")) {
            put(Ok::Op, QStringLiteral("<>"), k.space);
            ++i;
            return;
        }
        // translateUncached() has already cut off trailing semicolons, so one met here has more
        // text after it.
        if (o == QLatin1String(";"))
            refuse(QStringLiteral("Mais de uma instrução SQL no mesmo comando"));
        if (o == QLatin1String("/")) {
            // Oracle divides NUMBERs exactly; SQLite would divide integers as integers.
            put(Ok::Op, QStringLiteral("*"), k.space);
            // 7 / 2 becomes 7 * 1.0 / 2 and yields 3.5, not 3. Both operators have the same
            // precedence and group to the left, so 8 / 4 / 2 is still 1.
            put(Ok::Num, QStringLiteral("1.0"), true);
            put(Ok::Op, QStringLiteral("/"), true);
            ++i;
            return;
        }
        put(Ok::Op, o, k.space);
        ++i;
    }

    // Handles the words that mean something by position. Returns true when it has written the
    // output and moved `i`, false when word() should treat the token as a name. word() calls it
    // only for unquoted words with no dot after them.
    bool special(const Token &k)
    {
        const QString &u = k.up;
        if (fromAsComma.contains(i)) {
            put(Ok::Op, QStringLiteral(","), false);
            ++i;
            return true;
        }
        // Runs before the branches that write the word, because the alias of the last item must
        // come ahead of FROM.
        if (list == List::Inside && levels.size() == 1 &&
            (u == QLatin1String("FROM") || u == QLatin1String("INTO") || isClauseEnder(u))) {
            finishItem(i);
            list = List::Done;
        }
        if (u == QLatin1String("SELECT") && list == List::Before && levels.size() == 1) {
            list = List::Inside;
            // SELECT itself is written further down, so the item starts one past the current
            // position in the source and in the output alike.
            itemTok = i + 1;
            itemOut = int(out.size()) + 1;
        }
        // Only directly after SELECT; in CREATE UNIQUE INDEX or a UNIQUE constraint the word is
        // left alone.
        if (u == QLatin1String("UNIQUE") && i > b && t[i - 1].isWord("SELECT")) {
            put(Ok::Word, QStringLiteral("DISTINCT"), k.space); // Oracle's SELECT UNIQUE
            ++i;
            return true;
        }
        if (u == QLatin1String("FROM") || u == QLatin1String("JOIN")) {
            L().fromList = true;
            L().expect = Pos::From;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("ON")) {
            // In CREATE INDEX X ON T the name after ON is a table; in a join, ON starts an
            // expression.
            L().expect = createIndex ? Pos::Ddl : Pos::None;
            createIndex = false;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("USING")) {
            L().expect = Pos::None;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("CONNECT") && peekWord(i + 1, "BY"))
            refuse(QStringLiteral("CONNECT BY (consulta hierárquica) não é suportado pelo banco local"));
        if (u == QLatin1String("START") && peekWord(i + 1, "WITH"))
            refuse(QStringLiteral("START WITH ... CONNECT BY (consulta hierárquica) não é suportado pelo banco local"));
        if (u == QLatin1String("PRIOR"))
            refuse(QStringLiteral("PRIOR (consulta hierárquica) não é suportado pelo banco local"));
        // Also resets the level between the halves of a UNION, so commas in the second select list
        // are not read as FROM commas.
        if (isClauseEnder(u)) {
            L().fromList = false;
            L().expect = Pos::None;
            put(Ok::Word, u == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : u, k.space);
            ++i;
            // BY is consumed together with ORDER, so key tracking starts at the first word of the
            // key. The ORDER BY of a window passes here too, on the level of its parentheses.
            if (u == QLatin1String("ORDER") && peekWord(i, "BY")) {
                put(Ok::Word, QStringLiteral("BY"), t[i].space);
                ++i;
                L().ordering = true;
            }
            return true;
        }
        if (u == QLatin1String("INTO")) {
            L().expect = Pos::Into;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        // Jumping to `e` drops the rest of the statement and ends the walk. run() still closes an
        // open sort key, so ORDER BY A FOR UPDATE becomes ORDER BY A NULLS LAST.
        if (u == QLatin1String("FOR") && levels.size() == 1 && peekWord(i + 1, "UPDATE")) {
            i = e; // FOR UPDATE [OF ...] [NOWAIT]: a write transaction locks the whole file anyway
            return true;
        }
        const bool afterOn = i > b && t[i - 1].isWord("ON"); // ON DELETE CASCADE, ON UPDATE ...
        if ((u == QLatin1String("UPDATE") || u == QLatin1String("DELETE")) && afterOn) {
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("UPDATE")) {
            L().expect = Pos::Update;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("DELETE")) {
            put(Ok::Word, u, k.space);
            ++i;
            // FROM is consumed here, not by its own branch, which would expect a From table. With
            // Delete expected, tableRef() writes DELETE FROM T X as DELETE FROM T AS X.
            if (peekWord(i, "FROM")) {
                put(Ok::Word, QStringLiteral("FROM"), t[i].space);
                ++i;
            } else {
                put(Ok::Word, QStringLiteral("FROM"), true); // Oracle: DELETE x WHERE ...
            }
            L().expect = Pos::Delete;
            return true;
        }
        // TRUNCATE TABLE T becomes DELETE FROM T, since SQLite has no TRUNCATE. Unlike Oracle's,
        // it can then be rolled back.
        if (u == QLatin1String("TRUNCATE") && peekWord(i + 1, "TABLE")) {
            put(Ok::Word, QStringLiteral("DELETE"), k.space);
            put(Ok::Word, QStringLiteral("FROM"), true);
            i += 2;
            L().expect = Pos::Ddl;
            return true;
        }
        if (u == QLatin1String("TABLE") || u == QLatin1String("VIEW")) {
            L().expect = Pos::Ddl;
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("INDEX")) {
            // Looks at the words already written: CREATE INDEX and CREATE UNIQUE INDEX set the
            // flag, DROP INDEX does not.
            const QString w = lastWord();
            createIndex = w == QLatin1String("CREATE") || w == QLatin1String("UNIQUE");
            put(Ok::Word, u, k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("FETCH") && (peekWord(i + 1, "FIRST") || peekWord(i + 1, "NEXT")))
            refuse(QStringLiteral("FETCH FIRST/NEXT ... ROWS ONLY não é suportado pelo banco local: reescreva a "
                                  "consulta sem limitar linhas (por exemplo, lendo só as primeiras do resultado)"));
        // OFFSET may also be a column name, so it is refused only with ROW or ROWS two tokens on,
        // and not right after a comma or SELECT.
        if (u == QLatin1String("OFFSET") && i > b && !t[i - 1].isOp(",") && !t[i - 1].isWord("SELECT") &&
            (peekWord(i + 2, "ROW") || peekWord(i + 2, "ROWS")))
            refuse(QStringLiteral("OFFSET ... ROWS não é suportado pelo banco local: reescreva a consulta sem "
                                  "pular linhas"));
        if (u == QLatin1String("ROWNUM"))
            refuse(QStringLiteral("ROWNUM não é suportado pelo banco local: reescreva a consulta sem ROWNUM "
                                  "(por exemplo, lendo só a primeira linha do resultado)"));
        if (u == QLatin1String("DEFAULT")) {
            put(Ok::Word, u, k.space);
            // Takes effect on the next token, where emitCall() adds the parentheses.
            pendingDefault = true;
            ++i;
            return true;
        }
        if (isSysdateWord(u) && !peekOp(i + 1, "(")) {
            emitCall(QStringLiteral("ORA_SYSDATE"), k.space);
            ++i;
            return true;
        }
        if (u == QLatin1String("USER") && !peekOp(i + 1, "(")) {
            emitCall(QStringLiteral("ORA_USER"), k.space);
            ++i;
            return true;
        }
        // Only DATE directly followed by a string is a literal: DATE '2024-01-31' becomes
        // TO_DATE('2024-01-31', 'YYYY-MM-DD'). As a column type the word passes through.
        if (u == QLatin1String("DATE") && i + 1 < e && t[i + 1].kind == Tk::String) {
            put(Ok::Word, QStringLiteral("TO_DATE"), k.space);
            put(Ok::Op, QStringLiteral("("), false);
            put(Ok::Str, quoteLiteral(t[i + 1].text), false);
            put(Ok::Op, QStringLiteral(","), false);
            put(Ok::Str, QStringLiteral("'YYYY-MM-DD'"), true);
            put(Ok::Op, QStringLiteral(")"), false);
            i += 2;
            return true;
        }
        if (u == QLatin1String("EXTRACT") && peekOp(i + 1, "(") && i + 3 < e && t[i + 2].kind == Tk::Word &&
            t[i + 3].isWord("FROM")) {
            put(Ok::Word, QStringLiteral("ORA_EXTRACT"), k.space);
            put(Ok::Op, QStringLiteral("("), false);
            put(Ok::Str, quoteLiteral(t[i + 2].up), false);
            put(Ok::Op, QStringLiteral(","), false);
            // EXTRACT(YEAR FROM D) becomes ORA_EXTRACT('YEAR', D). Its opening parenthesis is
            // consumed here and not by op(), so the level must be pushed by hand; otherwise the
            // closing one would pop the level outside.
            levels.push_back(Level{});
            i += 4;
            return true;
        }
        if (u == QLatin1String("TRIM") && peekOp(i + 1, "(")) {
            const int close = matchParen(t, i + 1, e);
            if (close < 0)
                return false;
            int k2 = i + 2;
            QString mode = QStringLiteral("B");
            bool hasMode = false;
            if (peekWord(k2, "LEADING") || peekWord(k2, "TRAILING") || peekWord(k2, "BOTH")) {
                // The first letter is the mode passed on: L, T or B, with B also standing for no
                // mode given.
                mode = t[k2].up.left(1);
                hasMode = true;
                ++k2;
            }
            // Only a FROM at depth zero belongs to TRIM; one inside a nested subquery or call is
            // passed over.
            int fromIdx = -1, d = 0;
            for (int q = k2; q < close; ++q) {
                if (t[q].isOp("("))
                    ++d;
                else if (t[q].isOp(")"))
                    --d;
                else if (d == 0 && t[q].isWord("FROM")) {
                    fromIdx = q;
                    break;
                }
            }
            if (fromIdx < 0 && !hasMode)
                return false; // plain TRIM(x)
            if (fromIdx < 0)
                refuse(QStringLiteral("TRIM(%1 ...) sem FROM").arg(t[i + 2].up));
            put(Ok::Word, QStringLiteral("ORA_TRIM"), k.space);
            put(Ok::Op, QStringLiteral("("), false);
            put(Ok::Str, quoteLiteral(mode), false);
            put(Ok::Op, QStringLiteral(","), false);
            levels.push_back(Level{});
            // TRIM(LEADING FROM X) names no character, so a blank is supplied: ORA_TRIM('L', ' ',
            // X).
            if (fromIdx == k2) {
                put(Ok::Str, QStringLiteral("' '"), true);
                put(Ok::Op, QStringLiteral(","), false);
                i = fromIdx + 1;
            } else {
                // The character expression is left to the normal walk, and its FROM is written as
                // a comma once reached: TRIM(LEADING '0' FROM X) becomes ORA_TRIM('L', '0', X).
                fromAsComma.insert(fromIdx);
                i = k2;
            }
            return true;
        }
        return false;
    }

    // Reads a whole dotted name before deciding what it is. A word with a dot after it skips
    // special(), so a table named like a keyword can still qualify a column.
    void word()
    {
        const Token &k = t[i];
        const bool dotNext = peekOp(i + 1, ".");
        if (k.kind == Tk::Word && !dotNext && special(k))
            return;
        QVector<NamePart> parts{partOf(k)};
        bool star = false;
        int j = i;
        // Each further part takes two tokens, the dot and the name. For A.B.C starting at 0, `j`
        // ends at 4 and `next` is 5.
        while (j + 2 < e && t[j + 1].isOp(".")) {
            if (t[j + 2].kind == Tk::Word || t[j + 2].kind == Tk::Quoted) {
                parts.push_back(partOf(t[j + 2]));
                j += 2;
            } else if (t[j + 2].isOp("*")) {
                star = true;
                j += 2;
                break;
            } else {
                break;
            }
        }
        const int next = j + 1;
        if (L().expect != Pos::None && !star) {
            // In CREATE TABLE IF NOT EXISTS T these words are copied while Ddl stays expected, so
            // T is still read as the table.
            if (L().expect == Pos::Ddl && k.kind == Tk::Word && parts.size() == 1 &&
                (k.up == QLatin1String("IF") || k.up == QLatin1String("NOT") || k.up == QLatin1String("EXISTS"))) {
                put(Ok::Word, k.up, k.space);
                ++i;
                return;
            }
            tableRef(parts, next, k.space);
        } else {
            exprChain(parts, star, next, k.space);
        }
    }

    void tableRef(const QVector<NamePart> &parts, int next, bool space)
    {
        const Pos pos = L().expect;
        // Cleared at once, so that the alias that may follow is not taken for a second table.
        L().expect = Pos::None;
        if (parts.size() > 2)
            refuse(QStringLiteral("Nome de tabela não suportado pelo banco local: %1").arg(routineName(parts)));
        QString implicitAlias;
        const QString object = tableObject(parts, &implicitAlias);
        if (!object.isEmpty())
            put(Ok::Name, quoteName(object), space);
        else
            emitIdent(parts[0], space);
        i = next;
        // A definition names the object itself; what follows is a column list or AS, never an
        // alias.
        if (pos == Pos::Ddl)
            return;
        const Token *nx = peek(i);
        // The alias is not consumed here: the main loop writes it as an ordinary name in the next
        // step.
        const bool hasAs = nx && nx->isWord("AS");
        const bool aliasNext = nx && !hasAs &&
                               (nx->kind == Tk::Quoted || (nx->kind == Tk::Word && !isClauseWord(nx->up))) &&
                               !peekOp(i + 1, ".");
        if (hasAs || aliasNext) {
            if (aliasNext && pos != Pos::From)
                put(Ok::Word, QStringLiteral("AS"), true); // SQLite wants AS in UPDATE/DELETE/INSERT
            return;
        }
        if (!implicitAlias.isEmpty() && pos != Pos::Into) {
            // A schema-qualified table keeps its object name as qualifier (sys.user$ -> user$.x).
            put(Ok::Word, QStringLiteral("AS"), true);
            put(Ok::Name, quoteName(implicitAlias), true);
        }
    }

    void exprChain(const QVector<NamePart> &parts, bool star, int next, bool space)
    {
        const int n = int(parts.size());
        auto canon = [&](int k) { return parts[k].text; };
        // Longer chains get no routine name; they are refused below unless they end in a star or
        // name a sequence.
        const QString routine = n <= 3 ? routineName(parts) : QString();
        if (star) {
            // The schema is dropped because tableRef() leaves the table known by its object name:
            // SCHEMA.T.* becomes "T".*.
            if (n == 2 && !parts[0].quoted && isSchema(canon(0)))
                put(Ok::Name, quoteName(canon(1)), space);
            else {
                for (int k = 0; k < n; ++k) {
                    if (k)
                        put(Ok::Op, QStringLiteral("."), false);
                    emitIdent(parts[k], k ? false : space);
                }
            }
            put(Ok::Op, QStringLiteral("."), false);
            put(Ok::Op, QStringLiteral("*"), false);
            i = next;
            return;
        }
        // seq.NEXTVAL / schema.seq.CURRVAL
        if (n >= 2 && !parts[n - 1].quoted &&
            (canon(n - 1) == QLatin1String("NEXTVAL") || canon(n - 1) == QLatin1String("CURRVAL"))) {
            const QString seq = sequenceName(parts.mid(0, n - 1));
            const bool nextval = canon(n - 1) == QLatin1String("NEXTVAL");
            // NEXTVAL advances the sequence, so a SELECT using it counts as writing; CURRVAL only
            // reads.
            selectWrites = selectWrites || nextval;
            put(Ok::Word, nextval ? QStringLiteral("ORA_NEXTVAL") : QStringLiteral("ORA_CURRVAL"), space);
            put(Ok::Op, QStringLiteral("("), false);
            put(Ok::Str, quoteLiteral(seq), false);
            put(Ok::Op, QStringLiteral(")"), false);
            i = next;
            return;
        }
        if (peekOp(next, "(")) {
            if (n > 3)
                refuse(QStringLiteral("Nome de função não suportado pelo banco local"));
            // a lone name is a package routine only through a synonym (NVL stays NVL)
            const bool qualified = n > 1 || (routine != canon(0) && findFunction(routine));
            // Only the name is written here. The parenthesis stays for op(), which opens the level
            // for the arguments.
            const QString fname = qualified ? routine : canon(0);
            if (const FunctionDef *f = findFunction(fname); f && f->writes)
                selectWrites = true;
            if (qualified)
                put(Ok::Name, quoteName(fname), space);
            else
                emitFunctionName(fname, space);
            i = next;
            return;
        }
        if (n == 1) {
            emitIdent(parts[0], space);
        } else if (n == 2) {
            // The order matters: a known function wins over a schema object, and that over a
            // column reference. Oracle calls a function without parentheses, which SQLite
            // requires, so A.B has to be looked up first.
            if (const FunctionDef *f = findFunction(routine)) {
                selectWrites = selectWrites || f->writes;
                emitCall(routine, space); // argument-less function, by schema or synonym
            } else if (!parts[0].quoted && isSchema(canon(0))) {
                put(Ok::Name, quoteName(routine), space); // an object where an expression stands
            } else {
                emitIdent(parts[0], space);
                put(Ok::Op, QStringLiteral("."), false);
                emitIdent(parts[1], false);
            }
        } else if (n == 3) {
            if (const FunctionDef *f = findFunction(routine)) {
                selectWrites = selectWrites || f->writes;
                emitCall(routine, space); // argument-less package function
            } else if (!parts[0].quoted && isSchema(canon(0))) {
                // SCHEMA.TABLE.COLUMN: the table is known by its object name
                put(Ok::Name, quoteName(canon(1)), space);
                put(Ok::Op, QStringLiteral("."), false);
                emitIdent(parts[2], false);
            } else {
                refuse(QStringLiteral("Referência não suportada pelo banco local: %1").arg(routine));
            }
        } else {
            // Four parts or more, with no call and no sequence at the end.
            refuse(QStringLiteral("Referência não suportada pelo banco local (nome com %1 partes)").arg(n));
        }
        i = next;
    }
};

// CREATE SEQUENCE name [START WITH n] [INCREMENT BY n] [other options ignored]
std::shared_ptr<Entry> createSequence(const QVector<Token> &t, int b, int e)
{
    int j = b + 2;
    QStringList names;
    // The name goes on as long as a dot follows a part; the first part without one ends it.
    while (j < e && (t[j].kind == Tk::Word || t[j].kind == Tk::Quoted)) {
        names << (t[j].kind == Tk::Quoted ? t[j].text : t[j].up);
        if (j + 1 < e && t[j + 1].isOp(".")) {
            j += 2;
            continue;
        }
        ++j;
        break;
    }
    if (names.isEmpty())
        refuse(QStringLiteral("CREATE SEQUENCE sem nome"));
    qint64 start = 1, inc = 1;
    // Reads an optionally negative number at `k` into `v` and returns the position after it.
    auto number = [&](int k, qint64 &v) {
        bool neg = false;
        if (k < e && t[k].isOp("-")) {
            neg = true;
            ++k;
        }
        if (k >= e || t[k].kind != Tk::Number)
            refuse(QStringLiteral("CREATE SEQUENCE: número esperado"));
        v = t[k].text.toLongLong() * (neg ? -1 : 1);
        return k + 1;
    };
    while (j < e) {
        if (t[j].isWord("START") && j + 1 < e && t[j + 1].isWord("WITH"))
            j = number(j + 2, start);
        else if (t[j].isWord("INCREMENT") && j + 1 < e && t[j + 1].isWord("BY"))
            j = number(j + 2, inc);
        else
            ++j;
    }
    auto entry = std::make_shared<Entry>();
    entry->t.kind = Translation::Kind::Sql;
    // The row holds the value before the first one: START WITH 100 INCREMENT BY 10 stores 90, one
    // increment short of 100. With neither option, 1 - 1 stores 0.
    entry->t.sql = QStringLiteral("INSERT INTO %1 (SEQUENCE_NAME, LAST_VALUE, INCREMENT_BY) VALUES (%2, %3, %4)")
                       .arg(QLatin1String(SequenceTable), quoteLiteral(names.join(QLatin1Char('.'))))
                       .arg(start - inc)
                       .arg(inc);
    return entry;
}

// The name is joined as written, the same way createSequence() stores it. If no row matches, the
// DELETE changes nothing and raises no error.
std::shared_ptr<Entry> dropSequence(const QVector<Token> &t, int b, int e)
{
    QStringList names;
    for (int j = b + 2; j < e; ++j)
        if (t[j].kind == Tk::Word || t[j].kind == Tk::Quoted)
            names << (t[j].kind == Tk::Quoted ? t[j].text : t[j].up);
    auto entry = std::make_shared<Entry>();
    entry->t.kind = Translation::Kind::Sql;
    entry->t.sql = QStringLiteral("DELETE FROM %1 WHERE SEQUENCE_NAME = %2")
                       .arg(QLatin1String(SequenceTable), quoteLiteral(names.join(QLatin1Char('.'))));
    return entry;
}

// CREATE GLOBAL TEMPORARY TABLE ... ON COMMIT PRESERVE ROWS: a TEMP table of the connection,
// which only that connection sees and which goes when it closes. setupConnection creates the
// schema's ones on every connection (SQLite keeps no definition of a TEMP table in the file).
std::shared_ptr<Entry> createTemporaryTable(const QString &src, const QVector<Token> &t, int b, int e)
{
    // The length is tested first because the fixed positions after `b` and before `e` are read
    // without further checks.
    if (!(e - b > 4 && t[b + 2].isWord("TEMPORARY") && t[b + 3].isWord("TABLE")))
        refuse(QStringLiteral("CREATE GLOBAL: esperado TEMPORARY TABLE"));
    if (!(e - b > 8 && t[e - 4].isWord("ON") && t[e - 3].isWord("COMMIT") && t[e - 2].isWord("PRESERVE") &&
          t[e - 1].isWord("ROWS")))
        refuse(QStringLiteral("Tabela temporária sem ON COMMIT PRESERVE ROWS não é suportada pelo banco local"));
    // Cuts from TABLE up to the token before ON COMMIT, using the offsets of the tokens in `src`,
    // so `t` must have been lexed from that same text. The rest is translated as a normal CREATE
    // TABLE, number checks included.
    const QString table = QStringLiteral("CREATE ") + src.mid(t[b + 3].pos, t[e - 5].end - t[b + 3].pos);
    std::shared_ptr<Entry> entry = translateUncached(table);
    static const QString plain = QStringLiteral("CREATE TABLE ");
    // The replacement below relies on this exact prefix in the translated text.
    if (!entry->t.sql.startsWith(plain))
        refuse(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE não reconhecido"));
    entry->t.sql = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + entry->t.sql.mid(plain.size());
    return entry;
}

// CREATE TABLE: a NUMBER column refuses what is not a number, as Oracle does (SQLite would
// keep the text and it would read back as 0). Its NUMERIC affinity has already turned
// numeric text into a number when the check runs. The constraint's name carries the column
// for the error message (see readableError).
QString withNumberChecks(const QString &src, const QVector<Token> &t, int b, int e)
{
    // An empty result means there is nothing to add, and the caller then translates the original
    // text.
    if (!(e - b > 3 && t[b].isWord("CREATE") && t[b + 1].isWord("TABLE")))
        return QString();
    int open = b + 2;
    QStringList table;
    while (open < e && !t[open].isOp("(")) {
        if (t[open].kind == Tk::Word || t[open].kind == Tk::Quoted)
            table << partOf(t[open]).text;
        ++open;
    }
    const int close = open < e ? matchParen(t, open, e) : -1;
    if (close < 0)
        return QString();
    static const QSet<QString> numeric = {QStringLiteral("NUMBER"), QStringLiteral("NUMERIC"),
                                          QStringLiteral("DECIMAL"), QStringLiteral("INTEGER"),
                                          QStringLiteral("INT"), QStringLiteral("SMALLINT"), QStringLiteral("FLOAT")};
    // Words that open a table constraint, where a column would have its name.
    static const QSet<QString> notColumn = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                            QStringLiteral("FOREIGN"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK")};
    QString checks;
    int s = open + 1, d = 0;
    // Runs up to and including the closing parenthesis, which ends the last item as a comma ends
    // the others.
    for (int k = open + 1; k <= close; ++k) {
        if (k < close && t[k].isOp("("))
            ++d;
        else if (k < close && t[k].isOp(")"))
            --d;
        // The comma in NUMBER(10,2) is at depth 1 and does not split the column definition.
        if (k < close && !(d == 0 && t[k].isOp(",")))
            continue;
        const bool column = k - s >= 2 && (t[s].kind == Tk::Quoted || (t[s].kind == Tk::Word && !notColumn.contains(t[s].up)));
        if (column && t[s + 1].kind == Tk::Word && numeric.contains(t[s + 1].up)) {
            // Taken from the source with any quotes. For QTD NUMBER(10,2) in table T the result is
            // a constraint named "NUMBER:T.QTD" on TYPEOF(QTD). A NULL passes, its type being
            // 'null'.
            const QString name = src.mid(t[s].pos, t[s].end - t[s].pos);
            // Two values, not three: SQLite checks a longer IN list through a temporary b-tree
            // built on every write, which made each insert of a wide table cost milliseconds.
            checks += QStringLiteral(", CONSTRAINT %1 CHECK (TYPEOF(%2) NOT IN ('text', 'blob'))")
                          .arg(quoteName(QStringLiteral("NUMBER:%1.%2").arg(table.join(QLatin1Char('.')), partOf(t[s]).text)), name);
        }
        s = k + 1;
    }
    if (checks.isEmpty())
        return QString();
    // The checks go in as table constraints just before the closing parenthesis, after the last
    // item.
    return src.left(t[close].pos) + checks + src.mid(t[close].pos, t[e - 1].end - t[close].pos);
}

// Keyed by the exact Oracle text, so a difference in spacing or case makes a separate entry. The
// entries are const and shared, and can be used after the lock is released.
struct Cache {
    QReadWriteLock lock;
    QHash<QString, std::shared_ptr<const Entry>> map;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Past this many distinct statements the cache stops growing; later statements are
// translated each time (the caller owns what it is handed either way).
const int MaxCached = 50000;

} // namespace

QStringList bindsOf(const QVector<Token> &toks, int begin, int end)
{
    QStringList names;
    for (int k = begin; k < end; ++k)
        if (toks[k].kind == Tk::Bind && !names.contains(toks[k].text))
            names.push_back(toks[k].text);
    return names;
}

// Translates [begin, end) as one plain statement, with no trimming, no special cases and no cache.
std::shared_ptr<Entry> translateRange(const QString &src, const QVector<Token> &toks, int begin, int end)
{
    auto entry = std::make_shared<Entry>();
    SqlTranslator(toks, begin, end).run(*entry);
    return entry;
}

std::shared_ptr<Entry> translateUncached(const QString &oracleSql)
{
    const QVector<Token> toks = lex(oracleSql);
    int b = 0, e = int(toks.size());
    // Drops closing semicolons and the lone slash that ends a script command, in whatever mix they
    // come.
    while (e > b && (toks[e - 1].isOp(";") || toks[e - 1].isOp("/")))
        --e;
    if (b == e)
        throw OracleError("Comando SQL vazio");
    const Token &f = toks[b];
    auto second = [&](const char *w) { return b + 1 < e && toks[b + 1].isWord(w); };

    // COMMIT and ROLLBACK count as blocks only alone or with WORK; ROLLBACK TO a savepoint goes on
    // to the general translation.
    if (f.isWord("BEGIN") || f.isWord("DECLARE") ||
        ((f.isWord("COMMIT") || f.isWord("ROLLBACK")) && (e - b == 1 || (e - b == 2 && second("WORK"))))) {
        auto entry = std::make_shared<Entry>();
        entry->t.kind = Translation::Kind::Block;
        entry->t.blockText = oracleSql;
        entry->t.binds = bindsOf(toks, b, e);
        entry->block = parseBlock(oracleSql, toks, b, e);
        return entry;
    }
    if ((f.isWord("SET") && second("ROLE")) || (f.isWord("ALTER") && second("SESSION"))) {
        auto entry = std::make_shared<Entry>();
        entry->t.kind = Translation::Kind::NoOp;
        return entry;
    }
    if (f.isWord("CREATE") && second("SEQUENCE"))
        return createSequence(toks, b, e);
    if (f.isWord("CREATE") && second("GLOBAL"))
        return createTemporaryTable(oracleSql, toks, b, e);
    if (f.isWord("DROP") && second("SEQUENCE"))
        return dropSequence(toks, b, e);
    if (const QString checked = withNumberChecks(oracleSql, toks, b, e); !checked.isEmpty()) {
        // The added checks are new text, so it is lexed again. translateRange() is called directly
        // because translateUncached() would add the checks again without end.
        const QVector<Token> again = lex(checked);
        return translateRange(checked, again, 0, int(again.size()));
    }
    return translateRange(oracleSql, toks, b, e);
}

std::shared_ptr<const Entry> translateEntry(const QString &oracleSql)
{
    Cache &c = cache();
    {
        QReadLocker l(&c.lock);
        auto it = c.map.constFind(oracleSql);
        if (it != c.map.cend())
            return *it;
    }
    // Translated with no lock held, so slow statements do not hold up other threads. If it throws,
    // nothing is cached.
    std::shared_ptr<const Entry> entry = translateUncached(oracleSql);
    QWriteLocker l(&c.lock);
    // Another thread may have stored the same text in the meantime; its entry is returned and this
    // one is dropped.
    auto it = c.map.constFind(oracleSql);
    if (it != c.map.cend())
        return *it;
    if (c.map.size() < MaxCached)
        c.map.insert(oracleSql, entry);
    return entry;
}

} // namespace oracle::detail
