// The classification library's database routines, peripheral settings and badge-reader port.

#include "platform/io/PtyPair.h"
#include "support/TestDatabase.h"
#include "classification/U_DRAVO7.h"
#include "classification/U_Global_Library.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "classification/U_Rotinas7.h"
#include "platform/db/DbError.h"
#include "platform/io/IniFile.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"

#include <QSignalSpy>
#include <QtTest>

// Exercises the library without the form. init writes the folder map, builds a database and
// connects the library to it, so each test can call the routines directly; the reader tests add a
// pseudo-terminal behind a COM name.
class TstClassificacaoRotinas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> tdb;

    // Rewrites the whole map each time, so settings of an earlier test do not remain. The extra
    // text comes after the [folders] entries and must bring its own section header, such as
    // "[serial]". The file is closed on return, when the QFile goes out of scope.
    void mapa(const QString &extra = QString())
    {
        QFile f(dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[folders]\ntemp=%1/tmp\n%2").arg(dir.path(), extra).toUtf8());
    }
    // The reader of workstation CLASSIF01, company 1.
    void estacao(const QString &colunas, const QString &valores)
    {
        // Both arguments continue lists already begun, so they start with a comma and must name as
        // many columns as values.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO%1) "
                                 "VALUES (90, 1, 'CLASSIF01'%2)").arg(colunas, valores));
    }

private Q_SLOTS:
    // The variable is set once and the path never changes; mapa replaces the content behind it.
    void initTestCase() { qputenv("DRAVO_IO_MAP", dir.filePath(QStringLiteral("dravo-io.ini")).toLocal8Bit()); }
    void init()
    {
        mapa();
        // The reader tests leave a PORT.INI behind when they close the port. Removing it keeps
        // stored settings from reaching the next test.
        QFile::remove(DiretorioTrabalho() + QStringLiteral("PORT.INI"));
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        tdb = std::make_unique<TestDatabase>(true);
        classificacao::CarregaBiblioteca();
        // The connection text carries one setting per line: the test database's path as server,
        // the user and the company. BuscaUsuario is later expected to return that same CLASSIF.
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nUSER NAME=CLASSIF\nDEFAULT COMPANY=1\n").arg(tdb->path()).toUtf8());
    }
    void cleanup()
    {
        // The library lets go of its connection before the database under it is destroyed.
        classificacao::LibExit();
        tdb.reset();
    }

    void buscaValor_data()
    {
        QTest::addColumn<QVariant>("chave");
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QVariant>("esperado");
        // A number comes back as its text; the key keeps its own type.
        QTest::newRow("numero como texto") << QVariant(1) << "" << QVariant(QStringLiteral("1"));
        // Key 1 does have a row, as the case above shows, so the null here comes from the extra
        // condition alone.
        QTest::newRow("condicao extra falha") << QVariant(1) << "1 = 0" << QVariant();
        QTest::newRow("sem linha") << QVariant(999) << "" << QVariant();
    }
    void buscaValor()
    {
        QFETCH(QVariant, chave);
        QFETCH(QString, condicao);
        QFETCH(QVariant, esperado);
        const QVariant v = BuscaValor("DRAVO_FIS.EMPRESA", "CODIGO_EMPRESA", "CODIGO_EMPRESA", condicao, chave);
        QCOMPARE(v.isNull(), esperado.isNull());
        if (!esperado.isNull()) {
            // The type is checked apart from the value, so a number returned as a number does not
            // pass for its text.
            QCOMPARE(v.typeId(), int(QMetaType::QString));
            QCOMPARE(v, esperado);
        }
    }

    void rotinasNaConexaoPropria()
    {
        QCOMPARE(BuscaUsuario(), QStringLiteral("CLASSIF"));
        // The server date is a count of days in which 1 January 1970 is day 25569. The clock's
        // seconds divided by 86400 give days since that date, and a difference under one day is
        // accepted.
        QVERIFY(qAbs(BuscaDataServidor() - QDateTime::currentDateTime().toSecsSinceEpoch() / 86400.0 - 25569) < 1);
        // One key can hold text and numbers side by side: text lands in CARACTER, a number in
        // NUMERO. A boolean has no column and raises DbError.
        GravaClausulaIn(5, QStringLiteral("A1"));
        GravaClausulaIn(5, 12.5);
        QVERIFY_THROWS_EXCEPTION(db::DbError, GravaClausulaIn(5, true));
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 5 AND CARACTER = 'A1'").toInt(), 1);
        QCOMPARE(tdb->scalar("SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO IS NOT NULL").toDouble(), 12.5);
        // this library binds the value with its own type: no rounding through text
        GravaClausulaIn(6, 0.1 + 0.2);
        // The double sum 0.1 + 0.2 is 0.30000000000000004, so an exact search for 0.3 must find
        // nothing. Had the value travelled as rounded text, the count would be 1.
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 6 AND NUMERO = 0.3").toInt(), 0);
        LimpaClausulaIn(6);
        LimpaClausulaIn(5);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 5").toInt(), 0);
    }

    void forcaPrimeiroPlano()
    {
        QWidget outra, janela;
        outra.show();
        janela.show();
        // The window has to be on screen before it is minimised, and the other one has to be
        // active, so that the call has both a minimised state and a foreign foreground to
        // overcome.
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.showMinimized();
        outra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&outra));
        QVERIFY(ForcaPrimeiroPlano(&janela));
        QVERIFY(!janela.isMinimized());
        QVERIFY(janela.isActiveWindow());
        QVERIFY(ForcaPrimeiroPlano(&janela)); // already in front: nothing to change
    }

    void parametrizacao_data()
    {
        QTest::addColumn<QString>("paridade");
        QTest::addColumn<int>("esperada");
        // Parity is stored as words. These rows cover an accented capital, lower case and a null,
        // which maps to ppEspaco.
        QTest::newRow("impar acentuado") << "Ímpar" << int(ppImpar);
        QTest::newRow("par") << "par" << int(ppPar);
        QTest::newRow("nula") << "NULL" << int(ppEspaco);
    }
    void parametrizacao()
    {
        QFETCH(QString, paridade);
        QFETCH(int, esperada);
        // The word NULL goes in unquoted to become an SQL null; other values are quoted. The scale
        // and port are stored in lower case on purpose, since the loaded record is expected to
        // hold TOLEDO and COM4.
        estacao(", BALANCA, PORTA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR, BITS_SEGUNDOS_LEITOR, TERMINAL_DIF",
                QStringLiteral(", 'toledo', 'com4', %1, 'Hardware', 9600, 1")
                    .arg(paridade == "NULL" ? paridade : "'" + paridade + "'"));
        TParametrizacaoPeriferico p;
        CarregaParametrizacaoPeriferico(1, "CLASSIF01", p);
        QVERIFY(p.Parametrizado);
        QCOMPARE(int(p.ParidadeLeitor), esperada);
        QCOMPARE(p.Balanca, QStringLiteral("TOLEDO"));
        QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("COM4"));
        QCOMPARE(p.ControleFluxoLeitor, cfHardware);
        QCOMPARE(p.BitsSegundosLeitor, 9600);
        QCOMPARE(p.terminalDIF, qint16(1));

        // The same record is passed again while still full of values. A search that finds no row
        // must reset it, not leave the old port in place.
        CarregaParametrizacaoPeriferico(2, "CLASSIF01", p); // another company: no row
        QVERIFY(!p.Parametrizado);
        QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
        QVERIFY(p.PortaComunicacaoLeitor.isEmpty());
    }

    // The parametrised reader on a pty: framed badge codes arrive as packets; a rate the
    // reader does not take leaves the port's own; closing stores the settings in PORT.INI.
    void leitorParametrizado()
    {
        // Catches the dialogs the library would show, so the test neither blocks on one nor misses
        // it: the count must still be 0 at the end.
        ui::ScriptedAnswerer respostas;
        PtyPair pty;
        QVERIFY(pty.ok());
        mapa(QStringLiteral("[serial]\nCOM7=%1\n").arg(pty.slave()));
        estacao(", PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, "
                "STRING_INICIO_LEITOR, STRING_FIM_LEITOR",
                ", 'COM7', 115200, 8, 1, 'Nenhum', '', CHR(13)");
        TParametrizacaoPeriferico p;
        CarregaParametrizacaoPeriferico(1, "CLASSIF01", p);
        io::SerialPort porta(QStringLiteral("ComPortLeitor"));
        // A value the port already has. The row asks for 115200, which is not taken, so 19200 must
        // survive the configuration.
        porta.settings.baudRate = 19200;
        io::DataPacket pacote;
        QSignalSpy pacotes(&pacote, &io::DataPacket::packet);
        QVERIFY(ConfiguraPortaLeitor(&porta, &pacote, p));
        QCOMPARE(porta.settings.baudRate, 19200);
        QCOMPARE(porta.settings.port, QStringLiteral("COM7"));
        // The first write carries one full code and the beginning of another. The rest arrives
        // separately, so the second packet proves that a partial code is kept until its carriage
        // return comes: 0012346 and 171220262 join into 0012346171220262.
        QVERIFY(pty.write("0012345171220261\r0012346"));
        QTRY_COMPARE(pacotes.count(), 1);
        QVERIFY(pty.write("171220262\r"));
        QTRY_COMPARE(pacotes.count(), 2);
        QCOMPARE(pacotes.at(0).at(0).toString(), QStringLiteral("0012345171220261"));
        QCOMPARE(pacotes.at(1).at(0).toString(), QStringLiteral("0012346171220262"));
        QCOMPARE(respostas.count(), 0);

        FechaPortaLeitor(&porta);
        QVERIFY(!porta.isOpen());
        io::IniFile ini(DiretorioTrabalho() + QStringLiteral("PORT.INI"));
        // The section bears the name given to the port object, and the stored rate is the
        // effective 19200, not the 115200 of the settings row.
        QCOMPARE(ini.value(QStringLiteral("ComPortLeitor"), QStringLiteral("Port")), QStringLiteral("COM7"));
        QCOMPARE(ini.value(QStringLiteral("ComPortLeitor"), QStringLiteral("BaudRate")), QStringLiteral("19200"));
    }

    // No settings row: the reader takes its settings and its port name from PORT.INI and opens;
    // the packet has no start or stop string until the form sets them.
    void leitorDoPortIni()
    {
        ui::ScriptedAnswerer respostas;
        PtyPair pty;
        QVERIFY(pty.ok());
        mapa(QStringLiteral("[serial]\nCOM8=%1\n").arg(pty.slave()));
        QFile f(DiretorioTrabalho() + QStringLiteral("PORT.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[PORTA] LPT1\r\n[ComPortLeitor]\r\nPort=COM8\r\nBaudRate=4800\r\n");
        // Closed explicitly so that the content is on disk before the configuration reads it.
        f.close();
        io::SerialPort porta(QStringLiteral("ComPortLeitor"));
        io::DataPacket pacote;
        // Filled beforehand, so the empty string checked later shows that the configuration clears
        // it.
        pacote.startString = QStringLiteral("x");
        QVERIFY(ConfiguraPortaLeitor(&porta, &pacote, TParametrizacaoPeriferico{}));
        QVERIFY(porta.isOpen());
        QCOMPARE(porta.settings.port, QStringLiteral("COM8"));
        QCOMPARE(porta.settings.baudRate, 4800);
        QVERIFY(pacote.startString.isEmpty() && pacote.stopString.isEmpty());
        QCOMPARE(respostas.count(), 0);
        FechaPortaLeitor(&porta);
    }

    void leitorIndisponivel_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("porta inexistente") << true
                                           << "Porta de Comunicação parametrizada \"COM9\" não existe ou está indisponível.";
        QTest::newRow("nao e porta serial") << false << "Dispositivo desconhecido.\rEntre em contato com o suporte técnico!";
    }
    void leitorIndisponivel()
    {
        QFETCH(bool, serial);
        QFETCH(QString, mensagem);
        ui::ScriptedAnswerer respostas;
        // COM9 points to a path that does not exist inside the test folder, so opening it has to
        // fail.
        mapa(QStringLiteral("[serial]\nCOM9=%1/nao-existe\n").arg(dir.path()));
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacaoLeitor = QStringLiteral("COM9");
        io::SerialPort porta(QStringLiteral("ComPortLeitor"));
        QObject outro;
        // The second case passes a plain QObject, which is recognised as not being a serial port
        // before the name matters. A null packet is accepted on both failing paths.
        QVERIFY(!ConfiguraPortaLeitor(serial ? static_cast<QObject *>(&porta) : &outro, nullptr, p));
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().caption, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(respostas.last().type, ui::DialogType::Warning);
        QCOMPARE(respostas.last().text, mensagem);
    }
};

QTEST_MAIN(TstClassificacaoRotinas)
#include "tst_classificacao_rotinas.moc"
