// The weighing library driven the way the plant's host drives it: a real dlopen of the
// built library by dravo-host, in a process of its own.

#include "OperadorHost.h"
#include "labels/CupsPrivado.h"
#include "platform/oracle/Oracle.h"
#include "support/ViradaDoDia.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>
#include <functional>

namespace {

// The ports map of a weighing run: the scale on `dispositivo` as COM3, no badge reader on COM4,
// the work folders in `pasta`, then the "[printers]" lines `impressoras` (none when empty).
bool escreveMapa(const QString &mapa, const QString &dispositivo, const QString &pasta,
                 const QString &impressoras = {})
{
    QFile f(mapa);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString texto = QString("[serial]\nCOM3=%1\nCOM4=%2/sem-leitor\n[folders]\nworking=%2\ntemp=%2\n").arg(dispositivo, pasta);
    if (!impressoras.isEmpty())
        texto += "[printers]\n" + impressoras;
    return f.write(texto.toUtf8()) == texto.toUtf8().size();
}

// Makes `caminho` (a file or a folder) refuse writes until destroyed: the immutable attribute
// as root, whom permission bits do not stop, the permission bits otherwise. `erro` says why it
// could not.
struct SomenteLeitura {
    QString caminho;
    QString erro;
    bool imutavel = ::geteuid() == 0;
    explicit SomenteLeitura(const QString &c) : caminho(c)
    {
        if (caminho.isEmpty())
            return;
        if (!imutavel) {
            if (!QFile::setPermissions(caminho, QFile::permissions(caminho) &
                                                    ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther)))
                erro = "chmod";
            return;
        }
        QProcess p;
        p.start("chattr", {"+i", caminho});
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            erro = "chattr +i: " + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    }
    ~SomenteLeitura()
    {
        if (caminho.isEmpty() || !erro.isEmpty())
            return;
        if (!imutavel) {
            QFile::setPermissions(caminho, QFile::permissions(caminho) | QFile::WriteOwner | QFile::WriteUser);
            return;
        }
        QProcess p;
        p.start("chattr", {"-i", caminho});
        p.waitForFinished(30000);
    }
};

} // namespace

class TstHost : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString banco;

    struct Execucao {
        int codigo = -1;
        QString saida, erros, dialogos;
    };

    // `semTela`: no display at all; `xvfb`: under a virtual X display when xvfb-run is there
    // (real window painting).
    Execucao roda(const QStringList &args, const QMap<QString, QString> &env = {}, bool semTela = false,
                  bool xvfb = false)
    {
        return rodaControlada(args, env, {}, semTela, xvfb);
    }

    // With `operador`, the host reads commands (--control) that it writes as it sees what the
    // station did; the run ends when the station is closed by those commands.
    Execucao rodaControlada(QStringList args, const QMap<QString, QString> &env,
                            const std::function<void(QProcess &)> &operador, bool semTela = false, bool xvfb = false)
    {
        if (operador)
            args << "--control";
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        const QString xvfbRun = xvfb ? QStandardPaths::findExecutable("xvfb-run") : QString();
        e.insert("QT_QPA_PLATFORM", xvfbRun.isEmpty() ? "offscreen" : "xcb");
        if (semTela)
            for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                e.remove(v);
        e.insert("QT_LOGGING_RULES", "dravo.pesagem.info=true");
        const QString log = dir.filePath("dialogos.log");
        QFile::remove(log);
        e.insert("DRAVO_DIALOG_LOG", log);
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
        if (xvfbRun.isEmpty())
            p.start(DRAVO_HOST, args);
        else
            p.start(xvfbRun, QStringList{"-a", "-s", "-screen 0 1280x800x24", DRAVO_HOST} + args);
        QString saida;
        if (operador) {
            p.waitForStarted();
            operador(p);
            saida = QString::fromUtf8(p.readAllStandardOutput());
        }
        if (!p.waitForFinished(120000))
            p.kill();
        Execucao r;
        r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.saida = saida + QString::fromUtf8(p.readAllStandardOutput());
        r.erros = QString::fromUtf8(p.readAllStandardError());
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            r.dialogos = QString::fromUtf8(f.readAll());
        return r;
    }

    // DATA_FIM of lot 101 in the database file `db`; `limpa` clears it first.
    static QVariant dataFim(const QString &db, bool limpa = false)
    {
        QVariant v;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "data_fim");
            c.setDatabaseName(db);
            c.open();
            QSqlQuery q(c);
            if (limpa)
                q.exec("UPDATE \"DRAVO_PEC.LOTE_ABATE\" SET DATA_FIM = NULL, TOTALIZACAO_IMPRESSA = 0, "
                       "ESTACAO_TOTALIZACAO = NULL WHERE ID_LOTE_ABATE = 101");
            if (q.exec("SELECT DATA_FIM FROM \"DRAVO_PEC.LOTE_ABATE\" WHERE ID_LOTE_ABATE = 101") && q.next())
                v = q.value(0);
        }
        QSqlDatabase::removeDatabase("data_fim");
        return v;
    }

    // The first column of the first row of the station's SQL `sql` on the database file `db`
    // (-1 when there is none).
    static double valorEm(const QString &db, const QString &sql)
    {
        double v = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "valor-em");
            c.setDatabaseName(db);
            c.open();
            oracle::setupConnection(c);
            QVariantMap b;
            QSqlQuery q = oracle::execute(c, sql, b);
            if (q.next())
                v = q.value(0).toDouble();
        }
        QSqlDatabase::removeDatabase("valor-em");
        return v;
    }

    // The width of a PNG picture from its header; -1 when the file is not one.
    static int larguraPng(const QString &arquivo)
    {
        QFile png(arquivo);
        if (!png.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray c = png.read(24);
        if (c.size() < 24 || !c.startsWith("\x89PNG"))
            return -1;
        return int((quint32(uchar(c[16])) << 24) | (quint32(uchar(c[17])) << 16) | (quint32(uchar(c[18])) << 8) |
                   quint32(uchar(c[19])));
    }

    static QString lido(const QString &arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The demo day is read back by date until the last function.
        esperaForaDaVirada(300);
        banco = dir.filePath("planta.db");
        const Execucao r = roda({"--init", banco, "--demo"});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
    }

    void errosDeUso_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem banco") << QStringList{} << "--db";
        QTest::newRow("banco inexistente") << QStringList{"--db", "/nao/existe.db"} << "banco de dados não encontrado";
        QTest::newRow("biblioteca inexistente") << QStringList{"--db", "@", "--library", "/nao/libX.so"} << "biblioteca não encontrada";
        QTest::newRow("argumento solto") << QStringList{"--db", "@", "extra"} << "argumento desconhecido";
        QTest::newRow("init existente") << QStringList{"--init", "@"} << "já existe";
    }
    void errosDeUso()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        args.replaceInStrings("@", banco);
        const Execucao r = roda(args);
        QVERIFY(r.codigo != 0);
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    }

    // Help, usage errors and --init need no display.
    void semTela_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("erros");
        QTest::newRow("ajuda") << QStringList{"--help"} << 0 << "--auto-close <MS>" << "";
        QTest::newRow("ajuda em português") << QStringList{"--help"} << 0 << "Opções:" << "";
        QTest::newRow("opcao desconhecida") << QStringList{"--nada"} << 2 << "" << "nada";
        QTest::newRow("auto-close sem numero") << QStringList{"--db", "@", "--auto-close", "x"} << 2 << ""
                                               << "--auto-close espera um número de milissegundos";
        QTest::newRow("sem banco") << QStringList{} << 2 << "" << "--db";
        QTest::newRow("init") << QStringList{"--init", "@novo"} << 0 << "banco de dados criado" << "";
    }
    void semTela()
    {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, saida);
        QFETCH(QString, erros);
        args.replaceInStrings("@novo", dir.filePath("sem-tela.db"));
        args.replaceInStrings("@", banco);
        const Execucao r = roda(args, {}, true);
        QVERIFY2(r.codigo == codigo, qPrintable(r.erros));
        QVERIFY2(r.saida.contains(saida), qPrintable(r.saida));
        QVERIFY2(r.erros.contains(erros), qPrintable(r.erros));
        // Qt's own words reach the operator in Portuguese too.
        for (const char *ingles : {"Usage:", "Options:", "Displays", "Unknown option"})
            QVERIFY2(!r.saida.contains(ingles) && !r.erros.contains(ingles), qPrintable(r.saida + r.erros));
    }

    // Counting starts when the station's window is shown: even 0 shows it, then closes it.
    void autoCloseZero_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("modal") << true;
        QTest::newRow("nao modal") << false;
    }
    void autoCloseZero()
    {
        QFETCH(bool, modal);
        QStringList args{"--db", banco, "--auto-close", "0", "--print-windows"};
        if (!modal)
            args << "--non-modal";
        const Execucao r = roda(args);
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.saida.contains("janela: Pesagem da Carcaça"), qPrintable(r.saida));
        QVERIFY(r.erros.contains("LibExit: objetos liberados"));
    }

    // The rows the host writes on its connection reach the station through that connection (the
    // extra row among them). The rows are private to that connection, so another process can
    // count none of them: that they are consumed there, and seen by no other connection, is
    // checked where the host's connection is at hand (tst_duas_bibliotecas).
    void parametrosDeSessao_data()
    {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<int>("ativo");
        QTest::newRow("ingles") << "3" << 3;
        QTest::newRow("texto") << "abc" << 1;
    }
    void parametrosDeSessao()
    {
        QFETCH(QString, idioma);
        QFETCH(int, ativo);
        const Execucao r = roda({"--db", banco, "--language", idioma, "--session-row", "*BDE*A*BDE*B=v",
                                 "--auto-close", "200"});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.erros.contains("parametros SERVER NAME,USER NAME,LANGUAGE,DEFAULT COMPANY,AB"), qPrintable(r.erros));
        QVERIFY2(r.erros.contains(QString("idioma %1").arg(ativo)), qPrintable(r.erros));
        QVERIFY(r.erros.contains("LibExit: objetos liberados"));
    }

    void relogio_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("mostra");
        QTest::newRow("2h59 adiantado") << (2 * 3600 + 59 * 60) << true << true;
        QTest::newRow("2h59 atrasado") << -(2 * 3600 + 59 * 60) << true << true;
        QTest::newRow("3h01 adiantado") << (3 * 3600 + 60) << true << false;
        QTest::newRow("3h01 atrasado") << -(3 * 3600 + 60) << true << false;
        QTest::newRow("um dia, nao modal") << 86400 << false << true;
    }
    void relogio()
    {
        QFETCH(int, segundos);
        QFETCH(bool, modal);
        QFETCH(bool, mostra);
        QStringList args{"--db", banco, "--auto-close", "300", "--print-windows"};
        if (!modal)
            args << "--non-modal";
        const Execucao r = roda(args, {{"DRAVO_DB_CLOCK_OFFSET", QString::number(segundos)}});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QCOMPARE(r.saida.contains("janela: Pesagem da Carcaça"), mostra);
        QCOMPARE(r.dialogos.contains("Data/hora do servidor é muito diferente do computador local."), !mostra);
    }

    // The station window opens on today's lots of the first line of the demo day.
    void listaLotesDoDia()
    {
        const Execucao r = roda({"--db", banco, "--auto-close", "1500", "--print-windows"},
                                {{"ClientName", "DEMO-PESAGEM"}});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY(r.saida.contains("janela: Pesagem da Carcaça"));
        const QString hoje = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY2(r.erros.contains("lotes da linha 1 em " + hoje + " : 0101,0102,0103,0104,0105"), qPrintable(r.erros));
        QVERIFY2(r.dialogos.isEmpty(), qPrintable(r.dialogos));
    }

    void somenteAsExportacoes_data()
    {
        QTest::addColumn<QString>("biblioteca");
        QTest::addColumn<QStringList>("exportacoes");
        QTest::newRow("pesagem") << PATCH_PESAGEM << QStringList{"DBSync", "Ex_F_PesagemAbate", "LibExit"};
        QTest::newRow("classificacao") << PATCH_CLASSIFICACAO
                                       << QStringList{"DBSyncXE", "Ex_F_ClassificacaoFinal", "LibExit", "SetEmpresa"};
    }

    // The operator opens the first lot's weighing form from the list and opens the weighing:
    // the simulated scale's weight is on the form (and in the screenshot).
    void pesagemComBalancaSimulada()
    {
        QProcess sim;
        sim.start(SCALE_SIM, {"--pty", "--every", "50", "weight 0 x5; weight 245.6 x2000"});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith("/dev/"), qPrintable(dispositivo));
        const QString mapa = dir.filePath("dravo-io.ini");
        QVERIFY(escreveMapa(mapa, dispositivo, dir.path(),
                            QString("LPT3=file:%1/romaneio.prn\nPRN=file:%1/romaneio.pdf\n").arg(dir.path())));
        const QString tela = dir.filePath("pesagem.png");
        bool pesoNaTela = false;
        const Execucao r = rodaControlada({"--db", banco, "--screenshot", tela, "--print-windows", "--print-labels"},
                                          {{"ClientName", "DEMO-PESAGEM"}, {"DRAVO_IO_MAP", mapa}},
                                          [&](QProcess &p) {
                                              operador::abrePesagem(p, false);
                                              pesoNaTela = operador::rotuloAparece(p, "rótulo: Label8=0245.6");
                                              p.write("close\nclose\n");
                                          },
                                          false, true);
        QVERIFY2(pesoNaTela, qPrintable(r.saida + r.erros));
        sim.kill();
        sim.waitForFinished();
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.saida.contains("janela: Detalhes da Pesagem da Carcaça"), qPrintable(r.saida));
        QVERIFY2(r.saida.contains("rótulo: Label8=0245.6"), qPrintable(r.saida + r.erros));
        QVERIFY2(r.saida.contains("rótulo: Label22=0243.6"), qPrintable(r.saida));
        QVERIFY2(r.saida.contains("rótulo: LabelFatorDeducao=Fator: −2.0 kg"), qPrintable(r.saida));
        // The demo operator prints tickets: closing the open lot asks for its totals.
        QVERIFY2(r.dialogos.trimmed() == "confirmation\tConfirmação\tDeseja Totalizar o Lote?", qPrintable(r.dialogos));
        QVERIFY2(!r.saida.contains("rótulo: LabelStatusBalanca"), qPrintable(r.saida)); // the port opened
        // The ticket port of the demo ("LAYOUT_A": no text header): the lot totals.
        QFile ticket(dir.filePath("romaneio.prn"));
        QVERIFY(ticket.open(QIODevice::ReadOnly));
        const QByteArray texto = ticket.readAll();
        QVERIFY2(texto.contains("TOTALIZACAO DE LOTE"), texto.constData());
        const int largura = larguraPng(tela);
        QVERIFY2(largura > 400, qPrintable(QString::number(largura)));
    }

    // An operator answers the station's question box by hand (--control answer) and takes a
    // picture of it (screenshot): closing the open weighing asks for the lot totals; yes
    // closes the lot and prints them, no leaves both.
    void perguntaRespondida_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("totaliza");
        QTest::newRow("sim") << "yes" << true;
        QTest::newRow("não") << "no" << false;
    }
    void perguntaRespondida()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, totaliza);
        QTemporaryDir pasta;
        const QString db = pasta.filePath("planta.db");
        QVERIFY(QFile::copy(banco, db));
        dataFim(db, true); // earlier runs on the shared database may have totalised the lot (and printed its totals)
        QProcess sim;
        sim.start(SCALE_SIM, {"--pty", "--every", "50", "weight 0 x2000"});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        const QString mapa = pasta.filePath("dravo-io.ini");
        QVERIFY(escreveMapa(mapa, dispositivo, pasta.path(), QString("LPT3=file:%1/romaneio.prn\n").arg(pasta.path())));
        const QString foto = pasta.filePath("pergunta.png");
        bool perguntou = false;
        QByteArray imagem;
        const Execucao r = rodaControlada({"--db", db},
                                          {{"ClientName", "DEMO-PESAGEM"}, {"DRAVO_IO_MAP", mapa}, {"DRAVO_DIALOG_LOG", ""}},
                                          [&](QProcess &p) {
                                              operador::abrePesagem(p, false);
                                              p.write("close\n");
                                              perguntou = operador::rotuloAparece(p, "=Deseja Totalizar o Lote?");
                                              p.write(("screenshot " + foto + "\n").toUtf8());
                                              QTRY_VERIFY_WITH_TIMEOUT((p.waitForReadyRead(200), imagem += p.readAllStandardOutput(),
                                                                        imagem.contains("imagem: ")),
                                                                       60000);
                                              p.write(("answer " + resposta + "\nclose\n").toUtf8());
                                          });
        sim.kill();
        sim.waitForFinished();
        QVERIFY2(perguntou, qPrintable(r.saida + r.erros));
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.dialogos.isEmpty(), qPrintable(r.dialogos));
        const int largura = larguraPng(foto);
        QVERIFY2(largura > 0 && largura < 700, qPrintable(QString::number(largura))); // the box, not the form
        QCOMPARE(lido(pasta.filePath("romaneio.prn")).contains("TOTALIZACAO DE LOTE"), totaliza);
        QCOMPARE(!dataFim(db).isNull(), totaliza);
    }

    // The demo workstation weighs a carcass of the demo lot with the simulated scale on a pty:
    // the operator opens the lot, opens the weighing and clicks into the band-1 weight. The
    // carcass label the demo prints at completion reaches LPT1, mapped to a file or to a raw
    // queue of a CUPS scheduler of the test's own, byte for byte.
    void etiquetaDaPesagem_data()
    {
        QTest::addColumn<bool>("cups");
        QTest::newRow("arquivo") << false;
        QTest::newRow("fila CUPS") << true;
    }
    void etiquetaDaPesagem()
    {
        QFETCH(bool, cups);
        QTemporaryDir pasta;
        const QString db = pasta.filePath("planta.db");
        QVERIFY(QFile::copy(banco, db));
        std::unique_ptr<CupsPrivado> cupsd;
        std::unique_ptr<Impressora> impressora;
        QString lpt1 = "file:" + pasta.filePath("lpt1.prn");
        if (cups) {
            cupsd = std::make_unique<CupsPrivado>();
            if (!cupsd->ok())
                QSKIP(qPrintable("CUPS de teste indisponível: " + cupsd->erro()));
            impressora = std::make_unique<Impressora>();
            QString saida;
            QVERIFY2(cupsd->fila("Etiquetas_Teste", impressora->servidor.serverPort(), &saida), qPrintable(saida));
            lpt1 = "cups:Etiquetas_Teste";
        }
        // Carcass after carcass until the station is closed: two halves, each settling on the hook.
        QProcess sim;
        sim.start(SCALE_SIM, {"--pty", "--every", "50",
                              "weight 0 x40; weight 120.4 x30; weight 0 x30; weight 118.6 x30; loop"});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith("/dev/"), qPrintable(dispositivo));
        const QString mapa = pasta.filePath("dravo-io.ini");
        QVERIFY(escreveMapa(mapa, dispositivo, pasta.path(),
                            QString("LPT1=%1\nLPT3=file:%2/romaneio.prn\n").arg(lpt1, pasta.path())));
        QProcess host;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("ClientName", "DEMO-PESAGEM");
        e.insert("DRAVO_IO_MAP", mapa);
        e.insert("DRAVO_DIALOG_LOG", pasta.filePath("dialogos.log"));
        host.setProcessEnvironment(e);
        host.start(DRAVO_HOST, {"--db", db, "--control"});
        QVERIFY(host.waitForStarted());
        operador::abrePesagem(host, true);
        // Both halves weighed net of the demo's 2 kg factor, whichever half came first.
        const QByteArray esperada = "LOTE 0101CARCACA 0001PESO    235,0   kgABATE " +
                                    QDate::currentDate().toString("dd/MM/yyyy").toLatin1() + "\r\n";
        auto impressa = [&] {
            if (cups)
                return impressora->trabalhos.value(0);
            QFile f(pasta.filePath("lpt1.prn"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!impressa().isEmpty() || host.state() == QProcess::NotRunning, 90000);
        host.kill();
        host.waitForFinished();
        sim.kill();
        sim.waitForFinished();
        QFile dialogos(pasta.filePath("dialogos.log"));
        QCOMPARE(dialogos.open(QIODevice::ReadOnly) ? QString::fromUtf8(dialogos.readAll()) : QString(), QString());
        QCOMPARE(impressa(), esperada);
    }

    // A band weighed through the host with the demo's outside services played by servicos-sim:
    // the services receive the band's calls, the integration log holds them, and the host
    // still exits cleanly after unloading a station that used the network.
    void pesagemComServicos()
    {
        const QString banco2 = dir.filePath("servicos.db");
        QVERIFY(roda({"--init", banco2, "--demo"}).codigo == 0);
        // The services take free ports themselves: a port chosen here could be another test's
        // by the time they start.
        const QString recebidas = dir.filePath("servicos.log");
        QProcess servicos;
        servicos.start(SERVICOS_SIM, {"--ecotrace", "0", "--redsoft", "0", "--talvoren", "0", "--saida", recebidas});
        QVERIFY(servicos.waitForReadyRead(5000));
        const QList<QByteArray> pronto = servicos.readLine().trimmed().split(' ');
        QCOMPARE(pronto.size(), 4);
        QCOMPARE(pronto[0], QByteArray("pronto"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "servicos");
            db.setDatabaseName(banco2);
            QVERIFY(db.open());
            oracle::setupConnection(db);
            QVariantMap b{{"ECO", QString("http://127.0.0.1:%1").arg(QString::fromLatin1(pronto[1]))},
                          {"RED", QString("http://127.0.0.1:%1").arg(QString::fromLatin1(pronto[2]))}};
            oracle::execute(db, "UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = DECODE(NOME, 'ECOTRACE', :ECO, :RED) "
                                "WHERE NOME IN ('ECOTRACE', 'REDSOFT')", b);
            oracle::execute(db, "UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = "
                                "REPLACE(STORED_PROCEDURE, 'http://127.0.0.1:8081', :ECO) WHERE ID_INTEGRACAO_API = 1", b);
        }
        QSqlDatabase::removeDatabase("servicos");
        QProcess sim;
        // Half carcasses on and off the scale every two seconds.
        sim.start(SCALE_SIM, {"--pty", "--every", "50", "weight 0 x40; weight 245.6 x40; loop"});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        const QString mapa = dir.filePath("dravo-io-servicos.ini");
        QVERIFY(escreveMapa(mapa, dispositivo, dir.path()));
        const Execucao r = rodaControlada({"--db", banco2}, {{"ClientName", "DEMO-PESAGEM"}, {"DRAVO_IO_MAP", mapa}},
                                          [&](QProcess &p) {
                                              operador::abrePesagem(p, true);
                                              // until both halves of a carcass reached the services
                                              QTRY_VERIFY_WITH_TIMEOUT(lido(recebidas).count("=== REDSOFT PUT") >= 2 ||
                                                                           p.state() != QProcess::Running,
                                                                       120000);
                                              p.write("close\nclose\n");
                                          },
                                          false, true);
        sim.kill();
        sim.waitForFinished();
        servicos.kill();
        servicos.waitForFinished();
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QFile f(recebidas);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString vistas = QString::fromUtf8(f.readAll());
        QVERIFY2(vistas.contains("=== ECOTRACE POST /Ecotrace/AtualizaPeso"), qPrintable(vistas + r.saida + r.erros + r.dialogos));
        QVERIFY2(vistas.contains("=== REDSOFT PUT /redsoft/carcacas/peso/"), qPrintable(vistas));
        QVERIFY2(vistas.contains("{\"weight\":243.6}"), qPrintable(vistas));
        QStringList log;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "servicos");
            db.setDatabaseName(banco2);
            QVERIFY(db.open());
            oracle::setupConnection(db);
            QVariantMap b;
            QSqlQuery q = oracle::execute(db, "SELECT ID_INTEGRACAO_RECURSO || ' ' || SITUACAO FROM DRAVO_MAT.INTEGRACAO_LOG "
                                              "ORDER BY ID_INTEGRACAO_LOG", b);
            while (q.next())
                log << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("servicos");
        QVERIFY2(log.contains("101 Executada") && log.contains("201 Executada") && log.contains("202 Executada"),
                 qPrintable(log.join(", ")));
    }

    // The demo day weighed in slaughter sequence: the four classified heads of lot 101, then
    // the station follows the next classified record into lot 102 and weighs it there; the lot
    // totals on screen are the database's.
    void pesagemEmSequencia()
    {
        // The scale waits with nothing on it until the operator is in the band-1 weight, and
        // again, empty, until the station has changed to lot 102 before the fifth head.
        const QString pronto = dir.filePath("sequencia-pronto"), lote102 = dir.filePath("sequencia-102");
        // Each half hangs until the test has seen its band stored, however slow the machine.
        auto gravada = [this](int cabeca, int banda) { return dir.filePath(QString("sequencia-%1-%2").arg(cabeca).arg(banda)); };
        QFile::remove(pronto);
        QFile::remove(lote102);
        QStringList roteiro{QString("weight 0 x1; until \"%1\"").arg(pronto)};
        for (int i = 0; i < 5; ++i) {
            QFile::remove(gravada(i, 1));
            QFile::remove(gravada(i, 2));
            if (i == 4)
                roteiro << QString("weight 0 x20; until \"%1\"").arg(lote102);
            roteiro << QString("weight 0 x20; weight %1 x80; until \"%2\"; weight 0 x40; weight %3 x80; until \"%4\"")
                           .arg(100 + 2 * i)
                           .arg(gravada(i, 1))
                           .arg(120 + 2 * i)
                           .arg(gravada(i, 2));
        }
        roteiro << "weight 0 x3000";
        QProcess sim;
        sim.start(SCALE_SIM, {"--pty", "--every", "10", roteiro.join("; ")});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith("/dev/"), qPrintable(dispositivo));
        const QString mapa = dir.filePath("dravo-io.ini");
        // The demo's classified records print labels when weighed: on a file here.
        QVERIFY(escreveMapa(mapa, dispositivo, dir.path(), QString("LPT1=file:%1/etiqueta.prn\n").arg(dir.path())));
        // Without tickets, as the other sequence tests: the demo operator's catch-up and
        // romaneio at the lot change are not what this test is about.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sem-tickets");
            db.setDatabaseName(banco);
            QVERIFY(db.open());
            oracle::setupConnection(db);
            QVariantMap b;
            oracle::execute(db, "UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0", b);
            db.close();
        }
        QSqlDatabase::removeDatabase("sem-tickets");
        auto conta = [this](const QString &sql) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conta");
            db.setDatabaseName(banco);
            db.open();
            oracle::setupConnection(db);
            QVariantMap b;
            QSqlQuery q = oracle::execute(db, sql, b);
            const double v = q.next() ? q.value(0).toDouble() : -1;
            q = QSqlQuery();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("conta");
            return v;
        };
        const QString bandas = "SELECT NVL(SUM(SIGN(NVL(PESO1, 0)) + SIGN(NVL(PESO2, 0))), 0) FROM DRAVO_PEC.CARCACA_PESAGEM";
        const double antes = conta(bandas);
        const Execucao r = rodaControlada({"--db", banco, "--print-labels"}, {{"ClientName", "DEMO-PESAGEM"}, {"DRAVO_IO_MAP", mapa}},
                                          [&](QProcess &p) {
                                              operador::abrePesagem(p, true);
                                              QFile(pronto).open(QIODevice::WriteOnly);
                                              // Each half leaves once its band is in.
                                              auto cabeca = [&](int i) {
                                                  for (int banda = 1; banda <= 2; ++banda) {
                                                      QTRY_VERIFY_WITH_TIMEOUT(conta(bandas) == antes + 2 * i + banda ||
                                                                                   p.state() != QProcess::Running,
                                                                               120000);
                                                      QFile(gravada(i, banda)).open(QIODevice::WriteOnly);
                                                  }
                                              };
                                              for (int i = 0; i < 4; ++i)
                                                  cabeca(i);
                                              QTRY_VERIFY_WITH_TIMEOUT(conta("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM "
                                                                             "WHERE ID_LOTE_ABATE = 101 AND PESO2 > 0") == 4,
                                                                       120000);
                                              QVERIFY(operador::rotuloAparece(p, "rótulo: LabelNumeroLote=0102"));
                                              QFile(lote102).open(QIODevice::WriteOnly);
                                              cabeca(4);
                                              QTRY_VERIFY_WITH_TIMEOUT(conta("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM "
                                                                             "WHERE ID_LOTE_ABATE = 102 AND PESO2 > 0") == 3 ||
                                                                           p.state() != QProcess::Running,
                                                                       120000);
                                              // the totals on screen follow the last band's commit
                                              operador::rotuloAparece(p, "Restantes: 1");
                                              p.write("close\nclose\n");
                                          });
        sim.kill();
        sim.waitForFinished();
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QCOMPARE(conta("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO2 > 0"), 4.0);
        QCOMPARE(conta("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101 AND ID_CARCACA_PESAGEM IS NULL"), 0.0);
        // Lot 102: its two carcasses of the demo and the one weighed after the lot change.
        const double pesadas = conta("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 102 AND PESO2 > 0");
        QCOMPARE(pesadas, 3.0);
        QCOMPARE(conta("SELECT C.PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PEC.REGISTRO_ABATE R "
                       " WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM AND R.ID_REGISTRO_ABATE = 1203"),
                 106.0); // the fifth head, net of the demo's 2 kg factor
        QVERIFY2(r.saida.contains("rótulo: LabelNumeroLote=0102"), qPrintable(r.saida));
        const QString total = QString::number(
            conta("SELECT SUM(PESO1 + PESO2) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 102"), 'f', 1);
        QVERIFY2(r.saida.contains("Pesadas: 3\n"), qPrintable(r.saida));
        QVERIFY2(r.saida.contains("Restantes: 1\n"), qPrintable(r.saida));
        QVERIFY2(r.saida.contains("Total Peso: " + total), qPrintable(r.saida));
    }

    // The station killed (SIGKILL) once band 1 of a carcass is committed, and started again:
    // it takes the carcass up on its band 2, which it weighs from a fresh reading; band 1 is
    // neither refused nor stored twice.
    void reiniciadaEntreAsBandas()
    {
        const QString banco3 = dir.filePath("reinicio.db");
        QVERIFY(roda({"--init", banco3, "--demo"}).codigo == 0);
        auto conta = [&banco3](const QString &sql) { return valorEm(banco3, sql); };
        conta("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0");
        // The scale: empty until the operator is in the band-1 weight, a half of 150 kg until
        // the station is killed, empty until it is weighing again, then a half of 160 kg.
        const QString pronto = dir.filePath("reinicio-pronto"), morta = dir.filePath("reinicio-morta"),
                      reaberta = dir.filePath("reinicio-reaberta");
        const QString roteiro = QString("weight 0 x1; until \"%1\"; weight 0 x20; weight 150 x1; until \"%2\"; "
                                        "weight 0 x1; until \"%3\"; weight 0 x20; weight 160 x100000")
                                    .arg(pronto, morta, reaberta);
        QProcess sim;
        sim.start(SCALE_SIM, {"--pty", "--every", "20", roteiro});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith("/dev/"), qPrintable(dispositivo));
        const QString mapa = dir.filePath("dravo-io-reinicio.ini");
        QVERIFY(escreveMapa(mapa, dispositivo, dir.path(), QString("LPT1=file:%1/etiqueta-reinicio.prn\n").arg(dir.path())));
        const QMap<QString, QString> env{{"ClientName", "DEMO-PESAGEM"}, {"DRAVO_IO_MAP", mapa}};
        const QString banda1 = "SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO1 = 148 "
                               "AND NVL(PESO2, 0) = 0";
        const Execucao primeira = rodaControlada({"--db", banco3}, env, [&](QProcess &p) {
            operador::abrePesagem(p, true);
            QFile(pronto).open(QIODevice::WriteOnly);
            QTRY_VERIFY_WITH_TIMEOUT(conta(banda1) == 1 || p.state() != QProcess::Running, 120000);
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(30000);
        });
        QCOMPARE(conta(banda1), 1.0);
        QCOMPARE(primeira.codigo, -1);
        const double id = conta("SELECT MAX(ID_CARCACA_PESAGEM) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101");
        const QString banda2 = QString("SELECT PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = %1").arg(id);
        QFile(morta).open(QIODevice::WriteOnly);
        const Execucao segunda = rodaControlada({"--db", banco3}, env, [&](QProcess &p) {
            operador::abrePesagem(p, true);
            QFile(reaberta).open(QIODevice::WriteOnly);
            QTRY_VERIFY_WITH_TIMEOUT(conta(banda2) > 0 || p.state() != QProcess::Running, 120000);
            p.write("close\nclose\n");
        });
        sim.kill();
        sim.waitForFinished();
        QVERIFY2(segunda.codigo == 0, qPrintable(segunda.erros));
        QCOMPARE(conta(banda2), 158.0);
        QCOMPARE(conta(QString("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = %1").arg(id)), 148.0);
        QVERIFY2(!segunda.dialogos.contains("Problemas ao registrar"), qPrintable(segunda.dialogos));
        // Band 1 stored once: one scale-log row of it.
        QCOMPARE(conta(QString("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = %1 "
                               "AND BANDA = 1").arg(id)),
                 1.0);
    }

    void somenteAsExportacoes()
    {
        QFETCH(QString, biblioteca);
        QFETCH(QStringList, exportacoes);
        QProcess nm;
        nm.start("nm", {"-D", "--defined-only", biblioteca});
        QVERIFY(nm.waitForFinished(30000));
        QStringList simbolos;
        for (const QString &linha : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QString nome = linha.section(' ', -1);
            static const QStringList doLinker{"_init", "_fini", "__bss_start", "_edata", "_end"};
            if (!doLinker.contains(nome))
                simbolos << nome;
        }
        simbolos.sort();
        QCOMPARE(simbolos, exportacoes);
    }

    // The classification station through the host: its parameter text (names only in the
    // log), its own connection, the station window, release.
    void classificacao()
    {
        const Execucao r = roda({"--db", banco, "--station", "classificacao", "--company", "2", "--auto-close", "300",
                                 "--print-windows"},
                                {{"QT_LOGGING_RULES", "dravo.classificacao.info=true"},
                                 {"DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026"}});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.erros.contains("DBSyncXE: parametros SERVER NAME,USER NAME,PASSWORD,DEFAULT COMPANY"), qPrintable(r.erros));
        QVERIFY2(r.erros.contains("DBSyncXE: conectado, empresa \"2\""), qPrintable(r.erros));
        QVERIFY(r.saida.contains("janela: Classificação Final"));
        QVERIFY(r.erros.contains("LibExit: objetos liberados"));
        // Company 2 has no printer row for this workstation; nothing else is asked.
        QVERIFY2(r.dialogos.trimmed().section(QLatin1Char('\t'), 2).startsWith(
                     QStringLiteral("Estação de trabalho não cadastrada. ")) && r.dialogos.trimmed().count(QLatin1Char('\n')) == 0,
                 qPrintable(r.dialogos));
    }

    // One option moves the demo's three services, the ECOTRACE resources' own addresses too.
    void servicosEmOutraPorta()
    {
        const QString arquivo = dir.filePath("servicos-porta.db");
        QFile::remove(arquivo);
        const Execucao r = roda({"--init", arquivo, "--demo", "--servicos-porta", "9181"}, {}, true);
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QStringList enderecos;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "servicos");
            c.setDatabaseName(arquivo);
            QVERIFY(c.open());
            QSqlQuery q(c);
            QVERIFY(q.exec("SELECT NOME || '=' || URL FROM \"DRAVO_MAT.INTEGRACAO_API\" UNION ALL "
                           "SELECT NOME_RECURSO || '=' || STORED_PROCEDURE FROM \"DRAVO_MAT.INTEGRACAO_RECURSO\" "
                           "WHERE STORED_PROCEDURE LIKE 'http%' ORDER BY 1"));
            while (q.next())
                enderecos << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("servicos");
        QVERIFY2(enderecos.filter(":808").isEmpty(), qPrintable(enderecos.join('\n')));
        QVERIFY(enderecos.contains("ECOTRACE=http://127.0.0.1:9181"));
        QVERIFY(enderecos.contains("REDSOFT=http://127.0.0.1:9182"));
        QVERIFY(enderecos.contains("TALVORENAPI=http://127.0.0.1:9183"));
        QVERIFY2(enderecos.contains("AtualizaPeso=http://127.0.0.1:9181/Ecotrace/AtualizaPeso"), qPrintable(enderecos.join('\n')));
        // Without the demo day there is nothing to move: refused.
        QVERIFY(roda({"--init", dir.filePath("sem-demo.db"), "--servicos-porta", "9181"}, {}, true).codigo != 0);
    }

    // A copy of the demo database with `sql` (SQLite's own text) applied.
    QString copiaBanco(const QString &nome, const QString &sql = {})
    {
        const QString arquivo = dir.filePath(nome);
        QFile::remove(arquivo);
        if (!QFile::copy(banco, arquivo))
            return QString();
        if (!sql.isEmpty()) {
            {
                QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "copia");
                c.setDatabaseName(arquivo);
                if (!c.open() || !QSqlQuery(c).exec(sql))
                    return QString();
            }
            QSqlDatabase::removeDatabase("copia");
        }
        return arquivo;
    }

    // `answer` reaches every box a station shows modally (the error dialog, the port set-up
    // dialog), not only question boxes; a click that opens a window returns once it is on
    // screen, so the next command sees it. While a box is open, a click or a key aimed at the
    // window behind it is refused with the box's caption (an operator cannot reach it either)
    // and the commands after it still run. Real boxes: no dialog log.
    void respostaEmCaixas_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("comandos");
        QTest::addColumn<QStringList>("recusas");
        const QString semAlmoxarifado = "UPDATE \"DRAVO_PCP.LINHA_PRODUCAO\" SET CODIGO_ALMOXARIFADO_PRODUCAO = NULL";
        QTest::newRow("caixa de erro") << semAlmoxarifado << QStringList{} << QStringList{"click b_detalhe", "answer ok"}
                                       << QStringList{};
        QTest::newRow("configuração da porta")
            << QString() << QStringList{"--user", "DRAVO"}
            << QStringList{"click b_detalhe", "labels", "click SpeedButton3", "answer cancel", "click B_Sair"}
            << QStringList{};
        QTest::newRow("clique atrás da caixa")
            << semAlmoxarifado << QStringList{}
            << QStringList{"click b_detalhe", "click B_Sair", "key DBGrid1 Down", "labels", "answer ok"}
            << QStringList{"recusado: click B_Sair: a janela \"Mensagem\" está aberta na frente",
                           "recusado: key DBGrid1 Down: a janela \"Mensagem\" está aberta na frente"};
    }
    void respostaEmCaixas()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, args);
        QFETCH(QStringList, comandos);
        QFETCH(QStringList, recusas);
        const QString arquivo = copiaBanco("caixas.db", sql);
        QVERIFY(!arquivo.isEmpty());
        const QString mapa = dir.filePath("dravo-io.ini");
        QVERIFY(escreveMapa(mapa, dir.filePath("sem-balanca"), dir.path()));
        // All at once: each command waits for the one before.
        const Execucao r = rodaControlada(QStringList{"--db", arquivo} + args,
                                          {{"DRAVO_IO_MAP", mapa}, {"DRAVO_DIALOG_LOG", ""}, {"ClientName", "DEMO-PESAGEM"}},
                                          [&](QProcess &p) { p.write((comandos.join("\n") + "\nclose\n").toUtf8()); });
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(!r.erros.contains("nenhuma pergunta") && !r.erros.contains("não encontrado"), qPrintable(r.erros));
        // The labels asked for right after "click b_detalhe" are the weighing form's.
        if (comandos.contains("labels") && recusas.isEmpty())
            QVERIFY2(r.saida.contains("rótulo: PanelCarcaca1="), qPrintable(r.saida));
        for (const QString &recusa : recusas)
            QVERIFY2(r.erros.contains(recusa), qPrintable(r.erros));
        // Refused, not done: the channel answers the next command, and the box is still there
        // for "answer ok" (checked above).
        if (!recusas.isEmpty())
            QVERIFY2(r.saida.contains("fim\n"), qPrintable(r.saida));
    }

    // Commands typed before the station's first window is on screen wait for it, as a click
    // does: a picture is of the window (never "imagem:" with nothing written), a key reaches
    // its control.
    void comandosAntesDaJanela()
    {
        const QString png = dir.filePath("antes-da-janela.png");
        QFile::remove(png);
        const Execucao r = rodaControlada({"--db", banco}, {{"ClientName", "DEMO-PESAGEM"}}, [&](QProcess &p) {
            p.write(QString("key DBGrid1 Down\nscreenshot %1\nclose\n").arg(png).toUtf8());
        });
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QVERIFY2(r.saida.contains("imagem: " + png), qPrintable(r.saida));
        QVERIFY2(larguraPng(png) > 0, qPrintable(r.erros));
        QVERIFY2(!r.erros.contains("não encontrado") && !r.erros.contains("não foi possível"), qPrintable(r.erros));
    }

    // A database file the station cannot use is refused before anything opens it for writing: a
    // message naming the file and its cause in Portuguese, a failed exit, the file's bytes as
    // they were and nothing new beside it (no -wal, no -shm). Only a file that is no plant
    // database is answered with a new one. Each case has a folder of its own.
    void bancoRecusado_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("novo"); // told to make a new database
        QTest::newRow("esquema antigo, coluna a menos") << "antigo" << "não é um banco de dados da planta" << true;
        QTest::newRow("arquivo de texto") << "texto" << "não é um banco de dados da planta" << true;
        QTest::newRow("arquivo vazio") << "vazio" << "não é um banco de dados da planta" << true;
        QTest::newRow("outra versão do esquema")
            << "versao" << QString("é da versão 7 do esquema; este programa usa a versão %1").arg(oracle::schemaVersion())
            << false;
        QTest::newRow("arquivo somente leitura") << "somente-leitura" << "é somente leitura" << false;
        QTest::newRow("pasta sem gravação") << "pasta-fechada" << "não permite gravação (somente leitura)" << false;
        QTest::newRow("pasta como --db") << "pasta" << "é uma pasta" << false;
        QTest::newRow("--station errada") << "estacao" << "--station espera pesagem ou classificacao" << false;
        QTest::newRow("--init em pasta inexistente") << "init-sem-pasta" << "não existe" << false;
        QTest::newRow("--init em pasta sem gravação") << "init-pasta-fechada" << "não permite gravação (somente leitura)"
                                                      << false;
        QTest::newRow("--init numa pasta") << "init-pasta" << "é uma pasta" << false;
    }
    void bancoRecusado()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, mensagem);
        QFETCH(bool, novo);
        const QString pasta = dir.filePath("recusado-" + tipo);
        QVERIFY(QDir().mkpath(pasta));
        QString arquivo = pasta + "/planta.db";
        if (tipo == "texto" || tipo == "vazio") {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (tipo == "texto")
                f.write("lote;cabecas\n101;5\n");
        } else if (tipo == "pasta" || tipo == "init-pasta") {
            arquivo = pasta;
        } else if (!tipo.startsWith("init")) {
            QVERIFY(QFile::copy(banco, arquivo));
            {
                QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "recusado");
                c.setDatabaseName(arquivo);
                QVERIFY(c.open());
                QSqlQuery q(c);
                // A file made before the schema had its mark and its newest column.
                if (tipo == "antigo")
                    QVERIFY2(q.exec("ALTER TABLE \"DRAVO_PCP.PARAMETRO_BALANCA\" DROP COLUMN PORTA_IMPRESSORA_1") &&
                                 q.exec("PRAGMA application_id = 0") && q.exec("PRAGMA user_version = 0"),
                             qPrintable(q.lastError().text()));
                else if (tipo == "versao")
                    QVERIFY(q.exec("PRAGMA user_version = 7"));
                // The plant's file as it rests: in the station's write-ahead mode, no log beside it.
                QVERIFY(q.exec("PRAGMA journal_mode = WAL"));
            }
            QSqlDatabase::removeDatabase("recusado");
        }
        if (tipo == "init-sem-pasta")
            arquivo = pasta + "/nao-existe/planta.db";
        QStringList args{"--db", arquivo, "--auto-close", "0"};
        if (tipo.startsWith("init"))
            args = QStringList{"--init", arquivo, "--demo"};
        if (tipo == "estacao")
            args << "--station" << "desossa";
        // Read-only for real: as root the permission bits stop no write, the immutable
        // attribute does (for root too); as another user the bits do.
        const bool fechaArquivo = tipo == "somente-leitura";
        const bool fechaPasta = tipo.endsWith("pasta-fechada");
        SomenteLeitura trava(fechaArquivo ? arquivo : fechaPasta ? pasta : QString());
        if (!trava.erro.isEmpty())
            QSKIP(qPrintable("sem como deixar o arquivo somente leitura aqui: " + trava.erro));

        auto vizinhos = [&pasta] {
            return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList antes = vizinhos();
        const QByteArray bytes = lido(arquivo).toUtf8();
        const Execucao r = roda(args);
        QVERIFY(r.codigo != 0);
        // A refused file is named (the arguments' mistake names the argument).
        QVERIFY2(r.erros.contains(mensagem) && (tipo == "estacao" || r.erros.contains(arquivo)), qPrintable(r.erros));
        QCOMPARE(r.erros.contains("--init ARQUIVO_NOVO"), novo);
        // Portuguese only: none of the engine's English.
        for (const char *ingles : {"unable", "readonly", "database", "Error"})
            QVERIFY2(!r.erros.contains(ingles), qPrintable(r.erros));
        QVERIFY2(r.dialogos.isEmpty(), qPrintable(r.dialogos));
        QCOMPARE(lido(arquivo).toUtf8(), bytes);
        QCOMPARE(vizinhos(), antes);
    }

    // The lines of the ports file a station does not understand are named as it starts: each
    // once in the log, all of them on the station's status line (file, line number, text); the
    // reader that did not open is named with the device its port was mapped to.
    void mapaComLinhasRuins_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("status");
        QTest::newRow("pesagem") << QStringList{"--click", "b_detalhe@300"} << "rótulo: LabelStatusBalanca=";
        QTest::newRow("classificacao") << QStringList{"--station", "classificacao"} << "rótulo: lblStatusLeitor=";
    }
    void mapaComLinhasRuins()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, status);
        const QString mapa = dir.filePath("dravo-io-ruim.ini");
        {
            QFile f(mapa);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[serial]\nCOM5 /dev/pts/99\n[seriais]\nCOM6=/dev/pts/98\n");
        }
        const bool classificacao = args.contains("classificacao");
        const Execucao r = roda(QStringList{"--db", banco, "--auto-close", "3000", "--print-labels"} + args,
                                {{"DRAVO_IO_MAP", mapa},
                                 {"ClientName", classificacao ? "DEMO-CLASSIFICACAO" : "DEMO-PESAGEM"},
                                 {"DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026"}});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        const QString linha2 = mapa + ", linha 2: \"COM5 /dev/pts/99\" (falta \"NOME=VALOR\")";
        const QString linha3 = mapa + ", linha 3: \"[seriais]\" (seção desconhecida";
        QCOMPARE(r.erros.count(linha2), 1);
        QCOMPARE(r.erros.count(linha3), 1);
        QVERIFY2(!r.erros.contains("COM6"), qPrintable(r.erros)); // said once, by its section
        const QString rotulo = r.saida.mid(r.saida.indexOf(status));
        QVERIFY2(r.saida.contains(status) && rotulo.contains(linha2) && rotulo.contains(linha3), qPrintable(r.saida));
        if (classificacao)
            QVERIFY2(r.saida.contains("Leitor serial na porta \"COM5\" (/dev/ttyS4) não foi aberto."), qPrintable(r.saida));
    }

    void classificacaoRecusada_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("estacao desconhecida") << QStringList{"--station", "desossa"} << "SENHA1" << "--station";
        QTest::newRow("sem senha do papel") << QStringList{"--station", "classificacao"} << ""
                                            << "DRAVO_ROLE_PASSWORD";
    }
    void classificacaoRecusada()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, senha);
        QFETCH(QString, mensagem);
        const Execucao r = roda(QStringList{"--db", banco, "--auto-close", "200"} + args, {{"DRAVO_ROLE_PASSWORD", senha}});
        QVERIFY(r.codigo != 0);
        QVERIFY2(r.erros.contains(mensagem), qPrintable(r.erros));
    }

    // The server clock ahead of the workstation's: exactly three hours still shows the modal
    // station, more refuses it; without modal there is no check. The database clock has whole
    // seconds, so "more" is two seconds here (the one-second edge is the rule's own test).
    void relogioClassificacao_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("mostra");
        QTest::newRow("3h modal") << 3 * 3600 << true << true;
        QTest::newRow("3h+2s modal") << 3 * 3600 + 2 << true << false;
        QTest::newRow("3h+2s nao modal") << 3 * 3600 + 2 << false << true;
    }
    void relogioClassificacao()
    {
        QFETCH(int, segundos);
        QFETCH(bool, modal);
        QFETCH(bool, mostra);
        QStringList args{"--db", banco, "--station", "classificacao", "--auto-close", "300", "--print-windows"};
        if (!modal)
            args << "--non-modal";
        const Execucao r = roda(args, {{"DRAVO_DB_CLOCK_OFFSET", QString::number(segundos)},
                                       {"DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026"}});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        QCOMPARE(r.saida.contains("janela: Classificação Final"), mostra);
        QCOMPARE(r.dialogos.contains("Data/hora do servidor é muito diferente do computador local."), !mostra);
    }
};

QTEST_GUILESS_MAIN(TstHost)
#include "tst_host.moc"
