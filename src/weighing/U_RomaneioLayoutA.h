// The graphic romaneio of "LAYOUT_A": the lot's carcasses in two columns on A4, with the lot
// totals by species (weight class, typification, quality) and the lot summary.
#pragma once

#include "U_TicketPesagem.h"

#include <QImage>
#include <QString>

class QPrinter;
namespace db {
class DataSet;
}

struct TDadosRomaneioLayoutA {
    TCabecalhoLote cab;
    QString usuario;   // the database user (footer)
    QImage logo;       // the company logo; null: none
    double emissao = 0; // date and time of the print (days since 1899-12-30)
    double primeira_cabeca = 0, ultima_cabeca = 0; // the id range of the totals
};

// Paints the report: the carcass rows of `principal` (open, one carcass per row, the weighing
// form's carcass columns). Returns the number of pages.
int PintarRomaneioLayoutA(QPrinter &impressora, db::DataSet &principal, const TDadosRomaneioLayoutA &dados);

// The printer the graphic reports go to: the default printer of the port mapping ("PRN"), a
// CUPS queue, or a PDF file when the mapping names a file. A device port cannot take a page
// image and throws.
void ConfiguraImpressoraGrafica(QPrinter &impressora);
