#include "RawStatement.h"
#include "OraDate.h"
#include "Oracle.h"

#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace oracle::detail {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (db.isValid() && db.driver()) {
        const QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData()))
                return h;
            throw OracleError("A conexão com o banco de dados local não está aberta");
        }
    }
    throw OracleError("A conexão não é a do banco de dados local (SQLite)");
}

QString readableError(const QString &msg, int code)
{
    static const QLatin1String numberCheck("CHECK constraint failed: NUMBER:");
    if (const qsizetype at = msg.indexOf(numberCheck); at >= 0)
        return QStringLiteral("ORA-01722: número inválido: a coluna %1 só aceita números")
            .arg(msg.mid(at + numberCheck.size()).trimmed());
    // What the operator can act on, in his words: the cause and that nothing was written.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("O banco de dados está em uso por outra estação e não liberou a "
                              "gravação a tempo; a operação não foi feita. Tente novamente.");
    case SQLITE_FULL:
        return QStringLiteral("O banco de dados está cheio: não há espaço em disco para gravar; a operação "
                              "não foi feita. Libere espaço no disco do banco de dados e tente novamente.");
    case SQLITE_IOERR:
        return QStringLiteral("Erro de leitura ou gravação no disco do banco de dados; a operação não foi "
                              "feita. Verifique o disco do banco de dados e tente novamente.");
    default:
        return msg;
    }
}

QString errorText(sqlite3 *h)
{
    return readableError(QString::fromUtf8(sqlite3_errmsg(h)), sqlite3_extended_errcode(h));
}

void throwError(const QString &msg, int code)
{
    const std::string text = readableError(msg, code).toStdString();
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
        throw DatabaseUnavailable(text);
    default:
        throw OracleError(text);
    }
}

void throwLastError(sqlite3 *h)
{
    throwError(QString::fromUtf8(sqlite3_errmsg(h)), sqlite3_extended_errcode(h));
}

void rawExec(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(h));
        sqlite3_free(err);
        throwError(msg, sqlite3_extended_errcode(h));
    }
}

QVariant toSqlValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isEmpty() ? QVariant() : v;
    case QMetaType::QDateTime:
        return daysFromDateTime(v.toDateTime());
    case QMetaType::QDate:
        return daysFromDate(v.toDate());
    case QMetaType::Bool:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(v.toLongLong());
    case QMetaType::ULongLong:
        return v.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? QVariant(v.toDouble())
                                                                              : QVariant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QByteArray:
        return v;
    case QMetaType::QChar:
        return QVariant(QString(v.toChar()));
    default:
        if (v.canConvert<QString>()) {
            const QString s = v.toString();
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        return v;
    }
}

RawStatement::RawStatement(sqlite3 *h, const QString &sql) : m_h(h)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
        const int code = sqlite3_extended_errcode(h);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwError(msg, code);
    }
}

RawStatement::~RawStatement()
{
    sqlite3_finalize(m_stmt);
}

void RawStatement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        return;
    const QVariant v = toSqlValue(value);
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (v.typeId() == QMetaType::LongLong) {
        rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray s = v.toString().toUtf8();
        rc = sqlite3_bind_text64(m_stmt, index, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        throwLastError(m_h);
}

void RawStatement::bind(const QString &name, const QVariant &value)
{
    const QByteArray n = (QLatin1Char(':') + name).toUtf8();
    const int idx = sqlite3_bind_parameter_index(m_stmt, n.constData());
    if (idx > 0)
        bind(idx, value);
}

bool RawStatement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_h));
    const int code = sqlite3_extended_errcode(m_h);
    sqlite3_reset(m_stmt);
    throwError(msg, code);
}

QVariant RawStatement::value(int c) const
{
    switch (sqlite3_column_type(m_stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, c));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)),
                                          sqlite3_column_bytes(m_stmt, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, c)),
                                   sqlite3_column_bytes(m_stmt, c)));
    default:
        return QVariant();
    }
}

int RawStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

} // namespace oracle::detail
