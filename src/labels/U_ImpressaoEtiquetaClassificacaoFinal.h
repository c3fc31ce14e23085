// Unit U_ImpressaoEtiquetaClassificacaoFinal: TImprimeEtqClass, the carcass-label printer of
// the weighing form: one label after a weighing, or the labels of one badge on every
// configured printer port, each port with its own carcass pieces.
#pragma once

#include "U_GeraEtiquetaProducao.h"

#include <QString>
#include <QVector>
#include <functional>

struct TLayoutEtq {
    int Layout = 0;
    QString Porta;  // empty: the entry is off
    QString Pecas;  // comma list of piece codes for the layout query's ORIGEM; empty: off
    bool Dianteiro = false;
    bool Traseiro = false;
    bool PontaAgulha = false;
};
using TALayoutEtq = QVector<TLayoutEtq>;

// The carcass pieces of a printer pair (`config` holds two entries), the same at both stations.
// Printing on both at once, each printer takes the pieces its parameters switch on
// (IMPRIMIR_P1_TRASEIRO "1", ..._PONTA_AGULHA "2", ..._DIANTEIRO "3"; P2 for the second);
// otherwise the first takes all three and the second none. `ligado` reads one parameter.
void DefinePecasImpressoras(TALayoutEtq &config, bool simultanea, const std::function<bool(const char *parametro)> &ligado);

class TImprimeEtqClass {
public:
    explicit TImprimeEtqClass(const QString &sDatabaseEtiquetas);
    virtual ~TImprimeEtqClass() = default;

    int IDLayout = 0;
    double DataAbate = 0; // days since 1899-12-30
    int QtdeEtiqueta = 0;
    TALayoutEtq Config;
    bool ExecLayoutImpressaoDataUtilizacao = false;
    bool ExecRegistraImpressao = false;
    QString FTempSQL;
    double FCampo = 0;
    bool ImpressaoSimultanea = false;
    QString FDataBaseImpressaoEtiqueta;
    bool Impressaodll = false;

    // One label through the record's layout; true when it reached the printer. A missing
    // layout warns and aborts silently; a failed final send throws.
    bool imprimirEtiqueta(const TEtiqueta &etiqueta);
    // The labels of badge pCodigoBarras on port pPorta, or on every configured port.
    void imprimirEtiquetas(const QString &pCodigoBarras, bool pUltima, int pSegundaVia, const QString &pPorta,
                           qint16 pbanda);

private:
    void RegistraImpressao(const TEtiqueta &etiqueta);
    bool EnviarArquivoPorta(TArquivoEtiqueta &arquivo, const QString &porta);
};
