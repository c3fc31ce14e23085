/*
 * Adapts two carcass requests of the base client: each method takes a prepared Operacao, replaces
 * the fields that differ, and hands it to Executar with the body to send and the string for the
 * reply.
 */
#include "U_RedsoftFireDacAPI.h"

#include "services/EIntegracao.h"

#include <nlohmann/json.hpp>

tRedsoftFireDacAPI::tRedsoftFireDacAPI(db::Database *FDConnection) : tRedsoftAPI(FDConnection)
{
    FAgenteUsuario = "PatchClassificacao-Redsoft/1.0";
}

TCarcaca tRedsoftFireDacAPI::criarNovaCarcaca(const QString &sequencia, const QString &jsonEnvio, QString &jsonRetorno)
{
    Operacao op = OperacaoCriarNovaCarcaca(sequencia);
    op.so201 = false;
    op.identificador = QStringLiteral("Carcaça - ") + sequencia;
    // The key names the slaughter day of the body, so it can only be built from a readable body.
    op.chaveDoCorpo = [sequencia](const QString &corpo) {
        // With exceptions turned off, malformed text comes back as a discarded value and is
        // reported as EIntegracao, like the other body errors.
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(corpo.toStdString(), nullptr, false);
        if (j.is_discarded() || !j.is_object())
            throw EIntegracao(QStringLiteral("JSON de Envio não é um objeto JSON."));
        if (!j.contains("slaughter_datetime") || j["slaughter_datetime"].is_null())
            throw EIntegracao(QStringLiteral("JSON de Envio sem o campo \"slaughter_datetime\"."));
        const nlohmann::ordered_json &v = j["slaughter_datetime"];
        // For sequence 123 and 2024-05-10T07:30:00 the key is 2024-05-10/123; a value that is not
        // a string is used as its JSON text.
        const QString data = QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
        return data.left(10) + QLatin1Char('/') + sequencia;
    };
    return Executar(op, jsonEnvio, jsonRetorno);
}

TCarcaca tRedsoftFireDacAPI::atualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate,
                                                 const QString &banda, const QString &jsonEnvio, QString &jsonRetorno)
{
    Operacao op = OperacaoAtualizaPesoCarcaca(sequencia, dataAbate, banda);
    // No separator is added between e and the day; sequence 123 and band A end the address with
    // /123/A.
    op.url = [=](const QString &e) { return e + dataAbate + QLatin1Char('/') + sequencia + QLatin1Char('/') + banda; };
    op.chave = sequencia;
    op.identificador = QStringLiteral("Carcaça - ") + sequencia + QStringLiteral(" - Banda - ") + banda;
    return Executar(op, jsonEnvio, jsonRetorno);
}
