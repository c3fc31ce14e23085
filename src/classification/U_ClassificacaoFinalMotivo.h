#pragma once
// Unit U_ClassificacaoFinalMotivo: the operator ticks why a carcass addressed to a chamber of a
// higher destination is downgraded; each ticked motive that disqualifies for the destination
// goes to the anomaly history of every carcass band stored at the address and of the carcass
// being saved. The dialog only reads (it runs before the save's transaction, so no operator
// keeps the database locked); GravaMotivos writes the rows inside that transaction.

#include <QDate>
#include <QDialog>
#include <QVariant>

class QListWidget;
class QToolButton;

// One anomaly history row a motive gives.
struct TLinhaMotivo {
    QVariant registro;
    QString banda;
    QString motivo;
};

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
    // Result: the ticked motives give some history row (vMotivos, to pass to GravaMotivos).
    bool vOK = false;
    QStringList vMotivos;

    // The rows `motivos` give for the carcass (record, band) going to `endereco` and for every
    // band stored there on that day: each motive that disqualifies for `siglaDestino` and is
    // not in the history yet. LinhasMotivos only reads; GravaMotivos inserts them and returns
    // how many.
    static QList<TLinhaMotivo> LinhasMotivos(const QDate &dataAbate, const QVariant &endereco, const QVariant &registro,
                                            const QString &banda, const QString &siglaDestino, const QStringList &motivos);
    static int GravaMotivos(const QDate &dataAbate, const QVariant &endereco, const QVariant &registro,
                            const QString &banda, const QString &siglaDestino, const QStringList &motivos);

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
