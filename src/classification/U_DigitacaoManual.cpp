/*
 * Allows manual badge typing only after a login whose user has the employee permission. The login
 * dialog supplies the user name, the permission query checks it, and the form's method forwards
 * here.
 */
#include "U_DigitacaoManual.h"
#include "U_ClassificacaoFinal.h"
#include "U_Global_Library.h"
#include "U_VerificaSenha.h"

#include "platform/db/Query.h"

#include <QLineEdit>

namespace classificacao {

bool PermiteDigitacaoManual(const QString &usuario)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral("SELECT PERMITE_DIGIT_MANUAL_CRACHA FROM DRAVO_RH.FUNCIONARIO WHERE USERNAME = :USUARIO"));
    q.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
    q.open();
    // No employee row, or a flag other than 1, means no permission.
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}

bool AutorizaDigitacaoManual(TF_ClassificacaoFinal &f)
{
    TF_VerificaSenha login(&f);
    login.exec();
    // A login that did not connect returns without a message from here; the text below is for a
    // user who lacks the permission.
    if (!login.Conectou)
        return false;
    if (PermiteDigitacaoManual(login.Usuario->text()))
        return true;
    f.MensagemAutoFechar(QStringLiteral("\rUsuário sem permissão para digitação manual de Crachá! \rVerifique as permissões no "
                                        "cadastro de funcionário!"),
                         18);
    return false;
}

} // namespace classificacao

bool TF_ClassificacaoFinal::AutorizaDigitacaoManual()
{
    return classificacao::AutorizaDigitacaoManual(*this);
}
