// Unit U_EtiquetaZPL: printing of new (ZPL) label layouts and sending finished label text to a
// printer port or the raw spooler.
#pragma once

#include "U_ParametrosEtiqueta.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace db {
class DataSet;
class Query;
}

// A label-printing error; the message is the one the operator sees.
class EEtiqueta : public std::runtime_error {
public:
    explicit EEtiqueta(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

// Prints every result row of new layout `idLayout` as one label on `porta`. `sqlFixa`, when
// not empty, replaces the layout's query; `resolucao` ("1" 203 dpi, "2" 300 dpi, "3" 600 dpi),
// when not empty, replaces the workstation's setting (empty setting: "1"). Every failure
// throws EEtiqueta (or the database layer's error); rows sent before it stay printed.
bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList &lista, const QString &porta, const QString &sqlFixa,
                         double idLayout, const QString &resolucao,
                         const QString &databaseName);

// The steps both libraries' ZPL printing share.
struct TLayoutZPL {
    QString sql;    // the layout's query
    QString modelo; // the template of the chosen resolution
};
// The row of new layout `idLayout` and its template for `resolucao` ("1", "2", "3"; blank: "1").
// A missing layout, an empty query or template, or an unknown resolution throws EEtiqueta.
TLayoutZPL LeLayoutZPL(double idLayout, const QString &resolucao, const QString &databaseName);
// The first bind parameter of `dados` that `lista` lacks throws the "não previsto" EEtiqueta.
void VerificaParametrosZPL(const TParametrosEtiquetaList &lista, db::Query &dados, double idLayout);
// The template with the placeholders of the current row of `dados` filled in, each value
// through ValorModeloZPL.
QString PreencheModeloZPL(const QString &modelo, db::DataSet &dados);
// A value as it goes into a ZPL template: "^" and "~" (ZPL's command characters) become blanks.
QString ValorModeloZPL(QString valor);

// Where a label text for the port "GENERIC" goes: the raw spooler (the weighing station) or
// the port mapping like any other name (the classification station).
enum class TGenericEtiqueta { Spooler, Porta };
// One finished label to a port, the rule of both stations: a text blank after trimming is no
// label, nothing is sent and false is returned. Otherwise UTF-8 followed by CR LF (the spooler
// gets the text alone); true once it went out. Failures throw EEtiqueta with the port message.
bool EnviarTextoEtiqueta(const QString &texto, const QString &porta, TGenericEtiqueta generic);
// The weighing station's send: EnviarTextoEtiqueta with "GENERIC" to the spooler.
bool EnviarEtiquetaPorta(const QString &texto, const QString &porta);

// A raw spooler document of `dados` to the first printer whose name contains
// `nomeImpressora`. No such printer, or a spooler failure, throws io::PrinterError.
void EnviarEtiquetaSpoolerRaw(const QString &nomeImpressora, const QByteArray &dados);

// "Problemas ao abrir conexão com a porta <porta> da impressora !", then the cause the printer
// gave (the queue, device or file and why), when there is one.
QString MensagemConexaoPorta(const QString &porta, const QString &causa = QString());

// A fixed-width label's text to a port, in both stations: "GENERIC" (any case) to the raw
// spooler in UTF-8, searching the printers for the port name, as ZPL labels reach that printer;
// any other port gets it in Windows-1252 through the port mapping. Throws io::PrinterError.
void EnviarTextoLayoutFixo(const QString &texto, const QString &porta);
// The layout's date of last use. It follows a print and never fails it: a database that cannot
// take the stamp (busy, read only) is logged and the print stands.
void CarimbaUsoLayout(const QString &databaseName, double idLayout);
