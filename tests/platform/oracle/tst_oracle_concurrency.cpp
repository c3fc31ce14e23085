// Two stations writing one database file at once (BEGIN IMMEDIATE, WAL, busy timeout):
// nothing is lost, and a station that holds a transaction makes the other wait.
//
// The test program is also the writer: "tst_oracle_concurrency --writer FILE TAG N" inserts
// N rows, one small transaction each, and exits 0 when all were written.

#include "OracleTestDb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <QSet>
#include <QSqlDriver>

#include <atomic>
#include <cstdio>

#include <sqlite3.h>

namespace {

const char *const InsertSql = "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) "
                              "VALUES (:CHAVE, DRAVO.SEQ_TESTE.NEXTVAL, :TAG)";

// Opens its own connection in the calling thread and writes n rows.
QString writeRows(const QString &path, const QString &tag, int n)
{
    const QString name = QStringLiteral("writer-%1-%2").arg(tag).arg(quintptr(QThread::currentThreadId()));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return QStringLiteral("open failed");
        try {
            oracle::setupConnection(db);
            for (int i = 0; i < n; ++i) {
                oracle::beginTransaction(db);
                QVariantMap binds{{QStringLiteral("CHAVE"), 900}, {QStringLiteral("TAG"), tag}};
                oracle::execute(db, QString::fromLatin1(InsertSql), binds);
                QVariantMap none;
                QSqlQuery q = oracle::execute(db, QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN"), none);
                q.next();
                oracle::commit(db);
            }
        } catch (const oracle::OracleError &e) {
            error = QString::fromStdString(e.what());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

qint64 value(const QSqlDatabase &db, const QString &sql)
{
    QVariantMap none;
    QSqlQuery q = oracle::execute(db, sql, none);
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

class TstOracleConcurrency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesLoseNothing()
    {
        OracleTestDb t(false);
        QProcess a, b;
        for (QProcess *p : {&a, &b})
            p->setProcessChannelMode(QProcess::ForwardedChannels);
        a.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--writer"), t.path(), QStringLiteral("PESAGEM"), QStringLiteral("200")});
        b.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--writer"), t.path(), QStringLiteral("CLASSIFICACAO"), QStringLiteral("200")});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QCOMPARE(value(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 900")), qint64(400));
        QCOMPARE(value(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CARACTER = 'PESAGEM'")), qint64(200));
        // the sequence handed out 400 different numbers
        QCOMPARE(value(t.db(), QStringLiteral("SELECT COUNT(DISTINCT NUMERO) FROM DRAVO.CLAUSULA_IN")), qint64(400));
    }

    void twoThreadsLoseNothing()
    {
        OracleTestDb t(false);
        QString errA, errB;
        const QString path = t.path();
        QThread *ta = QThread::create([&] { errA = writeRows(path, QStringLiteral("A"), 200); });
        QThread *tb = QThread::create([&] { errB = writeRows(path, QStringLiteral("B"), 200); });
        ta->start();
        tb->start();
        QVERIFY(ta->wait(60000));
        QVERIFY(tb->wait(60000));
        delete ta;
        delete tb;
        QCOMPARE(errA, QString());
        QCOMPARE(errB, QString());
        QCOMPARE(value(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN")), qint64(400));
    }

    void heldTransactionMakesTheOtherWait()
    {
        // The classification station holds its transaction across a dialog; the weighing
        // station's write waits for it instead of failing or losing its row.
        OracleTestDb t(false);
        oracle::beginTransaction(t.db());
        QVariantMap binds{{QStringLiteral("CHAVE"), 901}, {QStringLiteral("TAG"), QStringLiteral("DIALOGO")}};
        oracle::execute(t.db(), QString::fromLatin1(InsertSql), binds);

        std::atomic<qint64> waited{-1};
        QString err;
        const QString path = t.path();
        QThread *other = QThread::create([&] {
            QElapsedTimer timer;
            timer.start();
            err = writeRows(path, QStringLiteral("ESPERA"), 1);
            waited = timer.elapsed();
        });
        other->start();
        QThread::msleep(400);
        QCOMPARE(waited.load(), qint64(-1)); // still waiting for the lock
        oracle::commit(t.db());
        QVERIFY(other->wait(20000));
        delete other;
        QCOMPARE(err, QString());
        QVERIFY(waited >= 0);
        QCOMPARE(value(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN")), qint64(2));
    }

    // A rollback keeps the numbers its transaction took from a sequence, also when another
    // station takes numbers the moment the write lock is let go (the other connection runs in
    // the rollback hook, which SQLite calls once the undo has freed the lock): the sequence never
    // moves back and no number is handed out twice.
    void rollbackNaoVoltaSequencia()
    {
        OracleTestDb t(false);
        QSqlDatabase a = t.db(), b = t.open();
        struct Outra {
            QSqlDatabase b;
            QList<qint64> numeros;
            bool tomou = false;
            void toma()
            {
                tomou = true;
                for (int i = 0; i < 3; ++i)
                    numeros << value(b, QStringLiteral("SELECT DRAVO.SEQ_TESTE.NEXTVAL FROM DUAL"));
            }
        } outra{b, {}};
        const QString proximo = QStringLiteral("SELECT DRAVO.SEQ_TESTE.NEXTVAL FROM DUAL");
        oracle::beginTransaction(a);
        QList<qint64> numeros{value(a, proximo), value(a, proximo)};
        sqlite3 *h = *static_cast<sqlite3 *const *>(a.driver()->handle().constData());
        sqlite3_rollback_hook(
            h,
            [](void *p) {
                auto *o = static_cast<Outra *>(p);
                if (o->tomou)
                    return;
                try {
                    o->toma();
                } catch (const std::exception &e) {
                    qWarning("%s", e.what());
                }
            },
            &outra);
        oracle::rollback(a);
        sqlite3_rollback_hook(h, nullptr, nullptr);
        if (!outra.tomou)
            outra.toma();
        numeros << outra.numeros << value(a, proximo) << value(b, proximo);
        QCOMPARE(numeros.size(), 7);
        QCOMPARE(QSet<qint64>(numeros.cbegin(), numeros.cend()).size(), numeros.size());
        QCOMPARE(value(a, QStringLiteral("SELECT LAST_VALUE FROM SYS.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'DRAVO.SEQ_TESTE'")),
                 *std::max_element(numeros.cbegin(), numeros.cend()));
    }

    // A station checking the file at start-up while another holds it for a moment (its opening,
    // a write in exclusive mode) waits instead of calling it "not a plant database"; one held
    // past the wait is said to be in use, not refused as another file.
    void verificacaoComArquivoOcupado_data()
    {
        QTest::addColumn<int>("segura"); // ms the other connection holds the file
        QTest::addColumn<QString>("esperado");
        QTest::newRow("por um instante") << 600 << QString();
        QTest::newRow("além da espera") << 6000 << QStringLiteral("está em uso por outra estação");
    }
    void verificacaoComArquivoOcupado()
    {
        QFETCH(int, segura);
        QFETCH(QString, esperado);
        OracleTestDb t(false);
        const QString path = t.path();
        {
            // Nobody else has it open: the other connection may take it whole.
            QSqlDatabase db = t.db();
            db.close();
        }
        std::atomic<bool> preso{false};
        QThread *outra = QThread::create([&] {
            const QString nome = QStringLiteral("exclusiva");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
                db.setDatabaseName(path);
                if (db.open()) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
                    if (q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                        preso = true;
                        QThread::msleep(segura);
                        q.exec(QStringLiteral("COMMIT"));
                    }
                    q.finish();
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(nome);
        });
        outra->start();
        QTRY_VERIFY(preso.load());
        const QString resposta = oracle::checkPlantDatabase(path);
        QVERIFY(outra->wait(20000));
        delete outra;
        QVERIFY2(!resposta.contains(QStringLiteral("não é um banco de dados da planta")), qPrintable(resposta));
        if (esperado.isEmpty())
            QCOMPARE(resposta, QString());
        else
            QVERIFY2(resposta.contains(esperado), qPrintable(resposta));
        QCOMPARE(oracle::checkPlantDatabase(path), QString());
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        const QString err = writeRows(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
        if (!err.isEmpty()) {
            std::fprintf(stderr, "writer %s: %s\n", argv[3], qPrintable(err));
            return 1;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstOracleConcurrency t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_oracle_concurrency.moc"
