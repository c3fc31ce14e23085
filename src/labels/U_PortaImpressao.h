// Unit U_PortaImpressao: the printer-port chooser and the printer-port line of ".\PORT.INI".
#pragma once

#include "framework/C_Global_Form5.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QToolButton;

// The port ".\PORT.INI" names: its first line "[PORTA] " + port. Empty when the file is
// missing or its first line is not a port line.
QString LePortaImpressao();
// Replaces ".\PORT.INI" with the port line (no line end). File errors throw.
void GravaPortaImpressao(const QString &porta);
// True when ".\PORT.INI" exists.
bool ExisteArquivoPorta();
// The printer ports a station offers to choose from, in the order shown.
QStringList PortasImpressao();
// Chooses the stored port in a port box whatever its name: a port not in the box's list is
// added to it, so the box never falls back to its first port (the default printer).
void EscolhePortaGravada(QComboBox *caixa, const QString &porta);

class TF_PortaImpressao : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QComboBox *cbPorta;
    QToolButton *b_OK;

    void b_OKClick();

protected:
    void showEvent(QShowEvent *e) override; // FormShow
};
