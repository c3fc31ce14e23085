// The weighing ticket byte for byte on a port mapped to a file: the band lines of every layout,
// the header, two carcasses a line and the page breaks, the catch-up of unprinted carcasses,
// the totalisation, the tape and the slaughter extract.
#include "FixtureTicket.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Output is compared byte for byte, so a row ended by a bare line feed would not match any
// expectation built on this.
const QString CRLF = u"\r\n"_s;
QString B(int n) { return QString(n, u' '); }
// Pads on the right and also cuts: the `true` argument turns TOURO SUPERIOR at width 12 into TOURO
// SUPERI. Expected columns therefore keep their width even when the text is too long for them.
QString R(const QString &t, int n) { return t.leftJustified(n, u' ', true); }
// Pads on the left for number columns. Text longer than n loses its right end, not its left, so n
// must cover the whole figure if the last digits matter.
QString L(const QString &t, int n) { return t.rightJustified(n, u' ', true); }
} // namespace

// Qt Test runs each slot once per row of the `_data` slot with the same name, or once if there is
// none. Each run builds its own FixtureTicket, so counters, stored carcasses and port files do not
// carry over from one row to the next.
class TstTicketPesagem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Band 1 then band 2 of one carcass; `anterior`: a catch-up row.
    void linhas_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("unica");
        QTest::addColumn<bool>("anterior");
        // Goes straight into BandaTicket. In layout A, 2 opens a new paper line and 1 continues
        // the current one.
        QTest::addColumn<int>("par");
        QTest::addColumn<QString>("esperado");
        // Second half of a row in layouts A and K: piece number, its weight, then the carcass
        // total, 141.5 + 139.0 = 280.5. It has no line end, because the next carcass may share the
        // line.
        const QString a2 = u" 0002 139.0 =  280.5 BOTS   "_s;
        // Second half of a row in the wide layouts. Descriptions are cut to their columns, TOURO
        // SUPERIOR to ten characters and PESADO to five, and the row closes its own line.
        const QString outras2 = u"0002   139.0   =  280.5  BOI         TOURO SUPE  PRIME            PESAD"_s + CRLF;
        // The line break comes before the first band, not after the second. Compare the next row,
        // where the same carcass with par 1 has no break at all.
        QTest::newRow("A, par 2: linha nova") << u"LAYOUT_A"_s << false << false << 2 << CRLF + u"0001 141.5"_s + a2;
        QTest::newRow("A, par 1: mesma linha") << u"LAYOUT_A"_s << false << false << 1 << u"0001 141.5"_s + a2;
        // A one-piece carcass completes its row in the band 1 call: its single weight is also the
        // total, and the band 2 call that follows must add nothing.
        QTest::newRow("A, U: numerada da sequência, sem banda 2, sigla N em branco")
            << u"LAYOUT_A"_s << true << false << 1 << u"0001 030.2 =  030.2 OV     "_s;
        QTest::newRow("K como A") << u"LAYOUT_K"_s << false << false << 1 << u"0001 141.5"_s + a2;
        // A late carcass in K leaves the two-per-line format. Although par is 2 there is no
        // leading break, and the row ends with its own CRLF like those of the wide layouts.
        QTest::newRow("K em atraso: linha das outras")
            << u"LAYOUT_K"_s << false << true << 2 << u"0001   141.5"_s + B(8) + outras2;
        // B leaves 18 blanks between the bands where the other wide layouts leave 8, and it drops
        // the quality and classification columns at the end.
        QTest::newRow("B: descrição da tipificação")
            << u"LAYOUT_B"_s << false << false << 1
            << u"0001   141.5"_s + B(18) + u"0002   139.0   =  280.5  BOI       TOURO SUPE"_s + CRLF;
        // Unlike A, D still closes the line for a one-piece carcass. The place of the second piece
        // stays blank so that the total keeps its column.
        QTest::newRow("D, U, sigla N: dois brancos")
            << u"LAYOUT_D"_s << true << false << 1 << u"0001   030.2"_s + B(8) + u"   =  030.2  OVINO       "_s + CRLF;
        QTest::newRow("D em atraso: linha das outras")
            << u"LAYOUT_D"_s << false << true << 1 << u"0001   141.5"_s + B(8) + outras2;
        QTest::newRow("E: extrato de 40 colunas")
            << u"LAYOUT_E"_s << false << false << 1 << u"0001  141.5 | 0002  139.0   =  280.5 BOI  "_s + CRLF;
        QTest::newRow("C e as outras") << u"LAYOUT_C"_s << false << false << 1 << u"0001   141.5"_s + B(8) + outras2;
    }
    void linhas()
    {
        QFETCH(QString, layout);
        QFETCH(bool, unica);
        QFETCH(bool, anterior);
        QFETCH(int, par);
        QFETCH(QString, esperado);
        FixtureTicket fx;
        fx.ticket.layout = layout;
        // Set by hand instead of through AvancaPar, so each data row can pick either half of the
        // pair without weighing a carcass first.
        fx.ticket.BandaTicket = par;
        // Y is the one-piece carcass of 30.2, X the two-band one of 141.5 and 139.0.
        const TCarcacaTicket c = unica ? FixtureTicket::Y() : FixtureTicket::X();
        // Both calls append to the same port file, so the expected text is the two bands joined.
        // The band 2 call is made for one-piece carcasses as well, to show that it does not spoil
        // their row.
        fx.ticket.ImprimePesosCarcaca1(c, anterior);
        fx.ticket.ImprimePesosCarcaca2(c, anterior);
        QCOMPARE(fx.texto(), esperado);
    }

    void cabecalho_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("esperado");
        // Block shared by B, D and K. Changing a width here moves the expectation of all three
        // layouts, while E spells out its own narrower header.
        const QString corpo =
            CRLF + u"PECUARISTA : "_s + R(u"JOAO CARLOS PEREIRA"_s, 48) + u"LOTE  :   0101     "_s + CRLF +
            u"PROPRIEDADE: "_s + R(u"FAZENDA SANTA RITA"_s, 20) + u"CIDADE:   "_s + R(u"CAMPO GRANDE"_s, 27) + u"UF:    MS  "_s + CRLF +
            u"QUANTIDADE : "_s + R(u"4"_s, 20) + u"DATA "_s + R(u"05/03/2026"_s, 23) + u"HORA  "_s + R(u"07:30"_s, 10) + CRLF +
            u"GENERO     : "_s + R(u"BOI"_s, 40) + CRLF;
        const QString destino = u"DESTINO    : "_s + R(u"MERCADO INTERNO"_s, 40) + CRLF;
        const QString obs = u"OBS        : "_s + R(u"GADO DE PASTO"_s, 40) + CRLF;
        QTest::newRow("B") << u"LAYOUT_B"_s << corpo + destino + obs + QString(74, u'-') + CRLF + CRLF;
        QTest::newRow("D: 80 traços") << u"LAYOUT_D"_s << corpo + destino + obs + QString(80, u'-') + CRLF + CRLF;
        // The literal is split between \x1b and a1 because a hex escape takes every hex digit that
        // follows: written together, \x1ba1 would be read as one character. W and ! are not hex
        // digits, so those sequences need no split. ESC @ resets the printer before the centred,
        // double-width title.
        QTest::newRow("K: título, sem destino")
            << u"LAYOUT_K"_s
            << u"\x1b@\x1b" "a1\x1bW1\x1b!0FRIGORÍFICO MODELO\x1bW0\x1b" "a0"_s + CRLF + corpo + obs + QString(74, u'-') + CRLF + CRLF;
        // The fill routine trims the literal "(56 blanks)LOTE  : ": the lot number follows
        // "LOTE  :" padded to 36, not 36 blanks.
        QTest::newRow("E: extrato") << u"LAYOUT_E"_s
                                    << QString(40, u'-') + CRLF + CRLF + QString(40, u'=') + CRLF + u"EXTRATO DE ABATE    "_s +
                                           R(u"FRIGORÍFICO MODELO"_s, 20) + CRLF + QString(40, u'=') + CRLF +
                                           u"usuario: OPERADOR  05/03/2026 07:30 "_s + CRLF + R(u"LOTE  :"_s, 36) + u"0101"_s + CRLF +
                                           u"PRODUTOR : "_s + R(u"JOAO CARLOS PEREIRA"_s, 29) + CRLF + u"PROPRIEDADE: "_s +
                                           R(u"FAZENDA SANTA RITA"_s, 27) + CRLF + u"CIDADE:   "_s + R(u"CAMPO GRANDE"_s, 21) +
                                           u"UF:  MS  "_s + CRLF + CRLF + u"QUANTIDADE : "_s + R(u"4"_s, 20) + CRLF +
                                           u"GENERO     : "_s + R(u"BOI"_s, 25) + CRLF + QString(40, u'-') + CRLF + CRLF;
    }
    void cabecalho()
    {
        QFETCH(QString, layout);
        QFETCH(QString, esperado);
        FixtureTicket fx;
        fx.ticket.layout = layout;
        // Starts at a value other than zero so that the check below proves the header resets the
        // one-piece numbering, and does not just find it untouched.
        fx.ticket.sequencia_unica = 7;
        fx.ticket.ImprimeCabecalho();
        QCOMPARE(fx.texto(), esperado);
        QCOMPARE(fx.ticket.sequencia_unica, 0);
        // The counter is not the number of CRLFs written: B and K both write nine, yet B must
        // leave 8 and K 7. E leaves 0. The page breaks depend on these starting values.
        QCOMPARE(fx.ticket.qde_linha, layout == u"LAYOUT_E"_s ? 0 : layout == u"LAYOUT_K"_s ? 7 : 8);
    }

    // Carcasses 1 and 2 share a line, 3 starts the next; past the page the printer skips it.
    void paresEQuebras_data()
    {
        QTest::addColumn<QString>("layout");
        // Value put into qde_linha before the first carcass, to bring the page limit near without
        // printing a whole page.
        QTest::addColumn<int>("linhas");
        QTest::addColumn<QString>("inicio");
        // Value of qde_linha after three carcasses. A break restarts the count, so a row that
        // crosses the page ends with the same figure as one that starts at the top.
        QTest::addColumn<int>("depois");
        // Three carcasses use two lines: the first and third open a line, the second joins the
        // first, so the counter goes 0, 1, 1, 2.
        QTest::newRow("A: três carcaças") << u"LAYOUT_A"_s << 0 << CRLF + u"0001 141.5"_s << 2;
        // The opening CRLF takes the counter from 58 to 59, which triggers the skip, and the
        // carcass is then printed after the form feed. Counting restarts there: carcasses 1 and 2
        // on the first line, 3 on the second, hence 2.
        QTest::newRow("A: linha 59 salta a página") << u"LAYOUT_A"_s << 58 << CRLF + u"\x0c"_s + CRLF + u"0001 141.5"_s << 2;
        // B checks the limit before writing the row, so the form feed comes first, with no CRLF
        // ahead of it. One line per carcass then gives 3.
        QTest::newRow("B: linha 55 salta a página") << u"LAYOUT_B"_s << 54 << u"\x0c"_s + CRLF + u"0001   141.5"_s << 3;
        // At the same limit E rules a line of dashes in place of the form feed, but its counter
        // restarts all the same.
        QTest::newRow("E: sem salto, um traço") << u"LAYOUT_E"_s << 54 << QString(40, u'-') + CRLF + u"0001  141.5 | "_s << 3;
    }
    void paresEQuebras()
    {
        QFETCH(QString, layout);
        QFETCH(int, linhas);
        QFETCH(QString, inicio);
        QFETCH(int, depois);
        FixtureTicket fx;
        fx.ticket.layout = layout;
        fx.ticket.qde_linha = linhas;
        for (int i = 0; i < 3; ++i) {
            fx.ticket.AvancaPar(); // as each band-1 save does
            fx.ticket.ImprimePesosCarcaca1(FixtureTicket::X());
            fx.ticket.ImprimePesosCarcaca2(FixtureTicket::X());
        }
        const QString t = fx.texto();
        // Only the start is compared, since the break falls before the first carcass. The rest is
        // covered by the counter and, for A, by the number of line ends.
        QVERIFY2(t.startsWith(inicio), qPrintable(t));
        QCOMPARE(fx.ticket.qde_linha, depois);
        if (layout == u"LAYOUT_A"_s)
            QCOMPARE(t.count(CRLF), linhas == 58 ? 3 : 2); // two lines (and the page skip)
    }

    // The lot's unprinted carcasses before the current one are printed first and marked; one
    // still being weighed (band 2 not yet weighed) waits for its last band.
    void anteriores_data()
    {
        // Number of the carcass now being weighed. The catch-up stops before it: with 3, carcasses
        // 1 and 2 are printed and 3 stays at 0.
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("impressos"); // IMPRESSO of carcasses 1..4 after
        QTest::addColumn<int>("linhas");
        QTest::newRow("até o número menos um") << 3 << u"1,1,0,0"_s << 1;
        // Carcass 4 is below 9 but has no second weight yet, so it stays unmarked and can still be
        // printed whole later.
        QTest::newRow("todos") << 9 << u"1,1,1,0"_s << 2;
        QTest::newRow("primeira carcaça: nenhuma") << 1 << u"0,0,0,0"_s << 0;
    }
    void anteriores()
    {
        QFETCH(int, numero);
        QFETCH(QString, impressos);
        QFETCH(int, linhas);
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_B"_s;
        // Four cases in one lot: a complete pair, a one-piece carcass whose zero second weight is
        // final, another complete pair, and a pair still waiting for band 2. The sixth argument
        // tells the second case from the fourth, as both have 0 as second weight.
        fx.carcaca(1, 1, 1, 141.5, 139.0, 1, 0);
        fx.carcaca(2, 2, 3, 30.2, 0, 2, 0);
        fx.carcaca(3, 1, 4, 150, 148, 1, 0);
        fx.carcaca(4, 1, 6, 130, 0, 1, 0);
        fx.ticket.ImprimeAnteriores(numero);
        QStringList s;
        // The flag is read back from the database, because a carcass printed but not marked would
        // come out again at the next catch-up.
        for (int id = 1; id <= 4; ++id)
            s << fx.tdb->scalar(u"SELECT IMPRESSO FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"_s, {{u"ID"_s, id}})
                     .toString();
        QCOMPARE(s.join(u','), impressos);
        const QString t = fx.texto();
        // The catch-up starts on a fresh row (the paper a new ticket finds may end mid-row).
        QCOMPARE(int(t.count(CRLF)), linhas > 0 ? linhas + 1 : 0);
        if (linhas > 0)
            // The one-piece carcass has no band 2: the next carcass follows on its line.
            QVERIFY2(t.startsWith(CRLF + u"0001   141.5"_s + B(18) + u"0002   139.0   =  280.5  BOI       TOURO SUPE"_s + CRLF +
                                  u"0001   030.2"_s + B(18) + (numero > 3 ? u"0004   150.0"_s : QString())),
                     qPrintable(t));
    }

    // A nothing already printed: no list, no statement (an empty IN list would fail the save).
    void anterioresTodosImpressos()
    {
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_B"_s;
        // Same complete carcass as in the previous test, but stored as already printed, so the
        // selection for number 5 comes back empty.
        fx.carcaca(1, 1, 1, 141.5, 139.0, 1, 1);
        fx.ticket.ImprimeAnteriores(5);
        QVERIFY(fx.porta(u"ticket.prn"_s).isEmpty());
    }

    // IMPRIMIR_PESAGEM_CARCACA 0: no routine writes anything.
    void semPermissaoNadaImprime()
    {
        FixtureTicket fx;
        fx.carcaca(1, 1, 1, 141.5, 139.0);
        fx.ticket.imprimir = 0;
        // Runs under a ticket layout and the tape layout, so the routines of both families are
        // called in a setting where they would otherwise print.
        for (const QString &layout : {u"LAYOUT_B"_s, u"LAYOUT_F"_s}) {
            fx.ticket.layout = layout;
            fx.ticket.ImprimeCabecalho();
            fx.ticket.ImprimePesosCarcaca1(FixtureTicket::X());
            fx.ticket.ImprimePesosCarcaca2(FixtureTicket::X());
            fx.ticket.PegaTotal();
            fx.ticket.SubTotal(true);
            fx.ticket.ImprimeTotalizacao();
            fx.ticket.ImprimeCabecalhoFita1(0);
            fx.ticket.ImprimePesosCarcaca1Fita1(FixtureTicket::X());
            fx.ticket.ImprimeSubTotalFita1();
            fx.ticket.ImprimeRomaneioFita2();
        }
        // Stricter than checking for empty text: no port file may even have been created.
        QVERIFY(QDir(fx.dir.path()).entryList({u"*.prn"_s}).isEmpty());
    }

    void totalizacao_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("geral");
        QTest::addColumn<QStringList>("linhas"); // lines that must be there, in this order
        // The `%1` is filled in by arg() with the title of each row. The split literal before a1
        // and a0 keeps those letters out of the hex escape.
        const QString titulo = u"\x1b@\x1b" "a1\x1bW1\x1b!0%1\x1b!0\x1bW0\x1b" "a0"_s;
        // Two bands plus one single piece make 3 pieces, and 280.5 + 30.2 = 310.7. The average is
        // per carcass, not per piece: 310.7 / 2 = 155.35, shown as 155.4.
        const QString pecas = u"Total Pecas: 00003          310.7  Kg    Media:    155.4 Kg    10.4 @"_s;
        // Opening lines for the first species, up to the title of the second. The TOURO SUPERIOR
        // row ends after the weight: unlike the PESADO row, it has no average column.
        const QStringList porEspecie = {
            u"\x1b@\x1bW1\x1b!0BOI\x1b!0\x1bW0"_s,
            u"QUANT. DE ANIMAIS :   00001   TOTAL :"_s + L(u"280.5"_s, 10) + u" Kg   MEDIA :"_s + L(u"280.5"_s, 10) + u" Kg"_s,
            R(u"CLASSIFICACAO"_s, 15) + L(u"QTD."_s, 8) + L(u"PESO"_s, 15) + L(u"MEDIA"_s, 15),
            R(u"PESADO"_s, 15) + L(u"0001"_s, 8) + L(u"280.5"_s, 15) + L(u"280.5"_s, 15),
            R(u"TOURO SUPERIOR"_s, 15) + L(u"0001"_s, 8) + L(u"280.5"_s, 15),
            u"\x1b@\x1bW1\x1b!0OVINO\x1b!0\x1bW0"_s,
        };
        QTest::newRow("B, subtotal: por espécie") << u"LAYOUT_B"_s << false
                                                 << QStringList{pecas, titulo.arg(u"TOTALIZACAO DE LOTE"_s)} + porEspecie;
        QTest::newRow("B, total geral: compacto")
            << u"LAYOUT_B"_s << true
            << QStringList{pecas, titulo.arg(u"TOTAL GERAL"_s),
                           R(u"ESPECIE"_s, 15) + R(u"CLASSIFICACAO"_s, 15) + R(u"TIPIFICACAO"_s, 12) + L(u"QTD."_s, 6) +
                               L(u"PESO"_s, 12) + L(u"MEDIA"_s, 12),
                           R(u"BOI"_s, 15) + R(u"PESADO"_s, 15) + R(u"TOURO SUPERI"_s, 12) + L(u"0001"_s, 6) + L(u"280.5"_s, 12) +
                               L(u"280.5"_s, 12)};
        QTest::newRow("A, total geral: por espécie, sem peças")
            << u"LAYOUT_A"_s << true << QStringList{titulo.arg(u"TOTAL GERAL"_s)} + porEspecie;
        // The columns add up to 8 + 8 + 2 + 6 + 8 + 8 = 40. The 18 blanks of the total row cover
        // the first three, which puts 0002 and 310.7 under QTDE and PESO.
        QTest::newRow("E: 40 colunas")
            << u"LAYOUT_E"_s << false
            << QStringList{u"PECAS: 00003"_s, u"PESO:   310.7 Kg (MEDIA  155.4 Kg10.4 @)"_s, u"RESUMO"_s,
                           R(u"GENERO"_s, 8) + R(u"CLASS"_s, 8) + u"DT"_s + L(u"QTDE"_s, 6) + L(u"PESO"_s, 8) + L(u"MED"_s, 8),
                           u"BOI     PESADO    "_s + L(u"0001"_s, 6) + L(u"280.5"_s, 8) + L(u"280.5"_s, 8),
                           B(18) + L(u"0002"_s, 6) + L(u"310.7"_s, 8)};
        // D is titled TOTAL GERAL even when SubTotal is called with false, where B prints
        // TOTALIZACAO DE LOTE.
        QTest::newRow("D: 80 colunas com qualidade")
            << u"LAYOUT_D"_s << false
            << QStringList{pecas, titulo.arg(u"TOTAL GERAL"_s),
                           R(u"BOI"_s, 15) + R(u"PESADO"_s, 15) + R(u"TOURO SUPERI"_s, 12) + R(u"PRIME"_s, 10) + L(u"0001"_s, 6) +
                               L(u"280.5"_s, 10) + L(u"280.5"_s, 10)};
    }
    void totalizacao()
    {
        QFETCH(QString, layout);
        QFETCH(bool, geral);
        QFETCH(QStringList, linhas);
        FixtureTicket fx;
        fx.ticket.layout = layout;
        // One carcass of each species, stored before PegaTotal gathers the figures. The second
        // species is what brings in the closing summary checked at the end.
        fx.carcaca(1, 1, 1, 141.5, 139.0);
        fx.carcaca(2, 2, 3, 30.2, 0, 2);
        fx.ticket.PegaTotal();
        fx.ticket.SubTotal(geral);
        fx.ticket.ImprimeTotalizacao();
        const QStringList t = fx.texto().split(CRLF);
        int de = 0;
        for (const QString &l : linhas) {
            // indexOf on a string list matches whole lines, so trailing blanks and column widths
            // count. Searching on from the last hit enforces the order while allowing other lines
            // in between.
            const int i = int(t.indexOf(l, de));
            QVERIFY2(i >= 0, qPrintable(u"falta: "_s + l + u"\n"_s + t.join(u'\n')));
            de = i + 1;
        }
        // Totalising must also leave its mark on the ticket, not just write the text.
        QVERIFY(fx.ticket.totalizou_lote);
        if (layout != u"LAYOUT_E"_s) {
            // Two species: the lot summary, then the form feed.
            QVERIFY(t.contains(u"\x1b@\x1bW1\x1b!0RESUMO\x1b!0\x1bW0"_s));
            // The form feed sits between the last total and its CRLF, so the line end already
            // falls on the new page.
            QVERIFY2(fx.texto().endsWith(u"QUANT. DE ANIMAIS :   00002   TOTAL :"_s + L(u"310.7"_s, 10) + u" Kg   MEDIA :"_s + L(u"155.4"_s, 10) + u" Kg\x0c"_s + CRLF),
                     qPrintable(fx.texto().right(120)));
        }
    }

    // One species and "Subtotalizar a cada" ticked: the closing part is one empty line.
    void totalizacaoUmaEspecie()
    {
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_B"_s;
        // With this set and a single species, the title, the species block and the summary are all
        // left out.
        fx.ticket.subtotalizar = true;
        fx.carcaca(1, 1, 1, 141.5, 139.0);
        fx.ticket.PegaTotal();
        fx.ticket.ImprimeTotalizacao();
        QCOMPARE(fx.texto(), CRLF);
    }

    // Line 57 of a ticket: three line feeds, and the count starts again.
    void quebraPaginaTicket()
    {
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_B"_s;
        fx.ticket.subtotalizar = true;
        // The empty closing line takes the counter from 56 to 57, which is where the break
        // happens. No carcass is stored, so nothing else is printed.
        fx.ticket.qde_linha = 56;
        fx.ticket.PegaTotal();
        fx.ticket.ImprimeTotalizacao();
        // This break is made of line feeds, each followed by CRLF, and not of the form feed used
        // between carcass rows.
        QCOMPARE(fx.texto(), CRLF + u"\n\r\n\n\r\n\n\r\n"_s);
        QCOMPARE(fx.ticket.qde_linha, 0);
    }

    // The tape on LPT1: each piece a separate write; the subtotal cuts a wide total to 7.
    void fita()
    {
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_F"_s;
        // Feeds only the subtotal: 12500 + 12500 = 25000, long enough to overflow the field. The
        // rows themselves come from X and Y, which are passed in directly, so their weights do not
        // add up to that total.
        fx.carcaca(1, 1, 1, 12500, 12500);
        fx.ticket.PegaTotal();
        fx.ticket.ImprimeCabecalhoLoteFita1();
        fx.ticket.ImprimePesosCarcaca1Fita1(FixtureTicket::X());
        fx.ticket.ImprimePesosCarcaca2Fita1(FixtureTicket::X());
        fx.ticket.ImprimePesosCarcaca1Fita1(FixtureTicket::Y());
        fx.ticket.ImprimePesosCarcaca2Fita1(FixtureTicket::Y());
        fx.ticket.ImprimeSubTotalFita1();
        // Formatted with one decimal the total would be 25,000.0, eight characters; cut to seven
        // it ends in the bare point. The one-piece row keeps both separators around its empty
        // second piece.
        QCOMPARE(fx.texto(u"lpt1.prn"_s),
                 u"No. Lote:  0101"_s + B(10) + u"Sequencia:3   "_s + CRLF + u"0001  141.5 | 0002  139.0 | =  280.5 TS BOI     "_s +
                     CRLF + u"0001  030.2 |  | =  030.2   OVINO   "_s + CRLF + QString(45, u'-') + CRLF +
                     u"Lote: 0101 Pecas: 002   Peso: 25,000. Kg"_s + CRLF + QString(45, u'-') + CRLF);
    }

    // The extract on LPT2: header, one line per carcass by number, the totals; none without carcasses.
    void extrato()
    {
        FixtureTicket fx;
        fx.ticket.layout = u"LAYOUT_F"_s;
        // Called first with no carcass stored: not even the header may reach LPT2.
        fx.ticket.ImprimeRomaneioFita2();
        QVERIFY(fx.porta(u"lpt2.prn"_s).isEmpty());
        // Stored in reverse order, so the rows come out right only if the extract sorts by carcass
        // number.
        fx.carcaca(2, 2, 3, 30.2, 0, 2);
        fx.carcaca(1, 1, 1, 141.5, 139.0);
        fx.ticket.ImprimeRomaneioFita2();
        const QStringList t = fx.texto(u"lpt2.prn"_s).split(CRLF);
        const int i = int(t.indexOf(u"0001  141.5 | 0002  139.0   =  280.5 BOI  "_s));
        // The index must be above 0, not just found, because the header has to come before the
        // first carcass.
        QVERIFY2(i > 0, qPrintable(t.join(u'\n')));
        QCOMPARE(t.at(i + 1), u"0001  030.2 |    =  030.2 OVINO"_s);
        QVERIFY(t.contains(u"PECAS: 0003"_s));
        QVERIFY(t.contains(B(18) + L(u"0002"_s, 6) + L(u"310.7"_s, 8)));
        QVERIFY(t.contains(QString(45, u'.')));
        // The extract also leaves the range of carcass numbers it covered on the ticket, here 1 to
        // 2.
        QCOMPARE(fx.ticket.primeira_cabeca, 1.0);
        QCOMPARE(fx.ticket.ultima_cabeca, 2.0);
    }

    // A port that cannot be written: the error names the port, nothing is reported as printed.
    void portaIndisponivel()
    {
        // Maps LPT9 to a file in a folder that is not expected to exist, so opening it for writing
        // has to fail.
        FixtureTicket fx(u"LPT9=file:/sem/pasta/ticket.prn"_s);
        fx.ticket.layout = u"LAYOUT_B"_s;
        // Points the ticket at the broken port; the mapping alone does not change where it prints.
        fx.ticket.ArqPrn.Atribui(u"LPT9"_s);
        // The failure has to come out of the print call as an exception. If the call returns
        // normally, QFAIL records the failure and leaves the slot.
        try {
            fx.ticket.ImprimePesosCarcaca1(FixtureTicket::X());
            QFAIL("a porta aceitou");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"LPT9"_s), e.what());
        }
    }
};

// The class is declared with Q_OBJECT in a .cpp, so its moc output has to be included here, after
// the class. Without it the meta-object is undefined at link time and the slots cannot be found.
QTEST_MAIN(TstTicketPesagem)
#include "tst_ticketpesagem.moc"
