/*
 * Runs the label unit's GRF package and send dialogs on the classification library's connection,
 * whose name the constructors pass to the base classes. The overrides supply this station's port
 * chooser and send dialog.
 */
#include "U_ImpressaoGRF7.h"
#include "U_DRAVO7.h"
#include "U_Global_Library.h"
#include "U_PortaImpressao7.h"

#include "platform/db/Field.h"

#include <memory>

TF_ImpressaoGRF7::TF_ImpressaoGRF7(QWidget *parent) : TF_ImpressaoEtiquetaInternaGRF(NomeDBXConnection, parent)
{
    setObjectName(QStringLiteral("F_ImpressaoGRF7"));
    setWindowTitle(QStringLiteral("Impressão Etiquetas GRF"));
}

void TF_ImpressaoGRF7::btnPortaClick()
{
    TF_PortaImpressao7 porta(this);
    porta.exec();
}

TF_ImpressaoEtiquetaInternaGRF_Enviar *TF_ImpressaoGRF7::NovoEnvio() { return new TF_ImpressaoGRF7_Enviar(this); }

TF_ImpressaoGRF7_Enviar::TF_ImpressaoGRF7_Enviar(QWidget *parent)
    : TF_ImpressaoEtiquetaInternaGRF_Enviar(NomeDBXConnection, parent)
{
    setObjectName(QStringLiteral("F_ImpressaoGRF7_Enviar"));
}

void CarregarGRF7(QWidget *dono, const QVariant &layout)
{
    // Cleared first so that an earlier layout does not stay in the selection. A null layout
    // therefore leaves it empty.
    LimpaClausulaIn(99);
    if (!layout.isNull() && layout.isValid())
        GravaClausulaIn(99, db::Field::variantToFloat(layout));
    auto dialogo = std::make_unique<TF_ImpressaoGRF7>(dono);
    F_ImpressaoEtiquetaInternaGRF = dialogo.get();
    dialogo->exec();
}
