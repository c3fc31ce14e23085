/*
 * Carries out the classification form's label work: printing after a save, reprinting the last
 * label, second copies and blank labels. The state lives in one EtiquetasFormulario per form,
 * which holds the printer object, the last badge and band, and the blank-label settings. Labels of
 * a badge pass the layout check and then go through the form's TImprimeEtqClass, whose settings
 * must be reloaded when a port or parameter changes. A print that fails after a save leaves a debt
 * for the printers that missed it, and a later successful reprint settles it. Blank labels build
 * their own query here, with null parameters.
 */
#include "U_EtiquetasClassificacao.h"
#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinalLayout.h"
#include "U_ClassificacaoFinalPortasImpressoras.h"
#include "U_ClassificacaoFinalSegundaVia.h"
#include "U_DRAVO7.h"
#include "U_Global_Library.h"
#include "U_ImpressaoGRF7.h"
#include "U_ImprimeEtqClass7.h"
#include "U_EtiquetasDevidas.h"

#include "framework/numedit/NumEdit.h"
#include "labels/U_EtiquetaLayoutFixo.h"
#include "labels/U_EtiquetaZPL.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace classificacao {

namespace {

// A child of the form, so the printer (and its running field count) lives as long as the form.
class DonoEtiquetas : public QObject {
public:
    explicit DonoEtiquetas(QObject *dono) : QObject(dono) { setObjectName(QStringLiteral("EtiquetasFormulario")); }
    EtiquetasFormulario etiquetas;
};

QString textoLayout(const QVariant &v) { return rtl::FloatToStr(db::Field::variantToFloat(v)); }

const QString kSemLayout = QStringLiteral("É necessário informar o layout e quantidade de etiquetas\r a ser impressa no "
                                          "programa \"Parâmetros Compra de Gado\" !");

} // namespace

// Defined here because the header only forward-declares TImprimeEtqClass, and the unique_ptr needs
// the complete type to destroy it.
EtiquetasFormulario::EtiquetasFormulario() = default;
EtiquetasFormulario::~EtiquetasFormulario() = default;

EtiquetasFormulario &EtiquetasDoFormulario(TF_ClassificacaoFinal &f)
{
    // Found again by object name among the form's direct children, so repeated calls return the
    // same state. The reference is valid until the form is destroyed.
    auto *p = f.findChild<DonoEtiquetas *>(QStringLiteral("EtiquetasFormulario"), Qt::FindDirectChildrenOnly);
    if (!p)
        p = new DonoEtiquetas(&f);
    return p->etiquetas;
}

TImprimeEtqClass &ImpressoraEtiquetas(TF_ClassificacaoFinal &f)
{
    EtiquetasFormulario &e = EtiquetasDoFormulario(f);
    if (!e.impressora) {
        // The pointer must be set before the configuration is loaded: CarregaConfiguracaoEtiqueta
        // calls back into this function, and with a null pointer the two would call each other
        // without end.
        e.impressora = std::make_unique<TImprimeEtqClass>();
        CarregaConfiguracaoEtiqueta(f);
    }
    return *e.impressora;
}

void CarregaConfiguracaoEtiqueta(TF_ClassificacaoFinal &f)
{
    TImprimeEtqClass &e = ImpressoraEtiquetas(f);
    e.ExecLayoutImpressaoDataUtilizacao = true;
    e.ExecRegistraImpressao = true;
    e.IDLayout = f.ParametroInt("LAYOUT_ETIQUETA_CLASSIFICACAO");
    e.DataAbate = f.DataAbate();
    e.QtdeEtiqueta = f.ParametroInt("QUANTIDADE_ETIQUETAS");
    // Both entries must exist before they are indexed. They follow the order of the form's combos:
    // 0 is cmbPorta1 and 1 is cmbPorta2.
    e.Config.resize(2);
    e.Config[0].Porta = f.cmbPorta1->currentText();
    e.Config[1].Porta = f.cmbPorta2->currentText();
    // Both conditions count: with the parameter at 1 but no text in cmbPorta2, the result is false
    // and the button for the last label asks for no port.
    e.ImpressaoSimultanea = f.ParametroInt("UTILIZA_ETIQUETAS_SIMULTANEAS") == 1 && !f.cmbPorta2->currentText().isEmpty();
    DefinePecasImpressoras(e.Config, e.ImpressaoSimultanea, [&f](const char *p) { return f.ParametroInt(p) > 0; });
}

// Returns normally only for a layout that is set and active. Otherwise the operator sees the
// message first, and ui::Abort then leaves through the silent exception that the callers treat
// separately from errors.
void ValidaLayoutAtivo(TF_ClassificacaoFinal &f)
{
    const QVariant layout = f.Parametro("LAYOUT_ETIQUETA_CLASSIFICACAO");
    if (layout.isNull() || !layout.isValid()) {
        f.ExibeMensagem(kSemLayout, 18);
        ui::Abort();
    }
    if (f.ParametroInt("LAYOUT_ATIVO") == 0) {
        f.ExibeMensagem(QStringLiteral("O Layout (") + textoLayout(layout) +
                            QStringLiteral(") parametrizado nos Parâmetros de Compra Gado, encontra-se \"Inativo\"!"),
                        10);
        ui::Abort();
    }
}

namespace {

// The form's two configured ports in the group's list, "Ambas as Portas" chosen.
void portasConfiguradas(TF_ClassificacaoFinal &f, TGrupoImprimir &grupo)
{
    // Fetching the printer also loads its configuration on first use, so the two entries read
    // below exist.
    const TImprimeEtqClass &e = ImpressoraEtiquetas(f);
    grupo.cmbPortas->clear();
    grupo.cmbPortas->addItems({e.Config[0].Porta, e.Config[1].Porta});
    grupo.rdbTodasClick();
}

void imprime(TF_ClassificacaoFinal &f, const QString &banda, const QString &porta, bool segundaVia, bool ultima,
             const QString &cracha)
{
    ImpressoraEtiquetas(f).imprimirEtiquetas(f.Gauge, f.lblGerandoEtiquetas, banda, porta, segundaVia, ultima, cracha);
}

} // namespace

void ImprimeEtiquetasClassificacao(TF_ClassificacaoFinal &f, const QString &banda, const QString &cracha)
{
    // The last label is this save's badge and band, together.
    EtiquetasFormulario &etq = EtiquetasDoFormulario(f);
    // Stored before the layout check and the print, so that UltimaEtiqueta can still reprint this
    // save when its labels fail.
    etq.ultimoCracha = cracha;
    etq.ultimaBanda = banda;
    try {
        ValidaLayoutAtivo(f);
    } catch (const ui::SilentAbort &) {
        return; // the save stays committed; the message was shown
    }
    // Taken outside the try block, because the handler below needs the printer's entries and the
    // list of ports that finished.
    TImprimeEtqClass &impressora = ImpressoraEtiquetas(f);
    try {
        // The empty port selects each configured entry. With both flags false, the print uses the
        // configured number of copies and is marked as a first print.
        imprime(f, banda, QString(), false, false, cracha);
    } catch (...) {
        // Each printer that missed this half's labels owes them until they are printed again.
        for (const TLayoutEtq &entrada : std::as_const(impressora.Config)) {
            // An entry without a port or pieces had nothing to print, and a port listed in
            // PortasImpressas took its labels. If the first printer finishes and the second fails,
            // only the second is recorded as owing.
            if (entrada.Porta.isEmpty() || entrada.Pecas.isEmpty() || impressora.PortasImpressas().contains(entrada.Porta))
                continue;
            EtiquetaDevida devida;
            devida.cracha = cracha;
            // The same default as in imprimirEtiquetas, so the debt names the band that was really
            // asked for and QuitaEtiquetas can match it later.
            devida.banda = banda.trimmed().isEmpty() ? QStringLiteral("AB") : banda;
            devida.porta = entrada.Porta;
            devida.dataAbate = impressora.DataAbate;
            devida.empresa = f.Empresa();
            DeveEtiqueta(devida);
        }
        // Recording the debt does not hide the failure: the caller still receives the original
        // exception.
        throw;
    }
}

void UltimaEtiqueta(TF_ClassificacaoFinal &f, const QString &porta)
{
    ValidaLayoutAtivo(f);
    const EtiquetasFormulario &etq = EtiquetasDoFormulario(f);
    try {
        // The first flag marks the print as a second copy, the second limits it to one copy
        // whatever QtdeEtiqueta says.
        imprime(f, etq.ultimaBanda, porta, true, true, etq.ultimoCracha);
        // Reached only when the print did not throw, so a failed reprint leaves the debts as they
        // were. An empty port settles them on each printer.
        QuitaEtiquetas(etq.ultimoCracha, ImpressoraEtiquetas(f).DataAbate, etq.ultimaBanda, porta);
    } catch (const ui::SilentAbort &) {
        // Caught ahead of the general handler, so that a cancellation is passed on rather than
        // shown as an error message.
        throw;
    } catch (const std::exception &e) {
        f.ExibeMensagem(QString::fromUtf8(e.what()), 12);
    }
}

void SegundaVia(TF_ClassificacaoFinal &f, const QString &cracha, const QString &porta, const QString &banda)
{
    ValidaLayoutAtivo(f);
    ImpressoraEtiquetas(f).ExecRegistraImpressao = true;
    try {
        // Unlike UltimaEtiqueta, this passes false for the last flag, so the configured number of
        // copies comes out.
        imprime(f, banda, porta, true, false, cracha);
        QuitaEtiquetas(cracha, ImpressoraEtiquetas(f).DataAbate, banda, porta);
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        f.ExibeMensagem(QString::fromUtf8(e.what()), 12);
    }
}

void CarregaUltimaEtiqueta(TF_ClassificacaoFinal &f, const QString &cracha, const QString &banda)
{
    EtiquetasFormulario &etq = EtiquetasDoFormulario(f);
    etq.ultimoCracha = cracha;
    etq.ultimaBanda = banda;
}

void ImprimeEtiquetaBranco(TF_ClassificacaoFinal &f, int quantidade)
{
    EtiquetasFormulario &etq = EtiquetasDoFormulario(f);
    if (etq.layout_impressao == 0) {
        f.ExibeMensagem(kSemLayout, 18);
        ui::Abort();
    }
    // Only zero is replaced. A negative quantity would skip the copy loop and send an empty text
    // to the port.
    const int copias = quantidade == 0 ? 1 : quantidade;
    const QString layoutTexto = rtl::FloatToStr(etq.layout_impressao);
    // Empties TempSQL on each way out, exceptions included. MontaColunaEtiqueta7 takes an empty
    // text as the start of a new SELECT, so leftovers would corrupt the next blank label.
    struct Fim {
        EtiquetasFormulario &etq;
        ~Fim() { etq.TempSQL.clear(); }
    } fim{etq};

    QString sqlLayout;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral("SELECT SQL FROM DRAVO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND ATIVO = 1"));
        q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(etq.layout_impressao);
        q.open();
        if (!q.isEmpty())
            sqlLayout = q.field(0).asString();
    }
    db::Query trabalho(NomeDBXConnection);
    // Has to run after each setSql and before the open, since the parameters belong to the
    // statement just set. A layout without CRACHA, DATA_ABATE or EMPRESA is refused with a message
    // that names the layout.
    auto preparaParametros = [&] {
        static const struct {
            const char *nome;
            const char *mensagem;
        } exigidos[] = {{"CRACHA", "Atenção! Parametro cracha, não localizado no Layoult "},
                        {"DATA_ABATE", "Atenção! Parametro Data Abate, não localizado no Layoult "},
                        {"EMPRESA", "Atenção! Parametro Empresa, não localizado no Layoult "}};
        for (const auto &p : exigidos)
            if (!trabalho.findParam(QLatin1String(p.nome)))
                throw EEtiqueta(QString::fromUtf8(p.mensagem) + layoutTexto);
        for (db::Param &p : trabalho.params())
            p.clear(); // a blank label: no badge, no date, no company
    };
    trabalho.setSql(sqlLayout);
    preparaParametros();
    // This first opening runs the layout's own query so that the column types can be read from it.
    // It must stay open until the field loop ends.
    trabalho.open();

    db::Query campos(NomeDBXConnection);
    campos.setSql(QStringLiteral(R"SQL(SELECT R.ORDEM ORDEM_REGISTRO, L.ID_LAYOUT_EXP_CAMPO, L.ID_LAYOUT_EXP_REGISTRO, L.ORDEM, L.TIPO,
       L.FORMATO, L.TAMANHO, L.CONTEUDO, L.NOME
  FROM DRAVO_VEN.LAYOUT_EXP_CAMPO L, DRAVO_VEN.LAYOUT_EXP_REGISTRO R
 WHERE L.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO
   AND R.ID_LAYOUT_EXP = :ID_LAYOUT_EXP
 ORDER BY R.ORDEM, L.ORDEM)SQL"));
    campos.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(etq.layout_impressao);
    campos.open();
    for (campos.first(); !campos.eof(); campos.next()) {
        const TCampoEtiqueta7 c = LeCampoEtiqueta7(campos);
        // Only fields of type "V" name a column of the query. For the others the content is
        // constant text, so no type is looked up.
        const int tipo = c.tipo == QLatin1String("V") ? int(TipoColunaEtiqueta(trabalho, c.conteudo))
                                                      : int(db::FieldType::Unknown);
        MontaColunaEtiqueta7(etq.TempSQL, c, tipo, etq.campo);
        // The count goes on from one blank label to the next and supplies the alias of further
        // date columns.
        etq.campo += 1;
    }
    trabalho.close();
    // The same query object now runs the formatted SELECT wrapped around the layout's query, which
    // is why its parameters are cleared again below.
    trabalho.setSql(SqlEtiqueta7(etq.TempSQL, sqlLayout));
    preparaParametros();
    trabalho.open();

    f.lblGerandoEtiquetas->show();
    f.Gauge->setValue(0);
    f.Gauge->setMaximum(std::max(1, copias));
    f.Gauge->show();
    QString saida;
    // Each copy walks the open result again from its first row. The maximum starts at the copy
    // count but the steps are rows: 2 copies of 3 rows start at 2 and end at 6.
    for (int copia = 0; copia < copias; ++copia)
        for (const QString &l : LinhasEtiqueta7(trabalho, [&f] {
                 // The maximum is raised first, because QProgressBar ignores a value beyond its
                 // range.
                 if (f.Gauge->value() + 1 > f.Gauge->maximum())
                     f.Gauge->setMaximum(f.Gauge->value() + 1);
                 f.Gauge->setValue(f.Gauge->value() + 1);
             }))
            saida += l + QStringLiteral("\r\n");
    // The output is rewritten even when there is nothing to print.
    try {
        EnviarTextoLayoutFixo(saida, etq.porta);
    } catch (const io::PrinterError &e) {
        f.lblGerandoEtiquetas->hide();
        f.Gauge->hide();
        throw EEtiqueta(MensagemConexaoPorta(etq.porta, QString::fromUtf8(e.what())));
    }
    f.lblGerandoEtiquetas->hide();
    f.Gauge->hide();
    // Reached only after the port accepted the text, so a failed print does not stamp the layout
    // as used.
    SetarDataUtilizacaoLayout(etq.layout_impressao);
}

void LigaBotoesEtiquetas(TF_ClassificacaoFinal &f)
{
    for (QToolButton *b : {f.B_UltimaEtiqueta, f.B_EtiquetaBranco, f.B_SegundaVia, f.B_CarregarGRF})
        b->setEnabled(true);
    ui::connectGuarded(f.B_UltimaEtiqueta, &QToolButton::clicked, &f, [&f] { b_UltimaEtiquetaClick(f); });
    ui::connectGuarded(f.B_SegundaVia, &QToolButton::clicked, &f, [&f] { b_SegundaViaClick(f); });
    ui::connectGuarded(f.B_EtiquetaBranco, &QToolButton::clicked, &f, [&f] { b_EtiquetaBrancoClick(f); });
    ui::connectGuarded(f.B_CarregarGRF, &QToolButton::clicked, &f,
                       [&f] { CarregarGRF7(&f, f.Parametro("LAYOUT_ETIQUETA_CLASSIFICACAO")); });
    // The printer loads its settings when it is created, so a port chosen later reaches it only
    // through this reload.
    for (QComboBox *c : {f.cmbPorta1, f.cmbPorta2})
        ui::connectGuarded(c, &QComboBox::currentTextChanged, &f, [&f](const QString &) { CarregaConfiguracaoEtiqueta(f); });
}

void b_UltimaEtiquetaClick(TF_ClassificacaoFinal &f)
{
    // Stays empty when the printers do not work together, which makes UltimaEtiqueta print on the
    // configured entries without asking.
    QString porta;
    if (ImpressoraEtiquetas(f).ImpressaoSimultanea) {
        TF_ClassificacaoFinalPortasImpressoras dialogo(&f);
        portasConfiguradas(f, *dialogo.GroupBox1);
        if (dialogo.exec() != QDialog::Accepted)
            return;
        porta = dialogo.GroupBox1->Porta();
    }
    UltimaEtiqueta(f, porta);
}

void b_SegundaViaClick(TF_ClassificacaoFinal &f)
{
    // Reloaded here so that the dialog works with the parameters and ports as they stand now, not
    // as they were at the last print.
    CarregaConfiguracaoEtiqueta(f);
    TF_ClassificacaoFinalSegundaVia dialogo(&f);
    dialogo.Form = f.objectName();
    if (ImpressoraEtiquetas(f).ImpressaoSimultanea) {
        portasConfiguradas(f, *dialogo.GroupBox1);
        dialogo.pnlPortas->show();
    }
    dialogo.exec();
}

void b_EtiquetaBrancoClick(TF_ClassificacaoFinal &f)
{
    TF_ClassificacaoFinalLayout dialogo(&f);
    const QVariant layout = f.Parametro("LAYOUT_ETIQUETA_CLASSIFICACAO");
    if (!layout.isNull() && layout.isValid()) {
        dialogo.NumEdit1->SetValue(db::Field::variantToFloat(layout));
        dialogo.Label2->setText(BuscaValor(QStringLiteral("DRAVO_VEN.LAYOUT_EXP"), QStringLiteral("DESCRICAO"),
                                           QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("ATIVO = 1"),
                                           db::Field::variantToFloat(layout))
                                    .toString());
    }
    // Only the parameter is looked at here, while CarregaConfiguracaoEtiqueta also asks for a
    // second port. The list below takes the ports that are filled.
    const bool simultanea = f.ParametroInt("UTILIZA_ETIQUETAS_SIMULTANEAS") == 1;
    if (simultanea) {
        for (QComboBox *c : {f.cmbPorta1, f.cmbPorta2})
            if (c->currentIndex() >= 0 && !c->currentText().isEmpty())
                dialogo.cmbPortaImpressora->addItem(c->currentText());
        dialogo.cmbPortaImpressora->setCurrentIndex(-1); // the operator chooses
    }
    const int resultado = dialogo.exec();
    EtiquetasFormulario &e = EtiquetasDoFormulario(f);
    // The port is stored even when the dialog is cancelled; the layout number changes only after
    // acceptance.
    e.porta = simultanea ? dialogo.cmbPortaImpressora->currentText() : f.cmbPorta1->currentText();
    if (resultado != QDialog::Accepted)
        return;
    // An empty field counts as 0 without calling GetValue, so a blank and a typed zero end in the
    // same message.
    const double numero = dialogo.NumEdit1->text().trimmed().isEmpty() ? 0 : dialogo.NumEdit1->GetValue();
    if (numero == 0) {
        f.ExibeMensagem(QStringLiteral("É necessário informar o layout!"), 18);
        ui::Abort();
    }
    // ImprimeEtiquetaBranco reads the layout and the port from the shared state, so both must be
    // set before the call.
    e.layout_impressao = numero;
    ImprimeEtiquetaBranco(f, dialogo.SpinEdit1->value());
}

} // namespace classificacao

void TF_ClassificacaoFinal::ImprimeEtiquetas(const QString &banda, const QString &cracha)
{
    classificacao::ImprimeEtiquetasClassificacao(*this, banda, cracha);
}
