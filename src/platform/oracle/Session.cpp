#include "Session.h"
#include "Oracle.h"
#include "RawStatement.h"
#include "Translator.h"

#include <sqlite3.h>

namespace oracle {

namespace detail {

const char *const SessionTable = "ORA_SESSION";

QVariant readState(sqlite3 *h, const QString &name)
{
    RawStatement st(h, QStringLiteral("SELECT VALUE FROM temp.ORA_SESSION WHERE NAME = ?1"));
    st.bind(1, name);
    return st.step() ? st.value(0) : QVariant();
}

void writeState(sqlite3 *h, const QString &name, const QVariant &value)
{
    RawStatement st(h, QStringLiteral("INSERT OR REPLACE INTO temp.ORA_SESSION (NAME, VALUE) VALUES (?1, ?2)"));
    st.bind(1, name);
    st.bind(2, value);
    st.step();
}

namespace {

void prepareRaw(RawStatement &st, const Entry &e, const QVariantMap &binds)
{
    for (const QString &name : e.t.binds) {
        auto it = binds.constFind(name);
        if (it == binds.cend())
            throw OracleError(QStringLiteral("Parâmetro :%1 sem valor").arg(name).toStdString());
        st.bind(name, *it);
    }
}

const Entry &sqlEntry(const QString &oracleSql)
{
    const Entry &e = translateEntry(oracleSql);
    if (e.t.kind != Translation::Kind::Sql)
        throw OracleError("Somente instruções SQL podem ser executadas dentro de uma função do banco");
    return e;
}

} // namespace
} // namespace detail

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
    const detail::Entry &e = detail::sqlEntry(oracleSql);
    detail::RawStatement st(m_h, e.t.sql);
    detail::prepareRaw(st, e, binds);
    return st.step() ? st.value(0) : QVariant();
}

int Session::exec(const QString &oracleSql, const QVariantMap &binds) const
{
    const detail::Entry &e = detail::sqlEntry(oracleSql);
    detail::RawStatement st(m_h, e.t.sql);
    detail::prepareRaw(st, e, binds);
    while (st.step()) {
    }
    return sqlite3_changes(m_h);
}

} // namespace oracle
