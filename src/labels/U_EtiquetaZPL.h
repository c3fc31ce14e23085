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
                         const QString &databaseName = QStringLiteral("Data_Base"));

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
// The template with the placeholders of the current row of `dados` filled in.
QString PreencheModeloZPL(const QString &modelo, db::DataSet &dados);

// One finished label in UTF-8, followed by CR LF, to a port; "GENERIC" goes to the raw
// spooler. A blank text sends nothing. Failures throw EEtiqueta with the port message.
void EnviarEtiquetaPorta(const QString &texto, const QString &porta);

// A raw spooler document of `dados` to the first printer whose name contains
// `nomeImpressora`. No such printer, or a spooler failure, throws io::PrinterError.
void EnviarEtiquetaSpoolerRaw(const QString &nomeImpressora, const QByteArray &dados);

// "Problemas ao abrir conexão com a porta <porta> da impressora !", then the cause the printer
// gave (the queue, device or file and why), when there is one.
QString MensagemConexaoPorta(const QString &porta, const QString &causa = QString());

// Sends raw label bytes to a port as every label path does: "GENERIC" (any case) to the raw
// spooler, searching the printers for `nomeSpooler`; other ports through the port mapping.
// Throws io::PrinterError.
void EnviarBytesPorta(const QByteArray &dados, const QString &porta, const QString &nomeSpooler);
