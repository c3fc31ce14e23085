// Slaughter records of two animals and the label layouts that print them: fixed-width layout 20
// (three lines), 21 (UNICODE), 22 (inactive), 23 (a field naming a missing column), ZPL layout 7.
#pragma once

#include "support/TestDatabase.h"
#include "labels/U_GeraEtiquetaProducao.h"

// Seeds the tables that the label code reads and supplies a matching label request with the bytes
// expected for it. The seeding function inserts weighings and the half-carcass records that point
// to them, then layouts, their lines and the fields of those lines. Each layout carries its own
// SQL text, which picks records by badge and slaughter day, so this day number and the TO_DATE
// text in the inserts must stay the same day. Seed a database first, then build a request with a
// layout number, badge and port.
inline const double DIA_ABATE = 46000; // 09/12/2025

inline void criaCarcacasEtiqueta(TestDatabase &t)
{
    // Records 901 and 902 are two halves sharing weighing 901, so both show PESO1 12.5. Record 903
    // has another badge and serves as the row that a search for 1234 must leave out.
    const QStringList sql{
        QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, PESO1, PESO2) VALUES (901, 12.5, 130.25)"),
        QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, PESO1, PESO2) VALUES (903, 101, 99)"),
        QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, "
                       "ID_CARCACA_PESAGEM, CRACHA) VALUES (901, 1, TO_DATE('09/12/2025', 'DD/MM/YYYY'), 7, 901, '1234A')"),
        QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, "
                       "ID_CARCACA_PESAGEM, CRACHA) VALUES (902, 1, TO_DATE('09/12/2025', 'DD/MM/YYYY'), 7, 901, '1234B')"),
        QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, "
                       "ID_CARCACA_PESAGEM, CRACHA) VALUES (903, 1, TO_DATE('09/12/2025', 'DD/MM/YYYY'), 8, 903, '9999A')"),
    };
    for (const QString &s : sql)
        t.exec(s);

    // Only the first four badge characters are compared, so 1234A finds 1234A and 1234B. The join
    // with P triples each row as ORIGEM 1, 2 and 3, and the last condition keeps one of the three,
    // leaving two rows.
    const QString dados = QStringLiteral(
        "SELECT R.CRACHA, R.DATA_ABATE, C.PESO1, P.ORIGEM, '4100C900' AS HEX\n"
        "  FROM DRAVO_PEC.REGISTRO_ABATE R\n"
        "  JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
        "  JOIN (SELECT 1 AS ORIGEM FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL) P ON 1 = 1\n"
        " WHERE SUBSTR(R.CRACHA, 1, 4) = SUBSTR(:CRACHA, 1, 4)\n"
        "   AND R.DATA_ABATE = :DATA_ABATE AND P.ORIGEM = 1\n"
        " ORDER BY R.CRACHA");
    // Works on a copy, because replace changes the string in place. Without the ORIGEM filter
    // badge 1234 gives six rows, 1234A with 1 to 3, then 1234B with 1 to 3. Both searched texts
    // must match the query above exactly, spaces included, or the replacement silently does
    // nothing.
    const QString dadosPecas = QString(dados).replace(QStringLiteral(" AND P.ORIGEM = 1"), QString())
                                   .replace(QStringLiteral("ORDER BY R.CRACHA"), QStringLiteral("ORDER BY R.CRACHA, P.ORIGEM"));
    auto layout = [&](int id, const QString &sql, int ativo, int novo) {
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
                              "VALUES (:I, :D, :S, :A, :N, '^XA<<CRACHA>>/<<ORIGEM>>^XZ')"),
               {{QStringLiteral("I"), id}, {QStringLiteral("D"), QStringLiteral("CARCACA %1").arg(id)},
                {QStringLiteral("S"), sql}, {QStringLiteral("A"), ativo}, {QStringLiteral("N"), novo}});
    };
    layout(20, dados, 1, 0);
    layout(21, dados, 1, 0);
    layout(22, dados, 0, 0);
    layout(23, dados, 1, 0);
    layout(24, dadosPecas, 1, 0);
    // The one layout stored with NOVO_LAYOUT 1. It gets no lines or fields below, only the
    // LAYOUT_ETIQUETA text that the insert gives to every layout.
    layout(7, dadosPecas, 1, 1);

    auto linha = [&](int id, int layoutId, int ordem, int fixo) {
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) "
                              "VALUES (:I, :L, :O, :F)"),
               {{QStringLiteral("I"), id}, {QStringLiteral("L"), layoutId}, {QStringLiteral("O"), ordem}, {QStringLiteral("F"), fixo}});
    };
    // Captured by reference and raised for each field, so ids run on across all layouts. It
    // restarts at 0 on each call, so a second call on the same database would insert the same ids
    // again.
    int idCampo = 0;
    auto campo = [&](int linhaId, int ordem, const QString &tipo, const QString &conteudo, const QVariant &formato,
                     int tamanho, int elimina) {
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, "
                              "FORMATO, TAMANHO, CONTEUDO, ELIMINA_ESPACO_VAZIO) VALUES (:I, :R, :O, :T, :F, :W, :C, :E)"),
               {{QStringLiteral("I"), ++idCampo}, {QStringLiteral("R"), linhaId}, {QStringLiteral("O"), ordem},
                {QStringLiteral("T"), tipo}, {QStringLiteral("F"), formato}, {QStringLiteral("W"), tamanho},
                {QStringLiteral("C"), conteudo}, {QStringLiteral("E"), elimina}});
    };
    // Layout 20 (and 22): the lines are stored out of order on purpose.
    for (int l : {20, 22}) {
        // Line ids come from the layout number: 20 gives 201 to 203 and 22 gives 221 to 223, clear
        // of the 211, 231 and 241 used below.
        const int b = l * 10;
        linha(b + 2, l, 2, 0);
        linha(b + 1, l, 1, 1);
        linha(b + 3, l, 3, 1);
        // Stored before the caption though its ORDEM is 2, so reading by id would put the weight
        // first. In ETIQUETA_20 the 12.5 shows as 12,50 plus three blanks, filling the 8 columns.
        campo(b + 1, 2, QStringLiteral("V"), QStringLiteral("PESO1"), QStringLiteral("990D00"), 8, 0);
        campo(b + 1, 1, QStringLiteral("C"), QStringLiteral("Peso:"), QVariant(), 6, 0);
        campo(b + 1, 3, QStringLiteral("C"), QStringLiteral("kg"), QVariant(), 3, 0);
        // This line has FIXO 0, and ETIQUETA_20 shows its effect: the badge is 10 wide here, yet
        // 1234A is followed directly by the dash.
        campo(b + 2, 1, QStringLiteral("V"), QStringLiteral("CRACHA"), QVariant(), 10, 0);
        campo(b + 2, 2, QStringLiteral("C"), QStringLiteral("-"), QVariant(), 1, 0);
        campo(b + 2, 3, QStringLiteral("V"), QStringLiteral("DATA_ABATE"), QStringLiteral("DD/MM/YYYY"), 10, 0);
        // The blanks around the word are there to be dropped: with ELIMINA_ESPACO_VAZIO 1 the
        // expected bytes hold the bare word, its cedilla as the single byte E7.
        campo(b + 3, 1, QStringLiteral("C"), QStringLiteral("  A\u00e7ougue  "), QVariant(), 20, 1);
    }
    linha(211, 21, 1, 0);
    campo(211, 1, QStringLiteral("U"), QStringLiteral("HEX"), QVariant(), 8, 0);
    campo(211, 2, QStringLiteral("V"), QStringLiteral("CRACHA"), QVariant(), 8, 0);
    linha(231, 23, 1, 1);
    // No column of this name is in the SELECT list of the layout's query.
    campo(231, 1, QStringLiteral("V"), QStringLiteral("NAOEXISTE"), QVariant(), 8, 0);
    linha(241, 24, 1, 0);
    campo(241, 1, QStringLiteral("V"), QStringLiteral("CRACHA"), QVariant(), 8, 0);
    campo(241, 2, QStringLiteral("C"), QStringLiteral("/"), QVariant(), 1, 0);
    campo(241, 3, QStringLiteral("V"), QStringLiteral("ORIGEM"), QStringLiteral("0"), 1, 1);
}

// The label of layout 20 for badge 1234 (both halves), as the port receives it.
inline const QByteArray ETIQUETA_20 = "Peso: 12,50   kg1234A-09/12/2025A\xe7ougue"
                                      "Peso: 12,50   kg1234B-09/12/2025A\xe7ougue\r\n";

// A carcass label of company 1 on the slaughter day.
inline TEtiqueta etiquetaCarcaca(double layout, const QString &cracha, const QString &porta)
{
    TEtiqueta e;
    e.idLayoutImpressao = layout;
    e.portaImpressora = porta;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.cracha = cracha;
    // Must equal the DATA_ABATE of the seeded records, or the layout queries find no row.
    e.dataAbate = DIA_ABATE;
    e.codigoEmpresa = 1;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    return e;
}
