/*
 * Prints ZPL labels: runs a layout's query and sends the layout's template, filled from each row,
 * to a port. ImprimirEtiquetaZPLQuery turns another query's parameters into a list and passes it
 * to ImprimirEtiquetaZPL, which loads the layout, binds the list to the layout's query and walks
 * the rows. The station name selects the printer resolution that goes into the layout lookup.
 */
#include "U_EtiquetaZPLD7.h"
#include "U_DRAVO7.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"

#include "labels/U_EtiquetaZPL.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"

#include <QProgressBar>
#include <QSysInfo>

namespace classificacao {

namespace {

// Types outside these cases, such as bool or an unset variant, come out as ftUnknown.
TFieldType tipoDoValor(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return ftInteger;
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QDate: case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QString:
        return ftString;
    default:
        return ftUnknown;
    }
}

QString resolucaoDaEstacao()
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringList{QStringLiteral("SELECT B.RESOLUCAO_IMPRESSORA_ZEBRA"),
                         QStringLiteral("  FROM DRAVO_PCP.parametro_balanca b"),
                         QStringLiteral(" WHERE b.codigo_empresa = DRAVO.PKG_DRAVO.Get_Empresa"),
                         QStringLiteral("   AND b.estacao = :estacao")});
    q.paramByName(QStringLiteral("estacao")).setAsString(NomeEstacaoEtiqueta());
    q.open();
    // "1" stands in only when the station has no row; a row with an empty column returns that
    // column's text as it is.
    return q.isEmpty() ? QStringLiteral("1") : q.field(0).asString();
}

} // namespace

QString NomeEstacaoEtiqueta()
{
    QString cliente = qEnvironmentVariable("ClientName");
    // A name of 16 or more characters is dropped whole, not cut, so the host name replaces it
    // below.
    if (cliente.size() >= 16)
        cliente.clear();
    const QString aparado = cliente.trimmed();
    // The trimmed copy serves only these tests; an accepted name keeps its outer spaces. A host
    // "pc-sala.rede.local" yields "PC-SALA".
    if (aparado.isEmpty() || aparado == QLatin1String("Console") || aparado == QLatin1String("MS Sans Serif") ||
        aparado.size() < 4)
        cliente = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).left(15);
    return cliente.toUpper();
}

bool EnviarEtiquetaPorta(const QString &texto, const QString &porta)
{
    return EnviarTextoEtiqueta(texto, porta, TGenericEtiqueta::Porta);
}

bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList &lista, const QString &porta, const QString &sqlFixa,
                         double idLayout, QProgressBar *gauge, int *enviadas)
{
    // Reset before anything can throw, so the caller reads 0 when loading the layout fails.
    if (enviadas)
        *enviadas = 0;
    const TLayoutZPL layout = LeLayoutZPL(idLayout, resolucaoDaEstacao(), QString(NomeDBXConnection));
    // The destructor runs on normal return and when an exception unwinds from the steps below, but
    // not if LeLayoutZPL throws.
    struct Fim {
        double idLayout;
        QProgressBar *gauge;
        ~Fim()
        {
            SetarDataUtilizacaoLayout(idLayout);
            if (gauge)
                gauge->hide();
        }
    } fim{idLayout, gauge};
    db::Query dados(NomeDBXConnection);
    // A fixed SQL replaces only the query; the template still comes from the layout.
    dados.setSql(sqlFixa.isEmpty() ? layout.sql : sqlFixa);
    VerificaParametrosZPL(lista, dados, idLayout);
    for (db::Param &p : dados.params()) {
        // The item is dereferenced untested, so the list must hold every query parameter under its
        // upper-cased name.
        const PParametrosEtiqueta item = lista.GetParam(p.name().toUpper());
        p.setValue(ValorParametroEtiqueta(item->tipoDados, item->valor)); // the data layer's own message
    }
    dados.open();
    if (gauge) {
        gauge->setMaximum(1);
        gauge->setValue(0);
        gauge->show();
    }
    for (dados.first(); !dados.eof(); dados.next()) {
        // A row whose template fills to blank is no label: not sent, not counted.
        if (classificacao::EnviarEtiquetaPorta(PreencheModeloZPL(layout.modelo, dados), porta) && enviadas)
            ++*enviadas;
        if (gauge) {
            // The maximum grows with the rows: row 1 gives 1 of 1, row 2 gives 2 of 2.
            if (gauge->value() + 1 > gauge->maximum())
                gauge->setMaximum(gauge->value() + 1);
            gauge->setValue(gauge->value() + 1);
        }
    }
    // True also when no row came back; only the count in enviadas shows that.
    return true;
}

bool ImprimirEtiquetaZPLQuery(QProgressBar *gauge, db::Query &consulta, const QString &porta, double idLayout,
                              const QString &sqlFixa, int *enviadas)
{
    TParametrosEtiquetaList lista;
    // Only the parameters of consulta are read; it is not opened here.
    for (const db::Param &p : consulta.params())
        lista.Add(new TParametrosEtiqueta{p.name(), p.value(), tipoDoValor(p.value())});
    return ImprimirEtiquetaZPL(lista, porta, sqlFixa, idLayout, gauge, enviadas);
}

} // namespace classificacao
