/*
 * Stores the station's unpaid label work as a JSON array on disk and keeps no copy in memory.
 * DeveEtiqueta, QuitaEtiquetas and PagaMarcasDevidas each read the whole list, change it and write
 * it back. Entries are of two kinds, told apart by soMarca: labels that did not print, settled by
 * a reprint, and database marks, settled by writing them. Failures are logged rather than thrown,
 * so this bookkeeping does not disturb the print that called it.
 */
#include "U_EtiquetasDevidas.h"
#include "U_ImprimeEtqClass7.h"
#include "U_LogClassificacao.h"

#include "platform/io/WindowsNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace classificacao {

namespace {

const QString kArquivoEtiquetas = QStringLiteral("etiquetas_devidas.json");

QString caminhoDevido(const QString &nome)
{
    // The name is appended directly, so the folder text has to end with a separator.
    return io::privateTempFolder(QStringLiteral("DRAVO"), QStringLiteral("o que a estação deve")) + nome;
}

QList<EtiquetaDevida> le()
{
    QList<EtiquetaDevida> lista;
    const QJsonArray itens = LeArquivoDevido(kArquivoEtiquetas);
    for (const QJsonValue &v : itens) {
        const QJsonObject o = v.toObject();
        EtiquetaDevida e;
        e.cracha = o.value(QStringLiteral("cracha")).toString();
        e.banda = o.value(QStringLiteral("banda")).toString();
        e.porta = o.value(QStringLiteral("porta")).toString();
        e.dataAbate = QDate::fromString(o.value(QStringLiteral("dataAbate")).toString(), Qt::ISODate);
        e.empresa = o.value(QStringLiteral("empresa")).toDouble();
        e.soMarca = o.value(QStringLiteral("soMarca")).toBool();
        e.segundaVia = o.value(QStringLiteral("segundaVia")).toBool();
        // An entry without a badge or a valid date cannot be matched to a carcass and is dropped;
        // the next write removes it from the file too. Other missing fields take their defaults,
        // such as 0 for the company.
        if (!e.cracha.isEmpty() && e.dataAbate.isValid())
            lista << e;
    }
    return lista;
}

// The keys and the ISO date format must stay the same as those in le(), or stored debts would be
// lost on the next read.
void grava(const QList<EtiquetaDevida> &lista)
{
    QJsonArray itens;
    for (const EtiquetaDevida &e : lista)
        itens.append(QJsonObject{{QStringLiteral("cracha"), e.cracha},
                                 {QStringLiteral("banda"), e.banda},
                                 {QStringLiteral("porta"), e.porta},
                                 {QStringLiteral("dataAbate"), e.dataAbate.toString(Qt::ISODate)},
                                 {QStringLiteral("empresa"), e.empresa},
                                 {QStringLiteral("soMarca"), e.soMarca},
                                 {QStringLiteral("segundaVia"), e.segundaVia}});
    GravaArquivoDevido(kArquivoEtiquetas, itens);
}

// A reprint of "AB" settles a debt for "A", but a reprint of "A" does not settle one for "AB",
// since half B is still missing.
bool cobre(const QString &bandaImpressa, const QString &bandaDevida)
{
    return bandaImpressa.isEmpty() || bandaImpressa == QLatin1String("AB") || bandaImpressa == bandaDevida;
}

} // namespace

QJsonArray LeArquivoDevido(const QString &nome)
{
    QFile f(caminhoDevido(nome));
    // A file that does not exist or cannot be opened counts as nothing owed. Text that is not
    // valid JSON also gives an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

void GravaArquivoDevido(const QString &nome, const QJsonArray &itens)
{
    // Whole or not at all: the station may be killed at any moment.
    QSaveFile f(caminhoDevido(nome));
    // The conditions run in order, and only commit replaces the old file. If an earlier step
    // fails, the previous content remains.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(itens).toJson()) < 0 || !f.commit())
        qCWarning(lcClassificacao).noquote() << "não gravado em" << f.fileName() << f.errorString();
}

bool MesmaCarcaca(const QString &cracha1, const QString &cracha2)
{
    // Trimmed before the cut, so leading blanks do not use up the four characters: " 123401" and
    // "123402" both give "1234" and match.
    return cracha1.trimmed().left(4) == cracha2.trimmed().left(4);
}

QList<EtiquetaDevida> EtiquetasDevidas()
{
    try {
        return le();
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "etiquetas devidas não lidas:" << e.what();
        return {};
    }
}

void DeveEtiqueta(const EtiquetaDevida &e)
{
    try {
        QList<EtiquetaDevida> lista = le();
        // A debt already listed is not added twice, so repeated failures of the same label leave
        // one entry. New ones go to the end, which keeps the oldest first.
        for (const EtiquetaDevida &x : std::as_const(lista))
            if (MesmaCarcaca(x.cracha, e.cracha) && x.dataAbate == e.dataAbate && x.banda == e.banda &&
                x.porta == e.porta && x.soMarca == e.soMarca && x.segundaVia == e.segundaVia)
                return;
        lista << e;
        grava(lista);
    } catch (const std::exception &ex) {
        qCWarning(lcClassificacao) << "etiqueta devida não guardada:" << e.cracha << e.banda << e.porta << ex.what();
    }
}

void QuitaEtiquetas(const QString &cracha, const QDate &dataAbate, const QString &banda, const QString &porta)
{
    try {
        QList<EtiquetaDevida> lista = le();
        const qsizetype antes = lista.size();
        lista.removeIf([&](const EtiquetaDevida &e) {
            // Marks are left alone here: printing labels again does not write a mark that the
            // database refused earlier.
            return !e.soMarca && MesmaCarcaca(e.cracha, cracha) && e.dataAbate == dataAbate && cobre(banda, e.banda) &&
                   (porta.isEmpty() || porta == e.porta);
        });
        if (lista.size() != antes)
            grava(lista);
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "etiquetas devidas não atualizadas:" << e.what();
    }
}

void PagaMarcasDevidas()
{
    try {
        QList<EtiquetaDevida> lista = le();
        bool mudou = false;
        // The iterator moves on by hand, because erase already returns the next element.
        for (auto it = lista.begin(); it != lista.end();) {
            if (!it->soMarca) {
                ++it;
                continue;
            }
            try {
                MarcaImpressaoEtiqueta(it->cracha, it->segundaVia, it->empresa, it->dataAbate);
                // Removed only after the database took the mark. With three marks and the second
                // refused, the first is gone and the other two stay.
                it = lista.erase(it);
                mudou = true;
            } catch (const std::exception &e) {
                qCWarning(lcClassificacao) << "marca de impressão ainda devida:" << it->cracha << e.what();
                break; // the database is still busy: the others wait too
            }
        }
        // Runs after an early break as well, so the marks already written are not kept as owed.
        if (mudou)
            grava(lista);
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "marcas devidas não lidas:" << e.what();
    }
}

} // namespace classificacao
