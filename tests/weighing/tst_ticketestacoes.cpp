// Two weighing stations on one lot, each printing its ticket on a file port of its own: which
// station prints a carcass's line, and where on the paper each line goes when a port fails and
// comes back, when lines are caught up between live ones and when a half line is reversed.
#include "FixtureTicket.h"
#include "TravaBanco.h"
#include "platform/oracle/Oracle.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

#include <sqlite3.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString CRLF = u"\r\n"_s;

// A busy handler that says the connection waits for the lock (the flag, or a file by that
// name) and waits as long as a minute.
int esperaTrava(void *sinal, int vezes)
{
    *static_cast<std::atomic<bool> *>(sinal) = true;
    QThread::msleep(5);
    return vezes < 12000;
}
// Waits (on the thread's own connection) until station A holds carcass 10's line.
void esperaReservaDeA(const QSqlDatabase &db)
{
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()) {
        QVariantMap binds;
        QSqlQuery l = oracle::execute(db, u"SELECT ESTACAO_IMPRESSAO FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 10"_s,
                                      binds);
        if (l.next() && l.value(0).toString() == u"PESAGEM-A"_s)
            return;
        l.finish();
        QThread::msleep(5);
    }
}
int esperaTravaArquivo(void *arquivo, int vezes)
{
    if (vezes == 0) {
        QFile f(*static_cast<QString *>(arquivo));
        f.open(QIODevice::WriteOnly);
    }
    QThread::msleep(5);
    return vezes < 12000;
}
QString B(int n) { return QString(n, u' '); }

// A carcass of lot 101 as the weighing record hands it to the ticket (BOI, typified "TS").
TCarcacaTicket carcaca(int id, int numero, double peso1, double peso2 = 0)
{
    TCarcacaTicket c = FixtureTicket::X();
    c.id = id;
    c.numero1 = numero;
    c.numero2 = numero + 1;
    c.peso1 = peso1;
    c.peso2 = peso2;
    c.total = peso1 + peso2;
    return c;
}
} // namespace

class TstTicketEstacoes : public QObject {
    Q_OBJECT

    // The second station's ticket, as weighing opens.
    struct Outra {
        Outra() { ticket.AbrePesagem(); }
        TTicketPesagem ticket;
    };

    // Both ports are files in folders of the test ("a" for PESAGEM-A on LPT6, "b" for PESAGEM-B
    // on LPT5); a folder moved away makes its port fail, the paper so far kept in it.
    QTemporaryDir papeis;
    std::unique_ptr<FixtureTicket> fx;
    std::unique_ptr<Outra> outra;

    void porta(const QString &estacao, bool funciona)
    {
        const QString pasta = papeis.filePath(estacao), fora = pasta + u".fora"_s;
        if (funciona && QFileInfo::exists(fora))
            QVERIFY(QDir().rename(fora, pasta));
        else if (!funciona && QFileInfo::exists(pasta))
            QVERIFY(QDir().rename(pasta, fora));
    }
    QString papel(const QString &estacao) const
    {
        QFile f(papeis.filePath(estacao + u"/ticket.prn"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Station A's band saves of its carcass `id`: stored, then its ticket, as the form does.
    void banda1(int id, int numero, double peso1)
    {
        fx->carcaca(id, 1, numero, peso1, 0, 1, 0);
        fx->ticket.AvancaPar(); // as each band-1 save does
        fx->ticket.ImprimeBanda1(carcaca(id, numero, peso1));
    }
    void banda2(int id, int numero, double peso1, double peso2)
    {
        fx->tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET PESO2 = :P WHERE ID_CARCACA_PESAGEM = :ID"_s,
                      {{u"P"_s, peso2}, {u"ID"_s, id}});
        fx->ticket.ImprimeBanda2(carcaca(id, numero, peso1, peso2));
    }
    QString marca(int id) const
    {
        return fx->tdb->scalar(u"SELECT IMPRESSO || '/' || ESTACAO_IMPRESSAO FROM DRAVO_PEC.CARCACA_PESAGEM "
                               "WHERE ID_CARCACA_PESAGEM = :ID"_s,
                               {{u"ID"_s, id}})
            .toString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir().mkpath(papeis.filePath(u"a"_s)) && QDir().mkpath(papeis.filePath(u"b"_s)));
        fx = std::make_unique<FixtureTicket>(u"LPT6=file:%1/a/ticket.prn\nLPT5=file:%1/b/ticket.prn"_s.arg(papeis.path()));
        fx->ticket.ArqPrn.Atribui(u"LPT6"_s);
        outra = std::make_unique<Outra>();
        TTicketPesagem &b = outra->ticket;
        b.cab = fx->ticket.cab;
        b.usuario = fx->ticket.usuario;
        b.imprimir = 1;
        b.estacao = u"PESAGEM-B"_s;
        b.ArqPrn.Atribui(u"LPT5"_s);
    }
    void cleanup()
    {
        outra.reset();
        fx.reset();
        for (const QString &d : QDir(papeis.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(papeis.filePath(d)).removeRecursively();
    }

    // Station A prints the band-1 half of its carcass X; X's band 2 is stored, and station B's
    // next band 1 catches up the lot's unprinted carcasses before A prints X's band 2. X is A's
    // while A holds it: B leaves it. When A's port refuses X's band 2, A gives X back and B
    // prints it whole on its own paper, on a row of its own; A's paper keeps X's half alone on
    // its row and goes on on a fresh one. Every paper byte for byte.
    void linhaDeOutraEstacao_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("falha"); // A's port refuses X's band 2
        QTest::addColumn<QString>("papelA");
        QTest::addColumn<QString>("papelB");
        const QString a1 = u"0001 120.0"_s, a2 = u" 0002 118.0 =  238.0 BOTS   "_s;
        const QString b1 = u"0001   120.0"_s + B(18), b2 = u"0002   118.0   =  238.0  BOI       TOURO SUPE"_s + CRLF;
        QTest::newRow("A: a linha toda em A") << u"LAYOUT_A"_s << false << CRLF + a1 + a2 << CRLF + u"0003 130.0"_s;
        QTest::newRow("A: porta de A falha na banda 2")
            << u"LAYOUT_A"_s << true << CRLF + a1 + CRLF + u"0005 125.0"_s << CRLF + a1 + a2 + u"0003 130.0"_s;
        QTest::newRow("B: a linha toda em A") << u"LAYOUT_B"_s << false << CRLF + b1 + b2 << CRLF + u"0003   130.0"_s + B(18);
        QTest::newRow("B: porta de A falha na banda 2")
            << u"LAYOUT_B"_s << true << CRLF + b1 + CRLF + u"0005   125.0"_s + B(18) << CRLF + b1 + b2 + u"0003   130.0"_s + B(18);
    }
    void linhaDeOutraEstacao()
    {
        QFETCH(QString, layout);
        QFETCH(bool, falha);
        QFETCH(QString, papelA);
        QFETCH(QString, papelB);
        TTicketPesagem &a = fx->ticket, &b = outra->ticket;
        a.layout = b.layout = layout;
        banda1(10, 1, 120.0);
        if (falha) {
            porta(u"a"_s, false);
            QVERIFY_THROWS_EXCEPTION(std::exception, banda2(10, 1, 120.0, 118.0));
            QCOMPARE(marca(10), u"0/"_s); // given back
        } else {
            // Stored, not printed yet when the other station catches up.
            fx->tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET PESO2 = 118 WHERE ID_CARCACA_PESAGEM = 10"_s);
        }
        fx->carcaca(20, 1, 3, 130.0, 0, 1, 0);
        b.AvancaPar();
        b.ImprimeBanda1(carcaca(20, 3, 130.0));
        if (falha) {
            porta(u"a"_s, true);
            banda1(30, 5, 125.0);
        } else {
            a.ImprimeBanda2(carcaca(10, 1, 120.0, 118.0));
        }
        QCOMPARE(papel(u"a"_s), papelA);
        QCOMPARE(papel(u"b"_s), papelB);
        QCOMPARE(marca(10), falha ? u"1/PESAGEM-B"_s : u"1/PESAGEM-A"_s);
    }

    // The hold is the database's, whatever the connection: a line another station took on its
    // own connection is not printed here, nor taken; once given back (or once the station that
    // took it and was stopped gives its lines back at its next opening) it prints here, once.
    void reservaEntreConexoes()
    {
        TTicketPesagem &a = fx->ticket;
        a.layout = u"LAYOUT_B"_s;
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        const QString toma = u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ESTACAO_IMPRESSAO = 'PESAGEM-B', "
                             "VALIDADE_IMPRESSAO = SYSDATE + 1 / 24 "
                             "WHERE ID_CARCACA_PESAGEM = 10 AND IMPRESSO = 0 AND ESTACAO_IMPRESSAO IS NULL"_s;
        QCOMPARE(fx->tdb->writeAsOtherStation({toma}), u"ok"_s);
        QVERIFY(!ReservaLinhaCarcaca(a.estacao, 101, 10));
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 0);
        a.ImprimeBanda2(carcaca(10, 1, 120.0, 118.0));
        QCOMPARE(papel(u"a"_s), QString());
        QCOMPARE(marca(10), u"0/PESAGEM-B"_s);
        LiberaLinhasEstacao(u"PESAGEM-B"_s, 101);
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 1);
        QCOMPARE(int(papel(u"a"_s).count(u"0001   120.0"_s)), 1);
        QCOMPARE(marca(10), u"1/PESAGEM-A"_s);
        // A printed line is nobody's to take or give back any more.
        QVERIFY(!ReservaLinhaCarcaca(u"PESAGEM-B"_s, 101, 10));
        LiberaLinhasEstacao(u"PESAGEM-A"_s, 101);
        QCOMPARE(marca(10), u"1/PESAGEM-A"_s);
    }

    // A hold lasts while its station renews it: the live hold of another station is left
    // alone and makes the totals wait; a lapsed one (its station stopped: killed while it held
    // the line) or one with no lease is taken over, its line printed once here under a notice
    // that it may be a repeat, and no longer makes the totals wait. A hold renewed by its
    // station lives again.
    void reservaDeEstacaoParada_data()
    {
        QTest::addColumn<QString>("validade"); // the other station's lease, as SQL
        QTest::addColumn<bool>("renova");      // the other station renews its holds first
        QTest::addColumn<bool>("tomada");      // this station takes the line over
        QTest::newRow("viva") << u"SYSDATE + 30 / 86400"_s << false << false;
        QTest::newRow("vencida") << u"SYSDATE - 1 / 86400"_s << false << true;
        QTest::newRow("sem prazo") << u"NULL"_s << false << true;
        QTest::newRow("vencida e renovada") << u"SYSDATE - 1 / 86400"_s << true << false;
    }
    void reservaDeEstacaoParada()
    {
        QFETCH(QString, validade);
        QFETCH(bool, renova);
        QFETCH(bool, tomada);
        TTicketPesagem &a = fx->ticket;
        a.layout = u"LAYOUT_B"_s;
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        fx->tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ESTACAO_IMPRESSAO = 'PESAGEM-B', VALIDADE_IMPRESSAO = %1 "
                      "WHERE ID_CARCACA_PESAGEM = 10"_s.arg(validade));
        if (renova)
            RenovaReservasEstacao(u"PESAGEM-B"_s, 101);
        QCOMPARE(TotaisAguardamOutraEstacao(a.estacao, 101).contains(u"sendo impressa na estação PESAGEM-B"_s), !tomada);
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), tomada ? 1 : 0);
        const QString p = papel(u"a"_s);
        QCOMPARE(int(p.count(u"0001   120.0"_s)), tomada ? 1 : 0);
        QCOMPARE(int(p.count(u"LINHA RETOMADA DA ESTACAO PESAGEM-B (PODE SER REPETIDA):"_s)), tomada ? 1 : 0);
        QCOMPARE(marca(10), tomada ? u"1/PESAGEM-A"_s : u"0/PESAGEM-B"_s);
        QCOMPARE(TotaisAguardamOutraEstacao(a.estacao, 101).isEmpty(), tomada);
    }

    // Two stations race for one line: both have read it free before either writes (a third
    // connection holds the write lock until both wait for it). The condition is checked where
    // the line is written: one station prints it, the other leaves it, and it is on the papers
    // once. Station B is this program run again ("--estacao"), on a connection of its own.
    void corridaPelaLinha()
    {
        TTicketPesagem &a = fx->ticket;
        a.layout = u"LAYOUT_B"_s;
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        const QString esperaB = papeis.filePath(u"b-espera"_s);
        std::atomic<bool> esperaA{false};
        TravaBanco trava(fx->tdb->path(), u"trava-corrida"_s, {}, {}, [&] { return esperaA && QFileInfo::exists(esperaB); });
        QTRY_VERIFY(trava.travado());
        QProcess b;
        b.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        b.start(QCoreApplication::applicationFilePath(), {u"--estacao"_s, fx->tdb->path(), u"PESAGEM-B"_s, u"LPT5"_s, esperaB});
        QVERIFY(b.waitForStarted());
        // A waits for the lock as B does, and says so once it waits.
        sqlite3 *h = *static_cast<sqlite3 *const *>(fx->tdb->connection().driver()->handle().constData());
        sqlite3_busy_handler(h, esperaTrava, &esperaA);
        auto volta = qScopeGuard([&] { oracle::setupConnection(fx->tdb->connection()), sqlite3_busy_timeout(h, 2000); });
        const int impressasA = a.ImprimeAnteriores(std::numeric_limits<double>::infinity());
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(b.exitCode(), 0);
        const int impressasB = b.readAllStandardOutput().trimmed().toInt();
        QCOMPARE(impressasA + impressasB, 1);
        QCOMPARE(int((papel(u"a"_s) + papel(u"b"_s)).count(u"0001   120.0"_s)), 1);
        QCOMPARE(marca(10), impressasA == 1 ? u"1/PESAGEM-A"_s : u"1/PESAGEM-B"_s);
    }

    // The ticket port fails while another station holds the database: the operator reads the
    // printer's failure, not the database's; the line stays held (the give-back is owed, and
    // the window's retry does not wait for the lock), and once the database is free it goes
    // back and the other station prints it. A's port is a pipe kept full, whose last reader
    // goes once the lock is taken: A's write fails then.
    void devolucaoComBancoOcupado()
    {
        std::signal(SIGPIPE, SIG_IGN);
        TTicketPesagem &a = fx->ticket, &b = outra->ticket;
        a.layout = b.layout = u"LAYOUT_B"_s;
        const QString pipe = papeis.filePath(u"a/ticket.prn"_s);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const int cheio = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(cheio >= 0);
        const char byte = 'x';
        while (::write(cheio, &byte, 1) == 1) {
        }
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        TravaBanco trava(fx->tdb->path(), u"trava-devolucao"_s, esperaReservaDeA, [cheio] { ::close(cheio); });
        QString erro;
        try {
            a.ImprimeAnteriores(std::numeric_limits<double>::infinity());
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        QVERIFY(trava.travado());
        QVERIFY2(erro.startsWith(u"Não foi possível imprimir na porta \"LPT6\""_s), qPrintable(erro));
        QCOMPARE(marca(10), u"0/PESAGEM-A"_s);
        QCOMPARE(int(a.marcasPendentes.size()), 1);
        QVERIFY(!a.GravaMarcasPendentes(false));
        trava.solta();
        QVERIFY(QFile::remove(pipe));
        QVERIFY(a.GravaMarcasPendentes(false));
        QCOMPARE(marca(10), u"0/"_s);
        QCOMPARE(b.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 1);
        QCOMPARE(int(papel(u"b"_s).count(u"0001   120.0"_s)), 1);
        QCOMPARE(marca(10), u"1/PESAGEM-B"_s);
    }

    // Weighing opens while another station holds the database: the lines this station held
    // from its earlier run cannot go back yet, but the header still prints; the give-back is
    // owed, retried without waiting for the lock, and done once the database is free. The line
    // then prints under a notice that the earlier run may have printed it.
    void aberturaComBancoOcupado()
    {
        TTicketPesagem &a = fx->ticket;
        a.layout = u"LAYOUT_B"_s;
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        fx->tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ESTACAO_IMPRESSAO = 'PESAGEM-A', "
                      "VALIDADE_IMPRESSAO = SYSDATE + 1 / 24 WHERE ID_CARCACA_PESAGEM = 10"_s);
        {
            QSqlDatabase trava = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"trava-abertura"_s);
            trava.setDatabaseName(fx->tdb->path());
            QVERIFY(trava.open());
            QSqlQuery q(trava);
            QVERIFY(q.exec(u"BEGIN IMMEDIATE"_s));
            a.DevolveLinhas();
            a.ImprimeCabecalhoPesagem();
            // The window's retry does not wait for the lock: the connection's wait is never
            // entered (the handler would say so).
            std::atomic<bool> esperou{false};
            sqlite3 *h = *static_cast<sqlite3 *const *>(fx->tdb->connection().driver()->handle().constData());
            sqlite3_busy_handler(
                h,
                [](void *sinal, int) {
                    *static_cast<std::atomic<bool> *>(sinal) = true;
                    return 0;
                },
                &esperou);
            QVERIFY(!a.GravaMarcasPendentes(false));
            QVERIFY(!esperou);
            sqlite3_busy_timeout(h, 2000);
            q.exec(u"ROLLBACK"_s);
            q.finish();
            trava.close();
        }
        QSqlDatabase::removeDatabase(u"trava-abertura"_s);
        QVERIFY(papel(u"a"_s).contains(u"PECUARISTA : JOAO CARLOS PEREIRA"_s));
        QCOMPARE(marca(10), u"0/PESAGEM-A"_s);
        QVERIFY(a.GravaMarcasPendentes(false));
        QVERIFY(fx->tdb->scalar(u"SELECT VALIDADE_IMPRESSAO FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 10"_s).isNull());
        // The earlier run may have printed it before it stopped: the line says so.
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 1);
        QCOMPARE(int(papel(u"a"_s).count(u"LINHA RETOMADA DA ESTACAO PESAGEM-A (PODE SER REPETIDA):\r\n0001   120.0"_s)), 1);
        QCOMPARE(marca(10), u"1/PESAGEM-A"_s);
    }

    // The lot's totals print once, whichever station finishes the lot first and however often
    // a station moves on from it; the operator's "Totalizar Lote" prints them again. A port
    // that fails gives them back to the next station.
    void totaisUmaVez()
    {
        TTicketPesagem &a = fx->ticket, &b = outra->ticket;
        int vezes = 0;
        auto imprime = [&vezes] { ++vezes; };
        auto falha = [] { throw std::runtime_error("Não foi possível imprimir"); };
        QVERIFY_THROWS_EXCEPTION(std::exception, a.ImprimeTotaisLote(false, falha));
        QCOMPARE(fx->tdb->scalar(u"SELECT NVL(TOTALIZACAO_IMPRESSA, 0) || '/' || ESTACAO_TOTALIZACAO FROM DRAVO_PEC.LOTE_ABATE "
                                 "WHERE ID_LOTE_ABATE = 101"_s)
                     .toString(),
                 u"0/"_s);
        QVERIFY(b.ImprimeTotaisLote(false, imprime));
        QVERIFY(!a.ImprimeTotaisLote(false, imprime));
        QVERIFY(!b.ImprimeTotaisLote(false, imprime));
        QCOMPARE(vezes, 1);
        QVERIFY(a.ImprimeTotaisLote(true, imprime));
        QCOMPARE(vezes, 2);
        QCOMPARE(fx->tdb->scalar(u"SELECT NVL(TOTALIZACAO_IMPRESSA, 0) FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101"_s).toInt(), 1);
    }

    // Three carcasses of the other station caught up between two live ones keep the ticket's
    // rows: a fresh row, two carcasses to a row in "LAYOUT_A" (the live half beside the last,
    // no row wider than two carcasses), one line a row in "LAYOUT_K"'s catch-up.
    void anterioresEmLinhasNovas_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("linhas");
        auto a = [](int n, double p1, double p2) {
            return u"%1 %2 %3 %4 = %5 BOTS   "_s.arg(n, 4, 10, QLatin1Char('0'))
                .arg(p1, 5, 'f', 1, QLatin1Char('0'))
                .arg(n + 1, 4, 10, QLatin1Char('0'))
                .arg(p2, 5, 'f', 1, QLatin1Char('0'))
                .arg(p1 + p2, 6, 'f', 1);
        };
        auto k = [](int n, double p1, double p2) {
            return u"%1   %2"_s.arg(n, 4, 10, QLatin1Char('0')).arg(p1, 5, 'f', 1, QLatin1Char('0')) + B(8) +
                   u"%1   %2   =  %3  BOI         TOURO SUPE  PRIME            PESAD"_s.arg(n + 1, 4, 10, QLatin1Char('0'))
                       .arg(p2, 5, 'f', 1, QLatin1Char('0'))
                       .arg(p1 + p2, 5, 'f', 1);
        };
        QTest::newRow("A") << u"LAYOUT_A"_s
                           << QStringList{QString(), a(1, 120, 118), a(3, 121, 119) + a(5, 122, 120), a(7, 123, 121) + u"0009 124.0"_s};
        QTest::newRow("K") << u"LAYOUT_K"_s
                           << QStringList{QString(), a(1, 120, 118), k(3, 121, 119), k(5, 122, 120), k(7, 123, 121), u"0009 124.0"_s};
    }
    void anterioresEmLinhasNovas()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, linhas);
        fx->ticket.layout = layout;
        banda1(1, 1, 120.0);
        banda2(1, 1, 120.0, 118.0);
        for (int i = 0; i < 3; ++i)
            fx->carcaca(2 + i, 1, 3 + 2 * i, 121.0 + i, 119.0 + i, 1, 0);
        banda1(5, 9, 124.0);
        const QStringList t = papel(u"a"_s).split(CRLF);
        QCOMPARE(t, linhas);
        if (layout == u"LAYOUT_A"_s)
            for (const QString &l : t)
                QVERIFY2(l.size() <= 76, qPrintable(l));
        QCOMPARE(fx->tdb->scalar(u"SELECT SUM(IMPRESSO) FROM DRAVO_PEC.CARCACA_PESAGEM"_s).toInt(), 4);
    }

    // Both stations print on one paper (their ports marked shared): their bands alternate,
    // yet every row holds one carcass's two halves, each line once, each on a row of its own
    // (each station's first print starts a fresh row, as on a paper of its own).
    void papelCompartilhado_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("A") << u"LAYOUT_A"_s
                           << QStringList{QString(), u"0001 120.0 0002 118.0 =  238.0 BOTS   "_s, QString(),
                                          u"0003 130.0 0004 128.0 =  258.0 BOTS   "_s, QString()};
        QTest::newRow("B") << u"LAYOUT_B"_s
                           << QStringList{QString(), u"0001   120.0"_s + B(18) + u"0002   118.0   =  238.0  BOI       TOURO SUPE"_s,
                                          QString(), u"0003   130.0"_s + B(18) + u"0004   128.0   =  258.0  BOI       TOURO SUPE"_s,
                                          QString()};
    }
    void papelCompartilhado()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, linhas);
        TTicketPesagem &a = fx->ticket, &b = outra->ticket;
        a.layout = b.layout = layout;
        b.ArqPrn.Atribui(u"LPT6"_s);
        a.linhasInteiras = b.linhasInteiras = true;
        banda1(10, 1, 120.0);
        fx->carcaca(20, 1, 3, 130.0, 0, 1, 0);
        b.ImprimeBanda1(carcaca(20, 3, 130.0));
        banda2(10, 1, 120.0, 118.0);
        fx->tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET PESO2 = 128 WHERE ID_CARCACA_PESAGEM = 20"_s);
        b.ImprimeBanda2(carcaca(20, 3, 130.0, 128.0));
        QCOMPARE(papel(u"a"_s).split(CRLF), linhas);
        QCOMPARE(marca(10), u"1/PESAGEM-A"_s);
        QCOMPARE(marca(20), u"1/PESAGEM-B"_s);
    }

    // A band-1 half on paper, reversed (its row deleted): the half stays alone on its row and
    // the carcass weighed again prints its whole line on the next one.
    void estornoDeMeiaLinha_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("A") << u"LAYOUT_A"_s << CRLF + u"0001 123.4"_s + CRLF + u"0001 128.0 0002 130.0 =  258.0 BOTS   "_s;
        QTest::newRow("B") << u"LAYOUT_B"_s
                           << CRLF + u"0001   123.4"_s + B(18) + CRLF + u"0001   128.0"_s + B(18) +
                                  u"0002   130.0   =  258.0  BOI       TOURO SUPE"_s + CRLF;
    }
    void estornoDeMeiaLinha()
    {
        QFETCH(QString, layout);
        QFETCH(QString, esperado);
        fx->ticket.layout = layout;
        banda1(1, 1, 123.4);
        fx->tdb->exec(u"DELETE FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 1"_s);
        banda1(2, 1, 128.0);
        banda2(2, 1, 128.0, 130.0);
        QCOMPARE(papel(u"a"_s), esperado);
        QCOMPARE(marca(2), u"1/PESAGEM-A"_s);
    }

    // The database gets busy while a line is on its way to the paper (another station's write
    // lock, held longer than a write waits): the line is on paper once, and its mark is not
    // lost. Until the mark is stored, neither station prints the line again and a reopened
    // weighing does not give it back; once the lock is gone the mark is stored. A's port is a
    // pipe read by another thread, which takes the lock as soon as A holds the line.
    void marcaComBancoOcupado()
    {
        TTicketPesagem &a = fx->ticket, &b = outra->ticket;
        a.layout = b.layout = u"LAYOUT_B"_s;
        const QString pipe = papeis.filePath(u"a/ticket.prn"_s);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        fx->carcaca(10, 1, 1, 120.0, 118.0, 1, 0);
        QByteArray papelLido;
        TravaBanco leitor(fx->tdb->path(), u"trava-marca"_s, esperaReservaDeA, [&] {
            QFile f(pipe);
            if (f.open(QIODevice::ReadOnly))
                papelLido = f.readAll();
        });
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 1);
        QVERIFY(leitor.travado());
        QVERIFY(QFile::remove(pipe)); // from here on the port is a plain file
        QCOMPARE(int(a.marcasPendentes.size()), 1);
        QCOMPARE(marca(10), u"0/PESAGEM-A"_s);
        QCOMPARE(b.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 0);
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 0);
        QVERIFY(!a.GravaMarcasPendentes());
        leitor.solta();
        QCOMPARE(int(QString::fromLatin1(papelLido).count(u"0001   120.0"_s)), 1);
        LiberaLinhasEstacao(a.estacao, 101, {10});
        QCOMPARE(marca(10), u"0/PESAGEM-A"_s);
        QVERIFY(a.GravaMarcasPendentes());
        QVERIFY(a.marcasPendentes.isEmpty());
        QCOMPARE(marca(10), u"1/PESAGEM-A"_s);
        QCOMPARE(a.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 0);
        QCOMPARE(b.ImprimeAnteriores(std::numeric_limits<double>::infinity()), 0);
        QCOMPARE(papel(u"a"_s), QString());
        QCOMPARE(papel(u"b"_s), QString());
    }
};

// "--estacao FILE STATION PORT SIGNAL": the other station's catch-up on its own connection,
// saying through the file SIGNAL when it waits for the lock; prints the lines it printed.
int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--estacao") == 0) {
        QCoreApplication app(argc, argv);
        rtl::formatSettings().DecimalSeparator = QLatin1Char('.');
        QString sinal = QString::fromLocal8Bit(argv[5]);
        int impressas = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"estacao"_s);
            c.setDatabaseName(QString::fromLocal8Bit(argv[2]));
            if (!c.open())
                return 2;
            oracle::setupConnection(c);
            sqlite3_busy_handler(*static_cast<sqlite3 *const *>(c.driver()->handle().constData()), esperaTravaArquivo, &sinal);
            db::Database base(u"Data_Base"_s);
            base.adopt(u"estacao"_s);
            try {
                TTicketPesagem t;
                t.AbrePesagem();
                t.cab = TCabecalhoLote::Ler(101);
                t.imprimir = 1;
                t.layout = u"LAYOUT_B"_s;
                t.estacao = QString::fromLocal8Bit(argv[3]);
                t.ArqPrn.Atribui(QString::fromLocal8Bit(argv[4]));
                impressas = t.ImprimeAnteriores(std::numeric_limits<double>::infinity());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "estacao: %s\n", e.what());
                return 1;
            }
            base.release();
            c.close();
        }
        QSqlDatabase::removeDatabase(u"estacao"_s);
        std::printf("%d\n", impressas);
        return 0;
    }
    QApplication app(argc, argv);
    TstTicketEstacoes t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_ticketestacoes.moc"
