#pragma once
// The classification library's label printer (class TImprimeEtqClass of unit U_DRAVO7): the
// label rows of one badge on each configured printer (at most two), each printer restricted to
// its carcass pieces; as ZPL for a new layout, else as fixed-width text. Then the print marks.
// It lives in the library's namespace: the weighing form's printer has the same name.

#include "labels/U_EtiquetaLayoutFixo.h"                  // TTipoLayoutEtiqueta
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h" // TLayoutEtq, TALayoutEtq

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;
namespace db {
class DataSet;
class Query;
}

namespace classificacao {

// One field row of a layout, as the label printer and the blank label read it.
struct TCampoEtiqueta7 {
    QString tipo;
    QString formato;
    QString tamanho;       // TAMANHO as text
    QString conteudo;
    QString ordemRegistro; // ORDEM_REGISTRO as text
};
// The current row of a layout-field query.
TCampoEtiqueta7 LeCampoEtiqueta7(db::DataSet &campos);
// The select item of one field row appended to `sql` (the "SELECT " prefix on the first).
// `tipoColuna` is the type of the data column CONTEUDO; `contador` names a further date column.
void MontaColunaEtiqueta7(QString &sql, const TCampoEtiqueta7 &campo, int tipoColuna, double contador);
// The label query over `sqlDados`: the items, or one NULL column when there are none.
QString SqlEtiqueta7(const QString &itens, const QString &sqlDados);
// The lines of every row of the label query (see the printer: the line group carries over
// from one row to the next). Each row calls `porLinha` once.
QStringList LinhasEtiqueta7(db::Query &etiqueta, const std::function<void()> &porLinha);

class TImprimeEtqClass {
public:
    TImprimeEtqClass();
    ~TImprimeEtqClass();

    int IDLayout = 0;
    QDate DataAbate;
    int QtdeEtiqueta = 0;
    bool ImpressaoSimultanea = false; // read only by the form
    TALayoutEtq Config;               // two entries
    bool ExecLayoutImpressaoDataUtilizacao = false;
    bool ExecRegistraImpressao = false;

    // The labels of badge pCodigoBarras. pBanda blank: "AB"; pPorta empty: every configured
    // printer; pUltima: one copy of each fixed-width label. Errors throw; what was sent stays
    // and is marked.
    void imprimirEtiquetas(QProgressBar *pGauge, QLabel *pLblEtiquetas, const QString &pBanda, const QString &pPorta,
                           bool pSegundaVia, bool pUltima, const QString &pCodigoBarras);
    // Label rows sent by the last call (ZPL labels and fixed-width rows of all copies).
    int LinhasEnviadas() const { return m_enviadas; }
    // The printers the last call printed on in full.
    const QStringList &PortasImpressas() const { return m_portasImpressas; }

private:
    void MontaColunaEtiqueta();
    // The printer entries of one call; m_enviadas counts what each port took.
    void imprimeEntradas(QProgressBar *pGauge, QLabel *pLblEtiquetas, const QString &pPorta, int copias,
                         const QString &sqlLayout, TTipoLayoutEtiqueta tipo, const QString &banda, const QString &pCodigoBarras);
    void Vincula(db::Query &q, const QString &cracha, const QString &banda);

    QString FTempSQL;
    double FCampo = 0;
    std::unique_ptr<db::Query> q_SQL;
    std::unique_ptr<db::Query> q_campos;
    int m_enviadas = 0;
    QStringList m_portasImpressas;
};

// Marks both halves of the animal (badge prefix, date, company) as printed, or as a second copy.
void MarcaImpressaoEtiqueta(const QString &cracha, bool segundaVia, double empresa, const QDate &dataAbate);

} // namespace classificacao
