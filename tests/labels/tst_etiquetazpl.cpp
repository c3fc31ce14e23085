// New (ZPL) layouts: templates per resolution, placeholders, the parameter check, the port
// send and the layout's use stamp.
#include "FixtureEtiqueta.h"
#include "framework/U_DataModule_Library.h"
#include "labels/U_EtiquetaZPL.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The placeholders differ on purpose. <<CRACHA>> occurs in the column's exact case, so <<cracha>>
// is replaced along with it. NOME occurs exactly only in its UNICODE form, so the plain <<nome>>
// stays as it is, and so does SEM_COLUNA, which no column supplies.
const char *const MODELO_203 = "^XA^FD<<CRACHA>>|<<cracha>>|<<UNICODE NOME>>|<<nome>>|<<SEM_COLUNA>>^XZ";

} // namespace

// Each test writes its own layout and, if needed, a station row into a fresh fixture, prints
// through ImprimirEtiquetaZPL() to LPT1, then compares the port's bytes and the layout's use
// stamp. The two must agree: nothing printed means nothing stamped.
class TstEtiquetaZPL : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    // The layout is always number 7, so asking for any other number is the way to a missing
    // layout. The 300 and 600 dpi defaults differ from each other, so the output shows which
    // template was chosen.
    void layout(const QVariant &sql, const QVariant &m203, const QVariant &m300 = QStringLiteral("^XA300 <<CRACHA>>^XZ"),
                const QVariant &m600 = QStringLiteral("^XA600 <<CRACHA>>^XZ"))
    {
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
                                     "LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi) "
                                     "VALUES (7, 'CARCACA ZPL', :S, 1, 1, :A, :B, :C)"),
                      {{QStringLiteral("S"), sql}, {QStringLiteral("A"), m203}, {QStringLiteral("B"), m300},
                       {QStringLiteral("C"), m600}});
    }
    // A null r stores a row without a resolution, which is not the same case as having no row at
    // all; porResolucao() covers both.
    void resolucaoDaEstacao(const QVariant &r)
    {
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, "
                                     "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (90, 1, 'ESTACAO-TESTE', :R)"),
                      {{QStringLiteral("R"), r}});
    }
    static void item(TParametrosEtiquetaList &l, const QString &nome, const QVariant &valor, TFieldType tipo)
    {
        l.Add(new TParametrosEtiqueta{nome, valor, tipo});
    }
    // Null until a print stamps the layout, because layout() leaves the column unset.
    QVariant usoDoLayout() const
    {
        return fx->tdb->scalar(QStringLiteral("SELECT DATA_ULTIMA_UTILIZACAO FROM DRAVO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 7"));
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<FixtureEtiqueta>(); }
    void cleanup() { fx.reset(); }

    void lista()
    {
        TParametrosEtiquetaList l;
        item(l, QStringLiteral("cracha"), QStringLiteral("a"), ftString);
        item(l, QStringLiteral("CRACHA"), QStringLiteral("b"), ftString);
        QCOMPARE(l.Count(), 2);
        // Adding a name twice keeps both entries, as the count shows, and the lookup returns the
        // earlier one.
        QCOMPARE(l.GetParam(QStringLiteral("Cracha"))->valor.toString(), QStringLiteral("a")); // the first, any case
        // An unknown name gives a null pointer, so a caller must check before using it.
        QVERIFY(!l.GetParam(QStringLiteral("BANDA")));
    }

    // One label per resolution: the chosen template, placeholders found in their exact case and
    // replaced in any case, UNICODE columns decoded from UTF-16 hex, the rest untouched.
    void porResolucao_data()
    {
        QTest::addColumn<QVariant>("daEstacao");
        QTest::addColumn<QString>("pedida");
        QTest::addColumn<QByteArray>("esperado");
        // The hex is read as byte pairs, low byte first: 4100 is U+0041, A, and C900 is U+00C9, É,
        // which leaves as the UTF-8 bytes C3 89.
        const QByteArray r203 = "^XA^FD0042|0042|A\xc3\x89|<<nome>>|<<SEM_COLUNA>>^XZ\r\n";
        QTest::newRow("203 da estacao") << QVariant(u"1"_s) << QString() << r203;
        // The dash is a mark for the test alone: no station row is inserted, and pedida is cleared
        // before the call.
        QTest::newRow("sem linha na estacao") << QVariant() << u"-"_s << r203;
        QTest::newRow("resolucao vazia = 203") << QVariant() << QString() << r203;
        QTest::newRow("300 da estacao") << QVariant(u"2"_s) << QString() << QByteArray("^XA300 0042^XZ\r\n");
        // The requested resolution wins over the station's: the row says 1, the request says 3,
        // and the 600 dpi template is printed.
        QTest::newRow("600 pedida") << QVariant(u"1"_s) << u"3"_s << QByteArray("^XA600 0042^XZ\r\n");
    }
    void porResolucao()
    {
        QFETCH(QVariant, daEstacao);
        QFETCH(QString, pedida);
        QFETCH(QByteArray, esperado);
        if (pedida != QLatin1String("-"))
            resolucaoDaEstacao(daEstacao);
        else
            pedida.clear();
        layout(QStringLiteral("SELECT :CRACHA AS CRACHA, '4100C900' AS NOME FROM DUAL"), QString::fromLatin1(MODELO_203));
        TParametrosEtiquetaList l;
        item(l, QStringLiteral("cracha"), QStringLiteral("0042"), ftString); // a lower-case name serves :CRACHA
        QVERIFY(ImprimirEtiquetaZPL(l, QStringLiteral("LPT1"), QString(), 7, pedida, NomeDataBase));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), esperado);
        QVERIFY(!usoDoLayout().isNull());
    }

    // Every refusal happens before anything is printed or stamped.
    void erros_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("resolucao");
        QTest::addColumn<QString>("valorB");
        QTest::addColumn<QString>("mensagem");
        // The query writes :b while the list holds B. The match ignores case, and the error text
        // repeats the name as the query spells it.
        const QString ok = QStringLiteral("SELECT :A AS A, :b AS B FROM DUAL");
        const QString zpl = QStringLiteral("^XA<<A>>^XZ");
        // A null modelo means that no layout is inserted and number 8 is requested. A blank one,
        // as in the 203 vazio case, is inserted and refused for being empty.
        QTest::newRow("sem layout") << QString() << QString() << u"1"_s << u"x"_s
                                    << u"Layout Etiqueta (8) não localizado. Por favor verifique."_s;
        QTest::newRow("sql vazio") << u"  "_s << zpl << u"1"_s << u"x"_s
                                   << u"O campo Comando SQL do Layout Etiqueta (7) está vazio. Por favor verifique."_s;
        QTest::newRow("203 vazio") << ok << u" "_s << u"1"_s << u"x"_s
                                   << u"O campo Código ZPL 203 dpi do Layout Etiqueta (7) está vazio. Por favor verifique."_s;
        // Parameter names are compared whole: Bx is not taken for B followed by a letter.
        QTest::newRow("parametro fora da lista")
            << u"SELECT :A AS A, :Bx AS B FROM DUAL"_s << zpl << u"1"_s << u"x"_s
            << u"Parâmetro (Bx) informado no SQL do Layout de Etiqueta (7) não previsto na Rotina de Impressão"_s;
        // B is declared ftFloat, and abc is no number; the 6 in the message is that type's numeric
        // value. The x used in the other cases would not convert either, so their messages show
        // that the layout, template and resolution checks come earlier.
        QTest::newRow("valor que nao converte")
            << ok << zpl << u"1"_s << u"abc"_s
            << u"Atenção Problemas no parâmetro b com valor abc e tipo de dados 6"_s;
        QTest::newRow("resolucao desconhecida")
            << ok << zpl << u"4"_s << u"x"_s
            << QStringLiteral("Resolução da impressora (4) inválida para o Layout Etiqueta (7). Informe 1 (203 dpi), "
                              "2 (300 dpi) ou 3 (600 dpi) nos parâmetros da estação de trabalho.");
    }
    void erros()
    {
        QFETCH(QString, sql);
        QFETCH(QString, modelo);
        QFETCH(QString, resolucao);
        QFETCH(QString, valorB);
        QFETCH(QString, mensagem);
        // The 300 and 600 dpi templates are blank here, yet with resolution 1 the message never
        // names them: only the chosen template has to be filled.
        if (!modelo.isNull())
            layout(sql, modelo, QStringLiteral(" "), QStringLiteral(" "));
        TParametrosEtiquetaList l;
        item(l, QStringLiteral("A"), QStringLiteral("1"), ftString);
        item(l, QStringLiteral("B"), valorB, ftFloat);
        try {
            ImprimirEtiquetaZPL(l, QStringLiteral("LPT1"), QString(), modelo.isNull() ? 8 : 7, resolucao, NomeDataBase);
            // QFAIL records the failure and returns from the test, so a call that does not throw
            // cannot slip through to the checks below.
            QFAIL("sem erro");
        } catch (const EEtiqueta &e) {
            QCOMPARE(e.mensagem(), mensagem);
        }
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
        // In the missing layout case there is no row 7 whose stamp could be read.
        if (!modelo.isNull())
            QVERIFY(usoDoLayout().isNull());
    }

    // The fixed query replaces the layout's; typed values reach the query; a query without
    // rows prints and stamps nothing.
    void sqlFixaETipos()
    {
        // Its text would be printed if the layout's own query ran, so the output tells which of
        // the two was used.
        layout(QStringLiteral("SELECT 'nunca' AS X FROM DUAL"), QStringLiteral("^XA<<X>>;<<D>>;<<N>>^XZ"));
        TParametrosEtiquetaList l;
        // A date given as a day count from 30/12/1899: 46000 is 09/12/2025, the text expected
        // below.
        item(l, QStringLiteral("DATA_ABATE"), 46000.0, ftDateTime);
        item(l, QStringLiteral("BANDA"), 2.0, ftInteger);
        // BANDA occurs twice in the query but once in the list; both places receive 2, so the
        // filter passes and N is 3, without decimals.
        const QString fixa = QStringLiteral("SELECT 'fixa' AS X, TO_CHAR(:DATA_ABATE, 'DD/MM/YYYY') AS D, :BANDA + 1 AS N "
                                            "FROM DUAL WHERE :BANDA > 0");
        QVERIFY(ImprimirEtiquetaZPL(l, QStringLiteral("LPT1"), fixa, 7, QStringLiteral("1"), NomeDataBase));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("^XAfixa;09/12/2025;3^XZ\r\n"));

        // Output and stamp of the first print are both cleared, so whatever is found afterwards
        // can only come from the second.
        QFile::remove(fx->caminho(QStringLiteral("lpt1.prn")));
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET DATA_ULTIMA_UTILIZACAO = NULL"));
        // Get() counts from zero, so this is BANDA. With 0 the filter leaves no rows, and the call
        // still returns true: an empty result is not an error.
        l.Get(1)->valor = 0;
        QVERIFY(ImprimirEtiquetaZPL(l, QStringLiteral("LPT1"), fixa, 7, QStringLiteral("1"), NomeDataBase));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
        QVERIFY(usoDoLayout().isNull());
    }

    // A value holding ZPL's command characters stays data: "^" and "~" become blanks, in plain
    // and UNICODE placeholders; the template's own commands are untouched.
    void valoresSemComandos_data()
    {
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("texto comum") << u"Faz. S\u00e3o Jo\u00e3o"_s << u"4100"_s
                                     << QByteArray("^XA^FDFaz. S\xc3\xa3o Jo\xc3\xa3o|A^FS^XZ\r\n");
        // Each command character becomes one blank and everything else stays, so the text keeps
        // its length and prints inside the same field.
        QTest::newRow("segunda etiqueta forjada") << u"L1^XZ^XA^FDfalsa^FS^XZ"_s << u"4100"_s
                                                  << QByteArray("^XA^FDL1 XZ XA FDfalsa FS XZ|A^FS^XZ\r\n");
        QTest::newRow("fila cancelada") << u"~JA"_s << u"4100"_s << QByteArray("^XA^FD JA|A^FS^XZ\r\n");
        // The hex holds no command character itself; 5E00 and 7E00 become ^ and ~ only when
        // decoded. Two blanks before JA show that the replacement works on the decoded text.
        QTest::newRow("comando no unicode") << u"L2"_s << u"5E007E004A004100"_s // "^~JA"
                                            << QByteArray("^XA^FDL2|  JA^FS^XZ\r\n");
    }
    void valoresSemComandos()
    {
        QFETCH(QString, lote);
        QFETCH(QString, hex);
        QFETCH(QByteArray, esperado);
        // Both values come in as bound parameters and return as columns, so they reach the
        // placeholders as ordinary query results.
        layout(QStringLiteral("SELECT :LOTE AS LOTE, :HEX AS HEX FROM DUAL"),
               QStringLiteral("^XA^FD<<LOTE>>|<<UNICODE HEX>>^FS^XZ"));
        TParametrosEtiquetaList l;
        item(l, QStringLiteral("LOTE"), lote, ftString);
        item(l, QStringLiteral("HEX"), hex, ftString);
        QVERIFY(ImprimirEtiquetaZPL(l, QStringLiteral("LPT1"), QString(), 7, QStringLiteral("1"), NomeDataBase));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), esperado);
    }

    void envioPorta()
    {
        EnviarEtiquetaPorta(QStringLiteral("  \r\n "), QStringLiteral("LPT1")); // blank: nothing, no error
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
        try {
            EnviarEtiquetaPorta(QStringLiteral("^XA^XZ"), QStringLiteral("LPT3")); // its folder does not exist
            QFAIL("sem erro");
        } catch (const EEtiqueta &e) {
            // The message carries the path behind the port and the system's own reason in
            // Portuguese, so this comparison depends on the language the test runs in.
            QCOMPARE(e.mensagem(), QStringLiteral("Problemas ao abrir conexão com a porta LPT3 da impressora ! (%1: Arquivo ou dispositivo inexistente)")
                                       .arg(fx->dir.filePath(QStringLiteral("sem-pasta/lpt3.prn"))));
        }
    }
};

QTEST_MAIN(TstEtiquetaZPL)
#include "tst_etiquetazpl.moc"
