#pragma once
// Name resolution shared by the SQL translator and the block interpreter: the Oracle schemas
// of the plant database, the public synonyms (unqualified names of tables, sequences and
// packages) and the routine a dotted name calls.

#include "Lexer.h"

#include <QString>
#include <QVector>

namespace oracle::detail {

// DRAVO, DRAVO_PEC, DRAVO_MAT, DRAVO_FIS, DRAVO_FIN, DRAVO_PCP, DRAVO_VEN, DRAVO_RH, SYS.
// `name` upper case.
bool isSchema(const QString &name);

// The object a public synonym stands for ("DUAL" -> "SYS.DUAL"), or an empty string.
// `name` upper case.
QString synonymTarget(const QString &name);

// One part of a dotted name: upper case unless written quoted.
struct NamePart {
    QString text;
    bool quoted = false;
};
NamePart partOf(const Token &t);

// The routine (package procedure or function) a dotted name of 1 to 3 parts calls:
// PKG.F -> its synonym's SCHEMA.PKG.F, SCHEMA.F and SCHEMA.PKG.F as written, a lone
// synonym -> its target. Other names come back joined as written.
QString routineName(const QVector<NamePart> &parts);

// The sequence before NEXTVAL/CURRVAL: a lone synonym resolves to its target.
QString sequenceName(const QVector<NamePart> &parts);

// The object of a table reference of one or two parts ("SCHEMA.TABLE"), empty for a plain
// local name. `implicitAlias` is set to the name the reference is known by in the statement
// when it has no alias (the object name; the synonym itself).
QString tableObject(const QVector<NamePart> &parts, QString *implicitAlias);

} // namespace oracle::detail
