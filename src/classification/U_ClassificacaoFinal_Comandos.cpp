#include "U_ClassificacaoFinal_Comandos.h"
#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_DRAVO7.h"
#include "U_EnderecoCamara.h"
#include "U_EtiquetasClassificacao.h"

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace classificacao {

namespace {

// One choice of the form: its lookup over its read-only edit, the list behind both and the
// list's key.
struct Escolha {
    QComboBox *lookup;
    QLineEdit *edit;
    db::Query *lista;
    const char *chave;
};

enum class Tecla { Especie, Destino, Tipificacao, Qualidade, Idade, Endereco };

Escolha escolha(TF_ClassificacaoFinal &f, Tecla t)
{
    switch (t) {
    case Tecla::Especie:
        return {f.DBLookupEspecie, f.DBEditEspecie, f.cds_Especie, "ID_ESPECIE_GADO"};
    case Tecla::Destino:
        return {f.DBLookupTipificacao, f.DBEditTipificacao, f.cds_Tipificacao, "ID_TIPIFICACAO_GADO"};
    case Tecla::Tipificacao:
        return {f.DBLookupTipificacaoCarcaca, f.DBEditTipificacaoCarcaca, f.cds_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA"};
    case Tecla::Qualidade:
        return {f.DBLookupQualidade, f.DBEditQualidade, f.cds_Qualidade, "ID_QUALIDADE_CARCACA"};
    case Tecla::Idade:
        return {f.DBLookupIdade, f.DBEditIdade, f.cds_Idade, "ID_IDADE"};
    case Tecla::Endereco:
        break;
    }
    return {f.DBLookupEndereco, f.DBEditEndereco, f.cds_Endereco, "ID_ENDERECO_ALMOXARIFADO"};
}

constexpr Tecla kTeclas[] = {Tecla::Especie, Tecla::Destino,  Tecla::Tipificacao,
                             Tecla::Qualidade, Tecla::Idade, Tecla::Endereco};

bool podeFocar(const QWidget *w) { return w->isVisible() && w->isEnabled(); }

bool registroAberto(TF_ClassificacaoFinal &f) { return f.cds_Registro->active() && !f.cds_Registro->isEmpty(); }

// The species list as F5 opens it: the open record's lot, gender confirmation and sex; with no
// record, the list's lot unchanged, no confirmation and "M".
void abreEspecieF5(TF_ClassificacaoFinal &f)
{
    if (registroAberto(f))
        f.AbreEspecie(f.cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(),
                      f.ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL"),
                      f.cds_Registro->fieldByName(QStringLiteral("SEXO")).asString());
    else
        f.AbreEspecie(f.cds_Especie->paramByName(QStringLiteral("ID_LOTE_ABATE")).value(), 0, QStringLiteral("M"));
}

// The list of a choice as its key shows it: species and addresses are reopened, the age bands
// follow the species list, the fixed lists only open when closed.
void abreLista(TF_ClassificacaoFinal &f, Tecla t)
{
    switch (t) {
    case Tecla::Especie:
        abreEspecieF5(f);
        return;
    case Tecla::Idade:
        if (f.cds_Especie->active() && !f.cds_Especie->isEmpty())
            f.AbreIdade(f.cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value());
        else if (!f.cds_Idade->active())
            f.AbreIdade(QVariant());
        return;
    case Tecla::Endereco: {
        // The chamber panel follows only an address the edit showed before the list reopened.
        const bool mostrava = !f.DBEditEndereco->text().isEmpty();
        ReabreListaEnderecos(f);
        if (mostrava)
            AtualizaPainelCamara(f);
        return;
    }
    default:
        if (!escolha(f, t).lista->active())
            escolha(f, t).lista->open();
    }
}

// Open only when closed (the command path that keeps the lookup where it is).
void abreSeFechada(TF_ClassificacaoFinal &f, Tecla t)
{
    if (!escolha(f, t).lista->active())
        abreLista(f, t);
}

// A choice key: put the lookup away when it shows and nothing prints by itself, otherwise show
// it over its edit, open its list and hide the others.
void teclaEscolha(TF_ClassificacaoFinal &f, Tecla t, bool podeGuardar = true)
{
    const Escolha e = escolha(f, t);
    if (!e.lookup->isHidden() && !f.CheckBoxEtiqueta->isChecked() && podeGuardar) {
        e.edit->setFocus();
        e.lookup->hide();
        return;
    }
    e.lookup->show();
    abreLista(f, t);
    e.lookup->setFocus();
    for (Tecla outra : kTeclas)
        if (outra != t && (outra != Tecla::Idade || f.IdadeVisivel()))
            escolha(f, outra).lookup->hide();
}

// A choice command: the command loses the key name, the lookup is shown (or kept) and focused.
void comandoEscolha(TF_ClassificacaoFinal &f, Tecla t, QString &comando, int corte)
{
    const Escolha e = escolha(f, t);
    comando = comando.mid(corte);
    if (!e.lookup->isHidden() && !f.CheckBoxEtiqueta->isChecked()) {
        abreSeFechada(f, t);
        e.edit->setFocus();
    } else {
        e.lookup->show();
        abreLista(f, t);
        e.lookup->setFocus();
    }
    if (podeFocar(e.lookup))
        e.lookup->setFocus();
}

// Ticks or unticks a box as the operator's click would, its handler included.
void alterna(QCheckBox *c)
{
    c->setChecked(!c->isChecked());
    Q_EMIT c->clicked(c->isChecked());
}

void clicaSeHabilitado(QToolButton *b)
{
    if (b->isEnabled())
        b->click();
}

// Occurrence commands: the exact ones, "F12 …" and "ALT+F12 …".
bool ehComandoOcorrencia(const QString &comando)
{
    const QString t = comando.trimmed();
    return t == QStringLiteral("XF12-EX") || t == QStringLiteral("XF12-C-EX") || comando.mid(1, 3) == QStringLiteral("F12") ||
           comando.mid(1, 7) == QStringLiteral("ALT+F12");
}

// A code scanned onto the focused lookup: the first row whose id begins with it.
void codigoDireto(TF_ClassificacaoFinal &f, const QString &comando)
{
    QString codigo = comando.toUpper();
    codigo.remove(QLatin1Char('X')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (codigo.isEmpty())
        return;
    QWidget *foco = QApplication::focusWidget();
    for (Tecla t : kTeclas) {
        const Escolha e = escolha(f, t);
        if (foco != e.lookup || (t == Tecla::Especie && !f.InformaGenero()))
            continue;
        if (!e.lista->active())
            return;
        db::Field &chave = e.lista->fieldByName(QLatin1String(e.chave));
        for (int i = 0; i < e.lista->recordCount(); ++i) {
            const QString id = db::Field::variantToString(e.lista->rowValue(i, chave.index()), chave.dataType());
            if (id.startsWith(codigo, Qt::CaseInsensitive)) {
                e.lista->setRecNo(i + 1);
                e.lookup->setCurrentIndex(i);
                return;
            }
        }
        return;
    }
}

// No record at hand, and none shown.
void fechaRegistro(TF_ClassificacaoFinal &f)
{
    f.cds_Registro->close();
    for (QLabel *l : {f.lblSequenciaLote, f.lblNumeroLote, f.lblSequenciaAbate})
        l->clear();
}

} // namespace

bool TeclaClassificacao(TF_ClassificacaoFinal &f, QKeyEvent *e)
{
    const int k = e->key();
    const Qt::KeyboardModifiers m = e->modifiers();
    switch (k) {
    case Qt::Key_F2:
        alterna(f.chkManual);
        return true;
    case Qt::Key_F3:
        f.EditCracha->setFocus();
        return true;
    case Qt::Key_F4:
        alterna(f.CheckBoxEtiqueta);
        return true;
    case Qt::Key_F5:
        if (f.InformaGenero())
            teclaEscolha(f, Tecla::Especie);
        else
            f.DBLookupEspecie->hide();
        return true;
    case Qt::Key_F6:
        teclaEscolha(f, Tecla::Destino);
        return true;
    case Qt::Key_F7:
        teclaEscolha(f, Tecla::Tipificacao);
        return true;
    case Qt::Key_F8: {
        const int auto_ = f.ParametroInt("UTILIZA_CLASS_AUTO_CARCACA");
        if (auto_ == 2)
            return false;
        teclaEscolha(f, Tecla::Qualidade, auto_ == 0);
        return true;
    }
    case Qt::Key_F9:
        f.B_GravaClick();
        return true;
    case Qt::Key_F10:
        if (!f.IdadeVisivel())
            return false;
        teclaEscolha(f, Tecla::Idade);
        return true;
    case Qt::Key_F11:
        if (f.ParametroInt("UTILIZA_END_CLASS_FINAL") != 1)
            return false;
        teclaEscolha(f, Tecla::Endereco);
        return true;
    case Qt::Key_F12: {
        return f.TeclaOcorrencia(m.testFlag(Qt::AltModifier));
    }
    case Qt::Key_D:
        if (m.testFlag(Qt::ControlModifier) && m.testFlag(Qt::ShiftModifier)) {
            AlteraDataAbate(f);
            return true;
        }
        break;
    default:
        break;
    }

    // The keyboard-wedge reader types a command as "X" + key name + Enter.
    const QString t = e->text();
    QString &lido = EstadoClassificacao::de(f).vCodigoBarraUSB;
    if ((t == QStringLiteral("x") || t == QStringLiteral("X")) && !lido.startsWith(QLatin1Char('X'))) {
        lido = t;
        return true;
    }
    if (!lido.isEmpty()) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            const QString comando = lido.toUpper();
            lido.clear(); // a failing command must not leave the keyboard captured
            ExecutaComandoCodigoBarras(f, comando);
            return true;
        }
        if (t.isEmpty())
            return false; // modifiers and other keys without a character
        lido += t;
        return true;
    }
    return false;
}

void ExecutaComandoCodigoBarras(TF_ClassificacaoFinal &f, const QString &comandoLido)
{
    struct Limpa {
        TF_ClassificacaoFinal &f;
        ~Limpa() { EstadoClassificacao::de(f).vCodigoBarraUSB.clear(); }
    } limpa{f};
    QString comando = comandoLido;
    const QString alt = comando.mid(1, 4);
    const QString f2 = comando.mid(1, 2);
    const QString f3 = comando.mid(1, 3);

    if (alt == QStringLiteral("ALTC"))
        f.B_PortaClick(); // its own check of the button's state
    else if (alt == QStringLiteral("ALTU"))
        clicaSeHabilitado(f.B_UltimaEtiqueta);
    else if (alt == QStringLiteral("ALTB"))
        clicaSeHabilitado(f.B_EtiquetaBranco);
    else if (alt == QStringLiteral("ALTV"))
        clicaSeHabilitado(f.B_SegundaVia);
    else if (f2 == QStringLiteral("F2") && f.chkManual->isEnabled())
        alterna(f.chkManual);
    else if (f2 == QStringLiteral("F4") && f.CheckBoxEtiqueta->isEnabled())
        alterna(f.CheckBoxEtiqueta);
    else if (f2 == QStringLiteral("F9") && f.B_Grava->isEnabled())
        f.B_Grava->click();
    else if (f2 == QStringLiteral("F5") && podeFocar(f.DBLookupEspecie)) {
        if (f.InformaGenero()) {
            if (!f.DBLookupEspecie->isHidden() && !f.CheckBoxEtiqueta->isChecked()) {
                abreSeFechada(f, Tecla::Especie);
                f.DBEditEspecie->setFocus();
            } else {
                comando = comando.mid(3);
                f.DBLookupEspecie->show();
                abreEspecieF5(f);
                f.DBLookupEspecie->setFocus();
            }
            if (podeFocar(f.DBLookupEspecie))
                f.DBLookupEspecie->setFocus();
        }
    } else if (f2 == QStringLiteral("F6"))
        comandoEscolha(f, Tecla::Destino, comando, 3);
    else if (f2 == QStringLiteral("F7"))
        comandoEscolha(f, Tecla::Tipificacao, comando, 3);
    else if (f2 == QStringLiteral("F8"))
        comandoEscolha(f, Tecla::Qualidade, comando, 3);
    else if (f3 == QStringLiteral("F10") && f.IdadeVisivel())
        comandoEscolha(f, Tecla::Idade, comando, 4);
    else if (f3 == QStringLiteral("F11") && f.ParametroInt("UTILIZA_END_CLASS_FINAL") == 1)
        comandoEscolha(f, Tecla::Endereco, comando, 4);

    // Second group, on what is left of the command.
    if (ehComandoOcorrencia(comando) && f.ComandoOcorrencia(comando))
        return;
    if (comando.mid(1, 2) == QStringLiteral("F3") && podeFocar(f.EditCracha)) {
        f.EditCracha->setFocus();
        return;
    }
    codigoDireto(f, comando);
}

void AlteraDataAbate(TF_ClassificacaoFinal &f)
{
    QString resposta;
    if (!ui::Dialogs::inputQuery(QStringLiteral("Alteração Data Abate"), QStringLiteral("Data Abate:"), resposta) ||
        resposta.isEmpty())
        return;
    rtl::FormatSettings fs = rtl::formatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    double data = 0;
    if (!rtl::TryStrToDate(resposta, data, fs))
        data = BuscaDataServidor();
    f.cxDateEditDataAbate->setDate(rtl::fromDays(data).date());
    RecarregaDataAbate(f);
}

void RecarregaDataAbate(TF_ClassificacaoFinal &f)
{
    // A record identified for the old date is never saved or labelled under the new one.
    fechaRegistro(f);
    f.Q_LinhaProducao->close();
    f.Q_LinhaProducao->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(f.Empresa());
    f.Q_LinhaProducao->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
    f.Q_LinhaProducao->open();
    // The last label is the new day's last badge, never another day's animal of that number.
    EstadoClassificacao::de(f).vCracha.clear();
    f.CarregaUltimoCracha();
    if (f.cds_Endereco->active())
        f.AbreEndereco();
    f.AtualizaPaineisClassificados();
    CarregaConfiguracaoEtiqueta(f);
}

void DescartaLeitura(TF_ClassificacaoFinal &f)
{
    // A message's closing timer and the keyboard reader's clearing timer belong to the reading.
    f.Timer2->stop();
    f.TimerLeitorUSB->stop();
    ClassificacaoFinalEstado &e = EstadoClassificacao::de(f);
    e.vBanda = QStringLiteral("AB");
    e.vCodigoBarraUSB.clear();
    e.vEndereco = QVariant();
    fechaRegistro(f);
    // The record's badge, band, date and company are set each time it opens.
    for (db::Param &p : f.cds_Registro->params())
        p.clear();
    f.EditCracha->clear();
}

void LigaComandos(TF_ClassificacaoFinal &f)
{
    // Both boxes share the Manual box's handler; the printing box first reminds of F9 when the
    // gender must be confirmed.
    ui::connectGuarded(f.CheckBoxEtiqueta, &QCheckBox::clicked, &f, [&f] {
        if (f.ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 1)
            f.MensagemAutoFechar(QStringLiteral("Atenção Confimar Gênero na classificação está ativo é necessário bipar e "
                                                "etiqueta, confirmar o gênero e acionar o F9"),
                                 8);
        Q_EMIT f.chkManual->clicked(f.chkManual->isChecked());
    });
}

} // namespace classificacao

void TF_ClassificacaoFinal::ExecutaComandoCodigoBarras(const QString &comando)
{
    classificacao::ExecutaComandoCodigoBarras(*this, comando);
}
