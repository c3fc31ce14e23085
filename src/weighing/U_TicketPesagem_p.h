/*
 * Builds the totals queries from text pieces and turns their rows into fixed-width printer lines.
 * A grouped statement is a head, a middle holding the WHERE clause and an ending with GROUP BY and
 * ORDER BY, joined in that order. Vincula then fills the placeholders by name, which has to happen
 * between setSql and open. F and S read the rows by column alias, so statements and callers must
 * spell the aliases alike. Trecho ties the opening of the printer channel to its closing.
 */
#pragma once
// What the ticket's files share: the text helpers of the printed lines, the statements and the
// channel section a routine opens itself. Only U_TicketPesagem*.cpp include it.

#include "U_TicketPesagem.h"
#include "framework/Rotinas.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

namespace ticket {
inline const QString FIM = QStringLiteral("\r\n");
inline const QString FF = QStringLiteral("\x0c\r\n");
// Puts the ESC byte before the code: esc("W1") gives 1B 57 31.
inline QString esc(const char *s) { return QLatin1Char('\x1b') + QString::fromLatin1(s); }

// In the totals tables figures go through L and descriptions through R; a heading needs the same
// helper and width as the cells below it.
inline QString L(const QString &t, int n) { return CompletaEsquerda(t, n); }
inline QString R(const QString &t, int n) { return CompletaDireita(t, n); }
inline QString Fmt(const char *padrao, double v) { return rtl::FormatFloat(QString::fromLatin1(padrao), v); }
// Unused # places vanish, while the 0.0 part keeps a units digit and one decimal, so a zero weight
// still prints a figure.
inline QString Peso(double v) { return Fmt("########0.0", v); }
inline QString Traco(int n, char c = '-') { return ReplicaCaractere(QLatin1Char(c), n); }
// Zero stands for no date and gives empty text.
inline QString Data(double d) { return d == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d); }
// In this format nn is minutes, as mm is the month. Only a value of exactly 0 gives empty text:
// midnight of a real date, such as 45000.0, prints 00:00.
inline QString Hora(double d) { return d == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("hh:nn"), d); }

// The farmer, property, town, heads and species lines of the lot header.
inline QString LinhasProdutor(const TCabecalhoLote &cab)
{
    // Label and field come to 40 columns in each of the first three lines: 11 + 29, 13 + 27 and 10
    // + 21 + 5 + 4. The second FIM after the town leaves a blank line.
    QString x;
    x += QStringLiteral("PRODUTOR : ") + R(cab.pecuarista, 29) + FIM;
    x += QStringLiteral("PROPRIEDADE: ") + R(cab.propriedade, 27) + FIM;
    x += R(QStringLiteral(" CIDADE: "), 10) + R(cab.cidade, 21) + R(QStringLiteral(" UF: "), 5) + R(cab.uf, 4) + FIM + FIM;
    x += QStringLiteral("QUANTIDADE : ") + R(cab.cabecas, 20) + FIM;
    x += QStringLiteral("GENERO     : ") + R(cab.especie, 25) + FIM;
    return x;
}

// Aliases such as "Média" carry accents, so the name is decoded as UTF-8; read as Latin-1 it would
// not match the column.
inline double F(db::DataSet &q, const char *c) { return q.fieldByName(QString::fromUtf8(c)).asFloat(); }
inline QString S(db::DataSet &q, const char *c) { return q.fieldByName(QString::fromUtf8(c)).asString(); }

// The carcass figures of the lot between the two ids; species 0: all.
inline const char *const kTotalizacao = R"(SELECT /*PRG# 7184*/ SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Total Final",
       COUNT(C.ID_CARCACA_PESAGEM) "Qtde Cabeças",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM), 2) "Média",
       ROUND((SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM)) / 15, 2) "Média Arroba",
       SUM(DECODE(E.PESAGEM, 'U', 1, 2)) "Qtde Peças"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :LOTE_ABATE
   AND C.ID_ESPECIE_GADO = DECODE(:ID_ESPECIE_GADO, 0, C.ID_ESPECIE_GADO, :ID_ESPECIE_GADO)
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

// With species 0 the DECODE compares the column with itself, which lets every species through;
// with 3 only species 3 remains. The text starts with a line break so that it can follow a head
// directly, and it needs the carcass table under the alias C.
inline const char *const kFiltroEspecie = R"(
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_ESPECIE_GADO = DECODE(:ID_ESPECIE_GADO, 0, C.ID_ESPECIE_GADO, :ID_ESPECIE_GADO)
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

// DISTINCT gives each species once, however many carcasses it has. The id has to stay the first
// column, because TotalPor reads it by position.
inline const char *const kTotalEspecie = R"(SELECT DISTINCT C.ID_ESPECIE_GADO, E.DESCRICAO
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA
 ORDER BY E.DESCRICAO)";

// A head without WHERE or GROUP BY, not runnable alone. NVL counts a missing half as 0: 120 and
// null add up to 120, where a plain sum would give null.
inline const char *const kCalcTotalClassif = R"(SELECT CL.DESCRICAO, COUNT(*) "Quantidade",
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM)";
inline const char *const kCalcTotalClassifFim = "\n GROUP BY CL.DESCRICAO\n ORDER BY CL.DESCRICAO";

// Grouping by id as well as description keeps two typifications with the same description on
// separate lines, whereas classification and quality merge theirs.
inline const char *const kTotalTipificacao = R"(SELECT T.DESCRICAO, SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       COUNT(*) "Quantidade"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO)";
inline const char *const kTotalTipificacaoFim = "\n GROUP BY C.ID_TIPIFICACAO_GADO, T.DESCRICAO\n ORDER BY T.DESCRICAO";

// The inner join leaves out carcasses without a quality, so these quantities can add up to less
// than the species total.
inline const char *const kTotalQualidade = R"(SELECT Q.DESCRICAO, COUNT(*) "Quantidade",
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA)";
inline const char *const kTotalQualidadeFim = "\n GROUP BY Q.DESCRICAO\n ORDER BY Q.DESCRICAO";

// Starts at FROM, to follow a bare column list, and already holds the WHERE clause, without a
// species filter. A carcass lacking any of the four joined records is left out.
inline const char *const kTodosJuncoes = R"(
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

inline const char *const kTotalTodos = R"(SELECT E.DESCRICAO "Espécie", CL.DESCRICAO "Classificação", T.DESCRICAO "Tipificação",
       COUNT(*) "Quantidade", SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média")";
inline const char *const kTotalTodosFim =
    "\n GROUP BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO\n ORDER BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO";

// The OVER () sums run after the grouping and add up all groups, so each row repeats the same
// overall figures: groups of 12, 5 and 3 carcasses all show 20.
inline const char *const kTotalLayoutD = R"(SELECT E.DESCRICAO "Espécie", CL.DESCRICAO "Classificação", T.DESCRICAO "Tipificação",
       Q.DESCRICAO "Qualidade", COUNT(*) "Quantidade", SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média",
       SUM(COUNT(*)) OVER () QUANTIDADE_TOTAL,
       SUM(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0))) OVER () PESO_TOTAL)";
inline const char *const kTotalLayoutDFim = "\n GROUP BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO, Q.DESCRICAO\n"
                                     " ORDER BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO, Q.DESCRICAO";

// The earlier carcasses of the lot for the catch-up; "/*FILTRO*/" takes the id list.
inline const char *const kPrincipalAnteriores = R"(SELECT /*PRG# 7184*/ C.ID_CARCACA_PESAGEM, C.ID_LOTE_ABATE,
       C.CARCACA1 "Número Carcaça1", C.PESO1 "Peso", C.CARCACA2 "Número Carcaça2", C.PESO2 "Peso2",
       NVL(C.PESO1, 0) + NVL(C.PESO2, 0) "Total", E.DESCRICAO "Espécie", E.PESAGEM PESAGEM_UNICA,
       CL.DESCRICAO "Classificação", Q.DESCRICAO "Qualidade", C.ID_TIPIFICACAO_GADO, T.DESCRICAO "Tipificação",
       C.IMPRESSO
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(CL.RASTREADO, 0) = 0
/*FILTRO*/
 ORDER BY C.ID_CARCACA_PESAGEM)";

// The extract's carcasses, by carcass number.
inline const char *const kAuxiliar = R"(SELECT /*PRG# 7184*/ E.DESCRICAO "Espécie", C.CARCACA1, C.PESO1, C.CARCACA2,
       C.PESO2 "Peso2", NVL(C.PESO1, 0) + NVL(C.PESO2, 0) "Total", T.SIGLA, T.DESCRICAO "Tipificação",
       Q.DESCRICAO "Qualidade", CL.DESCRICAO "Classificação", C.ID_CARCACA_PESAGEM, C.ID_TIPIFICACAO_GADO,
       C.SEQUENCIA1, C.SEQUENCIA2, E.PESAGEM PESAGEM_UNICA, C.IMPRESSO, C.CODIGO_ALMOXARIFADO,
       C.ID_ENDERECO_ALMOXARIFADO, C.ID_ENDERECO_ALMOXARIFADO_B
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  LEFT JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
 ORDER BY C.CARCACA1)";

// Writes through a channel the routine opened itself, and sends it also when the routine fails
// half-way: what was printed stays printed.
class Trecho {
public:
    // With proprio false the object neither opens nor closes anything, and the channel stays in
    // the caller's hands.
    Trecho(TCanalImpressora &c, bool proprio) : m_c(c), m_proprio(proprio)
    {
        if (m_proprio)
            m_c.Abre();
    }
    // The flag is cleared before the channel is closed, so if that close throws, the destructor
    // does not try again. A second call does nothing.
    void Fecha()
    {
        if (m_proprio) {
            m_proprio = false;
            m_c.Fecha();
        }
    }
    // May run while an exception is already unwinding, when a second one would end the program;
    // hence the close that raises no error.
    ~Trecho()
    {
        if (m_proprio)
            m_c.FechaSemErro();
    }
    // A copy would close the same channel a second time.
    Trecho(const Trecho &) = delete;
    Trecho &operator=(const Trecho &) = delete;

private:
    TCanalImpressora &m_c;
    bool m_proprio;
};

// Binds by name, ignoring case, whichever placeholders the statement has and leaves others
// untouched, so one call serves statements with and without a species. The lot goes by two names
// because kTotalizacao says LOTE_ABATE and the others ID_LOTE_ABATE. The default species 0 means
// all.
inline void Vincula(db::Query &q, const QVariant &lote, double primeira, double ultima, const QVariant &especie = 0)
{
    for (db::Param &p : q.params()) {
        const QString n = p.name().toUpper();
        if (n == QLatin1String("ID_LOTE_ABATE") || n == QLatin1String("LOTE_ABATE"))
            p.setValue(lote);
        else if (n == QLatin1String("ID_ESPECIE_GADO"))
            p.setValue(especie);
        else if (n == QLatin1String("PRIMEIRA_CABECA"))
            p.setAsFloat(primeira);
        else if (n == QLatin1String("ULTIMA_CABECA"))
            p.setAsFloat(ultima);
    }
}

} // namespace ticket
