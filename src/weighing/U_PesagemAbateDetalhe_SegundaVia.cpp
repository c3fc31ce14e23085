/*
 * Looks up a carcass already weighed by its slaughter sequence, shows its details and prints its
 * label again. The weighing form fills in company and slaughter date, then runs the dialog
 * modally. A lookup fills the labels and enables OK, and prepares the label record `etq` unless
 * the form is in simultaneous tracked printing. Confirming takes focus off the edit, closes the
 * dialog and prints by one of two routes, from the row still held in `Q_Etiqueta` or from `etq`. A
 * failed lookup, like each showing of the dialog, resets labels, record and edit together.
 */
#include "U_PesagemAbateDetalheSegundaVia.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"
#include "U_PesagemAbateDetalhe.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// No status or progress bar, no production features; one label or none.
void preparaEtiqueta(TEtiqueta &e, bool imprime)
{
    e.BarraStatus = nullptr;
    e.BarraProgressao = nullptr;
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.atualizaPrateleira = false;
    e.imprimeTesteira = imprime;
    // The count follows the flag, so the two cannot disagree: true gives 1 label, false gives 0.
    e.qtdEtiquetas = imprime ? 1 : 0;
}

} // namespace

// `pesagem` is kept as a plain pointer and asked for the print mode and parameters later, so it
// must outlive the dialog.
TF_PesagemAbateDetalheSegundaVia::TF_PesagemAbateDetalheSegundaVia(TF_PesagemAbateDetalhe *pesagem, QWidget *parent)
    : TFilter5(parent), Pesagem(pesagem)
{
    setObjectName(QStringLiteral("F_PesagemAbateDetalheSegundaVia"));
    setWindowTitle(QStringLiteral("Informe a Sequencia de abate para a Impressão da Segunda Via"));
    SpeedButton2->setText(QStringLiteral("<F5> &OK"));
    SpeedButton1->setText(QStringLiteral("<F4> &Cancel"));
    auto *raiz = new QVBoxLayout(Client);
    auto *topo = new QFormLayout;
    edtEtiqueta = new QLineEdit(Client);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    topo->addRow(QStringLiteral("Sequência Abate"), edtEtiqueta);
    raiz->addLayout(topo);
    auto *grupo = new QGroupBox(QStringLiteral("Detalhes da Pesagem"), Client);
    auto *det = new QFormLayout(grupo);
    auto rotulo = [&](const char *nome, const QString &titulo) {
        auto *l = new QLabel(grupo);
        l->setObjectName(QLatin1String(nome));
        det->addRow(titulo, l);
        return l;
    };
    lblOrdemCompra = rotulo("lblOrdemCompra", QStringLiteral("Ordem Compra"));
    lblPecuarista = rotulo("lblPecuarista", QStringLiteral("Pecuarista"));
    lblSequenciaLote = rotulo("lblSequenciaLote", QStringLiteral("Sequência do Lote"));
    lblPeso = rotulo("lblPeso", QStringLiteral("Peso"));
    lblGenero = rotulo("lblGenero", QStringLiteral("Gênero"));
    lblTipificacao = rotulo("lblTipificacao", QStringLiteral("Tipificação"));
    lblQualidade = rotulo("lblQualidade", QStringLiteral("Qualidade"));
    lblDestino = rotulo("lblDestino", QStringLiteral("Destino"));
    raiz->addWidget(grupo);

    Q_Etiqueta = new db::Query(NomeDataBase, this);
    Q_Etiqueta->setObjectName(QStringLiteral("Q_Etiqueta"));
    // Only weighed records can match, because REGISTRO_ABATE is joined by its carcass id. The
    // producer is a left join, so an order without one is still found; the other joins are inner,
    // and a carcass lacking one of those codes gives no row. The weight is the sum of both bands.
    Q_Etiqueta->setSql(QStringLiteral(R"(SELECT lo.sequencia, (cp.peso1 + cp.peso2) peso, oc.id_ordem_compra_gado, p.nome,
       c.descricao classificacao_pesagem, e.descricao especie_gado, t.descricao tipificacao_gado,
       q.descricao qualidade_carcaca, tc.descricao tipificacao_carcaca, cp.id_carcaca_pesagem
  FROM DRAVO_PEC.CARCACA_PESAGEM cp
  JOIN DRAVO_PEC.LOTE_ABATE lo ON lo.id_lote_abate = cp.id_lote_abate
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO oc ON oc.id_ordem_compra_gado = lo.id_ordem_compra_gado
  LEFT JOIN DRAVO_VEN.ENTIDADE p ON p.id_entidade = oc.id_entidade_pecuarista
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM c ON c.id_classificacao_pesagem = cp.id_classificacao_pesagem
  JOIN DRAVO_PEC.ESPECIE_GADO e ON e.id_especie_gado = cp.id_especie_gado
  JOIN DRAVO_PEC.TIPIFICACAO_GADO t ON t.id_tipificacao_gado = cp.id_tipificacao_gado
  JOIN DRAVO_PEC.TIPIFICACAO_CARCACA tc ON tc.id_tipificacao_carcaca = cp.id_tipificacao_carcaca
  JOIN DRAVO_PEC.QUALIDADE_CARCACA q ON q.id_qualidade_carcaca = cp.id_qualidade_carcaca
  JOIN DRAVO_PEC.REGISTRO_ABATE r ON r.id_carcaca_pesagem = cp.id_carcaca_pesagem
 WHERE r.data_abate = :data_abate
   AND r.codigo_empresa = :codigo_empresa
   AND r.sequencia_abate = :sequencia_abate)"));

    // OK, cancel and their keys are this dialog's own.
    disconnect(SpeedButton2, &QToolButton::clicked, this, nullptr);
    disconnect(SpeedButton1, &QToolButton::clicked, this, nullptr);
    // The lambda keeps `exigeOK` at its default. Connected directly, the button's checked flag
    // would arrive as that argument.
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_PesagemAbateDetalheSegundaVia::SpeedButton1Click);
    auto atalho = [this](const QKeySequence &tecla, auto acao) {
        auto *a = new QAction(this);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        ui::connectGuarded(a, &QAction::triggered, this, acao);
    };
    // F5 obeys the button: nothing happens until a lookup has enabled OK.
    atalho(QKeySequence(Qt::Key_F5), [this] {
        if (SpeedButton2->isEnabled())
            SpeedButton2Click();
    });
    // F8 skips the enabled test, so a number just typed can be looked up and printed with one key.
    atalho(QKeySequence(Qt::Key_F8), [this] { SpeedButton2Click(false); });
    atalho(QKeySequence(Qt::Key_F4), [this] { SpeedButton1Click(); });
    ui::connectGuarded(edtEtiqueta, &QLineEdit::returnPressed, this, &TF_PesagemAbateDetalheSegundaVia::BuscarCarcacaSegundaVia);
    // Empty text is ignored, so leaving the edit after a reset starts no new lookup.
    Foco->setExit(edtEtiqueta, [this](QWidget *) {
        if (!edtEtiqueta->text().trimmed().isEmpty())
            BuscarCarcacaSegundaVia();
    });
}

void TF_PesagemAbateDetalheSegundaVia::showEvent(QShowEvent *e)
{
    TFilter5::showEvent(e);
    ui::guard([this] {
        LimparDadosSegundaVia();
        SpeedButton2->setEnabled(false);
    });
}

// Reached by Enter and by leaving the edit. It ends either with the labels filled and OK enabled,
// or with everything reset and OK disabled; empty text changes nothing.
void TF_PesagemAbateDetalheSegundaVia::BuscarCarcacaSegundaVia()
{
    const QString texto = edtEtiqueta->text().trimmed();
    if (texto.isEmpty())
        return;
    bool numero = false;
    // The whole text must be a number: "120" passes, "12a" sets `numero` to false.
    const qint64 sequencia = texto.toLongLong(&numero);
    if (!numero) {
        LimparDadosSegundaVia();
        SpeedButton2->setEnabled(false);
        // `texto` is a copy taken before the reset cleared the edit, so the message can still
        // quote what was typed.
        throw db::DbError(QStringLiteral("Sequência de abate inválida: \"%1\". Informe somente números.").arg(texto));
    }
    Q_Etiqueta->close();
    Q_Etiqueta->paramByName(QStringLiteral("SEQUENCIA_ABATE")).setAsInteger(sequencia);
    Q_Etiqueta->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(codigoEmpresa);
    Q_Etiqueta->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    Q_Etiqueta->open();
    if (Q_Etiqueta->isEmpty()) {
        ui::Dialogs::messageDlg(QStringLiteral("Sequencia de Abate não Encontrada!"), ui::DialogType::Warning, ui::Button::OK);
        LimparDadosSegundaVia();
        SpeedButton2->setEnabled(false);
        etq.imprimeTesteira = false;
        return;
    }
    auto campo = [this](const char *c) { return Q_Etiqueta->fieldByName(QString::fromUtf8(c)); };
    lblOrdemCompra->setText(campo("ID_ORDEM_COMPRA_GADO").asString());
    lblPecuarista->setText(campo("NOME").asString());
    // Zero padded to four digits: sequence 7 shows as 0007.
    lblSequenciaLote->setText(rtl::FormatFloat(QStringLiteral("0000"), campo("SEQUENCIA").asFloat()));
    lblPeso->setText(rtl::FormatFloat(QStringLiteral("0.000"), campo("PESO").asFloat()));
    lblGenero->setText(campo("ESPECIE_GADO").asString());
    lblTipificacao->setText(campo("TIPIFICACAO_CARCACA").asString());
    lblQualidade->setText(campo("QUALIDADE_CARCACA").asString());
    lblDestino->setText(campo("TIPIFICACAO_GADO").asString());
    SpeedButton2->setEnabled(true);
    // `etq` is filled only for the plain label. In the simultaneous tracked mode printing needs
    // just the carcass id, which `SpeedButton2Click` reads from the query.
    if (!Pesagem->ImprimirEtiquetaRastreadaSimultanea()) {
        preparaEtiqueta(etq, true);
        etq.numeroCaixa = QStringLiteral("ISENTO");
        etq.idCarcacaPesagem = campo("ID_CARCACA_PESAGEM").value();
        etq.dataAbate = QVariant(dataAbate.startOfDay());
        etq.idLayoutImpressao = db::Field::variantToFloat(Pesagem->CampoParametro(QStringLiteral("ID_LAYOUT_ETQ_ABATE")).value());
        etq.portaImpressora = Pesagem->CampoParametro(QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE")).asString();
    }
}

// Brings the dialog to its empty state. The label record is reset with the labels, so data of an
// earlier carcass cannot remain in it for a later print.
void TF_PesagemAbateDetalheSegundaVia::LimparDadosSegundaVia()
{
    for (QLabel *l : {lblOrdemCompra, lblPecuarista, lblSequenciaLote, lblGenero, lblTipificacao, lblQualidade, lblDestino})
        l->clear();
    lblPeso->setText(QStringLiteral("0.0"));
    preparaEtiqueta(etq, false);
    etq.numeroCaixa.clear();
    etq.idCarcacaPesagem = 0;
    etq.dataAbate = QVariant(QDate(1800, 1, 1).startOfDay());
    etq.idLayoutImpressao = 0;
    etq.portaImpressora.clear();
    edtEtiqueta->clear();
}

void TF_PesagemAbateDetalheSegundaVia::SpeedButton2Click(bool exigeOK)
{
    if (exigeOK && !SpeedButton2->isEnabled())
        return;
    // Leaving the edit looks the carcass up again.
    Foco->removeFocus();
    // Accepting hides the dialog but does not destroy it, so the query and `etq` can still be used
    // for printing below.
    accept();
    // F8 can get here with nothing found; the dialog then closes without a label.
    if (!Q_Etiqueta->active() || Q_Etiqueta->isEmpty())
        return;
    if (Pesagem->ImprimirEtiquetaRastreadaSimultanea())
        Pesagem->imprimirEtiquetaClassificacaoFinal(Q_Etiqueta->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat());
    else
        gera_etiqueta = TGeraEtiquetaTesteira::CriarEtq(etq, false);
}

void TF_PesagemAbateDetalheSegundaVia::SpeedButton1Click()
{
    Foco->removeFocus();
    reject();
    LimparDadosSegundaVia();
    close();
}

// ---------------------------------------------------------------------------------------
// "<F11> Segunda &Via" of the weighing form

void TF_PesagemAbateDetalhe::SegundaVia()
{
    if (!B_SegundaVia->isVisible())
        return;
    TF_PesagemAbateDetalheSegundaVia dialogo(this, this);
    // Both values are bound by the lookup, so they must be set before `exec` lets the user type.
    dialogo.codigoEmpresa = Empresa();
    dialogo.dataAbate = Lista->DataAbate();
    dialogo.exec();
}
