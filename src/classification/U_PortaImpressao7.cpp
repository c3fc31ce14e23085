/*
 * Drops GENERIC from the shared port list and fills the inherited chooser with what remains.
 */
#include "U_PortaImpressao7.h"

#include <QComboBox>

QStringList PortasImpressao7()
{
    QStringList portas = PortasImpressao();
    portas.removeAll(QStringLiteral("GENERIC"));
    return portas;
}

TF_PortaImpressao7::TF_PortaImpressao7(QWidget *parent) : TF_PortaImpressao(parent)
{
    setObjectName(QStringLiteral("F_PortaImpressao7"));
    cbPorta->clear();
    cbPorta->addItems(PortasImpressao7());
    // Filling an empty combo box selects its first item, which is undone here.
    cbPorta->setCurrentIndex(-1);
    cbPorta->setEditText(QString());
}
