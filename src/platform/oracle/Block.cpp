/*
 * Parses a tokenized PL/SQL block into a tree of statements and runs that tree against SQLite.
 * Parser turns SQL and expressions into translated entries while it reads, looks up procedures,
 * and raises `writes` on each enclosing block. Runner uses that flag to decide whether the run
 * needs a transaction of its own, then walks the tree, reading and changing the caller's bind map
 * as it goes. An explicit COMMIT or ROLLBACK inside the block ends the current transaction, so
 * Runner then reopens one if needed and takes its exception savepoints again before going on.
 */
#include "Block.h"
#include "Columns.h"
#include "OraDate.h"
#include "RawStatement.h"
#include "Names.h"
#include "Translator.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <optional>
#include <vector>

namespace oracle::detail {

namespace {

// Reports a construct outside the accepted subset. Input that is malformed rather than unsupported
// is reported with a PLS- code at the place where it is found.
[[noreturn]] void refuse(const QString &construct)
{
    // The %FOUND and %NOTFOUND in the text survive arg(), which replaces only markers with a
    // number such as %1.
    throw OracleError(QStringLiteral("Bloco PL/SQL não suportado pelo banco local: %1. São aceitos apenas "
                                     "chamadas de procedimentos, INSERT/UPDATE/DELETE, SELECT INTO, "
                                     "atribuição a parâmetros (:x := ...), COMMIT, ROLLBACK, NULL, "
                                     "IF SQL%FOUND / SQL%NOTFOUND e EXCEPTION WHEN OTHERS.")
                          .arg(construct)
                          .toStdString());
}

// Source text of tokens s up to but not including x, with its original spacing. The range must not
// be empty, since the end is taken from t[x - 1].
QString rangeText(const QString &src, const QVector<Token> &t, int s, int x)
{
    return src.mid(t[s].pos, t[x - 1].end - t[s].pos);
}

// Recursive-descent parser over one token range. A method that reads a construct leaves `i` on the
// first token it did not consume; the methods taking (s, x) work on a closed range and do not move
// `i`. Unsupported statements are refused here, before anything has run.
class Parser {
public:
    Parser(const QString &src, const QVector<Token> &t, int b, int e) : src(src), t(t), i(b), e(e) {}

    std::shared_ptr<const Block> top()
    {
        if (t[i].isWord("DECLARE"))
            refuse(QStringLiteral("seção DECLARE (variáveis locais)"));
        // A bare COMMIT or ROLLBACK without BEGIN becomes a block of one statement, so Runner
        // handles it by the same path as one inside a block.
        if (t[i].isWord("COMMIT") || t[i].isWord("ROLLBACK")) {
            auto blk = std::make_shared<Block>();
            Stmt s;
            s.kind = t[i].isWord("COMMIT") ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
            blk->stmts.push_back(s);
            return blk;
        }
        auto blk = block();
        if (i < e)
            refuse(QStringLiteral("texto após o END final (%1)").arg(rangeText(src, t, i, e)));
        return blk;
    }

private:
    const QString &src;
    const QVector<Token> &t;
    // `i` is the next token to read and `e` is one past the last; look-ahead must be checked
    // against `e`.
    int i, e;

    // Reads from BEGIN past the END, with its optional label and semicolon. Nested blocks come
    // through here too, so the semicolon after an inner END is consumed here and not seen as an
    // empty statement.
    std::shared_ptr<Block> block()
    {
        // at BEGIN
        ++i;
        auto blk = std::make_shared<Block>();
        // The result is an index into the stop list: 0 is END, 1 is EXCEPTION.
        if (statements(*blk, {"END", "EXCEPTION"}) == 1) {
            // `w` is the token after EXCEPTION. For WHEN OTHERS THEN, the scan stops at w + 2; a
            // named exception such as WHEN NO_DATA_FOUND THEN also stops there, but fails the test
            // for OTHERS.
            const int w = ++i;
            int then = w;
            while (then < e && !t[then].isWord("THEN") && !t[then].isOp(";"))
                ++then;
            if (!(then == w + 2 && t[w].isWord("WHEN") && t[w + 1].isWord("OTHERS")))
                refuse(then > w ? QStringLiteral("exceção nomeada (%1)").arg(rangeText(src, t, w, then))
                                : QStringLiteral("seção EXCEPTION vazia"));
            i = then + 1;
            auto handler = std::make_shared<Block>();
            if (statements(*handler, {"END", "WHEN"}) == 1)
                refuse(QStringLiteral("mais de um WHEN na seção EXCEPTION"));
            // A block that writes only in its handler still needs a transaction, so the handler's
            // flag counts as the block's own.
            blk->writes = blk->writes || handler->writes;
            blk->handler = handler;
        }
        // at END
        ++i;
        if (i < e && t[i].kind == Tk::Word)
            ++i; // END label
        if (i < e && t[i].isOp(";"))
            ++i;
        return blk;
    }

    // Reads statements into blk up to one of `stops` at the start of a statement; leaves i on
    // it and returns its index in `stops`.
    int statements(Block &blk, std::initializer_list<const char *> stops)
    {
        for (;;) {
            if (i >= e)
                throw OracleError("PLS-00103: fim do bloco PL/SQL (END;) não encontrado");
            const Token &k = t[i];
            int n = 0;
            // Stop words are tested before the refused list, which also holds EXCEPTION, ELSE and
            // ELSIF. They are thus accepted only where the caller asked for them and refused
            // elsewhere.
            for (const char *w : stops) {
                if (k.isWord(w))
                    return n;
                ++n;
            }
            if (k.isOp(";")) { // empty statement
                ++i;
                continue;
            }
            if (k.isWord("BEGIN")) {
                Stmt s;
                s.kind = Stmt::Kind::Nested;
                auto nested = block();
                // Runner reads `writes` from the outermost block only, so each level must pass the
                // flag up.
                blk.writes = blk.writes || nested->writes;
                s.nested = nested;
                blk.stmts.push_back(s);
                continue;
            }
            if (k.isWord("IF")) {
                blk.stmts.push_back(ifStatement(blk));
                continue;
            }
            static const char *const refused[] = {"DECLARE", "EXCEPTION", "ELSIF", "ELSE", "LOOP", "FOR",
                                                  "WHILE", "CASE", "RAISE", "RETURN", "GOTO", "EXIT", "EXECUTE",
                                                  "OPEN", "FETCH", "CLOSE", "PRAGMA", "CONTINUE", "FORALL",
                                                  "SAVEPOINT", "LOCK", "PIPE"};
            for (const char *w : refused)
                if (k.isWord(w))
                    refuse(QLatin1String(w));
            if (k.isOp("<") && i + 1 < e && t[i + 1].isOp("<"))
                refuse(QStringLiteral("rótulo <<...>>"));
            const int s = i;
            int d = 0;
            // Finds the semicolon that ends the statement; one inside parentheses does not count.
            // An END that is the very last token also stops the scan, so a missing semicolon is
            // reported with the statement's text and without the END.
            while (i < e && !(d == 0 && t[i].isOp(";"))) {
                if (t[i].isOp("("))
                    ++d;
                else if (t[i].isOp(")"))
                    --d;
                else if (d == 0 && t[i].isWord("END") && i == e - 1)
                    break;
                ++i;
            }
            if (i >= e || !t[i].isOp(";"))
                throw OracleError(QStringLiteral("PLS-00103: ';' esperado após \"%1\"").arg(rangeText(src, t, s, i)).toStdString());
            // `x` is the index of the semicolon, so the statement is the range s to x without it.
            const int x = i;
            ++i; // ;
            blk.stmts.push_back(statement(s, x, blk));
        }
    }

    // IF SQL%FOUND / SQL%NOTFOUND THEN ... [ELSE ...] END IF; - the only conditions the
    // system's blocks test.
    Stmt ifStatement(Block &blk)
    {
        // `c` is the first token of the condition. SQL%FOUND is three tokens (SQL, %, FOUND), so
        // THEN has to be at c + 3.
        const int c = ++i; // past IF
        int then = c;
        while (then < e && !t[then].isWord("THEN") && !t[then].isOp(";"))
            ++then;
        if (then == c)
            refuse(QStringLiteral("IF sem condição"));
        if (!(then == c + 3 && t[c].isWord("SQL") && t[c + 1].isOp("%") &&
              (t[c + 2].isWord("FOUND") || t[c + 2].isWord("NOTFOUND"))))
            refuse(QStringLiteral("condição IF %1 (só SQL%FOUND e SQL%NOTFOUND)").arg(rangeText(src, t, c, then)));
        if (then >= e || !t[then].isWord("THEN"))
            throw OracleError("PLS-00103: THEN esperado após a condição do IF");
        i = then + 1;
        Stmt st;
        st.kind = Stmt::Kind::If;
        // Only the negation is stored; Runner works out the condition from the row count of the
        // last DML statement.
        st.notFound = t[c + 2].isWord("NOTFOUND");
        auto yes = std::make_shared<Block>();
        // 0 is END, 1 is ELSE, 2 is ELSIF. The ELSE branch below stops at END alone, so a second
        // ELSE falls into the refused list.
        const int stop = statements(*yes, {"END", "ELSE", "ELSIF"});
        if (stop == 2)
            refuse(QStringLiteral("ELSIF"));
        blk.writes = blk.writes || yes->writes;
        st.nested = yes;
        if (stop == 1) {
            ++i;
            auto no = std::make_shared<Block>();
            statements(*no, {"END"});
            blk.writes = blk.writes || no->writes;
            st.otherwise = no;
        }
        // at END
        if (!(i + 2 < e && t[i + 1].isWord("IF") && t[i + 2].isOp(";")))
            throw OracleError("PLS-00103: END IF; esperado");
        // Steps over END, IF and the semicolon.
        i += 3;
        return st;
    }

    // Classifies one statement by its first token, with s to x excluding the semicolon. The order
    // matters: plain COMMIT and ROLLBACK are taken first, so any other ROLLBACK form is refused,
    // and whatever matches nothing is read as a procedure call.
    Stmt statement(int s, int x, Block &blk)
    {
        Stmt st;
        const Token &f = t[s];
        if (f.isWord("NULL") && x - s == 1) {
            st.kind = Stmt::Kind::Null;
            return st;
        }
        if ((f.isWord("COMMIT") || f.isWord("ROLLBACK")) && (x - s == 1 || (x - s == 2 && t[s + 1].isWord("WORK")))) {
            st.kind = f.isWord("COMMIT") ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
            return st;
        }
        if (f.isWord("ROLLBACK"))
            refuse(QStringLiteral("ROLLBACK TO SAVEPOINT"));
        if (f.isWord("INSERT") || f.isWord("UPDATE") || f.isWord("DELETE") || f.isWord("MERGE")) { // MERGE: refused by the translator
            st.kind = Stmt::Kind::Sql;
            st.sql = translateRange(src, t, s, x);
            blk.writes = true;
            return st;
        }
        if (f.isWord("SELECT"))
            return selectInto(s, x, blk);
        // An assignment is run as a SELECT INTO with one target: `:x := :a + 1` becomes SELECT :a
        // + 1 FROM DUAL with target x. It so shares the date and NULL handling of real queries.
        if (f.kind == Tk::Bind && s + 1 < x && t[s + 1].isOp(":=")) {
            if (s + 2 >= x)
                throw OracleError("PLS-00103: expressão esperada após :=");
            st.kind = Stmt::Kind::SelectInto;
            st.targets << f.text;
            st.sql = expression(s + 2, x, blk);
            return st;
        }
        // A := further on or after something other than a bind would assign to a local variable,
        // and blocks here have none. Without this test it would surface as a confusing
        // procedure-call error.
        for (int k = s; k < x; ++k)
            if (t[k].isOp(":="))
                refuse(QStringLiteral("atribuição a variável local (%1)").arg(rangeText(src, t, s, x)));
        return call(s, x, blk);
    }

    // Wraps the expression as a one-row query, so the SQL translator does all the work on
    // functions and operators. A SELECT may itself write, as selectWrites tells, and then the
    // block counts as writing.
    std::shared_ptr<const Entry> expression(int s, int x, Block &blk)
    {
        auto entry = translateUncached(QStringLiteral("SELECT ") + rangeText(src, t, s, x) + QStringLiteral(" FROM DUAL"));
        if (entry->t.kind != Translation::Kind::Sql)
            refuse(QStringLiteral("expressão %1").arg(rangeText(src, t, s, x)));
        blk.writes = blk.writes || entry->selectWrites;
        return entry;
    }

    // Splits the statement into the query and its targets. `SELECT MAX(A) INTO :x FROM T` gives
    // target x and the query SELECT MAX(A) FROM T.
    Stmt selectInto(int s, int x, Block &blk)
    {
        int into = -1, from = -1, d = 0;
        for (int k = s; k < x; ++k) {
            // Only an INTO and a FROM outside parentheses count, so a FROM inside a subquery in
            // the select list is not mistaken for the main one. FROM is looked for only after
            // INTO.
            if (t[k].isOp("("))
                ++d;
            else if (t[k].isOp(")"))
                --d;
            else if (d == 0 && into < 0 && t[k].isWord("INTO"))
                into = k;
            else if (d == 0 && into >= 0 && t[k].isWord("FROM")) {
                from = k;
                break;
            }
        }
        if (into < 0)
            throw OracleError("PLS-00428: uma cláusula INTO é esperada nesta instrução SELECT");
        Stmt st;
        st.kind = Stmt::Kind::SelectInto;
        // Without a FROM the targets run to the end of the statement.
        const int targetsEnd = from < 0 ? x : from;
        for (int k = into + 1; k < targetsEnd; ++k) {
            if (t[k].isOp(","))
                continue;
            if (t[k].kind != Tk::Bind)
                refuse(QStringLiteral("SELECT INTO em variável local (%1)").arg(t[k].text));
            st.targets << t[k].text;
        }
        if (st.targets.isEmpty())
            throw OracleError("PLS-00103: destino esperado após INTO");
        QString text = src.mid(t[s].pos, t[into].pos - t[s].pos);
        if (from >= 0)
            text += QLatin1Char(' ') + rangeText(src, t, from, x);
        auto entry = translateUncached(text);
        blk.writes = blk.writes || entry->selectWrites;
        st.sql = entry;
        return st;
    }

    // Reads a dotted name of at most three parts and an optional argument list. The procedure is
    // resolved while parsing, so an unknown name fails before any statement of the block has run.
    Stmt call(int s, int x, Block &blk)
    {
        QVector<NamePart> parts;
        int k = s;
        for (;;) {
            if (k >= x || (t[k].kind != Tk::Word && t[k].kind != Tk::Quoted))
                refuse(QStringLiteral("instrução \"%1\"").arg(rangeText(src, t, s, x)));
            parts << partOf(t[k]);
            ++k;
            if (k < x && t[k].isOp(".")) {
                ++k;
                continue;
            }
            break;
        }
        const QString name = routineName(parts);
        if (parts.size() > 3)
            refuse(QStringLiteral("nome de procedimento %1").arg(name));
        Stmt st;
        st.kind = Stmt::Kind::Call;
        st.proc = findProcedure(name);
        if (!st.proc)
            throw OracleError(QStringLiteral("PLS-00201: o identificador '%1' deve ser declarado").arg(name).toStdString());
        blk.writes = blk.writes || st.proc->writes;
        if (k < x) {
            if (!t[k].isOp("(") || !t[x - 1].isOp(")"))
                refuse(QStringLiteral("instrução \"%1\"").arg(rangeText(src, t, s, x)));
            int a = k + 1, d = 0;
            const int close = x - 1;
            if (a < close) {
                // The loop includes the closing parenthesis, so the last argument is stored by the
                // same branch as those ended by a comma. In P(:a, F(1, 2)) the inner comma is at
                // depth 1 and does not split, which leaves two arguments: `:a` and `F(1, 2)`.
                for (int q = a; q <= close; ++q) {
                    if (q < close && t[q].isOp("("))
                        ++d;
                    else if (q < close && t[q].isOp(")"))
                        --d;
                    if (q == close || (d == 0 && t[q].isOp(","))) {
                        if (q == a)
                            throw OracleError("PLS-00103: argumento vazio na chamada");
                        st.args.push_back(argument(a, q, blk));
                        a = q + 1;
                    }
                }
            }
        }
        // Only the number of arguments is checked here, not their types. A call without
        // parentheses counts as zero arguments.
        const int n = int(st.args.size());
        if (n < st.proc->minArgs || n > st.proc->maxArgs)
            throw OracleError(QStringLiteral("PLS-00306: número ou tipos de argumentos errados na chamada para '%1'")
                                  .arg(name).toStdString());
        return st;
    }

    // A single bind, string, NULL or number is stored directly; anything longer is evaluated as a
    // query. Only a lone bind becomes a BindRef, and only a BindRef can receive a value back from
    // the procedure.
    ArgSpec argument(int s, int x, Block &blk)
    {
        for (int q = s; q < x; ++q)
            if (t[q].isOp("=>"))
                refuse(QStringLiteral("notação nomeada de argumentos (=>)"));
        ArgSpec a;
        if (x - s == 1) {
            const Token &k = t[s];
            if (k.kind == Tk::Bind) {
                a.kind = ArgSpec::Kind::BindRef;
                a.bind = k.text;
                return a;
            }
            if (k.kind == Tk::String) {
                // Oracle takes '' as NULL, so an empty literal is passed as a null value.
                a.value = k.text.isEmpty() ? QVariant() : QVariant(k.text);
                return a;
            }
            if (k.isWord("NULL"))
                return a;
            if (k.kind == Tk::Number) {
                bool ok = false;
                // 10 stays an integer, while 1.5, or a whole number too large for 64 bits, fails
                // this conversion and is passed as a double.
                const qint64 v = k.text.toLongLong(&ok);
                a.value = ok ? QVariant(v) : QVariant(k.text.toDouble());
                return a;
            }
        }
        a.kind = ArgSpec::Kind::Expr;
        a.expr = expression(s, x, blk);
        return a;
    }
};

// ---------------------------------------------------------------------------------------

QVariant bindValue(const QVariantMap &binds, const QString &name)
{
    // A bind missing from the map is an error, while one present with a null value is passed on as
    // NULL.
    auto it = binds.constFind(name);
    if (it == binds.cend())
        throw OracleError(QStringLiteral("Parâmetro :%1 sem valor").arg(name).toStdString());
    const QVariant &v = *it;
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant(); // Oracle: '' is NULL
    return v;
}

// Runs one parsed block on a connection. It keeps references to the connection and to the caller's
// binds, so both must outlive it. Values assigned to binds are seen by later statements and by the
// caller at once; undoing the transaction does not undo them.
class Runner {
public:
    Runner(const QSqlDatabase &db, QVariantMap &binds) : db(db), binds(binds), h(handleOf(db)) {}

    // Makes the block all or nothing. Inside the caller's transaction it works under a savepoint,
    // so a failure undoes this block and keeps the caller's earlier work; outside one it opens its
    // own transaction, but only if the block writes.
    void run(const Block &b)
    {
        writes = b.writes;
        // SQLite's autocommit flag is zero while a transaction is open.
        if (!sqlite3_get_autocommit(h)) {
            rawExec(h, "SAVEPOINT ORA_BLOCK");
            mode = Mode::Savepoint;
        } else if (writes) {
            detail::begin(h);
            mode = Mode::Own;
        }
        try {
            runBlock(b);
            // `mode` is read again here because a COMMIT or ROLLBACK in the block may have changed
            // it: a run that began under a savepoint can end owning a transaction.
            if (mode == Mode::Own)
                detail::commit(h);
            else if (mode == Mode::Savepoint)
                rawExec(h, "RELEASE ORA_BLOCK");
        } catch (...) {
            try {
                // SQLite may already have rolled back on its own after a serious error; the
                // autocommit test avoids a second rollback. A failure while cleaning up is
                // swallowed so that the original error reaches the caller.
                if (mode == Mode::Own && !sqlite3_get_autocommit(h))
                    detail::rollback(h);
                else if (mode == Mode::Savepoint && !sqlite3_get_autocommit(h)) {
                    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack,
                    // so it has to be released as well.
                    detail::rollback(h, "ROLLBACK TO ORA_BLOCK");
                    rawExec(h, "RELEASE ORA_BLOCK");
                }
            } catch (...) {
            }
            throw;
        }
    }

private:
    enum class Mode { None, Own, Savepoint };
    const QSqlDatabase &db;
    QVariantMap &binds;
    sqlite3 *h;
    Mode mode = Mode::None;
    bool writes = false;
    // Rows changed by the last DML statement run, for SQL%FOUND / SQL%NOTFOUND.
    std::optional<int> lastChanges;
    // Savepoints of the blocks with an exception section being run, outermost first; `live`
    // is false while there is no transaction to take one in.
    struct Frame {
        // Names follow the nesting depth: ORA_EXC_1 for the outermost protected block, ORA_EXC_2
        // for one inside it.
        QByteArray name;
        bool live = false;
    };
    std::vector<Frame> frames;

    // Called right after a COMMIT or ROLLBACK. The ORA_BLOCK savepoint went with the transaction,
    // so `mode` must not stay Savepoint; a block that writes gets a new transaction for its
    // remaining statements.
    void restart()
    {
        mode = Mode::None;
        if (writes) {
            detail::begin(h);
            mode = Mode::Own;
        }
    }

    void runBlock(const Block &b)
    {
        if (b.handler)
            runProtected(b);
        else
            runStmts(b);
    }

    // Runs a block that has an exception section. On an error the block's database changes are
    // undone to its savepoint and the handler runs; an error raised in the handler goes on to the
    // enclosing block.
    void runProtected(const Block &b)
    {
        const QByteArray sp = "ORA_EXC_" + QByteArray::number(qsizetype(frames.size()) + 1);
        const bool open = !sqlite3_get_autocommit(h);
        if (open)
            rawExec(h, ("SAVEPOINT " + sp).constData());
        // Pushed even when no savepoint was taken, so that the pops below match and the names keep
        // following the depth.
        frames.push_back({sp, open});
        try {
            runStmts(b);
        } catch (const std::exception &) {
            // Read only now, since a COMMIT or ROLLBACK in the statements may have changed it. The
            // frame is popped before the handler runs, so a COMMIT in the handler does not take
            // this block's savepoint again.
            const bool live = frames.back().live;
            frames.pop_back();
            if (live) {
                // SQLite gave up the whole transaction (disk full, I/O): the caller's work
                // before this block is lost too, which no handler may hide.
                if (sqlite3_get_autocommit(h))
                    throw;
                detail::rollback(h, ("ROLLBACK TO " + sp).constData());
                rawExec(h, ("RELEASE " + sp).constData());
            }
            runStmts(*b.handler);
            return;
        }
        const bool live = frames.back().live;
        frames.pop_back();
        if (live)
            rawExec(h, ("RELEASE " + sp).constData());
    }

    // After a COMMIT or ROLLBACK the savepoints are gone: the blocks being run undo to here.
    void retakeSavepoints()
    {
        const bool open = !sqlite3_get_autocommit(h);
        // Outermost first, so the savepoints nest in the same order as the blocks and releasing an
        // inner one leaves the outer ones in place.
        for (Frame &f : frames) {
            f.live = open;
            if (open)
                rawExec(h, ("SAVEPOINT " + f.name).constData());
        }
    }

    void runStmts(const Block &b)
    {
        for (const Stmt &s : b.stmts) {
            switch (s.kind) {
            case Stmt::Kind::Null:
                break;
            case Stmt::Kind::Nested:
                runBlock(*s.nested);
                break;
            case Stmt::Kind::If: {
                // before any DML both attributes are NULL: the ELSE branch runs
                const bool taken = lastChanges && (s.notFound ? *lastChanges == 0 : *lastChanges > 0);
                const Block *branch = taken ? s.nested.get() : s.otherwise.get();
                if (branch)
                    runStmts(*branch);
                break;
            }
            case Stmt::Kind::Commit:
                // Releasing ORA_BLOCK also drops the exception savepoints taken inside it. The
                // commit that follows ends the caller's transaction too, including work done
                // before this block.
                if (mode == Mode::Savepoint)
                    rawExec(h, "RELEASE ORA_BLOCK");
                detail::commit(h);
                restart();
                retakeSavepoints();
                break;
            case Stmt::Kind::Rollback:
                detail::rollback(h);
                restart();
                retakeSavepoints();
                break;
            case Stmt::Kind::Sql:
                runEntry(db, *s.sql, binds);
                // Read straight after the statement, before another one can replace SQLite's
                // count. SELECT INTO and procedure calls leave lastChanges as it was.
                lastChanges = sqlite3_changes(h);
                break;
            case Stmt::Kind::SelectInto:
                selectInto(s);
                break;
            case Stmt::Kind::Call:
                call(s);
                break;
            }
        }
    }

    // Picks only the binds this entry uses, with empty strings turned to NULL; a missing one
    // raises an error before the query runs.
    QVariantMap bindsFor(const Entry &e) const
    {
        QVariantMap m;
        for (const QString &n : e.t.binds)
            m.insert(n, bindValue(binds, n));
        return m;
    }

    // Needs exactly one row. The values are collected first and stored in the binds only after
    // every check has passed, so a failed SELECT INTO leaves its targets unchanged.
    void selectInto(const Stmt &s)
    {
        QSqlQuery q = runEntry(db, *s.sql, bindsFor(*s.sql));
        if (!q.next())
            throw OracleError("ORA-01403: dados não encontrados");
        const QVector<ColumnKind> kinds = columnKinds(q, s.sql->exprKinds);
        QVariantList row;
        for (int c = 0; c < s.targets.size(); ++c) {
            // The row must be copied before the second next(), which moves the query off it.
            QVariant v = q.value(c);
            const QVariant old = binds.value(s.targets[c]);
            // A date comes back as a number of days. It is converted when the column is known to
            // be a date, or when the target bind already held a date or date-time.
            const bool isDate = (c < kinds.size() && kinds[c] == ColumnKind::Date) ||
                                old.typeId() == QMetaType::QDateTime || old.typeId() == QMetaType::QDate;
            if (isDate && !v.isNull())
                v = dateTimeFromDays(v.toDouble());
            row << v;
        }
        if (q.next())
            throw OracleError("ORA-01422: a extração exata retorna mais do que o número solicitado de linhas");
        if (q.record().count() < s.targets.size())
            throw OracleError("PLS-00394: número incorreto de valores na lista INTO");
        for (int c = 0; c < s.targets.size(); ++c)
            binds.insert(s.targets[c], row[c]);
    }

    // Builds the argument list, runs the procedure on it and copies changed values back, which is
    // how OUT and IN OUT parameters reach the caller's binds.
    void call(const Stmt &s)
    {
        PackageArgs args;
        args.reserve(s.args.size());
        for (const ArgSpec &a : s.args) {
            switch (a.kind) {
            case ArgSpec::Kind::BindRef:
                args.push_back(bindValue(binds, a.bind));
                break;
            case ArgSpec::Kind::Const:
                args.push_back(a.value);
                break;
            case ArgSpec::Kind::Expr: {
                QSqlQuery q = runEntry(db, *a.expr, bindsFor(*a.expr));
                // An expression that returns no row is passed as NULL.
                args.push_back(q.next() ? q.value(0) : QVariant());
                break;
            }
            }
        }
        // Copied before the call so that only binds the procedure really changed are written; an
        // untouched one keeps its original value, such as an empty string that was passed as NULL.
        const PackageArgs before = args;
        Session session(h, db);
        s.proc->fn(session, args);
        for (int k = 0; k < s.args.size() && k < args.size(); ++k)
            if (s.args[k].kind == ArgSpec::Kind::BindRef && !(args[k] == before[k]))
                binds.insert(s.args[k].bind, args[k]);
    }
};

} // namespace

// Parses the tokens from `begin` up to but not including `end`; their positions must refer to
// `src`.
std::shared_ptr<const Block> parseBlock(const QString &src, const QVector<Token> &toks, int begin, int end)
{
    return Parser(src, toks, begin, end).top();
}

// Each call uses a new Runner, so SQL%FOUND never carries over from an earlier block.
void runBlock(const QSqlDatabase &db, const Block &block, QVariantMap &binds)
{
    Runner(db, binds).run(block);
}

} // namespace oracle::detail
