#pragma once
// Another station holding the database's write lock, on a thread and a connection of its own:
// it waits for `antes` (reading through its connection), takes the lock, runs `travou`, and
// lets the lock go when solta() is called or `soltar` comes true (two minutes at most).

#include "platform/oracle/Oracle.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

class TravaBanco {
public:
    TravaBanco(const QString &arquivo, const QString &nome, std::function<void(const QSqlDatabase &)> antes = {},
               std::function<void()> travou = {}, std::function<bool()> soltar = {})
    {
        m_thread = std::thread([=, this] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
                db.setDatabaseName(arquivo);
                db.open();
                oracle::setupConnection(db);
                if (antes)
                    antes(db);
                QSqlQuery q(db);
                m_travado = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                if (travou)
                    travou();
                QDeadlineTimer prazo(120000);
                while (!m_soltar && !(soltar && soltar()) && !prazo.hasExpired())
                    QThread::msleep(5);
                q.exec(QStringLiteral("ROLLBACK"));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        });
    }
    ~TravaBanco() { solta(); }
    TravaBanco(const TravaBanco &) = delete;
    TravaBanco &operator=(const TravaBanco &) = delete;

    bool travado() const { return m_travado; }
    void solta()
    {
        m_soltar = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_travado{false}, m_soltar{false};
    std::thread m_thread;
};
