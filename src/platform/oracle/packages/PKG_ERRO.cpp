// DRAVO.PKG_ERRO: wording of errors for the operator (stand-in).
//
// MENSAGEM_ERRO(texto) function: the text of a raised error as the operator sees it:
//   - a user-defined error "ORA-20xxx: texto" (raise_application_error) gives the texto,
//     without the ORA lines that follow it (the PL/SQL call stack);
//   - a unique key, a missing mandatory value, a foreign key or a lock (Oracle's code or the
//     local database's wording) gives a Portuguese sentence;
//   - anything else comes back unchanged.

#include "platform/oracle/Package.h"

#include <QRegularExpression>

namespace oracle {

namespace {

QVariant mensagemErro(Session &, const PackageArgs &args)
{
    const QVariant v = args.value(0);
    if (v.isNull())
        return QVariant();
    const QString msg = v.toString();

    static const QRegularExpression userError(QStringLiteral("ORA-20\\d{3}:\\s*(.*?)\\s*(?:ORA-\\d{5}:|$)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = userError.match(msg); m.hasMatch() && !m.captured(1).isEmpty())
        return m.captured(1);

    struct Rule {
        const char *oraCode;
        const char *localText;
        const char *sentence;
    };
    static const Rule rules[] = {
        {"ORA-00001", "UNIQUE constraint failed", "Registro já cadastrado: já existe um registro com esta chave."},
        {"ORA-01400", "NOT NULL constraint failed", "Campo obrigatório não informado."},
        {"ORA-02291", nullptr, "Registro relacionado não encontrado (chave estrangeira)."},
        {"ORA-02292", nullptr, "O registro não pode ser excluído: existem registros que dependem dele."},
        {nullptr, "FOREIGN KEY constraint failed", "A operação viola o relacionamento entre cadastros (chave estrangeira)."},
        {"ORA-00054", "database is locked", "Registro em uso por outro usuário. Tente novamente."},
    };
    for (const Rule &r : rules) {
        if ((r.oraCode && msg.contains(QLatin1String(r.oraCode))) ||
            (r.localText && msg.contains(QLatin1String(r.localText), Qt::CaseInsensitive)))
            return QString::fromUtf8(r.sentence);
    }
    return msg;
}

} // namespace

void registerPkgErro(PackageRegistry &r)
{
    r.add(FunctionDef{QStringLiteral("DRAVO.PKG_ERRO.MENSAGEM_ERRO"), mensagemErro, 1, 1, false, false});
}

} // namespace oracle
