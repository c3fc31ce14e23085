/*
 * Exercises the shared routines for peripherals: reading a station's settings from the database,
 * opening and closing serial ports and sockets, the private work folder, the port set-up dialog
 * and small text helpers. A temporary map file ties the pieces together, since it names both the
 * temporary folder and the device behind each COM name. Pseudo-terminals and a local server take
 * the place of the hardware. init rewrites the map before each test row, so a test that needs a
 * port must call mapa again itself, before opening it.
 */
#include "platform/io/PtyPair.h"
#include "support/TestDatabase.h"
#include "framework/Rotinas.h"
#include "platform/db/Database.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/IniFile.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TstRotinas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;

    // Replaces the whole map file. The temporary folder is always set, so the work folder lands
    // inside the test's own directory; extra is appended as further sections, such as [serial]
    // with its COM names.
    void mapa(const QString &extra = QString())
    {
        QFile f(dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[folders]\ntemp=%1/tmp\n%2").arg(dir.path(), extra).toUtf8());
    }
    // Opens a test database, with the demo rows if asked, and offers it to the routines under the
    // name Data_Base. The routines get no database argument, so base must be alive while they run.
    void abreBase(bool demo)
    {
        tdb = std::make_unique<TestDatabase>(demo);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
    }

private Q_SLOTS:
    // The path is set once for the whole run; only the file's content changes between tests.
    void initTestCase() { qputenv("DRAVO_IO_MAP", dir.filePath(QStringLiteral("dravo-io.ini")).toLocal8Bit()); }
    void init() { mapa(); }
    void cleanup()
    {
        // Released before the test database, whose connection it has adopted.
        base.reset();
        tdb.reset();
    }

    // One station (company 1, "BAL01") with a default item and a second item, and a model.
    void precedencia_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("parametrizado");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<int>("formaEnvio");
        QTest::addColumn<int>("tamanhoBuffer");
        QTest::addColumn<QString>("balanca");
        QTest::addColumn<double>("variacao");
        QTest::addColumn<int>("paridade");
        QTest::addColumn<int>("fluxo");
        // Item 0: the default item 10 - port from the item, sending form from the model,
        // parity and flow from the station.
        QTest::newRow("item padrao") << 0 << true << "COM5" << 3 << 256 << "TOLEDO" << 2.0 << int(ppImpar) << int(cfNenhum);
        // Item 11 has no port (inherits the station's), its own sending form, no model.
        QTest::newRow("segundo item") << 11 << true << "COM1" << 7 << 0 << "ESTACAO" << 0.0 << int(ppEspaco) << int(cfHardware);
        // Item 7 does not belong to this station, so nothing is read: the station's own settings
        // are not used as a fallback, and the text fields come back empty.
        QTest::newRow("item de outra estacao") << 7 << false << "" << 0 << 0 << "" << 0.0 << int(ppNenhum) << int(cfNenhum);
    }
    void precedencia()
    {
        QFETCH(int, item);
        abreBase(false);
        // The model supplies what an item leaves empty. Names are stored in lower case on purpose:
        // the reader must return "TOLEDO" and "T".
        tdb->exec("INSERT INTO DRAVO_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA, FORMA_ENVIO_PESO) "
                  "VALUES (1, 'toledo', 't', 3)");
        // The station row is the last fallback. Its null flow control reads as none for item 10,
        // and its reader port and 1.5 stop bits apply to both items.
        tdb->exec("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, "
                  "PORTA, PARIDADE, CONTROLE_FLUXO, VARIACAO_VERIFICACAO_PESO, PORTA_LEITOR, BITS_PARADA) "
                  "VALUES (5, 1, 'BAL01', 'estacao', 'com1', 'ímpar', NULL, 2.5, 'com4', 1.5)");
        // PADRAO 1 marks the default, so asking for item 0 picks this row. It has no sending form
        // of its own, and the model's 3 is used.
        tdb->exec("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
                  "ID_BALANCA, PADRAO, PORTA, TAMANHO_BUFFER) VALUES (10, 5, 1, 1, 'com5', 256)");
        // The parity "outra" matches no known word and gives ppEspaco; the station's "ímpar" is
        // not used, because the item's column is filled. Without a model, the scale name comes
        // from the station.
        tdb->exec("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
                  "PADRAO, FORMA_ENVIO_PESO, PARIDADE, CONTROLE_FLUXO, VARIACAO_VERIFICACAO_PESO) "
                  "VALUES (11, 5, 0, 7, 'outra', 'hardware', 0.5)");
        TParametrizacaoPeriferico p;
        // A leftover value shows that the reader clears the structure first: for item 7 the port
        // must come back empty, not "lixo".
        p.PortaComunicacao = QStringLiteral("lixo");
        LeParametrizacaoPeriferico(1, QStringLiteral("BAL01"), item, p);
        QTEST(p.Parametrizado, "parametrizado");
        QTEST(p.PortaComunicacao, "porta");
        QTEST(p.FormaEnvioPeso, "formaEnvio");
        QTEST(p.TamanhoBuffer, "tamanhoBuffer");
        QTEST(p.Balanca, "balanca");
        // Whole numbers round halves to even: 2.5 -> 2, 0.5 -> 0.
        QTEST(p.VariacaoVerificacaoPeso, "variacao");
        QTEST(int(p.Paridade), "paridade");
        QTEST(int(p.ControleFluxo), "fluxo");
        // Without a settings row both flags default to 1. Once a row is read, its null columns
        // count as 0 instead.
        QCOMPARE(p.UtilizaEstabilizacaoBalanca, p.Parametrizado ? 0 : 1);
        QCOMPARE(p.UtilizaEstabilizacaoBalancao, p.Parametrizado ? 0 : 1);
        if (p.Parametrizado) {
            QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("COM4"));
            QCOMPARE(p.BitsParada, 1.5);
            // Item 10 takes its routine letter from the model; item 11 has no model and falls back
            // to "G".
            QCOMPARE(p.TipoRotinaBalanca, item == 0 ? QStringLiteral("T") : QStringLiteral("G"));
            QCOMPARE(p.id_parametro_balanca.toDouble(), 5.0);
            // Asking for item 0 returns the id of the row actually used, 10, so a caller can tell
            // which default was taken.
            QCOMPARE(p.id_parametro_balanca_item.toDouble(), double(item == 0 ? 10 : item));
        }
    }

    void semLinha()
    {
        abreBase(false);
        TParametrizacaoPeriferico p;
        // The overload without an item number. An unknown station is no error: the structure comes
        // back marked as not parametrised, with its defaults.
        LeParametrizacaoPeriferico(1, QStringLiteral("NENHUMA"), p);
        QVERIFY(!p.Parametrizado);
        QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
        QCOMPARE(p.UtilizaEstabilizacaoBalancao, 1);
        QVERIFY(p.PortaComunicacao.isEmpty() && p.PortaComunicacaoLeitor.isEmpty());
        QCOMPARE(p.id_parametro_balanca.toInt(), 0);
    }

    void estacaoSemItens()
    {
        abreBase(false);
        tdb->exec("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, PORTA) "
                  "VALUES (6, 2, 'BAL02', 'com2')");
        TParametrizacaoPeriferico p;
        // A station row is enough on its own: the port is taken from it, and the missing model
        // gives routine "G".
        LeParametrizacaoPeriferico(2, QStringLiteral("BAL02"), p);
        QVERIFY(p.Parametrizado);
        QCOMPARE(p.PortaComunicacao, QStringLiteral("COM2"));
        QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    }

    void mapeamentos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("paridade");
        QTest::addColumn<int>("fluxo");
        QTest::newRow("nenhum") << "Nenhum" << int(ppNenhum) << int(cfNenhum);
        QTest::newRow("par") << "PAR" << int(ppPar) << int(cfSoftware);
        QTest::newRow("ímpar minúsculo") << "ímpar" << int(ppImpar) << int(cfSoftware);
        QTest::newRow("Ímpar") << "Ímpar" << int(ppImpar) << int(cfSoftware);
        // The accent matters: without it the word is not recognised and falls through to ppEspaco,
        // like any unknown parity text. Upper and lower case do not matter.
        QTest::newRow("impar sem acento") << "impar" << int(ppEspaco) << int(cfSoftware);
        QTest::newRow("marca") << "marca" << int(ppMarca) << int(cfSoftware);
        // An empty text is treated as unknown, not as "Nenhum".
        QTest::newRow("vazio") << "" << int(ppEspaco) << int(cfSoftware);
        QTest::newRow("hardware") << "hardware" << int(ppEspaco) << int(cfHardware);
    }
    void mapeamentos()
    {
        QFETCH(QString, texto);
        QTEST(int(ParidadePeriferico(texto)), "paridade");
        // An unknown flow text keeps the value it had (here: software).
        QTEST(int(ControleFluxoPeriferico(texto, cfSoftware)), "fluxo");
    }

    void textos_data()
    {
        QTest::addColumn<QString>("rotina");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("esperado");
        // The text is trimmed before it is filled up: " 12 " becomes "12", then three spaces bring
        // it to 5.
        QTest::newRow("esquerda") << "CompletaEsquerda" << " 12 " << 5 << "   12";
        // A text that is too long loses its end, even though the filling goes on the left.
        QTest::newRow("esquerda corta") << "CompletaEsquerda" << "ABCDEFG" << 3 << "ABC";
        // Only spaces are trimmed. The tab stays and counts as a character, so "\tA" needs one
        // space to reach 3.
        QTest::newRow("esquerda tab fica") << "CompletaEsquerda" << "\tA " << 3 << " \tA";
        QTest::newRow("direita corta") << "CompletaDireita" << "ABCDEFG" << 3 << "ABC";
        QTest::newRow("direita") << "CompletaDireita" << " 12" << 4 << "12  ";
        // Unlike the two routines above, this one never cuts: seven characters stay seven when 3
        // are asked for.
        QTest::newRow("alinha longo") << "AlinhaDireita" << "ABCDEFG" << 3 << "ABCDEFG";
        QTest::newRow("alinha") << "AlinhaDireita" << "7 " << 3 << "  7";
        // Every character that is not a digit goes, the decimal comma included, so "12,5 kg" reads
        // 125 and the scale of the number is lost.
        QTest::newRow("numeros") << "SomenteNumeros" << "12,5 kg" << 0 << "125";
        QTest::newRow("replica") << "ReplicaCaractere" << "-" << 4 << "----";
        // A negative count gives an empty text, as zero does for Espacos.
        QTest::newRow("replica negativo") << "ReplicaCaractere" << "-" << -1 << "";
        QTest::newRow("espacos") << "Espacos" << "" << 2 << "  ";
        QTest::newRow("espacos zero") << "Espacos" << "" << 0 << "";
    }
    void textos()
    {
        QFETCH(QString, rotina);
        QFETCH(QString, texto);
        QFETCH(int, n);
        QString r;
        // Routines are chosen by name so that one table serves them all. The first character is
        // taken only in the ReplicaCaractere branch, because the Espacos rows have an empty text.
        if (rotina == QLatin1String("CompletaEsquerda")) r = CompletaEsquerda(texto, n);
        else if (rotina == QLatin1String("CompletaDireita")) r = CompletaDireita(texto, n);
        else if (rotina == QLatin1String("AlinhaDireita")) r = AlinhaDireita(texto, n);
        else if (rotina == QLatin1String("SomenteNumeros")) r = SomenteNumeros(texto);
        else if (rotina == QLatin1String("ReplicaCaractere")) r = ReplicaCaractere(texto[0], n);
        else r = Espacos(n);
        QTEST(r, "esperado");
    }

    void diretorioTrabalho()
    {
        const QString d = DiretorioTrabalho();
        // The path ends in a slash, so callers can append a file name directly. The temporary part
        // comes from the map written by mapa.
        QCOMPARE(d, dir.path() + QStringLiteral("/tmp/TALVOREN/"));
        QVERIFY(QDir(d).exists());
        // With the owner's rights masked out, nothing may remain: neither the group nor others can
        // enter the folder. Qt reports the owner's rights under both the Owner and the User flags.
        QCOMPARE(QFileInfo(d).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner |
                                                  QFile::WriteOwner | QFile::ExeOwner),
                 QFile::Permissions());

        // One left open to others by an earlier run is made private again.
        QVERIFY(QFile::setPermissions(d, QFile::permissions(d) | QFile::ReadOther | QFile::ExeOther));
        DiretorioTrabalho();
        QVERIFY(!(QFile::permissions(d) & QFile::ReadOther));
    }

    // Someone else's folder (or a link to one) in the shared temporary folder is not used.
    void diretorioTrabalhoDeOutroUsuario_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("pasta") << false;
        QTest::newRow("link para pasta de outro") << true;
    }
    void diretorioTrabalhoDeOutroUsuario()
    {
        QFETCH(bool, link);
        // Changing the owner of a folder is a root privilege, so an ordinary run skips the test.
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        // Written without the final slash, so that removing the link acts on the link itself and
        // not on the folder behind it.
        const QString d = dir.path() + QStringLiteral("/tmp/TALVOREN");
        // A folder left by an earlier test, or a link, would get in the way of the one created
        // here.
        QDir(d).removeRecursively();
        QFile::remove(d);
        const QString alvo = link ? dir.path() + QStringLiteral("/alheia") : d;
        QVERIFY(QDir().mkpath(alvo));
        // Gives the folder an owner other than the root user running the test.
        QVERIFY(::chown(QFile::encodeName(alvo).constData(), 65534, 65534) == 0);
        if (link)
            QVERIFY(QFile::link(alvo, d));
        // Stays empty if no exception is thrown, and the comparison at the end then fails.
        QString mensagem;
        try {
            DiretorioTrabalho();
        } catch (const io::FolderError &e) {
            mensagem = e.message();
        }
        // Cleaning up comes before the comparison, because a failed QCOMPARE leaves the function
        // at once and the foreign folder would then break the tests that follow.
        if (link)
            QFile::remove(d);
        QDir(alvo).removeRecursively();
        QCOMPARE(mensagem, QStringLiteral("A pasta \"%1/\" pertence a outro usuário e não será usada para as "
                                          "configurações das portas seriais. Remova-a ou mude o seu dono.")
                               .arg(d));
    }

    void portaInexistente()
    {
        ui::ScriptedAnswerer respostas;
        // COM9 is known to the map but its device does not exist, so the failure comes from
        // opening the port and not from an unknown name.
        mapa(QStringLiteral("[serial]\nCOM9=%1/nao-existe\n").arg(dir.path()));
        io::SerialPort porta(QStringLiteral("ComPort"));
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = QStringLiteral("COM9");
        QVERIFY(!AbrePeriferico(&porta, p));
        // The routine itself warns the operator, exactly once; the caller only gets false and need
        // not show anything.
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().caption, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(respostas.last().type, ui::DialogType::Warning);
        QCOMPARE(respostas.last().text,
                 QStringLiteral("Porta de Comunicação parametrizada \"COM9\" não existe ou está indisponível."));
    }

    void abreEFechaNoPty()
    {
        ui::ScriptedAnswerer respostas;
        // A pseudo-terminal behaves like a serial line: its slave end is opened as COM3 while the
        // test holds the master end.
        PtyPair pty;
        QVERIFY(pty.ok());
        mapa(QStringLiteral("[serial]\nCOM3=%1\n").arg(pty.slave()));
        io::SerialPort porta(QStringLiteral("ComPort"));
        // Set beforehand so that the test can see the rate survive: a rate outside the accepted
        // list must not overwrite it.
        porta.settings.baudRate = 4800;
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = QStringLiteral("COM3");
        p.BitsSegundos = 31250; // not in the list: the port keeps its rate
        p.BitsDados = 8;
        p.BitsParada = 1;
        p.Paridade = ppNenhum;
        QVERIFY(AbrePeriferico(&porta, p));
        QCOMPARE(porta.settings.baudRate, 4800);
        QCOMPARE(respostas.count(), 0);

        // Closing stores the settings to PORT.INI, keeping whatever first line it has.
        const QString ini = DiretorioTrabalho() + QStringLiteral("PORT.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[PORTA] LPT1\r\n");
        f.close();
        FechaPeriferico(&porta);
        QVERIFY(!porta.isOpen());
        // Read back from disk: the settings are stored in a section named after the port object,
        // "ComPort", below the untouched first line.
        io::IniFile arquivo(ini);
        QCOMPARE(arquivo.lines().first(), QStringLiteral("[PORTA] LPT1"));
        QCOMPARE(arquivo.value(QStringLiteral("ComPort"), QStringLiteral("BaudRate")), QStringLiteral("4800"));
        QCOMPARE(arquivo.value(QStringLiteral("ComPort"), QStringLiteral("Port")), QStringLiteral("COM3"));

        // Not parametrised: settings from PORT.INI, the port stays closed.
        io::SerialPort outra(QStringLiteral("ComPort"));
        QVERIFY(!AbrePeriferico(&outra, TParametrizacaoPeriferico{}));
        QCOMPARE(outra.settings.baudRate, 4800);
        QCOMPARE(outra.settings.port, QStringLiteral("COM3"));
        QVERIFY(!outra.isOpen());
    }

    void bitsParadaRecusadosAvisam()
    {
        ui::ScriptedAnswerer respostas;
        PtyPair pty;
        QVERIFY(pty.ok());
        mapa(QStringLiteral("[serial]\nCOM3=%1\n").arg(pty.slave()));
        io::SerialPort porta(QStringLiteral("ComPort"));
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = QStringLiteral("COM3");
        // One and a half stop bits are refused here, so the open fails and the warning names both
        // the port and the rejected value.
        p.BitsParada = 1.5;
        QVERIFY(!AbrePeriferico(&porta, p));
        QVERIFY(!porta.isOpen());
        QCOMPARE(respostas.count(), 1);
        QVERIFY(respostas.last().text.contains(QStringLiteral("\"COM3\"")));
        QVERIFY(respostas.last().text.contains(QStringLiteral("bits de parada 1.5")));
        // 1.25 is "two".
        p.BitsParada = 1.25;
        // The same port object opens after the failed attempt, so a refusal leaves nothing behind
        // that blocks a retry.
        QVERIFY(AbrePeriferico(&porta, p));
        QCOMPARE(porta.settings.stopBits, io::StopBits::Two);
    }

    // The port reports its lost peer; the routine that opened it warns the operator, once
    // however often the port was reopened.
    void perdaDaPortaAvisaUmaVez()
    {
        ui::ScriptedAnswerer respostas;
        PtyPair pty;
        QVERIFY(pty.ok());
        mapa(QStringLiteral("[serial]\nCOM3=%1\n").arg(pty.slave()));
        io::SerialPort porta(QStringLiteral("ComPort"));
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = QStringLiteral("COM3");
        QVERIFY(AbrePeriferico(&porta, p));
        // Closing and opening again would double the warning if each open added another handler
        // for the lost connection.
        FechaPeriferico(&porta);
        QVERIFY(AbrePeriferico(&porta, p));
        QCOMPARE(respostas.count(), 0);
        // Dropping the master end is what the port sees as its device disappearing.
        pty.closeMaster();
        // The loss is noticed through the event loop, so the test waits for it; the port closes
        // itself without FechaPeriferico.
        QTRY_VERIFY(!porta.isOpen());
        // Leaves time for a second warning to arrive, which the count of 1 would then reveal.
        QTest::qWait(200);
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().type, ui::DialogType::Warning);
        QCOMPARE(respostas.last().caption, QStringLiteral(".:: Advertência ::."));
        const QString texto = respostas.last().text;
        QVERIFY2(texto.startsWith(QStringLiteral("A comunicação com a porta \"COM3\" foi interrompida")) &&
                     texto.endsWith(QStringLiteral("A porta foi fechada.")),
                 qPrintable(texto));
    }

    void socket()
    {
        ui::ScriptedAnswerer respostas;
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        io::ClientSocket s(QStringLiteral("ssClientBalanca"));
        TParametrizacaoPeriferico p;
        p.balancaIP = QStringLiteral("127.0.0.1");
        // The field is a signed 16-bit number, so ports above 32767 are held as negatives: 40000
        // becomes -25536. The routine has to turn it back, and the warning checked below shows the
        // unsigned value.
        p.balancaIpPorta = qint16(servidor.serverPort());
        // For a socket the result is false even when the connection succeeds; SocketConectado is
        // the call that tells.
        QVERIFY(!AbrePeriferico(&s, p));
        QVERIFY(SocketConectado(&s));
        FechaPeriferico(&s);

        // Saved before closing, because a closed server no longer reports its port.
        const quint16 porta = servidor.serverPort();
        servidor.close();
        QVERIFY(!AbrePeriferico(&s, p));
        QVERIFY(!SocketConectado(&s));
        // Only the refused connection warned; the first, successful one added nothing to the
        // count.
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().text, QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe "
                                                       "ou está indisponível.").arg(porta));
    }

    void dispositivoDesconhecido()
    {
        ui::ScriptedAnswerer respostas;
        QObject outro;
        // A plain QObject is neither a serial port nor a socket, so the device type is rejected
        // with its own message before any setting matters.
        QVERIFY(!AbrePeriferico(&outro, TParametrizacaoPeriferico{}));
        QCOMPARE(respostas.last().text, QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    }

    // The demo workstation's serial scale opens on the pty the mapping file names.
    // The port set-up dialog both stations show: Portuguese words, a choice kept only on OK.
    void dialogoPortaSerial_data()
    {
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<int>("paridade");
        QTest::newRow("Cancelar: nada muda") << false << int(io::Parity::None);
        QTest::newRow("OK: a paridade escolhida") << true << int(io::Parity::Even);
    }
    void dialogoPortaSerial()
    {
        QFETCH(bool, confirma);
        QFETCH(int, paridade);
        io::SerialSettings s;
        s.port = QStringLiteral("COM3");
        QString titulo;
        QStringList botoes, paridades, fluxos;
        QTimer olha;
        // The dialog runs its own event loop inside the call below, so a timer waits for it, reads
        // its content and presses the button.
        connect(&olha, &QTimer::timeout, this, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            olha.stop();
            titulo = dlg->windowTitle();
            auto *caixa = dlg->findChild<QDialogButtonBox *>();
            for (QAbstractButton *b : caixa->buttons())
                botoes << b->text();
            // The combo boxes are found by object name, so renaming them in the dialog breaks this
            // lookup.
            auto *par = dlg->findChild<QComboBox *>(QStringLiteral("cbParidade"));
            auto *fluxo = dlg->findChild<QComboBox *>(QStringLiteral("cbControleFluxo"));
            for (int i = 0; i < par->count(); ++i)
                paridades << par->itemText(i);
            for (int i = 0; i < fluxo->count(); ++i)
                fluxos << fluxo->itemText(i);
            // Even is selected in both rows. After Cancel the caller's settings must still say
            // None, and only OK may copy the choice back. The entry is found by its stored enum
            // value, not by its caption.
            par->setCurrentIndex(par->findData(int(io::Parity::Even)));
            caixa->button(confirma ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        olha.start(20);
        QCOMPARE(DialogoPortaSerial(nullptr, QStringLiteral("Configuração da porta"), s), confirma);
        QCOMPARE(titulo, QStringLiteral("Configuração da porta"));
        // Sorted because the order of the buttons depends on the platform's style.
        botoes.sort();
        QCOMPARE(botoes, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("OK")}));
        QCOMPARE(paridades, (QStringList{"Nenhuma", "Ímpar", "Par", "Marca", "Espaço"}));
        QCOMPARE(fluxos.value(0), QStringLiteral("Nenhum"));
        QCOMPARE(int(s.parity), paridade);
        // The port name passes through unchanged, whichever button is pressed.
        QCOMPARE(s.port, QStringLiteral("COM3"));
    }

    void estacaoDemo()
    {
        ui::ScriptedAnswerer respostas;
        abreBase(true);
        PtyPair pty;
        QVERIFY(pty.ok());
        // The demo station's serial scale is set to COM3, so that name has to lead to the
        // pseudo-terminal before the port is opened.
        mapa(QStringLiteral("[serial]\nCOM3=%1\n").arg(pty.slave()));
        TParametrizacaoPeriferico p;
        // Without an item number the station's default scale is read, a serial one with a 512-byte
        // buffer.
        LeParametrizacaoPeriferico(1, QStringLiteral("DEMO-PESAGEM"), p);
        QVERIFY(p.Parametrizado);
        QCOMPARE(p.balancaComunicacao, QStringLiteral("S"));
        QCOMPARE(p.TamanhoBuffer, 512);
        io::SerialPort porta(QStringLiteral("ComPort"));
        QVERIFY(AbrePeriferico(&porta, p));
        QCOMPARE(respostas.count(), 0);

        // Item 2 of the same station is reached over the network. It is read into the structure
        // already filled above, so the values checked here must replace those of the serial scale.
        LeParametrizacaoPeriferico(1, QStringLiteral("DEMO-PESAGEM"), 2, p);
        QCOMPARE(p.balancaIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(p.balancaIpPorta, qint16(4001));
        QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("COM4"));
    }
};

QTEST_MAIN(TstRotinas)
#include "tst_rotinas.moc"
