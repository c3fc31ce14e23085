/*
 * Lists the disqualification reasons of one destination priority, lets the operator tick some, and
 * works out which anomaly history rows they would produce. FormShow fills the list from
 * vPrioridade, so that must be set before the dialog opens; the date, address, record, band and
 * destination fields must be set before "&Ok". Confirming only tests the choice through
 * LinhasMotivos and leaves the answer in vOK and vMotivos. GravaMotivos later repeats the same
 * selection and inserts the rows. The buttons, Escape and the run without a window all finish
 * through conclui.
 */
#include "U_ClassificacaoFinalMotivo.h"
#include "U_Global_Library.h"
#include "U_Mensagem7.h"

#include "framework/numedit/NumEdit.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_ClassificacaoFinalMotivo::TF_ClassificacaoFinalMotivo(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Motivo de Desclassificação"));
    auto *layout = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    btnOk = new QToolButton(barra);
    btnOk->setText(QStringLiteral("&Ok"));
    btnOk->setToolTip(QStringLiteral("Confirma a operação"));
    B_Sair = new QToolButton(barra);
    B_Sair->setText(QStringLiteral("&Cancelar"));
    barra->addWidget(btnOk);
    barra->addSeparator();
    barra->addWidget(B_Sair);
    layout->addWidget(barra);
    dblkDesclassificacao = new QListWidget(this);
    dblkDesclassificacao->setObjectName(QStringLiteral("dblkDesclassificacao"));
    dblkDesclassificacao->setStyleSheet(QStringLiteral("QListWidget:focus { background: red; color: white; }"));
    layout->addWidget(dblkDesclassificacao);
    ui::connectGuarded(btnOk, &QToolButton::clicked, this, [this] { btnOkClick(); });
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
}

void TF_ClassificacaoFinalMotivo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::guard([this] { FormShow(); });
}

// Runs on every show and starts afresh: the reasons are read again, and the earlier answer and
// ticks are dropped so that a reused dialog cannot hand back an old choice.
void TF_ClassificacaoFinalMotivo::FormShow()
{
    db::Query q(NomeDBXConnection);
    // A reason appears only under the highest priority among the destinations it disqualifies for.
    // With links to priorities 2 and 4, it is listed when vPrioridade is 4; for 2 the NOT EXISTS
    // finds the 4 and leaves it out.
    q.setSql(QStringLiteral(R"SQL(SELECT DISTINCT M.SIGLA, SUBSTR(M.DESCRICAO , 1,20) DESCRICAO, D.PRIORIDADE, D.SIGLA DESTINO
  FROM DRAVO_PEC.MOTIVO_DESCLASSIFICACAO M
  JOIN DRAVO_PEC.DESTINO_ABATE_MOTIVO DM ON DM.MOTIVO_DESCLASSIFICACAO = M.SIGLA
  JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
 WHERE M.ATIVO = 1
   AND M.VISIB_ENDERECAMENTO = 1
   AND D.PRIORIDADE = :PRIORIDADE
   AND DM.DESCLASSIFICA = 1
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.DESTINO_ABATE_MOTIVO DM2
                     JOIN DRAVO_PEC.DESTINO_ABATE D2 ON D2.ID_DESTINO_ABATE = DM2.ID_DESTINO_ABATE
                    WHERE DM2.MOTIVO_DESCLASSIFICACAO = M.SIGLA
                      AND DM2.DESCLASSIFICA = 1
                      AND D2.PRIORIDADE > D.PRIORIDADE)
 ORDER BY M.SIGLA)SQL"));
    q.paramByName(QStringLiteral("PRIORIDADE")).setAsFloat(vPrioridade);
    q.open();
    vOK = false;
    vMotivos.clear();
    m_siglas.clear();
    m_descricoes.clear();
    for (q.first(); !q.eof(); q.next()) {
        // Both lists are filled in row order, so entry i of each belongs to list item i. The ticks
        // are turned back into codes by that position.
        m_siglas << q.fieldByName(QStringLiteral("SIGLA")).asString();
        m_descricoes << q.fieldByName(QStringLiteral("DESCRICAO")).asString();
    }
    dblkDesclassificacao->clear();
    m_aberta = false;
    for (const QString &s : std::as_const(m_siglas)) {
        auto *item = new QListWidgetItem(s, dblkDesclassificacao);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // The first reason by code starts ticked, so "&Ok" pressed straight away submits that one. An
    // empty result leaves nothing to tick.
    if (dblkDesclassificacao->count() > 0)
        dblkDesclassificacao->item(0)->setCheckState(Qt::Checked);
}

// The ticks stay on their positions; only the texts change.
void TF_ClassificacaoFinalMotivo::trocaTextos(const QStringList &textos)
{
    for (int i = 0; i < dblkDesclassificacao->count() && i < textos.size(); ++i)
        dblkDesclassificacao->item(i)->setText(textos.at(i));
}

// Shows descriptions in place of the codes. This is display only: marcados takes the codes from
// m_siglas, so "&Ok" gives the same result in either state.
void TF_ClassificacaoFinalMotivo::dblkDesclassificacaoPropertiesInitPopup()
{
    trocaTextos(m_descricoes);
    m_aberta = true;
}

void TF_ClassificacaoFinalMotivo::dblkDesclassificacaoPropertiesCloseUp()
{
    trocaTextos(m_siglas);
    m_aberta = false;
}

// Enter switches the list between codes and descriptions and does not confirm. Escape goes through
// B_SairClick, because QDialog's own handling would close the dialog without clearing vOK and
// vMotivos or setting m_concluido.
void TF_ClassificacaoFinalMotivo::keyPressEvent(QKeyEvent *event)
{
    ui::guard([this, event] {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (m_aberta)
                dblkDesclassificacaoPropertiesCloseUp();
            else
                dblkDesclassificacaoPropertiesInitPopup();
        } else if (event->key() == Qt::Key_Escape) {
            B_SairClick();
        } else {
            QDialog::keyPressEvent(event);
        }
    });
}

// Works out the history rows without writing anything, so the dialog can use it as a trial and
// GravaMotivos as its work list. Each carcass half is tried with each reason: three halves and two
// reasons make six checks, and only those that pass become rows.
QList<TLinhaMotivo> TF_ClassificacaoFinalMotivo::LinhasMotivos(const QDate &dataAbate, const QVariant &endereco,
                                                                const QVariant &registro, const QString &banda,
                                                                const QString &siglaDestino, const QStringList &motivos)
{
    QList<TLinhaMotivo> linhas;
    if (motivos.isEmpty())
        return linhas;
    db::Query pares(NomeDBXConnection);
    // The first two branches take the halves stored at this address on the slaughter date, band A
    // and band B each by its own address column. The last adds the record at hand, which need not
    // have the address saved yet. UNION removes the duplicate when that half is already stored
    // there, and TO_NUMBER keeps the bound id the same type as the id column above it.
    pares.setSql(QStringLiteral(R"SQL(SELECT DISTINCT ID_REGISTRO_ABATE, BANDA FROM (
SELECT R.ID_REGISTRO_ABATE, 'A' BANDA
  FROM DRAVO_PEC.REGISTRO_ABATE R
  JOIN DRAVO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO
  JOIN DRAVO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA
  JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = R.PROCEDENCIA_CLASSFINAL
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO
UNION
SELECT R.ID_REGISTRO_ABATE, 'B' BANDA
  FROM DRAVO_PEC.REGISTRO_ABATE R
  JOIN DRAVO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO_B
  JOIN DRAVO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA
  JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = R.PROCEDENCIA_CLASSFINAL_B
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO
UNION
SELECT TO_NUMBER(:ID_REGISTRO_ABATE), :BANDA FROM DUAL)
 ORDER BY ID_REGISTRO_ABATE)SQL"));
    pares.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    pares.paramByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).setValue(endereco);
    pares.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
    pares.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    pares.open();
    for (pares.first(); !pares.eof(); pares.next()) {
        const QVariant registroPar = pares.field(0).value();
        const QString bandaPar = pares.field(1).asString();
        for (const QString &motivo : motivos) {
            db::Query d(NomeDBXConnection);
            // Finds the link between the reason and the destination, unless this half already has
            // the reason in its history; that keeps a repeated run from recording it twice. A null
            // ATIVO counts as active here, whereas the list in FormShow requires 1.
            d.setSql(QStringLiteral(R"SQL(SELECT DM.DESCLASSIFICA
  FROM DRAVO_PEC.DESTINO_ABATE_MOTIVO DM
  JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
  JOIN DRAVO_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = DM.MOTIVO_DESCLASSIFICACAO
 WHERE D.SIGLA = :SIGLA_DESTINO
   AND DM.MOTIVO_DESCLASSIFICACAO = :SIGLA_MOTIVO
   AND NVL(M.ATIVO,1) = 1
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.HISTORICO_ANOMALIA H
                    WHERE H.MOTIVO_DESCLASSIFICACAO = DM.MOTIVO_DESCLASSIFICACAO
                      AND H.BANDA = :BANDA
                      AND H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE))SQL"));
            d.paramByName(QStringLiteral("SIGLA_DESTINO")).setAsString(siglaDestino);
            d.paramByName(QStringLiteral("SIGLA_MOTIVO")).setAsString(motivo);
            d.paramByName(QStringLiteral("BANDA")).setAsString(bandaPar);
            d.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registroPar);
            d.open();
            // A link alone is not enough: a reason tied to the destination with DESCLASSIFICA 0
            // gives no row.
            if (!d.isEmpty() && d.field(0).asInteger() == 1)
                linhas << TLinhaMotivo{registroPar, bandaPar, motivo};
        }
    }
    return linhas;
}

// Selects the rows again instead of taking them from the dialog, so a reason recorded since "&Ok"
// is skipped. It neither opens nor commits a transaction; that belongs to the caller. Returns the
// number of rows inserted, 0 when no reason applies.
int TF_ClassificacaoFinalMotivo::GravaMotivos(const QDate &dataAbate, const QVariant &endereco, const QVariant &registro,
                                              const QString &banda, const QString &siglaDestino, const QStringList &motivos)
{
    const QList<TLinhaMotivo> linhas = LinhasMotivos(dataAbate, endereco, registro, banda, siglaDestino, motivos);
    for (const TLinhaMotivo &l : linhas) {
        db::Query u(NomeDBXConnection);
        u.setSql(QStringLiteral(R"SQL(BEGIN
  INSERT INTO DRAVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,
                                            MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA)
  VALUES (DRAVO_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :ID_REGISTRO_ABATE, :RESULTADO_CLASSIFICACAO,
          :MOTIVO_DESCLASSIFICACAO, NVL(:PONTO_CONTROLE, 'FIN'), :BANDA);
END;)SQL"));
        u.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(l.registro);
        u.paramByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).setAsString(QStringLiteral("NE"));
        u.paramByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(l.motivo);
        u.paramByName(QStringLiteral("PONTO_CONTROLE")).setAsString(QStringLiteral("FIN"));
        u.paramByName(QStringLiteral("BANDA")).setAsString(l.banda);
        u.execSQL();
    }
    return int(linhas.size());
}

// Ends in one of three ways: nothing ticked shows a message and stays open; at least one resulting
// row accepts; no row at all asks whether to choose another reason.
void TF_ClassificacaoFinalMotivo::btnOkClick()
{
    const QStringList marcados = this->marcados();
    if (marcados.isEmpty()) {
        TF_Mensagem7 m(this);
        m.exec();
        return;
    }
    // Nothing is written here: the rows are written by the save, inside its transaction.
    vOK = !LinhasMotivos(vDataAbate, vEndereco, vRegistro, vBanda, vSiglaDestino, marcados).isEmpty();
    // All ticked reasons are kept, even one that gives no row, since GravaMotivos filters them
    // again. With two ticked and one applicable, both are kept but only that one is inserted.
    vMotivos = vOK ? marcados : QStringList();
    if (vOK) {
        conclui(true);
        return;
    }
    TF_Mensagem7 m(this);
    // Turns the message form into a yes/no question: its parameter fields are hidden, and the
    // second text and the cancel button are shown.
    m.pnlParametros->hide();
    m.ComboBox1->hide();
    m.edtSeq->hide();
    m.lblMensagem2->show();
    m.btnCancelar->show();
    m.Panel1->setText(QStringLiteral("Carcaça não foi rebaixada para a procedência de origem ") + vSiglaDestinoCamara +
                      QStringLiteral(", deseja informar outro motivo ? "));
    m.exec();
    // Yes goes back to the list with its ticks untouched. No closes as a cancel, with vMotivos
    // already emptied above.
    if (m.vConfirmado) {
        dblkDesclassificacao->setFocus();
        return;
    }
    vOK = false;
    conclui(false);
}

void TF_ClassificacaoFinalMotivo::B_SairClick()
{
    vOK = false;
    vMotivos.clear();
    conclui(false);
}

QStringList TF_ClassificacaoFinalMotivo::marcados() const
{
    QStringList m;
    for (int i = 0; i < dblkDesclassificacao->count() && i < m_siglas.size(); ++i)
        if (dblkDesclassificacao->item(i)->checkState() == Qt::Checked)
            m << m_siglas.at(i);
    return m;
}

// m_concluido tells a finished dialog from an "&Ok" that was turned down; the loop in exec runs
// until it is set.
void TF_ClassificacaoFinalMotivo::conclui(bool ok)
{
    m_concluido = true;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

int TF_ClassificacaoFinalMotivo::exec()
{
    m_concluido = false;
    if (!ui::Dialogs::answeredWithoutWindow())
        return QDialog::exec();
    // Without a window there is no show event, so the list is loaded here, before the first
    // request reads the default tick.
    FormShow();
    bool repetido = false;
    while (!m_concluido) {
        ui::DialogRequest r;
        r.kind = ui::DialogRequest::Kind::Input;
        r.caption = windowTitle();
        r.text = windowTitle();
        r.buttons = ui::Button::OK | ui::Button::Cancel;
        // Offers the codes ticked now, so an OK that carries no value accepts them as they stand.
        r.value = marcados().join(QLatin1Char(','));
        const ui::Answer a = ui::Dialogs::request(r);
        const ui::Button b = a.button == ui::Button::None ? r.effectiveDefault() : a.button;
        // A second OK without a value would submit the ticks just turned down and loop for ever,
        // so it counts as a cancel. Only an answer with a value can try again.
        if (b != ui::Button::OK || (repetido && !a.value)) {
            B_SairClick();
            break;
        }
        if (a.value) {
            // The value replaces the whole selection: codes it names are ticked, the others
            // unticked, and unknown codes ignored. Spaces are not trimmed, so codes must be
            // separated by a bare comma.
            const QStringList marcar = a.value->split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (int i = 0; i < dblkDesclassificacao->count() && i < m_siglas.size(); ++i)
                dblkDesclassificacao->item(i)->setCheckState(marcar.contains(m_siglas.at(i)) ? Qt::Checked : Qt::Unchecked);
        }
        btnOkClick();
        repetido = true;
    }
    return result();
}
