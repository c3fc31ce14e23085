// Labels of the classification station: ZPL over the library's connection, the fixed-width
// label printer with its copies and print marks, the printer configuration of the form, the
// layout check and the blank label.

#include "FixtureClassificacao.h"
#include "classification/C_PesquisaGlobal7.h"
#include "classification/U_ClassificacaoFinalLayout.h"
#include "classification/U_ClassificacaoFinalPortasImpressoras.h"
#include "classification/U_ClassificacaoFinalSegundaVia.h"
#include "classification/U_EtiquetaZPLD7.h"
#include "classification/U_ImpressaoGRF7.h"
#include "classification/U_PortaImpressao7.h"
#include "framework/ModalHelper.h"
#include "framework/numedit/NumEdit.h"
#include "classification/U_EtiquetasClassificacao.h"
#include "classification/U_Global_Library.h"
#include "classification/U_ImprimeEtqClass7.h"
#include "platform/db/Query.h"
#include "platform/io/PtyPair.h"
#include "services/ServicoFalso.h"

#include <termios.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Same shape as the DD/MM/YYYY field of layout 70, for which it supplies the expected text.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
// A badge of record 0001 read on `dia`.
QString cracha(const QDate &dia, const QString &banda)
{
    // The day is written as eight digits, so 2 March 2026 with half A gives 000102032026A. An
    // empty `banda` leaves 12 characters, which stand for both halves.
    return QStringLiteral("0001") + dia.toString(QStringLiteral("ddMMyyyy")) + banda;
}

} // namespace

// etiquetasAntesDosServicos carries the server's reply as a column of its data table, which needs
// it to be a metatype.
Q_DECLARE_METATYPE(Resposta)

class TstClassificacaoEtiquetas : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;

    // Label data of badge 0001: one row per piece (1 hindquarter, 2 flank, 3 forequarter).
    void dadosEtiqueta()
    {
        // ORIGEM holds the piece number that the printers' piece lists such as "1,3" refer to.
        fx->tdb->exec(QStringLiteral("CREATE TABLE DRAVO_PEC.ETQ_TESTE (CRACHA VARCHAR2(10), DATA_ABATE DATE, EMPRESA NUMBER(10), "
                                     "ORIGEM NUMBER(1), PECA VARCHAR2(20), PESO NUMBER(12,3), DATA DATE)"));
        // A fixed day keeps the printed text independent of the day of the run. DATA_ABATE on the
        // other hand is today, because that is the day the labels are asked for.
        const QDate d(2024, 3, 15);
        // Values are keyed in upper case for a name written in lower case in the SQL, as in the
        // other calls here that pass values.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 1, 'TRASEIRO', 12.5, :d)"),
                      {{QStringLiteral("D"), d.startOfDay()}});
        // Inserted before the flank and dated one day later: the order on paper must come from the
        // layout's ORDER BY, and a date printed with the wrong piece would show.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 3, 'DIANTEIRO', 13, :d)"),
                      {{QStringLiteral("D"), d.addDays(1).startOfDay()}});
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 2, 'PONTA', 4, :d)"),
                      {{QStringLiteral("D"), d.startOfDay()}});
        // Fixed-width layout 60: line 1 a text and the piece, line 2 the weight and the date.
        fx->tdb->exec(QStringLiteral(
            "INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (60, 'FIXA', 1, 0, "
            "'SELECT ORIGEM, PECA, PESO, DATA FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA AND DATA_ABATE = :DATA_ABATE "
            "AND EMPRESA = :EMPRESA ORDER BY ORIGEM')"));
        // Records 61 and 62 are the two lines of the layout; the fields below hang on them by the
        // second number of each row.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (61, 60, 1, 0)"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (62, 60, 2, 0)"));
        // Type 'C' prints its content as text and 'V' the column it names, each padded to its
        // width. The weight's mask turns 13 into 13,0. The date belongs to record 62 like the
        // weight, yet in the expected labels it stands on a line of its own, in keeping with the
        // separate alias that montaColuna expects for a date after the first item.
        const char *campos[] = {"(611, 61, 1, 'C', NULL, 5, 'PECA ', 'R')", "(612, 61, 2, 'V', NULL, 10, 'PECA', 'P')",
                                "(621, 62, 1, 'V', '990D0', 6, 'PESO', 'K')", "(622, 62, 2, 'V', 'DD/MM/YYYY', 10, 'DATA', 'D')"};
        for (const char *c : campos)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, "
                                         "ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME) VALUES ") +
                          QLatin1String(c));
    }
    int imprimiu(int registro, const char *coluna = "IMPRIMIU")
    {
        // A null mark reads as 0. The column is free to choose, so the same helper reads the
        // second-copy marks, the origins and CLASSIFICADO.
        return fx->tdb->scalar(QStringLiteral("SELECT NVL(%1,0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %2")
                                   .arg(QLatin1String(coluna))
                                   .arg(registro))
            .toInt();
    }
    std::unique_ptr<classificacao::TImprimeEtqClass> impressora(int layout, const QString &pecas1, const QString &pecas2)
    {
        // Builds the printer without a form, so the tests below can set ports, pieces and copies
        // directly. The caller owns it.
        auto p = std::make_unique<classificacao::TImprimeEtqClass>();
        classificacao::TImprimeEtqClass &e = *p;
        e.IDLayout = layout;
        e.DataAbate = QDate::currentDate();
        // Two copies by default. Tests that expect a single one get it from the arguments of
        // imprimirEtiquetas and not from here.
        e.QtdeEtiqueta = 2;
        // A port and its piece list belong together by index. A port with an empty list is left
        // untouched, which is how most tests here switch the second printer off.
        e.Config[0].Porta = QStringLiteral("LPT1");
        e.Config[0].Pecas = pecas1;
        e.Config[1].Porta = QStringLiteral("LPT2");
        e.Config[1].Pecas = pecas2;
        // Both switches are on because the tests look at what they leave behind: the stamp on the
        // layout and the marks on the slaughter record.
        e.ExecLayoutImpressaoDataUtilizacao = true;
        e.ExecRegistraImpressao = true;
        return p;
    }

    // Layout 60 as the station's layout, one copy; band "A" prints only the hindquarter.
    // Record 1001 (badge 0001) classified today.
    void estacaoComLayout60(int simultaneas = 0)
    {
        dadosEtiqueta();
        // The doubled quotes belong to the SQL stored inside a string. With "AB" each piece is
        // returned; with another band the first condition fails and ORIGEM = 1 leaves the
        // hindquarter.
        fx->tdb->exec(QStringLiteral(
            "UPDATE DRAVO_VEN.LAYOUT_EXP SET SQL = 'SELECT ORIGEM, PECA, PESO, DATA FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA "
            "AND DATA_ABATE = :DATA_ABATE AND EMPRESA = :EMPRESA AND (:BANDA = ''AB'' OR ORIGEM = 1) ORDER BY ORIGEM' "
            "WHERE ID_LAYOUT_EXP = 60"));
        // The piece flags split the carcass over two printers: hindquarter and forequarter on the
        // first, flank on the second. They have an effect only with simultaneous labels, as
        // configuracao shows.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 60, QUANTIDADE_ETIQUETAS = 1, "
                                     "UTILIZA_ETIQUETAS_SIMULTANEAS = :s, IMPRIMIR_P1_TRASEIRO = 1, IMPRIMIR_P1_PONTA_AGULHA = 0, "
                                     "IMPRIMIR_P1_DIANTEIRO = 1, IMPRIMIR_P2_TRASEIRO = 0, IMPRIMIR_P2_PONTA_AGULHA = 1, "
                                     "IMPRIMIR_P2_DIANTEIRO = 0"),
                      {{QStringLiteral("S"), simultaneas}});
        // The second port is entered for the two-printer case alone; without it a simultaneous
        // station falls back to one printer.
        if (simultaneas)
            fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_2 = 'LPT2' WHERE ID_PARAMETRO_BALANCA = 2"));
        // Classified but without a print mark, which is the state that etiquetasPendentes expects
        // to be named at start-up.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = SYSDATE "
                                     "WHERE ID_REGISTRO_ABATE = 1001"));
    }
    static QByteArray etiqueta(const char *peca, const char *peso, const char *data)
    {
        // One label of layout 60 as it reaches the port, with trailing blanks cut off. Labels
        // after the first are preceded by an empty line, which the callers add themselves.
        return QByteArray("PECA ") + peca + "\r\n" + peso + "\r\n" + data + "\r\n";
    }

private Q_SLOTS:
    // A new database and port folder for each row. Slots that need another port map build the
    // fixture again, because the map is given to its constructor.
    void init() { fx = std::make_unique<FixtureClassificacao>(); }
    void cleanup() { fx.reset(); }

    // Ten rows, ten labels and one stamp; the caller's extra parameter is ignored; a
    // parameter the caller lacks refuses before anything prints, and still stamps once.
    void zplDaConsulta_data()
    {
        QTest::addColumn<QString>("sqlLayout");
        QTest::addColumn<QByteArray>("lpt1");
        QTest::addColumn<QString>("erro");
        QByteArray dez;
        // N comes from the layout's own query and 0001 from the caller's parameter, so the first
        // label reads ^XA^FD1 0001^FS^XZ.
        for (int i = 1; i <= 10; ++i)
            dez += "^XA^FD" + QByteArray::number(i) + " 0001^FS^XZ\r\n";
        QTest::newRow("dez linhas") << "SELECT N, :CRACHA AS CRACHA FROM DRAVO_PEC.DEZ ORDER BY N" << dez << QString();
        // The caller's query has CRACHA and EXTRA but no Lote. The name is reported in the
        // spelling of the layout's SQL, along with the layout number.
        QTest::newRow("parâmetro não previsto")
            << "SELECT N, :CRACHA AS CRACHA FROM DRAVO_PEC.DEZ WHERE N < :Lote" << QByteArray()
            << "Parâmetro (Lote) informado no SQL do Layout de Etiqueta (50) não previsto na Rotina de Impressão";
    }
    void zplDaConsulta()
    {
        QFETCH(QString, sqlLayout);
        QFETCH(QByteArray, lpt1);
        QFETCH(QString, erro);
        // A device port keeps every label (a file port is rewritten by each one).
        PtyPair pty;
        QVERIFY(pty.ok());
        // The slave side stays open for the whole test, so the terminal settings made below are
        // still in force when the labels arrive and the pair does not hang up between two of them.
        // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
        const int escravo = ::open(pty.slave().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(escravo >= 0);
        termios t{};
        tcgetattr(escravo, &t);
        // Raw mode switches off the terminal's output processing and echo. Otherwise a line feed
        // would be sent as carriage return and line feed, and the bytes read would differ from
        // those printed.
        cfmakeraw(&t);
        tcsetattr(escravo, TCSANOW, &t);
        // The old fixture is released first. A plain assignment would build the new one while the
        // old one was still alive.
        fx.reset();
        fx = std::make_unique<FixtureClassificacao>(QStringLiteral("LPT3=device:") + pty.slave());
        fx->tdb->exec(QStringLiteral("CREATE TABLE DRAVO_PEC.DEZ (N NUMBER(3))"));
        for (int i = 1; i <= 10; ++i)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DEZ VALUES (%1)").arg(i));
        // The markers between << and >> are filled from the columns of the layout's query, row by
        // row.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                     "LAYOUT_ETIQUETA) VALUES (50, 'ZPL', 1, 1, :s, '^XA^FD<<N>> <<CRACHA>>^FS^XZ')"),
                      {{QStringLiteral("S"), sqlLayout}});
        // This query only supplies parameter values; its own SELECT is not what gets printed.
        // EXTRA has no counterpart in the layout and must simply be passed over.
        db::Query consulta{QString(NomeDBXConnection)};
        consulta.setSql(QStringLiteral("SELECT 1 FROM DUAL WHERE :CRACHA IS NOT NULL AND :EXTRA = 7"));
        consulta.paramByName(QStringLiteral("CRACHA")).setAsString(QStringLiteral("0001"));
        consulta.paramByName(QStringLiteral("EXTRA")).setAsInteger(7);
        QProgressBar gauge;
        // Shown on purpose, so that finding it hidden at the end proves something, also in the row
        // that ends in an exception.
        gauge.show();
        QString obtido;
        // Starts at -1 so that the zero expected after a refusal has to be written by the call
        // itself.
        int enviadas = -1;
        try {
            classificacao::ImprimirEtiquetaZPLQuery(&gauge, consulta, QStringLiteral("LPT3"), 50, QString(), &enviadas);
        } catch (const std::exception &e) {
            // The exception is kept and compared later, because the port, the stamp and the gauge
            // must be checked in the refused case too.
            obtido = QString::fromUtf8(e.what());
        }
        QCOMPARE(obtido, erro);
        const QByteArray recebido = pty.read(lpt1.isEmpty() ? 100 : 2000);
        ::close(escravo);
        QCOMPARE(recebido, lpt1);
        QCOMPARE(enviadas, erro.isEmpty() ? 10 : 0);
        // One stamp for the call, neither ten for ten labels nor none for the refusal.
        QCOMPARE(fx->carimbos(50), 1);
        QVERIFY(gauge.isHidden());
    }

    // Two layout lines over two rows, two copies: each label line trimmed; the second row
    // starts with an empty line because the line group carries over; only the pieces of the
    // entry print; a port without pieces gets nothing; the badge's halves are marked.
    void layoutFixo()
    {
        dadosEtiqueta();
        // The flank, piece 2, is absent from the list of the first port, and the second port has
        // no list, so the flank is printed nowhere.
        auto imp = impressora(60, QStringLiteral("1,3"), QString());
        auto &e = *imp;
        // The arguments after the gauge and its neighbour are band, port, second copy, single copy
        // and badge. An empty port means each configured one.
        e.imprimirEtiquetas(nullptr, nullptr, QStringLiteral("A"), QString(), false, false, QStringLiteral("0001"));
        // Two pieces of three lines each, with the carried-over empty line between them. A new
        // copy starts without such a line, so the two copies follow each other directly.
        const QByteArray copia = "PECA TRASEIRO\r\n12,5\r\n15/03/2024\r\n\r\nPECA DIANTEIRO\r\n13,0\r\n16/03/2024\r\n";
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), copia + copia);
        // "<nada>" tells that the port file was not written at all, which differs from a file
        // rewritten with no content.
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), QByteArray("<nada>"));
        // Rows are counted once per copy: two pieces times two copies.
        QCOMPARE(e.LinhasEnviadas(), 4);
        QCOMPARE(imprimiu(1001), 1);
        QCOMPARE(fx->carimbos(60), 1);

        // The last label: one copy whatever the quantity, on the chosen port only.
        e.imprimirEtiquetas(nullptr, nullptr, QStringLiteral("A"), QStringLiteral("LPT1"), true, true, QStringLiteral("0001"));
        // QtdeEtiqueta is still 2, so the single copy is the work of the last flag. The file port
        // starts over with each printout, so the four labels from before are gone.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), copia);
        QCOMPARE(imprimiu(1001, "SEGUNDA_VIA"), 1);
    }

    // Marks follow what was sent: no row, nothing marked; a second copy of a badge never
    // marked sets the printed and the second-copy marks together.
    void marcas_data()
    {
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<int>("marcado");
        QTest::addColumn<int>("segunda");
        // Badge 0002 exists as a record but has no rows in ETQ_TESTE. The call succeeds without
        // sending a line, and so without a mark.
        QTest::newRow("sem linhas, sem marca") << "0002" << false << 0 << 0;
        QTest::newRow("impressão") << "0001" << false << 1 << 0;
        // A second copy of something never printed counts as its first print as well; otherwise
        // the carcass would still be listed as waiting for its label.
        QTest::newRow("segunda via nunca impressa") << "0001" << true << 1 << 1;
    }
    void marcas()
    {
        QFETCH(QString, cracha);
        QFETCH(bool, segundaVia);
        QFETCH(int, marcado);
        QFETCH(int, segunda);
        dadosEtiqueta();
        // The origin is copied into the print marks. Starting from 4 shows which of the two origin
        // columns was filled, since an unmarked one reads 0.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET PROCEDENCIA_FINAL = 4 WHERE CRACHA = :c"),
                      {{QStringLiteral("C"), cracha}});
        auto imp = impressora(60, QStringLiteral("1,2,3"), QString());
        auto &e = *imp;
        e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), segundaVia, false, cracha);
        // The marks sit on the slaughter record, so the badge has to be turned into its record
        // number.
        const int registro = cracha == QLatin1String("0001") ? 1001 : 1002;
        QCOMPARE(imprimiu(registro), marcado);
        QCOMPARE(imprimiu(registro, "SEGUNDA_VIA"), segunda);
        // The origin follows its own mark: the first column goes with any print, the second just
        // with a second copy.
        QCOMPARE(imprimiu(registro, "PROCEDENCIA_IMPRESSAO"), marcado ? 4 : 0);
        QCOMPARE(imprimiu(registro, "PROCEDENCIA_IMP_SEGUNDA_VIA"), segunda ? 4 : 0);
    }

    // A ZPL row whose template fills to blank is no label: nothing reaches the port, nothing
    // is counted or marked.
    void zplEmBranco_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QByteArray>("lpt1");
        QTest::addColumn<int>("enviadas");
        // The column holds two blanks, so the filled template is five blanks long. It is not
        // empty, but it still counts as no label.
        QTest::newRow("em branco") << "<<BRANCO>> <<BRANCO>>" << QByteArray("<nada>") << 0;
        // Three labels are sent, but each one rewrites the file port, so the forequarter, last by
        // ORIGEM, is what remains. The count is 3 although impressora() asks for two copies: in
        // this test ZPL rows count once.
        QTest::newRow("com texto") << "^XA<<PECA>>^XZ" << QByteArray("^XADIANTEIRO^XZ\r\n") << 3;
    }
    void zplEmBranco()
    {
        QFETCH(QString, modelo);
        QFETCH(QByteArray, lpt1);
        QFETCH(int, enviadas);
        dadosEtiqueta();
        // The blank column comes from the layout's query itself, with its quotes doubled because
        // the SQL is stored as a string.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                     "LAYOUT_ETIQUETA) VALUES (70, 'ZPL', 1, 1, 'SELECT ORIGEM, PECA, ''  '' AS BRANCO "
                                     "FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA AND DATA_ABATE = :DATA_ABATE "
                                     "AND EMPRESA = :EMPRESA ORDER BY ORIGEM', :m)"),
                      {{QStringLiteral("M"), modelo}});
        auto imp = impressora(70, QStringLiteral("1,2,3"), QString());
        imp->imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false, QStringLiteral("0001"));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), lpt1);
        QCOMPARE(imp->LinhasEnviadas(), enviadas);
        // The mark has to agree with the count: with nothing sent the record stays unmarked and
        // can still be reported as waiting.
        QCOMPARE(imprimiu(1001), enviadas ? 1 : 0);
    }

    // Printer 1 printed, then printer 2's port fails: the labels that came out are marked and
    // the failure reaches the caller. A first printer that fails marks nothing.
    void segundaImpressoraFalha_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("falha");
        QTest::addColumn<bool>("lpt1");
        QTest::addColumn<int>("marcado");
        // The ports are served in order. With the second one failing the first has already
        // printed, and its mark must outlive the exception.
        QTest::newRow("fixa, falha a 2") << 60 << "LPT2" << true << 1;
        QTest::newRow("zpl, falha a 2") << 70 << "LPT2" << true << 1;
        QTest::newRow("fixa, falha a 1") << 60 << "LPT1" << false << 0;
        QTest::newRow("zpl, falha a 1") << 70 << "LPT1" << false << 0;
    }
    void segundaImpressoraFalha()
    {
        QFETCH(int, layout);
        QFETCH(QString, falha);
        QFETCH(bool, lpt1);
        QFETCH(int, marcado);
        fx.reset();
        // The chosen port is mapped to a folder that does not exist, so opening it fails whatever
        // the rights of the user running the test.
        fx = std::make_unique<FixtureClassificacao>(falha + QStringLiteral("=file:/nao-existe/porta.prn"));
        dadosEtiqueta();
        // Layout 70 takes over the query of layout 60, so the fixed and the ZPL path print the
        // same rows and differ just in how a label is built.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                     "LAYOUT_ETIQUETA) SELECT 70, 'ZPL', 1, 1, SQL, '^XA<<PECA>>^XZ' FROM DRAVO_VEN.LAYOUT_EXP "
                                     "WHERE ID_LAYOUT_EXP = 60"));
        // Each printer gets its own pieces, so the failing port has something to print in each
        // row; a port without pieces would not be opened.
        auto imp = impressora(layout, QStringLiteral("1,3"), QStringLiteral("2"));
        QString erro;
        try {
            imp->imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false, QStringLiteral("0001"));
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        // The text names the logical port, the file behind it and the system's reason, so the
        // expected message depends on the mapping made above.
        QCOMPARE(erro, QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora ! "
                                      "(/nao-existe/porta.prn: Arquivo ou dispositivo inexistente)")
                           .arg(falha));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")) != "<nada>", lpt1);
        // One mark serves the whole badge. It is set as soon as the first printer has delivered,
        // even though the flank is still owed.
        QCOMPARE(imprimiu(1001), marcado);
    }

    // A missing or inactive layout has no query: its wrapped query names no badge parameter.
    void layoutInativo()
    {
        dadosEtiqueta();
        // The layout keeps its rows and is just switched off, so the failure comes from ATIVO and
        // not from an absent query.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 60"));
        auto imp = impressora(60, QStringLiteral("1,2,3"), QString());
        auto &e = *imp;
        QVERIFY_THROWS_EXCEPTION(std::exception, e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false,
                                                                     QStringLiteral("0001")));
        // The exception leaves before a label is sent, so the record must stay unmarked.
        QCOMPARE(imprimiu(1001), 0);
    }

    // The form's printer follows its parameters and ports.
    void configuracao_data()
    {
        QTest::addColumn<int>("simultaneas");
        QTest::addColumn<QString>("porta2");
        QTest::addColumn<bool>("simultanea");
        QTest::addColumn<QString>("pecas1");
        QTest::addColumn<QString>("pecas2");
        // Simultaneous printing needs both the parameter and a second port. Without the port the
        // first printer takes over the three pieces, so no piece is lost.
        QTest::newRow("simultânea sem segunda porta") << 1 << QString() << false << "1,2,3" << QString();
        QTest::newRow("simultânea, traseiro e dianteiro na 1") << 1 << "LPT2" << true << "1,3" << "2";
        // The piece flags are the same as in the row above, yet they are passed over: a single
        // printer prints everything even though the flags take the flank off printer 1.
        QTest::newRow("não simultânea") << 0 << "LPT2" << false << "1,2,3" << QString();
    }
    void configuracao()
    {
        QFETCH(int, simultaneas);
        QFETCH(QString, porta2);
        QFETCH(bool, simultanea);
        QFETCH(QString, pecas1);
        QFETCH(QString, pecas2);
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_ETIQUETAS_SIMULTANEAS = :s, QUANTIDADE_ETIQUETAS = 3, "
                                     "IMPRIMIR_P1_TRASEIRO = 1, IMPRIMIR_P1_PONTA_AGULHA = 0, IMPRIMIR_P1_DIANTEIRO = 1, "
                                     "IMPRIMIR_P2_TRASEIRO = 0, IMPRIMIR_P2_PONTA_AGULHA = 1, IMPRIMIR_P2_DIANTEIRO = 0"),
                      {{QStringLiteral("S"), simultaneas}});
        // An empty port is stored as NULL, the way the table holds a second printer that was not
        // set up.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_2 = :p WHERE ID_PARAMETRO_BALANCA = 2"),
                      {{QStringLiteral("P"), porta2.isEmpty() ? QVariant() : QVariant(porta2)}});
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The form is created after the updates above, so the printer it hands out is configured
        // from them.
        const classificacao::TImprimeEtqClass &e = classificacao::ImpressoraEtiquetas(form);
        QCOMPARE(e.ImpressaoSimultanea, simultanea);
        QCOMPARE(e.Config[0].Porta, QStringLiteral("LPT1"));
        QCOMPARE(e.Config[0].Pecas, pecas1);
        QCOMPARE(e.Config[1].Pecas, pecas2);
        QCOMPARE(e.QtdeEtiqueta, 3);
        // Layout 2 is the one the demo's parameters name; validaLayoutAtivo switches the same one
        // off.
        QCOMPARE(e.IDLayout, 2);
    }

    // No layout or an inactive one: the message, and nothing printed.
    void validaLayoutAtivo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem layout") << "UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = NULL"
                                    << "É necessário informar o layout e quantidade de etiquetas\r a ser impressa no "
                                       "programa \"Parâmetros Compra de Gado\" !";
        QTest::newRow("inativo") << "UPDATE DRAVO_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 2"
                                 << "O Layout (2) parametrizado nos Parâmetros de Compra Gado, encontra-se \"Inativo\"!";
    }
    void validaLayoutAtivo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, mensagem);
        fx->tdb->exec(sql);
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Messages from the opening are dropped, so the list below holds what the check itself has
        // shown.
        fx->dialogos->clear();
        // The operator has already read the message when this is thrown. The exception only ends
        // the action and carries no text to be shown again.
        QVERIFY_THROWS_EXCEPTION(ui::SilentAbort, classificacao::ValidaLayoutAtivo(form));
        QVERIFY2(fx->mensagens().contains(mensagem), qPrintable(fx->mensagens().join(QLatin1Char('|'))));
        // After a save the check ends the printing quietly.
        classificacao::ImprimeEtiquetasClassificacao(form, QStringLiteral("AB"), QStringLiteral("0001"));
        // ImprimeEtiquetasClassificacao ran into the same check and returned without throwing. The
        // carcass is already saved at that point, so a layout problem must not look like a failed
        // save.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
    }

    // A blank label: the layout's query without values, its label query and lines.
    void etiquetaBranco()
    {
        // The query returns its row just when the slaughter date is left unset, and NVL supplies
        // the text for the other two. With values filled in there would be no row and no label.
        fx->tdb->exec(QStringLiteral(
            "INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (70, 'BRANCO', 1, 0, "
            "'SELECT NVL(:CRACHA, ''----'') AS CRACHA, NVL(:EMPRESA, 0) AS EMPRESA, R.DATA_ABATE AS DIA FROM DRAVO_PEC.REGISTRO_ABATE R "
            "WHERE R.ID_REGISTRO_ABATE = 1001 AND :DATA_ABATE IS NULL')"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (71, 70, 1, 0)"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (72, 70, 2, 0)"));
        // The company is 0 without a value, and its mask prints that as 0000.
        const char *campos[] = {"(711, 71, 1, 'C', NULL, 7, 'CRACHA ', 'R')", "(712, 71, 2, 'V', NULL, 6, 'CRACHA', 'C')",
                                "(721, 72, 1, 'V', '0000', 4, 'EMPRESA', 'E')", "(722, 72, 2, 'V', 'DD/MM/YYYY', 10, 'DIA', 'D')"};
        for (const char *c : campos)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, "
                                         "ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME) VALUES ") +
                          QLatin1String(c));
        TF_ClassificacaoFinal form;
        // These are the values that the layout dialog and the station would normally supply; here
        // they are set by hand, so no dialog is needed.
        classificacao::EtiquetasDoFormulario(form).layout_impressao = 70;
        classificacao::EtiquetasDoFormulario(form).porta = QStringLiteral("LPT2");
        classificacao::EtiquetasDoFormulario(form).campo = 5; // the running count is the form's, not the printout's
        classificacao::ImprimeEtiquetaBranco(form, 2);
        const QByteArray etiqueta = "CRACHA ----\r\n0000\r\n" + hoje().toLatin1() + "\r\n";
        // The two copies are equal and follow each other without an empty line between them.
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), etiqueta + etiqueta);
        // It goes on from 5 to 9 during the printout. The labels above are complete all the same,
        // so the starting value did not shift their fields.
        QCOMPARE(classificacao::EtiquetasDoFormulario(form).campo, 9.0);
        // The SQL text is put together in the form's state, and it must be empty again so that a
        // later label does not continue this one.
        QVERIFY(classificacao::EtiquetasDoFormulario(form).TempSQL.isEmpty());
        // One stamp for the printout, not one for each copy.
        QCOMPARE(fx->carimbos(70), 1);

        // Without the badge parameter the layout is refused by name.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET SQL = 'SELECT 1 AS X FROM DUAL WHERE :EMPRESA = 1 "
                                     "AND :DATA_ABATE IS NULL' WHERE ID_LAYOUT_EXP = 70"));
        QVERIFY_THROWS_EXCEPTION(std::exception, classificacao::ImprimeEtiquetaBranco(form, 1));
        // The macro above checks the type of the exception and not its text, so the call is made
        // once more to read the message.
        try {
            classificacao::ImprimeEtiquetaBranco(form, 1);
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Atenção! Parametro cracha, não localizado no Layoult 70"));
        }
    }

    // The select items of the label query, field by field.
    void montaColuna_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("tipoColuna");
        QTest::addColumn<bool>("primeiro");
        QTest::addColumn<QString>("item");
        // The column types travel as plain numbers, because that is how MontaColunaEtiqueta7
        // receives them.
        const int inteiro = int(db::FieldType::Integer), data = int(db::FieldType::DateTime),
                  texto = int(db::FieldType::String), outro = int(db::FieldType::Blob);
        // The content contains an apostrophe on purpose. In a text it must be doubled or it would
        // end the SQL string; in a quoted column name, as in the rows below, it stays single.
        QTest::newRow("texto fixo, primeiro") << "C" << 0 << true << "SELECT RPAD('D''A', 8) AS X3";
        QTest::newRow("texto fixo, seguinte") << "C" << 0 << false << "\r, RPAD('D''A', 8) AS X3";
        // The first of the two NLS characters is the decimal sign and the second the group sign,
        // so numbers print with a decimal comma whatever the session uses. TRIM removes the blanks
        // that TO_CHAR puts in front before RPAD pads on the right.
        QTest::newRow("número") << "V" << inteiro << false
                                << ", RPAD(TRIM(TO_CHAR(\"D'A\", '9G990', 'NLS_NUMERIC_CHARACTERS='',.''')), 8) AS X3";
        QTest::newRow("data, primeira") << "V" << data << true << "SELECT RPAD(TO_CHAR(\"D'A\" , '9G990'), 8) AS X3";
        // A date that is not the first item takes its alias from the running index, 12, and not
        // from the field's own 3. That sets it apart from its line group.
        QTest::newRow("data, seguinte") << "V" << data << false << ", RPAD(TO_CHAR(\"D'A\" , '9G990'), 8) AS X12";
        QTest::newRow("texto") << "V" << texto << false << ", RPAD(\"D'A\", 8) AS X3";
        // A column type that cannot be printed adds nothing, not even a comma, so the query stays
        // valid.
        QTest::newRow("outro tipo") << "V" << outro << false << QString();
    }
    void montaColuna()
    {
        QFETCH(QString, tipo);
        QFETCH(int, tipoColuna);
        QFETCH(bool, primeiro);
        QFETCH(QString, item);
        // The members are type, format, width, content and the number of the line group that
        // becomes the X alias.
        classificacao::TCampoEtiqueta7 c{tipo, QStringLiteral("9G990"), QStringLiteral("8"), QStringLiteral("D'A"),
                                         QStringLiteral("3")};
        // A first item has to open the SELECT and a later one continues it, so the later rows
        // start from a query that already has an item.
        QString sql = primeiro ? QString() : QStringLiteral("SELECT 1 AS X0");
        classificacao::MontaColunaEtiqueta7(sql, c, tipoColuna, 12);
        // The starting text is 14 characters long, so what follows it is exactly what the call has
        // added.
        QCOMPARE(sql.mid(primeiro ? 0 : 14), item);
    }

    // The whole label query of a layout: a text, a string and a second date on the same line
    // record; no item at all gives one NULL column per row.
    void sqlEtiqueta()
    {
        using classificacao::TCampoEtiqueta7;
        QString sql;
        // The last argument counts the items 0, 1, 2. The text and the string keep the X1 of their
        // line group, while the date, as the third item, becomes X2.
        classificacao::MontaColunaEtiqueta7(sql, TCampoEtiqueta7{QStringLiteral("C"), QString(), QStringLiteral("7"),
                                                                 QStringLiteral("CRACHA "), QStringLiteral("1")},
                                            0, 0);
        classificacao::MontaColunaEtiqueta7(sql, TCampoEtiqueta7{QStringLiteral("V"), QString(), QStringLiteral("6"),
                                                                 QStringLiteral("CRACHA"), QStringLiteral("1")},
                                            int(db::FieldType::String), 1);
        classificacao::MontaColunaEtiqueta7(sql, TCampoEtiqueta7{QStringLiteral("V"), QStringLiteral("DD/MM/YYYY"),
                                                                 QStringLiteral("10"), QStringLiteral("DIA"), QStringLiteral("1")},
                                            int(db::FieldType::DateTime), 2);
        QCOMPARE(classificacao::SqlEtiqueta7(sql, QStringLiteral("SELECT 1 FROM DUAL")),
                 QStringLiteral("SELECT RPAD('CRACHA ', 7) AS X1, RPAD(\"CRACHA\", 6) AS X1, RPAD(TO_CHAR(\"DIA\" , 'DD/MM/YYYY'), 10) "
                                "AS X2   FROM (SELECT 1 FROM DUAL)"));
        // Even without items the outer query keeps one row for each row of the layout's query.
        QCOMPARE(classificacao::SqlEtiqueta7(QString(), QStringLiteral("SELECT 1 FROM DUAL")),
                 QStringLiteral("SELECT NULL LINHA FROM (SELECT 1 FROM DUAL)"));
    }

    // The layout dialog: the port is asked only when the caller offers ports; a missing or
    // inactive layout is refused and "&OK" stays without effect.
    void dialogoLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("portas");
        QTest::addColumn<int>("escolhida");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("sem portas") << "60" << QStringList() << -1 << QString() << true << "FIXA";
        QTest::newRow("porta escolhida") << "60" << QStringList{"LPT1", "LPT2"} << 1 << QString() << true << "FIXA";
        // The labels are compared to the character: with a valid layout and no port the text ends
        // in a blank, while the refused layouts below leave the bare dash.
        QTest::newRow("porta não escolhida") << "60" << QStringList{"LPT1", "LPT2"} << -1
                                             << "É necessário informar a porta onde será realizada a impressão." << false
                                             << "- ";
        QTest::newRow("inativo") << "61" << QStringList() << -1
                                 << "O Layout (61) encontra-se inativo! Por favor, verifique! " << false << "-";
        QTest::newRow("inexistente") << "999" << QStringList() << -1
                                     << "Layout (999) inexistente! Por favor, verifique!" << false << "-";
        // No layout at all is accepted by the dialog. Refusing it is left to the caller, as
        // etiquetaBrancoDoFormulario shows.
        QTest::newRow("nenhum") << "" << QStringList() << -1 << QString() << true << "-";
    }
    void dialogoLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, portas);
        QFETCH(int, escolhida);
        QFETCH(QString, mensagem);
        QFETCH(bool, aceito);
        QFETCH(QString, descricao);
        dadosEtiqueta();
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT) "
                                     "VALUES (61, 'VELHA', 0, 0)"));
        fx->dialogos->clear();
        TF_ClassificacaoFinalLayout d;
        // The ports are filled in before the dialog is shown, because their presence decides
        // whether the port fields appear.
        d.cmbPortaImpressora->addItems(portas);
        // Filling an empty combo box selects its first entry, so -1 has to be set afterwards to
        // get a port that nobody chose.
        d.cmbPortaImpressora->setCurrentIndex(escolhida);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.cmbPortaImpressora->isVisible(), !portas.isEmpty());
        QCOMPARE(d.lblPorta->isVisible(), !portas.isEmpty());
        d.NumEdit1->setText(layout);
        QSignalSpy fechou(&d, &QDialog::finished);
        // In this dialog B_Sair is the "&OK" button: it checks port and layout, and closes only
        // when both are in order.
        d.B_Sair->click();
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(fechou.count(), aceito ? 1 : 0);
        // Rejected is also the value of a dialog that has not been closed yet. The count of
        // `finished` above is what tells a refused "&OK" from a cancelled dialog.
        QCOMPARE(d.result(), aceito ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(d.Label2->text(), descricao);
        // Two copies are offered to begin with.
        QCOMPARE(d.SpinEdit1->value(), 2);
    }

    // The layout search lists the active layouts only; the chosen one is checked at once.
    void pesquisaLayout()
    {
        dadosEtiqueta();
        // An inactive layout must exist for its absence from the search to mean something.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT) "
                                     "VALUES (61, 'VELHA', 0, 0)"));
        TF_ClassificacaoFinalLayout d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QList<qint64> listados;
        // The handler has to be registered before the click, since the click does not return until
        // the search window has been closed.
        quandoModal([&](QWidget *w) {
            auto *p = qobject_cast<TF_PesquisaGlobal7 *>(w);
            if (!p)
                return;
            // The whole list is walked first, because the absence of layout 61 can be judged only
            // over all rows.
            for (p->cdsMain->first(); !p->cdsMain->eof(); p->cdsMain->next())
                listados << p->cdsMain->field(0).asInteger();
            QVERIFY(p->cdsMain->locate(QStringLiteral("Código"), {60}));
            p->B_OK->click();
        });
        d.SpeedButton3->click();
        QVERIFY(listados.contains(60));
        QVERIFY(!listados.contains(61));
        // Number and description are both there without "&OK" having been pressed, so the check
        // ran when the search returned its choice.
        QCOMPARE(d.NumEdit1->GetValue(), 60.0);
        QCOMPARE(d.Label2->text(), QStringLiteral("FIXA"));
    }

    // "Ambas as Portas" or one port; "<F9> &Imprime" confirms, "&Sair" does not.
    void dialogoPortas_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("porta");
        QTest::newRow("ambas") << "ambas" << true << QString();
        // Choosing the single port selects the first one by itself, so confirming at once gives
        // LPT1 and not an empty choice.
        QTest::newRow("porta, a primeira ao marcar") << "porta" << true << "LPT1";
        QTest::newRow("porta escolhida, F9") << "segunda" << true << "LPT2";
        QTest::newRow("sair") << "sair" << false << QString();
    }
    void dialogoPortas()
    {
        QFETCH(QString, acao);
        QFETCH(bool, aceito);
        QFETCH(QString, porta);
        TF_ClassificacaoFinalPortasImpressoras d;
        d.cmbPortas->addItems({QStringLiteral("LPT1"), QStringLiteral("LPT2")});
        // Clicked first in each row: the port list must then be locked and without a selection, so
        // a port chosen earlier cannot remain behind "Ambas as Portas".
        d.rdbTodas->click();
        QVERIFY(!d.cmbPortas->isEnabled());
        QCOMPARE(d.cmbPortas->currentIndex(), -1);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        if (acao != QLatin1String("ambas") && acao != QLatin1String("sair"))
            d.rdbPorta->click();
        if (acao == QLatin1String("segunda")) {
            d.cmbPortas->setCurrentIndex(1);
            d.activateWindow();
            // A key press reaches the combo box reliably only in an active window, so the test
            // waits for that before it sets the focus and presses F9.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            d.cmbPortas->setFocus();
            QTest::keyClick(d.cmbPortas, Qt::Key_F9);
        } else if (acao == QLatin1String("sair")) {
            d.B_Sair->click();
        } else {
            d.B_Imprime->click();
        }
        QCOMPARE(d.result() == QDialog::Accepted, aceito);
        // An empty port stands for both printers, the same meaning that imprimirEtiquetas gives to
        // an empty port argument.
        QCOMPARE(d.GroupBox1->Porta(), porta);
    }

    // The second copy by badge: found only classified on the form's day, the badge's date
    // must be that day, its 13th character is the band (none: both).
    void segundaVia_data()
    {
        QTest::addColumn<QString>("lido");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QByteArray>("lpt1");
        const QDate hojeData = QDate::currentDate();
        const QByteArray traseiro = etiqueta("TRASEIRO", "12,5", "15/03/2024");
        QTest::newRow("banda A") << cracha(hojeData, QStringLiteral("A")) << QString() << traseiro;
        // Without a thirteenth character the band is "AB" and the query returns the three pieces
        // in the order of ORIGEM, with an empty line ahead of each label after the first.
        QTest::newRow("sem banda: as duas") << cracha(hojeData, QString()) << QString()
                                            << traseiro + "\r\n" + etiqueta("PONTA", "4,0", "15/03/2024") + "\r\n" +
                                                   etiqueta("DIANTEIRO", "13,0", "16/03/2024");
        QTest::newRow("etiqueta de outro dia")
            << cracha(hojeData.addDays(-1), QStringLiteral("A"))
            << QStringLiteral("Data Etiqueta Inválida :") + hojeData.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))
            << QByteArray("<nada>");
        // The digits are badge 0001 and 31/02/2026. The date is refused as such, before the
        // question whether it is the form's day.
        QTest::newRow("data que não existe") << QStringLiteral("000131022026A") << QStringLiteral("Data inválida")
                                             << QByteArray("<nada>");
        // Badge 0002 has a record of today, but only 1001 was classified, and the search looks for
        // classified ones.
        QTest::newRow("não classificado") << QStringLiteral("0002") + hojeData.toString(QStringLiteral("ddMMyyyy"))
                                          << QStringLiteral("Cracha não encontrado!") << QByteArray("<nada>");
    }
    void segundaVia()
    {
        QFETCH(QString, lido);
        QFETCH(QString, mensagem);
        QFETCH(QByteArray, lpt1);
        estacaoComLayout60();
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fx->dialogos->clear();
        // Queued before the click, because the click opens the dialog and waits for its answer.
        fx->dialogos->answerInput(lido);
        form.B_SegundaVia->click();
        QCOMPARE(fx->dialogos->requests().value(0).caption, QStringLiteral("Classificação Final Segunda Via"));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), lpt1);
        // With an empty expected text this also demands that no message without text was shown.
        QCOMPARE(fx->mensagens().contains(mensagem), !mensagem.isEmpty());
        // A refused badge must not leave a second-copy mark, since nothing was printed for it.
        QCOMPARE(imprimiu(1001, "SEGUNDA_VIA"), mensagem.isEmpty() ? 1 : 0);
    }

    // A carcass classified without its labels (a crash after the commit, a printer that failed)
    // is named at start-up and once the printer prints again; "Segunda Via" prints it, and then
    // it is named no more. Where the labels print at the weighing nothing is named.
    void etiquetasPendentes()
    {
        // The port map is fixed at construction, so the fixture is built again with a first
        // printer that cannot be opened.
        fx.reset();
        fx = std::make_unique<FixtureClassificacao>(QStringLiteral("LPT1=file:/nao-existe/lpt1.prn"));
        estacaoComLayout60();
        // Line 1's records of the demo day are the weighing's.
        fx->tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 201"));
        // Gives badges 0002 and 0003 label rows of their own. Without them their saves would send
        // nothing and could neither fail nor print.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE SELECT '0002', DATA_ABATE, EMPRESA, ORIGEM, PECA, PESO, DATA "
                                     "FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = '0001'"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE SELECT '0003', DATA_ABATE, EMPRESA, ORIGEM, PECA, PESO, DATA "
                                     "FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = '0001'"));
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0, LOCAL_IMP_ETQ_RASTREABILIDADE = 1"));
        const QString aviso = QStringLiteral("Atenção! Carcaças classificadas hoje sem etiqueta impressa: %1. Imprima as "
                                             "etiquetas pela \"Segunda Via\".");
        const QString dia = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
        {
            // Labels at the weighing: IMPRIMIU = 0 is no fault here.
            TF_ClassificacaoFinal form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(fx->mensagens(), QStringList());
        }
        // Back to labels at this station. The same unprinted record that was passed over a moment
        // ago is now expected to be named.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0"));
        auto form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(fx->mensagens(), QStringList{aviso.arg(QStringLiteral("sequência 1 (crachá 0001)"))});
        // The printer fails on the next save: the carcass is saved, its labels are not.
        form->EditCracha->setFocus();
        fx->dialogos->clear();
        form->DataPacketLeitorPacket(QStringLiteral("0002") + dia);
        // The save stands although the printer failed: labels come after the commit and cannot
        // undo it. This pair of states, classified and not printed, is what the warning searches
        // for.
        QCOMPARE(imprimiu(1002, "CLASSIFICADO"), 1);
        QCOMPARE(imprimiu(1002), 0);
        QCOMPARE(fx->mensagens().size(), 1);
        QVERIFY(fx->mensagens().first().startsWith(QStringLiteral("Problemas ao abrir conexão com a porta LPT1")));
        // The printer is back: the next save prints and the two left behind are named.
        QFile mapa(fx->dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::ReadOnly));
        QByteArray ini = mapa.readAll();
        mapa.close();
        ini.replace("LPT1=file:/nao-existe/lpt1.prn", "LPT1=file:" + fx->dir.filePath(QStringLiteral("lpt1.prn")).toUtf8());
        QVERIFY(mapa.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mapa.write(ini);
        mapa.close();
        fx->dialogos->clear();
        form->DataPacketLeitorPacket(QStringLiteral("0003") + dia);
        QCOMPARE(imprimiu(1003), 1);
        // The warning comes only after a printout has succeeded and names the carcass from before
        // the start together with the one from the failed save, in slaughter order. 0003 is not
        // among them, having just been printed.
        QCOMPARE(fx->mensagens(),
                 QStringList{aviso.arg(QStringLiteral("sequência 1 (crachá 0001), sequência 2 (crachá 0002)"))});
        // Reprinted by "Segunda Via": named no more at the next start.
        fx->dialogos->answerInput(QStringLiteral("0001") + dia);
        form->B_SegundaVia->click();
        // A second copy sets the first-print mark too, as marcas shows, and that takes the carcass
        // off the list.
        QCOMPARE(imprimiu(1001), 1);
        form.reset();
        fx->dialogos->clear();
        // A new form stands for the next start of the program; what it names can come only from
        // the database.
        form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(fx->mensagens(), QStringList{aviso.arg(QStringLiteral("sequência 2 (crachá 0002)"))});
    }

    // Labels printed at classification with layout 60; badges 0002 and 0003 have the label rows
    // of 0001 (classified and printed); only lot 201 on the day.
    void estacaoImprimindo(int simultaneas = 0)
    {
        // Takes the single or double printer setup from estacaoComLayout60() and removes what
        // would make the pending warning appear at the opening.
        estacaoComLayout60(simultaneas);
        // With its mark set, record 1001 is not reported, so tests built on this can expect an
        // empty list of messages.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_REGISTRO_ABATE = 1001"));
        fx->tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 201"));
        for (const char *c : {"0002", "0003"})
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE SELECT '%1', DATA_ABATE, EMPRESA, ORIGEM, PECA, PESO, DATA "
                                         "FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = '0001'")
                              .arg(QLatin1String(c)));
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0, LOCAL_IMP_ETQ_RASTREABILIDADE = 0"));
    }
    // The same in band mode; the layout prints the hindquarter for band A, the flank for band B
    // and every piece for "AB".
    void estacaoBandas(int simultaneas)
    {
        estacaoImprimindo(simultaneas);
        // The DECODE sends A to piece 1 and another single band to piece 2. Different pieces per
        // band let a test see from the paper which band was printed.
        fx->tdb->exec(QStringLiteral(
            "UPDATE DRAVO_VEN.LAYOUT_EXP SET SQL = 'SELECT ORIGEM, PECA, PESO, DATA FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA "
            "AND DATA_ABATE = :DATA_ABATE AND EMPRESA = :EMPRESA AND (:BANDA = ''AB'' OR ORIGEM = DECODE(:BANDA, ''A'', 1, 2)) "
            "ORDER BY ORIGEM' WHERE ID_LAYOUT_EXP = 60"));
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1"));
    }
    // Points a logical port to another file while a form may be open. Just the line that begins
    // with the port's name and "=" is replaced; if there is none, the map is written back
    // unchanged.
    void mapeiaPorta(const QString &porta, const QString &destino)
    {
        QFile mapa(fx->dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::ReadOnly));
        QStringList linhas = QString::fromUtf8(mapa.readAll()).split(QLatin1Char('\n'));
        mapa.close();
        for (QString &l : linhas)
            if (l.startsWith(porta + QLatin1Char('=')))
                l = porta + QStringLiteral("=file:") + destino;
        QVERIFY(mapa.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mapa.write(linhas.join(QLatin1Char('\n')).toUtf8());
    }
    // Feeds a badge in the way the serial reader does. With CheckBoxEtiqueta ticked the read goes
    // straight to the save; unticked it only identifies the carcass. An empty `banda` means both
    // halves.
    void leCracha(TF_ClassificacaoFinal &form, const QString &cracha, const QString &banda)
    {
        form.EditCracha->setFocus();
        form.DataPacketLeitorPacket(cracha + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) + banda);
    }

    // "&Última Etiqueta" after a badge of the other band was read (not saved): the label of the
    // last save, with that save's band.
    void ultimaEtiquetaDaGravacao()
    {
        estacaoBandas(0);
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fx->dialogos->clear();
        leCracha(form, QStringLiteral("0002"), QStringLiteral("A"));
        // Joined to one text, so that a failure shows the messages themselves.
        QCOMPARE(fx->mensagens().join(QLatin1Char('|')), QString());
        const QByteArray traseiro = etiqueta("TRASEIRO", "12,5", "15/03/2024");
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), traseiro);
        // The next badge, band B, is read and not saved.
        form.CheckBoxEtiqueta->setChecked(false);
        leCracha(form, QStringLiteral("0003"), QStringLiteral("B"));
        // The form's current band is now B. A last label that took its band from here would print
        // the flank and not the hindquarter.
        QCOMPARE(AcessoTesteClassificacao::estado(form).vBanda, QStringLiteral("B"));
        // The file from the save has the same content as the one expected, so it is removed to
        // prove that the button printed a new one.
        QFile::remove(fx->dir.filePath(QStringLiteral("lpt1.prn")));
        form.B_UltimaEtiqueta->click();
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), traseiro);
        QCOMPARE(fx->mensagens(), QStringList());
        // The second-copy mark must go to the carcass whose label was printed, 0002, and not to
        // the badge that is on screen.
        QCOMPARE(imprimiu(1002, "SEGUNDA_VIA"), 1);
        QCOMPARE(imprimiu(1003, "SEGUNDA_VIA"), 0);
    }

    // Another station holds the database between the commit and the labels: the labels print,
    // the operator is told nothing failed, and the mark is written once the database frees;
    // the carcass is never sent to "Segunda Via".
    void marcaComBancoOcupado()
    {
        // The override wraps the real printing, which the form calls after its commit, so the lock
        // exists exactly between the save and the end of the labels.
        struct Ocupado : TF_ClassificacaoFinal {
            QSqlDatabase outra;
            bool travou = false;
            void ImprimeEtiquetas(const QString &banda, const QString &cracha) override
            {
                QSqlQuery q(outra);
                // BEGIN IMMEDIATE takes SQLite's write lock at once: the form can still read the
                // label data, but its marks and the stamp cannot be written.
                travou = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                TF_ClassificacaoFinal::ImprimeEtiquetas(banda, cracha);
                // Gives the lock back without having changed anything, so that the owed mark can
                // be written later.
                q.exec(QStringLiteral("ROLLBACK"));
            }
        };
        estacaoImprimindo();
        auto form = std::make_unique<Ocupado>();
        // The lock needs a connection of its own; on the form's connection it would not hold back
        // the form's writes.
        form->outra = fx->tdb->connection();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        fx->dialogos->clear();
        const int carimbosAntes = fx->carimbos(60);
        leCracha(*form, QStringLiteral("0002"), QString());
        // Makes sure the lock was really taken. Otherwise the rest would pass without having
        // tested a busy database.
        QVERIFY(form->travou);
        QCOMPARE(imprimiu(1002, "CLASSIFICADO"), 1);
        QVERIFY(fx->porta(QStringLiteral("lpt1.prn")).startsWith("PECA TRASEIRO"));
        QCOMPARE(fx->mensagens(), QStringList());
        QCOMPARE(fx->carimbos(60), carimbosAntes); // the stamp was refused and the print stood
        // The mark is still owed at this point and is held by the form. The timer call below is
        // what writes it, so the form must not lose it before then.
        QCOMPARE(imprimiu(1002), 0);
        // The database is free again: the owed mark is written.
        form->TimerClassificadosTimer();
        QCOMPARE(imprimiu(1002), 1);
        form.reset();
        // A fresh form checks the database at start-up and would name 0002 if the mark had not
        // arrived there.
        auto outro = std::make_unique<TF_ClassificacaoFinal>();
        outro->show();
        QVERIFY(QTest::qWaitForWindowExposed(outro.get()));
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // ECOTRACE answering late, or not at all, after a save: the labels are already printed when
    // the station first calls it, and the classification goes out once.
    void etiquetasAntesDosServicos_data()
    {
        QTest::addColumn<Resposta>("resposta");
        // The reply would be a success, but it comes so late that the log expects "Sem Resposta"
        // here as well. Both rows must therefore end the same way.
        QTest::newRow("responde após 1,5 s") << Resposta::atrasada("{\"success\":true,\"msg\":\"ok\"}", 1500);
        QTest::newRow("nunca responde") << Resposta::nenhuma();
    }
    void etiquetasAntesDosServicos()
    {
        QFETCH(Resposta, resposta);
        estacaoImprimindo();
        ServicoFalso eco;
        // The login is answered at once in both rows, so the delay concerns just the sending of
        // the classification.
        eco.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"t\"}")});
        eco.roteiro("/Ecotrace/EnviaClassificacaoAbate", {resposta});
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
                      {{QStringLiteral("U"), eco.url()}});
        // For this kind of resource the full address is kept in the STORED_PROCEDURE column, so it
        // has to be redirected along with the base URL.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = :u "
                                     "WHERE NOME_RECURSO = 'EnviaClassificacaoAbate'"),
                      {{QStringLiteral("U"), eco.url() + QStringLiteral("/Ecotrace/EnviaClassificacaoAbate")}});
        QStringList vistos;
        // Runs when a request arrives and looks at the printer file in that very moment, which
        // records the order of label and call and not just that both took place.
        eco.aoReceber = [&](const RequisicaoRecebida &r) {
            vistos << QString::fromUtf8(r.caminho) + (fx->porta(QStringLiteral("lpt1.prn")) == "<nada>"
                                                          ? QStringLiteral(" sem etiqueta")
                                                          : QStringLiteral(" com etiqueta"));
        };
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fx->dialogos->clear();
        QSignalSpy fim(&form, &TF_ClassificacaoFinal::gravacaoConcluida);
        form.EditCracha->setFocus();
        form.DataPacketLeitorPacket(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        // The handler refers to local variables and to the expected list. It is taken off so that
        // a late request cannot add to the list while it is being compared.
        eco.aoReceber = nullptr;
        QCOMPARE(fim.count(), 1);
        // The save is reported as successful even though the service has not answered.
        QVERIFY(fim.first().first().toBool());
        // Band 1, then band 2 of the whole carcass: each body once.
        const QStringList chamada{"/Ecotrace/Autenticacao com etiqueta", "/Ecotrace/EnviaClassificacaoAbate com etiqueta"};
        // Each band logs in and sends once. A repeat after the lost answer would show as a further
        // entry, and the same classification could then arrive twice.
        QCOMPARE(vistos, chamada + chamada);
        // One log line for each band, so the missing answers are recorded although the operator
        // sees no message about them.
        QCOMPARE(fx->linhas(QStringLiteral("SELECT SITUACAO FROM DRAVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 105"), 1),
                 (QList<QVariantList>{{QStringLiteral("Sem Resposta")}, {QStringLiteral("Sem Resposta")}}));
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // Two printers in band mode: the second misses band A of a carcass whose first printer
    // printed. Once it is back the half is named with its printer; "Segunda Via" on that printer
    // settles it. A carcass with only band B classified is never offered to "Segunda Via".
    void pendentesPorBandaEImpressora()
    {
        fx.reset();
        // The second printer is the broken one this time, so a save can print in part.
        fx = std::make_unique<FixtureClassificacao>(QStringLiteral("LPT2=file:/nao-existe/lpt2.prn"));
        estacaoBandas(1);
        // The flank prints on the second printer for band A too.
        fx->tdb->exec(QStringLiteral(
            "UPDATE DRAVO_VEN.LAYOUT_EXP SET SQL = 'SELECT ORIGEM, PECA, PESO, DATA FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA "
            "AND DATA_ABATE = :DATA_ABATE AND EMPRESA = :EMPRESA AND (:BANDA <> ''B'' OR ORIGEM = 2) ORDER BY ORIGEM' "
            "WHERE ID_LAYOUT_EXP = 60"));
        // Record 1003 has half B classified and half A not. It must stay out of the warning, as
        // the whole test expects no mention of it.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_BANDA_B = 1, DATA_CLASS_BANDA_B = SYSDATE "
                                     "WHERE ID_REGISTRO_ABATE = 1003"));
        const QString aviso = QStringLiteral("Atenção! Carcaças classificadas hoje sem etiqueta impressa: %1. Imprima as "
                                             "etiquetas pela \"Segunda Via\".");
        auto form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(fx->mensagens(), QStringList()); // 1003 has band B alone
        // For band A the query now returns the three pieces: 1 and 3 go to the first printer and
        // succeed, 2 goes to LPT2 and fails.
        leCracha(*form, QStringLiteral("0002"), QStringLiteral("A"));
        // IMPRIMIU is already 1 here, so this mark alone cannot tell that a printer still owes its
        // label. The warning below must know it by band and printer.
        QCOMPARE(imprimiu(1002), 1); // the first printer printed
        QCOMPARE(fx->mensagens().size(), 1);
        QVERIFY(fx->mensagens().first().startsWith(QStringLiteral("Problemas ao abrir conexão com a porta LPT2")));
        mapeiaPorta(QStringLiteral("LPT2"), fx->dir.filePath(QStringLiteral("lpt2.prn")));
        fx->dialogos->clear();
        // Band B returns just the flank, so this save uses the repaired printer, and its success
        // sets off the warning about band A.
        leCracha(*form, QStringLiteral("0002"), QStringLiteral("B"));
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), etiqueta("PONTA", "4,0", "15/03/2024"));
        // Names the one half and the one printer still owed; LPT1, which printed, and band B,
        // which has just come out, are left out.
        QCOMPARE(fx->mensagens(), QStringList{aviso.arg(QStringLiteral("sequência 2 (crachá 0002: banda A, impressora LPT2)"))});
        // Reprinted on that printer: named no more.
        fx->dialogos->clear();
        // The answer has two lines, first the badge with its band and then the port, as the dialog
        // takes its two fields.
        fx->dialogos->answerInput(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) +
                                  QStringLiteral("A\nLPT2"));
        form->B_SegundaVia->click();
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), etiqueta("PONTA", "4,0", "15/03/2024"));
        QCOMPARE(fx->mensagens(), QStringList{QStringLiteral("Crachá Identificador")}); // the dialog, and no failure
        // The form is built again to prove that the settlement was stored and is not just
        // remembered by the open form.
        form.reset();
        fx->dialogos->clear();
        form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // Only digits, "A" and "B" reach the badge field.
    void segundaViaTeclas()
    {
        TF_ClassificacaoFinalSegundaVia d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Lower case letters, the hyphen and the blank are dropped one key at a time, and the
        // accepted characters close up: 0, 1, A, B, 9.
        QTest::keyClicks(d.EditCracha, QStringLiteral("0a1b-AB 9"));
        QCOMPARE(d.EditCracha->text(), QStringLiteral("01AB9"));
        // Editing keys must get through the filter, or a mistyped badge could not be corrected.
        QTest::keyClick(d.EditCracha, Qt::Key_Backspace);
        QCOMPARE(d.EditCracha->text(), QStringLiteral("01AB"));
    }

    // Both printers: the last label asks the port; one port prints only its pieces, a cancel
    // prints nothing. The second copy offers the same choice.
    void ultimaEtiquetaSimultanea_data()
    {
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QByteArray>("lpt1");
        QTest::addColumn<QByteArray>("lpt2");
        const QByteArray pecas1 = etiqueta("TRASEIRO", "12,5", "15/03/2024") + "\r\n" + etiqueta("DIANTEIRO", "13,0", "16/03/2024");
        const QByteArray pecas2 = etiqueta("PONTA", "4,0", "15/03/2024");
        QTest::newRow("última, porta 2") << false << "LPT2" << QByteArray("<nada>") << pecas2;
        // An empty answer is the choice of both ports, and each printer gets just its own pieces,
        // not the whole carcass twice.
        QTest::newRow("última, ambas") << false << "" << pecas1 << pecas2;
        // The marker is turned into a press of Cancel below, to keep it apart from the empty
        // answer of the row above.
        QTest::newRow("última, cancelada") << false << "<cancela>" << QByteArray("<nada>") << QByteArray("<nada>");
        // The second copy is asked for the whole carcass, yet LPT1 prints pieces 1 and 3 only and
        // leaves the flank to the port that was not chosen.
        QTest::newRow("segunda via, porta 1") << true << "LPT1" << pecas1 << QByteArray("<nada>");
    }
    void ultimaEtiquetaSimultanea()
    {
        QFETCH(bool, segundaVia);
        QFETCH(QString, resposta);
        QFETCH(QByteArray, lpt1);
        QFETCH(QByteArray, lpt2);
        estacaoComLayout60(1);
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fx->dialogos->clear();
        if (resposta == QLatin1String("<cancela>"))
            fx->dialogos->answer(ui::Button::Cancel);
        else if (segundaVia)
            fx->dialogos->answerInput(cracha(QDate::currentDate(), QString()) + QLatin1Char('\n') + resposta);
        else
            fx->dialogos->answerInput(resposta);
        // The last label works on the badge of the last save. Nothing was saved here, so the badge
        // and its band are put into the form by hand.
        if (segundaVia) {
            form.B_SegundaVia->click();
        } else {
            AcessoTesteClassificacao::ultimoCracha(form, QStringLiteral("0001"), QStringLiteral("AB"));
            form.B_UltimaEtiqueta->click();
        }
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), lpt1);
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), lpt2);
    }

    // "Etiqueta em &Branco": the station's layout offered, the chosen one printed on the
    // station's port; none chosen is refused.
    void etiquetaBrancoDoFormulario_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("carimbos");
        // A null answer means the dialog is confirmed as offered, while "0" in the next row is
        // typed over it; isNull() below tells the two apart.
        QTest::newRow("layout da estação") << QString() << QString() << 1;
        QTest::newRow("nenhum") << "0" << "É necessário informar o layout!" << 0;
    }
    void etiquetaBrancoDoFormulario()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, mensagem);
        QFETCH(int, carimbos);
        estacaoComLayout60();
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fx->dialogos->clear();
        if (resposta.isNull())
            fx->dialogos->answer(ui::Button::OK); // the layout as offered
        else
            fx->dialogos->answerInput(resposta);
        form.B_EtiquetaBranco->click();
        // Layout and port share this text, one per line. The port is empty because a single
        // printer leaves nothing to choose.
        QCOMPARE(fx->dialogos->requests().value(0).value, QStringLiteral("60\n"));
        QCOMPARE(fx->dialogos->requests().value(0).caption, QStringLiteral("Selecione o Layout para Impressão de Etiquetas"));
        QCOMPARE(fx->mensagens().contains(mensagem), !mensagem.isEmpty());
        // A printout without rows still counts as a use of the layout; a refusal does not.
        QCOMPARE(fx->carimbos(60), carimbos);
        // No badge, no rows: the port is rewritten empty.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), carimbos ? QByteArray() : QByteArray("<nada>"));
        // The chosen layout stays in the form's state, and the refused choice leaves 0 there.
        QCOMPARE(classificacao::EtiquetasDoFormulario(form).layout_impressao, carimbos ? 60.0 : 0.0);
    }

    // GRF upload from the form: the station's one layout in key 99 while the dialog is open,
    // its packages sent over the library's connection and logged; the station's port list
    // has no raw spooler port.
    void carregarGRF()
    {
        QVERIFY(!PortasImpressao7().contains(QStringLiteral("GENERIC")));
        {
            TF_PortaImpressao7 p;
            // The station's chooser offers one entry fewer than the library's own list.
            QCOMPARE(p.cbPorta->count(), PortasImpressao().size() - 1);
            QCOMPARE(p.cbPorta->itemText(2), QStringLiteral("LPT1"));
        }
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Reads the layout number entered under key 99. Without rows the sum is null and comes
        // back as -1, so "no entry" cannot be mistaken for a number.
        auto chave99 = [this] {
            return fx->tdb->scalar(QStringLiteral("SELECT NVL(SUM(NUMERO), -1) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 99")).toInt();
        };
        QString titulo, memo, seletor;
        int chaveAberto = 0, marcados = 0;
        // The windows open inside one another, so each handler registers the next one just before
        // the click that opens it. What is seen on the way is kept in variables and compared after
        // the last window has closed.
        quandoModal([&](QWidget *w) {
            auto *g = qobject_cast<TF_ImpressaoGRF7 *>(w);
            if (!g)
                return;
            titulo = g->windowTitle();
            // Read while the upload window is open, because the entry is expected to be gone once
            // it closes.
            chaveAberto = chave99();
            for (g->Q_Grf->first(); !g->Q_Grf->eof(); g->Q_Grf->next())
                marcados += g->Q_Grf->fieldByName(QStringLiteral("SELECIONADO")).asInteger();
            // The station's chooser writes the port the send uses.
            quandoModal([&](QWidget *p) {
                // Noted by class name, so that a different chooser fails the comparison below
                // instead of passing unnoticed.
                seletor = QString::fromLatin1(p->metaObject()->className());
                if (auto *c = qobject_cast<TF_PortaImpressao7 *>(p)) {
                    c->cbPorta->setCurrentText(QStringLiteral("LPT1"));
                    c->b_OK->click();
                }
            });
            g->btnPorta->click();
            // Has to be registered after the port chooser is done, since it waits for the next
            // window, the one that sends.
            quandoModal([&](QWidget *e) {
                if (auto *envio = qobject_cast<TF_ImpressaoGRF7_Enviar *>(e)) {
                    envio->btnConfirmar->click();
                    memo = envio->Memo->toPlainText();
                }
            });
            // Opens the sending window and returns when that is closed; only then can the upload
            // window be left with the button below.
            g->btnConfirmar->click();
            g->B_Sair->click();
        });
        form.B_CarregarGRF->click();
        QCOMPARE(titulo, QStringLiteral("Impressão Etiquetas GRF"));
        QCOMPARE(seletor, QStringLiteral("TF_PortaImpressao7"));
        // The station's layout is 2, the same number configuracao reads from the form's printer.
        QCOMPARE(chaveAberto, 2);
        QCOMPARE(marcados, 1);
        QCOMPARE(memo, QStringLiteral("SUCESSO: Arquivo LOGO.GRF OK!"));
        // The file's command reaches the port as stored, without a line end added to it.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("~DGE:LOGO.GRF,8,1,FF81818181818181"));
        // The log names the workstation and the port, which shows that the port picked in the
        // chooser was the one used.
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT ESTACAO_TRABALHO || '|' || PORTA_IMPRESSAO FROM "
                                                "DRAVO_PCP.ARQUIVOS_GRF_IMPRESSAO"))
                     .toString(),
                 QStringLiteral("DEMO-CLASSIFICACAO|LPT1"));
        // The entry must be cleared when the window closes, or the next use of key 99 would find
        // an old layout in it.
        QCOMPARE(chave99(), -1);
    }
};

QTEST_MAIN(TstClassificacaoEtiquetas)
#include "tst_classificacao_etiquetas.moc"
