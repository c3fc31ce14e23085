#pragma once
// The classification library's Redsoft client: the shared client on the library's connection,
// which keys a new carcass by its slaughter day and sequence and accepts 200 for it.

#include "services/U_RedsoftAPI.h"

class tRedsoftFireDacAPI : public tRedsoftAPI {
public:
    explicit tRedsoftFireDacAPI(db::Database *FDConnection);

    TCarcaca criarNovaCarcaca(const QString &sequencia, const QString &jsonEnvio, QString &jsonRetorno) override;
    TCarcaca atualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate, const QString &banda,
                                 const QString &jsonEnvio, QString &jsonRetorno) override;
};
