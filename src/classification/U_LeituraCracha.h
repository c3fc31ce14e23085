#pragma once
// Unit U_LeituraCracha: what a badge code says (the animal's badge, the carcass half, the day
// printed on it) and whether it belongs to the station's slaughter day. Plain values in and out:
// the reading, the save and the second copy share it.

#include <QDate>
#include <QString>

namespace classificacao {

struct CrachaLido {
    QString texto;          // the code as read or typed, without surrounding blanks
    bool metodoC = false;   // the plant identifies the animal by the whole code
    QDate dataAbate;        // the station's slaughter date
    QString textoDataAbate; // that date as the form shows it: the day of a method "C" badge
};

enum class ErroCracha {
    Nenhum,
    DataInvalida,   // the day printed on the badge is no date
    DataDeOutroDia, // a date, but not the station's slaughter date
};

struct Cracha {
    QString codigo;    // the record's badge: the first 4 characters, the whole code under method "C"
    QString banda;     // "A" or "B" from position 13, else "AB"; always "AB" under method "C"
    QString dataTexto; // the badge's day as dd/mm/yyyy (positions 5 to 12)
    QDate data;        // null when the day is no date
    ErroCracha erro = ErroCracha::Nenhum;
};

Cracha LeCracha(const CrachaLido &lido);

// Band of a badge text: position 13 "A" or "B", else "AB"; "AB" under method "C".
QString BandaDoCodigo(const QString &texto, bool metodoC);
// The characters of a serial packet that make a code: digits, "A" and "B", in order.
QString FiltraCodigoSerial(const QString &pacote);

} // namespace classificacao
