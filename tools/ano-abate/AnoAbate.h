#pragma once
// A year of plant data on top of the demo plant: slaughter days before the given day, two
// production lines, their lots, pens, purchase orders, carcass weighings and slaughter
// records, all closed and most of them settled. For measuring the stations with a full
// database (the benchmarks, the query-plan checks and the tools/ano-abate program).

#include <QDate>
#include <QSqlDatabase>

namespace anoabate {

struct Opcoes {
    int dias = 250;                           // slaughter days (Monday to Friday)
    int lotesPorDia = 15;                     // over both lines
    int cabecasMin = 90;                      // heads per lot: about 500,000 carcasses a year
    int cabecasMax = 176;
    QDate ultimoDia = QDate::currentDate().addDays(-1);
    quint32 semente = 20240315;
};

struct Totais {
    int dias = 0;
    int lotes = 0;
    int currais = 0;
    qint64 carcacas = 0; // one weighing row (both bands) and one slaughter record per animal
};

// `db` is a prepared connection (oracle::setupConnection) holding the schema and the demo seed.
// Everything is written in one transaction. Throws oracle::OracleError.
Totais preencheAno(const QSqlDatabase &db, const Opcoes &o = {});

// The slaughter days preencheAno fills, oldest first.
QList<QDate> diasDeAbate(const Opcoes &o);

// Opens the year database `arquivo` on the connection `nome` (the benchmarks' host connection),
// building it first when `construir` is set; session user OPERADOR. False when it does not open.
bool abreAno(const QString &nome, const QString &arquivo, bool construir, const Opcoes &o = {});

} // namespace anoabate
