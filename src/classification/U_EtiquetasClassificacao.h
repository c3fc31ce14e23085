#pragma once
// Label printing of the classification form: the form's label printer and its configuration,
// the layout check, the labels after a save, the last label, second copies and blank labels.

#include <QString>

#include <memory>

class TF_ClassificacaoFinal;

namespace classificacao {

class TImprimeEtqClass;

// The form's label work, owned by the form (made with the first use).
struct EtiquetasFormulario {
    EtiquetasFormulario();
    ~EtiquetasFormulario();
    std::unique_ptr<TImprimeEtqClass> impressora; // made with the first print or configuration
    QString porta;               // blank labels' port: the layout dialog's choice, or the message box's
    double layout_impressao = 0; // blank labels' layout
    double campo = 0;            // fields of the blank-label queries, counted over the form's life
    QString TempSQL;             // the blank-label query's select items while it is built
    // "&Última Etiqueta": the badge and band of the last save that printed, kept together.
    QString ultimoCracha;
    QString ultimaBanda = QStringLiteral("AB");
};
EtiquetasFormulario &EtiquetasDoFormulario(TF_ClassificacaoFinal &f);

// The form's label printer (created with the form's first print or configuration).
TImprimeEtqClass &ImpressoraEtiquetas(TF_ClassificacaoFinal &f);
// (Re)loads the printer's layout, date, copies, ports and pieces from the form.
void CarregaConfiguracaoEtiqueta(TF_ClassificacaoFinal &f);
// No classification layout, or an inactive one: message and silent cancellation.
void ValidaLayoutAtivo(TF_ClassificacaoFinal &f);
// After a committed save: every configured port, no second copy.
void ImprimeEtiquetasClassificacao(TF_ClassificacaoFinal &f, const QString &banda, const QString &cracha);
// "&Última Etiqueta" on `porta` (empty: every configured port): a second copy, one of each, of
// the last save's badge and band.
void UltimaEtiqueta(TF_ClassificacaoFinal &f, const QString &porta);
// The last label as the station starts or changes day: the day's last classified badge and band.
void CarregaUltimaEtiqueta(TF_ClassificacaoFinal &f, const QString &cracha, const QString &banda);
// The second-copy dialog's print of a badge.
void SegundaVia(TF_ClassificacaoFinal &f, const QString &cracha, const QString &porta, const QString &banda);
// Blank labels of the form's `layout_impressao`, `quantidade` copies (0 counts as 1), on its
// `porta`. Errors are raised; the output is closed.
void ImprimeEtiquetaBranco(TF_ClassificacaoFinal &f, int quantidade);

// The form's label buttons: "&Última Etiqueta" (asking the port when both printers print),
// "Segunda &Via" (the second-copy dialog), "Etiqueta em &Branco" (the layout dialog).
void b_UltimaEtiquetaClick(TF_ClassificacaoFinal &f);
void b_SegundaViaClick(TF_ClassificacaoFinal &f);
void b_EtiquetaBrancoClick(TF_ClassificacaoFinal &f);

// Wires the label buttons of `f`.
void LigaBotoesEtiquetas(TF_ClassificacaoFinal &f);

} // namespace classificacao
