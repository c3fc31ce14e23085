#pragma once
// Unit U_ImpressaoGRF7: the classification station's GRF upload. The weighing station's package
// and send dialogs on this library's connection, with this station's port chooser.

#include "labels/U_ImpressaoEtiquetaInternaGRF.h"

class TF_ImpressaoGRF7 : public TF_ImpressaoEtiquetaInternaGRF {
    Q_OBJECT
public:
    explicit TF_ImpressaoGRF7(QWidget *parent = nullptr);

    void btnPortaClick() override;

protected:
    TF_ImpressaoEtiquetaInternaGRF_Enviar *NovoEnvio() override;
};

class TF_ImpressaoGRF7_Enviar : public TF_ImpressaoEtiquetaInternaGRF_Enviar {
    Q_OBJECT
public:
    explicit TF_ImpressaoGRF7_Enviar(QWidget *parent = nullptr);
};

// "Carregar GRF" of the classification form: the package dialog for the packages of the
// station's label layout (`layout`), shown modally (owned by `dono`) and freed.
void CarregarGRF7(QWidget *dono, const QVariant &layout);
