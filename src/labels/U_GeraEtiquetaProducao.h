// Unit U_GeraEtiquetaProducao: the label record TEtiqueta, the label parameters it feeds, and
// the production-label generator TGeraEtiquetaTesteira, a worker thread with a database
// connection of its own that prints one label record while the form that asked stays
// responsive. One process-wide lock makes generators print one after another.
#pragma once

#include "U_ParametrosEtiqueta.h"
#include "platform/db/Database.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <atomic>

class QObject;
class TArquivoEtiqueta;
namespace db {
class Query;
}

// Every input of one label. Fields of production features that no caller of this system
// enables are kept so the record stays whole; the generator does nothing with them.
struct TEtiqueta {
    QObject *BarraProgressao = nullptr;
    QObject *BarraStatus = nullptr;
    QObject *Q_Rastreabilidade = nullptr;
    QObject *Q_Resumo = nullptr;
    QObject *Q_BuscaPallet = nullptr;
    QObject *Q_SaldoProducao = nullptr;
    qint32 iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    QVariant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    qint32 qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    qint32 qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    qint32 qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    double pesoMinimo = 0;
    double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    QVariant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    qint32 qtdPC = 0;
    bool validaTara = false;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    bool validaPeso = false;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    double dataProducao = 0; // days since 1899-12-30
    double dataImpressa = 0;
    bool validarDataValidade = false;
    double dataValidade = 0;
    QVariant dataAbate;      // a date-time or days
    QVariant dataCongelamento;
    QVariant sexo;
    qint32 producao = 0;
    qint32 reimpressao = 0;
    qint32 reprocessamento = 0;
    qint32 reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    QVariant idLocalProducao;
    QVariant tipoEmbalagem;
    QVariant idOrdemVenda;
    QVariant sequencialPedido;
    QVariant idTabelaPcp;
    QVariant idItemTabelaPcp;
    QVariant idLoteAnteriorRep;
    QString cracha;
    QVariant idCarcacaPesagem;
    QVariant idLoteEntrada;
    qint32 banda = 0;
    double idLinhaProducao = 0;
    QVariant codigoEmpresa;
    bool validaIdiomaProduto = false;
    QVariant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    QVariant codigoCliente;
    QVariant codigoProdutoSimilar;
    QVariant sequencialProdutoSimilar;
    QVariant idPallet;
    QVariant idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    QStringList *listaLoteAbate = nullptr;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QObject *pnlConfirmaPesagem = nullptr;
    QObject *TimerConfirmaPesagem = nullptr;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    QObject *Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    QObject *Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    QVariant idRecepcaoOrigem;
    QVariant idRastreioOrigem;
    bool etiquetaRetornoMateriaPrima = false;
    double pesoRetornoMateriaPrima = 0;
    double qtdeEtiquetaRetorno = 0;
};

// One label parameter with the value the record gives it.
struct TValorParametroEtiqueta {
    QString nome;
    TFieldType tipo = ftUnknown;
    QVariant valor;
};

// The label parameters that `bindNames` (a query's bind parameters) use, in the order of the
// parameter table, valued from `etq`. `layoutFixo`: the values a fixed-width layout takes
// (machine as text, validity date without time, the record's company when the production
// line has none, no traceability or production-table values).
QList<TValorParametroEtiqueta> ValoresParametrosEtiqueta(const TEtiqueta &etq, const QStringList &bindNames,
                                                         bool layoutFixo, const QString &databaseName);

// The process-wide label lock.
QMutex &TravaEtiqueta();

class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
public:
    // Copies the record and starts the thread at once. The thread frees itself when it ends;
    // a caller that keeps the pointer reads FprocessoTerminado (through a QPointer).
    static TGeraEtiquetaTesteira *CriarEtq(const TEtiqueta &etq, bool etqInterna);

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    std::atomic<bool> FprocessoTerminado{false};

protected:
    void run() override; // Execute

private:
    TGeraEtiquetaTesteira() = default;
    bool ImprimirLayoutEtiqueta(bool secundaria);
    bool EnviarArquivoPorta(TArquivoEtiqueta &arquivo);
    void DesfazerGeracao(const QString &motivo);
    void ExibirMensagemSincronizada();
    void Mensagem(const QString &texto, int fonte);

    db::Database::CloneSource m_origem; // the database the thread's own connection copies
};
