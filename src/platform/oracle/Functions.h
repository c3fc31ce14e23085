#pragma once
// Oracle's SQL functions on a SQLite connection, with Oracle's rules: an empty string is
// NULL, numbers round and divide as decimals, dates are days since 1899-12-30.

struct sqlite3;

namespace oracle::detail {

// NVL NVL2 DECODE TRUNC ROUND MOD FLOOR CEIL SIGN POWER SQRT TO_CHAR TO_DATE TO_NUMBER LPAD
// RPAD SUBSTR INSTR GREATEST LEAST ADD_MONTHS MONTHS_BETWEEN LAST_DAY TRIM LTRIM RTRIM UPPER
// LOWER INITCAP LENGTH REPLACE CONCAT CHR ASCII TRANSLATE, the translator's helpers
// (ORA_SYSDATE ORA_USER ORA_NEXTVAL ORA_CURRVAL ORA_CONCAT ORA_EXTRACT ORA_TRIM) and the
// functions of the host packages (Package.h). Throws OracleError when SQLite refuses.
void registerOracleFunctions(sqlite3 *h);

} // namespace oracle::detail
