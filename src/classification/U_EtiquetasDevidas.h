#pragma once
// What the station's label printing still owes after a committed save, kept in a file of its own
// temporary folder so that a restart does not forget it: print marks that a busy database
// refused after the labels went out (written later, the labels are not printed again), and the
// labels of one half on one printer that did not print (named when the printer is back).

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace classificacao {

struct EtiquetaDevida {
    QString cracha;      // as printed; a carcass is its first four characters, its day and company
    QString banda;       // "A", "B" or "AB"
    QString porta;       // the printer that missed the labels; empty for a mark
    QDate dataAbate;
    double empresa = 0;
    bool soMarca = false;    // the labels went out: only the mark is owed
    bool segundaVia = false; // the mark owed is a second copy's
};

// Everything owed, oldest first.
QList<EtiquetaDevida> EtiquetasDevidas();
void DeveEtiqueta(const EtiquetaDevida &e);
// The labels of a badge printed again: `banda` "AB" (or empty) covers both halves, `porta`
// empty every printer.
void QuitaEtiquetas(const QString &cracha, const QDate &dataAbate, const QString &banda, const QString &porta);
// Writes the marks owed; those the database still refuses stay owed.
void PagaMarcasDevidas();
// A JSON file of what the station owes, in that same folder, read whole and replaced whole.
QJsonArray LeArquivoDevido(const QString &nome);
void GravaArquivoDevido(const QString &nome, const QJsonArray &itens);
// The same carcass: the badge's first four characters, as the print marks match it.
bool MesmaCarcaca(const QString &cracha1, const QString &cracha2);

} // namespace classificacao
