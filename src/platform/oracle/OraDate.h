#pragma once
// Oracle DATE values on SQLite: REAL days since 1899-12-30 00:00 (the day count of the
// original's date-times), wall-clock local time, the fraction being the time of day. So
// date + 1, date - date, TRUNC(date) and comparisons behave as in Oracle.
//
// SYSDATE is the local clock plus DRAVO_DB_CLOCK_OFFSET seconds (environment variable,
// may be negative or fractional; unset means 0). It stands in for a database server whose
// clock differs from the workstation's: the stations compare the two.
//
// Date models (TO_CHAR / TO_DATE / TRUNC / ROUND): YYYY YYY YY Y RRRR RR MM MON MONTH DD DDD
// D DAY DY HH HH12 HH24 MI SS SSSSS AM PM A.M. P.M. Q WW W J FM FX, "quoted text" and
// punctuation. Month and day names are Brazilian Portuguese (NLS_DATE_LANGUAGE of the
// plant; TO_DATE also accepts English names). The default date model, used by TO_DATE
// without a model, is 'DD/MM/YYYY HH24:MI:SS' (input may stop after the date).

#include <QDate>
#include <QDateTime>
#include <QString>

namespace oracle::detail {

struct DateParts {
    QDate date;
    qint64 msecs = 0; // since midnight
};

DateParts splitDays(double days);
double joinDays(const QDate &date, qint64 msecs);
double daysFromDateTime(const QDateTime &dt);
double daysFromDate(const QDate &d);
QDateTime dateTimeFromDays(double days);
double sysdateDays();

bool looksLikeDateModel(const QString &model);
QString formatDate(double days, const QString &model);          // throws OracleError
double parseDate(const QString &text, const QString &model);    // throws OracleError
double truncDate(double days, const QString &fmt);              // throws OracleError
double roundDate(double days, const QString &fmt);              // throws OracleError
double addMonths(double days, qint64 months);
double monthsBetween(double a, double b);
double lastDay(double days);
double extractPart(const QString &part, double days);           // EXTRACT(YEAR FROM d) ...

} // namespace oracle::detail
