#pragma once
// "Informe a Quantidade de Cabeças": how many of the last heads the romaneio reprint prints.
// However the dialog closes, the number goes to the weighing form.

#include "platform/ui/Guard.h"

#include <QDialog>

class QToolButton;
class TNumEdit;
class TF_PesagemAbateDetalhe;

class TF_PesagemAbateDetalheParametro : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_PesagemAbateDetalheParametro(TF_PesagemAbateDetalhe *pesagem, QWidget *parent = nullptr);

    TF_PesagemAbateDetalhe *Pesagem;
    TNumEdit *NumEdit1;
    QToolButton *B_Sair; // "Sair"

    // Without a window (tests, unattended runs) the number is asked through the dialogs
    // service; the answer, or the number as it stands, goes to the form all the same.
    int exec() override;
    void done(int r) override;
};
