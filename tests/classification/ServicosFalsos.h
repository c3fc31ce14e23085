// ECOTRACE and the grading service of the demo plant on a local double: the tokens and the
// ECOTRACE answers scripted, the demo's ECOTRACE row and a grading row pointed at it, and the
// resources the classification form calls.
#pragma once

#include "support/TestDatabase.h"
#include "services/ServicoFalso.h"

inline void apontaServicosClassificacao(TestDatabase &t, ServicoFalso &eco)
{
    const QByteArray token = "{\"token\":\"tk-9\"}";
    const QByteArray sucesso = "{\"success\":true,\"msg\":\"ok\"}";
    eco.roteiro("/Ecotrace/Autenticacao", {Resposta::json(token)});
    eco.roteiro("/auth/get-token", {Resposta::json(token)});
    eco.roteiro("/Ecotrace/EnviaClassificacaoAbate", {Resposta::json(sucesso)});
    eco.roteiro("/Ecotrace/AtualizaPesoResgate", {Resposta::json(sucesso)});
    t.exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
           {{QStringLiteral("U"), eco.url()}});
    t.exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                          "VALUES (2, 'CLASSIFICACAO IA', :u, 'ia@frigorifico.example', 'ia')"),
           {{QStringLiteral("U"), eco.url()}});
    // The test's own resources replace the demo's.
    t.exec(QStringLiteral("DELETE FROM DRAVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'EnviaClassificacaoAbate'"));
    int id = 110;
    for (const char *n : {"EnviaClassificacaoAbate", "AtualizaPesoResgate"})
        t.exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (:i, 1, :n, :p)"),
               {{QStringLiteral("I"), ++id},
                {QStringLiteral("N"), QString::fromLatin1(n)},
                {QStringLiteral("P"), eco.url() + QStringLiteral("/Ecotrace/") + QString::fromLatin1(n)}});
    t.exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (30, 2, 'ConsultaSequencial', '/ia/sequencia')"));
}
