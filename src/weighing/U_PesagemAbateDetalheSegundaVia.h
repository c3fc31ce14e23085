#pragma once
// Second copy of a carcass label: the operator types the slaughter sequence of an animal
// weighed on the day, sees its weighing and confirms; the label goes to the traced label
// printer or to the production-label generator.

#include "framework/C_Filter5.h"
#include "labels/U_GeraEtiquetaProducao.h"

#include <QDate>
#include <QPointer>
#include <QVariant>

class QLabel;
class QLineEdit;
class TF_PesagemAbateDetalhe;

namespace db {
class Query;
}

class TF_PesagemAbateDetalheSegundaVia : public TFilter5 {
    Q_OBJECT
public:
    TF_PesagemAbateDetalheSegundaVia(TF_PesagemAbateDetalhe *pesagem, QWidget *parent = nullptr);

    TF_PesagemAbateDetalhe *Pesagem;
    QVariant codigoEmpresa;
    QDate dataAbate;
    TEtiqueta etq;
    QPointer<TGeraEtiquetaTesteira> gera_etiqueta;

    QLineEdit *edtEtiqueta; // "Sequência Abate"
    QLabel *lblOrdemCompra, *lblPecuarista, *lblSequenciaLote, *lblPeso, *lblGenero, *lblTipificacao,
        *lblQualidade, *lblDestino;
    db::Query *Q_Etiqueta;

    void BuscarCarcacaSegundaVia();
    void LimparDadosSegundaVia();
    void SpeedButton2Click(bool exigeOK = true); // "<F5> &OK"; F8 prints without the enabled test
    void SpeedButton1Click();                    // "<F4> &Cancel"

protected:
    void showEvent(QShowEvent *e) override;
};
