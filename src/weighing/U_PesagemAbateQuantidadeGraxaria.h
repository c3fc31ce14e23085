#pragma once
// Rendering-plant entry of the weighing form: the head-count editor of the lot row (without
// traceability) and the badge dialog that creates one rendering-plant carcass per animal
// (with traceability).

#include "framework/C_DetailGrid5.h"

#include <QDate>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TF_PesagemAbateDetalhe;

namespace db {
class Query;
}
namespace io {
class DataPacket;
class SerialPort;
}

// "Quantidade Graxaria": male and female heads sent to rendering and their species, in the
// lot row of the lot list.
class TF_PesagemAbateQuantidadeGraxaria : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_PesagemAbateQuantidadeGraxaria(QWidget *parent = nullptr);

    QLineEdit *edtQuantidadeMacho, *edtQuantidadeFemea;
    QLineEdit *edtEspecieMacho, *edtEspecieFemea;
    QLabel *lblDescEspecieMacho, *lblDescEspecieFemea;
    QToolButton *btnEspecieMacho, *btnEspecieFemea;

    // Edits the current row of `lote` (the lot list's record set).
    void Editar(db::Query *lote);
    void btnEspecieMachoClick();
    void btnEspecieFemeaClick();
    void edtEspecieMachoExit();
    void edtEspecieFemeaExit();

private:
    void PesquisarEspecie(bool macho);
    void LerEspecie(bool macho);
    void CarregarCampos();
    void GravarCampos();
};

// "Graxaria": badge reading and the rendering-plant carcass of each badge.
class TF_PesagemAbateDetalheGraxaria : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    TF_PesagemAbateDetalheGraxaria(TF_PesagemAbateDetalhe *pesagem, QWidget *parent = nullptr);
    ~TF_PesagemAbateDetalheGraxaria() override;

    TF_PesagemAbateDetalhe *Pesagem;
    QLineEdit *EditCracha;       // "Crachá Identificador"
    QCheckBox *CheckBoxManual;   // "<F2> Manual"
    QToolButton *B_Grava;        // "<F9> &Grava"
    QToolButton *B_Sair;         // "<F12> &Sair"
    io::SerialPort *ComPort1;
    io::DataPacket *ComDataPacket1;
    db::Query *Q_ParametroLeitor;
    db::Query *Q_Registro;

    void FormShow();
    void ComDataPacket1Packet(const QString &str);
    void EditCrachaKeyDown();
    void CheckBoxManualClick();
    void B_GravaClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool AbrirRegistro(const QString &cracha);
    QDate DataAbate() const;
};
