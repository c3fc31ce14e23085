/*
 * Values the query parameters of a label from its record, and prints the record on a worker
 * thread. CriarEtq copies the record, takes the connection source on the caller's thread and
 * starts the thread; run then opens its own connection and makes one pass per label. Each pass
 * goes through ImprimirLayoutEtiqueta, which reads the layout row and takes the ZPL or the
 * fixed-width path. Operator messages cross to the main thread through Mensagem, while the outcome
 * stays in public fields of the thread object. Unless the record uses the printer spool, the
 * process-wide lock is held for the whole run.
 */
#include "U_GeraEtiquetaProducao.h"

#include "U_EtiquetaLayoutFixo.h"
#include "U_EtiquetaZPL.h"
#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "framework/U_MensagemPadrao.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LibraryRoot.h"

#include <QFile>
#include <QUuid>
#include <cmath>

namespace {

// A numeric zero does not count as empty, since its text is "0"; null, invalid and empty text do.
bool vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

} // namespace

// Walks a fixed table of names instead of the query's list, so a name bound twice still yields one
// entry. A bind name that the table lacks gets no entry and raises no error here.
QList<TValorParametroEtiqueta> ValoresParametrosEtiqueta(const TEtiqueta &etq, const QStringList &bindNames,
                                                         bool layoutFixo, const QString &databaseName)
{
    QStringList usados;
    // The table's names are in capitals and the lookup is case-sensitive, so ":peso" matches
    // "PESO" only after this conversion.
    for (const QString &n : bindNames)
        usados << n.toUpper();
    QList<TValorParametroEtiqueta> valores;
    // Values that need the database are read only when the query uses them.
    auto add = [&](const char *nome, TFieldType tipo, const std::function<QVariant()> &valor) {
        const QString n = QString::fromLatin1(nome);
        if (usados.contains(n))
            valores.push_back({n, tipo, valor()});
    };
    // The production line's company takes precedence over the record's. When the line has none, a
    // ZPL layout receives the empty value as it is, and only a fixed-width layout falls back to
    // the record. CODIGO_EMPRESA and EMPRESA share this rule, and a query that binds both runs the
    // lookup twice.
    auto empresa = [&]() -> QVariant {
        QVariant v = etq.codigoEmpresa;
        // Zero means no production line: the record's company is used without a lookup.
        if (etq.idLinhaProducao != 0) {
            v = BuscaValorCampo(QStringLiteral("DRAVO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                QStringLiteral("ID_LINHA_PRODUCAO"), QString(), etq.idLinhaProducao, databaseName);
            if (layoutFixo && vazio(v))
                v = etq.codigoEmpresa;
        }
        return v;
    };
    add("ID_LOTE_ENTRADA", ftFloat, [&] { return etq.idLoteEntrada; });
    add("NUMERO_CAIXA", ftString, [&] { return QVariant(etq.numeroCaixa); });
    add("ID_IDIOMA", ftFloat, [&] { return etq.idIdioma; });
    // The machine is found by the name of the terminal running the program, not by the record's
    // nomeTerminal. Both sides are compared in capitals.
    add("MAQUINA", ftString, [&] {
        const QVariant v = BuscaValorCampo(QStringLiteral("DRAVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                                           QStringLiteral("UPPER(ESTACAO)"), QString(), NomeTerminal().toUpper(), databaseName);
        return layoutFixo ? QVariant(db::Field::variantToString(v, db::FieldType::Unknown)) : v;
    });
    add("DATA_IMPRESSA", ftDateTime, [&] { return QVariant(etq.dataImpressa); });
    add("DATA_PRODUCAO", ftDateTime, [&] { return QVariant(etq.dataProducao); });
    // DATA is another name for the production date, as PESO below is for the net weight.
    add("DATA", ftDateTime, [&] { return QVariant(etq.dataProducao); });
    add("PESO", ftFloat, [&] { return QVariant(etq.pesoLiquido); });
    add("NUMERO_LOTE", ftFloat, [&] { return QVariant(etq.numeroLote); });
    // Dates are day counts whose fraction is the time of day, so floor leaves midnight: 45000.75
    // becomes 45000.
    add("DATA_VALIDADE", ftDateTime,
        [&] { return QVariant(layoutFixo ? std::floor(etq.dataValidade) : etq.dataValidade); });
    add("QUANTIDADE", ftFloat, [&] { return QVariant(double(etq.qtdPC)); });
    add("CODIGO_PRODUTO", ftString, [&] { return QVariant(etq.codigoProduto); });
    add("TARA_CAIXA", ftFloat, [&] { return QVariant(etq.taraCaixa); });
    add("TARA_EMBALAGEM", ftFloat, [&] { return QVariant(etq.taraEmbalagem); });
    add("PESO_BRUTO", ftFloat, [&] { return QVariant(etq.pesoBruto); });
    add("PESO_LIQUIDO", ftFloat, [&] { return QVariant(etq.pesoLiquido); });
    add("SEQUENCIAL_PRODUTO", ftFloat, [&] { return QVariant(etq.sequencialProduto); });
    add("CODIGO_EMPRESA", ftFloat, empresa);
    add("EMPRESA", ftFloat, empresa);
    add("CLIENTE", ftFloat, [&] { return etq.codigoCliente; });
    add("CODIGO_FABRICA", ftString, [&] { return QVariant(etq.codigoFabricaCodBar); });
    add("PRODUTO_SIMILAR", ftString, [&] { return etq.codigoProdutoSimilar; });
    add("SEQUENCIAL_PRODUTO_SIMILAR", ftFloat, [&] { return etq.sequencialProdutoSimilar; });
    add("ID_CARCACA_PESAGEM", ftFloat, [&] { return etq.idCarcacaPesagem; });
    add("CRACHA", ftString, [&] { return QVariant(etq.cracha); });
    add("DATA_ABATE", ftDateTime, [&] { return etq.dataAbate; });
    add("EMPRESA_CONECTADA", ftFloat, [&] { return EmpresaAtual(databaseName); });
    add("ID_PALLET", ftFloat, [&] { return etq.idPallet; });
    add("ID_GANCHEIRA", ftFloat, [&] { return etq.idGancheira; });
    add("BANDA", ftInteger, [&] { return QVariant(etq.banda); });
    // For a fixed-width layout these names produce no entry, even when its query binds them.
    if (!layoutFixo) {
        add("RASTREABILIDADE", ftString, [&] { return QVariant(etq.rastreabilidade); });
        add("ID_TABELA_PCP", ftFloat, [&] { return etq.idTabelaPcp; });
        add("ID_ITEM_TABELA_PCP", ftFloat, [&] { return etq.idItemTabelaPcp; });
    }
    return valores;
}

// The static is created on first use, and C++ guarantees that this happens once even if two
// threads arrive together. The mutex is not recursive: code that runs under it must not lock it
// again, or the thread waits for itself.
QMutex &TravaEtiqueta()
{
    static QMutex trava;
    return trava;
}

// An internal label moves the requested count to quantidadeEtiquetasInternas and makes run do a
// single pass: a record asking for 5 ends with 5 there and qtdEtiquetas at 1.
TGeraEtiquetaTesteira *TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq, bool etqInterna)
{
    auto *t = new TGeraEtiquetaTesteira;
    t->etiqueta = etq;
    if (etqInterna) {
        t->etiqueta.etiquetaInterna = true;
        // Must be read before the next line overwrites the count with 1.
        t->quantidadeEtiquetasInternas = t->etiqueta.qtdEtiquetas;
        t->etiqueta.qtdEtiquetas = 1;
    } else {
        t->etiqueta.Q_ParametrosAdicionais = nullptr;
        t->etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        t->etiqueta.etiquetaInterna = false;
    }
    // A blank name selects the default connection. This name serves only to find the source to
    // copy; run replaces it with that of its own connection.
    const QString nome = t->etiqueta.dataBaseName.trimmed();
    t->dataBaseNameThread = nome.isEmpty() ? QStringLiteral("data_base") : nome;
    // The thread's own connection copies this one; read here, on the caller's thread.
    t->m_origem = db::Database::byName(t->dataBaseNameThread).cloneSource();
    // Connected before start, so that even a thread that ends at once is still freed. The object
    // belongs to the thread that created it, so the deletion waits for that thread's event loop.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // LibExit waits for it (its labels printed, its pauses cut short): its code goes with the
    // library.
    ui::libraryRoot()->adoptThread(t);
    // Everything run reads has to be in place by now; from here on the worker changes these
    // fields.
    t->start();
    return t;
}

// Runs on the main thread and takes its input from fields, which need no lock because the worker
// waits meanwhile.
void TGeraEtiquetaTesteira::ExibirMensagemSincronizada()
{
    MostraMensagemPadrao(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::Mensagem(const QString &texto, int fonte)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = fonte;
    disparaSomErro = true;
    // Synchronize: the main thread shows it while this thread waits. When the library is
    // closing, the main thread is waiting for this thread: the message goes to the log.
    if (!ui::runOnUiThread([this] { ui::guard([this] { ExibirMensagemSincronizada(); }); }))
        qCWarning(lcPesagem).noquote() << "etiqueta (estação encerrada):" << texto;
}

void TGeraEtiquetaTesteira::DesfazerGeracao(const QString &motivo)
{
    // Undoes what the production features created for the label; none is enabled here.
    Q_UNUSED(motivo);
}

// Turns each kind of failure into an operator message and false instead of an exception. A missing
// file returns false without a message, and only the spooler case passes on the cause.
bool TGeraEtiquetaTesteira::EnviarArquivoPorta(TArquivoEtiqueta &arquivo)
{
    const QString porta = etiqueta.portaImpressora;
    const TEnvioArquivo r = EnviarArquivoEtiqueta(&arquivo, porta);
    const QString nome = QLatin1Char('"') + arquivo.nome() + QLatin1Char('"');
    switch (r.falha) {
    case TFalhaEnvioArquivo::Nenhuma:
        return r.enviado;
    case TFalhaEnvioArquivo::ArquivoAusente:
        return false;
    case TFalhaEnvioArquivo::AbrirArquivo:
        Mensagem(QStringLiteral("Problemas ao acessar o arquivo de impressão ") + nome + QLatin1Char('!'), 20);
        return false;
    case TFalhaEnvioArquivo::LerArquivo:
        Mensagem(QStringLiteral("Problemas ao ler o arquivo de impressão ") + nome + QLatin1Char('!'), 20);
        return false;
    case TFalhaEnvioArquivo::AbrirPorta:
        Mensagem(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"), 20);
        return false;
    case TFalhaEnvioArquivo::Escrever:
        Mensagem(QStringLiteral("Problemas ao enviar dados para a impressora !"), 20);
        return false;
    case TFalhaEnvioArquivo::Fechar:
        Mensagem(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), 20);
        return false;
    case TFalhaEnvioArquivo::Spooler:
        Mensagem(MensagemConexaoPorta(porta, r.causa), 20);
        return false;
    }
    return false;
}

// Returns true when there is nothing to print as secondary layout, leaving etiquetaImpressa as the
// main layout set it. When a secondary layout does run, the field ends up with that layout's
// result.
bool TGeraEtiquetaTesteira::ImprimirLayoutEtiqueta(bool secundaria)
{
    double chave = etiqueta.idLayoutImpressao;
    if (secundaria) {
        // Identifiers below 1 mean no secondary layout: 0 and 0.5 both truncate to 0, while 1 is
        // printed.
        if (std::trunc(etiqueta.idLayoutImpressaoSecundaria) < 1)
            return true;
        chave = etiqueta.idLayoutImpressaoSecundaria;
    }
    bool resultado = false;
    {
        db::Query layout(dataBaseNameThread);
        AbreLayoutEtiqueta(layout, chave);
        if (layout.isEmpty()) {
            // The message has to come before the abort, because run swallows ui::SilentAbort
            // without telling the operator anything.
            Mensagem(QStringLiteral("Verifique a existência do Layout Informado(") + rtl::FloatToStr(chave) +
                         QStringLiteral(")!"),
                     20);
            ui::Abort();
        }
        if (TipoLayoutEtiqueta(layout) == TTipoLayoutEtiqueta::ZPL) {
            // A ZPL failure is reported here and leaves the result false, so run can go on with
            // the next label.
            try {
                ImprimirLayoutZPL(etiqueta, chave, dataBaseNameThread);
                resultado = true;
            } catch (const std::exception &e) {
                Mensagem(QString::fromUtf8(e.what()), 20);
            }
        } else {
            // An inactive layout is only reported; no rows, an error or a failed send also call
            // DesfazerGeracao, with a numbered reason.
            TAvisosLayoutFixo avisos;
            avisos.inativo = [this](const QString &texto) { Mensagem(texto, 20); };
            avisos.semLinhas = [this](const QString &texto) {
                Mensagem(texto, 20);
                DesfazerGeracao(QStringLiteral("02-") + texto);
            };
            avisos.erro = [this](const QString &texto) {
                Mensagem(texto, 9);
                DesfazerGeracao(QStringLiteral("03-") + texto);
            };
            avisos.enviarArquivo = [this](TArquivoEtiqueta &arquivo) {
                const bool ok = EnviarArquivoPorta(arquivo);
                if (!ok)
                    DesfazerGeracao(QStringLiteral("04-Falha na impressão"));
                return ok;
            };
            resultado = ImprimirLayoutFixo(etiqueta, layout, chave, dataBaseNameThread, Impressaodll, avisos);
        }
    }
    etiquetaImpressa = resultado;
    return resultado;
}

void TGeraEtiquetaTesteira::run()
{
    // Kept in a local so that the unlock at the end matches the lock taken here, whatever happens
    // to the record in between.
    const bool travar = !etiqueta.usaSpoolImpressora;
    if (travar)
        TravaEtiqueta().lock();
    FprocessoTerminado = false;
    // The thread's own connection, registered under a name of its own.
    const QString nomeBase = QStringLiteral("etiqueta-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The connection object lives inside the try block, so it is destroyed before the finished
    // flag is set and the lock released.
    try {
        db::Database base(nomeBase);
        base.openClone(m_origem);
        // From here the layout queries use the thread's own connection; before this line the field
        // still names the caller's.
        dataBaseNameThread = nomeBase;
        etiqueta.iteracaoEtiquetas = 0;
        // Zero or a negative count still prints one label.
        if (etiqueta.qtdEtiquetas <= 0)
            etiqueta.qtdEtiquetas = 1;
        for (int i = 1; i <= etiqueta.qtdEtiquetas; ++i) {
            // Checked between labels only: one already being printed is completed.
            if (isInterruptionRequested())
                break;
            ++etiqueta.iteracaoEtiquetas;
            validouEtq = true;
            etiqueta.retornoValidacaoTesteira = true;
            // The secondary layout is tried only after the main one has succeeded.
            if (etiqueta.imprimeTesteira && ImprimirLayoutEtiqueta(false))
                ImprimirLayoutEtiqueta(true);
            etiqueta.retornoValidacaoTesteira = validouEtq;
            // The pause also applies when the record prints nothing. Three printed labels hold the
            // lock for about 2.4 seconds of pauses; a failed label skips its pause and reports
            // false in retornoValidacaoTesteira.
            if (etiquetaImpressa || !etiqueta.imprimeTesteira)
                ui::pauseThread(800); // the caller's confirmation time (none at LibExit); the lock stays held
            else
                etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    } catch (const ui::SilentAbort &) {
    } catch (const std::exception &e) {
        // Nothing else may leave a thread; the operator still learns why the label is missing.
        try {
            // Showing the message may itself throw; the inner try keeps that from leaving run and
            // skipping the unlock below.
            Mensagem(QString::fromUtf8(e.what()), 20);
        } catch (...) {
        }
    }
    // Reached after a handled failure too, so a caller polling the flag does not wait forever. It
    // is set before the unlock, hence before the next waiting generator can begin.
    FprocessoTerminado = true;
    if (travar)
        TravaEtiqueta().unlock();
}
