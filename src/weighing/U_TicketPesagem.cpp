#include "U_TicketPesagem.h"
#include "framework/U_DataModule_Library.h"

#include "framework/Rotinas.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <limits>
#include <stdexcept>

namespace {

const QString FIM = QStringLiteral("\r\n");
const QString FF = QStringLiteral("\x0c\r\n");
QString esc(const char *s) { return QLatin1Char('\x1b') + QString::fromLatin1(s); }

QString L(const QString &t, int n) { return CompletaEsquerda(t, n); }
QString R(const QString &t, int n) { return CompletaDireita(t, n); }
QString Fmt(const char *padrao, double v) { return rtl::FormatFloat(QString::fromLatin1(padrao), v); }
QString Peso(double v) { return Fmt("########0.0", v); }
QString Traco(int n, char c = '-') { return ReplicaCaractere(QLatin1Char(c), n); }
QString Data(double d) { return d == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d); }
QString Hora(double d) { return d == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("hh:nn"), d); }

double F(db::DataSet &q, const char *c) { return q.fieldByName(QString::fromUtf8(c)).asFloat(); }
QString S(db::DataSet &q, const char *c) { return q.fieldByName(QString::fromUtf8(c)).asString(); }

// The carcass figures of the lot between the two ids; species 0: all.
const char *const kTotalizacao = R"(SELECT /*PRG# 7184*/ SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Total Final",
       COUNT(C.ID_CARCACA_PESAGEM) "Qtde Cabeças",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM), 2) "Média",
       ROUND((SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM)) / 15, 2) "Média Arroba",
       SUM(DECODE(E.PESAGEM, 'U', 1, 2)) "Qtde Peças"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :LOTE_ABATE
   AND C.ID_ESPECIE_GADO = DECODE(:ID_ESPECIE_GADO, 0, C.ID_ESPECIE_GADO, :ID_ESPECIE_GADO)
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

const char *const kFiltroEspecie = R"(
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_ESPECIE_GADO = DECODE(:ID_ESPECIE_GADO, 0, C.ID_ESPECIE_GADO, :ID_ESPECIE_GADO)
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

const char *const kTotalEspecie = R"(SELECT DISTINCT C.ID_ESPECIE_GADO, E.DESCRICAO
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA
 ORDER BY E.DESCRICAO)";

const char *const kCalcTotalClassif = R"(SELECT CL.DESCRICAO, COUNT(*) "Quantidade",
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM)";
const char *const kCalcTotalClassifFim = "\n GROUP BY CL.DESCRICAO\n ORDER BY CL.DESCRICAO";

const char *const kTotalTipificacao = R"(SELECT T.DESCRICAO, SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       COUNT(*) "Quantidade"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO)";
const char *const kTotalTipificacaoFim = "\n GROUP BY C.ID_TIPIFICACAO_GADO, T.DESCRICAO\n ORDER BY T.DESCRICAO";

const char *const kTotalQualidade = R"(SELECT Q.DESCRICAO, COUNT(*) "Quantidade",
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA)";
const char *const kTotalQualidadeFim = "\n GROUP BY Q.DESCRICAO\n ORDER BY Q.DESCRICAO";

const char *const kTodosJuncoes = R"(
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA)";

const char *const kTotalTodos = R"(SELECT E.DESCRICAO "Espécie", CL.DESCRICAO "Classificação", T.DESCRICAO "Tipificação",
       COUNT(*) "Quantidade", SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média")";
const char *const kTotalTodosFim =
    "\n GROUP BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO\n ORDER BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO";

const char *const kTotalLayoutD = R"(SELECT E.DESCRICAO "Espécie", CL.DESCRICAO "Classificação", T.DESCRICAO "Tipificação",
       Q.DESCRICAO "Qualidade", COUNT(*) "Quantidade", SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Peso",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média",
       SUM(COUNT(*)) OVER () QUANTIDADE_TOTAL,
       SUM(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0))) OVER () PESO_TOTAL)";
const char *const kTotalLayoutDFim = "\n GROUP BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO, Q.DESCRICAO\n"
                                     " ORDER BY E.DESCRICAO, CL.DESCRICAO, T.DESCRICAO, Q.DESCRICAO";

// The earlier carcasses of the lot for the catch-up; "/*FILTRO*/" takes the id list.
const char *const kPrincipalAnteriores = R"(SELECT /*PRG# 7184*/ C.ID_CARCACA_PESAGEM, C.ID_LOTE_ABATE,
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
const char *const kAuxiliar = R"(SELECT /*PRG# 7184*/ E.DESCRICAO "Espécie", C.CARCACA1, C.PESO1, C.CARCACA2,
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
    Trecho(TCanalImpressora &c, bool proprio) : m_c(c), m_proprio(proprio)
    {
        if (m_proprio)
            m_c.Abre();
    }
    void Fecha()
    {
        if (m_proprio) {
            m_proprio = false;
            m_c.Fecha();
        }
    }
    ~Trecho()
    {
        if (m_proprio)
            m_c.FechaSemErro();
    }
    Trecho(const Trecho &) = delete;
    Trecho &operator=(const Trecho &) = delete;

private:
    TCanalImpressora &m_c;
    bool m_proprio;
};

void Vincula(db::Query &q, const QVariant &lote, double primeira, double ultima, const QVariant &especie = 0)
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

} // namespace

// ---------------------------------------------------------------------------------------
// Channel

void TCanalImpressora::Abre()
{
    m_texto.clear();
    m_aberto = true;
}

void TCanalImpressora::Escreve(const QString &texto)
{
    if (!m_aberto)
        throw std::runtime_error(QStringLiteral("Porta de impressão %1 não está aberta.").arg(m_porta).toStdString());
    m_texto += texto;
}

void TCanalImpressora::Fecha()
{
    if (!m_aberto)
        return;
    m_aberto = false;
    const QByteArray bytes = rtl::toCp1252(m_texto);
    m_texto.clear();
    if (bytes.isEmpty())
        return;
    try {
        io::sendToPort(m_porta, bytes, io::FileWrite::Append);
    } catch (const io::PrinterError &erro) {
        throw std::runtime_error(QStringLiteral("Não foi possível imprimir na porta \"%1\": %2")
                                     .arg(m_porta, QString::fromUtf8(erro.what()))
                                     .toStdString());
    }
}

void TCanalImpressora::FechaSemErro() noexcept
{
    try {
        Fecha();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// Data

TCabecalhoLote TCabecalhoLote::Ler(const QVariant &idLote, const QString &linhaProducao)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT LA.ID_LOTE_ABATE "Lote", LA.NUMERO_LOTE, PEC.NOME "Pecuarista",
       PR.DESCRICAO "Propriedade Rural", CI.DESCRICAO "Cidade", CI.UF "UF",
       NVL((SELECT SUM(LC.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC
             WHERE LC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE), 0) "Cabeças",
       NVL(LA.DATA_INICIO, LA.DATA) DATA_INICIO, ESP.DESCRICAO "Espécie", D.DESCRICAO DESCRICAO_DESTINO,
       OC.OBSERVACAO OBSERVACOES, EMP.RAZAO_SOCIAL "Razao_Social_Empresa", LA.SEQUENCIA "Sequência"
  FROM DRAVO_PEC.LOTE_ABATE LA
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  LEFT JOIN DRAVO_VEN.ENTIDADE PEC ON PEC.ID_ENTIDADE = OC.ID_ENTIDADE_PECUARISTA
  LEFT JOIN DRAVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL
  LEFT JOIN DRAVO_FIN.CEP CEP ON CEP.CEP = PR.CEP
  LEFT JOIN DRAVO_FIN.CIDADE CI ON CI.CODIGO = CEP.CODIGO_CIDADE
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO ESP ON ESP.ID_ESPECIE_GADO = LA.ID_ESPECIE_GADO
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = LA.ID_DESTINO_ABATE
  LEFT JOIN DRAVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = OC.CODIGO_EMPRESA
 WHERE LA.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.open();
    TCabecalhoLote c;
    c.idLote = idLote;
    c.linhaProducao = linhaProducao;
    if (q.isEmpty())
        return c;
    c.numeroLote = S(q, "NUMERO_LOTE");
    c.pecuarista = S(q, "Pecuarista");
    c.propriedade = S(q, "Propriedade Rural");
    c.cidade = S(q, "Cidade");
    c.uf = S(q, "UF");
    c.cabecas = S(q, "Cabeças");
    c.dataInicio = q.fieldByName(QStringLiteral("DATA_INICIO")).isNull() ? 0 : q.fieldByName(QStringLiteral("DATA_INICIO")).asDays();
    c.especie = S(q, "Espécie");
    c.destino = S(q, "DESCRICAO_DESTINO");
    c.observacoes = S(q, "OBSERVACOES");
    c.empresa = S(q, "Razao_Social_Empresa");
    c.sequencia = S(q, "Sequência");
    return c;
}

TCarcacaTicket TCarcacaTicket::De(db::DataSet &q)
{
    TCarcacaTicket c;
    auto f = [&](const char *n) {
        db::Field *x = q.findField(QString::fromUtf8(n));
        return x ? x->asFloat() : 0.0;
    };
    auto s = [&](const char *n) {
        db::Field *x = q.findField(QString::fromUtf8(n));
        return x ? x->asString() : QString();
    };
    c.id = f("ID_CARCACA_PESAGEM");
    c.numero1 = f("Número Carcaça1");
    c.numero2 = f("Número Carcaça2");
    c.peso1 = f("Peso");
    c.peso2 = f("Peso2");
    c.total = f("Total");
    c.especie = s("Espécie");
    c.pesagemUnica = s("PESAGEM_UNICA");
    c.tipificacao = s("Tipificação");
    c.qualidade = s("Qualidade");
    c.classificacao = s("Classificação");
    if (db::Field *t = q.findField(QStringLiteral("ID_TIPIFICACAO_GADO")))
        c.idTipificacao = t->value();
    return c;
}

QString TTicketPesagem::Sigla(const QVariant &idTipificacao, QString *descricao)
{
    if (descricao)
        descricao->clear();
    if (idTipificacao.isNull())
        return QString();
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("select sigla, descricao from dravo_pec.tipificacao_gado where id_tipificacao_gado = :id_tipificacao_gado"));
    q.paramByName(QStringLiteral("id_tipificacao_gado")).setValue(idTipificacao);
    q.open();
    if (q.isEmpty() || S(q, "SIGLA") == QLatin1String("N"))
        return QString();
    if (descricao)
        *descricao = S(q, "DESCRICAO");
    return S(q, "SIGLA");
}

// ---------------------------------------------------------------------------------------
// Ticket lines

void TTicketPesagem::Linha(const QString &texto)
{
    ArqPrn.Escreve(texto + FIM);
    ++e.qde_linha;
}

void TTicketPesagem::Conferida(const QString &texto)
{
    Linha(texto);
    QuebraPaginaTicket();
}

void TTicketPesagem::QuebraPaginaTicket()
{
    if (e.qde_linha >= 57) {
        for (int i = 0; i < 3; ++i)
            ArqPrn.Escreve(QStringLiteral("\n") + FIM);
        e.qde_linha = 0;
    }
}

QString TTicketPesagem::Separador() const
{
    if (layout == QLatin1String("LAYOUT_D"))
        return Traco(80);
    if (layout == QLatin1String("LAYOUT_E"))
        return Traco(40);
    return Traco(74);
}

QString TTicketPesagem::NumeroCarcaca(const TCarcacaTicket &c, double numero, int n)
{
    if (!c.Unica())
        return L(Fmt("0000", numero), n);
    ++sequencia_unica;
    return L(Fmt("0000", sequencia_unica), n);
}

bool TTicketPesagem::Pares(bool anterior) const
{
    return layout == QLatin1String("LAYOUT_A") || (!anterior && layout == QLatin1String("LAYOUT_K"));
}

void TTicketPesagem::ImprimeCabecalho()
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !e.reimpressao);
    sequencia_unica = 0;
    const bool extrato = layout == QLatin1String("LAYOUT_E");
    if (layout == QLatin1String("LAYOUT_A") || layout == QLatin1String("LAYOUT_K"))
        ArqPrn.Escreve(esc("@") + esc("a1") + esc("W1") + esc("!0") + cab.empresa + esc("W0") + esc("a0") + FIM);
    if (!extrato) {
        Linha(QString());
        Linha(QStringLiteral("PECUARISTA : ") + R(cab.pecuarista, 48) + R(QStringLiteral(" LOTE  : "), 10) + R(cab.numeroLote, 9));
        Linha(QStringLiteral("PROPRIEDADE: ") + R(cab.propriedade, 20) + R(QStringLiteral(" CIDADE: "), 10) + R(cab.cidade, 27) +
              R(QStringLiteral(" UF: "), 7) + R(cab.uf, 4));
        Linha(QStringLiteral("QUANTIDADE : ") + R(cab.cabecas, 20) + QStringLiteral("DATA ") + R(Data(cab.dataInicio), 23) +
              R(QStringLiteral("HORA "), 6) + R(Hora(cab.dataInicio), 10));
        Linha(QStringLiteral("GENERO     : ") + R(cab.especie, 40));
        if (layout != QLatin1String("LAYOUT_K"))
            Linha(QStringLiteral("DESTINO    : ") + R(cab.destino, 40));
        Linha(QStringLiteral("OBS        : ") + R(cab.observacoes, 40));
        Linha(Separador());
    } else {
        QString x = Traco(40) + FIM + FIM + Traco(40, '=') + FIM;
        x += QStringLiteral("EXTRATO DE ABATE    ") + R(cab.empresa, 20) + FIM;
        x += Traco(40, '=') + FIM;
        x += QStringLiteral("usuario: ") + usuario.left(12) + QStringLiteral("  ") + R(Data(cab.dataInicio), 10) +
             QStringLiteral(" ") + R(Hora(cab.dataInicio), 6) + FIM;
        // The fill routine trims the literal's leading blanks: "LOTE  :" starts the line.
        x += R(Espacos(56) + QStringLiteral("LOTE  : "), 36) + R(cab.numeroLote, 4) + FIM;
        x += QStringLiteral("PRODUTOR : ") + R(cab.pecuarista, 29) + FIM;
        x += QStringLiteral("PROPRIEDADE: ") + R(cab.propriedade, 27) + FIM;
        x += R(QStringLiteral(" CIDADE: "), 10) + R(cab.cidade, 21) + R(QStringLiteral(" UF: "), 5) + R(cab.uf, 4) + FIM + FIM;
        x += QStringLiteral("QUANTIDADE : ") + R(cab.cabecas, 20) + FIM;
        x += QStringLiteral("GENERO     : ") + R(cab.especie, 25) + FIM;
        x += Traco(40) + FIM;
        ArqPrn.Escreve(x);
    }
    ArqPrn.Escreve(FIM);
    t.Fecha();
}

void TTicketPesagem::ImprimePesosCarcaca1(const TCarcacaTicket &c, bool anterior)
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !e.reimpressao);
    const QString numero = NumeroCarcaca(c, c.numero1, 4);
    const QString peso = L(Fmt("000.0", c.peso1), 6);
    if (Pares(anterior)) {
        if (e.par == 2) {
            ArqPrn.Escreve(FIM);
            ++e.qde_linha;
        }
        if (e.qde_linha > 58) {
            ArqPrn.Escreve(FF);
            e.qde_linha = 1;
        }
        ArqPrn.Escreve(numero + peso);
    } else if (layout == QLatin1String("LAYOUT_E")) {
        if (++e.qde_linha > 54) {
            ArqPrn.Escreve(Traco(40) + FIM);
            e.qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral(" ") + peso + QStringLiteral(" | "));
    } else {
        if (++e.qde_linha > 54) {
            ArqPrn.Escreve(FF);
            e.qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral("  ") + peso + Espacos(layout == QLatin1String("LAYOUT_B") ? 18 : 8));
    }
    t.Fecha();
}

void TTicketPesagem::ImprimePesosCarcaca2(const TCarcacaTicket &c, bool anterior)
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !e.reimpressao);
    const bool unica = c.Unica();
    const QString total = L(Fmt("000.0", c.total), 7);
    auto banda2 = [&](int n, const QString &entre) {
        return unica ? QString() : L(Fmt("0000", c.numero2), n) + entre + L(Fmt("000.0", c.peso2), 6);
    };
    QString x;
    if (Pares(anterior)) {
        const QString sigla = Sigla(c.idTipificacao);
        x = banda2(5, QString()) + L(QStringLiteral("="), 2) + total + L(c.especie.left(2), 3) +
            (sigla.isEmpty() ? QStringLiteral("  ") : L(sigla, 2)) + Espacos(3);
    } else if (layout == QLatin1String("LAYOUT_B") || (!anterior && layout == QLatin1String("LAYOUT_D"))) {
        QString descricao;
        const QString sigla = Sigla(c.idTipificacao, &descricao);
        x = banda2(4, QStringLiteral("  ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral("  ") +
            R(c.especie.left(10), 10) + (sigla.isEmpty() ? QStringLiteral("  ") : L(descricao.left(10), 10)) + FIM;
    } else if (layout == QLatin1String("LAYOUT_E")) {
        x = banda2(4, QStringLiteral(" ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral(" ") + R(c.especie.left(5), 5) + FIM;
    } else {
        x = banda2(4, QStringLiteral("  ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral("  ") +
            R(c.especie.left(10), 10) + QStringLiteral("  ") + R(c.tipificacao.left(10), 10) + QStringLiteral("  ") +
            R(c.qualidade.left(15), 15) + QStringLiteral("  ") + R(c.classificacao.left(5), 5) + FIM;
    }
    ArqPrn.Escreve(x);
    t.Fecha();
}

void updt_impresso_carcaca(int impresso, const QVariant &idLote, const QVariant &idCarcaca)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM\n"
                            "   SET IMPRESSO = :IMPRESSO\n"
                            " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE\n"
                            "   AND IMPRESSO <> :IMPRESSO\n"
                            "   AND id_carcaca_pesagem = :id_carcaca_pesagem"));
    q.paramByName(QStringLiteral("IMPRESSO")).setAsInteger(impresso);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("id_carcaca_pesagem")).setValue(idCarcaca);
    q.execSQL();
}

void TTicketPesagem::ImprimeCabecalhoPesagem()
{
    cabecalhoDevido = true;
    meiaLinha = 0; // a half line before a new header stays the old ticket's
    ImprimeCabecalho();
    cabecalhoDevido = false;
}

void TTicketPesagem::ImprimeAnteriores(double numero, double atual)
{
    if (cabecalhoDevido)
        ImprimeCabecalhoPesagem();
    // A carcass still being weighed (here or at another station) waits for its last band.
    db::Query ids(NomeDataBase);
    ids.setSql(QStringLiteral(R"(select c.id_carcaca_pesagem from dravo_pec.carcaca_pesagem c
  join dravo_pec.especie_gado e on e.id_especie_gado = c.id_especie_gado
 where c.id_lote_abate = :id_lote_abate and c.impresso = 0 and c.id_carcaca_pesagem <> :atual
   and nvl(c.peso1, 0) > 0 and (nvl(c.peso2, 0) > 0 or e.pesagem = 'U')
 order by c.id_carcaca_pesagem)"));
    ids.paramByName(QStringLiteral("id_lote_abate")).setValue(cab.idLote);
    ids.paramByName(QStringLiteral("atual")).setAsFloat(atual);
    ids.open();
    QStringList lista;
    for (ids.first(); !ids.eof() && lista.size() < numero - 1; ids.next())
        lista << Fmt("0", ids.field(0).asFloat());
    // Nothing left unprinted: no list (an empty IN list is not SQL).
    if (lista.isEmpty())
        return;
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kPrincipalAnteriores));
    SubstituiTextoSQL(q, QStringLiteral("/*FILTRO*/"),
                      QStringLiteral("AND C.ID_CARCACA_PESAGEM IN (") + lista.join(QLatin1Char(',')) + QStringLiteral(")"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const TCarcacaTicket c = TCarcacaTicket::De(q);
        if (meiaLinha != c.id) {
            ImprimePesosCarcaca1(c, true);
            meiaLinha = c.id;
        }
        if (!c.Unica())
            ImprimePesosCarcaca2(c, true);
        meiaLinha = 0;
        updt_impresso_carcaca(imprimir, cab.idLote, c.id);
    }
}

void TTicketPesagem::ImprimeBanda1(const TCarcacaTicket &c)
{
    ImprimeAnteriores(c.numero1, c.id);
    ImprimePesosCarcaca1(c);
    meiaLinha = c.id;
}

void TTicketPesagem::ImprimeBanda2(const TCarcacaTicket &c)
{
    if (meiaLinha != c.id) {
        ImprimeAnteriores(std::numeric_limits<double>::infinity());
        return;
    }
    ImprimePesosCarcaca2(c);
    meiaLinha = 0;
    updt_impresso_carcaca(imprimir, cab.idLote, c.id);
}

// ---------------------------------------------------------------------------------------
// Totalisation

void TTicketPesagem::PegaTotal()
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT MIN(ID_CARCACA_PESAGEM) PRIMEIRA, MAX(ID_CARCACA_PESAGEM) ULTIMA"
                            "  FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    q.open();
    e.primeira_cabeca = q.field(0).asFloat();
    e.ultima_cabeca = q.field(1).asFloat();
}

TTotaisLote TTotaisLote::Ler(const QVariant &lote, const QVariant &especie, double primeira, double ultima)
{
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kTotalizacao));
    Vincula(q, lote, primeira, ultima, especie);
    q.open();
    TTotaisLote t;
    t.total = F(q, "Total Final");
    t.cabecas = F(q, "Qtde Cabeças");
    t.media = F(q, "Média");
    t.arroba = F(q, "Média Arroba");
    t.pecas = F(q, "Qtde Peças");
    return t;
}

QList<TLinhaTotal> TotalPor(TTabelaTotal tabela, const QVariant &lote, const QVariant &especie, double primeira,
                            double ultima)
{
    db::Query q(NomeDataBase);
    switch (tabela) {
    case TTabelaTotal::Especie:
        q.setSql(QString::fromUtf8(kTotalEspecie));
        break;
    case TTabelaTotal::Classificacao:
        q.setSql(QString::fromUtf8(kCalcTotalClassif) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kCalcTotalClassifFim));
        break;
    case TTabelaTotal::Tipificacao:
        q.setSql(QString::fromUtf8(kTotalTipificacao) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kTotalTipificacaoFim));
        break;
    case TTabelaTotal::Qualidade:
        q.setSql(QString::fromUtf8(kTotalQualidade) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kTotalQualidadeFim));
        break;
    }
    Vincula(q, lote, primeira, ultima, especie);
    q.open();
    QList<TLinhaTotal> linhas;
    for (q.first(); !q.eof(); q.next()) {
        TLinhaTotal l;
        l.descricao = S(q, "DESCRICAO");
        if (tabela == TTabelaTotal::Especie) {
            l.id = q.field(0).value();
        } else {
            l.quantidade = F(q, "Quantidade");
            l.peso = F(q, "Peso");
            if (db::Field *m = q.findField(QStringLiteral("Média")))
                l.media = m->asFloat();
        }
        linhas << l;
    }
    return linhas;
}

TTotaisLote TTicketPesagem::Totalizacao(const QVariant &especie) const
{
    return TTotaisLote::Ler(cab.idLote, especie, e.primeira_cabeca, e.ultima_cabeca);
}

void TTicketPesagem::SubTotal(bool Total_geral)
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, romaneioFinal == 0 || !ArqPrn.Aberto());
    const bool D = layout == QLatin1String("LAYOUT_D"), E = layout == QLatin1String("LAYOUT_E");
    Conferida(QString());
    Conferida(Separador());
    if (e.imprime_total == 1) {
        const TTotaisLote g = Totalizacao(0);
        if (layout == QLatin1String("LAYOUT_B") || layout == QLatin1String("LAYOUT_C") || D) {
            ArqPrn.Escreve(QStringLiteral("Total Pecas: ") + Fmt("00000", g.pecas) + L(Peso(g.total), 15) +
                           QStringLiteral("  Kg") + QStringLiteral("    Media: ") + L(Peso(g.media), 8) +
                           QStringLiteral(" Kg") + L(Peso(g.arroba), 8) + QStringLiteral(" @"));
        } else if (E) {
            Linha(QStringLiteral("PECAS: ") + Fmt("00000", g.pecas));
            ArqPrn.Escreve(QStringLiteral("PESO: ") + L(Peso(g.total), 7) + QStringLiteral(" Kg") + QStringLiteral(" (MEDIA ") +
                           L(Peso(g.media), 6) + QStringLiteral(" Kg") + L(Peso(g.arroba), 4) + QStringLiteral(" @)"));
        }
    }
    Conferida(QString());
    if (E)
        Conferida(QStringLiteral("RESUMO"));
    else
        Conferida(esc("@") + esc("a1") + esc("W1") + esc("!0") +
                  (Total_geral || D ? QStringLiteral("TOTAL GERAL") : QStringLiteral("TOTALIZACAO DE LOTE")) + esc("!0") +
                  esc("W0") + esc("a0"));
    const bool porEspecie = (!Total_geral && !D && !E) ||
                            (Total_geral && (layout == QLatin1String("LAYOUT_A") || layout == QLatin1String("LAYOUT_C")));
    if (porEspecie) {
        for (const TLinhaTotal &esp : TotalPor(TTabelaTotal::Especie, cab.idLote, 0, e.primeira_cabeca, e.ultima_cabeca)) {
            const TTotaisLote s = Totalizacao(esp.id);
            Conferida(QString());
            Conferida(esc("@") + esc("W1") + esc("!0") + esp.descricao + esc("!0") + esc("W0"));
            Conferida(Traco(74));
            Conferida(QStringLiteral("QUANT. DE ANIMAIS : ") + L(Fmt("00000", s.cabecas), 7) + L(QStringLiteral(" TOTAL : "), 10) +
                      L(Peso(s.total), 10) + L(QStringLiteral("Kg"), 3) + L(QStringLiteral(" MEDIA : "), 10) +
                      L(Peso(s.media), 10) + L(QStringLiteral("Kg"), 3));
            struct Tabela {
                TTabelaTotal qual;
                const char *titulo;
                bool media;
            };
            for (const Tabela &t : {Tabela{TTabelaTotal::Classificacao, "CLASSIFICACAO", true},
                                    Tabela{TTabelaTotal::Tipificacao, "TIPIFICACAO", false},
                                    Tabela{TTabelaTotal::Qualidade, "QUALIDADE", true}}) {
                Conferida(QString());
                Conferida(R(QString::fromLatin1(t.titulo), 15) + L(QStringLiteral("QTD."), 8) + L(QStringLiteral("PESO"), 15) +
                          (t.media ? L(QStringLiteral("MEDIA"), 15) : QString()));
                Conferida(Traco(74));
                for (const TLinhaTotal &l : TotalPor(t.qual, cab.idLote, esp.id, e.primeira_cabeca, e.ultima_cabeca))
                    Conferida(R(l.descricao, 15) + L(Fmt("0000", l.quantidade), 8) + L(Peso(l.peso), 15) +
                              (t.media ? L(Peso(l.media), 15) : QString()));
            }
            e.totalizou_lote = true;
        }
    } else if (!D && !E) {
        db::Query q(NomeDataBase);
        q.setSql(QString::fromUtf8(kTotalTodos) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalTodosFim));
        Vincula(q, cab.idLote, e.primeira_cabeca, e.ultima_cabeca);
        q.open();
        Conferida(QString());
        Conferida(R(QStringLiteral("ESPECIE"), 15) + R(QStringLiteral("CLASSIFICACAO"), 15) + R(QStringLiteral("TIPIFICACAO"), 12) +
                  L(QStringLiteral("QTD."), 6) + L(QStringLiteral("PESO"), 12) + L(QStringLiteral("MEDIA"), 12));
        Conferida(Traco(74));
        for (q.first(); !q.eof(); q.next())
            Conferida(R(S(q, "Espécie"), 15) + R(S(q, "Classificação"), 15) + R(S(q, "Tipificação"), 12) +
                      L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 12) + L(Peso(F(q, "Média")), 12));
        e.totalizou_lote = true;
    } else {
        db::Query q(NomeDataBase);
        q.setSql(QString::fromUtf8(kTotalLayoutD) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalLayoutDFim));
        Vincula(q, cab.idLote, e.primeira_cabeca, e.ultima_cabeca);
        q.open();
        Conferida(QString());
        if (E) {
            Conferida(Traco(40, '='));
            Conferida(R(QStringLiteral("GENERO"), 8) + R(QStringLiteral("CLASS"), 8) + R(QStringLiteral("DT"), 2) +
                      L(QStringLiteral("QTDE"), 6) + L(QStringLiteral("PESO"), 8) + L(QStringLiteral("MED"), 8));
            Conferida(Traco(40, '='));
            for (q.first(); !q.eof(); q.next())
                Conferida(R(S(q, "Espécie"), 8) + R(S(q, "Classificação"), 8) + QStringLiteral("  ") +
                          L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 8) + L(Peso(F(q, "Média")), 8));
            Conferida(Traco(40, '='));
            q.first();
            ArqPrn.Escreve(Espacos(18) + L(Fmt("0000", q.isEmpty() ? 0 : F(q, "QUANTIDADE_TOTAL")), 6) +
                           L(Peso(q.isEmpty() ? 0 : F(q, "PESO_TOTAL")), 8) + FIM + FIM + FIM);
            Conferida(Traco(40));
        } else {
            Conferida(R(QStringLiteral("ESPECIE"), 15) + R(QStringLiteral("CLASSIFICACAO"), 15) + R(QStringLiteral("TIPIFICACAO"), 12) +
                      R(QStringLiteral("QUALIDADE"), 10) + L(QStringLiteral("QTD."), 6) + L(QStringLiteral("PESO"), 10) +
                      L(QStringLiteral("MEDIA"), 10));
            Conferida(Traco(80));
            for (q.first(); !q.eof(); q.next())
                Conferida(R(S(q, "Espécie"), 15) + R(S(q, "Classificação"), 15) + R(S(q, "Tipificação"), 12) +
                          R(S(q, "Qualidade"), 10) + L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 10) +
                          L(Peso(F(q, "Média")), 10));
            e.totalizou_lote = true;
        }
    }
    if (romaneioFinal == 0)
        t.Fecha();
}

void TTicketPesagem::ImprimeTotalizacao()
{
    if (imprimir == 0)
        return;
    if (layout != QLatin1String("LAYOUT_E")) {
        Trecho t(ArqPrn, romaneioFinal == 0 || !ArqPrn.Aberto());
        Conferida(QString());
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(DISTINCT ID_ESPECIE_GADO) QTDE FROM DRAVO_PEC.CARCACA_PESAGEM "
                                "WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE AND ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA"));
        Vincula(q, cab.idLote, e.primeira_cabeca, e.ultima_cabeca);
        q.open();
        if (q.field(0).asFloat() > 1) {
            const TTotaisLote g = Totalizacao(0);
            Linha(esc("@") + esc("W1") + esc("!0") + QStringLiteral("RESUMO") + esc("!0") + esc("W0"));
            if (!e.reimpressao) {
                ArqPrn.Fecha();
                ArqPrn.Abre();
            }
            QuebraPaginaTicket();
            Conferida(Separador());
            Conferida(QString());
            ArqPrn.Escreve(QStringLiteral("QUANT. DE ANIMAIS : ") + L(Fmt("00000", g.cabecas), 7) + L(QStringLiteral(" TOTAL : "), 10) +
                           L(Peso(g.total), 10) + L(QStringLiteral("Kg"), 3) + L(QStringLiteral(" MEDIA : "), 10) +
                           L(Peso(g.media), 10) + L(QStringLiteral("Kg"), 3));
        }
        if (!subtotalizar)
            ArqPrn.Escreve(FF);
        if (!e.reimpressao)
            t.Fecha();
    }
    e.totalizou_lote = true;
}

// ---------------------------------------------------------------------------------------
// Tape and slaughter extract

// Each piece of the tape opens "LPT1", writes and closes it.
void TTicketPesagem::Fita1(const QString &texto)
{
    ArqConf.Atribui(QStringLiteral("LPT1"));
    ArqConf.Abre();
    ArqConf.Escreve(texto);
    ArqConf.Fecha();
}

void TTicketPesagem::ImprimeCabecalhoFita1(double agora)
{
    if (imprimir == 0)
        return;
    QString x = FIM + Traco(45, '=') + FIM;
    x += QStringLiteral("Data do Abate: ") + R(Data(cab.dataInicio), 10) + FIM;
    x += QStringLiteral(" ") + R(Hora(cab.dataInicio), 6) + QStringLiteral("Linha de Producao: ") + cab.linhaProducao + FIM;
    x += FIM;
    x += QStringLiteral("Usuario: ") + usuario.left(12) + Espacos(6) + R(Data(agora), 10) + QStringLiteral(" ") + R(Hora(agora), 10) + FIM;
    x += Traco(45) + FIM;
    Fita1(x);
}

void TTicketPesagem::ImprimeCabecalhoLoteFita1()
{
    if (imprimir == 0)
        return;
    Fita1(R(QStringLiteral("No. Lote: "), 11) + R(cab.numeroLote, 4) + Espacos(10) + R(QStringLiteral("Sequencia: "), 10) +
                    R(cab.sequencia, 4) + FIM);
}

void TTicketPesagem::ImprimePesosCarcaca1Fita1(const TCarcacaTicket &c)
{
    if (imprimir == 0)
        return;
    Fita1(NumeroCarcaca(c, c.numero1, 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso1), 6) + QStringLiteral(" | "));
}

void TTicketPesagem::ImprimePesosCarcaca2Fita1(const TCarcacaTicket &c)
{
    if (imprimir == 0)
        return;
    QString x;
    if (!c.Unica())
        x = L(Fmt("0000", c.numero2), 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso2), 6);
    const QString sigla = Sigla(c.idTipificacao);
    x += QStringLiteral(" | = ") + L(Fmt("000.0", c.total), 6) + QStringLiteral(" ") + (sigla.isEmpty() ? QStringLiteral(" ") : L(sigla, 2)) +
         QStringLiteral(" ") + R(c.especie.left(8), 8) + FIM;
    Fita1(x);
}

void TTicketPesagem::ImprimeSubTotalFita1()
{
    if (imprimir == 0)
        return;
    const TTotaisLote g = Totalizacao(0);
    Fita1(Traco(45) + FIM + QStringLiteral("Lote: ") + R(cab.numeroLote, 4) + QStringLiteral(" Pecas: ") + Fmt("000", g.pecas) +
                    QStringLiteral("   Peso: ") + L(Fmt("#,###,##0.0", g.total), 7) + QStringLiteral(" Kg") + FIM + Traco(45) + FIM);
}

void TTicketPesagem::ImprimeRomaneioFita2()
{
    if (imprimir == 0)
        return;
    {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
        q.open();
        if (q.field(0).asFloat() <= 0)
            return;
    }
    e.par = 1;
    db::Query aux(NomeDataBase);
    aux.setSql(QString::fromUtf8(kAuxiliar));
    aux.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    aux.open();
    ArqConf2.Atribui(QStringLiteral("LPT2"));
    Trecho t(ArqConf2, true);
    QString x = Traco(45) + FIM + FIM + Traco(45, '=') + FIM;
    x += QStringLiteral("EXTRATO DE ABATE    ") + R(cab.empresa, 20) + FIM;
    x += QStringLiteral("Usuario: ") + usuario.left(12) + QStringLiteral("  ") + R(Data(cab.dataInicio), 10) + QStringLiteral(" ") +
         R(Hora(cab.dataInicio), 6) + FIM;
    x += Traco(45, '=') + FIM;
    x += R(QStringLiteral("LOTE : "), 8) + R(cab.numeroLote, 4) + FIM;
    x += QStringLiteral("PRODUTOR : ") + R(cab.pecuarista, 29) + FIM;
    x += QStringLiteral("PROPRIEDADE: ") + R(cab.propriedade, 27) + FIM;
    x += R(QStringLiteral(" CIDADE: "), 10) + R(cab.cidade, 21) + R(QStringLiteral(" UF: "), 5) + R(cab.uf, 4) + FIM + FIM;
    x += QStringLiteral("QUANTIDADE : ") + R(cab.cabecas, 20) + FIM;
    x += QStringLiteral("GENERO     : ") + R(cab.especie, 25) + FIM;
    x += Traco(45) + FIM;
    ArqConf2.Escreve(x);
    for (aux.first(); !aux.eof(); aux.next()) {
        e.par = e.par == 2 ? 1 : 2;
        TCarcacaTicket c;
        c.numero1 = F(aux, "CARCACA1");
        c.numero2 = F(aux, "CARCACA2");
        c.peso1 = F(aux, "PESO1");
        c.peso2 = F(aux, "Peso2");
        c.total = F(aux, "Total");
        c.especie = S(aux, "Espécie");
        c.pesagemUnica = S(aux, "PESAGEM_UNICA");
        QString linha = NumeroCarcaca(c, c.numero1, 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso1), 6) + QStringLiteral(" | ");
        if (!c.Unica())
            linha += L(Fmt("0000", c.numero2), 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso2), 6);
        linha += L(QStringLiteral(" = "), 4) + L(Fmt("000.0", c.total), 7) + QStringLiteral(" ") + R(c.especie.left(5), 5) + FIM;
        ArqConf2.Escreve(linha);
    }
    PegaTotal();
    const TTotaisLote g = Totalizacao(0);
    x = Traco(45) + FIM;
    x += QStringLiteral("PECAS: ") + Fmt("0000", g.pecas) + FIM;
    x += QStringLiteral("PESO: ") + L(Peso(g.total), 7) + QStringLiteral(" Kg") + QStringLiteral(" (MEDIA ") + L(Peso(g.media), 6) +
         QStringLiteral(" Kg") + L(Peso(g.arroba), 4) + QStringLiteral(" @)") + FIM;
    x += FIM + QStringLiteral("RESUMO") + FIM;
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kTotalLayoutD) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalLayoutDFim));
    Vincula(q, cab.idLote, e.primeira_cabeca, e.ultima_cabeca);
    q.open();
    x += Traco(45, '=') + FIM;
    x += R(QStringLiteral("GENERO"), 8) + R(QStringLiteral("CLASS"), 8) + R(QStringLiteral("DT"), 2) + L(QStringLiteral("QTDE"), 6) +
         L(QStringLiteral("PESO"), 8) + L(QStringLiteral("MED"), 8) + FIM;
    x += Traco(45, '=') + FIM;
    for (q.first(); !q.eof(); q.next())
        x += R(S(q, "Espécie"), 8) + R(S(q, "Classificação"), 8) + QStringLiteral("  ") + L(Fmt("0000", F(q, "Quantidade")), 6) +
             L(Peso(F(q, "Peso")), 8) + L(Peso(F(q, "Média")), 8) + FIM;
    x += Traco(45, '=') + FIM;
    q.first();
    x += Espacos(18) + L(Fmt("0000", q.isEmpty() ? 0 : F(q, "QUANTIDADE_TOTAL")), 6) +
         L(Fmt("###,##0.0", q.isEmpty() ? 0 : F(q, "PESO_TOTAL")), 8) + FIM;
    x += FIM + FIM + Traco(45, '.') + FIM;
    for (int i = 0; i < 8; ++i)
        x += FIM;
    ArqConf2.Escreve(x);
    t.Fecha();
    romaneio = true;
}
