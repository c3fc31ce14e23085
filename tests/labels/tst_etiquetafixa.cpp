// Fixed-width layouts: the label query built from the field rows, the temporary label files,
// the bytes that reach the port (Windows-1252, trimmed lines joined, one CR LF) and UNICODE mode.
#include "CarcacasEtiqueta.h"
#include "FixtureEtiqueta.h"
#include "labels/U_EtiquetaLayoutFixo.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/db/Field.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using db::FieldType;

class TstEtiquetaFixa : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    static TEtiqueta etiqueta(double layout) { return etiquetaCarcaca(layout, QStringLiteral("1234A"), QStringLiteral("LPT1")); }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureEtiqueta>();
        criaCarcacasEtiqueta(*fx->tdb);
    }
    void cleanup() { fx.reset(); }

    void montaColuna_data()
    {
        QTest::addColumn<bool>("fixo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("tipoColuna");
        QTest::addColumn<bool>("elimina");
        QTest::addColumn<QString>("item");
        const int N = int(FieldType::Float), I = int(FieldType::Integer), D = int(FieldType::DateTime),
                  S = int(FieldType::String), B = int(FieldType::Blob);
        const QString nls = u"'NLS_NUMERIC_CHARACTERS='',.'''"_s;
        QTest::newRow("fixa constante") << true << u"C"_s << 0 << false << u" RPAD('D''Avila', 8) AS X3"_s;
        QTest::newRow("fixa constante aparada") << true << u"C"_s << 0 << true << u" TRIM('D''Avila') AS X3"_s;
        QTest::newRow("fixa numero") << true << u"V"_s << N << false
                                     << u" RPAD(TRIM(TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")), 8) AS X3"_s;
        QTest::newRow("fixa numero aparado") << true << u"V"_s << I << true
                                             << u" TRIM(TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")) AS X3"_s;
        QTest::newRow("fixa data") << true << u"V"_s << D << false << u" RPAD(TO_CHAR(\"D'Avila\" , '9G990D00'), 8) AS X3"_s;
        QTest::newRow("fixa data aparada") << true << u"V"_s << D << true << u" TRIM(TO_CHAR(\"D'Avila\" , '9G990D00')) AS X3"_s;
        QTest::newRow("fixa texto") << true << u"V"_s << S << false << u" RPAD(\"D'Avila\", 8) AS X3"_s;
        QTest::newRow("fixa texto aparado") << true << u"V"_s << S << true << u" TRIM(\"D'Avila\") AS X3"_s;
        QTest::newRow("livre constante") << false << u"C"_s << 0 << false << u"'D''Avila' AS X3"_s;
        QTest::newRow("livre constante aparada") << false << u"C"_s << 0 << true << u" TRIM('D''Avila') AS X3"_s;
        QTest::newRow("livre numero") << false << u"V"_s << N << false << u" TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u") AS X3"_s;
        QTest::newRow("livre numero aparado") << false << u"V"_s << N << true
                                              << u" TRIM( TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")) AS X3"_s;
        QTest::newRow("livre data") << false << u"V"_s << D << false << u" TO_CHAR(\"D'Avila\" , '9G990D00') AS X3"_s;
        QTest::newRow("livre data aparada") << false << u"V"_s << D << true << u" TRIM( TO_CHAR(\"D'Avila\" , '9G990D00')) AS X3"_s;
        QTest::newRow("livre texto") << false << u"V"_s << S << false << u" \"D'Avila\" AS X3"_s;
        QTest::newRow("livre texto aparado") << false << u"V"_s << S << true << u" TRIM(\"D'Avila\") AS X3"_s;
        QTest::newRow("unicode") << true << u"U"_s << S << false << u" RPAD(\"D'Avila\", 8) AS X3UNICODE"_s;
        QTest::newRow("tipo sem forma") << true << u"V"_s << B << false << u""_s;
    }
    void montaColuna()
    {
        QFETCH(bool, fixo);
        QFETCH(QString, tipo);
        QFETCH(int, tipoColuna);
        QFETCH(bool, elimina);
        QFETCH(QString, item);
        TCampoLayoutEtiqueta c{QStringLiteral("3"), fixo, tipo, QStringLiteral("9G990D00"), QStringLiteral("8"),
                               QStringLiteral("D'Avila"), elimina};
        bool unicode = false;
        QCOMPARE(MontaColunaLayout(c, FieldType(tipoColuna), unicode), item);
        QCOMPARE(unicode, tipo == QLatin1String("U"));
    }

    void montaSql()
    {
        QCOMPARE(MontaSqlEtiqueta({QStringLiteral(" A AS X1"), QStringLiteral("  "), QStringLiteral("'b' AS X2")},
                                  QStringLiteral("SELECT 1 FROM DUAL")),
                 QStringLiteral("SELECT  A AS X1, \r'b' AS X2   FROM (SELECT 1 FROM DUAL)"));
        QCOMPARE(MontaSqlEtiqueta({QString()}, QStringLiteral("Q")), QStringLiteral("SELECT NULL LINHA FROM (Q)"));
    }

    // Two labels, three lines each: one file line per layout line, trimmed at both ends, in
    // Windows-1252, joined and sent with one CR LF; no temporary file is left.
    void bytesNaPorta()
    {
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(20)));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), ETIQUETA_20);
        QCOMPARE(fx->temporarios(), QStringList());
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // A UNICODE field: the whole label goes out as one UTF-8 text, decoded, without breaks.
    void modoUnicode()
    {
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(21)));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("A\xc3\x89" "1234AA\xc3\x89" "1234B\r\n"));
        QCOMPARE(fx->temporarios(), QStringList());
        QVERIFY(!impressora.Impressaodll);
    }

    // A temporary name in use never makes two labels share one file.
    void arquivosTemporarios()
    {
        const QString a = ArquivoEtiquetaTemporario(QStringLiteral("ISENTO"));
        const QString b = ArquivoEtiquetaTemporario(QStringLiteral("ISENTO"));
        QVERIFY(a.endsWith(QLatin1String("/tmp/DRAVO/etiqueta_ISENTO")));
        QVERIFY(b != a && QFileInfo(b).fileName().startsWith(QLatin1String("etiqueta_ISENTO")));
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(20)));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), ETIQUETA_20);
        QCOMPARE(fx->temporarios().size(), 2); // the two made above, untouched
    }

    // Reading a label file: lines joined without separators, Windows-1252 kept.
    void envioDeArquivo()
    {
        QFile f(fx->caminho(QStringLiteral("etq")));
        f.open(QIODevice::WriteOnly);
        f.write("ab \r\n\xe7" "d\nx\r\n");
        f.close();
        const TEnvioArquivo r = EnviarArquivoEtiqueta(f.fileName(), QStringLiteral("LPT2"));
        QVERIFY(r.enviado);
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), QByteArray("ab \xe7" "dx\r\n"));
        QCOMPARE(int(EnviarArquivoEtiqueta(fx->caminho(QStringLiteral("nao-ha")), QStringLiteral("LPT2")).falha),
                 int(TFalhaEnvioArquivo::ArquivoAusente));
        QCOMPARE(int(EnviarArquivoEtiqueta(f.fileName(), QStringLiteral("LPT3")).falha), int(TFalhaEnvioArquivo::AbrirPorta));
    }
};

QTEST_MAIN(TstEtiquetaFixa)
#include "tst_etiquetafixa.moc"
