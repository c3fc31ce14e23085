#pragma once
// Names the translator resolves: the Oracle schemas of the plant database and the public
// synonyms (unqualified names of tables, sequences and packages).

#include <QString>

namespace oracle::detail {

// DRAVO, DRAVO_PEC, DRAVO_MAT, DRAVO_FIS, DRAVO_FIN, DRAVO_PCP, DRAVO_VEN, DRAVO_RH, SYS.
// `name` upper case.
bool isSchema(const QString &name);

// The object a public synonym stands for ("DUAL" -> "SYS.DUAL"), or an empty string.
// `name` upper case.
QString synonymTarget(const QString &name);

} // namespace oracle::detail
