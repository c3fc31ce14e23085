// Numbers of the original run time: formatting, conversion and rounding as the operators see
// them on screens, labels and tickets. Nobody formats a weight with printf.
#pragma once

#include "ConvertError.h"
#include "FormatSettings.h"

#include <QString>
#include <QtGlobal>

namespace rtl {

/// Delphi FormatFloat.
///   0      digit, always written        #   digit, written only when significant
///   .      position of the decimal separator (the settings' DecimalSeparator; written only
///          when a fractional digit follows)
///   ,      any comma switches on thousands separators (the settings' ThousandSeparator)
///   E+0 E-0 e+0 e-0  scientific notation; the zeros give the minimum exponent digits
///   '..' ".."  literal text; any other character is copied
///   ;      separates the sections for positive; negative; zero values. A negative value
///          formatted by the first section gets a leading '-'. A value that rounds to zero
///          uses the zero section when there is one, and never shows a sign.
/// Rounding is half away from zero on the DECIMAL value: the double is first written with 15
/// significant digits (the digits FloatToStr shows, which absorbs binary noise such as
/// 2.675 = 2.67499999999999982...), and that decimal text is rounded to the pattern's
/// decimals. So "0.00" gives 2.68 for 2.675 and "0.0" gives 250.3 for 250.35 - 0.1.
/// An empty pattern, a NaN or an infinity, and (outside scientific notation) a value of 1e18
/// or more give FloatToStr.
QString FormatFloat(const QString &pattern, double value, const FormatSettings &fs = formatSettings());

/// Delphi FloatToStr: general format with 15 significant digits, trailing zeros removed; fixed
/// notation from 0.0001 up to 15 integer digits, otherwise scientific ("1E20", "1,5E-7").
/// NaN, +inf and -inf give "NAN", "INF", "-INF".
QString FloatToStr(double value, const FormatSettings &fs = formatSettings());

/// Delphi StrToFloat: optional blanks, sign, digits with the settings' DecimalSeparator (the
/// thousands separator is NOT accepted), optional exponent (E or e, sign, digits), optional
/// blanks. Throws EConvertError "'x' is not a valid floating point value".
double StrToFloat(const QString &s, const FormatSettings &fs = formatSettings());
bool TryStrToFloat(const QString &s, double &value, const FormatSettings &fs = formatSettings());
double StrToFloatDef(const QString &s, double defaultValue, const FormatSettings &fs = formatSettings());

/// Delphi StrToInt (32-bit): leading blanks, sign, decimal digits or hexadecimal with "$",
/// "0x" or "0X"; nothing may follow. Throws EConvertError "'x' is not a valid integer value".
int StrToInt(const QString &s);
bool TryStrToInt(const QString &s, int &value);
int StrToIntDef(const QString &s, int defaultValue);

/// Delphi Round: to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// With the floating-point exceptions masked as the libraries have them, a NaN, an infinity or
/// a value outside the 64-bit range gives the "integer indefinite" value INT64_MIN.
qint64 Round(double value);
/// Delphi Trunc: toward zero; out-of-range values as Round.
qint64 Trunc(double value);

/// Delphi RoundTo (the Delphi 2010+ version): LFactor := 10^digits;
/// Result := Round(value / LFactor) * LFactor. digits < 0 are decimals (-2: hundredths),
/// digits > 0 tens, hundreds... (range -20..20, else std::out_of_range). Round halves to
/// even, so RoundTo(0.125, -2) = 0.12 and RoundTo(1250, 2) = 1200; a value that is not exactly
/// a half in binary rounds to its nearer side (RoundTo(1.005, -2) = 1 since 1.005 is stored as
/// 1.00499999999999989...). The arithmetic runs in long double, which on x86 is the original
/// run time's 80-bit Extended.
double RoundTo(double value, int digits);
/// Delphi SimpleRoundTo (the XE+ version): halves away from zero on the scaled binary value,
/// Int(value / LFactor +- 0.5) * LFactor, in long double as RoundTo. Default: hundredths.
double SimpleRoundTo(double value, int digits = -2);

} // namespace rtl
