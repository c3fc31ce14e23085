#pragma once
// Manual badge typing at the classification station: a database user with the employee
// permission confirms it with his password.

#include <QString>

class TF_ClassificacaoFinal;

namespace classificacao {

// True when the employee of that database user may type badges by hand.
bool PermiteDigitacaoManual(const QString &usuario);
// The login and the permission check; false when Manual must stay unticked.
bool AutorizaDigitacaoManual(TF_ClassificacaoFinal &f);

} // namespace classificacao
