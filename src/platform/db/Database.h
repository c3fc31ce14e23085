#pragma once
// A named database of the library ("Data_Base"). It adopts the host's open connection
// without opening one of its own, or opens its own from its parameter lines.

#include "Backend.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace db {

class DataSet;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(const QString &databaseName, QObject *owner = nullptr);
    ~Database() override;

    // Registered databases of this library; names compare without regard to case.
    static Database *find(const QString &databaseName);
    static Database &byName(const QString &databaseName); // throws DbError when unknown

    QString databaseName() const { return m_name; }

    // Adopts the open Qt connection of that name (the host's "handle"); connected at once,
    // the after-connect handler does not run. The backend is chosen here, by the driver
    // unless one is forced.
    void adopt(const QString &qtConnectionName, Backend::Kind backend = Backend::Kind::Auto);
    // Lets go of an adopted connection (handle := none); the host's connection stays open.
    void release();
    // Opens a connection of its own from params() ("DATABASE FILE" or "SERVER NAME" names
    // the SQLite file here) and runs afterConnect; when that fails the connection is closed
    // again and its error propagates.
    void open();
    // Opens a connection of its own to the database of params() as `user`, who proves himself
    // with `password` (kept nowhere). Throws DbError when the pair does not log on.
    void openLogon(const QString &user, const QString &password);
    // Opens, on the calling thread, a connection of its own to the database that `source`
    // (from cloneSource() of a connected database, read on that database's thread) describes,
    // with the same session state (user, company). For worker threads.
    struct CloneSource {
        QString connectionName;
        Backend::Kind backend = Backend::Kind::Auto;
        QVariantMap session;
    };
    CloneSource cloneSource() const;
    void openClone(const CloneSource &source);
    void close();
    bool connected() const;

    // Parameter lines name=value.
    QStringList &params() { return m_params; }
    const QStringList &params() const { return m_params; }
    QString param(const QString &name) const;

    QSqlDatabase connection() const; // throws DbError when not connected
    Backend &backend() const;        // throws DbError when not connected

    std::function<void(Database &)> afterConnect;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    // Whether a write could start now: false while another connection holds the write lock.
    // Never waits. Throws DbError when not connected.
    bool writeLockFree();
    // How long a write waits for another station's lock (ms; negative: the default); 0 for a
    // retry that must not freeze the window.
    void setLockWait(int ms);
    // Equal values read outside a transaction: nothing was written in between, by this
    // connection or another. Invalid in a transaction, when not connected, or where the
    // backend cannot tell (a reader must then read again).
    QVariant dataVersion() const;

    // Data sets attached to this database (closed by closeDataSets()).
    void attach(DataSet *ds);
    void detach(DataSet *ds);
    void closeDataSets();

Q_SIGNALS:
    // The connection is about to be closed or let go: statements kept prepared on it go first.
    void disconnecting();

private:
    void openOwn(const QString &user, const QString &password, bool checkLogon);
    QString m_name;
    QString m_connName;   // Qt connection in use
    bool m_own = false;   // opened by us (closed and removed by us)
    QStringList m_params;
    QList<DataSet *> m_dataSets;
    std::unique_ptr<Backend> m_backend; // chosen with the connection
};

} // namespace db
