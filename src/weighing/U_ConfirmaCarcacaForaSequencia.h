#pragma once
// The confirmation of a carcass whose slaughter sequence is not the one expected: the operator
// either corrects the order at the classification station or confirms, ticking that the
// sequence shown is right, and weighs it.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TF_ConfirmaCarcacaForaSequencia : public QDialog {
    Q_OBJECT
public:
    explicit TF_ConfirmaCarcacaForaSequencia(QWidget *owner = nullptr);

    QString carcacaEsperada;
    QString carcacaNaBalanca;
    bool pesarForaDeSequencia = false;

    QLabel *lblCarcacaEsperada;
    QLabel *lblCarcacaNaBalanca;
    QCheckBox *chkCiente;
    QPushButton *btnCorrigir;
    QPushButton *btnProsseguir;

protected:
    void showEvent(QShowEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void AtualizaProsseguir();
};
