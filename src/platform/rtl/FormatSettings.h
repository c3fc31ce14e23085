// Format settings of the original run time (Delphi's TFormatSettings), with the defaults of a
// Brazilian Windows installation.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace rtl {

struct FormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    // Index 0 is January / Sunday.
    QStringList ShortMonthNames{QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                                QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"), QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
    QStringList LongMonthNames{QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),    QStringLiteral("abril"),
                               QStringLiteral("maio"),    QStringLiteral("junho"),     QStringLiteral("julho"),    QStringLiteral("agosto"),
                               QStringLiteral("setembro"), QStringLiteral("outubro"),  QStringLiteral("novembro"), QStringLiteral("dezembro")};
    QStringList ShortDayNames{QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"), QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"), QStringLiteral("sáb")};
    QStringList LongDayNames{QStringLiteral("domingo"),      QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"), QStringLiteral("quarta-feira"),
                             QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),   QStringLiteral("sábado")};
    // Two-digit years read by StrToDate fall within this many years before the current year
    // and (100 - this) after it.
    int TwoDigitYearCenturyWindow = 50;
};

// The library's one mutable instance (the original's global format variables). Each plug-in
// library links its own copy of dravo_rtl, so each has its own instance. It is changed only on
// the user-interface thread (the weighing form sets DecimalSeparator '.' and
// ThousandSeparator ','); a worker thread that formats passes its own copy instead.
FormatSettings &formatSettings();

} // namespace rtl
