#pragma once
// Unit U_PortaImpressao7: the classification station's printer-port chooser. The weighing
// station's chooser and its ".\PORT.INI" line, offering only the ports this station prints on.

#include "labels/U_PortaImpressao.h"

// The chooser's ports, in the order shown (no raw spooler port).
QStringList PortasImpressao7();

class TF_PortaImpressao7 : public TF_PortaImpressao {
    Q_OBJECT
public:
    explicit TF_PortaImpressao7(QWidget *parent = nullptr);
};
