// The carcass labels of the weighing form: the label printer it owns, the carcass label of a
// saved band, the simultaneous traced labels of a badge, and the GRF graphics of the station's
// two label layouts.
//
// The band saves call these after the band's commit: no write transaction is open while a
// printer is waited on, and a failed print is shown to the operator while the band stays
// saved. The label printer marks slaughter records printed only once a label went out.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_ImpressaoEtiquetaInternaGRF.h"
#include "labels/U_PortaImpressao.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <utility>

namespace {

// Key of the scratch IN-list that holds the station's label layouts while the form is open.
constexpr int CHAVE_LAYOUTS_GRF = 33;

} // namespace

void TF_PesagemAbateDetalhe::CriarObjetosPesagem()
{
    d->vImpressaoEtq = std::make_unique<TImprimeEtqClass>(NomeDataBase);
    d->Q_GRF = new db::Query(NomeDataBase, this);
    d->Q_GRF->setObjectName(QStringLiteral("Q_GRF"));
    d->Q_GRF->setSql(QStringLiteral(R"(SELECT EXG.ID_PACOTE_GRF
  FROM DRAVO_VEN.LAYOUT_EXP_GRF EXG
  JOIN DRAVO_PCP.PACOTE_GRF P ON P.ID_PACOTE_GRF = EXG.ID_PACOTE_GRF
 WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 33))"));
    CriarClientesServicos();
}

// ---------------------------------------------------------------------------------------
// Carcass label of a band

void TF_PesagemAbateDetalhe::ImprimirEtiquetaCarcaca(double idCarcaca, int banda)
{
    if (!d->vImpressaoEtq)
        throw EEtiqueta(QStringLiteral("A impressora de etiquetas da pesagem não foi criada."));
    TEtiqueta etq;
    etq.numeroCaixa = QStringLiteral("ISENTO");
    etq.idCarcacaPesagem = idCarcaca;
    etq.dataAbate = rtl::toDays(Lista ? Lista->DataAbate() : QDate());
    etq.idLayoutImpressao = Par("ID_LAYOUT_ETQ_ABATE");
    etq.idLayoutImpressaoSecundaria = 0;
    etq.portaImpressora = ParS("PORTA_IMPRESSAO_ETQ_ABATE");
    etq.banda = banda;
    etq.qtdEtiquetas = 1;
    etq.imprimeTesteira = true;
    etq.usaSpoolImpressora = false;
    etq.geraLoteEntrada = false;
    etq.validaTesteira = false;
    etq.atualizaPrateleira = false;
    etq.dataBaseName = NomeDataBase;
    // The printer reports its own failures (dialogs, or an exception from the final send).
    d->vImpressaoEtq->imprimirEtiqueta(etq);
}

// ---------------------------------------------------------------------------------------
// Simultaneous traced labels

void TF_PesagemAbateDetalhe::ImprimirEtiquetasCracha(const QString &cracha)
{
    if (!d->vImpressaoEtq)
        throw EEtiqueta(QStringLiteral("A impressora de etiquetas da pesagem não foi criada."));
    d->vImpressaoEtq->imprimirEtiquetas(cracha, false, 0, QString(), 0);
}

void TF_PesagemAbateDetalhe::imprimirEtiquetaClassificacaoFinal(double idCarcaca)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT CRACHA FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM"));
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcaca);
    q.open();
    if (q.isEmpty() || q.field(0).asString().isEmpty())
        return;
    const QString cracha = q.field(0).asString();
    ConfigurarImpressaoSimultanea();
    // A configuration stopped by a warning prints nothing: its ports or pieces are not set.
    if (d->vImpressaoEtqPronta)
        ImprimirEtiquetasCracha(cracha);
}

void TF_PesagemAbateDetalhe::MostrarPortasImpressaoSimultanea()
{
    const std::pair<QComboBox *, QString> caixas[] = {{CbImpressora1, d->parametroPeriferico.portaImpressora1},
                                                      {CbImpressora2, d->parametroPeriferico.portaImpressora2}};
    for (const auto &[caixa, porta] : caixas) {
        // Filled once; the configuration follows when the form is shown.
        const QSignalBlocker calado(caixa);
        caixa->clear();
        caixa->addItems(PortasImpressao());
        EscolhePortaGravada(caixa, porta);
    }
    PanelImpressaoSimultanea->setVisible(true);
}

void TF_PesagemAbateDetalhe::ConfigurarImpressaoSimultanea()
{
    d->vImpressaoEtqPronta = false;
    if (!ImprimirEtiquetaRastreadaSimultanea() || !d->vImpressaoEtq)
        return;
    TImprimeEtqClass &etq = *d->vImpressaoEtq;
    const db::Field &layout = d->Q_Parametro->fieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"));
    etq.ExecLayoutImpressaoDataUtilizacao = true;
    etq.ExecRegistraImpressao = true;
    etq.IDLayout = int(layout.asInteger());
    etq.DataAbate = rtl::toDays(Lote(QStringLiteral("DATA_ABATE")).toDateTime());
    etq.QtdeEtiqueta = 1;
    etq.Config[0].Porta = CbImpressora1->currentText();
    etq.Config[1].Porta = CbImpressora2->currentText();
    const QString semPorta = QStringLiteral("Atenção! Porta Impressora#%1 não informada nos parâmetros da Estação de Trabalho ");
    if (d->parametroPeriferico.portaImpressora1.isEmpty()) {
        ui::Dialogs::messageDlg(semPorta.arg(1) + Estacao(), ui::DialogType::Warning, ui::Button::OK);
        return;
    }
    if (d->parametroPeriferico.portaImpressora2.isEmpty()) {
        ui::Dialogs::messageDlg(semPorta.arg(2) + Estacao(), ui::DialogType::Warning, ui::Button::OK);
        return;
    }
    if (layout.isNull()) {
        ui::Dialogs::messageDlg(QStringLiteral("É necessário informar o layout de etiqueta na aba \"Classificação Final\" "
                                               "no programa \"Parâmetros Compra de Gado\" !"),
                                ui::DialogType::Warning, ui::Button::OK);
        return;
    }
    // The message names the layout that was read.
    if (Par("LAYOUT_ATIVO") == 0) {
        ui::Dialogs::messageDlg(QStringLiteral("O Layout (") + rtl::FloatToStr(layout.asFloat()) +
                                    QStringLiteral(") parametrizado na aba \"Classificação Final\" no programa "
                                                   "\"Parâmetros Compra de Gado\", está \"Inativo\" "),
                                ui::DialogType::Warning, ui::Button::OK);
        return;
    }
    etq.ImpressaoSimultanea = Par("UTILIZA_ETIQUETAS_SIMULTANEAS") == 1;
    DefinePecasImpressoras(etq.Config, etq.ImpressaoSimultanea, [this](const char *p) { return Par(p) > 0; });
    d->vImpressaoEtqPronta = true;
}

// ---------------------------------------------------------------------------------------
// GRF graphics of the station's label layouts

void TF_PesagemAbateDetalhe::AbrirPacotesGRF()
{
    ExcluiClausulaIn(CHAVE_LAYOUTS_GRF, NomeDataBase);
    if (d->Q_Parametro->active() && !d->Q_Parametro->isEmpty()) {
        for (const char *coluna : {"ID_LAYOUT_ETQ_ABATE", "LAYOUT_ETIQUETA_CLASSIFICACAO"}) {
            const db::Field &f = d->Q_Parametro->fieldByName(QString::fromUtf8(coluna));
            if (!f.isNull())
                InsereClausulaIn(CHAVE_LAYOUTS_GRF, f.asFloat(), NomeDataBase);
        }
    }
    if (d->Q_GRF) {
        d->Q_GRF->close();
        d->Q_GRF->open();
    }
}

void TF_PesagemAbateDetalhe::btnCarregarGRFClick()
{
    auto layout = [this](const char *coluna) {
        if (!d->Q_Parametro->active() || d->Q_Parametro->isEmpty())
            return QVariant();
        const db::Field &f = d->Q_Parametro->fieldByName(QString::fromUtf8(coluna));
        return f.isNull() ? QVariant() : QVariant(f.asFloat());
    };
    CarregarGRF(layout("ID_LAYOUT_ETQ_ABATE"), layout("LAYOUT_ETIQUETA_CLASSIFICACAO"));
}
