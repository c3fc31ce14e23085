#pragma once
// The classification form's calls after a save (to ECOTRACE the classification of each band and
// the rescue weights, to Redsoft the new carcass) and the quality asked of the automated grading
// at identification.

#include <QDate>
#include <QString>

class TF_ClassificacaoFinal;

namespace classificacao {

void EnviaClassificacaoEcotrace(TF_ClassificacaoFinal &f, const QString &banda);
void AtualizaPesoResgateEcotrace(TF_ClassificacaoFinal &f, double idRegistro, double idLote);
// A refusal shows its message, clears and closes the quality list and cancels silently.
// The new carcass of a record to Redsoft; a record without the carcass row sends nothing.
void EnviaCarcacaRedsoft(double idRegistro, double idLote);
void ConsultaQualidadeAutomatica(TF_ClassificacaoFinal &f, const QString &sequencia, int banda, const QDate &data);

} // namespace classificacao
