// Date-times of the original run time (Delphi's TDateTime): a double counting days since
// 1899-12-30 00:00 local time, whose fractional part is the time of day. As in the original,
// the fraction is the time of day regardless of sign: -1.25 is 1899-12-29 06:00.
#pragma once

#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace rtl {

/// Local date-time -> days since 1899-12-30 (fraction = time of day). An invalid date-time
/// gives 0.
double toDays(const QDateTime &dt);
/// A date at 00:00. An invalid date gives 0.
double toDays(const QDate &d);
/// Days -> local date-time, rounded to the nearest millisecond (so toDays/fromDays round-trip
/// to the millisecond). NaN or infinity gives an invalid QDateTime.
QDateTime fromDays(double days);
/// The current local date-time.
double now();
/// Today at 00:00.
double date();

/// Delphi FormatDateTime. Letters are case-insensitive; a run of the same character forms one
/// specifier:
///   d dd ddd dddd ddddd dddddd  day, 2-digit day, short/long day name, ShortDateFormat, LongDateFormat
///   m mm mmm mmmm               month, 2-digit month, short/long month name (m right after an
///                               h specifier means minutes, as in the original)
///   yy yyyy                     2-digit / 4-digit year
///   h hh n nn s ss              hour (24 h), minute, second
///   z zz zzz                    milliseconds, padded to the number of z
///   t tt                        ShortTimeFormat / LongTimeFormat
///   c                           ShortDateFormat, then " " and LongTimeFormat unless the time is 00:00:00.000
///   /  :                        the settings' DateSeparator / TimeSeparator
///   '...' "..."                 literal text; any other character is copied.
/// An empty pattern formats as "c". am/pm specifiers are not supported (copied as text).
QString FormatDateTime(const QString &pattern, double days, const FormatSettings &fs = formatSettings());
QString FormatDateTime(const QString &pattern, const QDateTime &dt, const FormatSettings &fs = formatSettings());
/// FormatDateTime("ddddd"): the ShortDateFormat.
QString DateToStr(double days, const FormatSettings &fs = formatSettings());
/// FormatDateTime("tt"): the LongTimeFormat.
QString TimeToStr(double days, const FormatSettings &fs = formatSettings());
/// FormatDateTime("c"): short date, then the long time unless it is midnight.
QString DateTimeToStr(double days, const FormatSettings &fs = formatSettings());

/// Delphi StrToDate: numbers separated by DateSeparator in the order of ShortDateFormat (day,
/// month, year for "dd/mm/yyyy"); blanks around the numbers are allowed; a missing year is the
/// current year; a year of one or two digits falls in the TwoDigitYearCenturyWindow.
/// Throws EConvertError "'x' is not a valid date".
double StrToDate(const QString &s, const FormatSettings &fs = formatSettings());
bool TryStrToDate(const QString &s, double &days, const FormatSettings &fs = formatSettings());

} // namespace rtl
