#pragma once
// Unit U_ClassificacaoFinalMotivo: the operator ticks why a carcass addressed to a chamber of a
// higher destination is downgraded; each ticked motive that disqualifies for the destination
// goes to the anomaly history of every carcass band stored at the address and of the carcass
// being saved. Its queries run on the library's connection, inside the save's transaction.

#include <QDate>
#include <QDialog>
#include <QVariant>

class QListWidget;
class QToolButton;

class TF_ClassificacaoFinalMotivo : public QDialog {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalMotivo(QWidget *parent = nullptr);

    // Set by the caller.
    double vPrioridade = 0;
    QString vSiglaDestino;
    // The save the motives belong to: slaughter date, address, record and band of the carcass,
    // and the code of the chamber's lowest destination (for the question of step 5).
    QDate vDataAbate;
    QVariant vEndereco;
    QVariant vRegistro;
    QString vBanda;
    QString vSiglaDestinoCamara;
    // Result: some motive was recorded.
    bool vOK = false;

    // The check list of motives: codes while closed, descriptions while open.
    QListWidget *dblkDesclassificacao;
    QToolButton *btnOk, *B_Sair;

    void FormShow();
    void dblkDesclassificacaoPropertiesInitPopup();
    void dblkDesclassificacaoPropertiesCloseUp();
    void btnOkClick();
    void B_SairClick();
    bool listaAberta() const { return m_aberta; }

    // Unattended runs and tests (see ui::Dialogs): one input request per press of "&Ok"; its
    // value is the comma-separated codes to tick (unchanged: the ticks as they are), Cancel
    // cancels. A repeated request left without a value cancels, so no run loops.
    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_siglas, m_descricoes;
    bool m_aberta = false;
    bool m_concluido = false;
    void conclui(bool ok);
    QStringList marcados() const;
    void trocaTextos(const QStringList &textos);
};
