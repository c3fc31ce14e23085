// Unit RomaneioAbateTexto: the romaneio of one slaughter lot on a text printer (its carcasses
// with the weights before and after the weight discount, and a summary by species,
// typification and weight class).
#pragma once

#include <QString>

class TRDprint;

// Prints the romaneio of lot `idLote` on `componente`: with `imprimir` on its printer
// (Setup), else saved as text (gerarTXT with `nomeArquivo`). The document is always closed.
void ImprimirRomaneioAbate(TRDprint &componente, bool imprimir, const QString &nomeArquivo, double idLote);
