// Unit U_MensagemPadrao: the large always-on-top message the operator at the scale cannot
// miss, and the balance of a traced received item for the label generator.
#pragma once

#include "platform/io/Sound.h"

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget *parent = nullptr);

    QString PlayerErro; // the error sound, as the system names it
    QWidget *pnlMsg;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnSim;
    QPushButton *btnNao;
    bool DisparaSomErro = false;

    // What the last show did about the sound (none: no sound was asked for).
    std::optional<io::SoundResult> SomTocado;

protected:
    void showEvent(QShowEvent *e) override;
};

// Shows `texto` (trimmed) in the large message dialog and waits until it is closed.
void MostraMensagemPadrao(const QString &texto, int tamanhoFonte, bool tocarSom);

struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    double dataRecebimento = 0; // days since 1899-12-30
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

TRastreioOrigem BuscaRastreioOrigem(double idRecepcaoItemRastreado);
