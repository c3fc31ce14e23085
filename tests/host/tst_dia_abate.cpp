// A slaughter day of the demo plant end to end: the classification station (one dravo-host)
// classifies from badges a reader simulation sends over a pty, the weighing station (another
// dravo-host) weighs line 1 in slaughter sequence from scale-sim, both on one database, with
// the outside services played by servicos-sim and the printers by files and a CUPS queue. The
// test moves the line on only when the database shows the previous head stored, so a loaded
// machine makes it slower, not wrong.

#include "OperadorHost.h"
#include "labels/CupsPrivado.h"
#include "platform/oracle/Oracle.h"
#include "support/PastaDoDia.h"
#include "support/ViradaDoDia.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kEspera = 60000;
constexpr double kFator = 2.0; // the demo's weight factor
constexpr double kTravada = 177.7; // a weight the scale shows only while the database is locked

// The day of line 1: the classified heads of lot 101, the classified head of lot 102, and its
// last head, whose badge the classification station reads while the weighing waits for it.
struct Cabeca {
    int registro;
    double banda1, banda2;
};
const QList<Cabeca> kCabecas{{1101, 101.4, 123.6}, {1102, 104.2, 126.8}, {1103, 107.6, 129.2},
                             {1104, 110.8, 132.4}, {1203, 113.2, 135.6}, {1204, 116.4, 138.0}};

} // namespace

class TstDiaAbate : public QObject {
    Q_OBJECT

    // One run of the day: its folder, database, simulators and stations.
    struct Dia {
        QTemporaryDir dir;
        QString banco;
        quint16 portas[3] = {};
        QProcess servicos, balanca, leitor, pesagem, classificacao;
        std::unique_ptr<CupsPrivado> cups;
        std::unique_ptr<Impressora> impressora;
        QString semCups;
        QStringList opcoesServicos; // extra arguments of servicos-sim

        ~Dia()
        {
            for (QProcess *p : {&pesagem, &classificacao, &balanca, &leitor, &servicos}) {
                p->kill();
                p->waitForFinished();
            }
            // A failed run shows what its stations logged and asked: CI keeps no folder.
            if (QTest::currentTestFailed() || qEnvironmentVariableIsSet("DRAVO_DIA_LOGS"))
                pasta::mostraRegistros(dir.path(), 80);
        }
        QString arq(const QString &nome) const { return dir.filePath(nome); }
        void marca(const QString &nome) const { pasta::marca(arq(nome)); }
        QByteArray le(const QString &nome) const { return pasta::le(arq(nome)); }
    };

    static QList<QVariantList> consulta(const QString &banco, const QString &sql) { return pasta::consulta(banco, sql); }
    static double valor(const QString &banco, const QString &sql)
    {
        const auto l = consulta(banco, sql);
        return l.isEmpty() ? -1 : l[0].value(0).toDouble();
    }

    // Heads of the day weighed whole (both bands) and linked to their slaughter record.
    static int pesadas(const Dia &d)
    {
        return int(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R "
                                                 "JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                                 "WHERE R.ID_REGISTRO_ABATE IN (1101,1102,1103,1104,1203,1204) AND C.PESO2 > 0")));
    }

    // Stored bands of the day's carcasses.
    static int bandas(const Dia &d)
    {
        return int(valor(d.banco, QStringLiteral("SELECT NVL(SUM(SIGN(NVL(PESO1, 0)) + SIGN(NVL(PESO2, 0))), 0) "
                                                 "FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8")));
    }

    // Each half swings onto the hook, settles, and stays there until the test has seen its band
    // stored (the file "<cabeca>-1" or "-2"), as a line waits for its weighing, however slow
    // the machine; the second half is hung ("<cabeca>b") once the station has read the scale
    // empty.
    static QString roteiroBalanca()
    {
        QStringList r{QStringLiteral("every 100"), QStringLiteral("weight 0 x10")};
        for (int i = 0; i < kCabecas.size(); ++i) {
            const Cabeca &c = kCabecas[i];
            r << QStringLiteral("until \"cabeca%1\"; weight 0 x20; swing %2 6 x4").arg(i + 1).arg(c.banda1);
            // A noisy line on the third head: frames whose weight is no number, and a stable
            // frame cut short, before the weight settles.
            if (i == 2)
                r << QStringLiteral("garbage x3; garbage \"12A.4B\" x2; raw \"\\x02 E 0999\"; weight %1 unstable x3").arg(c.banda1);
            r << QStringLiteral("weight %1 x10").arg(c.banda1);
            // The last head hangs there while the station waits for its classification; it is
            // lifted off and hung again once classified.
            if (i == kCabecas.size() - 1)
                r << QStringLiteral("until \"retira%1\"; weight 0 x20; until \"repoe%1\"; swing %2 6 x4; weight %2 x10")
                         .arg(i + 1)
                         .arg(c.banda1);
            r << QStringLiteral("until \"cabeca%1-1\"; weight 0 x8; until \"cabeca%1b\"; swing %2 6 x4; weight %2 x10; "
                                "until \"cabeca%1-2\"; weight 0 x10")
                     .arg(i + 1)
                     .arg(c.banda2);
        }
        r << QStringLiteral("until \"fim\"");
        return r.join(QStringLiteral("; "));
    }

    static QString roteiroLeitor()
    {
        const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
        return QStringLiteral("every 300; until \"cracha1008\"; code \"1008%1\"; until \"crachas201\"; "
                              "code \"0001%1\"; code \"0002%1\"; code \"0003%1\"; until \"fim\"")
            .arg(hoje);
    }

    static QString primeiraLinha(QProcess &p) { return pasta::primeiraLinha(p); }

    void iniciaServicos(Dia &d)
    {
        pasta::iniciaServicos(d.servicos, d.portas, d.arq(QStringLiteral("servicos.log")), d.opcoesServicos);
    }

    // `janelas`: the station shows its boxes as windows, for the test to answer (else they are
    // answered at once and logged).
    void iniciaEstacao(Dia &d, QProcess &p, bool classificacao, bool janelas = false)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("DRAVO_IO_MAP"), d.arq(QStringLiteral("dravo-io.ini")));
        e.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("SENHAPAPEL2026"));
        e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time hh:mm:ss.zzz} %{category}: %{message}"));
        e.insert(QStringLiteral("QT_LOGGING_RULES"),
                 QStringLiteral("dravo.pesagem.info=true\ndravo.classificacao.info=true"));
        const QString nome = classificacao ? QStringLiteral("classificacao") : QStringLiteral("pesagem");
        e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), janelas ? QString() : d.arq(QStringLiteral("dialogos-%1.log").arg(nome)));
        e.insert(QStringLiteral("ClientName"), classificacao ? QStringLiteral("DEMO-CLASSIFICACAO") : QStringLiteral("DEMO-PESAGEM"));
        if (d.cups)
            e.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("CUPS_SERVER"));
        p.setProcessEnvironment(e);
        p.setStandardErrorFile(d.arq(nome + QStringLiteral(".err")), QIODevice::Append);
        QStringList args{QStringLiteral("--db"), d.banco, QStringLiteral("--control")};
        if (classificacao)
            args << QStringLiteral("--station") << QStringLiteral("classificacao");
        p.start(QStringLiteral(DRAVO_HOST), args);
        QVERIFY(p.waitForStarted());
    }

    void preparaDia(Dia &d, bool comCups)
    {
        QVERIFY(d.dir.isValid());
        // A run takes a minute or two, more under the sanitizers on two cores.
        esperaForaDaVirada(240);
        d.banco = d.arq(QStringLiteral("planta.db"));
        QCOMPARE(QProcess::execute(QStringLiteral(DRAVO_HOST), {QStringLiteral("--init"), d.banco, QStringLiteral("--demo")}), 0);
        iniciaServicos(d);
        if (QTest::currentTestFailed())
            return;
        const QString eco = QStringLiteral("http://127.0.0.1:%1").arg(d.portas[0]);
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = DECODE(NOME, 'ECOTRACE', '%1', "
                                         "'REDSOFT', 'http://127.0.0.1:%2', 'http://127.0.0.1:%3')")
                              .arg(eco)
                              .arg(d.portas[1])
                              .arg(d.portas[2]));
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = "
                                         "REPLACE(STORED_PROCEDURE, 'http://127.0.0.1:8081', '%1')")
                              .arg(eco));

        QString lpt1 = QStringLiteral("file:") + d.arq(QStringLiteral("lpt1.prn"));
        if (comCups) {
            d.cups = std::make_unique<CupsPrivado>();
            if (d.cups->ok()) {
                d.impressora = std::make_unique<Impressora>();
                QString saida;
                QVERIFY2(d.cups->fila(QStringLiteral("Etiquetas_Dia"), d.impressora->servidor.serverPort(), &saida),
                         qPrintable(saida));
                lpt1 = QStringLiteral("cups:Etiquetas_Dia");
            } else {
                d.semCups = d.cups->erro();
                d.cups.reset();
            }
        }
        d.balanca.setWorkingDirectory(d.dir.path());
        d.balanca.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), roteiroBalanca()});
        const QString ptyBalanca = primeiraLinha(d.balanca);
        QVERIFY2(ptyBalanca.startsWith(QStringLiteral("/dev/")), qPrintable(ptyBalanca));
        d.leitor.setWorkingDirectory(d.dir.path());
        d.leitor.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), roteiroLeitor()});
        const QString ptyLeitor = primeiraLinha(d.leitor);
        QVERIFY2(ptyLeitor.startsWith(QStringLiteral("/dev/")), qPrintable(ptyLeitor));
        QFile mapa(d.arq(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::WriteOnly));
        mapa.write(QStringLiteral("[serial]\nCOM3=%1\nCOM4=%2/sem-leitor\nCOM5=%3\n[folders]\nworking=%2\ntemp=%2\n"
                                  "[printers]\nLPT1=%4\nLPT2=file:%2/lpt2.prn\nLPT3=file:%2/romaneio.prn\n"
                                  "PRN=file:%2/romaneio.pdf\n")
                       .arg(ptyBalanca, d.dir.path(), ptyLeitor, lpt1)
                       .toUtf8());
    }

    void abrePesagem(Dia &d)
    {
        const int antes = int(d.le(QStringLiteral("pesagem.err")).count("lotes da linha 1"));
        iniciaEstacao(d, d.pesagem, false);
        QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("pesagem.err")).count("lotes da linha 1") > antes, kEspera);
        // The operator opens the first lot's weighing and clicks into the band-1 weight: the
        // station reads the scale from then on.
        operador::abrePesagem(d.pesagem, true);
    }
    void abreClassificacao(Dia &d)
    {
        const int antes = int(d.le(QStringLiteral("classificacao.err")).count("leitor serial aberto"));
        iniciaEstacao(d, d.classificacao, true);
        QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("classificacao.err")).count("leitor serial aberto") > antes, kEspera);
    }

    // The day itself, from the first head to the closed lots. `aoPesar(n)` runs once the n-th
    // head is stored, and with -1 once the last head is classified (the fault runs hook in there).
    void rodaDia(Dia &d, const std::function<void(int)> &aoPesar = {})
    {
        abreClassificacao(d);
        abrePesagem(d);
        // Each half leaves the scale once its band is stored; the next one comes once the
        // station has seen the scale empty.
        auto pesaCabeca = [&](int n) {
            QTRY_VERIFY_WITH_TIMEOUT(bandas(d) == 2 * n - 1 || d.pesagem.state() == QProcess::NotRunning, kEspera);
            QCOMPARE(bandas(d), 2 * n - 1);
            d.marca(QStringLiteral("cabeca%1-1").arg(n));
            QVERIFY(operador::balancaVazia(d.pesagem));
            d.marca(QStringLiteral("cabeca%1b").arg(n));
            QTRY_VERIFY_WITH_TIMEOUT(pesadas(d) == n || d.pesagem.state() == QProcess::NotRunning, kEspera);
            QCOMPARE(pesadas(d), n);
            d.marca(QStringLiteral("cabeca%1-2").arg(n));
        };
        for (int i = 0; i < 5; ++i) {
            // The next head once the station has read the scale empty (after head 5 the line
            // waits for a classification instead).
            if (i > 0)
                QVERIFY(operador::balancaVazia(d.pesagem));
            d.marca(QStringLiteral("cabeca%1").arg(i + 1));
            pesaCabeca(i + 1);
            if (QTest::currentTestFailed())
                return;
            if (aoPesar)
                aoPesar(i + 1);
        }
        // The last head of lot 102 is not classified: it hangs on the scale, settled, and the
        // station does not weigh it until the classification station has read its badge.
        d.marca(QStringLiteral("cabeca6"));
        QTest::qWait(5000);
        QCOMPARE(pesadas(d), 5);
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8")), 5.0);
        d.marca(QStringLiteral("cracha1008"));
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, QStringLiteral("SELECT CLASSIFICADO FROM DRAVO_PEC.REGISTRO_ABATE "
                                                               "WHERE ID_REGISTRO_ABATE = 1204")) == 1,
                                 kEspera);
        // Lifted off at once: a half still hanging a while after its badge is weighed as band 1,
        // and hung again it would count as band 2.
        d.marca(QStringLiteral("retira6"));
        QVERIFY(operador::balancaVazia(d.pesagem));
        if (aoPesar)
            aoPesar(-1); // the badge of the last head read
        d.marca(QStringLiteral("repoe6"));
        pesaCabeca(6);
        if (QTest::currentTestFailed())
            return;
        if (aoPesar)
            aoPesar(6);
        // The heads of line 2.
        d.marca(QStringLiteral("crachas201"));
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 201 "
                                                               "AND CLASSIFICADO = 1 AND DATA_ABATE = TRUNC(SYSDATE)")) == 3,
                                 kEspera);
        // End of the day: the weighing closes (its lot totals), then lots 101 and 102 are closed
        // from the lot list, and both stations are closed.
        d.pesagem.write("close\n");
        QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("romaneio.prn")).count("TOTALIZACAO DE LOTE") == 2, kEspera);
        const QString encerrado = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = %1 "
                                                 "AND DATA_ENCERRAMENTO IS NOT NULL");
        QTest::qWait(1000);
        d.pesagem.write("key DBGrid1 Ctrl+Home\nclick SpeedButton1\n");
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, encerrado.arg(101)) == 1, kEspera);
        QTest::qWait(1000);
        d.pesagem.write("key DBGrid1 Down\nclick SpeedButton1\n");
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, encerrado.arg(102)) == 1, kEspera);
        QTest::qWait(1000);
        d.pesagem.write("close\n");
        d.classificacao.write("close\n");
        QVERIFY(d.pesagem.waitForFinished(kEspera));
        QVERIFY(d.classificacao.waitForFinished(kEspera));
        QCOMPARE(d.pesagem.exitStatus(), QProcess::NormalExit);
        QCOMPARE(d.pesagem.exitCode(), 0);
        QCOMPARE(d.classificacao.exitStatus(), QProcess::NormalExit);
        QCOMPARE(d.classificacao.exitCode(), 0);
    }

    // What the database, the printers and the services hold against what the simulators sent.
    // `reimpresso`: a restarted weighing prints the lot's ticket lines again, as the operator
    // asked for.
    // `semEtiqueta`: the slaughter records whose label could not print (each named in one
    // message; nothing prints it again by itself).
    void confereDia(Dia &d, bool reimpresso, const QSet<int> &semEtiqueta)
    {
        // Every head once, each band the scale's settled weight less the factor; nothing else
        // was weighed (no extra carcass rows).
        const QString data = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QStringList etiquetas;
        const QByteArray romaneio = d.le(QStringLiteral("romaneio.prn"));
        for (const Cabeca &c : kCabecas) {
            const auto l = consulta(d.banco, QStringLiteral("SELECT C.PESO1, C.PESO2, C.CARCACA1, C.CARCACA2, C.IMPRESSO, L.NUMERO_LOTE "
                                                            "FROM DRAVO_PEC.REGISTRO_ABATE R "
                                                            "JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                                            "JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = C.ID_LOTE_ABATE "
                                                            "WHERE R.ID_REGISTRO_ABATE = %1")
                                                 .arg(c.registro));
            QCOMPARE(l.size(), 1);
            const QVariantList &v = l[0];
            QCOMPARE(qRound(v[0].toDouble() * 10), qRound((c.banda1 - kFator) * 10));
            QCOMPARE(qRound(v[1].toDouble() * 10), qRound((c.banda2 - kFator) * 10));
            QCOMPARE(v[4].toInt(), 1); // its ticket line printed
            const QString c1 = QStringLiteral("%1").arg(v[2].toInt(), 4, 10, QLatin1Char('0'));
            const QString c2 = QStringLiteral("%1").arg(v[3].toInt(), 4, 10, QLatin1Char('0'));
            // The ticket line of the carcass, once.
            const QByteArray linha = QStringLiteral("%1 %2 %3 %4")
                                         .arg(c1, QStringLiteral("%1").arg(c.banda1 - kFator, 5, 'f', 1, QLatin1Char('0')), c2,
                                              QStringLiteral("%1").arg(c.banda2 - kFator, 5, 'f', 1, QLatin1Char('0')))
                                         .toLatin1();
            QVERIFY2(reimpresso ? romaneio.count(linha) >= 1 : romaneio.count(linha) == 1, linha.constData());
            if (!semEtiqueta.contains(c.registro))
                etiquetas << QStringLiteral("LOTE %1CARCACA %2PESO %3   kgABATE %4\r\n")
                             .arg(v[5].toString(), c1,
                                  QStringLiteral("%1").arg(c.banda1 + c.banda2 - 2 * kFator, 8, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
                                  data);
        }
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8")),
                 double(kCabecas.size()));
        // Every carcass label once, byte for byte, on the CUPS queue (or the last one in its file).
        if (d.impressora) {
            QTRY_VERIFY_WITH_TIMEOUT(d.impressora->trabalhos.size() >= etiquetas.size(), kEspera);
            QStringList impressas;
            for (const QByteArray &t : std::as_const(d.impressora->trabalhos))
                impressas << QString::fromLatin1(t);
            impressas.sort();
            etiquetas.sort();
            QCOMPARE(impressas, etiquetas);
        } else {
            QCOMPARE(QString::fromLatin1(d.le(QStringLiteral("lpt1.prn"))), etiquetas.last());
        }
        // The classification of the day.
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE IN "
                                               "(1001, 1002, 1003, 1204) AND CLASSIFICADO = 1")),
                 4.0);
        // No error or warning shown by either station; the operator's questions as expected.
        const QString dialogos = QString::fromUtf8(d.le(QStringLiteral("dialogos-pesagem.log")) +
                                                   d.le(QStringLiteral("dialogos-classificacao.log")));
        QStringList avisos;
        for (const QString &linha : dialogos.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!linha.startsWith(QStringLiteral("confirmation\t")))
                avisos << linha;
        QVERIFY2(avisos.size() == semEtiqueta.size(), qPrintable(dialogos));
        QCOMPARE(dialogos.count(QStringLiteral("Deseja Totalizar o Lote?")), 1);
        QCOMPARE(dialogos.count(QStringLiteral("Deseja Encerrar o Lote?")), 2);
    }

    static double registros(const Dia &d, int recurso, const QString &situacao)
    {
        return valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = %1 "
                                             "AND SITUACAO = '%2'")
                                  .arg(recurso)
                                  .arg(situacao));
    }

    // ---------------------------------------------------------------------------------------
    // A second weighing station on the same lot: DEMO-PESAGEM2, a copy of the demo weighing
    // workstation with a scale and a ticket paper of its own.

    // Both weighing stations' scales: head after head, each band behind a file of its own
    // ("<estacao>N" for band 1, "<estacao>Nb" for band 2), the scale empty in between; each
    // half stays on the hook until the test has seen its band stored ("<estacao>N-1", "-2"). After
    // the band 1 of head `travada` (1-based; 0: none), once the file "travado" is there (the
    // database locked), the scale shows kTravada for half a second ("travada-enviada" once
    // sent), then the same band again until the file "destravado".
    static QString roteiroPesagem(const QString &estacao, const QList<Cabeca> &cabecas, int travada = 0)
    {
        QStringList r{QStringLiteral("every 100"), QStringLiteral("weight 0 x10")};
        for (int i = 0; i < cabecas.size(); ++i)
            r << QStringLiteral("until \"%1%2\"; weight 0 x20; swing %3 6 x4; weight %3 x10; %5until \"%1%2-1\"; weight 0 x8; "
                                "until \"%1%2b\"; swing %4 6 x4; weight %4 x10; until \"%1%2-2\"; weight 0 x10")
                     .arg(estacao)
                     .arg(i + 1)
                     .arg(cabecas[i].banda1)
                     .arg(cabecas[i].banda2)
                     .arg(i + 1 == travada ? QStringLiteral("until \"travado\"; weight %1 x5; mark \"travada-enviada\"; swing %2 6 x4; "
                                                                          "weight %2 x10; until \"destravado\"; ")
                                                               .arg(kTravada)
                                                               .arg(cabecas[i].banda1)
                                           : QString());
        r << QStringLiteral("until \"fim\"");
        return r.join(QStringLiteral("; "));
    }

    // The scale of a weighing station on a pty, and the station's map: its scale, its ticket
    // paper `papel` (a file in a folder of its own, so that the folder moved away makes the port
    // fail) and its folders.
    void balancaEMapa(Dia &d, QProcess &balanca, const QString &roteiro, const QString &mapa, const QString &papel)
    {
        balanca.setWorkingDirectory(d.dir.path());
        balanca.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), roteiro});
        const QString pty = primeiraLinha(balanca);
        QVERIFY2(pty.startsWith(QStringLiteral("/dev/")), qPrintable(pty));
        const QString pasta = d.arq(mapa + QStringLiteral(".d"));
        QVERIFY(QDir().mkpath(pasta) && QDir().mkpath(d.arq(papel)));
        QFile f(d.arq(mapa));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[serial]\nCOM3=%1\nCOM4=%2/sem-leitor\n[folders]\nworking=%2\ntemp=%2\n"
                               "[printers]\nLPT1=file:%2/lpt1.prn\nLPT2=file:%2/lpt2.prn\nLPT3=file:%3/romaneio.prn\n"
                               "PRN=file:%2/romaneio.pdf\n")
                    .arg(pty, pasta, d.arq(papel))
                    .toUtf8());
    }

    // The second workstation's rows: the demo weighing workstation's, under its own name.
    static void cadastraPesagem2(const QString &banco)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dia2"));
            db.setDatabaseName(banco);
            QVERIFY(db.open());
            pasta::cadastraPesagem2(db);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dia2"));
    }

    // A weighing station under `ClientName` with its map, its log files named `nome`; once it
    // lists the lots, the operator opens the first lot's weighing.
    void abrePesagemComo(Dia &d, QProcess &p, const QString &estacao, const QString &mapa, const QString &nome)
    {
        const QString erros = nome + QStringLiteral(".err");
        const int antes = int(d.le(erros).count("lotes da linha 1"));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("DRAVO_IO_MAP"), d.arq(mapa));
        e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time hh:mm:ss.zzz} %{category}: %{message}"));
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.pesagem.info=true"));
        e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), d.arq(QStringLiteral("dialogos-%1.log").arg(nome)));
        e.insert(QStringLiteral("ClientName"), estacao);
        p.setProcessEnvironment(e);
        p.setStandardErrorFile(d.arq(erros), QIODevice::Append);
        p.start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), d.banco, QStringLiteral("--control")});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(d.le(erros).count("lotes da linha 1") > antes, kEspera);
        operador::abrePesagem(p, true);
    }

    // The ticket rows of both papers against the stored carcasses: each carcass's line whole
    // (its two halves, its weights) exactly once over both papers; a half alone at the end of a
    // row only for a carcass in `meias` (its station was stopped after printing it), and then a
    // notice of a possible repeat before the whole line.
    void conferePapeis(const Dia &d, const QStringList &papeis, const QSet<int> &meias)
    {
        const auto carcacas = consulta(d.banco, QStringLiteral("SELECT CARCACA1, CARCACA2, PESO1, PESO2, IMPRESSO "
                                                               "FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8"));
        QMap<int, QPair<double, double>> pesos;
        for (const QVariantList &c : carcacas) {
            QCOMPARE(c[1].toInt(), c[0].toInt() + 1);
            QVERIFY2(c[2].toDouble() > 0 && c[3].toDouble() > 0, "uma carcaça sem as duas bandas");
            QCOMPARE(c[4].toInt(), 1);
            pesos.insert(c[0].toInt(), {c[2].toDouble(), c[3].toDouble()});
        }
        // "LAYOUT_A": number and weight of each band, the total, the species and typification.
        static const QRegularExpression inteira(QStringLiteral("(\\d{4}) (\\d{3}\\.\\d) (\\d{4}) (\\d{3}\\.\\d) = +(\\d+\\.\\d) .{4}   "));
        static const QRegularExpression meia(QStringLiteral("^(\\d{4}) (\\d{3}\\.\\d)$"));
        QMap<int, int> vezes;
        for (const QString &papel : papeis) {
            QString texto = QString::fromLatin1(d.le(papel));
            // A station that left the lot prints its totals once nothing of it is weighed or owed
            // elsewhere: after the rows, counting every carcass.
            if (const int i = int(texto.indexOf(QStringLiteral("TOTALIZACAO DE LOTE"))); i >= 0) {
                double soma = 0;
                for (auto it = pesos.cbegin(); it != pesos.cend(); ++it)
                    soma += it->first + it->second;
                static const QRegularExpression resumo(QStringLiteral("QUANT\\. DE ANIMAIS : +(\\d+) +TOTAL : +([\\d.,]+)"));
                const auto m = resumo.match(texto, i);
                QVERIFY2(m.hasMatch() && m.captured(1).toInt() == pesos.size() &&
                             qRound(m.captured(2).remove(QLatin1Char(',')).toDouble() * 10) == qRound(soma * 10),
                         qPrintable(papel + QStringLiteral(": totais sem as %1 carcaças (%2 kg)\n").arg(pesos.size()).arg(soma) + texto));
                // The rows end at the separator before the totals' heading.
                texto.truncate(texto.lastIndexOf(QStringLiteral("\r\n-"), i));
            }
            for (QString linha : texto.split(QStringLiteral("\r\n"))) {
                // A line a stopped station held comes under a notice that it may be a repeat
                // (its half is on the stopped station's paper).
                static const QRegularExpression retomada(QStringLiteral("^LINHA RETOMADA DA ESTACAO [A-Z0-9-]+ \\(PODE SER REPETIDA\\):$"));
                if (retomada.match(linha).hasMatch() && !meias.isEmpty())
                    continue;
                // Two carcasses a row at most.
                QVERIFY2(linha.size() <= 76, qPrintable(papel + QStringLiteral(": linha longa: ") + linha));
                auto it = inteira.globalMatch(linha);
                while (it.hasNext()) {
                    const auto m = it.next();
                    const int n = m.captured(1).toInt();
                    QVERIFY2(m.captured(3).toInt() == n + 1, qPrintable(QStringLiteral("meias de carcaças diferentes: ") + linha));
                    QVERIFY2(pesos.contains(n), qPrintable(linha));
                    QCOMPARE(qRound(m.captured(2).toDouble() * 10), qRound(pesos[n].first * 10));
                    QCOMPARE(qRound(m.captured(4).toDouble() * 10), qRound(pesos[n].second * 10));
                    ++vezes[n];
                }
                linha.remove(inteira);
                if (linha.isEmpty())
                    continue;
                const auto m = meia.match(linha);
                QVERIFY2(m.hasMatch() && meias.contains(m.captured(1).toInt()),
                         qPrintable(papel + QStringLiteral(": linha partida: ") + linha + QStringLiteral("\n") + texto));
            }
        }
        for (auto it = pesos.cbegin(); it != pesos.cend(); ++it)
            QVERIFY2(vezes.value(it.key()) == 1,
                     qPrintable(QStringLiteral("carcaça %1 no papel %2 vez(es)").arg(it.key()).arg(vezes.value(it.key()))));
    }

private Q_SLOTS:
    // The day, and the same day with the outside services down from the third head to the
    // fourth: the line goes on, every band is stored, each call made meanwhile is in the log
    // as failed (ECOTRACE's client tries three times, each try logged), none is sent twice.
    //
    // And the day with each station killed (SIGKILL) at a moment drawn from a printed seed
    // (DRAVO_DIA_SEMENTE repeats one) and started again: the weighing after one of the first
    // heads of lot 101, once its work for that head is done, the classification after it read
    // the last head's badge. Each resumes where it was: nothing lost, nothing twice.
    void diaDeAbate_data()
    {
        QTest::addColumn<bool>("foraDoAr");
        QTest::addColumn<bool>("derruba");
        QTest::addColumn<bool>("filaParada");
        QTest::newRow("normal") << false << false << false;
        QTest::newRow("servicos fora do ar") << true << false << false;
        QTest::newRow("estacoes derrubadas") << false << true << false;
        QTest::newRow("fila CUPS parada") << false << false << true;
    }
    void diaDeAbate()
    {
        QFETCH(bool, foraDoAr);
        QFETCH(bool, derruba);
        QFETCH(bool, filaParada);
        if (entradaPropria())
            QSKIP("corre na sua própria entrada do ctest");
        Dia d;
        preparaDia(d, !foraDoAr && !derruba);
        if (QTest::currentTestFailed())
            return;
        if (filaParada && !d.cups)
            QSKIP(qPrintable(QStringLiteral("CUPS de teste indisponível: ") + d.semCups));
        if (!foraDoAr && !derruba && !d.semCups.isEmpty())
            qWarning("etiquetas só em arquivo, sem a fila CUPS: %s", qPrintable(d.semCups));
        const quint32 semente = qEnvironmentVariableIsSet("DRAVO_DIA_SEMENTE")
                                    ? quint32(qEnvironmentVariableIntValue("DRAVO_DIA_SEMENTE"))
                                    : QRandomGenerator::global()->generate();
        QRandomGenerator sorteio(semente);
        const int cabecaDerrubada = 1 + int(sorteio.bounded(3));
        const int esperaPesagem = int(sorteio.bounded(1500)), esperaClassificacao = int(sorteio.bounded(1500));
        if (derruba)
            qInfo("semente %u: pesagem derrubada %d ms após a cabeça %d, classificação %d ms após o último crachá",
                  semente, esperaPesagem, cabecaDerrubada, esperaClassificacao);
        auto derrubada = [&](QProcess &p) {
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(kEspera));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        };
        rodaDia(d, [&](int cabeca) {
            // The label queue stopped while the third head is weighed.
            if (filaParada && cabeca == 2) {
                QTRY_VERIFY_WITH_TIMEOUT(d.impressora->trabalhos.size() == 2, kEspera);
                QVERIFY(d.cups->comando(QStringLiteral("cupsdisable"), {QStringLiteral("Etiquetas_Dia")}));
            } else if (filaParada && cabeca == 3) {
                // The band is stored and the operator told which printer failed; no job left
                // in the stopped queue to come out later.
                QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("dialogos-pesagem.log"))
                                             .contains("error\tMensagem\tProblemas ao abrir conexão com a porta LPT1 da impressora ! "
                                                       "(impressora Etiquetas_Dia parada no CUPS)\n"),
                                         kEspera);
                QString fila;
                QVERIFY(d.cups->comando(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &fila));
                QVERIFY2(fila.trimmed().isEmpty(), qPrintable(fila));
                QVERIFY(d.cups->comando(QStringLiteral("cupsenable"), {QStringLiteral("Etiquetas_Dia")}));
            }
            if (derruba && cabeca == cabecaDerrubada) {
                // Its label, ticket line and calls are through, and the station shows the scale
                // empty (a half still hanging would be weighed again by the restarted station,
                // as any carcass on the hook when a weighing opens).
                QTRY_VERIFY_WITH_TIMEOUT(registros(d, 201, QStringLiteral("Executada")) == 2 * cabeca, kEspera);
                QVERIFY(operador::rotuloAparece(d.pesagem, QStringLiteral("rótulo: Label8=0000.0")));
                QTest::qWait(esperaPesagem);
                derrubada(d.pesagem);
                abrePesagem(d);
            } else if (derruba && cabeca == -1) {
                QTest::qWait(esperaClassificacao);
                derrubada(d.classificacao);
                abreClassificacao(d);
            }
            if (!foraDoAr)
                return;
            if (cabeca == 2) {
                // Once the second head's calls are through.
                QTRY_VERIFY_WITH_TIMEOUT(registros(d, 101, QStringLiteral("Executada")) == 4 &&
                                             registros(d, 201, QStringLiteral("Executada")) == 4,
                                         kEspera);
                d.servicos.kill();
                d.servicos.waitForFinished();
            } else if (cabeca == 4) {
                // Once the fourth head's calls have failed (Redsoft's weight is the last of a band's).
                QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG "
                                                                       "WHERE ID_INTEGRACAO_RECURSO = 201")) == 8,
                                         kEspera);
                iniciaServicos(d);
            }
        });
        if (QTest::currentTestFailed())
            return;
        confereDia(d, derruba, filaParada ? QSet<int>{1103} : QSet<int>{});
        if (QTest::currentTestFailed())
            return;
        const QByteArray log = d.le(QStringLiteral("servicos.log"));
        const int falhas = foraDoAr ? 4 : 0; // the bands of heads 3 and 4
        const int bandas = 2 * int(kCabecas.size());
        QCOMPARE(int(log.count("=== ECOTRACE POST /Ecotrace/AtualizaPeso")), bandas - falhas);
        QCOMPARE(int(log.count("=== REDSOFT PUT /redsoft/carcacas/peso/")), bandas - falhas);
        for (int i = 0; i < kCabecas.size(); ++i)
            for (double kg : {kCabecas[i].banda1, kCabecas[i].banda2}) {
                const QByteArray peso = QStringLiteral("\"in_peso\":\"%1\"").arg(kg - kFator, 0, 'f', 2).toLatin1();
                QVERIFY2(log.count(peso) == (foraDoAr && (i == 2 || i == 3) ? 0 : 1), peso.constData());
            }
        QCOMPARE(registros(d, 101, QStringLiteral("Executada")), double(bandas - falhas));
        QCOMPARE(registros(d, 101, QStringLiteral("Falha na Execução")), double(3 * falhas));
        QCOMPARE(registros(d, 201, QStringLiteral("Executada")), double(bandas - falhas));
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 201 "
                                               "AND SITUACAO <> 'Executada'")),
                 double(falhas));
        // Each classification sent to ECOTRACE and logged as it went: every call logged was
        // received, and every call received is logged but those for the badge the killed
        // classification station had just read (record 1204): the kill may fall between such a
        // call and its log row.
        auto compacto = [](const QByteArray &json) { return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact); };
        QByteArrayList recebidas;
        const QByteArray cabecalho = "=== ECOTRACE POST /Ecotrace/EnviaClassificacaoAbate\n";
        for (qsizetype i = log.indexOf(cabecalho); i >= 0; i = log.indexOf(cabecalho, i + 1)) {
            const qsizetype corpo = log.indexOf("\n\n", i) + 2, fim = log.indexOf("\n\n", corpo);
            recebidas << compacto(log.mid(corpo, fim - corpo));
            QVERIFY2(!recebidas.last().isEmpty(), log.mid(i, fim - i).constData());
        }
        QVERIFY(recebidas.size() >= 4);
        const auto logadas = consulta(d.banco, QStringLiteral("SELECT JSON_ENVIO FROM DRAVO_MAT.INTEGRACAO_LOG "
                                                              "WHERE ID_INTEGRACAO_RECURSO = 105 AND SITUACAO = 'Executada'"));
        for (const QVariantList &l : logadas) {
            const QByteArray envio = compacto(l[0].toString().toUtf8());
            QVERIFY2(recebidas.removeOne(envio), envio.constData());
        }
        for (const QByteArray &r : std::as_const(recebidas))
            QVERIFY2(derruba && QJsonDocument::fromJson(r)[QStringLiteral("in_cod_barra_ind")].toString() == QLatin1String("R0000000001204"),
                     qPrintable(QStringLiteral("recebida e não registrada: ") + QString::fromUtf8(r)));
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 105 "
                                               "AND SITUACAO <> 'Executada'")),
                 0.0);
        // The barcodes of both halves of each head, asked for as the lots closed, answered
        // and stored.
        const int pedidos = int(log.count("=== ECOTRACE GET /Ecotrace/SolicitaCodigoBarras"));
        QVERIFY(pedidos >= 2 * int(kCabecas.size()));
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE")), double(pedidos));
        QCOMPARE(registros(d, 103, QStringLiteral("Executada")), double(pedidos));
    }

    // Two weighing stations on lot 0101, each with its scale and ticket paper: DEMO-PESAGEM
    // weighs heads 1 and 3, DEMO-PESAGEM2 heads 2 and 4. The second station's ticket port fails
    // for its first head (its folder moved away) and comes back for its second; the first
    // station is killed (SIGKILL) between the two bands of its second head and started again,
    // and finishes it; the second station's last band-1 save runs into a write lock another
    // connection holds for a few seconds, while the scale shows a weight nobody may store.
    // Every carcass complete and linked to its record with the record's choices, and every
    // carcass's line on paper once over both papers, whole, two to a row, marked printed.
    // Run by its own ctest entry, beside the day's runs.
    void duasPesagens()
    {
        if (entradaPropria())
            QSKIP("corre na sua própria entrada do ctest");
        Dia d;
        preparaDia(d, false);
        if (QTest::currentTestFailed())
            return;
        cadastraPesagem2(d.banco);
        const QList<Cabeca> deA{kCabecas[0], kCabecas[2]}, deB{kCabecas[1], kCabecas[3]};
        // The day's scale gives way to the first station's own.
        d.balanca.kill();
        d.balanca.waitForFinished();
        balancaEMapa(d, d.balanca, roteiroPesagem(QStringLiteral("a"), deA), QStringLiteral("dravo-io-1.ini"), QStringLiteral("papel-a"));
        QProcess balanca2, pesagem2;
        auto encerra = qScopeGuard([&] {
            for (QProcess *p : {&pesagem2, &balanca2}) {
                p->kill();
                p->waitForFinished();
            }
        });
        balancaEMapa(d, balanca2, roteiroPesagem(QStringLiteral("b"), deB, 2), QStringLiteral("dravo-io-2.ini"), QStringLiteral("papel-b"));
        if (QTest::currentTestFailed())
            return;
        abreClassificacao(d);
        abrePesagemComo(d, d.pesagem, QStringLiteral("DEMO-PESAGEM"), QStringLiteral("dravo-io-1.ini"), QStringLiteral("pesagem"));
        abrePesagemComo(d, pesagem2, QStringLiteral("DEMO-PESAGEM2"), QStringLiteral("dravo-io-2.ini"), QStringLiteral("pesagem2"));
        if (QTest::currentTestFailed())
            return;
        const QString completas = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8 "
                                                 "AND PESO1 > 0 AND PESO2 > 0");
        const QString banda1 = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8 "
                                              "AND PESO1 > 0 AND NVL(PESO2, 0) = 0");
        // The second half is hung once the station has read the scale empty after the first.
        auto estacaoDe = [&](const QString &estacao) -> QProcess & { return estacao == QLatin1String("a") ? d.pesagem : pesagem2; };
        auto cabeca = [&](const QString &estacao, int n, int antes) {
            d.marca(QStringLiteral("%1%2").arg(estacao).arg(n));
            QTRY_VERIFY_WITH_TIMEOUT(bandas(d) == 2 * antes + 1, kEspera);
            {   // experiment: the station held up after its band-1 commit, as on a loaded machine
                QProcess &alvo = estacao == QLatin1String("a") ? d.pesagem : pesagem2;
                ::kill(pid_t(alvo.processId()), SIGSTOP);
                QTest::qWait(2000);
                ::kill(pid_t(alvo.processId()), SIGCONT);
            }
            d.marca(QStringLiteral("%1%2-1").arg(estacao).arg(n));
            QVERIFY(operador::balancaVazia(estacaoDe(estacao)));
            d.marca(QStringLiteral("%1%2b").arg(estacao).arg(n));
            QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, completas) == antes + 1, kEspera);
            d.marca(QStringLiteral("%1%2-2").arg(estacao).arg(n));
            QVERIFY(operador::balancaVazia(estacaoDe(estacao)));
        };
        cabeca(QStringLiteral("a"), 1, 0);
        if (QTest::currentTestFailed())
            return;
        // The second station's printer out for its first head.
        QVERIFY(QDir().rename(d.arq(QStringLiteral("papel-b")), d.arq(QStringLiteral("papel-b.fora"))));
        cabeca(QStringLiteral("b"), 1, 1);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("dialogos-pesagem2.log")).contains("Não foi possível imprimir"), kEspera);
        // The first station: band 1 of its second head, killed before band 2, started again.
        d.marca(QStringLiteral("a2"));
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, banda1) == 1, kEspera);
        d.marca(QStringLiteral("a2-1"));
        ::kill(pid_t(d.pesagem.processId()), SIGKILL);
        QVERIFY(d.pesagem.waitForFinished(kEspera));
        abrePesagemComo(d, d.pesagem, QStringLiteral("DEMO-PESAGEM"), QStringLiteral("dravo-io-1.ini"), QStringLiteral("pesagem"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(operador::balancaVazia(d.pesagem));
        d.marca(QStringLiteral("a2b"));
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, completas) == 3, kEspera);
        d.marca(QStringLiteral("a2-2"));
        QVERIFY(operador::balancaVazia(d.pesagem));
        // The second station's printer back for its second head, whose band-1 save runs into
        // the write lock another connection holds for a few seconds (the station says so), while
        // the scale shows a weight nobody may store.
        QVERIFY(QDir().rename(d.arq(QStringLiteral("papel-b.fora")), d.arq(QStringLiteral("papel-b"))));
        {
            QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trava"));
            trava.setDatabaseName(d.banco);
            QVERIFY(trava.open());
            QSqlQuery q(trava);
            QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
            d.marca(QStringLiteral("b2"));
            QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("dialogos-pesagem2.log")).contains("O banco de dados está em uso por outra estação"),
                                     kEspera);
            // The lock goes once the scale has shown the weight nobody may store.
            d.marca(QStringLiteral("travado"));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(d.arq(QStringLiteral("travada-enviada"))), kEspera);
            // The station reads the scale again after each box: a save it started from the weight
            // shown meanwhile must meet the lock too (it gives up within 2 s).
            QTest::qWait(4000);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q.finish();
            trava.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trava"));
        // The save went on once the lock was gone, or gave up and said so: then the station
        // reads the scale again by itself and the half still hanging is weighed.
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, banda1) == 1, kEspera);
        d.marca(QStringLiteral("destravado"));
        d.marca(QStringLiteral("b2-1"));
        QVERIFY(operador::balancaVazia(pesagem2));
        d.marca(QStringLiteral("b2b"));
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, completas) == 4, kEspera);
        d.marca(QStringLiteral("b2-2"));
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ROUND(PESO1, 1) IN (%1, %2) "
                                               "OR ROUND(PESO2, 1) IN (%1, %2)")
                                    .arg(kTravada)
                                    .arg(kTravada - kFator)),
                 0.0);
        // Every line printed and marked: nothing owed is left for a later band.
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM "
                                                               "WHERE ID_CARCACA_PESAGEM > 8 AND IMPRESSO = 1")) == 4,
                                 kEspera);
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8")), 4.0);
        // Each record weighed once, its carcass carrying the record's classification.
        for (const Cabeca &c : kCabecas.mid(0, 4)) {
            const auto l = consulta(d.banco, QStringLiteral("SELECT COUNT(*), MAX(C.PESO1), MAX(C.PESO2) FROM DRAVO_PEC.CARCACA_PESAGEM C "
                                                            "JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM "
                                                            "WHERE R.ID_REGISTRO_ABATE = %1 "
                                                            "AND NVL(C.ID_ESPECIE_GADO, -1) = NVL(R.ID_ESPECIE, -1) "
                                                            "AND NVL(C.ID_TIPIFICACAO_GADO, -1) = NVL(R.ID_TIPIFICACAO, -1) "
                                                            "AND NVL(C.ID_QUALIDADE_CARCACA, -1) = NVL(R.ID_QUALIDADE, -1)")
                                                 .arg(c.registro));
            QCOMPARE(l.size(), 1);
            QVERIFY2(l[0][0].toInt() == 1, qPrintable(QStringLiteral("registro %1").arg(c.registro)));
            QCOMPARE(qRound(l[0][1].toDouble() * 10), qRound((c.banda1 - kFator) * 10));
            QCOMPARE(qRound(l[0][2].toDouble() * 10), qRound((c.banda2 - kFator) * 10));
        }
        // The killed station's band-1 half may stay alone at the end of its row.
        const auto morta = consulta(d.banco, QStringLiteral("SELECT C.CARCACA1 FROM DRAVO_PEC.CARCACA_PESAGEM C "
                                                            "JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM "
                                                            "WHERE R.ID_REGISTRO_ABATE = %1")
                                                 .arg(kCabecas[2].registro));
        conferePapeis(d, {QStringLiteral("papel-a/romaneio.prn"), QStringLiteral("papel-b/romaneio.prn")},
                      morta.isEmpty() ? QSet<int>{} : QSet<int>{morta[0][0].toInt()});
    }

    // A weighing station started again and again on a lot: each run opens its weighing and
    // closes it, totalling the lot as asked. The lot's totals are on the paper once.
    // Run by its own ctest entry, beside the day's runs.
    void reiniciosNoLote()
    {
        if (entradaPropria())
            QSKIP("corre na sua própria entrada do ctest");
        Dia d;
        preparaDia(d, false);
        if (QTest::currentTestFailed())
            return;
        for (int i = 1; i <= 3; ++i) {
            abrePesagem(d);
            if (QTest::currentTestFailed())
                return;
            d.pesagem.write("close\n");
            QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("dialogos-pesagem.log")).count("Deseja Totalizar o Lote?") == i, kEspera);
            QTest::qWait(1000); // back on the lot list
            d.pesagem.write("close\n");
            QVERIFY(d.pesagem.waitForFinished(kEspera));
            QCOMPARE(d.pesagem.exitCode(), 0);
        }
        QCOMPARE(int(d.le(QStringLiteral("romaneio.prn")).count("TOTALIZACAO DE LOTE")), 1);
    }

    // The weighing station with an operator at its screen: each box is a window, read for 10 s
    // before it is answered, and the scale is an indicator that sends a frame only when its
    // weight changes (on_change=1). Another connection holds the database for 5 s while head
    // 2's band 1 is saved, and the label printer's folder is gone while head 3 completes. After
    // each box the station goes on by itself: the four heads of lot 0101 stored whole, each its
    // own weights. Run by its own ctest entry, beside the day's runs.
    void falhasComOperador()
    {
        if (entradaPropria())
            QSKIP("corre na sua própria entrada do ctest");
        Dia d;
        preparaDia(d, false);
        if (QTest::currentTestFailed())
            return;
        // The day's scale gives way to an indicator that sends on change; labels in a folder.
        d.balanca.kill();
        d.balanca.waitForFinished();
        d.balanca.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), QStringLiteral("--on-change"), roteiroBalanca()});
        const QString pty = primeiraLinha(d.balanca);
        QVERIFY2(pty.startsWith(QStringLiteral("/dev/")), qPrintable(pty));
        QVERIFY(QDir().mkpath(d.arq(QStringLiteral("etiquetas"))));
        QString mapa = QString::fromUtf8(d.le(QStringLiteral("dravo-io.ini")));
        mapa.replace(QRegularExpression(QStringLiteral("COM3=[^\n]*")), QStringLiteral("COM3=") + pty);
        mapa.replace(QRegularExpression(QStringLiteral("LPT1=[^\n]*")),
                     QStringLiteral("LPT1=file:") + d.arq(QStringLiteral("etiquetas/lpt1.prn")));
        {
            QFile f(d.arq(QStringLiteral("dravo-io.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((mapa + QStringLiteral("[scale]\non_change=1\n")).toUtf8());
        }
        iniciaEstacao(d, d.pesagem, false, true);
        QTRY_VERIFY_WITH_TIMEOUT(d.le(QStringLiteral("pesagem.err")).contains("lotes da linha 1"), kEspera);
        operador::abrePesagem(d.pesagem, true);
        if (QTest::currentTestFailed())
            return;
        // The operator reads the box in front for 10 s (meanwhile `durante`, at its time), then
        // answers it. A message box shows its text as a label; the error form (a failure the
        // station reports through its handler) is seen in the station's log.
        auto leCaixa = [&](const QString &texto, const std::function<void()> &durante = {}) {
            QDeadlineTimer limite(kEspera);
            bool naTela = false;
            while (!naTela && !limite.hasExpired())
                naTela = d.le(QStringLiteral("pesagem.err")).contains(("exception handed to the handler: " + texto).toUtf8()) ||
                         operador::rotuloAparece(d.pesagem, texto, 2000);
            QVERIFY2(naTela, qPrintable(texto));
            QElapsedTimer lida;
            lida.start();
            if (durante)
                durante();
            QTest::qWait(qMax(0, 10000 - int(lida.elapsed())));
            d.pesagem.write("answer ok\n");
        };
        for (int n = 1; n <= 4; ++n) {
            if (n == 2) {
                // Another station holds the database for 5 s: the band-1 save gives up and says so.
                {
                    // Taken while the scale is still empty before the half swings on.
                    d.marca(QStringLiteral("cabeca2"));
                    QTest::qWait(1000);
                    QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trava"));
                    trava.setDatabaseName(d.banco);
                    QVERIFY(trava.open());
                    QSqlQuery q(trava);
                    QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
                    QElapsedTimer travada;
                    travada.start();
                    leCaixa(QStringLiteral("Problemas ao registrar o primeiro peso desta carcaça"), [&] {
                        QTest::qWait(qMax(0, 5000 - int(travada.elapsed())));
                        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
                    });
                    q.finish();
                    trava.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("trava"));
                if (QTest::currentTestFailed())
                    return;
            }
            if (n == 3)
                QVERIFY(QDir().rename(d.arq(QStringLiteral("etiquetas")), d.arq(QStringLiteral("etiquetas.fora"))));
            d.marca(QStringLiteral("cabeca%1").arg(n));
            QTRY_VERIFY_WITH_TIMEOUT(bandas(d) == 2 * n - 1 || d.pesagem.state() == QProcess::NotRunning, kEspera);
            QCOMPARE(bandas(d), 2 * n - 1);
            d.marca(QStringLiteral("cabeca%1-1").arg(n));
            QVERIFY(operador::balancaVazia(d.pesagem));
            d.marca(QStringLiteral("cabeca%1b").arg(n));
            if (n == 3) {
                leCaixa(QStringLiteral("Problemas ao abrir conexão com a porta LPT1"));
                QVERIFY(QDir().rename(d.arq(QStringLiteral("etiquetas.fora")), d.arq(QStringLiteral("etiquetas"))));
            }
            QTRY_VERIFY_WITH_TIMEOUT(pesadas(d) == n || d.pesagem.state() == QProcess::NotRunning, kEspera);
            QCOMPARE(pesadas(d), n);
            d.marca(QStringLiteral("cabeca%1-2").arg(n));
        }
        for (const Cabeca &c : kCabecas.mid(0, 4)) {
            const auto l = consulta(d.banco, QStringLiteral("SELECT C.PESO1, C.PESO2 FROM DRAVO_PEC.REGISTRO_ABATE R "
                                                            "JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                                            "WHERE R.ID_REGISTRO_ABATE = %1")
                                                 .arg(c.registro));
            QCOMPARE(l.size(), 1);
            QCOMPARE(qRound(l[0][0].toDouble() * 10), qRound((c.banda1 - kFator) * 10));
            QCOMPARE(qRound(l[0][1].toDouble() * 10), qRound((c.banda2 - kFator) * 10));
        }
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM > 8")), 4.0);
        // The fourth head's label printed once the printer was back.
        QVERIFY(d.le(QStringLiteral("etiquetas/lpt1.prn")).contains("PESO"));
    }

private:
    // A classification station of the workstation `estacao`, its dialogs in dialogos-<nome>.log
    // and its log in <nome>.err.
    // ctest runs each long run of the day in an entry of its own, side by side; the entry of
    // the whole program (DRAVO_DIA_SEPARADOS set) leaves them out.
    static bool entradaPropria() { return qEnvironmentVariableIsSet("DRAVO_DIA_SEPARADOS"); }

    void iniciaClassificacaoExtra(Dia &d, QProcess &p, const QString &estacao, const QString &nome)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("DRAVO_IO_MAP"), d.arq(QStringLiteral("dravo-io.ini")));
        e.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("SENHAPAPEL2026"));
        e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time hh:mm:ss.zzz} %{category}: %{message}"));
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.classificacao.info=true"));
        e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), d.arq(QStringLiteral("dialogos-%1.log").arg(nome)));
        e.insert(QStringLiteral("ClientName"), estacao);
        e.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("CUPS_SERVER"));
        p.setProcessEnvironment(e);
        p.setStandardErrorFile(d.arq(nome + QStringLiteral(".err")));
        p.start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), d.banco, QStringLiteral("--control"),
                                             QStringLiteral("--station"), QStringLiteral("classificacao")});
        QVERIFY(p.waitForStarted());
    }

private Q_SLOTS:
    // Two classification stations on one database, each with its own reader, read the badges
    // of lot 201 at the same moment: each carcass is classified once and gets one set of labels
    // (three pieces), and the station that came second tells its operator so.
    void duasClassificacoes()
    {
        Dia d;
        preparaDia(d, true);
        if (QTest::currentTestFailed())
            return;
        if (!d.cups)
            QSKIP(qPrintable(QStringLiteral("CUPS de teste indisponível: ") + d.semCups));
        // The labels print at the classification; line 1's records are the weighing's (printed).
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0"));
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_LOTE_ABATE <> 201"));
        consulta(d.banco, QStringLiteral("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, "
                                         "PORTA_LEITOR, TIPO_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, "
                                         "PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR, TERMINAL_DIF, TERMINAL_SEM_PORTA_SERIAL, "
                                         "PORTA_IMPRESSORA_1, QTDE_IMPRESSORAS_ESTACAO) VALUES (92, 1, 'DEMO-CLASSIFICACAO-2', "
                                         "'COM6', 'S', 9600, 8, 1, 'Nenhum', 'Nenhum', 0, 0, 'LPT1', 1)"));
        // One reader per station, both sending the three badges once "crachas" exists.
        const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
        const QString roteiro = QStringLiteral("every 200; until \"crachas\"; code \"0001%1\"; code \"0002%1\"; "
                                               "code \"0003%1\"; until \"fim\"")
                                    .arg(hoje);
        struct Estacoes {
            QProcess leitores[2], estacoes[2];
            ~Estacoes()
            {
                for (QProcess *p : {&estacoes[0], &estacoes[1], &leitores[0], &leitores[1]}) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        } e;
        QString ptys[2];
        for (int i = 0; i < 2; ++i) {
            e.leitores[i].setWorkingDirectory(d.dir.path());
            e.leitores[i].start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), roteiro});
            ptys[i] = primeiraLinha(e.leitores[i]);
            QVERIFY2(ptys[i].startsWith(QStringLiteral("/dev/")), qPrintable(ptys[i]));
        }
        QString ini = QString::fromUtf8(d.le(QStringLiteral("dravo-io.ini")));
        ini.replace(QRegularExpression(QStringLiteral("COM5=[^\n]*")), QStringLiteral("COM5=%1\nCOM6=%2").arg(ptys[0], ptys[1]));
        {
            QFile f(d.arq(QStringLiteral("dravo-io.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(ini.toUtf8());
        }
        const QString nomes[2] = {QStringLiteral("classificacao-1"), QStringLiteral("classificacao-2")};
        const QString estacoes[2] = {QStringLiteral("DEMO-CLASSIFICACAO"), QStringLiteral("DEMO-CLASSIFICACAO-2")};
        for (int i = 0; i < 2; ++i)
            iniciaClassificacaoExtra(d, e.estacoes[i], estacoes[i], nomes[i]);
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(d.le(nomes[i] + QStringLiteral(".err")).contains("leitor serial aberto: COM"), kEspera);
        d.marca(QStringLiteral("crachas"));
        // Each station ends a save (committed or not) for each of the three badges.
        auto fins = [&](int i) {
            const QByteArray l = d.le(nomes[i] + QStringLiteral(".err"));
            return int(l.count("classificação gravada:") + l.count("classificação não gravada:") +
                       d.le(QStringLiteral("dialogos-%1.log").arg(nomes[i])).count("Crachá inexistente ou Já foi Lido"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(fins(0) == 3 && fins(1) == 3, kEspera);
        for (QProcess &p : e.estacoes)
            p.write("close\n");
        for (QProcess &p : e.estacoes) {
            QVERIFY(p.waitForFinished(kEspera));
            QCOMPARE(p.exitCode(), 0);
        }
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 201 "
                                               "AND CLASSIFICADO = 1 AND IMPRIMIU = 1 AND DATA_ABATE = TRUNC(SYSDATE)")),
                     3.0);
        // Once per badge across both stations.
        const QByteArray logs = d.le(nomes[0] + QStringLiteral(".err")) + d.le(nomes[1] + QStringLiteral(".err"));
        for (const char *c : {"0001", "0002", "0003"})
            QVERIFY2(logs.count(QByteArray("classificação gravada: ") + c) == 1, logs.constData());
        // The jobs were handed to the scheduler before each save ended: all of them are listed.
        QString fila;
        QVERIFY(d.cups->comando(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"),
                                                           QStringLiteral("Etiquetas_Dia")},
                                &fila));
        QCOMPARE(fila.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 9);
        QTRY_COMPARE_WITH_TIMEOUT(d.impressora->trabalhos.size(), 9, kEspera);
        for (const char *c : {"0001", "0002", "0003"}) {
            int n = 0;
            for (const QByteArray &t : std::as_const(d.impressora->trabalhos))
                n += t.contains(QByteArray("^FD") + c) ? 1 : 0;
            QVERIFY2(n == 3, c);
        }
        // The station that came second said why it stored and printed nothing.
        QStringList avisos;
        for (const QString &n : nomes)
            for (const QString &l : QString::fromUtf8(d.le(QStringLiteral("dialogos-%1.log").arg(n))).split(QLatin1Char('\n'),
                                                                                                          Qt::SkipEmptyParts))
                avisos << l;
        qInfo().noquote() << "avisos da segunda estação:" << avisos.join(QStringLiteral(" | "));
        QCOMPARE(avisos.size(), 3);
        for (const QString &a : std::as_const(avisos))
            QVERIFY2(a.contains(QStringLiteral("já foi classificada por outra estação")) ||
                         a.contains(QStringLiteral("Crachá inexistente ou Já foi Lido")),
                     qPrintable(a));
        d.marca(QStringLiteral("fim"));
    }

    // The classification station through a day on which ECOTRACE answers its posts 1.5 s late,
    // or takes them and never answers (its grading too): every badge of lot 201 is classified
    // and labelled at the reader's pace, each half's classification is posted once and logged
    // as unanswered, and the grading costs each carcass a few seconds before the default
    // quality is used.
    void classificacaoServicosLentos_data()
    {
        QTest::addColumn<QString>("opcao");
        QTest::addColumn<int>("qualidade"); // stored on each record
        QTest::newRow("ECOTRACE responde após 1,5 s") << "--ecotrace-atraso=1500" << 1;
        QTest::newRow("ECOTRACE mudo") << "--ecotrace-mudo" << 2;
    }
    void classificacaoServicosLentos()
    {
        QFETCH(QString, opcao);
        QFETCH(int, qualidade);
        if (entradaPropria())
            QSKIP("corre na sua própria entrada do ctest");
        Dia d;
        d.opcoesServicos = {opcao};
        preparaDia(d, false);
        if (QTest::currentTestFailed())
            return;
        // Labels at the classification; the grading asked of ECOTRACE, quality 2 its default.
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                                         "UTILIZA_CLASS_AUTO_CARCACA = 2, ID_API_CLASS_AUTO_CARCACA = 1, ID_QUALIDADE_CARCACA_IA = 2"));
        consulta(d.banco, QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (130, 1, 'ConsultaSequencial', '/ia/sequencia')"));
        consulta(d.banco, QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_LOTE_ABATE <> 201"));
        QProcess leitor;
        leitor.setWorkingDirectory(d.dir.path());
        const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
        leitor.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"),
                                                 QStringLiteral("every 200; until \"crachas\"; code \"0001%1\"; code \"0002%1\"; "
                                                                "code \"0003%1\"; until \"fim\"")
                                                     .arg(hoje)});
        const QString pty = primeiraLinha(leitor);
        QVERIFY2(pty.startsWith(QStringLiteral("/dev/")), qPrintable(pty));
        QString ini = QString::fromUtf8(d.le(QStringLiteral("dravo-io.ini")));
        ini.replace(QRegularExpression(QStringLiteral("COM5=[^\n]*")), QStringLiteral("COM5=%1").arg(pty));
        {
            QFile f(d.arq(QStringLiteral("dravo-io.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(ini.toUtf8());
        }
        abreClassificacao(d);
        d.marca(QStringLiteral("crachas"));
        const QString gravados = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 201 "
                                                "AND CLASSIFICADO = 1 AND IMPRIMIU = 1 AND ID_QUALIDADE = %1 "
                                                "AND DATA_ABATE = TRUNC(SYSDATE)")
                                     .arg(qualidade);
        QTRY_VERIFY_WITH_TIMEOUT(valor(d.banco, gravados) == 3, kEspera);
        d.marca(QStringLiteral("fim"));
        d.classificacao.write("close\n");
        QVERIFY(d.classificacao.waitForFinished(kEspera));
        QCOMPARE(d.classificacao.exitCode(), 0);
        leitor.kill();
        leitor.waitForFinished();
        // Three carcasses, both halves each, one post per half, none answered in time.
        const QByteArray log = d.le(QStringLiteral("servicos.log"));
        QCOMPARE(int(log.count("=== ECOTRACE POST /Ecotrace/EnviaClassificacaoAbate")), 6);
        QCOMPARE(registros(d, 105, QStringLiteral("Sem Resposta")), 6.0);
        QCOMPARE(valor(d.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 105")),
                 6.0);
        // Each carcass's labels (three pieces) on the printer.
        const QByteArray etiquetas = d.le(QStringLiteral("lpt1.prn"));
        QVERIFY2(!etiquetas.isEmpty(), "nenhuma etiqueta");
        // The operator was not stopped by any message.
        QCOMPARE(d.le(QStringLiteral("dialogos-classificacao.log")), QByteArray());
    }
};

QTEST_MAIN(TstDiaAbate)
#include "tst_dia_abate.moc"
