// A seeded plant shift: two weighing stations (DEMO-PESAGEM, DEMO-PESAGEM2) weigh lot 0101 head
// after head, each with its scale on a pty and its ticket paper in a file, while two
// classification stations (DEMO-CLASSIFICACAO, DEMO-CLASSIFICACAO-2) read lot 0201's badges
// from their readers, all real dravo-host processes on one database, the outside services
// played by servicos-sim; faults drawn from the printed seed hit them between the heads (see
// support/Turno.h). At the end the plant's invariants are checked, and every violation is
// printed with the rows that show it.
//
// DRAVO_TURNO_SEMENTE runs one seed (instead of the suite's), DRAVO_TURNO_CABECAS its heads,
// DRAVO_TURNO_MINUTOS stops it after so many minutes, DRAVO_TURNO_CLASSES the fault classes
// (comma-separated; "todas": every one). scripts/simulador-turno.sh runs long seeds.

#include "OperadorHost.h"
#include "platform/oracle/Oracle.h"
#include "support/PastaDoDia.h"
#include "support/Turno.h"
#include "support/ViradaDoDia.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kEspera = 120000; // a band, a badge, a station's start: the bound after a fault
constexpr double kFator = 2.0; // the demo's weight factor
constexpr int kRegistroPesagem = 20000; // the shift's heads of lot 101, after the demo's four
constexpr int kRegistroClassificacao = 30000; // its badges of lot 201, after the demo's three

// The classes the suite's seeds run: every class the simulator has.
const QStringList kClassesDaSuite{QStringLiteral("derruba-pesagem"),      QStringLiteral("derruba-classificacao"),
                                  QStringLiteral("trava"),                QStringLiteral("ticket"),
                                  QStringLiteral("servicos"),             QStringLiteral("derruba-entre-bandas"),
                                  QStringLiteral("fora-de-passo"),        QStringLiteral("trava-na-gravacao"),
                                  QStringLiteral("trava-com-cracha")};

QString cracha(int i) { return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')); }

} // namespace

class TstSimuladorTurno : public QObject {
    Q_OBJECT

    struct Estacao {
        QString nome; // its files: <nome>.err, dialogos-<nome>.log, <nome>.ini
        QString cliente; // ClientName
        bool classificacao = false;
        QProcess host, dispositivo;
        int proxima = 0; // its heads or badges so far
    };

    struct Turno {
        QTemporaryDir dir;
        QString banco;
        quint16 portas[3] = {};
        QProcess servicos;
        Estacao pesagem[2], classificacao[2];
        QMap<QString, int> falhas; // per class
        QStringList violacoes;
        QStringList lidos; // badges read
        int bandas = 0;

        ~Turno()
        {
            for (Estacao *e : {&pesagem[0], &pesagem[1], &classificacao[0], &classificacao[1]})
                for (QProcess *p : {&e->host, &e->dispositivo}) {
                    p->kill();
                    p->waitForFinished();
                }
            servicos.kill();
            servicos.waitForFinished();
            if (QTest::currentTestFailed() || !violacoes.isEmpty() || qEnvironmentVariableIsSet("DRAVO_TURNO_LOGS"))
                pasta::mostraRegistros(dir.path(), 40);
        }
        QString arq(const QString &nome) const { return dir.filePath(nome); }
        void marca(const QString &nome) const { pasta::marca(arq(nome)); }
        QByteArray le(const QString &nome) const { return pasta::le(arq(nome)); }
    };

    // The stations hold the write lock for a save at most; the lock fault's connection longer.
    static QList<QVariantList> consulta(const QString &banco, const QString &sql) { return pasta::consulta(banco, sql, 60000); }
    static double valor(const QString &banco, const QString &sql)
    {
        const auto l = consulta(banco, sql);
        return l.isEmpty() ? -1 : l[0].value(0).toDouble();
    }
    // The bands the weighing station `e` has stored in the shift.
    static int bandasGravadas(const Turno &t, const Estacao &e)
    {
        return int(valor(t.banco, QStringLiteral("SELECT NVL(SUM(SIGN(NVL(PESO1, 0)) + SIGN(NVL(PESO2, 0))), 0) "
                                                 "FROM DRAVO_PEC.CARCACA_PESAGEM WHERE UPPER(NOME_TERMINAL) = '%1' AND ")
                                      .arg(e.cliente) +
                                      turno::carcacasDoTurno()));
    }

    static QString primeiraLinha(QProcess &p) { return pasta::primeiraLinha(p); }

    void iniciaServicos(Turno &t) { pasta::iniciaServicos(t.servicos, t.portas, t.arq(QStringLiteral("servicos.log"))); }

    // The demo plant, its services on the shift's ports, `cabecas` more classified heads in lot
    // 101 (classified before lot 102's next head, so the shift's heads are all lot 101's) and
    // `crachas` more badges waiting in lot 201, the second weighing and classification
    // workstations.
    void preparaBanco(Turno &t, int cabecas, int crachas)
    {
        QVERIFY(t.dir.isValid());
        t.banco = t.arq(QStringLiteral("planta.db"));
        QCOMPARE(QProcess::execute(QStringLiteral(DRAVO_HOST), {QStringLiteral("--init"), t.banco, QStringLiteral("--demo")}), 0);
        iniciaServicos(t);
        if (QTest::currentTestFailed())
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("preparo"));
        db.setDatabaseName(t.banco);
        QVERIFY(db.open());
        oracle::setupConnection(db);
        auto exec = [&](const QString &sql) {
            QVariantMap b;
            oracle::execute(db, sql, b);
        };
        db.transaction();
        exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = DECODE(NOME, 'ECOTRACE', 'http://127.0.0.1:%1', "
                            "'REDSOFT', 'http://127.0.0.1:%2', 'http://127.0.0.1:%3')")
                 .arg(t.portas[0])
                 .arg(t.portas[1])
                 .arg(t.portas[2]));
        exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = "
                            "REPLACE(STORED_PROCEDURE, 'http://127.0.0.1:8081', 'http://127.0.0.1:%1')")
                 .arg(t.portas[0]));
        for (int i = 0; i < cabecas; ++i)
            exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                "DATA_ABATE, SEQUENCIA_ABATE, CRACHA, ID_ESPECIE, CLASSIFICADO, DATA_CLASSIFICACAO, "
                                "SEQUENCIA_CLASSIFICACAO, ID_TIPIFICACAO, ID_QUALIDADE, ID_TIPIFICACAO_CARCACA, ID_IDADE) "
                                "VALUES (%1, 1, 101, TRUNC(SYSDATE), %2, '%3', 1, 1, TRUNC(SYSDATE) + 8/24 + (400 + %1 - %6) / 144000, "
                                "%2, %4, %5, 1, 1)")
                     .arg(kRegistroPesagem + i)
                     .arg(5 + i)
                     .arg(5000 + i)
                     .arg(1 + i % 2)
                     .arg(1 + (i / 2) % 2)
                     .arg(kRegistroPesagem));
        exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = %1 WHERE ID_LOTE_ABATE = 101").arg(4 + cabecas));
        for (int i = 0; i < crachas; ++i)
            exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                "DATA_ABATE, SEQUENCIA_ABATE, CRACHA, SEXO, ID_ESPECIE) "
                                "VALUES (%1, 1, 201, TRUNC(SYSDATE), %2, '%3', 'F', 3)")
                     .arg(kRegistroClassificacao + i)
                     .arg(4 + i)
                     .arg(cracha(3 + i)));
        exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = %1 WHERE ID_LOTE_ABATE = 201").arg(3 + crachas));
        // The second workstations: DEMO-PESAGEM's rows under another name, and a classification
        // workstation reading on COM6.
        pasta::cadastraPesagem2(db);
        exec(QStringLiteral("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, "
                            "PORTA_LEITOR, TIPO_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, "
                            "PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR, TERMINAL_DIF, TERMINAL_SEM_PORTA_SERIAL, "
                            "PORTA_IMPRESSORA_1, QTDE_IMPRESSORAS_ESTACAO) VALUES (92, 1, 'DEMO-CLASSIFICACAO-2', "
                            "'COM6', 'S', 9600, 8, 1, 'Nenhum', 'Nenhum', 0, 0, 'LPT1', 1)"));
        QVERIFY(db.commit());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("preparo"));
    }

    // A weighing station's scale: head after head of the plan, each band behind a file of its
    // own ("<nome>-<n>" for band 1, "<nome>-<n>b" for band 2), the scale empty in between; each
    // half stays on the hook until its band is seen stored ("<nome>-<n>-1", "-2").
    static QString roteiroBalanca(const QString &nome, const QList<turno::Cabeca> &cabecas)
    {
        QStringList r{QStringLiteral("every 100"), QStringLiteral("weight 0 x10")};
        for (int i = 0; i < cabecas.size(); ++i)
            r << QStringLiteral("until \"%1-%2\"; weight 0 x20; swing %3 6 x4; weight %3 x10; until \"%1-%2-1\"; weight 0 x8; "
                                "until \"%1-%2b\"; swing %4 6 x4; weight %4 x10; until \"%1-%2-2\"; weight 0 x10")
                     .arg(nome)
                     .arg(i)
                     .arg(cabecas[i].banda1, 0, 'f', 1)
                     .arg(cabecas[i].banda2, 0, 'f', 1);
        r << QStringLiteral("until \"fim\"");
        return r.join(QStringLiteral("; "));
    }

    // A classification station's reader: its badges in order, each once "<nome>-<n>" exists.
    static QString roteiroLeitor(const QString &nome, const QStringList &crachas)
    {
        const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
        QStringList r{QStringLiteral("every 50")};
        for (int i = 0; i < crachas.size(); ++i)
            r << QStringLiteral("until \"%1-%2\"; code \"%3%4\"").arg(nome).arg(i).arg(crachas[i], hoje);
        r << QStringLiteral("until \"fim\"");
        return r.join(QStringLiteral("; "));
    }

    // The device on a pty, and the station's map: its scale or reader, its printers as files
    // (the ticket paper in a folder of its own, so that the folder moved away makes the port
    // fail) and its folders.
    void dispositivoEMapa(Turno &t, Estacao &e, const QString &roteiro)
    {
        e.dispositivo.setWorkingDirectory(t.dir.path());
        e.dispositivo.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), roteiro});
        const QString pty = primeiraLinha(e.dispositivo);
        QVERIFY2(pty.startsWith(QStringLiteral("/dev/")), qPrintable(pty));
        const QString pasta = t.arq(e.nome + QStringLiteral(".d")), papel = t.arq(QStringLiteral("papel-") + e.nome);
        QVERIFY(QDir().mkpath(pasta) && QDir().mkpath(papel));
        QFile f(t.arq(e.nome + QStringLiteral(".ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[serial]\nCOM3=%1\nCOM4=%2/sem-leitor\nCOM5=%1\nCOM6=%1\n[folders]\nworking=%2\ntemp=%2\n"
                               "[printers]\nLPT1=file:%2/lpt1.prn\nLPT2=file:%2/lpt2.prn\nLPT3=file:%3/romaneio.prn\n"
                               "PRN=file:%2/romaneio.pdf\n")
                    .arg(pty, pasta, papel)
                    .toUtf8());
    }

    // The station started; a weighing station lists its lots and the operator opens the first
    // lot's weighing, a classification station opens its reader.
    void iniciaEstacao(Turno &t, Estacao &e)
    {
        const QString erros = e.nome + QStringLiteral(".err");
        const QByteArray pronto = e.classificacao ? QByteArray("leitor serial aberto") : QByteArray("lotes da linha 1");
        const int antes = int(t.le(erros).count(pronto));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DRAVO_IO_MAP"), t.arq(e.nome + QStringLiteral(".ini")));
        env.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("SENHAPAPEL2026"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time hh:mm:ss.zzz} %{category}: %{message}"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.pesagem.info=true\ndravo.classificacao.info=true"));
        env.insert(QStringLiteral("DRAVO_DIALOG_LOG"), t.arq(QStringLiteral("dialogos-%1.log").arg(e.nome)));
        env.insert(QStringLiteral("ClientName"), e.cliente);
        e.host.setProcessEnvironment(env);
        e.host.setStandardErrorFile(t.arq(erros), QIODevice::Append);
        QStringList args{QStringLiteral("--db"), t.banco, QStringLiteral("--control")};
        if (e.classificacao)
            args << QStringLiteral("--station") << QStringLiteral("classificacao");
        e.host.start(QStringLiteral(DRAVO_HOST), args);
        QVERIFY(e.host.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(t.le(erros).count(pronto) > antes || e.host.state() == QProcess::NotRunning, kEspera);
        QVERIFY2(e.host.state() == QProcess::Running, qPrintable(e.nome));
        if (!e.classificacao)
            operador::abrePesagem(e.host, true);
    }

    void derruba(Turno &t, Estacao &e)
    {
        ::kill(pid_t(e.host.processId()), SIGKILL);
        QVERIFY(e.host.waitForFinished(kEspera));
        iniciaEstacao(t, e);
    }

    // A violation found while the shift runs: the shift cannot go on past it.
    void parada(Turno &t, const QString &texto) { t.violacoes << QStringLiteral("estação parada: ") + texto; }

    // One head at the weighing station `e`: both halves hung in turn, each left on the hook
    // until its band is stored, the next hung once the station has read the scale empty.
    // False when the station stopped weighing.
    bool pesaCabeca(Turno &t, Estacao &e, const std::function<void()> &comABanda1Pendurada = {})
    {
        const int antes = 2 * e.proxima;
        const QString n = QStringLiteral("%1-%2").arg(e.nome).arg(e.proxima++);
        t.marca(n);
        if (comABanda1Pendurada)
            comABanda1Pendurada();
        for (const char *banda : {"-1", "-2"}) {
            const int ate = antes + (banda[1] == '2' ? 2 : 1);
            QElapsedTimer limite;
            limite.start();
            while (bandasGravadas(t, e) < ate && limite.elapsed() < kEspera)
                QTest::qWait(200);
            if (bandasGravadas(t, e) < ate) {
                parada(t, QStringLiteral("%1 não gravou a banda %2 da sua cabeça %3 em %4 s").arg(e.cliente, QLatin1String(banda + 1), n)
                                 .arg(kEspera / 1000));
                return false;
            }
            t.marca(n + QLatin1String(banda));
            if (!operador::balancaVazia(e.host)) {
                parada(t, QStringLiteral("%1 não mostrou a balança vazia depois da banda %2 de %3").arg(e.cliente, QLatin1String(banda + 1), n));
                return false;
            }
            if (banda[1] == '1')
                t.marca(n + QStringLiteral("b"));
        }
        t.bandas += 2;
        return true;
    }

    // Each classification station's saves ended (stored, refused, the badge unknown or, once
    // kept, found classified or dismissed).
    static int fins(const Turno &t, const Estacao &e)
    {
        const QByteArray l = t.le(e.nome + QStringLiteral(".err"));
        return int(l.count("classificação gravada:") + l.count("classificação não gravada:") + l.count("crachá guardado já classificado:") +
                   l.count("crachá guardado descartado pelo operador:") +
                   t.le(QStringLiteral("dialogos-%1.log").arg(e.nome)).count("Crachá inexistente ou Já foi Lido"));
    }

    // The badges the station `e` keeps until the database frees, not saved yet (nor found
    // classified by another station).
    static QStringList guardados(const Turno &t, const Estacao &e)
    {
        static const QByteArray guardado = "crachá guardado até o banco de dados liberar: ";
        const QByteArray l = t.le(e.nome + QStringLiteral(".err"));
        QStringList r;
        for (qsizetype i = l.indexOf(guardado); i >= 0; i = l.indexOf(guardado, i + 1)) {
            const QByteArray texto = l.mid(i + guardado.size(), l.indexOf('\n', i) - i - guardado.size()).trimmed();
            if (l.indexOf("classificação gravada: " + texto.left(4), i) < 0 && l.indexOf("guardado já classificado: " + texto, i) < 0 &&
                l.indexOf("guardado descartado pelo operador: " + texto, i) < 0)
                r << QString::fromLatin1(texto);
        }
        return r;
    }

    bool leCracha(Turno &t, const turno::Leitura &l, int &proximo)
    {
        const QString c = cracha(3 + proximo++);
        t.lidos << c;
        QList<Estacao *> quem{&t.classificacao[l.estacao]};
        if (l.ambas)
            quem << &t.classificacao[1 - l.estacao];
        // A badge read while the database is held is kept by the station: its read ends there,
        // its save comes once the database frees.
        QList<int> antes;
        for (Estacao *e : quem)
            antes << fins(t, *e) + int(guardados(t, *e).size());
        for (Estacao *e : quem) {
            t.marca(QStringLiteral("%1-%2").arg(e->nome).arg(e->proxima++));
            if (l.ambas && e == quem[0])
                QTest::qWait(l.atraso); // the same badge at the other station within 150 ms
        }
        for (int i = 0; i < quem.size(); ++i) {
            QElapsedTimer limite;
            limite.start();
            auto terminou = [&] { return fins(t, *quem[i]) + int(guardados(t, *quem[i]).size()) > antes[i]; };
            while (!terminou() && limite.elapsed() < kEspera && quem[i]->host.state() == QProcess::Running)
                QTest::qWait(200);
            if (!terminou()) {
                parada(t, QStringLiteral("%1 não terminou o crachá %2 em %3 s").arg(quem[i]->cliente, c).arg(kEspera / 1000));
                return false;
            }
        }
        return true;
    }

    // The write lock held by another connection for `ms`, while `durante` runs (the line
    // waits meanwhile when it is empty).
    static void trava(Turno &t, int ms, const std::function<void()> &durante = {})
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trava"));
            db.setDatabaseName(t.banco);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
            QElapsedTimer desde;
            desde.start();
            if (durante)
                durante();
            QTest::qWait(int(std::max<qint64>(0, ms - desde.elapsed())));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trava"));
    }

    void confere(Turno &t)
    {
        QList<turno::Violacao> v = turno::invariantesBanco([&](const QString &sql) { return consulta(t.banco, sql); });
        QMap<int, QPair<double, double>> carcacas;
        // The papers of lot 0101, the lot the shift weighs (carcass numbers count per lot).
        for (const QVariantList &c : consulta(t.banco, QStringLiteral("SELECT CARCACA1, PESO1, PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM "
                                                                      "WHERE ID_LOTE_ABATE = 101 AND ") +
                                                             turno::carcacasDoTurno()))
            carcacas.insert(c[0].toInt(), {c[1].toDouble(), c[2].toDouble()});
        QList<QPair<QString, QString>> papeis;
        for (const Estacao &e : t.pesagem)
            papeis << qMakePair(e.nome, QString::fromLatin1(t.le(QStringLiteral("papel-%1/romaneio.prn").arg(e.nome))));
        v << turno::invariantesPapeis(papeis, carcacas);
        QMap<QString, int> gravacoes;
        for (const Estacao &e : t.classificacao) {
            const QByteArray l = t.le(e.nome + QStringLiteral(".err"));
            for (const QString &c : std::as_const(t.lidos))
                gravacoes[c] += int(l.count(QByteArray("classificação gravada: ") + c.toLatin1()));
        }
        QSet<QString> classificados;
        for (const QVariantList &r : consulta(t.banco, QStringLiteral("SELECT CRACHA FROM DRAVO_PEC.REGISTRO_ABATE WHERE "
                                                                      "ID_LOTE_ABATE = 201 AND CLASSIFICADO = 1 AND DATA_ABATE = TRUNC(SYSDATE)")))
            classificados << r[0].toString();
        v << turno::invariantesCrachas(t.lidos, gravacoes, classificados);
        for (const turno::Violacao &x : std::as_const(v))
            t.violacoes << x.invariante + QStringLiteral(":\n    ") + x.linhas.join(QStringLiteral("\n    "));
    }

private Q_SLOTS:
    // The suite's seeds: short shifts on the classes whose faults the stations take today.
    void turno_data()
    {
        QTest::addColumn<quint32>("semente");
        QTest::addColumn<int>("cabecas");
        if (qEnvironmentVariableIsSet("DRAVO_TURNO_SEMENTE")) {
            QTest::newRow("semente dada") << quint32(qEnvironmentVariable("DRAVO_TURNO_SEMENTE").toUInt())
                                          << qEnvironmentVariableIntValue("DRAVO_TURNO_CABECAS");
            return;
        }
        // Between them every class of the suite: 30 a classification station killed, the services
        // down, the ticket port failing and the lock held (9.5 s); 40 weighing stations killed
        // twice and a classification station once; 21 the two weighing stations out of step, a
        // weighing station killed between the bands of a head and twice with its scale empty.
        QTest::newRow("semente 30") << quint32(30) << 10;
        QTest::newRow("semente 40") << quint32(40) << 10;
        QTest::newRow("semente 21") << quint32(21) << 6;
    }

    void turno()
    {
        QFETCH(quint32, semente);
        QFETCH(int, cabecas);
        if (qEnvironmentVariableIsSet("DRAVO_TURNO_SEPARADOS"))
            QSKIP("corre na sua própria entrada do ctest");
        if (cabecas <= 0)
            cabecas = 400;
        const int minutos = qEnvironmentVariableIntValue("DRAVO_TURNO_MINUTOS");
        QStringList ligadas = kClassesDaSuite;
        if (!qEnvironmentVariable("DRAVO_TURNO_CLASSES").isEmpty())
            ligadas = qEnvironmentVariable("DRAVO_TURNO_CLASSES") == QLatin1String("todas")
                          ? turno::classes()
                          : qEnvironmentVariable("DRAVO_TURNO_CLASSES").split(QLatin1Char(','), Qt::SkipEmptyParts);
        const turno::Plano plano = turno::sorteia(semente, cabecas);
        qInfo("turno: semente %u, %d cabeças, classes %s", semente, cabecas, qPrintable(ligadas.join(QLatin1Char(','))));
        for (const turno::Falha &f : plano.falhas)
            qInfo("turno: plano: antes da cabeça %d, %s na estação %d (%d ms)%s", f.cabeca, qPrintable(f.classe), f.estacao, f.ms,
                  ligadas.contains(f.classe) ? "" : " - classe desligada");
        esperaForaDaVirada(minutos > 0 ? minutos * 60 + 600 : 600);

        Turno t;
        // DRAVO_TURNO_PASTA: the shift's folder (database, papers, logs) stays for a look.
        if (qEnvironmentVariableIsSet("DRAVO_TURNO_PASTA")) {
            t.dir.setAutoRemove(false);
            qInfo("turno: pasta %s", qPrintable(t.dir.path()));
        }
        preparaBanco(t, cabecas, int(plano.leituras.size()));
        if (QTest::currentTestFailed())
            return;
        // Each station's part of the plan.
        QList<turno::Cabeca> deCada[2];
        for (const turno::Cabeca &c : plano.cabecas)
            deCada[c.estacao] << c;
        QStringList crachasDe[2];
        for (int i = 0; i < plano.leituras.size(); ++i) {
            const turno::Leitura &l = plano.leituras[i];
            crachasDe[l.estacao] << cracha(3 + i);
            if (l.ambas)
                crachasDe[1 - l.estacao] << cracha(3 + i);
        }
        for (int s = 0; s < 2; ++s) {
            Estacao &p = t.pesagem[s];
            p.nome = QStringLiteral("pesagem%1").arg(s + 1);
            p.cliente = s == 0 ? QStringLiteral("DEMO-PESAGEM") : QStringLiteral("DEMO-PESAGEM2");
            dispositivoEMapa(t, p, roteiroBalanca(p.nome, deCada[s]));
            Estacao &c = t.classificacao[s];
            c.nome = QStringLiteral("classificacao%1").arg(s + 1);
            c.cliente = s == 0 ? QStringLiteral("DEMO-CLASSIFICACAO") : QStringLiteral("DEMO-CLASSIFICACAO-2");
            c.classificacao = true;
            dispositivoEMapa(t, c, roteiroLeitor(c.nome, crachasDe[s]));
        }
        if (QTest::currentTestFailed())
            return;
        for (Estacao *e : {&t.classificacao[0], &t.classificacao[1], &t.pesagem[0], &t.pesagem[1]}) {
            iniciaEstacao(t, *e);
            if (QTest::currentTestFailed())
                return;
        }

        QElapsedTimer relogio;
        relogio.start();
        int proximoCracha = 0, servicosVoltam = -1, pesadas = 0;
        QString ticketFora;
        bool seguir = true;
        for (int i = 0; i < plano.cabecas.size() && seguir; ++i) {
            if (minutos > 0 && relogio.elapsed() > qint64(minutos) * 60000)
                break;
            const turno::Cabeca &cabeca = plano.cabecas[i];
            Estacao &e = t.pesagem[cabeca.estacao];
            std::function<void()> comABanda1;
            if (i == servicosVoltam) {
                iniciaServicos(t);
                servicosVoltam = -1;
            }
            if (!ticketFora.isEmpty()) {
                QVERIFY(QDir().rename(t.arq(ticketFora + QStringLiteral(".fora")), t.arq(ticketFora)));
                ticketFora.clear();
            }
            for (const turno::Falha &f : plano.falhas) {
                if (f.cabeca != i || !ligadas.contains(f.classe))
                    continue;
                // The services come back and the ticket port works again before the next
                // fault of their kind: one at a time.
                if ((f.classe == QLatin1String("servicos") && servicosVoltam >= 0) ||
                    (f.classe == QLatin1String("ticket") && !ticketFora.isEmpty()))
                    continue;
                // Nor the ticket port for the shift's last heads: a line held there waits for a
                // band that never comes.
                if (f.classe == QLatin1String("ticket") && i + 3 >= plano.cabecas.size())
                    continue;
                t.falhas[f.classe] += 1;
                qInfo("turno: cabeça %d (%s): %s na estação %d, %d ms", i, qPrintable(e.cliente), qPrintable(f.classe), f.estacao, f.ms);
                if (f.classe == QLatin1String("derruba-pesagem")) {
                    derruba(t, t.pesagem[f.estacao]);
                } else if (f.classe == QLatin1String("derruba-classificacao")) {
                    derruba(t, t.classificacao[f.estacao]);
                } else if (f.classe == QLatin1String("trava")) {
                    trava(t, f.ms);
                } else if (f.classe == QLatin1String("ticket")) {
                    ticketFora = QStringLiteral("papel-") + e.nome;
                    QVERIFY(QDir().rename(t.arq(ticketFora), t.arq(ticketFora + QStringLiteral(".fora"))));
                } else if (f.classe == QLatin1String("servicos")) {
                    t.servicos.kill();
                    t.servicos.waitForFinished();
                    servicosVoltam = std::min(int(plano.cabecas.size()) - 1, i + 1 + f.ms % 3);
                } else if (f.classe == QLatin1String("trava-na-gravacao")) {
                    comABanda1 = [&t, ms = f.ms] { trava(t, ms); };
                } else if (f.classe == QLatin1String("derruba-entre-bandas")) {
                    // Hit once the band 1 of this head is stored.
                    comABanda1 = [this, &t, &e] {
                        QTRY_VERIFY_WITH_TIMEOUT(bandasGravadas(t, e) >= 2 * e.proxima - 1, kEspera);
                        ::kill(pid_t(e.host.processId()), SIGKILL);
                        QVERIFY(e.host.waitForFinished(kEspera));
                        iniciaEstacao(t, e);
                    };
                } else if (f.classe == QLatin1String("fora-de-passo")) {
                    // The other station weighs its next head at the same time, if it has one.
                    Estacao &outra = t.pesagem[1 - cabeca.estacao];
                    int j = i + 1;
                    while (j < plano.cabecas.size() && plano.cabecas[j].estacao == cabeca.estacao)
                        ++j;
                    if (j < plano.cabecas.size())
                        comABanda1 = [&t, &outra] { t.marca(QStringLiteral("%1-%2").arg(outra.nome).arg(outra.proxima)); };
                } else if (f.classe == QLatin1String("trava-com-cracha")) {
                    // The shift's next badge, read early.
                    trava(t, f.ms, [&] {
                        if (proximoCracha < plano.leituras.size())
                            seguir = leCracha(t, plano.leituras[proximoCracha], proximoCracha);
                    });
                }
                if (QTest::currentTestFailed())
                    return;
            }
            if (!seguir)
                break;
            seguir = pesaCabeca(t, e, comABanda1);
            if (QTest::currentTestFailed())
                return;
            ++pesadas;
            while (seguir && proximoCracha < plano.leituras.size() && plano.leituras[proximoCracha].depoisDaCabeca <= i)
                seguir = leCracha(t, plano.leituras[proximoCracha], proximoCracha);
        }
        if (!ticketFora.isEmpty())
            QVERIFY(QDir().rename(t.arq(ticketFora + QStringLiteral(".fora")), t.arq(ticketFora)));
        if (servicosVoltam >= 0)
            iniciaServicos(t);
        // The badges kept while the database was held, saved now that it is free.
        QElapsedTimer livre;
        livre.start();
        while (t.violacoes.isEmpty() && livre.elapsed() < kEspera && !(guardados(t, t.classificacao[0]) + guardados(t, t.classificacao[1])).isEmpty())
            QTest::qWait(200);
        // The end of the shift: each weighing station closes its weighing (and totals the lot),
        // printing the rows it holds.
        for (Estacao &e : t.pesagem) {
            if (!t.violacoes.isEmpty())
                break;
            e.host.write("close\n");
            if (!operador::rotuloSome(e.host, QStringLiteral("rótulo: PanelCarcaca1="), kEspera))
                parada(t, QStringLiteral("%1 não fechou a pesagem").arg(e.cliente));
        }
        QElapsedTimer ultima;
        ultima.start();
        while (t.violacoes.isEmpty() && ultima.elapsed() < 30000 &&
               valor(t.banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ") + turno::carcacasDoTurno() +
                                  QStringLiteral(" AND NVL(IMPRESSO, 0) <> 1")) != 0)
            QTest::qWait(500);
        confere(t);
        QStringList porClasse;
        for (auto it = t.falhas.cbegin(); it != t.falhas.cend(); ++it)
            porClasse << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("turno: semente %u: %d cabeças pesadas, %d bandas, %d crachás, falhas: %s; %d violações, %lld s", semente, pesadas,
              t.bandas, int(t.lidos.size()), qPrintable(porClasse.join(QStringLiteral(", "))), int(t.violacoes.size()),
              static_cast<long long>(relogio.elapsed() / 1000));
        for (const QString &v : std::as_const(t.violacoes))
            qWarning("violação: %s", qPrintable(v));
        QVERIFY2(t.violacoes.isEmpty(), qPrintable(QStringLiteral("semente %1: %2 violações").arg(semente).arg(t.violacoes.size())));
    }
};

QTEST_MAIN(TstSimuladorTurno)
#include "tst_simulador_turno.moc"
