// Labels of the classification station: ZPL over the library's connection, the fixed-width
// label printer with its copies and print marks, the printer configuration of the form, the
// layout check and the blank label.

#include "FixtureClassificacao.h"
#include "classification/U_EtiquetaZPLD7.h"
#include "classification/U_EtiquetasClassificacao.h"
#include "classification/U_Global_Library.h"
#include "classification/U_ImprimeEtqClass7.h"
#include "platform/db/Query.h"
#include "platform/io/PtyPair.h"

#include <termios.h>

#include <QComboBox>
#include <QProgressBar>
#include <QtTest>

namespace {

QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

class TstClassificacaoEtiquetas : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;

    // Label data of badge 0001: one row per piece (1 hindquarter, 2 flank, 3 forequarter).
    void dadosEtiqueta()
    {
        fx->tdb->exec(QStringLiteral("CREATE TABLE DRAVO_PEC.ETQ_TESTE (CRACHA VARCHAR2(10), DATA_ABATE DATE, EMPRESA NUMBER(10), "
                                     "ORIGEM NUMBER(1), PECA VARCHAR2(20), PESO NUMBER(12,3), DATA DATE)"));
        const QDate d(2024, 3, 15);
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 1, 'TRASEIRO', 12.5, :d)"),
                      {{QStringLiteral("D"), d.startOfDay()}});
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 3, 'DIANTEIRO', 13, :d)"),
                      {{QStringLiteral("D"), d.addDays(1).startOfDay()}});
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ETQ_TESTE VALUES ('0001', TRUNC(SYSDATE), 1, 2, 'PONTA', 4, :d)"),
                      {{QStringLiteral("D"), d.startOfDay()}});
        // Fixed-width layout 60: line 1 a text and the piece, line 2 the weight and the date.
        fx->tdb->exec(QStringLiteral(
            "INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (60, 'FIXA', 1, 0, "
            "'SELECT ORIGEM, PECA, PESO, DATA FROM DRAVO_PEC.ETQ_TESTE WHERE CRACHA = :CRACHA AND DATA_ABATE = :DATA_ABATE "
            "AND EMPRESA = :EMPRESA ORDER BY ORIGEM')"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (61, 60, 1, 0)"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (62, 60, 2, 0)"));
        const char *campos[] = {"(611, 61, 1, 'C', NULL, 5, 'PECA ', 'R')", "(612, 61, 2, 'V', NULL, 10, 'PECA', 'P')",
                                "(621, 62, 1, 'V', '990D0', 6, 'PESO', 'K')", "(622, 62, 2, 'V', 'DD/MM/YYYY', 10, 'DATA', 'D')"};
        for (const char *c : campos)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, "
                                         "ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME) VALUES ") +
                          QLatin1String(c));
    }
    int imprimiu(int registro, const char *coluna = "IMPRIMIU")
    {
        return fx->tdb->scalar(QStringLiteral("SELECT NVL(%1,0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %2")
                                   .arg(QLatin1String(coluna))
                                   .arg(registro))
            .toInt();
    }
    std::unique_ptr<classificacao::TImprimeEtqClass> impressora(int layout, const QString &pecas1, const QString &pecas2)
    {
        auto p = std::make_unique<classificacao::TImprimeEtqClass>();
        classificacao::TImprimeEtqClass &e = *p;
        e.IDLayout = layout;
        e.DataAbate = QDate::currentDate();
        e.QtdeEtiqueta = 2;
        e.Config[0].Porta = QStringLiteral("LPT1");
        e.Config[0].Pecas = pecas1;
        e.Config[1].Porta = QStringLiteral("LPT2");
        e.Config[1].Pecas = pecas2;
        e.ExecLayoutImpressaoDataUtilizacao = true;
        e.ExecRegistraImpressao = true;
        return p;
    }

private Q_SLOTS:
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
        for (int i = 1; i <= 10; ++i)
            dez += "^XA^FD" + QByteArray::number(i) + " 0001^FS^XZ\r\n";
        QTest::newRow("dez linhas") << "SELECT N, :CRACHA AS CRACHA FROM DRAVO_PEC.DEZ ORDER BY N" << dez << QString();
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
        const int escravo = ::open(pty.slave().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(escravo >= 0);
        termios t{};
        tcgetattr(escravo, &t);
        cfmakeraw(&t);
        tcsetattr(escravo, TCSANOW, &t);
        fx.reset();
        fx = std::make_unique<FixtureClassificacao>(QStringLiteral("LPT3=device:") + pty.slave());
        fx->tdb->exec(QStringLiteral("CREATE TABLE DRAVO_PEC.DEZ (N NUMBER(3))"));
        for (int i = 1; i <= 10; ++i)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DEZ VALUES (%1)").arg(i));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                     "LAYOUT_ETIQUETA) VALUES (50, 'ZPL', 1, 1, :s, '^XA^FD<<N>> <<CRACHA>>^FS^XZ')"),
                      {{QStringLiteral("S"), sqlLayout}});
        db::Query consulta{QString(NomeDBXConnection)};
        consulta.setSql(QStringLiteral("SELECT 1 FROM DUAL WHERE :CRACHA IS NOT NULL AND :EXTRA = 7"));
        consulta.paramByName(QStringLiteral("CRACHA")).setAsString(QStringLiteral("0001"));
        consulta.paramByName(QStringLiteral("EXTRA")).setAsInteger(7);
        QProgressBar gauge;
        gauge.show();
        QString obtido;
        int enviadas = -1;
        try {
            classificacao::ImprimirEtiquetaZPLQuery(&gauge, consulta, QStringLiteral("LPT3"), 50, QString(), &enviadas);
        } catch (const std::exception &e) {
            obtido = QString::fromUtf8(e.what());
        }
        QCOMPARE(obtido, erro);
        const QByteArray recebido = pty.read(lpt1.isEmpty() ? 100 : 2000);
        ::close(escravo);
        QCOMPARE(recebido, lpt1);
        QCOMPARE(enviadas, erro.isEmpty() ? 10 : 0);
        QCOMPARE(fx->carimbos(50), 1);
        QVERIFY(gauge.isHidden());
    }

    // Two layout lines over two rows, two copies: each label line trimmed; the second row
    // starts with an empty line because the line group carries over; only the pieces of the
    // entry print; a port without pieces gets nothing; the badge's halves are marked.
    void layoutFixo()
    {
        dadosEtiqueta();
        auto imp = impressora(60, QStringLiteral("1,3"), QString());
        auto &e = *imp;
        e.imprimirEtiquetas(nullptr, nullptr, QStringLiteral("A"), QString(), false, false, QStringLiteral("0001"));
        const QByteArray copia = "PECA TRASEIRO\r\n12,5\r\n15/03/2024\r\n\r\nPECA DIANTEIRO\r\n13,0\r\n16/03/2024\r\n";
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), copia + copia);
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), QByteArray("<nada>"));
        QCOMPARE(e.LinhasEnviadas(), 4);
        QCOMPARE(imprimiu(1001), 1);
        QCOMPARE(fx->carimbos(60), 1);

        // The last label: one copy whatever the quantity, on the chosen port only.
        e.imprimirEtiquetas(nullptr, nullptr, QStringLiteral("A"), QStringLiteral("LPT1"), true, true, QStringLiteral("0001"));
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
        QTest::newRow("sem linhas, sem marca") << "0002" << false << 0 << 0;
        QTest::newRow("impressão") << "0001" << false << 1 << 0;
        QTest::newRow("segunda via nunca impressa") << "0001" << true << 1 << 1;
    }
    void marcas()
    {
        QFETCH(QString, cracha);
        QFETCH(bool, segundaVia);
        QFETCH(int, marcado);
        QFETCH(int, segunda);
        dadosEtiqueta();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET PROCEDENCIA_FINAL = 4 WHERE CRACHA = :c"),
                      {{QStringLiteral("C"), cracha}});
        auto imp = impressora(60, QStringLiteral("1,2,3"), QString());
        auto &e = *imp;
        e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), segundaVia, false, cracha);
        const int registro = cracha == QLatin1String("0001") ? 1001 : 1002;
        QCOMPARE(imprimiu(registro), marcado);
        QCOMPARE(imprimiu(registro, "SEGUNDA_VIA"), segunda);
        QCOMPARE(imprimiu(registro, "PROCEDENCIA_IMPRESSAO"), marcado ? 4 : 0);
        QCOMPARE(imprimiu(registro, "PROCEDENCIA_IMP_SEGUNDA_VIA"), segunda ? 4 : 0);
    }

    // A missing or inactive layout has no query: its wrapped query names no badge parameter.
    void layoutInativo()
    {
        dadosEtiqueta();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 60"));
        auto imp = impressora(60, QStringLiteral("1,2,3"), QString());
        auto &e = *imp;
        QVERIFY_THROWS_EXCEPTION(std::exception, e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false,
                                                                     QStringLiteral("0001")));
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
        QTest::newRow("simultânea sem segunda porta") << 1 << QString() << false << "1,2,3" << QString();
        QTest::newRow("simultânea, traseiro e dianteiro na 1") << 1 << "LPT2" << true << "1,3" << "2";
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
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_2 = :p WHERE ID_PARAMETRO_BALANCA = 2"),
                      {{QStringLiteral("P"), porta2.isEmpty() ? QVariant() : QVariant(porta2)}});
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const classificacao::TImprimeEtqClass &e = classificacao::ImpressoraEtiquetas(form);
        QCOMPARE(e.ImpressaoSimultanea, simultanea);
        QCOMPARE(e.Config[0].Porta, QStringLiteral("LPT1"));
        QCOMPARE(e.Config[0].Pecas, pecas1);
        QCOMPARE(e.Config[1].Pecas, pecas2);
        QCOMPARE(e.QtdeEtiqueta, 3);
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
        fx->dialogos->clear();
        QVERIFY_THROWS_EXCEPTION(ui::SilentAbort, classificacao::ValidaLayoutAtivo(form));
        QVERIFY2(fx->mensagens().contains(mensagem), qPrintable(fx->mensagens().join(QLatin1Char('|'))));
        // After a save the check ends the printing quietly.
        classificacao::ImprimeEtiquetasClassificacao(form, QStringLiteral("AB"), QStringLiteral("0001"));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
    }

    // A blank label: the layout's query without values, its label query and lines.
    void etiquetaBranco()
    {
        fx->tdb->exec(QStringLiteral(
            "INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (70, 'BRANCO', 1, 0, "
            "'SELECT NVL(:CRACHA, ''----'') AS CRACHA, NVL(:EMPRESA, 0) AS EMPRESA, R.DATA_ABATE AS DIA FROM DRAVO_PEC.REGISTRO_ABATE R "
            "WHERE R.ID_REGISTRO_ABATE = 1001 AND :DATA_ABATE IS NULL')"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (71, 70, 1, 0)"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (72, 70, 2, 0)"));
        const char *campos[] = {"(711, 71, 1, 'C', NULL, 7, 'CRACHA ', 'R')", "(712, 71, 2, 'V', NULL, 6, 'CRACHA', 'C')",
                                "(721, 72, 1, 'V', '0000', 4, 'EMPRESA', 'E')", "(722, 72, 2, 'V', 'DD/MM/YYYY', 10, 'DIA', 'D')"};
        for (const char *c : campos)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, "
                                         "ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME) VALUES ") +
                          QLatin1String(c));
        TF_ClassificacaoFinal form;
        form.layout_impressao = 70;
        form.porta = QStringLiteral("LPT2");
        form.campo = 5; // the running count is the form's, not the printout's
        classificacao::ImprimeEtiquetaBranco(form, 2);
        const QByteArray etiqueta = "CRACHA ----\r\n0000\r\n" + hoje().toLatin1() + "\r\n";
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), etiqueta + etiqueta);
        QCOMPARE(form.campo, 9.0);
        QVERIFY(form.TempSQL.isEmpty());
        QCOMPARE(fx->carimbos(70), 1);

        // Without the badge parameter the layout is refused by name.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET SQL = 'SELECT 1 AS X FROM DUAL WHERE :EMPRESA = 1 "
                                     "AND :DATA_ABATE IS NULL' WHERE ID_LAYOUT_EXP = 70"));
        QVERIFY_THROWS_EXCEPTION(std::exception, classificacao::ImprimeEtiquetaBranco(form, 1));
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
        const int inteiro = int(db::FieldType::Integer), data = int(db::FieldType::DateTime),
                  texto = int(db::FieldType::String), outro = int(db::FieldType::Blob);
        QTest::newRow("texto fixo, primeiro") << "C" << 0 << true << "SELECT RPAD('D''A', 8) AS X3";
        QTest::newRow("texto fixo, seguinte") << "C" << 0 << false << "\r, RPAD('D''A', 8) AS X3";
        QTest::newRow("número") << "V" << inteiro << false
                                << ", RPAD(TRIM(TO_CHAR(\"D'A\", '9G990', 'NLS_NUMERIC_CHARACTERS='',.''')), 8) AS X3";
        QTest::newRow("data, primeira") << "V" << data << true << "SELECT RPAD(TO_CHAR(\"D'A\" , '9G990'), 8) AS X3";
        QTest::newRow("data, seguinte") << "V" << data << false << ", RPAD(TO_CHAR(\"D'A\" , '9G990'), 8) AS X12";
        QTest::newRow("texto") << "V" << texto << false << ", RPAD(\"D'A\", 8) AS X3";
        QTest::newRow("outro tipo") << "V" << outro << false << QString();
    }
    void montaColuna()
    {
        QFETCH(QString, tipo);
        QFETCH(int, tipoColuna);
        QFETCH(bool, primeiro);
        QFETCH(QString, item);
        classificacao::TCampoEtiqueta7 c{tipo, QStringLiteral("9G990"), QStringLiteral("8"), QStringLiteral("D'A"),
                                         QStringLiteral("3")};
        QString sql = primeiro ? QString() : QStringLiteral("SELECT 1 AS X0");
        classificacao::MontaColunaEtiqueta7(sql, c, tipoColuna, 12);
        QCOMPARE(sql.mid(primeiro ? 0 : 14), item);
    }

    // The whole label query of a layout: a text, a string and a second date on the same line
    // record; no item at all gives one NULL column per row.
    void sqlEtiqueta()
    {
        using classificacao::TCampoEtiqueta7;
        QString sql;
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
        QCOMPARE(classificacao::SqlEtiqueta7(QString(), QStringLiteral("SELECT 1 FROM DUAL")),
                 QStringLiteral("SELECT NULL LINHA FROM (SELECT 1 FROM DUAL)"));
    }
};

QTEST_MAIN(TstClassificacaoEtiquetas)
#include "tst_classificacao_etiquetas.moc"
