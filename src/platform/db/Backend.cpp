#include "Backend.h"
#include "DbError.h"
#include "platform/oracle/Oracle.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace db {

namespace {

// DatabaseUnavailable has to be tested before the general case, or callers could not tell a lost
// database from a failed statement. Because this cannot return, the catch blocks of
// value-returning methods need no return after it.
[[noreturn]] void fromOracle(const oracle::OracleError &e)
{
    if (dynamic_cast<const oracle::DatabaseUnavailable *>(&e))
        throw DbIndisponivel(QString::fromStdString(e.what()));
    throw DbError(QString::fromStdString(e.what()));
}

FieldType typeOf(oracle::ColumnKind k)
{
    switch (k) {
    case oracle::ColumnKind::Text: return FieldType::String;
    case oracle::ColumnKind::Integer: return FieldType::Integer;
    case oracle::ColumnKind::Float: return FieldType::Float;
    case oracle::ColumnKind::Date: return FieldType::DateTime;
    case oracle::ColumnKind::Blob: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

FieldType typeOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::QString: return FieldType::String;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return FieldType::Integer;
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::QDateTime: case QMetaType::QDate: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

// The rows a kept statement changed; it lets go of its result (no read snapshot or cursor
// held until its next run) but stays prepared.
int finished(QSqlQuery &kept)
{
    // The count has to be read before `finish()`, since an inactive query reports -1.
    const int rows = kept.numRowsAffected();
    kept.finish();
    return rows;
}

class StandInBackend final : public Backend {
public:
    // A connection that cannot be set up throws DbError from here, so no half-ready backend
    // reaches the caller.
    explicit StandInBackend(const QSqlDatabase &conn)
    {
        try {
            oracle::setupConnection(conn);
        } catch (const oracle::OracleError &e) {
            fromOracle(e);
        }
    }
    Kind kind() const override { return Kind::StandIn; }

    QSqlQuery run(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QVector<FieldType> &types) override
    {
        try {
            QVector<oracle::ColumnKind> kinds;
            QSqlQuery q = kept(sql);
            oracle::execute(conn, sql, binds, q, &kinds);
            // Stored after the run, so a text that fails the first time leaves no entry behind.
            m_kept.insert(sql, q);
            types.clear();
            const QSqlRecord rec = q.record();
            // `kinds` may be shorter than the record: with two kinds and three columns, the third
            // column takes its type from the driver's metatype.
            for (int i = 0; i < rec.count(); ++i)
                types.push_back(i < kinds.size() ? typeOf(kinds[i]) : typeOf(rec.field(i).metaType()));
            return q;
        } catch (const oracle::OracleError &e) {
            fromOracle(e);
        }
    }

    int exec(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QSqlQuery &kept) override
    {
        // A caller's fresh query starts from the statement already kept for this text, if there is
        // one. `this->` is needed because the parameter hides the method of the same name.
        if (kept.lastQuery().isEmpty())
            kept = this->kept(sql);
        guarded([&] { oracle::execute(conn, sql, binds, kept); });
        // Copies of a QSqlQuery share one result, so finishing the caller's query below also
        // finishes the one in the map.
        m_kept.insert(sql, kept);
        return finished(kept);
    }

    void startTransaction(const QSqlDatabase &conn) override { guarded([&] { oracle::beginTransaction(conn); }); }
    void commit(const QSqlDatabase &conn) override { guarded([&] { oracle::commit(conn); }); }
    void rollback(const QSqlDatabase &conn) override { guarded([&] { oracle::rollback(conn); }); }
    bool inTransaction(const QSqlDatabase &conn) const override { return oracle::inTransaction(conn); }
    bool writeLockFree(const QSqlDatabase &conn) override
    {
        bool livre = true;
        guarded([&] { livre = oracle::writeLockFree(conn); });
        return livre;
    }
    void setLockWait(const QSqlDatabase &conn, int ms) override { oracle::setLockWait(conn, ms); }
    QVariant dataVersion(const QSqlDatabase &conn) const override { return oracle::dataVersion(conn); }
    void dropStatements() override { m_kept.clear(); }

private:
    // The routines' short-lived queries run the same few texts over and over: each text keeps
    // its prepared statement here, so a run only binds and steps it.
    QSqlQuery kept(const QString &sql)
    {
        // A new text arriving when 256 are held empties the whole map, while a text already held
        // never does. Queries that callers still hold survive this, because each copy keeps the
        // shared statement alive.
        if (m_kept.size() >= MaxKept && !m_kept.contains(sql))
            m_kept.clear();
        // An unknown text gives a default-constructed query, whose empty `lastQuery()` marks it as
        // not prepared.
        return m_kept.value(sql);
    }
    static constexpr int MaxKept = 256;
    QHash<QString, QSqlQuery> m_kept;

    template <class F>
    static void guarded(F f)
    {
        try {
            f();
        } catch (const oracle::OracleError &e) {
            fromOracle(e);
        }
    }
};

// Passes the SQL text to the driver unchanged. QSqlDatabase cannot say whether a transaction is
// open, so `m_tx` records it; that covers just the transactions started and ended through this
// object.
class NativeBackend final : public Backend {
public:
    Kind kind() const override { return Kind::Native; }

    QSqlQuery run(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QVector<FieldType> &types) override
    {
        QSqlQuery q(conn);
        runIn(conn, sql, binds, q);
        types.clear();
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            types.push_back(typeOf(rec.field(i).metaType()));
        return q;
    }

    int exec(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QSqlQuery &kept) override
    {
        runIn(conn, sql, binds, kept);
        return finished(kept);
    }

    void startTransaction(const QSqlDatabase &conn) override
    {
        // `transaction()` is not const, hence the copy; it refers to the same connection.
        QSqlDatabase c = conn;
        if (!c.transaction())
            throw DbError(c.lastError().text());
        // Reached when the driver has accepted the start, so a refused one leaves the flag false.
        m_tx = true;
    }
    void commit(const QSqlDatabase &conn) override
    {
        QSqlDatabase c = conn;
        // Cleared before the attempt, so `inTransaction()` answers false even when the commit
        // throws.
        m_tx = false;
        if (!c.commit())
            throw DbError(c.lastError().text());
    }
    void rollback(const QSqlDatabase &conn) override
    {
        QSqlDatabase c = conn;
        m_tx = false;
        if (!c.rollback())
            throw DbError(c.lastError().text());
    }
    bool inTransaction(const QSqlDatabase &) const override { return m_tx; }

private:
    // Runs `sql` in `q`, prepared again only when it holds another text or connection.
    static void runIn(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QSqlQuery &q)
    {
        QStringList placeholders;
        try {
            // the same text checks and bind names as the stand-in
            placeholders = oracle::bindPlaceholders(sql);
            // The placeholders keep their spelling for `bindValue()`, while the names lose their
            // first character and their letter case: `:cod` and `:COD` both come down to the
            // single name COD.
            QStringList names;
            for (const QString &p : std::as_const(placeholders))
                if (!names.contains(p.mid(1).toUpper()))
                    names << p.mid(1).toUpper();
            oracle::normaliseBinds(names, binds);
        } catch (const oracle::OracleError &e) {
            fromOracle(e);
        }
        // An empty `lastQuery()` means never prepared, and comparing drivers catches a query
        // prepared on another connection. When all three tests pass, the prepared statement is
        // reused as it is.
        if (q.lastQuery().isEmpty() || q.driver() != conn.driver() || q.lastQuery() != sql) {
            q = QSqlQuery(conn);
            // Set before `prepare()` so that the driver can take it into account; rows can then be
            // read in one direction only.
            q.setForwardOnly(true);
            if (!q.prepare(sql)) {
                // The error text is copied first, because replacing the query discards it.
                const DbError err(q.lastError().text());
                q = QSqlQuery(); // not to be taken for a prepared one by the next run
                throw err;
            }
        }
        // Each placeholder is bound again on every run, so no value from the previous run remains.
        // The look-up uses the same upper-case names as above.
        for (const QString &p : std::as_const(placeholders))
            q.bindValue(p, binds.value(p.mid(1).toUpper()));
        if (!q.exec())
            throw DbError(q.lastError().text());
    }

    bool m_tx = false;
};

} // namespace

std::unique_ptr<Backend> Backend::create(Kind kind, const QSqlDatabase &conn)
{
    // An explicit kind is obeyed without looking at the driver; just Auto asks.
    if (kind == Kind::Auto)
        kind = oracle::isStandIn(conn) ? Kind::StandIn : Kind::Native;
    if (kind == Kind::StandIn)
        return std::make_unique<StandInBackend>(conn);
    return std::make_unique<NativeBackend>();
}

} // namespace db
