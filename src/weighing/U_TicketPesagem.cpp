// The weighing ticket: its printer channel, the lot header and carcass data read for it, and
// the ticket lines: the header, each band as it is saved and the catch-up of the lines not
// printed yet. The totals are in U_TicketPesagem_Totais.cpp, the tape and the slaughter
// extract in U_TicketPesagem_Fita.cpp.

#include "U_TicketPesagem.h"
#include "U_TicketPesagem_p.h"
#include "framework/U_DataModule_Library.h"

#include "framework/Rotinas.h"
#include "framework/U_Log.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace ticket;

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
    m_linhaAberta = !bytes.endsWith('\n');
    ++m_envios;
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
    ++qde_linha;
}

void TTicketPesagem::Conferida(const QString &texto)
{
    Linha(texto);
    QuebraPaginaTicket();
}

void TTicketPesagem::QuebraPaginaTicket()
{
    if (qde_linha >= 57) {
        for (int i = 0; i < 3; ++i)
            ArqPrn.Escreve(QStringLiteral("\n") + FIM);
        qde_linha = 0;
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
    Trecho t(ArqPrn, !reimpressao);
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
        x += LinhasProdutor(cab);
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
    Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
    const QString numero = NumeroCarcaca(c, c.numero1, 4);
    const QString peso = L(Fmt("000.0", c.peso1), 6);
    if (Pares(anterior)) {
        if (BandaTicket == 2) {
            ArqPrn.Escreve(FIM);
            ++qde_linha;
        }
        if (qde_linha > 58) {
            ArqPrn.Escreve(FF);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + peso);
    } else if (layout == QLatin1String("LAYOUT_E")) {
        if (++qde_linha > 54) {
            ArqPrn.Escreve(Traco(40) + FIM);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral(" ") + peso + QStringLiteral(" | "));
    } else {
        if (++qde_linha > 54) {
            ArqPrn.Escreve(FF);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral("  ") + peso + Espacos(layout == QLatin1String("LAYOUT_B") ? 18 : 8));
    }
    t.Fecha();
}

void TTicketPesagem::ImprimePesosCarcaca2(const TCarcacaTicket &c, bool anterior)
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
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

bool ReservaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND IMPRESSO = 0
   AND (ESTACAO_IMPRESSAO IS NULL OR ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO))"));
    q.paramByName(QStringLiteral("ESTACAO_IMPRESSAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcaca);
    q.execSQL();
    return q.rowsAffected() == 1;
}

void LiberaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET ESTACAO_IMPRESSAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND IMPRESSO = 0
   AND ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO)"));
    q.paramByName(QStringLiteral("ESTACAO_IMPRESSAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcaca);
    q.execSQL();
}

void LiberaLinhasEstacao(const QString &estacao, const QVariant &idLote, const QList<double> &manter)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET ESTACAO_IMPRESSAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND IMPRESSO = 0
   AND ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO
   /*MANTER*/)"));
    // Lines on paper whose mark is still to be stored stay held.
    QStringList ids;
    for (double id : manter)
        ids << Fmt("0", id);
    if (!ids.isEmpty())
        SubstituiTextoSQL(q, QStringLiteral("/*MANTER*/"),
                          QStringLiteral("AND ID_CARCACA_PESAGEM NOT IN (") + ids.join(QLatin1Char(',')) + QStringLiteral(")"));
    q.paramByName(QStringLiteral("ESTACAO_IMPRESSAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.execSQL();
}

void TTicketPesagem::MarcaImpressa(double id)
{
    try {
        if (marcasPendentes.isEmpty() || GravaMarcasPendentes()) {
            updt_impresso_carcaca(imprimir, cab.idLote, id);
            return;
        }
    } catch (const std::exception &erro) {
        qCWarning(lcPesagem).noquote() << "linha da carcaça" << id << "impressa; marca de impressão adiada:" << erro.what();
    }
    marcasPendentes.append({cab.idLote, id});
    if (aoAdiarMarca)
        aoAdiarMarca();
}

bool TTicketPesagem::GravaMarcasPendentes()
{
    while (!marcasPendentes.isEmpty()) {
        const TMarcaPendente &m = marcasPendentes.constFirst();
        try {
            updt_impresso_carcaca(imprimir, m.idLote, m.id);
        } catch (const std::exception &erro) {
            qCWarning(lcPesagem).noquote() << "marca de impressão da carcaça" << m.id << "ainda adiada:" << erro.what();
            return false;
        }
        marcasPendentes.removeFirst();
    }
    return true;
}

void TTicketPesagem::DevolveLinhas()
{
    GravaMarcasPendentes();
    QList<double> naoMarcadas;
    for (const TMarcaPendente &m : std::as_const(marcasPendentes))
        if (m.idLote == cab.idLote)
            naoMarcadas << m.id;
    LiberaLinhasEstacao(estacao, cab.idLote, naoMarcadas);
}

bool TTicketPesagem::MarcaPendente(double id) const
{
    return std::any_of(marcasPendentes.cbegin(), marcasPendentes.cend(), [id](const TMarcaPendente &m) { return m.id == id; });
}

QString TotaisAguardamOutraEstacao(const QString &estacao, const QVariant &idLote)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT C.CARCACA1, C.NOME_TERMINAL, C.ESTACAO_IMPRESSAO,
       CASE WHEN NVL(C.PESO2, 0) = 0 AND NVL(E.PESAGEM, 'B') <> 'U' THEN 1 ELSE 0 END PESANDO
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(C.PESO1, 0) > 0
   AND ((NVL(C.PESO2, 0) = 0 AND NVL(E.PESAGEM, 'B') <> 'U' AND UPPER(C.NOME_TERMINAL) <> UPPER(:ESTACAO))
     OR (C.IMPRESSO = 0 AND UPPER(C.ESTACAO_IMPRESSAO) <> UPPER(:ESTACAO)))
 ORDER BY C.CARCACA1)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.open();
    if (q.isEmpty())
        return QString();
    const bool pesando = q.fieldByName(QStringLiteral("PESANDO")).asInteger() == 1;
    const QString outra = S(q, pesando ? "NOME_TERMINAL" : "ESTACAO_IMPRESSAO");
    return QStringLiteral("A carcaça %1 deste lote ainda está sendo %2 na estação %3: a totalização do lote não foi "
                          "impressa, para não sair sem ela. Totalize o lote quando a outra estação terminar; ao mudar "
                          "de lote, a estação que terminar o lote imprime a totalização.")
        .arg(Fmt("0000", q.fieldByName(QStringLiteral("CARCACA1")).asFloat()),
             pesando ? QStringLiteral("pesada") : QStringLiteral("impressa"), outra);
}

int TTicketPesagem::ImprimeAnteriores(double numero, double atual)
{
    GravaMarcasPendentes();
    if (cabecalhoDevido)
        ImprimeCabecalhoPesagem();
    // A carcass still being weighed (here or at another station) waits for its last band; one
    // another station holds is that station's to print.
    db::Query ids(NomeDataBase);
    ids.setSql(QStringLiteral(R"(select c.id_carcaca_pesagem from dravo_pec.carcaca_pesagem c
  join dravo_pec.especie_gado e on e.id_especie_gado = c.id_especie_gado
 where c.id_lote_abate = :id_lote_abate and c.impresso = 0 and c.id_carcaca_pesagem <> :atual
   and nvl(c.peso1, 0) > 0 and (nvl(c.peso2, 0) > 0 or e.pesagem = 'U')
   and (c.estacao_impressao is null or c.estacao_impressao = :estacao)
 order by c.id_carcaca_pesagem)"));
    ids.paramByName(QStringLiteral("id_lote_abate")).setValue(cab.idLote);
    ids.paramByName(QStringLiteral("atual")).setAsFloat(atual);
    ids.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    ids.open();
    QStringList lista;
    for (ids.first(); !ids.eof() && lista.size() < numero - 1; ids.next())
        if (!MarcaPendente(ids.field(0).asFloat()))
            lista << Fmt("0", ids.field(0).asFloat());
    // Nothing left unprinted: no list (an empty IN list is not SQL).
    if (lista.isEmpty())
        return 0;
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kPrincipalAnteriores));
    SubstituiTextoSQL(q, QStringLiteral("/*FILTRO*/"),
                      QStringLiteral("AND C.ID_CARCACA_PESAGEM IN (") + lista.join(QLatin1Char(',')) + QStringLiteral(")"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    q.open();
    QList<TCarcacaTicket> linhas;
    for (q.first(); !q.eof(); q.next())
        linhas << TCarcacaTicket::De(q);
    // The half line at the end of the paper is completed before anything else goes there.
    std::stable_partition(linhas.begin(), linhas.end(), [this](const TCarcacaTicket &c) { return MeiaLinhaNoPapel(c.id); });
    int inteiras = 0;
    for (const TCarcacaTicket &c : std::as_const(linhas)) {
        if (!ReservaLinhaCarcaca(estacao, cab.idLote, c.id))
            continue; // another station took it meanwhile
        try {
            Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
            if (MeiaLinhaNoPapel(c.id)) {
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
            } else if (linhasInteiras) {
                // Another station may write between two sends: each line is a row of its own.
                if (ArqPrn.LinhaAberta())
                    ArqPrn.Escreve(FIM);
                BandaTicket = 1;
                ImprimePesosCarcaca1(c, true);
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
                if (Pares(true) || c.Unica()) {
                    ArqPrn.Escreve(FIM);
                    ++qde_linha;
                }
                ++inteiras;
            } else {
                // A fresh row for the first; in pairs, two carcasses to a row.
                if (Pares(true))
                    BandaTicket = inteiras == 0 ? (ArqPrn.LinhaAberta() ? 2 : 1) : (inteiras % 2 == 0 ? 2 : 1);
                else if (inteiras == 0 && ArqPrn.LinhaAberta())
                    ArqPrn.Escreve(FIM);
                ImprimePesosCarcaca1(c, true);
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
                ++inteiras;
            }
            t.Fecha();
        } catch (...) {
            LiberaLinhaCarcaca(estacao, cab.idLote, c.id);
            throw;
        }
        if (meiaLinha == c.id)
            meiaLinha = 0;
        MarcaImpressa(c.id);
    }
    return inteiras;
}

void TTicketPesagem::ImprimeBanda1(const TCarcacaTicket &c)
{
    if (linhasInteiras) {
        // What is owed; a carcass weighed in one band is whole already.
        ImprimeAnteriores(std::numeric_limits<double>::infinity(), c.Unica() ? -1 : c.id);
        return;
    }
    const int par = BandaTicket; // as the band's save advanced it
    const int inteiras = ImprimeAnteriores(c.numero1, c.id);
    const bool meiaSolta = MeiaLinhaNoPapel();
    if (!ReservaLinhaCarcaca(estacao, cab.idLote, c.id))
        return; // its line is another station's
    if (Pares(false)) {
        if (inteiras > 0)
            // After a catch-up: beside its last carcass when that one is alone on its row.
            BandaTicket = Pares(true) && inteiras % 2 == 1 ? 1 : (ArqPrn.LinhaAberta() ? 2 : 1);
        else
            // A half line left at the end of the paper stays alone on its row.
            BandaTicket = meiaSolta ? 2 : par;
    }
    try {
        Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
        if (!Pares(false) && ArqPrn.LinhaAberta())
            ArqPrn.Escreve(FIM);
        ImprimePesosCarcaca1(c);
        t.Fecha();
    } catch (...) {
        LiberaLinhaCarcaca(estacao, cab.idLote, c.id);
        throw;
    }
    meiaLinha = c.id;
    meiaLinhaEnvio = ArqPrn.Envios();
}

void TTicketPesagem::ImprimeBanda2(const TCarcacaTicket &c)
{
    if (linhasInteiras) {
        // Its whole line with what else is owed, in carcass order.
        ImprimeAnteriores(std::numeric_limits<double>::infinity(), -1);
        return;
    }
    // Its band-1 part ends the paper and the line is still this station's: complete it.
    if (MeiaLinhaNoPapel(c.id) && ReservaLinhaCarcaca(estacao, cab.idLote, c.id)) {
        try {
            ImprimePesosCarcaca2(c);
        } catch (...) {
            LiberaLinhaCarcaca(estacao, cab.idLote, c.id);
            throw;
        }
        meiaLinha = 0;
        MarcaImpressa(c.id);
        return;
    }
    const int inteiras = ImprimeAnteriores(std::numeric_limits<double>::infinity());
    // The next carcass beside the last one printed when that one is alone on its row.
    if (inteiras > 0 && Pares(false))
        BandaTicket = Pares(true) && inteiras % 2 == 1 ? 2 : 1;
}
