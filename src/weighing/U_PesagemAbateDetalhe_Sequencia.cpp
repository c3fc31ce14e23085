// Lot changes of the weighing form (F9, F10, F12) and the slaughter sequence it follows: the
// classified slaughter records written by the classification station, the wait until one is
// classified, the out-of-sequence confirmation, and two checks made when a weighing opens.

#include "U_ConfirmaCarcacaForaSequencia.h"
#include "framework/U_DataModule_Library.h"
#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"

#include "U_PesagemAbate.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/Rotinas.h"
#include "framework/U_FuncoesBanco.h"
#include "framework/U_MensagemPadrao.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/Numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Columns and joins shared by the three parts of the next-record query.
const char *const kParteRegistro = R"(SELECT R.SEQUENCIA_ABATE, NVL(R.SEQUENCIA_CLASSIFICACAO, 0) SEQUENCIA_CLASSIFICACAO,
       <DATA> DATA_CLASSIFICACAO, <ORDEM> ORDEM, R.ID_LOTE_ABATE, L.SEQUENCIA,
       (SELECT MAX(R2.SEQUENCIA_ABATE) FROM DRAVO_PEC.REGISTRO_ABATE R2
         WHERE R2.ID_LOTE_ABATE = :id_lote_abate
           AND NVL(R2.CLASSIFICADO_DIF, 0) = :classificado_dif
           AND R2.ID_CARCACA_PESAGEM IS NOT NULL) ULTIMA_SEQUENCIA_ABATE_PESADA,
       (SELECT MIN(R3.SEQUENCIA_ABATE) FROM DRAVO_PEC.REGISTRO_ABATE R3
         WHERE R3.ID_LOTE_ABATE = :id_lote_abate) PRIMEIRA_SEQUENCIA_LOTE,
       O.ID_LINHA_PRODUCAO LINHA_PRODUCAO_REGISTRO_ABATE, LP.DESCRICAO DESCRICAO_LINHA_REGISTRO_ABATE
  FROM DRAVO_PEC.REGISTRO_ABATE R
  JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
  LEFT JOIN DRAVO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO
  LEFT JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
)";

// A record waiting to be weighed: classified, not yet linked to a carcass, of the given day,
// company and DIF setting, and with a production line on its order. The two waiting parts of the
// next-record query share this text and add their own conditions after it, so it must remain an
// open WHERE clause.
const char *const kAguardando = R"(
 WHERE R.CLASSIFICADO = 1
   AND R.ID_CARCACA_PESAGEM IS NULL
   AND R.DATA_ABATE = :data_abate
   AND O.CODIGO_EMPRESA = :codigo_empresa
   AND NVL(R.CLASSIFICADO_DIF, 0) = :classificado_dif
   AND O.ID_LINHA_PRODUCAO IS NOT NULL
)";

// Fills the two placeholders of the shared SELECT. They stand for a column and a literal; a column
// name cannot be a bind, hence the text replacement with constants from this code. With
// "R.DATA_CLASS_BANDA_B" and "1" the select list reads `R.DATA_CLASS_BANDA_B DATA_CLASSIFICACAO, 1
// ORDEM`.
QString parte(const char *data, const char *ordem) {
    return QString::fromUtf8(kParteRegistro)
        .replace(QStringLiteral("<DATA>"), QString::fromUtf8(data))
        .replace(QStringLiteral("<ORDEM>"), QString::fromUtf8(ordem));
}

// A weight shown in a label or an edit (thousands separated); empty counts as 0. A text that
// is not a number stops the caller with the conversion error.
double pesoExibido(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    // The conversion takes no thousands separator, so it goes first: with a point as separator,
    // "1.234,5" becomes "1234,5" and converts to 1234.5.
    t.remove(rtl::formatSettings().ThousandSeparator);
    return rtl::StrToFloat(t);
}

// What the station's database holds now (invalid when it cannot tell, or inside a
// transaction: a band's own writes are not yet another station's view).
QVariant versaoBanco()
{
    db::Database *base = db::Database::find(NomeDataBase);
    // With no database registered under the name the result is an invalid QVariant, which
    // `AbrirProximoRegistroAbate` treats as "read again".
    return base ? base->dataVersion() : QVariant();
}

} // namespace

// Creates the queries, timer and warning panel that the sequence and lot methods use without
// testing for them, so it has to run before any of those. Nothing is opened or started here.
void TF_PesagemAbateDetalhe::CriarSequencia()
{
    d->Q_ProxRegistroAbate = new db::Query(NomeDataBase, this);
    d->Q_ProxRegistroAbate->setObjectName(QStringLiteral("Q_ProxRegistroAbate"));
    // Three parts in one result. ORDEM 0 is the record of the carcass now on the form, and ORDEM 1
    // the waiting ones, so the current record comes first even when a waiting one was classified
    // earlier. The two waiting parts exclude each other by UTILIZA_DESCLASSIFICACAO_BANDA: with 0,
    // or no parameter row, the order follows the classification date; with 1 it follows the band B
    // date and band B must be classified too.
    d->Q_ProxRegistroAbate->setSql(
        QStringLiteral("SELECT * FROM (\n") + parte("R.DATA_CLASSIFICACAO", "0") +
        QStringLiteral(" WHERE R.ID_CARCACA_PESAGEM = :id_carcaca_pesagem\nUNION ALL\n") +
        parte("R.DATA_CLASSIFICACAO", "1") + QString::fromUtf8(kAguardando) +
        QStringLiteral("   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 0\nUNION ALL\n") + parte("R.DATA_CLASS_BANDA_B", "1") +
        QString::fromUtf8(kAguardando) +
        QStringLiteral("   AND R.CLASSIFICADO_BANDA_B = 1\n   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1\n"
                       ") T ORDER BY ORDEM, DATA_CLASSIFICACAO, SEQUENCIA_CLASSIFICACAO"));

    d->Q_SelecionaLote = new db::Query(NomeDataBase, this);
    d->Q_SelecionaLote->setObjectName(QStringLiteral("Q_SelecionaLote"));
    // Counts the other open lots of the day that still have heads to weigh: 30 heads with 28
    // weighed counts, 30 with 30 does not. The EXISTS keeps the receipt items to those assigned to
    // the lot, since one purchase order can feed several lots. NVL turns a lot without items into
    // 0 heads, which never exceeds the weighed count.
    d->Q_SelecionaLote->setSql(QStringLiteral(R"(SELECT COUNT(*) QTDE
  FROM (SELECT L.ID_LOTE_ABATE,
               (SELECT NVL(SUM(I.QUANTIDADE), 0)
                  FROM DRAVO_PEC.ITEM_RECEBIMENTO_GADO I, DRAVO_PEC.RECEBIMENTO_GADO RG
                 WHERE RG.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
                   AND RG.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                   AND EXISTS (SELECT 1 FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC
                                WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE
                                  AND LC.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO)) CABECAS,
               (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE) PESADAS
          FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O
         WHERE O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
           AND L.DATA_ENCERRAMENTO IS NULL
           AND L.DATA = :data_abate
           AND O.CODIGO_EMPRESA = :codigo_empresa
           AND L.ID_LOTE_ABATE <> :id_lote_abate) T
 WHERE T.CABECAS > T.PESADAS)"));

    d->Q_ProximoLote = new db::Query(NomeDataBase, this);
    d->Q_ProximoLote->setObjectName(QStringLiteral("Q_ProximoLote"));
    // Only whether a row exists matters to `HabilitaProximoLote`, so no order is asked for and the
    // lot found is not used as the destination.
    d->Q_ProximoLote->setSql(QStringLiteral(R"(SELECT L.ID_LOTE_ABATE
  FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O
 WHERE O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND L.DATA = :data_abate
   AND O.CODIGO_EMPRESA = :codigo_empresa
   AND L.SEQUENCIA > :sequencia)"));

    TimerRegistroSemClassificacao = new QTimer(this);
    TimerRegistroSemClassificacao->setObjectName(QStringLiteral("TimerRegistroSemClassificacao"));
    // Two seconds between showing the warning and the retry. The timer is repeating; it ends
    // because its handler clicks the panel button, which stops it.
    TimerRegistroSemClassificacao->setInterval(2000);
    ui::connectGuarded(TimerRegistroSemClassificacao, &QTimer::timeout, this,
                       &TF_PesagemAbateDetalhe::TimerRegistroSemClassificacaoTimer);

    // The panel belongs to no layout of the form. It floats over the other controls, which is why
    // it needs a filled background and is centred by hand each time it is shown.
    auto *painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnlClassficacaoAntesAbate"));
    painel->setFrameShape(QFrame::Box);
    painel->setAutoFillBackground(true);
    auto *l = new QVBoxLayout(painel);
    lblClassficacaoAntesAbate = new QLabel(painel);
    lblClassficacaoAntesAbate->setObjectName(QStringLiteral("lblClassficacaoAntesAbate"));
    lblClassficacaoAntesAbate->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16pt"));
    l->addWidget(lblClassficacaoAntesAbate);
    btnClassficacaoAntesAbate = new QToolButton(painel);
    btnClassficacaoAntesAbate->setObjectName(QStringLiteral("btnClassficacaoAntesAbate"));
    btnClassficacaoAntesAbate->setText(QStringLiteral("Ok"));
    // A tool button accepts focus by Tab only unless told otherwise; this lets a mouse click take
    // it as well.
    btnClassficacaoAntesAbate->setFocusPolicy(Qt::StrongFocus);
    l->addWidget(btnClassficacaoAntesAbate, 0, Qt::AlignHCenter);
    painel->setVisible(false);
    pnlClassficacaoAntesAbate = painel;
    ui::connectGuarded(btnClassficacaoAntesAbate, &QToolButton::clicked, this,
                       &TF_PesagemAbateDetalhe::btnClassficacaoAntesAbateClick);
}

// ---------------------------------------------------------------------------------------
// The next slaughter record

void TF_PesagemAbateDetalhe::AbrirProximoRegistroAbate()
{
    // The carcass id below is read from the main query, so that must be open and hold a row, or be
    // in the middle of an edit. Otherwise the next-record query is left as it was, which is why
    // callers test whether it is active before reading it.
    if (!d->Q_Principal->active() || (d->Q_Principal->isEmpty() && !Editando()))
        return;
    // The list serves twice, as the key that decides whether the rows held are still good and as
    // the source of the binds below by position. A new parameter has to be added in both places,
    // or a change in it would not cause a new read.
    const QVariantList parametros{Lote(QStringLiteral("Lote")), Lista ? Lista->DataAbate() : QDate(), Empresa(),
                                  C("ID_CARCACA_PESAGEM").value(), VerificaTerminalDIF ? 1 : 0};
    // Nothing written since it was opened with the same parameters, by this station or
    // another: the rows it holds are the ones it would read again.
    const QVariant versao = versaoBanco();
    // Both tests are needed. A lot change with no write keeps the version but changes the first
    // parameter, and a write by another station keeps the parameters but changes the version. An
    // invalid version always leads to a new read.
    if (d->Q_ProxRegistroAbate->active() && versao.isValid() && versao == d->proxRegistroVersao &&
        parametros == d->proxRegistroParametros) {
        // An earlier call may have advanced past the first row, and callers expect to start there,
        // as after a fresh open.
        d->Q_ProxRegistroAbate->first();
        return;
    }
    // Dropped before the query is touched: if binding or opening throws, the next call finds no
    // valid version and reads again.
    d->proxRegistroVersao = QVariant();
    d->Q_ProxRegistroAbate->close();
    d->Q_ProxRegistroAbate->paramByName(QStringLiteral("id_lote_abate")).setValue(parametros[0]);
    d->Q_ProxRegistroAbate->paramByName(QStringLiteral("data_abate")).setAsDate(parametros[1].toDate());
    d->Q_ProxRegistroAbate->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(parametros[2].toInt());
    d->Q_ProxRegistroAbate->paramByName(QStringLiteral("id_carcaca_pesagem")).setValue(parametros[3]);
    d->Q_ProxRegistroAbate->paramByName(QStringLiteral("classificado_dif")).setAsInteger(parametros[4].toInt());
    d->Q_ProxRegistroAbate->open();
    d->proxRegistroParametros = parametros;
    // This is the version read before the open. A write that lands between the two is then seen as
    // a difference next time, at the cost of one extra read, instead of being missed.
    d->proxRegistroVersao = versao;
}

void TF_PesagemAbateDetalhe::SelecionarLoteDoProximoRegistro()
{
    // Moves the form to the lot of the next waiting record when that lies in another lot of the
    // same production line. It opens the next-record query even when no move follows, and
    // `AguardarClassificacaoAntesAbate` relies on that.
    AbrirProximoRegistroAbate();
    if (Par("MODO_CLASSIFICACAO_FINAL") != 0 || !d->Q_ProxRegistroAbate->active() || d->Q_ProxRegistroAbate->isEmpty())
        return;
    auto campo = [this](const char *c) { return d->Q_ProxRegistroAbate->fieldByName(QString::fromUtf8(c)).asFloat(); };
    // The first row may be the carcass just weighed. If the last weighed sequence is 41 and the
    // row is 41, the record to follow is the one after it.
    if (campo("SEQUENCIA_ABATE") == campo("ULTIMA_SEQUENCIA_ABATE_PESADA"))
        d->Q_ProxRegistroAbate->next();
    const double lote = campo("ID_LOTE_ABATE");
    // Stays put when the lot is already the current one, when there is no lot id, or when the
    // record belongs to another production line, whose lots the list does not hold.
    if (lote == db::Field::variantToFloat(Lote(QStringLiteral("Lote"))) || lote <= 0 ||
        campo("LINHA_PRODUCAO_REGISTRO_ABATE") != (Lista ? Lista->LinhaProducao() : 0))
        return;
    d->entrada.fecharNovaPesagem();
    // The sequence number goes in, not the lot id. A value other than 0 makes `SelecionarLote`
    // find the lot by itself, without the search dialog.
    SelecionarLote(int(campo("SEQUENCIA")));
}

// Returns true when weighing may go on. On false the warning panel is up, scale reading is paused
// and the retry timer is running. Any mode other than 0 does not wait for a classification and
// passes at once.
bool TF_PesagemAbateDetalhe::AguardarClassificacaoAntesAbate(int modoClassificacao)
{
    LiberaLeituraBalanca();
    pnlClassficacaoAntesAbate->setVisible(false);
    if (modoClassificacao != 0)
        return true;
    // Following the next record into its lot opens the next-record query first: opening it
    // here as well, with nothing in between, would run the same query twice.
    SelecionarLoteDoProximoRegistro();
    // A band 1 carried into the new lot goes on to band 2 (it is saved already).
    if (d->leu_peso1 && FocoEm(DBEdit4) && d->Q_Principal->active() && C("Peso").asFloat() > 0)
        return true;
    AtualizaDadosPesagem();
    // The conditions match those of the waiting records in the next-record query, except that a
    // production line on the order is not required. Band B is demanded only when the parameter for
    // it is on.
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("select count(*) classificados\n"
                            "  from DRAVO_PEC.REGISTRO_ABATE r, DRAVO_PEC.LOTE_ABATE l, DRAVO_PEC.ORDEM_COMPRA_GADO o\n"
                            " where l.id_lote_abate = r.id_lote_abate\n"
                            "   and o.id_ordem_compra_gado = l.id_ordem_compra_gado\n"
                            "   and r.data_abate = :data_abate\n"
                            "   and o.codigo_empresa = :codigo_empresa\n"
                            "   and r.id_carcaca_pesagem is null\n"
                            "   and r.classificado = 1\n") +
             (Par("UTILIZA_DESCLASSIFICACAO_BANDA") != 0 ? QStringLiteral("   and r.classificado_banda_b = 1\n")
                                                          : QString()) +
             QStringLiteral("   and nvl(r.classificado_dif,0) = :classificado_dif"));
    q.paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    q.paramByName(QStringLiteral("classificado_dif")).setAsInteger(VerificaTerminalDIF ? 1 : 0);
    q.open();
    // COUNT without grouping returns exactly one row, so the first field can be read without an
    // empty test. One waiting record is enough.
    if (q.field(0).asFloat() >= 1)
        return true;
    // Centred once its text gives it its width.
    lblClassficacaoAntesAbate->setText(
        QStringLiteral("Atenção!\nFoi identificado que existem Registros de \nRastreabilidade não classificados para \neste "
                       "Lote. Por Favor, execute a \nClassificação Final e tecle < F6 > \npara reiniciar a pesagem."));
    pnlClassficacaoAntesAbate->adjustSize();
    // Each half is rounded on its own, halves going up: a form 1000 wide and a panel 401 wide give
    // 500 - 201 = 299. The vertical position stays as it is.
    pnlClassficacaoAntesAbate->move(int(std::lround(width() / 2.0)) - int(std::lround(pnlClassficacaoAntesAbate->width() / 2.0)),
                                    pnlClassficacaoAntesAbate->y());
    pnlClassficacaoAntesAbate->setVisible(true);
    pnlClassficacaoAntesAbate->raise();
    d->entrada.pausarLeitura();
    LiberarMemoriaProcesso();
    // Readings that arrived before the pause are thrown away, so an old weight is not taken for
    // the next carcass. The port is touched only when the station's scale uses it and it is open.
    if (d->parametroPeriferico.balancaComunicacao == QLatin1String("S") && ComPort->isOpen())
        ComPort->clearBuffers();
    d->entrada.ignorarQuadros();
    btnClassficacaoAntesAbate->setFocus(Qt::OtherFocusReason);
    // Leaving the band-1 edit may have saved a band and resumed reading: held again.
    d->entrada.pausarLeitura();
    // Started last, when panel and focus are settled, so the retry finds the waiting state
    // complete.
    TimerRegistroSemClassificacao->start();
    return false;
}

// Ends the wait, whether the user presses the button or the timer does it through `click`.
void TF_PesagemAbateDetalhe::btnClassficacaoAntesAbateClick()
{
    pnlClassficacaoAntesAbate->setVisible(false);
    TimerRegistroSemClassificacao->stop();
}

// One retry for each start. The next-record query is brought up to date first; then the button
// click hides the panel and stops this timer before any messages are processed, so it cannot fire
// again during the wait below. Focus ends on DBEdit2 after passing through DBEdit4.
void TF_PesagemAbateDetalhe::TimerRegistroSemClassificacaoTimer()
{
    AbrirProximoRegistroAbate();
    btnClassficacaoAntesAbate->click();
    ui::processMessages();
    Foca(DBEdit4);
    Foca(DBEdit2);
    Espera(100);
    ui::processMessages();
}

bool TF_PesagemAbateDetalhe::VerificarCarcacaForaSequencia(int)
{
    // True lets the weighing go on. That is also the answer when the check is switched off or no
    // record is known, since there is then nothing to compare with.
    if (Par("EXIBIR_CARCACA_FORA_SEQUENCIA") != 1)
        return true;
    AbrirProximoRegistroAbate();
    if (!d->Q_ProxRegistroAbate->active() || d->Q_ProxRegistroAbate->isEmpty())
        return true;
    auto campo = [this](const char *c) { return d->Q_ProxRegistroAbate->fieldByName(QString::fromUtf8(c)); };
    const qint64 ultima = campo("ULTIMA_SEQUENCIA_ABATE_PESADA").asInteger();
    // After 41 the expected one is 42. With nothing weighed in the lot yet the last sequence is 0,
    // and the lot's own first sequence is expected, so a lot starting at 38 expects 38 and not 1.
    const qint64 esperada = ultima != 0 ? ultima + 1 : campo("PRIMEIRA_SEQUENCIA_LOTE").asInteger();
    // Tested before the order: a record of another line cannot be weighed here whatever its
    // sequence, and the user is told which line to choose.
    if (campo("LINHA_PRODUCAO_REGISTRO_ABATE").asInteger() != (Lista ? Lista->LinhaProducao() : 0)) {
        d->entrada.fecharNovaPesagem();
        d->ativarBalanca = false;
        MostraMensagemPadrao(QStringLiteral("Atenção! O Animal Sequência ") + campo("SEQUENCIA_ABATE").asString() +
                                 QStringLiteral(" não pertence à Linha de Produção Selecionada.") + QLatin1Char('\r') +
                                 QStringLiteral("Informe a Linha de Produção ") +
                                 campo("LINHA_PRODUCAO_REGISTRO_ABATE").asString() + QStringLiteral(" - ") +
                                 campo("DESCRICAO_LINHA_REGISTRO_ABATE").asString(),
                             15, true);
        // Closing is left to the event loop, so the callers that are still running on this form
        // return first. With `this` as context the call is dropped if the form is gone by then.
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    if (campo("SEQUENCIA_ABATE").asInteger() == esperada)
        return true;
    bool pesar = false;
    // Shared by the two ways of not weighing, a refusal and a failed dialog: reading is paused and
    // focus moved before the message appears, so no weight is taken while it is open.
    auto corrige = [this] {
        d->entrada.pausarLeitura();
        Foca(DBEdit4);
        ui::Dialogs::messageDlg(QStringLiteral("Corrija a Sequência no porgrama Classificação Final, bipando as "
                                               "etiquetas na Ordem Correta."),
                                ui::DialogType::Information, ui::Button::OK);
    };
    try {
        TF_ConfirmaCarcacaForaSequencia dlg(this);
        // Both sequences must be set before `exec`, as the dialog has no other source for them
        // here.
        dlg.carcacaEsperada = QString::number(esperada);
        dlg.carcacaNaBalanca = campo("SEQUENCIA_ABATE").asString();
        dlg.exec();
        pesar = dlg.pesarForaDeSequencia;
    } catch (...) {
        // An error in the dialog counts as a refusal. The user gets the same instruction, and the
        // error then goes on to the caller.
        corrige();
        throw;
    }
    if (!pesar)
        corrige();
    return pesar;
}

// ---------------------------------------------------------------------------------------
// Lot changes

void TF_PesagemAbateDetalhe::RecusaMudancaLote(bool aparar)
{
    // Gate for the lot changes asked for by the user. It looks at the weights on screen: first the
    // scale, then band 1. It has no result to test; `Abort` has to leave by exception, so that the
    // statements after the call are not reached. The automatic change in
    // `SelecionarLoteDoProximoRegistro` does not pass here, because it may carry band 1 along.
    if (pesoExibido(Label22->text()) > 0) {
        ui::Dialogs::messageDlg(QStringLiteral("É Necessário Retirar a Carcaça da Balança para efetuar a mudança do lote!"),
                                ui::DialogType::Error, ui::Button::OK);
        ui::Abort();
    }
    const QString banda1 = aparar ? DBEdit2->text().trimmed() : DBEdit2->text();
    if (pesoExibido(banda1) > 0) {
        ui::Dialogs::messageDlg(
            QStringLiteral("É Necessário Estornar a Pesagem da Primeira Banda para efetuar a mudança do lote!"),
            ui::DialogType::Error, ui::Button::OK);
        ui::Abort();
    }
}

void TF_PesagemAbateDetalhe::SelecionaLote()
{
    if (!B_SelecionaLote->isEnabled())
        return;
    RecusaMudancaLote(false);
    // 0 means that no sequence is known, so the search dialog is opened.
    SelecionarLote(0);
}

void TF_PesagemAbateDetalhe::DigitarLote()
{
    if (!B_DigitarLote->isVisible())
        return;
    RecusaMudancaLote(true);
    QString sequencia;
    // Cancelling and confirming an empty text both leave the lot unchanged, without a message.
    if (!ui::Dialogs::inputQuery(QStringLiteral("Informe a Sequência do Abate"), QStringLiteral("Sequência"), sequencia) ||
        sequencia.isEmpty())
        return;
    // The validation has already parsed the same text, so the conversion that follows cannot fail.
    if (ValidarSequenciaDigitada(sequencia, Empresa(), db::Field::variantToFloat(Lote(QStringLiteral("Lote"))),
                                 Lista ? Lista->DataAbate() : QDate()))
        SelecionarLote(sequencia.toInt());
}

// Runs the checks in order and stops at the first refusal, which shows its own message. The later
// checks read the row found, so the test for an empty result has to come before them. The form's
// state comes in as arguments and nothing is changed.
bool TF_PesagemAbateDetalhe::ValidarSequenciaDigitada(const QString &texto, int empresa, double idLoteAtual,
                                                      const QDate &dataAbate)
{
    auto recusa = [](const QString &m) {
        ui::Dialogs::messageDlg(m, ui::DialogType::Error, ui::Button::OK);
        return false;
    };
    bool ok = false;
    const int sequencia = texto.toInt(&ok);
    // Fails for "12x" and also for digits beyond the range of an int.
    if (!ok)
        return recusa(QStringLiteral("Atenção! A Sequência informada é inválida, digite somente números!"));
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT L.ID_LOTE_ABATE, L.DATA_ENCERRAMENTO, O.ID_LINHA_PRODUCAO,
       (SELECT SUM(LC.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE) CABECAS,
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE) PESADAS
  FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O
 WHERE O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND O.CODIGO_EMPRESA = :codigo_empresa
   AND L.DATA = :data_abate
   AND L.SEQUENCIA = :sequencia)"));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
    q.paramByName(QStringLiteral("data_abate")).setAsDate(dataAbate);
    q.paramByName(QStringLiteral("sequencia")).setAsInteger(sequencia);
    q.open();
    if (q.isEmpty())
        return recusa(QStringLiteral("Atenção! A sequência informada não pertence a esta data de abate!"));
    if (q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat() == idLoteAtual)
        return recusa(QStringLiteral("Atenção! A sequência informada ja está sendo pesada!"));
    // The lot list shows one production line: a lot of another one could not be opened.
    if (q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger() != (Lista ? Lista->LinhaProducao() : 0))
        return recusa(QStringLiteral("Lote de outra linha de produção"));
    if (!q.fieldByName(QStringLiteral("DATA_ENCERRAMENTO")).isNull())
        return recusa(QStringLiteral("Atenção! Está sequência está com o Abate encerrado!"));
    // Full means equal counts: with 30 heads assigned and 30 weighed the lot is refused, with 29
    // weighed it is accepted.
    if (q.fieldByName(QStringLiteral("CABECAS")).asInteger() == q.fieldByName(QStringLiteral("PESADAS")).asInteger())
        return recusa(QStringLiteral("Atenção! Todas as cabeças desta Sequência foram pesadas!"));
    return true;
}

// The open lots of the date, company and production line other than the current one;
// company, date, line and lot are bound by the caller.
QString TF_PesagemAbateDetalhe::SqlBuscaLote() const
{
    // The text is used in two ways, with real binds in `BuscarLotePorSequencia` and with the
    // values written in by `SelecionarLote`. Renaming a bind means changing both. The aliases
    // "Sequência" and "Código" are also read by name. A lot with several receipt items joins to
    // several rows, and DISTINCT merges those that are equal.
    return QStringLiteral(R"(SELECT * FROM( SELECT /*PRG# 7184*/ DISTINCT L.SEQUENCIA "Sequência", L.NUMERO_LOTE "Lote",
       E.CODIGO_ENTIDADE "Pecuarista", SUBSTR(E.NOME, 1, 30) "Nome",
       SUBSTR(DRAVO_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(L.ID_ORDEM_COMPRA_GADO, R.ID_PROPRIEDADE_RURAL, L.ID_LOTE_ABATE), 1, 15) "Espécie",
       (SELECT SUM(LC2.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC2
         WHERE LC2.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND LC2.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO) "Cabeças",
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE) "Pesadas",
       L.ID_LOTE_ABATE "Código"
  FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.LOTE_ABATE_CURRAL LC, DRAVO_PEC.ITEM_RECEBIMENTO_GADO I,
       DRAVO_PEC.RECEBIMENTO_GADO R, DRAVO_PEC.ORDEM_COMPRA_GADO O, DRAVO_VEN.ENTIDADE E
 WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE
   AND I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO
   AND R.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
   AND O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND R.ID_ENTIDADE_PROPRIETARIO = E.ID_ENTIDADE
   AND L.DATA_ENCERRAMENTO IS NULL
   AND O.CODIGO_EMPRESA = :codigo_empresa
   AND O.ID_LINHA_PRODUCAO = :id_linha_producao
   AND L.DATA = :data_abate
   AND L.ID_LOTE_ABATE <> :id_lote_abate
 ORDER BY L.SEQUENCIA ))");
}

void TF_PesagemAbateDetalhe::BuscarLotePorSequencia(const QString &sqlLote, int sequencia, QVariant &idLote)
{
    db::Query q(NomeDataBase);
    // The list is wrapped because a WHERE clause cannot use an alias of its own SELECT. This way
    // the typed sequence is matched against the same lots that the search dialog offers.
    q.setSql(QStringLiteral("select z.* from ( ") + sqlLote + QStringLiteral(" )z where \"Sequência\" = :sequencia"));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(Lista ? Lista->LinhaProducao() : 0);
    q.paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    q.paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
    q.paramByName(QStringLiteral("sequencia")).setAsInteger(sequencia);
    q.open();
    // No match gives an invalid QVariant, which `SelecionarLote` takes as "no lot chosen".
    idLote = q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("Código")).value();
}

void TF_PesagemAbateDetalhe::ImprimirFimLote()
{
    // Only a result of 1 goes on to the end-of-lot print. The lot printed is the current one, so
    // callers run this before moving the list.
    if (ImprimirPesagemCarcaca() != 1)
        return;
    // With a final romaneio configured, and a layout other than LAYOUT_F, the form's own button
    // does the printing; in the other cases the lot totals are printed.
    if (d->layout_pesagem != QLatin1String("LAYOUT_F") && Par("IMPRIME_ROMANEIO_FINAL") != 0)
        SpeedButton11->click();
    else
        ui::guard([this] { ImprimirTotalizacaoLote(); });
}

// The end of a lot change: the weighing of the lot left is closed.
void TF_PesagemAbateDetalhe::FecharPesagemLote()
{
    DBEdit2->clear();
    DBEdit4->clear();
    // A pending edit is cancelled before its query is closed, so that the unfinished row is
    // dropped and not carried along.
    if (Editando())
        d->Q_Principal->cancel();
    for (db::Query *q : {d->Q_Principal, d->Q_Tipificacao, d->Q_Classificacao, d->Q_Total})
        q->close();
    // With a final classification mode above 0 the classification combos are locked until
    // something enables them again. The address combo is locked only where it is shown.
    if (Par("MODO_CLASSIFICACAO_FINAL") > 0) {
        for (QComboBox *c : {DBLookupComboBox1, DBLookupComboBox5, DBLookupComboBox3, DBLookupComboBox2})
            c->setEnabled(false);
        if (DBLookupComboBoxEndereco->isVisible())
            DBLookupComboBoxEndereco->setEnabled(false);
    }
}

// Changes to another lot in a fixed order: choose, check against the list, print the end of the
// lot being left, move, close the old weighing and open a new one. Until the printing starts each
// early return leaves the form on its current lot. 0 asks the user through the search dialog;
// another value is looked up directly.
void TF_PesagemAbateDetalhe::SelecionarLote(int sequencia)
{
    d->entrada.pausarLeitura();
    // Resumes reading when the method ends, by any return or exception, so no exit path has to
    // remember it.
    struct Retoma {
        TEntradaBalanca &e;
        ~Retoma() { e.retomarLeitura(); }
    } retoma{d->entrada};
    const QString sql = SqlBuscaLote();
    QVariant idLote;
    if (sequencia == 0) {
        // The search dialog takes no binds: the values are our own numbers and date.
        QString busca = sql;
        // The date is written with an explicit format, so it does not depend on the session's date
        // settings. The lot id goes through an integer because QString::number would write a
        // double such as 1234567 as 1.23457e+06.
        busca.replace(QStringLiteral(":codigo_empresa"), QString::number(Empresa()))
            .replace(QStringLiteral(":id_linha_producao"), QString::number(Lista ? Lista->LinhaProducao() : 0))
            .replace(QStringLiteral(":data_abate"),
                     QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY')")
                         .arg((Lista ? Lista->DataAbate() : QDate()).toString(QStringLiteral("dd/MM/yyyy"))))
            .replace(QStringLiteral(":id_lote_abate"),
                     QString::number(qint64(db::Field::variantToFloat(Lote(QStringLiteral("Lote"))))));
        // The shared search form is used if it exists. Otherwise a temporary one is made, which
        // `propria` destroys on leaving this block.
        TF_PesquisaGlobal5 *pesquisa = F_PesquisaGlobal5;
        std::unique_ptr<TF_PesquisaGlobal5> propria;
        if (!pesquisa) {
            propria = std::make_unique<TF_PesquisaGlobal5>(this);
            pesquisa = propria.get();
        }
        pesquisa->resize(pesquisa->width() + 125, pesquisa->height());
        try {
            idLote = pesquisa->Open(busca, 8, 1, 0, pgSingle);
        } catch (...) {
            // The widening is undone on failure as well as on success; a shared form would
            // otherwise grow by 125 pixels with each failed search.
            pesquisa->resize(pesquisa->width() - 125, pesquisa->height());
            throw;
        }
        pesquisa->resize(pesquisa->width() - 125, pesquisa->height());
    } else {
        BuscarLotePorSequencia(sql, sequencia, idLote);
    }
    // Search cancelled or sequence not found: nothing has been changed yet.
    if (idLote.isNull() || !idLote.isValid())
        return;
    // The lot must be one of the list's (its line): otherwise the form would stay on the same
    // lot after printing its end.
    {
        const QVariant atual = Lote(QStringLiteral("Lote"));
        if (!Lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {idLote})) {
            ui::Dialogs::messageDlg(QStringLiteral("Lote de outra linha de produção"), ui::DialogType::Error, ui::Button::OK);
            return;
        }
        // The locate above was only a test and moved the list to the new lot. It goes back,
        // because the end-of-lot print must still see the old one.
        Lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {atual});
    }
    // Only a band 1 not stored yet is carried: a stored one stays with its lot.
    double pesoLembrado =
        d->Q_Principal->active() && d->Q_Principal->state() == db::DataSetState::Insert ? C("Peso").asFloat() : 0;
    // A negative weight is not carried; from here on 0 means that there is nothing to carry.
    if (pesoLembrado < 0)
        pesoLembrado = 0;
    if (!d->arquivo_balanca.isEmpty())
        b_Liga->setChecked(false);
    else
        d->entrada.pausarLeitura();
    // Printed while list and queries are still on the lot being left. After the next lines its
    // data can no longer be reached.
    ImprimirFimLote();
    Lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {idLote});
    LabelLoteId->setText(Lote(QStringLiteral("Lote")).toString());
    LabelNumeroLote->setText(Lote(QStringLiteral("NUMERO_LOTE")).toString());
    FecharPesagemLote();
    // The species of the new lot.
    atualiza_especie_combo(0);
    AtualizaGrids();
    SpeedButton1->setEnabled(true);
    // A weight is carried only if band 1 was really read from the scale; one present in the field
    // without that reading is dropped.
    if (!d->leu_peso1)
        pesoLembrado = 0;
    SpeedButton1Click();
    d->entrada.fecharNovaPesagem();
    Foca(DBEdit2);
    // The new weighing must be open for editing, or there is no record to receive the weight. With
    // 118.5 remembered, band 1 is marked as read, the field gets 118.5 and focus goes to DBEdit4
    // for band 2.
    if (pesoLembrado > 0 && Editando()) {
        // The half carcass already on the scale's record goes into the new lot's carcass.
        d->marcarPesoLido(1);
        C("Peso").setAsFloat(pesoLembrado);
        Foca(DBEdit4);
    }
    // Refreshed at the end, because the count leaves out the current lot, which has just changed.
    HabilitaSelecaoLote();
}

// F9 and F12: other open lots of the day with heads still to weigh.
void TF_PesagemAbateDetalhe::HabilitaSelecaoLote()
{
    // Closed and reopened on each call, since weighings change the count. The single COUNT row
    // makes an empty test unnecessary, and both buttons follow the same answer.
    d->Q_SelecionaLote->close();
    d->Q_SelecionaLote->paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    d->Q_SelecionaLote->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    d->Q_SelecionaLote->paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
    d->Q_SelecionaLote->open();
    const bool outros = d->Q_SelecionaLote->field(0).asFloat() > 0;
    B_SelecionaLote->setEnabled(outros);
    B_DigitarLote->setEnabled(outros);
}

// F10: a lot of the day after the current one.
void TF_PesagemAbateDetalhe::HabilitaProximoLote()
{
    d->Q_ProximoLote->close();
    d->Q_ProximoLote->paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    d->Q_ProximoLote->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    // Bound to the sequence of the current row of the list, so this must run after the list has
    // moved.
    d->Q_ProximoLote->paramByName(QStringLiteral("sequencia")).setValue(Lote(QStringLiteral("Sequência")));
    d->Q_ProximoLote->open();
    B_ProximoLote->setEnabled(!d->Q_ProximoLote->isEmpty());
}

void TF_PesagemAbateDetalhe::ProximoLote()
{
    // The shortcut can arrive while the button is disabled, so the state is tested here too.
    if (!B_ProximoLote->isEnabled())
        return;
    RecusaMudancaLote(false);
    if (!d->arquivo_balanca.isEmpty())
        b_Liga->setChecked(false);
    else
        d->entrada.pausarLeitura();
    // Same order as in `SelecionarLote`: print, then close the old weighing, then move. No weight
    // is carried, since `RecusaMudancaLote` has already stopped the change if band 1 held one.
    ImprimirFimLote();
    FecharPesagemLote();
    // Takes the neighbouring row of the lot list, so "next" depends on how that list is sorted.
    Lista->Q_PesagemCarcaca->next();
    LabelLoteId->setText(Lote(QStringLiteral("Lote")).toString());
    LabelNumeroLote->setText(Lote(QStringLiteral("NUMERO_LOTE")).toString());
    atualiza_especie_combo(0);
    AtualizaGrids();
    SpeedButton1->setEnabled(true);
    SpeedButton1Click();
    d->entrada.pausarLeitura();
    HabilitaProximoLote();
}

// ---------------------------------------------------------------------------------------
// Checks when a weighing opens

// The romaneio port: the station's lot parameter, else the default printer's port. The lot
// parameters are read again, so a port changed since the last opening is the one used.
bool TF_PesagemAbateDetalhe::DefinirPortaRomaneio()
{
    QString porta;
    if (Lista && Lista->Q_Parametro->active()) {
        Lista->Q_Parametro->refresh();
        if (!Lista->Q_Parametro->isEmpty())
            porta = Lista->Q_Parametro->fieldByName(QStringLiteral("PORTA_IMPRESSAO_ROMANEIO_ABATE")).asString().trimmed();
    }
    // A parameter of blanks counts as not set, as it was trimmed above. The result is false only
    // when the default printer gives no port either.
    d->Ticket.portaImpressora = porta.isEmpty() ? PortaImpressoraPadrao() : porta;
    return !d->Ticket.portaImpressora.trimmed().isEmpty();
}

bool TF_PesagemAbateDetalhe::VerificarOrdemProducaoTendal()
{
    // The check concerns only the setting "P"; others pass without a query.
    if (d->v_gerar_abate_estoque != QLatin1String("P"))
        return true;
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT DISTINCT H.ID_TABELA_PCP, L.ID_ENDERECO_ALMOXARIFADO,
       L.CODIGO_ALMOXARIFADO_PRODUCAO CODIGO_ALMOXARIFADO, L.ID_LINHA_PRODUCAO
  FROM DRAVO_PCP.HISTORICO_HORAS_TABELA_PCP H, DRAVO_PCP.TABELA_PCP T, DRAVO_PCP.LINHA_PRODUCAO L
 WHERE T.ID_TABELA_PCP = H.ID_TABELA_PCP
   AND T.ORIGEM = 'T'
   AND H.SITUACAO = 'A'
   AND L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
   AND T.CODIGO_EMPRESA = :codigo_empresa
   AND H.DATA_FIM IS NULL)"));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    q.open();
    // A missing order is reported by exception, so the method returns true or does not return, and
    // the opening stops with this message.
    if (q.isEmpty() || q.fieldByName(QStringLiteral("ID_TABELA_PCP")).isNull())
        throw db::DbError(QStringLiteral("Atenção! Está configurado para gerar o Estoque de Quartos no Abate e não existe "
                                         "Ordem de Produção \"Tendal\" Ativa. Por favor, verifique!"));
    return true;
}

