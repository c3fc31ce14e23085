/*
 * Prints the labels of one badge on up to two printers, in the calling thread.
 * DefinePecasImpressoras decides which pieces each printer takes; imprimirEtiquetas then builds
 * one record per chosen printer, narrowing the layout's query to those pieces. imprimirEtiqueta
 * prints that record by the ZPL or the fixed-width path and reports problems in dialogs. After a
 * successful fixed-width print it may mark the slaughter record as printed.
 */
#include "U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "framework/U_DataModule_Library.h"

#include "U_EtiquetaLayoutFixo.h"
#include "U_EtiquetaZPL.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QDateTime>
#include <cmath>

using ui::Dialogs;
using ui::DialogType;

namespace {

// Layout rows, printing and the printed mark go through this connection; only the query text in
// imprimirEtiquetas is read from FDataBaseImpressaoEtiqueta.
const QString DATA_BASE = QStringLiteral("data_base");

// Accepts a date or a plain day count. A null value or text that is not a number gives 0.
double diasDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return rtl::toDays(v.toDateTime());
    return v.toDouble();
}

} // namespace

// Writes entries 0 and 1, so config must already hold both. Pieces are 1, 2 and 3 in that order:
// with the first and last switches on, the list is "1,3"; with none on it is empty and
// imprimirEtiquetas skips the printer.
void DefinePecasImpressoras(TALayoutEtq &config, bool simultanea, const std::function<bool(const char *parametro)> &ligado)
{
    auto pecas = [&ligado](const char *traseiro, const char *pontaAgulha, const char *dianteiro) {
        QStringList p;
        if (ligado(traseiro))
            p << QStringLiteral("1");
        if (ligado(pontaAgulha))
            p << QStringLiteral("2");
        if (ligado(dianteiro))
            p << QStringLiteral("3");
        return p.join(QLatin1Char(','));
    };
    // Both lists are cleared first, so the second printer keeps nothing from an earlier
    // simultaneous setup when the first takes all the pieces.
    config[0].Pecas.clear();
    config[1].Pecas.clear();
    if (simultanea) {
        config[0].Pecas = pecas("IMPRIMIR_P1_TRASEIRO", "IMPRIMIR_P1_PONTA_AGULHA", "IMPRIMIR_P1_DIANTEIRO");
        config[1].Pecas = pecas("IMPRIMIR_P2_TRASEIRO", "IMPRIMIR_P2_PONTA_AGULHA", "IMPRIMIR_P2_DIANTEIRO");
    } else {
        config[0].Pecas = QStringLiteral("1,2,3");
    }
}

TImprimeEtqClass::TImprimeEtqClass(const QString &sDatabaseEtiquetas)
    : Config(2), FDataBaseImpressaoEtiqueta(sDatabaseEtiquetas)
{
}

// Reports failures by throwing EEtiqueta, unlike the worker thread's method of the same name. A
// missing file is no error here; the send result is returned as it is.
bool TImprimeEtqClass::EnviarArquivoPorta(TArquivoEtiqueta &arquivo, const QString &porta)
{
    const TEnvioArquivo r = EnviarArquivoEtiqueta(&arquivo, porta);
    switch (r.falha) {
    case TFalhaEnvioArquivo::Nenhuma:
    case TFalhaEnvioArquivo::ArquivoAusente:
        return r.enviado;
    case TFalhaEnvioArquivo::AbrirArquivo:
    case TFalhaEnvioArquivo::LerArquivo:
        throw EEtiqueta(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo.nome() +
                        QStringLiteral("\"!"));
    default:
        throw EEtiqueta(MensagemConexaoPorta(porta, r.causa));
    }
}

// Matches on the first four characters of the badge, so "12345" marks the rows of that day and
// company whose badge begins with "1234".
void TImprimeEtqClass::RegistraImpressao(const TEtiqueta &etiqueta)
{
    db::Query q(DATA_BASE);
    q.setSql(QStringList{QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE"),
                         QStringLiteral("   SET IMPRIMIU = 1"),
                         QStringLiteral(" WHERE SUBSTR(CRACHA, 1, 4) = SUBSTR(:CRACHA, 1, 4)"),
                         QStringLiteral("   AND DATA_ABATE = :DATA_ABATE"),
                         QStringLiteral("   AND CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q.paramByName(QStringLiteral("CRACHA")).setAsString(etiqueta.cracha);
    // The comparison is by equality, so the time is dropped: 45000.75 is sent as midnight of day
    // 45000.
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDateTime(rtl::fromDays(std::floor(diasDe(etiqueta.dataAbate))));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(etiqueta.codigoEmpresa.toDouble());
    q.execSQL();
}

bool TImprimeEtqClass::imprimirEtiqueta(const TEtiqueta &etiqueta)
{
    const double chave = etiqueta.idLayoutImpressao;
    db::Query layout(DATA_BASE);
    AbreLayoutEtiqueta(layout, chave);
    if (layout.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("Verifique a existência do Layout Informado(") + rtl::FloatToStr(chave) +
                                QStringLiteral(")!"),
                            DialogType::Warning, ui::Button::OK);
        ui::Abort();
    }

    if (TipoLayoutEtiqueta(layout) == TTipoLayoutEtiqueta::ZPL) {
        // A failure becomes a dialog and false, so imprimirEtiquetas still reaches the next
        // printer.
        try {
            ImprimirLayoutZPL(etiqueta, chave, DATA_BASE);
            return true; // the printed flag is never set for new layouts
        } catch (const std::exception &e) {
            Dialogs::messageDlg(QStringLiteral("Erro ao Imprimir Etiqueta ") + QString::fromUtf8(e.what()),
                                DialogType::Error, ui::Button::OK);
            return false;
        }
    }

    auto aviso = [](const QString &texto) {
        Dialogs::messageDlg(texto, DialogType::Warning, ui::Button::OK);
    };
    TAvisosLayoutFixo avisos;
    avisos.inativo = aviso;
    avisos.semLinhas = aviso;
    avisos.erro = aviso;
    // The record is captured by reference, which holds because avisos is local and ends before the
    // record does.
    avisos.enviarArquivo = [this, &etiqueta](TArquivoEtiqueta &arquivo) {
        return EnviarArquivoPorta(arquivo, etiqueta.portaImpressora);
    };
    const bool impresso = ImprimirLayoutFixo(etiqueta, layout, chave, DATA_BASE, Impressaodll, avisos);
    // Marked only once the label has reached the printer.
    if (impresso && etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !etiqueta.cracha.trimmed().isEmpty())
        RegistraImpressao(etiqueta);
    return impresso;
}

// With an empty pPorta, each entry that has a port prints; otherwise only entries whose port
// equals it exactly, including case.
void TImprimeEtqClass::imprimirEtiquetas(const QString &pCodigoBarras, bool pUltima, int pSegundaVia,
                                         const QString &pPorta, qint16 pbanda)
{
    Q_UNUSED(pUltima);
    Q_UNUSED(pSegundaVia);
    QString sqlLayout;
    {
        db::Query q(FDataBaseImpressaoEtiqueta);
        q.setSql(QStringLiteral("select sql from dravo_ven.layout_exp where id_layout_exp = :id_layout_exp"));
        q.paramByName(QStringLiteral("id_layout_exp")).setAsInteger(IDLayout);
        q.open();
        if (!q.isEmpty())
            sqlLayout = q.field(0).asString();
    }
    for (int i = 0; i < Config.size(); ++i) {
        const TLayoutEtq &entrada = Config[i];
        const bool escolhida = pPorta.isEmpty() ? !entrada.Porta.isEmpty() : pPorta == entrada.Porta;
        // An empty piece list would also produce "in ( )", which is not valid SQL.
        if (!escolhida || entrada.Pecas.isEmpty())
            continue;
        TEtiqueta etq;
        etq.imprimeTesteira = true;
        etq.qtdEtiquetas = 1;
        etq.numeroCaixa = QStringLiteral("ISENTO");
        etq.dataAbate = DataAbate;
        etq.idLayoutImpressao = IDLayout;
        etq.portaImpressora = entrada.Porta;
        // Wraps the layout's query as a subquery, which must therefore return a column named
        // ORIGEM. For pieces "1,3" the filter reads "ORIGEM in ( 1,3 )"; the bind parameters
        // inside the query remain.
        etq.sqlFixaImpressao = QStringLiteral("select T.* from ( ") + sqlLayout + QStringLiteral(" ) T where ORIGEM in ( ") +
                               entrada.Pecas + QStringLiteral(" )");
        etq.banda = pbanda;
        etq.cracha = pCodigoBarras.trimmed();
        etq.codigoEmpresa = EmpresaAtual(NomeDataBase);
        etq.dataBaseName = FDataBaseImpressaoEtiqueta;
        // Only the first entry may set the printed mark, so printing on both printers updates the
        // slaughter record once.
        etq.setaImpressaoClassificacaoFinalRastreabilidade = i == 0;
        // The result is not used: a false from one printer does not keep the other from printing.
        imprimirEtiqueta(etq);
    }
}
