/*
 * Keeps a list of named databases and gives each one a Qt SQL connection, either borrowed from the
 * host or opened and owned here. Opening builds the connection, picks a Backend for it, prepares
 * the session and only then records the connection name, which is what connected() tests.
 * Transactions, lock waits and data versions are passed to that backend together with the
 * connection. Closing runs in a fixed order: data sets, the disconnecting signal, prepared
 * statements, then the connection. The list of databases is shared between threads under one
 * mutex.
 */
#include "Database.h"
#include "DataSet.h"
#include "DbError.h"
#include "platform/oracle/Oracle.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace db {

namespace {
// Worker threads register databases of their own while the user-interface thread looks names up.
QMutex &registryLock()
{
    // Created at first use, so a Database built during static initialisation finds the lock and
    // the list ready.
    static QMutex m;
    return m;
}
QList<Database *> &registry()
{
    static QList<Database *> r;
    return r;
}
} // namespace

Database::Database(const QString &databaseName, QObject *owner) : QObject(owner), m_name(databaseName)
{
    QMutexLocker l(&registryLock());
    registry().push_back(this);
}

Database::~Database()
{
    // close() closes data sets and emits a signal, either of which may throw; an exception leaving
    // a destructor would end the program.
    try {
        close();
    } catch (...) {
    }
    QMutexLocker l(&registryLock());
    registry().removeAll(this);
}

Database *Database::find(const QString &databaseName)
{
    // With two databases of the same name, the one registered first is found.
    QMutexLocker l(&registryLock());
    for (Database *d : registry())
        if (d->m_name.compare(databaseName, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

Database &Database::byName(const QString &databaseName)
{
    if (Database *d = find(databaseName))
        return *d;
    throw DbError(QStringLiteral("Banco de dados '%1' não encontrado").arg(databaseName));
}

void Database::adopt(const QString &qtConnectionName, Backend::Kind backend)
{
    // Both checks come before any change, so a refused adoption leaves the present connection in
    // use.
    if (!QSqlDatabase::contains(qtConnectionName))
        throw DbError(QStringLiteral("Conexão '%1' do sistema hospedeiro não existe").arg(qtConnectionName));
    QSqlDatabase conn = QSqlDatabase::database(qtConnectionName, false);
    if (!conn.isOpen())
        throw DbError(QStringLiteral("Conexão '%1' do sistema hospedeiro não está aberta").arg(qtConnectionName));
    // An own connection is closed along with its data sets; a borrowed one is only announced as
    // going, and its data sets stay attached.
    if (m_own)
        close();
    else
        Q_EMIT disconnecting();
    if (m_backend)
        m_backend->dropStatements();
    m_backend = Backend::create(backend, conn);
    m_connName = qtConnectionName;
    m_own = false;
}

void Database::release()
{
    // Does nothing for an own connection, which only close() ends.
    if (!m_own) {
        Q_EMIT disconnecting();
        if (m_backend)
            m_backend->dropStatements();
        m_connName.clear();
    }
}

QString Database::param(const QString &name) const
{
    for (const QString &line : m_params) {
        // Splits at the first '=' only, so "SERVER NAME=a=b" gives "a=b". Names are not trimmed,
        // the first matching line wins, and a missing name reads the same as an empty value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void Database::open()
{
    if (connected())
        return;
    openOwn(param(QStringLiteral("USER NAME")), param(QStringLiteral("PASSWORD")), false);
}

void Database::openLogon(const QString &user, const QString &password)
{
    // The old session ends before the new logon is tried, so a failed logon leaves the database
    // disconnected.
    if (connected())
        close();
    openOwn(user, password, true);
}

void Database::openOwn(const QString &user, const QString &password, bool checkLogon)
{
    // DATABASE FILE takes precedence over SERVER NAME.
    QString file = param(QStringLiteral("DATABASE FILE"));
    if (file.isEmpty())
        file = param(QStringLiteral("SERVER NAME"));
    if (file.isEmpty())
        throw DbError(QStringLiteral("Banco de dados '%1': parâmetro SERVER NAME não informado").arg(m_name));
    // The UUID keeps the name unique in Qt's process-wide list, where adding a name already
    // present would replace that connection.
    const QString connName = QStringLiteral("dravo-%1-%2").arg(m_name, QUuid::createUuid().toString(QUuid::WithoutBraces));
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        conn.setDatabaseName(file);
        if (!checkLogon)
            conn.setPassword(password);
        if (!conn.open()) {
            const QString err = conn.lastError().text();
            // Qt wants no QSqlDatabase copy alive when a connection is removed, so the local
            // handle is emptied first.
            conn = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName);
            throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(err));
        }
        try {
            m_backend = Backend::create(Backend::Kind::StandIn, conn);
            if (checkLogon && !oracle::logon(conn, user, password))
                throw DbError(QStringLiteral("ORA-01017: invalid username/password; logon denied"));
            if (!user.isEmpty())
                oracle::setSessionUser(conn, user);
        } catch (...) {
            m_backend.reset();
            conn.close();
            conn = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName);
            throw;
        }
    }
    // Recorded before afterConnect runs, because the handler reaches the connection through
    // connected() and connection().
    m_connName = connName;
    m_own = true;
    if (!afterConnect)
        return;
    // A session without its role, settings or company is no connection: the next open runs
    // the whole sequence again.
    try {
        afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

Database::CloneSource Database::cloneSource() const
{
    // Throws DbError when not connected, so a source always describes an open connection.
    const QSqlDatabase conn = connection();
    CloneSource src;
    src.connectionName = conn.connectionName();
    src.backend = backend().kind();
    if (src.backend == Backend::Kind::StandIn)
        src.session = oracle::sessionState(conn);
    return src;
}

void Database::openClone(const CloneSource &source)
{
    if (connected())
        return;
    const QString connName = QStringLiteral("dravo-%1-%2").arg(m_name, QUuid::createUuid().toString(QUuid::WithoutBraces));
    {
        // Qt ties a connection to the thread that created it, hence a clone made and opened here
        // on the calling thread. The session state is copied from the source, and afterConnect
        // does not run.
        QSqlDatabase conn = QSqlDatabase::cloneDatabase(source.connectionName, connName);
        if (!conn.open()) {
            const QString err = conn.lastError().text();
            conn = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName);
            throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(err));
        }
        try {
            m_backend = Backend::create(source.backend, conn);
            if (source.backend == Backend::Kind::StandIn)
                oracle::restoreSessionState(conn, source.session);
        } catch (...) {
            m_backend.reset();
            conn.close();
            conn = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName);
            throw;
        }
    }
    m_connName = connName;
    m_own = true;
}

void Database::close()
{
    // Data sets close while the connection still works, and listeners drop their statements before
    // it goes.
    closeDataSets();
    Q_EMIT disconnecting();
    if (m_backend)
        m_backend->dropStatements();
    if (m_own && !m_connName.isEmpty()) {
        // The name is copied because the member is cleared first: connected() is already false
        // while the connection is being taken down.
        const QString name = m_connName;
        m_connName.clear();
        m_own = false;
        {
            // The inner block ends the handle's life before removeDatabase. An adopted connection
            // skips all this and is merely forgotten.
            QSqlDatabase conn = QSqlDatabase::database(name, false);
            conn.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        m_connName.clear();
    }
}

bool Database::connected() const
{
    // Asks Qt each time, so an adopted connection that the host has closed counts as disconnected.
    // The false argument keeps the query from opening it.
    return !m_connName.isEmpty() && QSqlDatabase::contains(m_connName) &&
           QSqlDatabase::database(m_connName, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    if (!connected())
        throw DbError(QStringLiteral("Banco de dados '%1' não está conectado").arg(m_name));
    return QSqlDatabase::database(m_connName, false);
}

Backend &Database::backend() const
{
    // The backend object can outlive its connection, as after release(), so the pointer alone does
    // not prove there is one.
    connection(); // not connected: an error
    return *m_backend;
}

void Database::startTransaction() { backend().startTransaction(connection()); }
void Database::commit() { backend().commit(connection()); }
void Database::rollback() { backend().rollback(connection()); }

bool Database::writeLockFree()
{
    return backend().writeLockFree(connection());
}

bool Database::inTransaction() const
{
    // The connected() test comes first because connection() would throw; a disconnected database
    // is simply not in a transaction.
    return connected() && m_backend->inTransaction(connection());
}

void Database::setLockWait(int ms)
{
    // Without a connection the value is dropped, not kept for the next open.
    if (connected())
        m_backend->setLockWait(connection(), ms);
}

QVariant Database::dataVersion() const
{
    return connected() ? m_backend->dataVersion(connection()) : QVariant();
}

void Database::attach(DataSet *ds)
{
    // Attaching twice keeps one entry, so closeDataSets() closes each data set once.
    if (!m_dataSets.contains(ds))
        m_dataSets.push_back(ds);
}

void Database::detach(DataSet *ds) { m_dataSets.removeAll(ds); }

void Database::closeDataSets()
{
    // Loops over a copy, since a detach() during a close would change the list being walked.
    // Afterwards the list is empty, and a data set must attach again to be closed with the
    // database.
    const auto sets = m_dataSets;
    for (DataSet *ds : sets)
        ds->close();
    m_dataSets.clear();
}

} // namespace db
