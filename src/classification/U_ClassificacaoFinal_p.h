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

// The operator's choices for the record being saved, as ids (Null: nothing chosen).
struct EscolhasClassificacao {
    QVariant qualidade, especie, destino, tipificacaoCarcaca, endereco, idade;
};
// Destination, carcass type, quality, and the age and address where the form shows them.
bool EscolhasCompletas(const EscolhasClassificacao &e, bool idadeVisivel, bool enderecoVisivel);
// A chosen age band other than the record's.
bool IdadeMudou(const QVariant &idade, double idadeRegistro);
// The weighing has the weight of the band being classified (both halves for "AB").
bool BandaPesada(const QString &banda, double peso1, double peso2);

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds);

} // namespace classificacao
