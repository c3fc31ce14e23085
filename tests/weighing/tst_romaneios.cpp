// The slaughter-lot romaneio saved as text (page grid, cut widths, the page break at line 64, an
// empty lot) and the graphic romaneio as a PDF (page count and totals read back from the file,
// every text whole and apart from its neighbours).
#include "FixtureTicket.h"
#include "framework/U_DataModule_Library.h"

#include "labels/RDprint.h"
#include "labels/RomaneioAbateTexto.h"
#include "platform/db/Query.h"
#include "weighing/U_RomaneioLayoutA.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString SEP = QString(90, u'-');

// Carcasses 10.. of lot 101 with slaughter records 1..n (sequence order).
void carcacas(FixtureTicket &fx, int n, const QVariant &desconto = 2.0)
{
    for (int i = 1; i <= n; ++i) {
        fx.carcaca(10 + i, 1, 2 * i - 1, 100 + i, 99 + i, 1, 1, desconto);
        fx.tdb->exec(u"INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, ID_CARCACA_PESAGEM)"
                     " VALUES (:ID, 101, :SEQ, :CAR)"_s,
                     {{u"ID"_s, 500 + i}, {u"SEQ"_s, i}, {u"CAR"_s, 10 + i}});
    }
}

QStringList romaneio(FixtureTicket &fx)
{
    TRDprint rd;
    const QString nome = fx.dir.filePath(u"romaneio.txt"_s);
    ImprimirRomaneioAbate(rd, false, nome, 101);
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u"\x0c"_s);
}

// The graphic romaneio of lot 101 painted into the fixture's PDF; its page count.
int pintaPdf(FixtureTicket &fx)
{
    db::Query principal(NomeDataBase);
    principal.setSql(u"SELECT C.ID_CARCACA_PESAGEM, C.CARCACA1 \"Número Carcaça1\", C.PESO1 \"Peso\", C.CARCACA2 \"Número Carcaça2\","
                     " C.PESO2 \"Peso2\", NVL(C.PESO1, 0) + NVL(C.PESO2, 0) \"Total\", E.DESCRICAO \"Espécie\", E.PESAGEM PESAGEM_UNICA,"
                     " C.ID_TIPIFICACAO_GADO FROM DRAVO_PEC.CARCACA_PESAGEM C"
                     " JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO"
                     " WHERE C.ID_LOTE_ABATE = 101 ORDER BY C.ID_CARCACA_PESAGEM"_s);
    principal.open();
    fx.ticket.PegaTotal();
    TDadosRomaneioLayoutA d;
    d.cab = fx.ticket.cab;
    d.usuario = u"OPERADOR"_s;
    d.emissao = 46086.5 + 5.0 / 1440; // 05/03/2026 12:05
    d.primeira_cabeca = fx.ticket.primeira_cabeca;
    d.ultima_cabeca = fx.ticket.ultima_cabeca;
    QPrinter impressora(QPrinter::HighResolution);
    ConfiguraImpressoraGrafica(impressora); // PRN: the fixture's PDF file
    return PintarRomaneioLayoutA(impressora, principal, d);
}

// A word of the PDF and its box in points.
struct Palavra {
    QString texto;
    QRectF caixa;
};

// The words of each page, as pdftotext places them.
QList<QList<Palavra>> pdfPalavras(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<Palavra>> paginas;
    const QRegularExpression re(u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == u"<page "_s) {
            paginas.append(QList<Palavra>());
            continue;
        }
        QString t = m.captured(5);
        t.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
        paginas.last().append({t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return paginas;
}

QString pdfTexto(const QString &pdf, int *paginas)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    info.waitForFinished(30000);
    const QString i = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression re(u"Pages:\\s+(\\d+)"_s);
    *paginas = re.match(i).captured(1).toInt();
    QProcess texto;
    texto.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    texto.waitForFinished(30000);
    return QString::fromUtf8(texto.readAllStandardOutput());
}
} // namespace

class TstRomaneios : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Page 1 holds 54 carcasses (lines 10 to 63), each later page 56 without column titles.
    void paginacao_data()
    {
        QTest::addColumn<int>("carcacas");
        QTest::addColumn<QList<int>>("porPagina");
        QTest::newRow("uma página cheia") << 54 << QList<int>{54, 0};
        QTest::newRow("duas páginas") << 60 << QList<int>{54, 6};
        QTest::newRow("três páginas") << 54 + 56 + 1 << QList<int>{54, 56, 1};
    }
    void paginacao()
    {
        QFETCH(int, carcacas);
        QFETCH(QList<int>, porPagina);
        FixtureTicket fx;
        ::carcacas(fx, carcacas);
        const QStringList paginas = romaneio(fx);
        QCOMPARE(paginas.size(), porPagina.size());
        for (int p = 0; p < paginas.size(); ++p) {
            const QStringList linhas = paginas.at(p).split(u"\r\n"_s);
            QVERIFY2(linhas.at(0).startsWith(u" FRIG"_s), qPrintable(linhas.at(0)));
            QCOMPARE(linhas.at(6), SEP);
            const int primeira = p == 0 ? 9 : 7; // 0-based: line 10, or line 8 without titles
            if (p == 0)
                QVERIFY(linhas.at(7).startsWith(u"SEQ DESCRICAO BANDA1"_s));
            int n = 0;
            while (primeira + n < linhas.size() && QRegularExpression(u"^\\d{3} BOI"_s).match(linhas.at(primeira + n)).hasMatch())
                ++n;
            QCOMPARE(n, porPagina.at(p));
            QVERIFY(primeira + n <= 63);
        }
    }

    // One carcass line and the summary, column by column; the cut widths.
    void colunasECortes()
    {
        FixtureTicket fx;
        fx.tdb->exec(u"UPDATE DRAVO_PEC.ESPECIE_GADO SET DESCRICAO = 'BOI INTEIRO DE PASTO' WHERE ID_ESPECIE_GADO = 1"_s);
        fx.tdb->exec(u"UPDATE DRAVO_PEC.CLASSIFICACAO_PESAGEM SET DESCRICAO = 'PESADO ACIMA DE 20 ARROBAS' WHERE ID_CLASSIFICACAO_PESAGEM = 1"_s);
        fx.tdb->exec(u"UPDATE DRAVO_VEN.ENTIDADE SET NOME = 'JOAO CARLOS PEREIRA DOS SANTOS FILHO NETO' WHERE ID_ENTIDADE = 501"_s);
        ::carcacas(fx, 1);
        const QStringList linhas = romaneio(fx).at(0).split(u"\r\n"_s);
        QCOMPARE(linhas.at(3).mid(12, 37), u"JOAO CARLOS PEREIRA DOS SANTOS FILHO "_s);
        QVERIFY(linhas.at(3).mid(49).startsWith(u"USUARIO....: OPERADOR"_s));
        // 101 + 100 = 201 kg less 2 %: 98.98 + 98.00 = 196.98; 13.13 @.
        QCOMPARE(linhas.at(9), u"001 BOI INTEIR101.00 100.00 201.00 098.98 098.00 196.98 13.13 TOURO SUP PESADO ACIMA DE 2"_s);
        QCOMPARE(linhas.at(10), SEP);
        QCOMPARE(linhas.at(12).trimmed(), u"RESUMO DO ROMANEIO"_s);
        QVERIFY(linhas.at(13).startsWith(u"ESPECIE DESTINO   CLASSIFICACAO     CBCS PESO BRUTO  QUEBRA  PESO LIQUIDO  MED. KG MED. @"_s));
        QCOMPARE(linhas.at(14), u"BOI INTETOURO SUP PESADO ACIMA DE 2 0001 0201.00     004.02  0196.98       196.98  13.13"_s);
        QCOMPARE(linhas.at(15), SEP);
        QCOMPARE(linhas.at(16), QString(18, u' ') + u"TOTAL:"_s + QString(12, u' ') + u"0001 0201.00     004.02  0196.98       196.98"_s);
    }

    // A carcass without a discount keeps its whole weight (net = gross, no break).
    void semDesconto()
    {
        FixtureTicket fx;
        ::carcacas(fx, 1, QVariant());
        const QStringList linhas = romaneio(fx).at(0).split(u"\r\n"_s);
        QVERIFY2(linhas.at(9).mid(35, 27) == u"101.00 100.00 201.00 13.40 "_s, qPrintable(linhas.at(9)));
        QVERIFY2(linhas.at(16).contains(u"0001 0201.00     000.00  0201.00       201.00"_s), qPrintable(linhas.at(16)));
    }

    // No carcass: the header, the titles, both separators, the summary titles and a total of zeros.
    void loteVazio()
    {
        FixtureTicket fx;
        const QStringList linhas = romaneio(fx).at(0).split(u"\r\n"_s);
        QCOMPARE(linhas.at(8), SEP);
        QCOMPARE(linhas.at(9), SEP);
        QCOMPARE(linhas.at(11).trimmed(), u"RESUMO DO ROMANEIO"_s);
        QCOMPARE(linhas.at(13), SEP);
        QCOMPARE(linhas.at(14), QString(18, u' ') + u"TOTAL:"_s + QString(12, u' ') + u"0000 0000.00     000.00  0000.00       000.00"_s);
    }

    // The operator names the file when none is given; cancelling saves nothing.
    void arquivoDoOperador()
    {
        FixtureTicket fx;
        const QString nome = fx.dir.filePath(u"escolhido.txt"_s);
        fx.dialogos->answerInput(nome);
        TRDprint rd;
        ImprimirRomaneioAbate(rd, false, QString(), 101);
        QVERIFY(QFile::exists(nome));
        QCOMPARE(fx.dialogos->last().kind, ui::DialogRequest::Kind::Input);
        fx.dialogos->answer(ui::Button::Cancel);
        QFile::remove(nome);
        ImprimirRomaneioAbate(rd, false, QString(), 101);
        QVERIFY(!QFile::exists(nome));
        QVERIFY(rd.Paginas().join(QString()).isEmpty()); // closed after the call
    }

    // The graphic romaneio of 130 carcasses of two species: its pages and its totals.
    void pdf()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) não instalado");
        FixtureTicket fx;
        ::carcacas(fx, 129);
        fx.carcaca(9, 2, 999, 30.2, 0, 2);
        const int paginas = pintaPdf(fx);
        int lidas = 0;
        const QString texto = pdfTexto(fx.dir.filePath(u"romaneio.pdf"_s), &lidas);
        QCOMPARE(lidas, paginas);
        QVERIFY2(paginas >= 3, qPrintable(QString::number(paginas)));
        QVERIFY2(texto.contains(u"Página 1 de %1"_s.arg(paginas)) && texto.contains(u"Página %1 de %1"_s.arg(paginas)),
                 qPrintable(texto.left(2000)));
        QVERIFY(texto.contains(u"12:05"_s));
        QVERIFY(texto.contains(u"Romaneio de Abate"_s) && texto.contains(u"JOAO CARLOS PEREIRA"_s));
        // Sums of the lot: band 1 = 129 * 100 + (1 + ... + 129) + 30.2; band 2 = 129 * 99 + 8385.
        QVERIFY2(texto.contains(u"21,315.20"_s) && texto.contains(u"21,156.00"_s) && texto.contains(u"42,471.20"_s),
                 qPrintable(texto.right(3000)));
        QVERIFY(texto.contains(u"Totalização de Lote"_s) && texto.contains(u"RESUMO"_s));
        // The species totals: BOI 129 heads, OVINO 1, lot 130.
        const QString t = texto.simplified();
        QVERIFY2(t.contains(u"Quantidade de Animais 00129 Total 42,441.00 Kg Média 329.00 Kg"_s), qPrintable(t.right(3000)));
        QVERIFY(t.contains(u"Quantidade de Animais 00001 Total 30.20 Kg Média 30.20 Kg"_s));
        QVERIFY2(t.contains(u"Quantidade de Animais 00130 Total 42,471.20 Kg Média 326.70 Kg"_s), qPrintable(t.right(400)));
    }

    // A romaneio that cannot start names why, as a label does: its file and the system's reason
    // (here a folder where the PDF should go).
    void pdfSemInicio()
    {
        FixtureTicket fx;
        ::carcacas(fx, 1);
        QVERIFY(QDir(fx.dir.path()).mkdir(u"romaneio.pdf"_s));
        QString erro;
        try {
            pintaPdf(fx);
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        QVERIFY2(erro.startsWith(u"Não foi possível iniciar a impressão do romaneio: "_s) &&
                     erro.contains(fx.dir.filePath(u"romaneio.pdf"_s)) && erro.contains(u"É uma pasta"_s),
                 qPrintable(erro));
    }

    // Every text of the graphic romaneio stands whole in its own place: no two words overlap,
    // none leaves the printable area, the long and the wide values read whole and apart from
    // their neighbours, and a page without carcasses has no detail titles.
    void pdfSemSobreposicao()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) não instalado");
        FixtureTicket fx;
        fx.tdb->exec(u"UPDATE DRAVO_PEC.ESPECIE_GADO SET DESCRICAO = 'BOI INTEIRO DE PASTO' WHERE ID_ESPECIE_GADO = 1"_s);
        fx.tdb->exec(u"UPDATE DRAVO_FIN.CIDADE SET DESCRICAO = 'SÃO JOSÉ DOS QUATRO MARCOS DO OESTE' WHERE CODIGO = 1"_s);
        fx.tdb->exec(u"UPDATE DRAVO_PEC.TIPIFICACAO_GADO SET SIGLA = 'MI' WHERE ID_TIPIFICACAO_GADO = 1"_s);
        fx.tdb->exec(u"UPDATE DRAVO_VEN.ENTIDADE SET NOME = 'JOAO CARLOS PEREIRA DOS SANTOS FILHO NETO DE ALBUQUERQUE' WHERE ID_ENTIDADE = 501"_s);
        fx.ticket.cab = TCabecalhoLote::Ler(101, u"LINHA BOVINOS"_s);
        // A full page of carcasses of 1,003.90 kg and more, with four-digit numbers: the
        // totals go to a page of their own.
        for (int i = 1; i <= 100; ++i)
            fx.carcaca(10 + i, 1, 9000 + 2 * i, 500 + i, i == 100 ? 9496.09 : 503.9 - i);
        const int paginas = pintaPdf(fx);
        const QList<QList<Palavra>> palavras = pdfPalavras(fx.dir.filePath(u"romaneio.pdf"_s));
        QCOMPARE(palavras.size(), paginas);
        QStringList todas;
        bool paginaSoResumo = false;
        const QRectF area(18.0 - 0.5, 18.0 - 0.5, 595.3 - 36 + 1, 841.9 - 36 + 1); // A4 less 6.35 mm margins
        for (int n = 0; n < palavras.size(); ++n) {
            const QList<Palavra> &pg = palavras.at(n);
            QStringList textos;
            for (int i = 0; i < pg.size(); ++i) {
                textos << pg[i].texto;
                QVERIFY2(area.contains(pg[i].caixa), qPrintable(u"página %1: \"%2\" fora da área"_s.arg(n + 1).arg(pg[i].texto)));
                for (int j = i + 1; j < pg.size(); ++j) {
                    const QRectF a = pg[i].caixa.adjusted(0.1, 0.1, -0.1, -0.1), b = pg[j].caixa.adjusted(0.1, 0.1, -0.1, -0.1);
                    QVERIFY2(!a.intersects(b), qPrintable(u"página %1: \"%2\" sobre \"%3\""_s.arg(n + 1).arg(pg[i].texto, pg[j].texto)));
                }
            }
            const bool detalhe = textos.contains(u"="_s);
            if (!detalhe) {
                paginaSoResumo = true;
                QVERIFY2(!textos.contains(u"Espécie"_s), qPrintable(u"página %1: títulos sem carcaças"_s.arg(n + 1)));
            } else {
                QVERIFY2(textos.join(u' ').contains(u"Espécie Banda 1 Peso Banda 2 Peso Total"_s), qPrintable(textos.join(u' ').left(600)));
            }
            todas << textos;
        }
        QVERIFY2(paginaSoResumo, "o lote deveria ocupar uma página só com o resumo");
        const QString t = todas.join(u' ');
        for (const QString &inteiro : {u"SÃO JOSÉ DOS QUATRO MARCOS DO OESTE"_s, u"BOI INTEIRO DE PASTO 9002 501.00 9003 502.90 = 1,003.90 MI"_s,
                                       u"JOAO CARLOS PEREIRA DOS SANTOS FILHO NETO DE ALBUQUERQUE"_s,
                                       u"9,496.09 = 10,096.09 MI"_s, u"Banda 1 55,050.00"_s, u"UF: MS"_s})
            QVERIFY2(t.contains(inteiro), qPrintable(inteiro + u" em: "_s + t.left(3000)));
    }
};

QTEST_MAIN(TstRomaneios)
#include "tst_romaneios.moc"
