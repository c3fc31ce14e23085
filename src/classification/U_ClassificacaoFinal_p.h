#pragma once
// Inside the classification form: what its own units share. Included only by the form's units
// (and by tests that look inside it).

#include "platform/db/Field.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace classificacao {

inline const QString kCrachaInexistente = QStringLiteral("Crachá inexistente ou Já foi Lido ! ");

inline bool vazioOuZero(const QVariant &v) { return v.isNull() || !v.isValid() || db::Field::variantToFloat(v) == 0; }

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds);

} // namespace classificacao
