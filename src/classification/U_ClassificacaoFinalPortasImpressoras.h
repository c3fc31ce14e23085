#pragma once
// Unit U_ClassificacaoFinalPortasImpressoras: which of the two label printers prints the last
// label again, both or one of them; the same choice the second-copy dialog offers.

#include "C_Single_Form7.h"

#include <QGroupBox>
#include <functional>

class QComboBox;
class QRadioButton;

// The "Imprimir" group: "Ambas as Portas" or "Porta" with one port of the list.
class TGrupoImprimir : public QGroupBox {
    Q_OBJECT
public:
    explicit TGrupoImprimir(QWidget *parent = nullptr);

    QRadioButton *rdbTodas;
    QRadioButton *rdbPorta;
    QComboBox *cmbPortas;

    void rdbTodasClick();
    void rdbPortaClick();
    // The chosen port; empty for both.
    QString Porta() const;
    // Lets an unattended run choose: an empty text chooses both, a port of the list that port.
    // False when the port is not in the list.
    bool Escolhe(const QString &porta);
};

class TF_ClassificacaoFinalPortasImpressoras : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalPortasImpressoras(QWidget *parent = nullptr);

    TGrupoImprimir *GroupBox1;
    QRadioButton *rdbTodas;
    QRadioButton *rdbPorta;
    QComboBox *cmbPortas;
    QToolButton *B_Imprime;

    void B_ImprimeClick();
    bool FormKeyPress(QKeyEvent *e) override;
    // Unattended runs and tests (see ui::Dialogs): one input request whose value is the port
    // to print on (empty: both); Cancel cancels.
    int exec() override;
};

// Runs `dialogo` without a window (ui::Dialogs answers): one input request per press of its
// confirming action, offering valor() and handing the answer to aplica(); Cancel, or a request
// repeated and left unchanged, rejects. The dialog's result.
int ExecSemJanela7(QDialog &dialogo, const QString &texto, const std::function<QString()> &valor,
                   const std::function<bool(const QString &)> &aplica, const std::function<void()> &confirma);
