// What the weighing form reads: the lot list's current lot, company and scale parameters, and
// the weighing parameters (the weight factor, the decimals, the sounds).

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "PesoDecimal.h"
#include "U_PesagemAbate.h"
#include "U_TruTest.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/io/Sound.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/TextosQt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>
#include <stdexcept>

namespace {

// The fixed column names ValorParametroPesagem may read; anything else is refused, so no
// outside text reaches the statement.
const QStringList &colunasParametroPesagem()
{
    // Built on the first call and shared by the later ones. The names are in upper case, so a name
    // has to be converted to upper case before it is looked up here.
    static const QStringList c{QStringLiteral("FATOR"), QStringLiteral("TIPO_FATOR"), QStringLiteral("K"),
                               QStringLiteral("FATOR_MACHO"), QStringLiteral("FATOR_FEMEA"),
                               QStringLiteral("HABILITA_PROCESSO"), QStringLiteral("ATIVO")};
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------
// What the form reads from the lot list

QVariant TF_PesagemAbateDetalhe::Lote(const QString &coluna) const
{
    // Without a list form, with its query closed or with no row, the result is an invalid
    // QVariant, which converts to 0 or an empty text. Callers that must tell "no lot" from a real
    // zero have to test it before converting.
    db::Query *q = Lista ? Lista->Q_PesagemCarcaca : nullptr;
    if (!q || !q->active() || q->isEmpty())
        return {};
    return q->fieldByName(coluna).value();
}

// 0 stands for "no list form"; the tare query below then looks for company 0.
int TF_PesagemAbateDetalhe::Empresa() const { return Lista ? Lista->EmpresaLinha() : 0; }

QString TF_PesagemAbateDetalhe::Estacao() const { return Lista ? Lista->ComputerName : QString(); }

QVariant TF_PesagemAbateDetalhe::ParametroBalanca(const QString &coluna) const
{
    // Same guards as Lote, on the scale parameters: no form, a closed query or no row gives an
    // invalid QVariant.
    db::Query *q = Lista ? Lista->Q_Parametro_Balanca : nullptr;
    if (!q || !q->active() || q->isEmpty())
        return {};
    return q->fieldByName(coluna).value();
}

// Null and text that is not a number both come back as 0.0, so a caller cannot tell a missing
// parameter from a stored zero. ConfiguraPorta relies on this: 0 is outside its accepted speeds
// and data bits, and the port keeps the setting it had.
double TF_PesagemAbateDetalhe::LerParametroBalancaF(const QString &coluna) const
{
    const QVariant v = ParametroBalanca(coluna);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TF_PesagemAbateDetalhe::Editando() const
{
    // The state is tested after active(), so a closed dataset counts as not being edited.
    // PreencherBandaArquivo depends on this before it writes a weight.
    return d->Q_Principal->active() &&
           (d->Q_Principal->state() == db::DataSetState::Edit || d->Q_Principal->state() == db::DataSetState::Insert);
}

QString TF_PesagemAbateDetalhe::especieSexo() const
{
    // No species row gives an empty text. The type "A" factor of the weight file then takes the
    // female percentage, because it tests for "M" alone.
    if (!d->Q_Especie->active() || d->Q_Especie->isEmpty())
        return QString();
    return d->Q_Especie->fieldByName(QStringLiteral("SEXO")).asString();
}

QString TF_PesagemAbateDetalhe::especiePesagem() const
{
    if (!d->Q_Especie->active() || d->Q_Especie->isEmpty())
        return QString();
    return d->Q_Especie->fieldByName(QStringLiteral("PESAGEM")).asString();
}

// The test on w matters: with no focused widget focusWidget() is null, and a null w would
// otherwise compare equal.
bool TF_PesagemAbateDetalhe::FocoEm(QWidget *w) const { return w && QApplication::focusWidget() == w; }

void TF_PesagemAbateDetalhe::Foca(QWidget *w)
{
    // Inside a band's save the focus moves once the band is committed: what the control's
    // entry runs (the grids, the next record's reads) does not hold the write lock.
    if (d->gravacao.adiar([this, alvo = QPointer<QWidget>(w)] { Foca(alvo); }))
        return;
    // A control that is disabled, hidden or takes no focus leaves the focus where it was. A
    // postponed call arrives here through a QPointer, so a control destroyed in the meantime is
    // null and is skipped.
    if (w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------
// Parameters

db::Field &TF_PesagemAbateDetalhe::CampoParametro(const QString &coluna) const
{
    return d->Q_Parametro->fieldByName(coluna);
}

// Reads one column of the weighing parameters, preferring the adviser's row (priority 1) to the
// general one (priority 3). The first row wins even when its value is null. With ativo 0 the
// decode compares p.ativo with itself, so active and inactive rows both qualify; with ativo 1 just
// the rows holding 1 do.
QVariant TF_PesagemAbateDetalhe::ValorParametroPesagem(const QString &nome, int ativo)
{
    // A column name cannot be bound as a parameter and goes into the SQL text through arg(), which
    // replaces both %1 marks. The check against the fixed list must therefore stay ahead of the
    // statement.
    const QString coluna = nome.toUpper();
    if (!colunasParametroPesagem().contains(coluna))
        throw db::DbError(QStringLiteral("Parâmetro de pesagem desconhecido: %1").arg(nome));
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("select * from ( "
                            "select 3 prioridade, p.%1 valor from dravo_pec.parametro_pesagem p "
                            " where p.ativo = decode(:ativo,0,p.ativo,:ativo) and p.habilita_processo = 1 "
                            "union "
                            "select 1 prioridade, p.%1 valor from dravo_pec.parametro_pesagem_assessor p "
                            " where p.id_entidade = :id_entidade "
                            "   and p.ativo = decode(:ativo,0,p.ativo,:ativo) and p.habilita_processo = 1 "
                            " ) t order by prioridade")
                 .arg(coluna));
    q.paramByName(QStringLiteral("ativo")).setAsInteger(ativo);
    // A null id equals nothing in SQL, so without an adviser on the lot the second select returns
    // no row and the general parameter is used.
    q.paramByName(QStringLiteral("id_entidade")).setValue(Lote(QStringLiteral("id_entidade_acessor")));
    q.open();
    // No enabled row reads as 0, which Timer2Timer takes as "factor not active".
    if (q.isEmpty())
        return 0;
    return q.fieldByName(QStringLiteral("valor")).value();
}

// Refreshes the tare and the weight factor that the weighing uses, then the indicator. The bool
// argument is not used. A database error while the tare is read goes to the caller; one while the
// factor is read is caught below.
void TF_PesagemAbateDetalhe::AtualizaParametrosPesagem(bool)
{
    // Tare: the species group's, else the company's, else the one typed.
    double taraGrupo = 0;
    // A separate flag, because a group tare of 0 is a valid value and must still win over the
    // other sources.
    bool temTaraGrupo = false;
    if (d->Q_Especie->active() && !d->Q_Especie->isEmpty()) {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT TARA FROM DRAVO_PEC.TARA_GRUPO_ESPECIE "
                                " WHERE ID_GRUPO_ESPECIE = :id_grupo_especie AND CODIGO_EMPRESA = :codigo_empresa"));
        q.paramByName(QStringLiteral("id_grupo_especie"))
            .setValue(d->Q_Especie->fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).value());
        q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
        q.open();
        temTaraGrupo = !q.isEmpty();
        if (temTaraGrupo)
            taraGrupo = q.field(0).asFloat();
    }
    // With no group tare, a typed tare above 0 goes before the company's parameter. With 2.5 typed
    // and 3.0 in the parameter the tare is 2.5; with 0 typed it is 3.0, or 0 when the parameters
    // are closed.
    if (temTaraGrupo)
        d->valorTara = taraGrupo;
    else if (d->taraInformada <= 0)
        d->valorTara = d->Q_Parametro->active() ? d->Q_Parametro->fieldByName(QStringLiteral("TARA_PESAGEM_CARCACA")).asFloat() : 0;
    else
        d->valorTara = d->taraInformada;

    try {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral(
            "select * from ( "
            "select 3 prioridade, p.tipo_fator, p.fator, p.k, p.fator_macho, p.fator_femea "
            "  from dravo_pec.parametro_pesagem p where p.ativo = 1 and p.habilita_processo = 1 "
            "union "
            "select 1 prioridade, p.tipo_fator, p.fator, p.k, p.fator_macho, p.fator_femea "
            "  from dravo_pec.parametro_pesagem_assessor p "
            " where p.id_entidade = :id_entidade and p.ativo = 1 and p.habilita_processo = 1 "
            " ) t order by prioridade"));
        q.paramByName(QStringLiteral("id_entidade")).setValue(Lote(QStringLiteral("id_entidade_acessor")));
        q.open();
        // The first row is the adviser's when there is one. With no row the type is empty, so no
        // deduction branch of Timer2Timer applies.
        d->tipo_fator = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("tipo_fator")).asString();
        d->fator = q.isEmpty() ? 0 : int(q.fieldByName(QStringLiteral("fator")).asInteger());
        d->k = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("k")).asFloat();
        d->fator_macho = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("fator_macho")).asFloat();
        d->fator_femea = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("fator_femea")).asFloat();
    } catch (const std::exception &e) {
        // Weighing goes on without a factor: type K subtracts fator, here 0, and so leaves the
        // weight as read. All the values are reset together so that none from an earlier read
        // survives.
        qCWarning(lcPesagem) << "fator de pesagem não lido; sem fator:" << e.what();
        d->tipo_fator = QStringLiteral("K");
        d->fator = 0;
        d->k = d->fator_macho = d->fator_femea = 0;
    }
    AtualizaIndicadorFator();
}

// Type A can work by the male and female percentages alone, so it counts as in force even when
// fator is 0.
void TF_PesagemAbateDetalhe::AtualizaIndicadorFator()
{
    // Always shown while a factor is in force, whoever is at the station.
    const bool ativo = (d->tipo_fator == QLatin1String("K") || d->tipo_fator == QLatin1String("P") ||
                        d->tipo_fator == QLatin1String("A")) &&
                       (d->fator != 0 || (d->tipo_fator == QLatin1String("A") && (d->fator_macho != 0 || d->fator_femea != 0)));
    // The indicator is a row of dots, one for each unit of the factor: 3 gives "..." and 0 gives
    // an empty text. The range check keeps the count from being negative or too long for the
    // label.
    if (d->permite_peso == 1 && d->fator >= 0 && d->fator <= 10)
        LabelIndicadorFator->setText(QString(d->fator, QLatin1Char('.')));
    // Covers a factor that produced no dots, such as type A with fator 0, which shows "Fator A 0".
    if (ativo && LabelIndicadorFator->text().isEmpty())
        LabelIndicadorFator->setText(QStringLiteral("Fator %1 %2").arg(d->tipo_fator).arg(d->fator));
    LabelIndicadorFator->setVisible(ativo);
    LabelIndicadorFator->setToolTip(ativo ? QStringLiteral("Fator de pesagem em vigor: %1 %2").arg(d->tipo_fator).arg(d->fator)
                                          : QString());
    // With no factor in force, a deduction left from an earlier carcass must not stay on the form.
    if (!ativo) {
        LabelFatorDeducao->clear();
        LabelFatorDeducao->setVisible(false);
    }
}

void TF_PesagemAbateDetalhe::setarDecimaisGlobal()
{
    // These settings are shared by the rtl formatting, not owned by this form. The point as
    // decimal separator also reaches the text of the weights that QuadroDadosBalanca sends.
    rtl::formatSettings().DecimalSeparator = QLatin1Char('.');
    rtl::formatSettings().ThousandSeparator = QLatin1Char(',');
}

void TF_PesagemAbateDetalhe::SomOK() { io::playSound(QStringLiteral("c:\\work\\ok.wav")); }

void TF_PesagemAbateDetalhe::SomErro() { io::playSound(QStringLiteral("c:\\work\\erro.wav")); }

void TF_PesagemAbateDetalhe::LiberarMemoriaProcesso()
{
    // Handlers of pending events run inside this call, so the form's state may have changed when
    // it returns. The timer below has the form as its context and is dropped if the form is
    // destroyed first.
    ui::processMessages();
    // The trim walks the whole heap (milliseconds): it waits until the event that saved the
    // carcass is over instead of delaying it.
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
}
