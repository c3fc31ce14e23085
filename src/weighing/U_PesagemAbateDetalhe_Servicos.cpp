// The weighing form's outside-service calls: each saved band weight goes to ECOTRACE and
// Redsoft, the carcass typification is read back from Redsoft, and the reversal cancels a
// weight at ECOTRACE. The band saves call these after their commit (the typification fetch
// before the save's transaction opens), so no call waits with a write transaction open.

#include "U_PesagemAbate.h"
#include "framework/U_DataModule_Library.h"
#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"

#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/AguardaServico.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Guard.h"
#include "services/EIntegracao.h"
#include "services/UFMXAutenticacao.h"
#include "services/UMetodosECOTRACE.h"
#include "services/U_RedsoftAPI.h"
#include "services/U_TalvorenAPI.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace {

// The one-row record of a weight cancel, filled by PrepararCancelamentoPeso.
class CancelamentoPeso : public db::DataSet {
public:
    // Values in the same order as the columns in openData. An empty vector opens the set with no
    // rows, which identificadorEcoTrace turns into blank texts.
    QVector<QVariant> linha;

protected:
    void openData(QVector<db::FieldDef> &defs, QVector<QVector<QVariant>> &rows) override
    {
        // These names match the aliases of Q_AtualizaPesoEcotrace, so identificadorEcoTrace reads
        // a sent weight and a cancel alike. A rename must be made in both places.
        defs = {{QStringLiteral("CARCACA"), db::FieldType::Integer},
                {QStringLiteral("DATA_ABATE"), db::FieldType::DateTime},
                {QStringLiteral("SEQUENCIA"), db::FieldType::Integer},
                {QStringLiteral("ID_LOTE_ECOTRACE"), db::FieldType::String}};
        rows.clear();
        if (!linha.isEmpty())
            rows << linha;
    }
};

// Whether a choice list offers the id (lists keep their ids as item data).
int indiceDoId(const QComboBox *c, double id)
{
    // The list is tested in the loop condition, so a null one gives -1, the same as an id not
    // found.
    for (int i = 0; c && i < c->count(); ++i) {
        bool ok = false;
        // Item data that is not a number is skipped, so a blank entry cannot pass for id 0.
        const double v = c->itemData(i).toDouble(&ok);
        if (ok && v == id)
            return i;
    }
    return -1;
}

// Builds the label that is set on the ECOTRACE client before a send or a cancel. Lot 1234-2, band
// 1, sequence 57 gives "Lote 1234-2 - Banda 1 - Sequência 57".
QString identificadorEcoTrace(db::DataSet &ds)
{
    auto t = [&ds](const char *campo) {
        return ds.isEmpty() ? QString() : ds.fieldByName(QString::fromLatin1(campo)).asString();
    };
    return QStringLiteral("Lote %1 - Banda %2 - Sequência %3").arg(t("ID_LOTE_ECOTRACE"), t("CARCACA"), t("SEQUENCIA"));
}

QString textoData(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Must run before RecursoRedsoftAtivo, AbrirPesoEcoTrace and EnviarPesoRedsoft, which use these
// queries without a null check. The form is the parent of the queries and frees them.
void TF_PesagemAbateDetalhe::CriarClientesServicos()
{
    // This one pointer stands for all three queries: they are created together, and a second call
    // keeps them.
    if (!d->Q_TestaMetodoRedSoft) {
        d->Q_TestaMetodoRedSoft = new db::Query(NomeDataBase, this);
        d->Q_TestaMetodoRedSoft->setObjectName(QStringLiteral("Q_TestaMetodoRedSoft"));
        // Only the columns are upper-cased, so the resource name has to be bound in capitals or
        // nothing matches.
        d->Q_TestaMetodoRedSoft->setSql(QStringLiteral(R"(select ia.id_integracao_api
  from dravo_mat.integracao_api ia
 where upper(ia.nome) = 'REDSOFT'
   and exists (select 1
                 from dravo_mat.integracao_recurso ir
                where ir.id_integracao_api = ia.id_integracao_api
                  and upper(ir.nome_recurso) = :nome_recurso))"));

        d->Q_AtualizaPesoEcotrace = new db::Query(NomeDataBase, this);
        d->Q_AtualizaPesoEcotrace->setObjectName(QStringLiteral("Q_AtualizaPesoEcotrace"));
        // Band 1 reads peso1 and any other value reads peso2. The lot id joins the purchase order
        // and the lot's sequence, for example 1234 and 2 give "1234-2"; PrepararCancelamentoPeso
        // builds the same form.
        d->Q_AtualizaPesoEcotrace->setSql(QStringLiteral(R"(select r.sequencia_abate sequencia,
       case when :banda = 1 then c.peso1 else c.peso2 end peso,
       :banda carcaca,
       l.id_ordem_compra_gado||'-'||l.sequencia id_lote_ecotrace,
       r.data_abate
  from dravo_pec.lote_abate l, dravo_pec.registro_abate r, dravo_pec.carcaca_pesagem c
 where l.id_lote_abate = r.id_lote_abate
   and r.id_carcaca_pesagem = :id_carcaca_pesagem
   and c.id_carcaca_pesagem = r.Id_Carcaca_Pesagem)"));

        d->Q_AtualizaPesoRedSoft = new db::Query(NomeDataBase, this);
        d->Q_AtualizaPesoRedSoft->setObjectName(QStringLiteral("Q_AtualizaPesoRedSoft"));
        d->Q_AtualizaPesoRedSoft->setSql(QStringLiteral(R"(select :peso as weight from dual)"));
    }
    // Outside the block above, so the ECOTRACE client is built anew on each call.
    CriarClienteEcoTrace();
}

void TF_PesagemAbateDetalhe::CriarClienteEcoTrace()
{
    if (!d->Q_TestaMetodo->active())
        d->Q_TestaMetodo->open();
    // With no row the client pointer is left as it was. On a first call that is null, which
    // EnviarPesoEcoTrace and CancelarPesoEcoTrace take as nothing to call.
    if (d->Q_TestaMetodo->isEmpty())
        return;
    d->oFMXAutenticacao = std::make_shared<TFMXAutenticacao>(NomeDataBase, Empresa(),
                                                          QStringLiteral("ECOTRACE"), 0);
    d->oLEcoTrace = std::make_shared<TFMXEcoTrace>(d->oFMXAutenticacao->HOST(), d->oFMXAutenticacao->PORTA().trimmed());
    d->oLEcoTrace->setDataBaseNameLog(NomeDataBase);
    d->oLEcoTrace->setCodigoEmpresaAutenticacao(Empresa());
}

// Differs from EcoTraceAtivoTerminalComum only in VerificaTerminalDIF, so at most one of the two
// is true. A change to the shared conditions belongs in both.
bool TF_PesagemAbateDetalhe::EcoTraceAtivoTerminalDIF()
{
    return EcoTraceAtivo() && Par("MODO_CLASSIFICACAO_FINAL") == 0 && VerificaTerminalDIF;
}

bool TF_PesagemAbateDetalhe::EcoTraceAtivoTerminalComum()
{
    return EcoTraceAtivo() && Par("MODO_CLASSIFICACAO_FINAL") == 0 && !VerificaTerminalDIF;
}

bool TF_PesagemAbateDetalhe::RecursoRedsoftAtivo(const QString &nomeRecurso)
{
    // The query is shared by all resource names, so it is closed before the new name is bound and
    // again once the answer is taken.
    d->Q_TestaMetodoRedSoft->close();
    d->Q_TestaMetodoRedSoft->paramByName(QStringLiteral("nome_recurso")).setAsString(nomeRecurso);
    d->Q_TestaMetodoRedSoft->open();
    const bool ativo = !d->Q_TestaMetodoRedSoft->isEmpty();
    d->Q_TestaMetodoRedSoft->close();
    return ativo;
}

// Reads the weight back from the stored record, so the band must already be saved. The query is
// left open for EnviarPesoEcoTrace and closed by the next call here.
void TF_PesagemAbateDetalhe::AbrirPesoEcoTrace(int banda, double idCarcaca)
{
    d->Q_AtualizaPesoEcotrace->close();
    d->Q_AtualizaPesoEcotrace->paramByName(QStringLiteral("banda")).setAsInteger(banda);
    d->Q_AtualizaPesoEcotrace->paramByName(QStringLiteral("id_carcaca_pesagem")).setAsFloat(idCarcaca);
    d->Q_AtualizaPesoEcotrace->open();
}

// Expects an open set, since the label is read from its current row. False also means that there
// is no ECOTRACE client.
bool TF_PesagemAbateDetalhe::EnviarPesoEcoTrace(db::DataSet *pesos, int terminalDIF)
{
    if (!d->oLEcoTrace)
        return false;
    d->oLEcoTrace->setIdentificador(identificadorEcoTrace(*pesos));
    if (terminalDIF == 1)
        return d->oLEcoTrace->AtualizaPesoResgateEcotraceMETODO(pesos);
    return d->oLEcoTrace->AtualizaPesoEcotraceMETODO(pesos);
}

using ui::AguardaServico;

void TF_PesagemAbateDetalhe::EnviarPesoRedsoft(const QString &sequencia, const QString &banda, double pesoBanda,
                                               const QDate &dataAbate)
{
    // The notice is tied to this object's lifetime, so it must stay a named local to last through
    // the service call.
    const AguardaServico aguarda(LabelAguardaServico,
                                 QStringLiteral("Aguardando o Redsoft: envio do peso da banda %1...").arg(banda));
    tRedsoftAPI api(&db::Database::byName(NomeDataBase));
    d->Q_AtualizaPesoRedSoft->close();
    d->Q_AtualizaPesoRedSoft->paramByName(QStringLiteral("peso")).setAsFloat(pesoBanda);
    d->Q_AtualizaPesoRedSoft->open();
    // The one-row select exists to give the JSON its "weight" column. The rows are converted
    // before the query closes.
    const nlohmann::ordered_json linhas = ConsultaParaJSON(*d->Q_AtualizaPesoRedSoft);
    d->Q_AtualizaPesoRedSoft->close();
    // Only the first row is dumped, so the body is a single object and not an array.
    const QString corpo = linhas.empty() ? QString() : QString::fromStdString(linhas.front().dump());
    QString retorno;
    api.atualizaPesoCarcaca(sequencia, textoData(dataAbate), banda, corpo, retorno);
}

// Asks Redsoft for the typification, converts its codes to local ids and stores them in
// registro_abate. Both ids come back 0 when the status is not OK.
void TF_PesagemAbateDetalhe::BuscarTipificacaoRedsoftIds(const QString &sequencia, int &idTipificacao,
                                                         int &idQualidade, const QDate &dataAbate)
{
    tRedsoftAPI api(&db::Database::byName(NomeDataBase));
    QString retorno;
    TCarcaca c;
    {
        // The inner block takes the notice down as soon as the service answers, before the
        // database work.
        const AguardaServico aguarda(LabelAguardaServico,
                                     QStringLiteral("Aguardando o Redsoft: tipificação da carcaça..."));
        c = api.buscaTipificacaoCarcaca(sequencia, textoData(dataAbate), QString(), retorno);
    }
    idTipificacao = 0;
    idQualidade = 0;
    if (c.status != QLatin1String("OK"))
        return;
    const TTypificationResponseDTO t = tRedsoftAPI::GetTypificationResponseDTO(retorno);
    // A code with no local match becomes 0, which the update below treats as "keep what is
    // stored".
    const int qualidade = ConverterCodigoRedsoft(QString::number(t.coverage_id), QStringLiteral("QL"));
    const int tipificacao = ConverterCodigoRedsoft(QString::number(t.conformation_id), QStringLiteral("TP"));
    bool ok = false;
    // The sequence arrives as text and must be a whole number: "57" passes, while "57,5" or an
    // empty text stops here before the update.
    const int seq = sequencia.trimmed().toInt(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' não é uma sequência de abate válida").arg(sequencia));
    // By company as well: two companies slaughtering on one day have the same sequences.
    db::Query q(NomeDataBase);
    // Each decode keeps the stored value when the new id is 0: quality 7 writes 7 to both quality
    // columns, quality 0 leaves both alone.
    q.setSql(QStringLiteral(R"(update dravo_pec.registro_abate
   set id_tipificacao_carcaca = decode(:id_tipificacao, 0, id_tipificacao_carcaca, :id_tipificacao),
       id_qualidade = decode(:id_qualidade, 0, id_qualidade, :id_qualidade),
       id_qualidade_b = decode(:id_qualidade, 0, id_qualidade_b, :id_qualidade)
 where data_abate = :data_abate
   and sequencia_abate = :sequencia_abate
   and codigo_empresa = :codigo_empresa)"));
    q.paramByName(QStringLiteral("id_tipificacao")).setAsInteger(tipificacao);
    q.paramByName(QStringLiteral("id_qualidade")).setAsInteger(qualidade);
    // The date is bound as midnight and compared for equality, so a row stored with a time of day
    // would not match.
    q.paramByName(QStringLiteral("data_abate")).setValue(QDateTime(dataAbate, QTime(0, 0)));
    q.paramByName(QStringLiteral("sequencia_abate")).setAsInteger(seq);
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    q.execSQL();
    // Set only after the update has run, so a failure there leaves the caller with zeros.
    idTipificacao = tipificacao;
    idQualidade = qualidade;
}

// Finds the local id behind a Redsoft code, through the finish table for "QL" and the conformation
// table for "TP". No match gives 0, several give the first row, and another type throws.
int TF_PesagemAbateDetalhe::ConverterCodigoRedsoft(const QString &codigo, const QString &tipo)
{
    db::Query q(NomeDataBase);
    if (tipo == QLatin1String("QL"))
        q.setSql(QStringLiteral(R"(select qc.id_qualidade_carcaca id_talvoren
  from dravo_pec.qualidade_carcaca qc, dravo_pec.tb_acabamento ta
 where qc.id_tb_acabamento = ta.id_tb_acabamento
   and ta.codigo = :codigo)"));
    else if (tipo == QLatin1String("TP"))
        q.setSql(QStringLiteral(R"(select tp.id_tipificacao_carcaca id_talvoren
  from dravo_pec.tipificacao_carcaca tp, dravo_pec.tb_conformacao co
 where tp.id_tb_conformacao = co.id_tb_conformacao
   and co.codigo = :codigo)"));
    else
        throw db::DbError(QStringLiteral("Tipo de código Redsoft inválido: %1").arg(tipo));
    q.paramByName(QStringLiteral("codigo")).setAsString(codigo);
    q.open();
    return q.isEmpty() ? 0 : int(q.fieldByName(QStringLiteral("id_talvoren")).asInteger());
}

// Captures what the cancel needs while the lot's data is at hand; CancelarPesoEcoTrace sends it
// later.
void TF_PesagemAbateDetalhe::PrepararCancelamentoPeso(int banda, double sequencia)
{
    auto cds = std::make_shared<CancelamentoPeso>();
    // The form's own date wins when valid; otherwise the list's date is used, if there is a list.
    const QDate data = DataAbateEcoTrace.isValid() || !Lista ? DataAbateEcoTrace : Lista->DataAbate();
    // The order must follow the columns of CancelamentoPeso. The lot id is cut to 40 characters.
    cds->linha = {banda, QDateTime(data, QTime(0, 0)), qint64(sequencia),
                  (Lote(QStringLiteral("Ordem Compra")).toString() + QLatin1Char('-') +
                   Lote(QStringLiteral("Sequência")).toString())
                      .left(40)};
    if (d->CDS_CancelaPeso)
        d->CDS_CancelaPeso->close();
    // Opened before it is stored, because CancelarPesoEcoTrace goes straight to the first row.
    cds->open();
    d->CDS_CancelaPeso = cds;
}

// Does nothing without a client or a prepared record. The record is kept afterwards, so each
// cancel needs its own PrepararCancelamentoPeso first.
void TF_PesagemAbateDetalhe::CancelarPesoEcoTrace()
{
    if (!d->oLEcoTrace || !d->CDS_CancelaPeso)
        return;
    d->CDS_CancelaPeso->first();
    d->oLEcoTrace->setIdentificador(identificadorEcoTrace(*d->CDS_CancelaPeso));
    // A refusal is only logged, so the caller carries on and cannot tell it from a success.
    if (!d->oLEcoTrace->CancelaPesoEcotraceMETODO(d->CDS_CancelaPeso.get()))
        qCWarning(lcPesagem) << "ECOTRACE não confirmou o cancelamento do peso; ver o log de integração";
}

// ---------------------------------------------------------------------------------------
// What the band saves call

void TF_PesagemAbateDetalhe::BuscarTipificacaoRedsoft(int banda)
{
    // Outside the guard, so a database error in this check goes straight to the caller.
    if (!RecursoRedsoftAtivo(QStringLiteral("BUSCA_TIPIFICACAO_CARCACA")))
        return;
    int idTipificacao = 0;
    int idQualidade = 0;
    // The typification is extra data: a service answering nonsense is shown, and the band is
    // weighed without it rather than refused. A database that cannot write now is no fault of
    // the service: the band's save ends with that cause, and the weight waits to be saved again.
    std::exception_ptr bancoIndisponivel;
    // The guard would show the unavailable-database error and end it there, so that error is
    // carried out in bancoIndisponivel and rethrown below. Its catch has to come before the
    // general one, which would turn it into an integration message.
    ui::guard([&] {
        try {
            BuscarTipificacaoRedsoftIds(rtl::FloatToStr(C("Rastreabilidade").asFloat()), idTipificacao, idQualidade,
                                        DataAbateEcoTrace);
        } catch (const db::DbIndisponivel &) {
            idTipificacao = idQualidade = 0;
            bancoIndisponivel = std::current_exception();
        } catch (const std::exception &e) {
            idTipificacao = idQualidade = 0;
            throw EIntegracao(QStringLiteral("Tipificação da carcaça não obtida do Redsoft; a pesagem segue sem ela.\r") +
                              TextoExcecao(e));
        }
    });
    if (bancoIndisponivel)
        std::rethrow_exception(bancoIndisponivel);
    // Outside edit mode the fields are left alone, though registro_abate has already been updated
    // by then.
    if (!Editando())
        return;
    // The lists are not bound to the record: the choice moves with the field, or the save's
    // own copy from the lists would put the old one back.
    auto aplica = [this](int id, QComboBox *lista, const char *campo) {
        // The list and the field change together or not at all: an id of 0, or one the list does
        // not offer, leaves the operator's choice in place.
        const int i = indiceDoId(lista, id);
        if (id <= 0 || i < 0)
            return;
        lista->setCurrentIndex(i);
        C(campo).setAsInteger(id);
    };
    aplica(idTipificacao, DBLookupComboBox5, "ID_TIPIFICACAO_CARCACA");
    aplica(idQualidade, DBLookupComboBox3, "ID_QUALIDADE_CARCACA");
    if (banda == 2) {
        // The second band's quality list is looked up by name and may be absent; the main quality
        // list then decides whether the id is accepted.
        auto *qualidadeB = findChild<QComboBox *>(QStringLiteral("cmbQualidadeB"));
        aplica(idQualidade, qualidadeB ? qualidadeB : DBLookupComboBox3, "ID_QUALIDADE_CARCACA_B");
    }
}

// Each service has its own guard, so an ECOTRACE error cannot skip the Redsoft send.
void TF_PesagemAbateDetalhe::EnviarPesoServicos(int banda, double pesoBanda, double sequenciaAbate, double idCarcaca)
{
    // The band is stored: a failing call is shown and the other service and the scale go on.
    ui::guard([&] {
        if (EcoTraceAtivoTerminalDIF() || EcoTraceAtivoTerminalComum()) {
            AbrirPesoEcoTrace(banda, idCarcaca);
            // The terminal parameter, not the two checks above, picks between the rescue call and
            // the common one.
            EnviarPesoEcoTrace(d->Q_AtualizaPesoEcotrace, d->parametroPeriferico.terminalDIF);
        }
    });
    ui::guard([&] {
        // The resource check runs inside the guard too, so a failing query is shown like a failing
        // service.
        if (RecursoRedsoftAtivo(QStringLiteral("ATUALIZA_PESO_CARCACA")))
            EnviarPesoRedsoft(rtl::FloatToStr(sequenciaAbate), QString::number(banda), pesoBanda, DataAbateEcoTrace);
    });
}
