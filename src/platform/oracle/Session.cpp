/*
 * Runs Oracle SQL straight on a SQLite handle, and carries sequence numbers and autonomous rows
 * across a rollback. value() and exec() translate the text, bind its parameters by name and step
 * the statement on the same handle, while execute() goes through the Qt connection.
 * insertAutonomous() leaves a mark in temp.ORA_AUTONOMOUS; rollback() copies the marked rows
 * before undoing the work and writes them back afterwards, and commit() clears the marks. A
 * transaction has to be opened by begin() for rollback() to find the savepoint ORA_TX and keep the
 * write lock.
 */
#include "Session.h"
#include "Oracle.h"
#include "RawStatement.h"
#include "Translator.h"

#include <sqlite3.h>

namespace oracle {

namespace detail {

// readState and writeState spell this table name out in their SQL, so a rename has to reach them
// as well.
const char *const SessionTable = "ORA_SESSION";

QVariant readState(sqlite3 *h, const QString &name)
{
    RawStatement st(h, QStringLiteral("SELECT VALUE FROM temp.ORA_SESSION WHERE NAME = ?1"));
    st.bind(1, name);
    return st.step() ? st.value(0) : QVariant();
}

void writeState(sqlite3 *h, const QString &name, const QVariant &value)
{
    // OR REPLACE overwrites through a unique key on NAME; without one, each call would add another
    // row for the same name.
    RawStatement st(h, QStringLiteral("INSERT OR REPLACE INTO temp.ORA_SESSION (NAME, VALUE) VALUES (?1, ?2)"));
    st.bind(1, name);
    st.bind(2, value);
    st.step();
}

namespace {

void prepareRaw(RawStatement &st, const Entry &e, const QVariantMap &binds)
{
    // Walks the names the statement uses, not the map: extra entries in `binds` are ignored, and a
    // name with no entry throws.
    for (const QString &name : e.t.binds) {
        auto it = binds.constFind(name);
        if (it == binds.cend())
            throw OracleError(QStringLiteral("Parâmetro :%1 sem valor").arg(name).toStdString());
        st.bind(name, *it);
    }
}

std::shared_ptr<const Entry> sqlEntry(const QString &oracleSql)
{
    // Blocks and no-ops are turned away here because the callers can only step a single SQLite
    // statement.
    std::shared_ptr<const Entry> e = translateEntry(oracleSql);
    if (e->t.kind != Translation::Kind::Sql)
        throw OracleError("Somente instruções SQL podem ser executadas dentro de uma função do banco");
    return e;
}

} // namespace
} // namespace detail

// The handle is borrowed: the session does not close it, so it must stay open for as long as the
// session is used.
Session::Session(sqlite3 *handle, const QSqlDatabase &db) : m_h(handle), m_db(db) {}

QVariant Session::state(const QString &name) const
{
    return detail::readState(m_h, name);
}

void Session::setState(const QString &name, const QVariant &value)
{
    detail::writeState(m_h, name, value);
}

QString Session::user() const
{
    const QVariant u = state(detail::userKey());
    return u.isNull() ? detail::defaultUser() : u.toString();
}

QSqlQuery Session::execute(const QString &oracleSql, QVariantMap &binds)
{
    if (!m_db.isValid())
        throw OracleError("Sessão sem conexão Qt: use value() ou exec() dentro de funções SQL");
    return oracle::execute(m_db, oracleSql, binds);
}

QVariant Session::value(const QString &oracleSql, const QVariantMap &binds) const
{
    // `held` keeps the entry alive while `e` refers into it; an entry that a full cache did not
    // take has no other owner.
    const std::shared_ptr<const detail::Entry> held = detail::sqlEntry(oracleSql);
    const detail::Entry &e = *held;
    detail::RawStatement st(m_h, e.t.sql);
    detail::prepareRaw(st, e, binds);
    return st.step() ? st.value(0) : QVariant();
}

int Session::exec(const QString &oracleSql, const QVariantMap &binds) const
{
    const std::shared_ptr<const detail::Entry> held = detail::sqlEntry(oracleSql);
    const detail::Entry &e = *held;
    detail::RawStatement st(m_h, e.t.sql);
    detail::prepareRaw(st, e, binds);
    while (st.step()) {
    }
    // SQLite counts the last INSERT, UPDATE or DELETE completed on the handle; another kind of
    // statement leaves the earlier count standing.
    return sqlite3_changes(m_h);
}

void Session::insertAutonomous(const QString &table, const QString &oracleSql, const QVariantMap &binds) const
{
    exec(oracleSql, binds);
    if (sqlite3_get_autocommit(m_h))
        return; // nothing to outlive
    detail::RawStatement st(m_h, QStringLiteral("INSERT INTO temp.ORA_AUTONOMOUS (TABELA, LINHA) VALUES (?1, ?2)"));
    st.bind(1, table.toUpper());
    // The rowid is read before step(), because the insert into ORA_AUTONOMOUS sets a last rowid of
    // its own.
    st.bind(2, QVariant(qint64(sqlite3_last_insert_rowid(m_h))));
    st.step();
}

namespace detail {

namespace {

// Copy of one marked row, taken before the undo. `colunas` and `valores` run in parallel; the
// rowid is kept apart in `linha`.
struct LinhaAutonoma {
    QString tabela;
    qint64 linha = 0;
    QStringList colunas;
    QVariantList valores;
};

QList<LinhaAutonoma> leLinhasAutonomas(sqlite3 *h)
{
    QList<LinhaAutonoma> linhas;
    QStringList tabelas;
    {
        RawStatement st(h, QStringLiteral("SELECT DISTINCT TABELA FROM temp.ORA_AUTONOMOUS"));
        while (st.step())
            tabelas << st.value(0).toString();
    }
    for (const QString &t : tabelas) {
        // Marks are matched to rows that still exist, so a marked row deleted meanwhile is not
        // copied and not brought back.
        RawStatement st(h, QStringLiteral("SELECT rowid, * FROM \"%1\" WHERE rowid IN "
                                          "(SELECT LINHA FROM temp.ORA_AUTONOMOUS WHERE TABELA = ?1)")
                               .arg(QString(t).replace(QLatin1Char('"'), QLatin1String("\"\""))));
        st.bind(1, t);
        while (st.step()) {
            LinhaAutonoma l;
            l.tabela = t;
            l.linha = st.value(0).toLongLong();
            for (int i = 1; i < st.columnCount(); ++i) {
                l.colunas << QString::fromUtf8(sqlite3_column_name(st.stmt(), i));
                l.valores << st.value(i);
            }
            linhas << l;
        }
    }
    return linhas;
}

} // namespace

void begin(sqlite3 *h)
{
    rawExec(h, "BEGIN IMMEDIATE");
    try {
        rawExec(h, "SAVEPOINT ORA_TX");
    } catch (...) {
        // A plain sqlite3_exec with its result ignored, so that the error rethrown is the one from
        // the savepoint.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void rollback(sqlite3 *h, const char *rollbackSql)
{
    if (sqlite3_get_autocommit(h))
        return;
    QList<LinhaAutonoma> linhas;
    QList<QPair<QString, QVariant>> sequencias;
    try {
        // Read while the work is still in place: once it is undone, neither the rows nor the
        // advanced sequence values can be seen.
        linhas = leLinhasAutonomas(h);
        RawStatement st(h, QStringLiteral("SELECT SEQUENCE_NAME, LAST_VALUE FROM \"SYS.ORA_SEQUENCE\""));
        while (st.step())
            sequencias.append({st.value(0).toString(), st.value(1)});
    } catch (const std::exception &) {
        // the undo itself must still happen
    }
    // The whole transaction: undone to its start, the lock kept until what follows is written.
    const bool inteira = qstrcmp(rollbackSql, "ROLLBACK") == 0;
    // Only the exact text "ROLLBACK" takes this path. ROLLBACK TO undoes the work but leaves the
    // transaction open; without the savepoint it fails, and the plain statement below runs
    // instead.
    const bool travaMantida =
        inteira && sqlite3_exec(h, "ROLLBACK TO ORA_TX", nullptr, nullptr, nullptr) == SQLITE_OK && !sqlite3_get_autocommit(h);
    if (!travaMantida)
        sqlite3_exec(h, rollbackSql, nullptr, nullptr, nullptr);
    // True after an undo to an inner savepoint, when the outer transaction goes on.
    const bool aindaEmTransacao = !travaMantida && !sqlite3_get_autocommit(h);
    // As in Oracle, numbers taken from a sequence are not given back by a rollback; nor is a
    // number another connection took since (when the lock could not be kept) taken back.
    for (const auto &seq : std::as_const(sequencias)) {
        try {
            RawStatement up(h, QStringLiteral("UPDATE \"SYS.ORA_SEQUENCE\" SET LAST_VALUE = ?2 "
                                              "WHERE SEQUENCE_NAME = ?1 AND LAST_VALUE < ?2"));
            up.bind(1, seq.first);
            up.bind(2, seq.second);
            up.step();
        } catch (const std::exception &e) {
            qWarning("oracle: sequência %s não restaurada no rollback: %s", qPrintable(seq.first), e.what());
        }
    }
    for (const LinhaAutonoma &l : linhas) {
        try {
            {
                RawStatement existe(h, QStringLiteral("SELECT 1 FROM \"%1\" WHERE rowid = ?1").arg(l.tabela));
                existe.bind(1, QVariant(l.linha));
                if (existe.step())
                    continue; // written before the undone work: still there
            }
            QStringList marcas;
            // ?1 is the rowid, so two columns take ?2 and ?3.
            for (int i = 0; i < l.colunas.size(); ++i)
                marcas << QStringLiteral("?%1").arg(i + 2);
            QStringList nomes;
            for (const QString &c : l.colunas)
                nomes << QLatin1Char('"') + c + QLatin1Char('"');
            RawStatement ins(h, QStringLiteral("INSERT INTO \"%1\" (rowid, %2) VALUES (?1, %3)")
                                    .arg(l.tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            ins.bind(1, QVariant(l.linha));
            for (int i = 0; i < l.valores.size(); ++i)
                ins.bind(i + 2, l.valores[i]);
            ins.step();
            // The undo removed the mark along with the row. Marking it again lets a later rollback
            // of the outer transaction keep it too.
            if (aindaEmTransacao) {
                RawStatement marca(h, QStringLiteral("INSERT INTO temp.ORA_AUTONOMOUS (TABELA, LINHA) VALUES (?1, ?2)"));
                marca.bind(1, l.tabela);
                marca.bind(2, QVariant(l.linha));
                marca.step();
            }
        } catch (const std::exception &e) {
            qWarning("oracle: linha autônoma de %s perdida no rollback: %s", qPrintable(l.tabela), e.what());
        }
    }
    // A failed COMMIT can leave the transaction open, hence the full ROLLBACK that frees the lock.
    if (travaMantida && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("oracle: sequências e linhas autônomas não gravadas no rollback: %s", sqlite3_errmsg(h));
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void commit(sqlite3 *h)
{
    if (sqlite3_get_autocommit(h))
        return;
    // Inside the transaction, so the marks go only if the commit succeeds; leftover marks would
    // have a later rollback look at rows already committed.
    rawExec(h, "DELETE FROM temp.ORA_AUTONOMOUS");
    rawExec(h, "COMMIT");
}

} // namespace detail

} // namespace oracle
