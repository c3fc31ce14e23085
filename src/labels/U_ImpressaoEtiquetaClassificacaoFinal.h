// Unit U_ImpressaoEtiquetaClassificacaoFinal: TImprimeEtqClass, the carcass-label printer of
// the weighing form: one label after a weighing, or the labels of one badge on every
// configured printer port, each port with its own carcass pieces.
#pragma once

#include "U_GeraEtiquetaProducao.h"

#include <QString>
#include <QVector>

struct TLayoutEtq {
    int Layout = 0;
    QString Porta;  // empty: the entry is off
    QString Pecas;  // comma list of piece codes for the layout query's ORIGEM; empty: off
    bool Dianteiro = false;
    bool Traseiro = false;
    bool PontaAgulha = false;
};
using TALayoutEtq = QVector<TLayoutEtq>;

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
