/*
 * Exercises the io layer with Qt Test: INI editing, mapping of Windows names to Linux ones, sound
 * lookup, serial ports with packet framing, and a TCP client socket. The cases share one temporary
 * directory and one map file in it, whose path goes into DRAVO_IO_MAP before the first case runs;
 * the file is emptied again before each case, so a case that needs mappings writes its own. The
 * serial cases open the slave end of a pseudo-terminal and write frames on the master, and the
 * bytes then travel through the event loop to a packet framer, so results are awaited with QTRY
 * macros and signal spies.
 */
#include "PtyPair.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/IniFile.h"
#include "platform/io/SerialPort.h"
#include "platform/io/Sound.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TstIo : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Full path of the map file, fixed once in initTestCase(); the error texts expected in
    // mapaComLinhasNaoEntendidas() start with it.
    QString mapa;

    // Replaces the whole map file. The QFile closes when this returns, so the text is on disk
    // before the caller goes on. A failed QVERIFY here returns from this helper alone: the test is
    // marked failed, but its caller still runs on.
    void escreveMapa(const QString &texto)
    {
        QFile f(mapa);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The map lives in the temporary directory, so the tests do not depend on a mapping
        // installed on the machine.
        mapa = dir.filePath(QStringLiteral("dravo-io.ini"));
        qputenv("DRAVO_IO_MAP", mapa.toLocal8Bit());
    }
    // Qt Test calls init() before each test function and each data row, so mappings from one case
    // cannot reach the next.
    void init() { escreveMapa(QString()); }

    void iniPreservaLinhas()
    {
        const QString path = dir.filePath(QStringLiteral("PORT.INI"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text mixes a line that only looks like a section, a comment and a blank line between
        // sections, since those are what a rewrite could easily lose.
        f.write("[PORTA] LPT1\r\n; comentario\r\n[ComPort]\r\nPort=COM1\r\nBaudRate=4800\r\n\r\n[Outro]\r\nx=1\r\n");
        f.close();

        io::IniFile ini(path);
        // Section and key are found whatever their letter case: "comport" and "baudrate" match
        // [ComPort] and BaudRate.
        QCOMPARE(ini.value(QStringLiteral("comport"), QStringLiteral("baudrate")), QStringLiteral("4800"));
        QVERIFY(!ini.hasSection(QStringLiteral("PORTA"))); // "[PORTA] x" is not a section header
        // Three kinds of write follow: an existing key changes in place, a new key goes after the
        // last key of its section but before the blank line, and a new section goes to the end
        // behind a blank line of its own.
        ini.setValue(QStringLiteral("ComPort"), QStringLiteral("BaudRate"), QStringLiteral("9600"));
        ini.setValue(QStringLiteral("ComPort"), QStringLiteral("Parity"), QStringLiteral("Odd"));
        // "ComPort" is a prefix of this name, so matching sections by prefix would put the key in
        // the wrong one.
        ini.setValue(QStringLiteral("ComPortLeitor"), QStringLiteral("Port"), QStringLiteral("COM4"));
        QVERIFY(ini.save());

        QVERIFY(f.open(QIODevice::ReadOnly));
        // Raw bytes are compared, so the CRLF endings and the untouched lines have to survive as
        // well as the values.
        QCOMPARE(f.readAll(), QByteArray("[PORTA] LPT1\r\n; comentario\r\n[ComPort]\r\nPort=COM1\r\nBaudRate=9600\r\n"
                                         "Parity=Odd\r\n\r\n[Outro]\r\nx=1\r\n\r\n[ComPortLeitor]\r\nPort=COM4\r\n"));
    }

    // The expected values fit the map that mapeamento() writes, so the two have to change
    // together. Both build their paths from dir.path().
    void mapeamento_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        const QString d = dir.path();
        QTest::newRow("COM mapeada") << "serial" << "com3" << "/dev/pts/77";
        // Without a map line the number drops by one: COM2 gives ttyS1, and below LPT2 gives lp1.
        QTest::newRow("COM sem mapa") << "serial" << "COM2" << "/dev/ttyS1";
        QTest::newRow("LPT em arquivo") << "printer" << "LPT1" << "File " + d + "/lpt1.prn";
        QTest::newRow("LPT sem mapa") << "printer" << "LPT2" << "Device /dev/usb/lp1";
        QTest::newRow("TSPRN padrao") << "printer" << "TSPRN" << "Cups ";
        QTest::newRow("GENERIC") << "printer" << "GENERIC" << "Cups Generic";
        QTest::newRow("UNC mapeado") << "printer" << "\\\\srv\\Zebra" << "Cups zebra1";
        QTest::newRow("UNC sem mapa") << "printer" << "\\\\srv\\Argox" << "Cups Argox";
        // The folder is matched ignoring case, but what follows it keeps its own: c:\WORK\Erro.wav
        // becomes work/Erro.wav, not work/erro.wav.
        QTest::newRow("C:\\Work qualquer caixa") << "path" << "c:\\WORK\\Erro.wav" << d + "/work/Erro.wav";
        // Both C:\Work and C:\Work\Sons match this path. The longer one wins, giving sons/ok.wav
        // instead of work/sons/ok.wav.
        QTest::newRow("pasta mais longa") << "path" << "C:\\Work\\sons\\ok.wav" << d + "/sons/ok.wav";
        QTest::newRow("pasta de trabalho") << "path" << ".\\PORT.INI" << d + "/cwd/PORT.INI";
        // A drive with no folder line falls under the working folder, in a directory named after
        // the drive letter in lower case.
        QTest::newRow("outra unidade") << "path" << "D:\\Balanca\\peso.txt" << d + "/cwd/d/Balanca/peso.txt";
        QTest::newRow("caminho local fica") << "path" << "/srv/balanca/peso.txt" << "/srv/balanca/peso.txt";
        QTest::newRow("temporaria") << "temp" << "" << d + "/tmp/";
    }
    void mapeamento()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        const QString d = dir.path();
        // init() has emptied the map before this row, so it is written again each time. arg()
        // fills every %1 with the temporary directory.
        escreveMapa(QStringLiteral("[serial]\nCOM3=/dev/pts/77\n[printers]\nLPT1=file:%1/lpt1.prn\n\\\\SRV\\ZEBRA=cups:zebra1\n"
                                   "[folders]\nC:\\Work=%1/work\nC:\\Work\\Sons=%1/sons\nworking=%1/cwd\ntemp=%1/tmp\n")
                        .arg(d));
        QString obtido;
        if (tipo == QLatin1String("serial"))
            obtido = io::serialDevice(nome);
        else if (tipo == QLatin1String("printer")) {
            const io::PrinterTarget t = io::printerTarget(nome);
            // The kind serves as an index, so this list has to follow the numeric order of the
            // PrinterTarget kinds. The result reads like "Cups zebra1".
            obtido = QStringList{"File", "Device", "Cups"}[t.kind] + QLatin1Char(' ') + t.target;
        } else if (tipo == QLatin1String("path"))
            obtido = io::localPath(nome);
        else
            obtido = io::tempFolder();
        QCOMPARE(obtido, esperado);
        QCOMPARE(io::mappingProblems(), QStringList()); // every line of it understood
    }

    // The lines the mapping does not understand are named (file, line, text, why), each said
    // to the log once however often the stations ask, and put before a station's status.
    void mapaComLinhasNaoEntendidas()
    {
        escreveMapa(QStringLiteral("COM1=/dev/x\n[serial]\n; comentario\nCOM3 /dev/ttyUSB0\nCOM5=/dev/pts/9\n\n"
                                   "[seriais]\nCOM6=/dev/y\n[folders]\nwork=/srv\nC:\\Work=/srv/w\n[scale]\nsilencio=9\n"));
        // Static because a message handler is a plain function pointer, and a lambda converts to
        // one only if it captures nothing.
        static QStringList avisos;
        avisos.clear();
        const QtMessageHandler antes = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
            if (qstrcmp(c.category, "dravo.io.mapa") == 0)
                avisos << m;
        });
        const QStringList problemas = io::mappingProblems();
        // Asked a second time on purpose: if each call logged again, avisos would outgrow the
        // expected list.
        io::mappingProblems();
        QCOMPARE(io::serialDevice(QStringLiteral("COM5")), QStringLiteral("/dev/pts/9"));
        qInstallMessageHandler(antes);
        const QStringList esperado{
            mapa + QStringLiteral(", linha 1: \"COM1=/dev/x\" (fora de uma seção)"),
            mapa + QStringLiteral(", linha 4: \"COM3 /dev/ttyUSB0\" (falta \"NOME=VALOR\")"),
            mapa + QStringLiteral(", linha 7: \"[seriais]\" (seção desconhecida: as seções são [serial], [printers], "
                                  "[folders], [shared] e [scale])"),
            mapa + QStringLiteral(", linha 10: \"work=/srv\" (chave desconhecida em [folders]: working, temp ou uma "
                                  "pasta do Windows (C:\\Work))"),
            mapa + QStringLiteral(", linha 13: \"silencio=9\" (chave desconhecida em [scale]: as chaves são silence_ms"
                                  ", unanswered e on_change)")};
        QCOMPARE(problemas, esperado);
        QCOMPARE(avisos.size(), esperado.size());
        // Compared by ending, which leaves room for a prefix in the logged line.
        for (int i = 0; i < avisos.size(); ++i)
            QVERIFY2(avisos[i].endsWith(esperado[i]), qPrintable(avisos[i]));
        const QString status = io::withMappingProblems(QStringLiteral("Porta da balança \"COM3\" (/dev/ttyS2) não existe."));
        QVERIFY2(status.contains(QStringLiteral("linha 4: \"COM3 /dev/ttyUSB0\"")) &&
                     status.endsWith(QStringLiteral("\nPorta da balança \"COM3\" (/dev/ttyS2) não existe.")),
                 qPrintable(status));
    }

    void somSemArquivoDaBip()
    {
        escreveMapa(QStringLiteral("[folders]\nC:\\Work=%1/sons\n").arg(dir.path()));
        // The folder sons does not exist yet, so the mapped path leads to no file.
        QCOMPARE(io::playSound(QStringLiteral("c:\\work\\Erro.wav")), io::SoundResult::BeepNoFile);
        QDir().mkpath(dir.filePath(QStringLiteral("sons")));
        // An empty file is enough here, since the check is about finding it. The name differs in
        // case from the one requested.
        QFile f(dir.filePath(QStringLiteral("sons/erro.WAV")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Found whatever the letter case; without an audio device it still only beeps.
        QVERIFY(io::playSound(QStringLiteral("c:\\work\\Erro.wav")) != io::SoundResult::BeepNoFile);
    }

    void portaSerialPacotes()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        io::SerialPort porta(QStringLiteral("ComPort"));
        porta.settings.port = pty.slave();
        QVERIFY(io::portExists(pty.slave()));
        porta.open();
        QVERIFY(porta.isOpen());
        QVERIFY(!io::portExists(pty.slave())); // held exclusively

        // Bytes sent before the purge are gone.
        QVERIFY(pty.write("\x02lixo\x03"));
        // Gives the bytes time to reach the slave side before the purge; any arriving later would
        // escape it. They form a complete frame, so a leftover would show up as an extra first
        // packet.
        QTest::qWait(100);
        porta.clearBuffers();

        io::DataPacket pacote;
        pacote.startString = QStringLiteral("\x02");
        pacote.stopString = QStringLiteral("\x03");
        pacote.includeStrings = true;
        pacote.setPort(&porta);
        QSignalSpy pacotes(&pacote, &io::DataPacket::packet);

        // "ru" precedes the start string and must be dropped. The first frame is cut after 00123,
        // and the next write brings its last digit and end along with two whole frames, so one
        // read may finish a frame and start others.
        QVERIFY(pty.write("ru\x02 00123"));
        QTRY_VERIFY(porta.isOpen());
        QTest::qWait(50);
        QVERIFY(pty.write("4\x03\x02 00200\x03\x02 00300\x03"));
        QTRY_COMPARE(pacotes.count(), 3);
        QCOMPARE(pacotes[0][0].toString(), QStringLiteral("\x02 001234\x03"));
        QCOMPARE(pacotes[1][0].toString(), QStringLiteral("\x02 00200\x03"));
        QCOMPARE(pacotes[2][0].toString(), QStringLiteral("\x02 00300\x03"));

        // With no start string a frame begins right after the previous one ended, and with
        // includeStrings off the stop string is left out: "1234567\r" gives "1234567".
        pacote.includeStrings = false;
        pacote.startString.clear();
        pacote.stopString = QStringLiteral("\r");
        QVERIFY(pty.write("1234567\r"));
        QTRY_COMPARE(pacotes.count(), 4);
        QCOMPARE(pacotes[3][0].toString(), QStringLiteral("1234567"));
    }

    void pacoteDescartaAlemDoBuffer()
    {
        io::DataPacket pacote;
        pacote.startString = QStringLiteral("\x02");
        pacote.stopString = QStringLiteral("\x03");
        QSignalSpy pacotes(&pacote, &io::DataPacket::packet);
        QSignalSpy descartes(&pacote, &io::DataPacket::discarded);
        // Bytes go in by feed(), with no port attached. These 601 bytes hold no stop string and
        // must be reported as discarded exactly once, after which a new start string has to frame
        // normally.
        pacote.feed("\x02" + QByteArray(600, 'x'));
        QCOMPARE(descartes.count(), 1);
        pacote.feed("\x02ok\x03");
        QTRY_COMPARE(pacotes.count(), 1);
        QCOMPARE(pacotes[0][0].toString(), QStringLiteral("ok"));
    }

    // A handler waiting on the operator (a nested event loop) while the next badges come: they
    // are read meanwhile and handled in order as soon as it returns, none inside it, and none
    // waits for more bytes to arrive.
    void pacoteEsperaOTratamentoAnterior()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        io::SerialPort porta(QStringLiteral("ComPortLeitor"));
        porta.settings.port = pty.slave();
        porta.open();
        io::DataPacket pacote;
        pacote.stopString = QStringLiteral("\r");
        pacote.setPort(&porta);
        QStringList tratados;
        bool tratando = false, aninhado = false;
        // The handler marks itself busy while it runs, so a second entry during the wait below
        // sets aninhado for good.
        connect(&pacote, &io::DataPacket::packet, this, [&](const QString &p) {
            aninhado = aninhado || tratando;
            tratando = true;
            if (p == QLatin1String("1")) {
                pty.write("2\r3\r");
                // The deadline turns packets that never arrive into a failed check instead of an
                // endless loop.
                QDeadlineTimer limite(10000);
                while (pacote.pendingPackets() < 2 && !limite.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            }
            // Recorded after the wait: a packet handled inside it would land ahead of "1" and
            // break the order checked below.
            tratados << p;
            tratando = false;
        });
        QVERIFY(pty.write("1\r"));
        QTRY_COMPARE_WITH_TIMEOUT(tratados.size(), 3, 10000);
        QCOMPARE(tratados, (QStringList{"1", "2", "3"}));
        QVERIFY(!aninhado);
    }

    // A scale's framer (latestOnly) holds nothing for later: what is framed while the handler
    // waits is dropped, and of several frames read at once only the newest is handled.
    void pacoteSoOMaisNovo()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        io::SerialPort porta(QStringLiteral("ComPort"));
        porta.settings.port = pty.slave();
        porta.open();
        io::DataPacket pacote;
        pacote.latestOnly = true;
        pacote.stopString = QStringLiteral("\r");
        pacote.setPort(&porta);
        QStringList tratados, descartados;
        connect(&pacote, &io::DataPacket::superseded, this, [&](const QString &p) { descartados << p; });
        connect(&pacote, &io::DataPacket::packet, this, [&](const QString &p) {
            tratados << p;
            if (p == QLatin1String("1")) {
                // Both frames arrive while "1" is still being handled, so each must come out
                // through superseded and never through packet.
                pty.write("2\r3\r");
                QTRY_COMPARE_WITH_TIMEOUT(descartados.size(), 2, 10000);
            }
        });
        QVERIFY(pty.write("1\r"));
        QTRY_COMPARE_WITH_TIMEOUT(tratados.size(), 1, 10000);
        // One write, so the three frames can be read together; 4 and 5 then give way to 6.
        QVERIFY(pty.write("4\r5\r6\r"));
        QTRY_COMPARE_WITH_TIMEOUT(tratados.size(), 2, 10000);
        // Leaves time for a packet that should have been dropped to show up before the lists are
        // compared.
        QTest::qWait(100);
        QCOMPARE(tratados, (QStringList{"1", "6"}));
        // Only the first two entries are checked, as 4 and 5 may follow them.
        QCOMPARE(descartados.mid(0, 2), (QStringList{"2", "3"}));
    }

    void configuracaoRecusadaNaoAbre()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        io::SerialPort porta(QStringLiteral("ComPort"));
        porta.settings.port = pty.slave();
        // open() must refuse this value by throwing, with a message that names the device, the
        // setting and the value, and must leave the port closed.
        porta.settings.stopBits = io::StopBits::OneAndHalf;
        try {
            porta.open();
            QFAIL("abriu com 1,5 bits de parada");
        } catch (const io::PortError &e) {
            QVERIFY(e.unsupportedSetting());
            QVERIFY2(e.message().contains(pty.slave()) && e.message().contains(QStringLiteral("bits de parada")) &&
                         e.message().contains(QStringLiteral("1.5")),
                     qPrintable(e.message()));
        }
        QVERIFY(!porta.isOpen());
    }

    void erroDeLeituraFechaUmaVez()
    {
        ui::ScriptedAnswerer respostas;
        PtyPair pty;
        QVERIFY(pty.ok());
        io::SerialPort porta(QStringLiteral("ComPort"));
        porta.settings.port = pty.slave();
        porta.open();
        QSignalSpy perdida(&porta, &io::SerialPort::connectionLost);
        // Closing the master hangs up the line, as pulling the cable would.
        pty.closeMaster();
        QTRY_COMPARE(perdida.count(), 1);
        QVERIFY(!porta.isOpen());
        // A second report of the same loss would arrive during this wait.
        QTest::qWait(200);
        QCOMPARE(perdida.count(), 1);
        // The device layer reports; showing it is the caller's part.
        const QString texto = perdida.first().first().toString();
        QVERIFY2(texto.contains(pty.slave()) && texto.contains(QStringLiteral("interrompida")), qPrintable(texto));
        // The cause in the operator's language, whatever the system's own text was.
        QVERIFY2(texto.contains(QStringLiteral("(O dispositivo deixou de responder ou foi desconectado")) ||
                     texto.contains(QStringLiteral("(Erro de leitura na porta")),
                 qPrintable(texto));
        QCOMPARE(respostas.count(), 0);
    }

    void configuracaoNoIni()
    {
        const QString path = dir.filePath(QStringLiteral("PORT.INI"));
        // iniPreservaLinhas() uses the same path in the shared directory, so its file is removed
        // first.
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[PORTA] TSPRN\r\n");
        f.close();

        io::SerialPort a(QStringLiteral("ComPortLeitor"));
        // Written by one object and read back by another with the same section name, so equality
        // proves the trip through the file.
        a.settings = {QStringLiteral("COM7"), 19200, 7, io::StopBits::Two, io::Parity::Even, io::FlowControl::Hardware};
        QVERIFY(a.storeSettings(path));
        io::SerialPort b(QStringLiteral("ComPortLeitor"));
        QVERIFY(b.loadSettings(path));
        QCOMPARE(b.settings, a.settings);
        // The file holds only [ComPortLeitor], so this shorter name must find nothing and the
        // defaults stay.
        io::SerialPort c(QStringLiteral("ComPort"));
        QVERIFY(!c.loadSettings(path)); // no section: keeps its own
        QCOMPARE(c.settings, io::SerialSettings{});
        QCOMPARE(io::IniFile(path).lines().first(), QStringLiteral("[PORTA] TSPRN"));
        QCOMPARE(io::IniFile(path).value(QStringLiteral("ComPortLeitor"), QStringLiteral("StopBits")), QStringLiteral("2"));
    }

    void socketCliente()
    {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        io::ClientSocket socket(QStringLiteral("ssClientBalanca"));
        socket.host = QStringLiteral("127.0.0.1");
        socket.port = servidor.serverPort();
        // Created before open(), so no readyRead can be missed.
        QSignalSpy leitura(&socket, &QIODevice::readyRead);
        socket.open();
        QTRY_VERIFY(socket.active());
        QTRY_VERIFY(servidor.hasPendingConnections());
        QTcpSocket *balanca = servidor.nextPendingConnection();
        balanca->write("\x02 00150\x03");
        QTRY_VERIFY(leitura.count() > 0);
        // The socket hands over raw bytes, with the frame marks still in them.
        QCOMPARE(socket.readAll(), QByteArray("\x02 00150\x03"));
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the moc output has to be included after it.
QTEST_MAIN(TstIo)
#include "tst_io.moc"
