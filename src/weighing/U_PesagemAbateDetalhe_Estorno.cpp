// Reversal of the last weighing ("&Estornar"), rendering-plant entry ("Gra&xaria") and lot
// totalisation ("Totalizar Lote") of the weighing form.
//
// A reversal tells ECOTRACE first (no transaction waits on the network), then runs all its
// database statements in one write transaction: the stored weights are either reversed
// whole or left as they were. When the transaction fails the weight goes to ECOTRACE again,
// so ECOTRACE and the database keep the same weights.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"
#include "U_PesagemAbateQuantidadeGraxaria.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "services/EIntegracao.h"
#include "services/UMetodosECOTRACE.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Runs `trabalho` in one write transaction of the form's database; any failure undoes it.
void emTransacao(const QString &banco, const std::function<void()> &trabalho)
{
    // The work must use this same database for the rollback to cover it. The one caller passes the
    // name held by Q_Principal, while the queries inside are built on NomeDataBase, so the two
    // have to name the same database.
    db::Database &base = db::Database::byName(banco);
    base.startTransaction();
    // Starting the transaction stays outside the try, so a failed start is not answered with a
    // rollback. The commit is inside, so a failed commit is handled like a failed statement.
    try {
        trabalho();
        base.commit();
    } catch (...) {
        // A failed commit may leave no transaction open, hence the test before the rollback.
        if (base.inTransaction())
            base.rollback();
        // The bare throw passes on the same exception with its type intact, so the caller can
        // still catch it as std::exception and read its text.
        throw;
    }
}

} // namespace

// Meant to run once per form: another call would create a second Q_UltimoPeso and connect each
// button again, so one click would reverse twice.
void TF_PesagemAbateDetalhe::CriarAcoesEstorno()
{
    d->Q_UltimoPeso = new db::Query(NomeDataBase, this);
    d->Q_UltimoPeso->setObjectName(QStringLiteral("Q_UltimoPeso"));
    // The inner select finds the highest carcass number this terminal has in the lot, the outer
    // one the row holding it in either column. With rows 11/12 and 13/14 it yields 14 and so the
    // second row. NVL is needed because Oracle's GREATEST returns null as soon as one argument is
    // null.
    d->Q_UltimoPeso->setSql(QStringLiteral(R"(SELECT /*PRG# 7184*/ C.*
  FROM DRAVO_PEC.CARCACA_PESAGEM C
 WHERE C.ID_LOTE_ABATE = :id_lote_abate
   AND (SELECT GREATEST(NVL(MAX(X.CARCACA1), 0), NVL(MAX(X.CARCACA2), 0))
          FROM DRAVO_PEC.CARCACA_PESAGEM X
         WHERE X.ID_LOTE_ABATE = :id_lote_abate
           AND UPPER(X.NOME_TERMINAL) = UPPER(:nome_terminal)) IN (C.CARCACA1, C.CARCACA2))"));
    ui::connectGuarded(B_Estornar, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton2Click);
    ui::connectGuarded(B_Graxaria, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton5Click);
    ui::connectGuarded(SpeedButton4, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton4Click);
    // The band headers follow the grid's columns whenever the weighing record opens.
    connect(d->Q_Principal, &db::DataSet::stateChanged, this, [this] {
        // AjustarCabecalhoGrade creates the header labels when PanelCarcaca1 is null, so this test
        // keeps an early opening of the record from building them before ConfigurarPaineisResumo
        // does.
        if (d->Q_Principal->state() == db::DataSetState::Browse && PanelCarcaca1)
            ui::guard([this] { AjustarCabecalhoGrade(); });
    });
    // ... and a column the grid widens for a new value.
    connect(DBGridPrincipal->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (PanelCarcaca1)
            ui::guard([this] { AjustarCabecalhoGrade(); });
    });
}

// The query is opened at the first call and left open, so later calls repeat the same answer until
// something closes it. At least one row means ECOTRACE has to be told about reversals.
bool TF_PesagemAbateDetalhe::EcoTraceAtivo()
{
    if (!d->Q_TestaMetodo->active())
        d->Q_TestaMetodo->open();
    return !d->Q_TestaMetodo->isEmpty();
}

// ---------------------------------------------------------------------------------------
// "&Estornar"

void TF_PesagemAbateDetalhe::SpeedButton2Click()
{
    // The form is set back for the next weighing also after an error (which the form's handler
    // then shows).
    struct Fim {
        // Being a local object, it does its work on every way out of the method: a refused
        // question, the early returns for unsaved weights, the normal end and an exception.
        TF_PesagemAbateDetalhe *f;
        ~Fim()
        {
            f->d->gerando_Estorno = false;
            // The guard is essential here: an exception leaving a destructor would end the
            // program, the more so while another one is already on its way out.
            ui::guard([this] { f->AbrirProximoRegistroAbate(); });
        }
    } fim{this};

    if (!CheckBox2->isChecked()) {
        if (DBGridPrincipal->isEnabled() && DBGridPrincipal->isVisible())
            DBGridPrincipal->setFocus();
        if (Editando() && C("Peso2").asFloat() > 0)
            DBEdit2->setEnabled(false);
    }
    if (b_Liga->isChecked())
        b_Liga->setChecked(false);
    if (ui::Dialogs::messageDlg(QStringLiteral("Deseja estornar a ultima pesagem?"), ui::DialogType::Confirmation,
                                ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return;
    // The last weight may not be stored yet, so three cases are tried in order: an unsaved band 1,
    // an unsaved band 2, then the last stored weighing. The first two only change the record on
    // screen and return, without telling ECOTRACE or writing to the database.
    const bool inserindo = d->Q_Principal->active() && d->Q_Principal->state() == db::DataSetState::Insert;
    // A new record with Peso 120 and Peso2 0 loses its 120 here. A new record with both at 0 has
    // nothing to take back and falls through to the stored weighing.
    if (inserindo && C("Peso").asFloat() > 0 && C("Peso2").asFloat() == 0) {
        C("Peso").setAsFloat(0);
        C("TAG_PESO1").clear();
        d->definirPesosLidos(false, false);
        return;
    }
    // A band 2 read on a carcass whose band 1 is stored: only the unsaved band 2 goes.
    bool banda2NaoGravada = inserindo && C("Peso2").asFloat() > 0;
    // In Edit state a Peso2 above 0 may be stored or just read from the scale, and the record on
    // screen cannot tell which.
    if (!banda2NaoGravada && d->Q_Principal->active() && d->Q_Principal->state() == db::DataSetState::Edit &&
        C("Peso2").asFloat() > 0) {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT NVL(PESO2, 0) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"));
        q.paramByName(QStringLiteral("ID")).setValue(C("ID_CARCACA_PESAGEM").value());
        q.open();
        // The stored value decides: 118 on screen with 0 or null in the table is an unsaved band
        // 2, while 118 in both is a stored weight and goes through the full reversal below. A row
        // that is not found also counts as not unsaved.
        banda2NaoGravada = !q.isEmpty() && q.field(0).asFloat() <= 0;
    }
    if (banda2NaoGravada) {
        C("Peso2").setAsFloat(0);
        C("TAG_PESO2").clear();
        // Band 1 stays marked as read and only band 2 is awaited again.
        d->definirPesosLidos(true, false);
        return;
    }
    // The query object lives as long as the form, so it is closed and run again each time; an old
    // result could name a carcass that has already been reversed.
    d->Q_UltimoPeso->close();
    d->Q_UltimoPeso->paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
    d->Q_UltimoPeso->paramByName(QStringLiteral("nome_terminal")).setAsString(Estacao());
    d->Q_UltimoPeso->open();
    // Both values outlive the branches below and steer the rebuilding of the form. When no
    // weighing is found they stay 0, ECOTRACE and the database are left alone, and the form ends
    // on a new record.
    double peso2Estornado = 0;
    double idEstornado = 0;
    if (d->Q_UltimoPeso->isEmpty()) {
        ui::Dialogs::messageDlg(QStringLiteral("Atenção! Não foi possível localizar pesagens realizadas por esta "
                                               "Estação de Trabalho ou não foi realizada nenhuma pesagem."),
                                ui::DialogType::Error, ui::Button::OK);
    } else {
        auto u = [this](const char *c) { return d->Q_UltimoPeso->fieldByName(QString::fromUtf8(c)).asFloat(); };
        idEstornado = u("ID_CARCACA_PESAGEM");
        peso2Estornado = u("PESO2");
        // One reversal takes back one band. A carcass stored with 120 and 118 first loses the 118;
        // its PESO2 is then 0, so the next reversal sees band 1 and removes the whole row.
        const int banda = peso2Estornado > 0 ? 2 : 1;
        // The movements the row itself refers to: band 2's, or both when the row goes.
        QList<double> movimentos;
        // The numbers are collected now because the statements below clear or delete the columns
        // holding them. Both bands may refer to one movement: 501 and 501 give a single entry, and
        // values of 0 are dropped.
        for (double s : banda == 2 ? QList<double>{u("SEQUENCIAL_CONTA_CORRENTE2")}
                                   : QList<double>{u("SEQUENCIAL_CONTA_CORRENTE1"), u("SEQUENCIAL_CONTA_CORRENTE2")})
            if (s > 0 && !movimentos.contains(s))
                movimentos << s;
        // Pending changes to the record on screen are dropped before its row is updated
        // underneath, so they cannot be posted later over the reversed values.
        if (banda == 2 && Editando())
            d->Q_Principal->cancel();
        // The reversed carcass's own slaughter sequence and quartering flag.
        db::Query reg(NomeDataBase);
        // This has to be read before the transaction, which cuts the link between the slaughter
        // record and the carcass. The left joins still return the carcass when it has no
        // typification or slaughter record, and one typification with the flag is enough for
        // GERA_QUARTEIO_VIRTUAL to be 1.
        reg.setSql(QStringLiteral(R"(SELECT RA.SEQUENCIA_ABATE,
       CASE WHEN NVL(T.GERA_QUARTEIO_VIRTUAL, 0) = 1 OR NVL(TB.GERA_QUARTEIO_VIRTUAL, 0) = 1
            THEN 1 ELSE 0 END GERA_QUARTEIO_VIRTUAL
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO TB ON TB.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO_B
  LEFT JOIN DRAVO_PEC.REGISTRO_ABATE RA ON RA.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
 WHERE C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM)"));
        reg.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idEstornado);
        reg.open();
        const double sequencia = reg.isEmpty() ? 0 : reg.field(0).asFloat();
        const bool quarteioVirtual = !reg.isEmpty() && reg.field(1).asInteger() == 1;
        // "P" reverses the quartering whatever the flag says, "E" only when the flag is 1, and
        // other values never do. The result is used for band 1 only, when the row itself goes.
        const bool estornaQuarteio =
            d->v_gerar_abate_estoque == QLatin1String("P") || (quarteioVirtual && d->v_gerar_abate_estoque == QLatin1String("E"));

        // The answer is kept because the error path needs it to know whether a weight must be sent
        // back. The cancellation runs outside the try: if it throws, no database statement has run
        // and the stored weight is untouched.
        const bool cancelado = EcoTraceAtivo();
        if (cancelado)
            CancelarPesoEcotraceEstorno(banda, sequencia);

        try {
            emTransacao(d->Q_Principal->databaseName(), [&] {
                db::Query q(NomeDataBase);
                if (banda == 1) {
                    // The order matters: the quartering is reversed while the carcass row still
                    // exists, then the slaughter record lets go of the row, and only then is the
                    // row deleted.
                    if (estornaQuarteio) {
                        q.setSql(QStringLiteral(
                            "begin DRAVO_PCP.PKG_QUARTEIO.estorna_quart_pesagem_carcaca(:id_carcaca_pesagem, 0); end;"));
                        q.paramByName(QStringLiteral("id_carcaca_pesagem")).setAsFloat(idEstornado);
                        q.execSQL();
                    }
                    // The animal is weighed again here: its slaughter record leaves the removed
                    // row and waits for this station's next band 1, no other station's.
                    q.setSql(QStringLiteral(R"(UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL,
       ESTACAO_ESTORNO = :ESTACAO
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM)"));
                    q.paramByName(QStringLiteral("ESTACAO")).setAsString(Estacao());
                    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idEstornado);
                    q.execSQL();
                    q.setSql(QStringLiteral("delete dravo_pec.carcaca_pesagem where id_carcaca_pesagem = :id_carcaca_pesagem"));
                    q.paramByName(QStringLiteral("id_carcaca_pesagem")).setAsFloat(idEstornado);
                    q.execSQL();
                } else {
                    // The row stays, with band 1 intact. Clearing the movement number here is what
                    // lets atualiza_estoque_estornos find that band 2 no longer refers to it, and
                    // PESO2 at 0 is what makes the next reversal choose band 1.
                    q.setSql(QStringLiteral("UPDATE dravo_pec.carcaca_pesagem SET PESO2 = 0, SEQUENCIAL_CONTA_CORRENTE2 = NULL "
                                            "WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM"));
                    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idEstornado);
                    q.execSQL();
                }
                // This must come after the statements above: while the row still refers to a
                // movement, its delete removes nothing. An exception here undoes the carcass
                // changes as well.
                for (double s : movimentos)
                    atualiza_estoque_estornos(s);
            });
        } catch (const std::exception &e) {
            // Without a cancellation there is nothing to repair, so the original exception goes on
            // unchanged.
            if (!cancelado)
                throw;
            // ECOTRACE cancelled a weight the database still holds: it gets the weight back.
            bool reenviado = false;
            // Its own try keeps a failed resend from replacing the database error. The flag stays
            // false both when the sending reports failure and when it throws.
            try {
                // The weight can be read again because the rollback has left the carcass row as it
                // was.
                AbrirPesoEcoTrace(banda, idEstornado);
                reenviado = EnviarPesoEcoTrace(d->Q_AtualizaPesoEcotrace, d->parametroPeriferico.terminalDIF);
            } catch (const std::exception &x) {
                qCWarning(lcPesagem) << "peso não reenviado ao ECOTRACE:" << x.what();
            }
            // The message ends in one of two ways: the weight went back to ECOTRACE, or the
            // operator must send it by hand, for which the band and slaughter sequence are given.
            throw db::DbError(
                QStringLiteral("O estorno da banda %1 não foi feito: o peso continua gravado.\r%2\r").arg(banda).arg(TextoExcecao(e)) +
                (reenviado ? QStringLiteral("O peso foi enviado de novo ao ECOTRACE.")
                           : QStringLiteral("O ECOTRACE cancelou o peso e não o recebeu de novo: envie o peso da banda %1 "
                                            "da sequência %2 ao ECOTRACE.")
                                 .arg(banda)
                                 .arg(rtl::FloatToStr(sequencia))));
        }
        qCInfo(lcPesagem) << "estorno da banda" << banda << "da carcaça" << idEstornado;
    }
    // From here on the form is rebuilt, also when no weighing was found. An open edit is cancelled
    // first, so reopening the record does not meet pending changes.
    if (Editando())
        d->Q_Principal->cancel();
    AbrirPrincipal();
    // After a band 2 reversal the carcass still exists and is found again so that its second band
    // can be weighed. After band 1 there is no row left to return to.
    if (peso2Estornado > 0) {
        d->Q_Principal->locate(QStringLiteral("ID_CARCACA_PESAGEM"), {idEstornado});
    } else if (DBLookupComboBoxEndereco->isVisible()) {
        AbrirListasClassificacao();
    }
    // The deleted row may have held the lot's highest carcass number, so the number is read again
    // before a new record is appended.
    LerUltimoNumeroCarcaca();
    // The flag is up while the grids refresh and the record enters edit or insert; the destructor
    // of Fim lowers it.
    d->gerando_Estorno = true;
    AtualizaGrids();
    if (peso2Estornado != 0) {
        d->definirPesosLidos(true, false);
        // The record must be in edit state before its field can be cleared. The tag of band 2 is
        // not part of the UPDATE above, so it is removed here.
        d->Q_Principal->edit();
        C("TAG_PESO2").clear();
    } else {
        d->definirPesosLidos(false, false);
        d->Q_Principal->append();
    }
}

// The stock movement goes when no carcass row refers to it any more.
void TF_PesagemAbateDetalhe::atualiza_estoque_estornos(double sequencial)
{
    // Both reference columns are checked over all carcass rows. If movement 501 serves both bands,
    // reversing band 2 leaves it in place because SEQUENCIAL_CONTA_CORRENTE1 still holds it;
    // reversing band 1 later removes it. The statement does not commit, so it stands or falls with
    // the caller's transaction.
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(DELETE FROM DRAVO_VEN.CONTA_CORRENTE_PRODUTO
 WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM C
                    WHERE C.SEQUENCIAL_CONTA_CORRENTE1 = :SEQUENCIAL_CONTA_CORRENTE)
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM C
                    WHERE C.SEQUENCIAL_CONTA_CORRENTE2 = :SEQUENCIAL_CONTA_CORRENTE))"));
    q.paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsFloat(sequencial);
    q.execSQL();
}

// The cancellation goes through the form's ECOTRACE client (U_PesagemAbateDetalhe_Servicos.cpp).
void TF_PesagemAbateDetalhe::CancelarPesoEcotraceEstorno(int banda, double sequenciaAbate)
{
    // The preparation sets the band and sequence for the cancellation that follows, so the two
    // calls belong together in this order. The caller passes 0 as the sequence when the carcass
    // query returns no row.
    PrepararCancelamentoPeso(banda, sequenciaAbate);
    CancelarPesoEcoTrace();
}

// ---------------------------------------------------------------------------------------
// "Gra&xaria"

void TF_PesagemAbateDetalhe::SpeedButton5Click()
{
    if (RestantesLote() < 1) {
        ui::Dialogs::messageDlg(QStringLiteral("Atenção! Todas as carcaças ja foram pesadas. Por favor, verifique."),
                                ui::DialogType::Error, ui::Button::OK);
        ui::Abort();
    }
    // A carcass with band 1 and no band 2 is finished first, as before a lot change.
    if (Editando() && C("Peso").asFloat() > 0 && C("Peso2").asFloat() == 0 && !EspecieUnica()) {
        ui::Dialogs::messageDlg(QStringLiteral("Atenção! A carcaça atual tem só a primeira banda pesada. "
                                               "Termine a pesagem da segunda banda antes de lançar graxaria."),
                                ui::DialogType::Error, ui::Button::OK);
        ui::Abort();
    }
    // The setting chooses between two ways of entry: with traceability the chosen destination must
    // be marked as graxaria and a dialog opens; without it the quantity form is used and the
    // destination is not checked here.
    if (ValorConfiguracao(QStringLiteral("utiliza_rastreabilidade"), NomeDataBase).toInt() != 0) {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT NVL(GRAXARIA, 0) FROM DRAVO_PEC.TIPIFICACAO_GADO WHERE ID_TIPIFICACAO_GADO = :ID"));
        // With no destination chosen the parameter is null, and in SQL a comparison with null
        // matches no row, so this ends in the same refusal as a destination of another type.
        q.paramByName(QStringLiteral("ID")).setValue(DBLookupComboBox2->currentIndex() >= 0 ? DBLookupComboBox2->currentData()
                                                                                         : QVariant());
        q.open();
        if (q.isEmpty() || q.field(0).asInteger() != 1) {
            ui::Dialogs::messageDlg(QStringLiteral("ATENÇÃO: O destino informado não é do tipo graxaria, por favor verifique !"),
                                    ui::DialogType::Error, ui::Button::OK);
            if (DBLookupComboBox2->isEnabled() && DBLookupComboBox2->isVisible())
                DBLookupComboBox2->setFocus();
            return;
        }
        if (DBLookupComboBox2->isEnabled() && DBLookupComboBox2->isVisible())
            DBLookupComboBox2->setFocus();
        TF_PesagemAbateDetalheGraxaria dialogo(this, this);
        dialogo.exec();
        return;
    }
    // Created at the first use and kept for later ones, with this form as its parent.
    if (!d->F_QuantidadeGraxaria)
        d->F_QuantidadeGraxaria = new TF_PesagemAbateQuantidadeGraxaria(this);
    d->F_QuantidadeGraxaria->Editar(Lista->Q_PesagemCarcaca);
    AtualizaGrids();
}

void TF_PesagemAbateDetalhe::GerarCarcacaGraxaria(const QVariant &idRegistroAbate)
{
    // This one condition decides both the text of the statement and whether the address parameter
    // is set further down; the two must agree, since the parameter does not exist when the text
    // says null.
    const bool comEndereco = DBLookupComboBoxEndereco->count() > 0 &&
                             Lista->Q_Empresa->active() && !Lista->Q_Empresa->isEmpty() &&
                             Lista->Q_Empresa->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 0;
    db::Query q(NomeDataBase);
    // The block commits by itself. Called inside an open transaction on the same connection, it
    // would also commit whatever came before it, and a later rollback could not undo that.
    q.setSql(QStringLiteral(
                 "BEGIN dravo_pec.pkg_carcaca_pesagem.gera_carcaca_graxaria(:id_especie_gado, :codigo_empresa, :carcaca1, "
                 ":carcaca2, :id_qualidade_carcaca, :id_tipificacao_gado, :id_lote_abate, :id_tipificacao_carcaca, %1, "
                 ":id_registro_abate, :estacao_trabalho ); COMMIT; END;")
                 .arg(comEndereco ? QStringLiteral(":id_endereco_almoxarifado") : QStringLiteral("null")));
    // A list without a selection passes null to the procedure instead of an id.
    auto escolha = [](QComboBox *c) { return c->currentIndex() >= 0 ? c->currentData() : QVariant(); };
    // The entry takes two carcass numbers, one per band: with 14 as the highest so far it uses 15
    // and 16.
    const double ultimo = MaiorNumeroCarcaca();
    q.paramByName(QStringLiteral("id_especie_gado")).setValue(escolha(DBLookupComboBox1));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    q.paramByName(QStringLiteral("carcaca1")).setAsFloat(ultimo + 1);
    q.paramByName(QStringLiteral("carcaca2")).setAsFloat(ultimo + 2);
    q.paramByName(QStringLiteral("id_qualidade_carcaca")).setValue(escolha(DBLookupComboBox3));
    q.paramByName(QStringLiteral("id_tipificacao_gado")).setValue(escolha(DBLookupComboBox2));
    q.paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
    q.paramByName(QStringLiteral("id_tipificacao_carcaca")).setValue(escolha(DBLookupComboBox5));
    if (comEndereco)
        q.paramByName(QStringLiteral("id_endereco_almoxarifado")).setValue(escolha(DBLookupComboBoxEndereco));
    q.paramByName(QStringLiteral("id_registro_abate")).setValue(idRegistroAbate);
    q.paramByName(QStringLiteral("estacao_trabalho")).setAsString(Estacao());
    q.execSQL();
    // Reached only when the procedure succeeded; after an exception the last number stays where it
    // was and the same pair is used next time.
    DefinirUltimoNumeroCarcaca(ultimo + 2);
}

void TF_PesagemAbateDetalhe::DepoisDaCarcacaGraxaria()
{
    if (Editando())
        d->Q_Principal->cancel();
    AbrirPrincipal();
    // The last row is taken to be the carcass just generated, and its id goes to the ticket on the
    // next line. This relies on the order of Q_Principal putting the newest row at the end.
    d->Q_Principal->last();
    d->Ticket.CarcacaGravada(C("ID_CARCACA_PESAGEM").asFloat());
    ++d->conta_cabeca;
    AtualizaGrids();
    // Any result but 1 opens a new record for the next weighing. With 1, no record is appended;
    // the ticket lines of both bands are printed, unless IMPRIME_ROMANEIO_FINAL is other than 0,
    // and the success sound is played.
    if (ImprimirPesagemCarcaca() != 1) {
        DBEdit2->clear();
        DBEdit4->clear();
        d->Q_Principal->append();
        // With a scale file or CheckBox2 ticked the operator continues at the weight field,
        // otherwise at the first choice.
        if (!d->arquivo_balanca.isEmpty() || CheckBox2->isChecked())
            Foca(DBEdit2);
        else
            Foca(DBLookupComboBox1);
    } else {
        if (Par("IMPRIME_ROMANEIO_FINAL") == 0) {
            ImprimirLinhasTicket(1);
            ImprimirLinhasTicket(2);
        }
        SomOK();
    }
    d->arquivoCarcacaGravada();
}

// ---------------------------------------------------------------------------------------
// "Totalizar Lote"

void TF_PesagemAbateDetalhe::SpeedButton4Click()
{
    {
        // The closing time comes from DataHoraServidor rather than from this station's clock. If
        // the update fails, the exception stops the method before totals, printing or the move to
        // the next lot.
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral(
            "update /*PRG# 7184*/ dravo_pec.lote_abate set data_fim = :data_fim where id_lote_abate = :id_lote_abate"));
        q.paramByName(QStringLiteral("data_fim")).setAsDateTime(rtl::fromDays(DataHoraServidor(NomeDataBase)));
        q.paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
        q.execSQL();
    }
    if (Editando())
        d->Q_Principal->cancel();
    // Totals and printing come before next() below, while the list still stands on the lot being
    // closed.
    d->Ticket.PegaTotal(Lote(QStringLiteral("Lote")));
    // The lot is closed already: a printing failure is shown and the lot still moves on.
    ui::guard([this] { ImprimirTotalizacaoLote(true); });
    if (ComPort->isOpen())
        ComPort->close();
    // Qt's abort() drops the connection at once instead of waiting for pending data as a normal
    // close would.
    if (ssClientBalanca->state() != QAbstractSocket::UnconnectedState)
        ssClientBalanca->abort();
    DBEdit2->clear();
    DBEdit4->clear();
    // The list moves on to the following lot and the weighing record is closed, so no further
    // carcass can be entered through the old one.
    Lista->Q_PesagemCarcaca->next();
    d->Q_Principal->close();
    if (Par("MODO_CLASSIFICACAO_FINAL") > 0) {
        for (QComboBox *c : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3, DBLookupComboBox5})
            c->setEnabled(false);
        if (DBLookupComboBoxEndereco->isVisible())
            DBLookupComboBoxEndereco->setEnabled(false);
    }
    AtualizaGrids();
    SpeedButton1->setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Summary panels and grid headers

void TF_PesagemAbateDetalhe::ConfigurarPaineisResumo()
{
    // A layout that cannot be applied leaves the panels as they are.
    try {
        auto *Panel2 = findChild<QWidget *>(QStringLiteral("Panel2"));
        if (Panel2) {
            const struct {
                const char *painel, *parametro;
            } paineis[] = {{"pnlTipificacao", "EXIBIR_RESUMO_ABATE_DESTINO"},
                           {"pnlClassificacao", "EXIBIR_RESUMO_ABATE_PESO"},
                           {"pnlEspecie", "EXIBIR_RESUMO_ABATE_ESPECIE"},
                           {"pnlSexo", "EXIBIR_RESUMO_ABATE_SEXO"},
                           {"pnlNomenclatura", "EXIBIR_RESUMO_ABATE_CLASSIF"}};
            // Only direct children count, so a panel of the same name nested deeper is not
            // touched. A panel that is missing is skipped, and a parameter other than 1 hides its
            // panel.
            for (const auto &p : paineis)
                if (auto *w = Panel2->findChild<QWidget *>(QLatin1String(p.painel), Qt::FindDirectChildrenOnly))
                    w->setVisible(Par(p.parametro) == 1);
            // Visibility as set here, whether or not the form is on screen yet.
            QWidget *preenche = nullptr;
            // Each match replaces the one before, so the last panel not hidden in child order is
            // the one that fills the free space. pnlResumoLote never takes that role.
            for (QObject *o : Panel2->children()) {
                auto *w = qobject_cast<QWidget *>(o);
                if (w && !w->isHidden() && w->objectName() != QLatin1String("pnlResumoLote"))
                    preenche = w;
            }
            if (auto *caixa = qobject_cast<QBoxLayout *>(Panel2->layout())) {
                // Spacers in the layout have a null widget. The extra test of preenche keeps them
                // from matching, and so being stretched, when every candidate panel is hidden.
                for (int i = 0; i < caixa->count(); ++i)
                    caixa->setStretch(i, caixa->itemAt(i)->widget() == preenche && preenche ? 1 : 0);
            }
            auto *pnlSexo = Panel2->findChild<QWidget *>(QStringLiteral("pnlSexo"), Qt::FindDirectChildrenOnly);
            // The width is fixed only when another panel fills the space; a fixed width on the
            // filling panel would keep it from growing.
            if (pnlSexo && !pnlSexo->isHidden() && pnlSexo != preenche)
                pnlSexo->setFixedWidth(370);
        }
    } catch (const std::exception &e) {
        qCWarning(lcPesagem) << "painéis de resumo não configurados:" << e.what();
    }
    // Outside the try, so the band headers are created even when the panels could not be arranged.
    AjustarCabecalhoGrade();
}

void TF_PesagemAbateDetalhe::AjustarCabecalhoGrade()
{
    // The labels are built at the first call only; later calls just move them. They sit in a plain
    // widget without a layout, which is why their geometry is set by hand at the end.
    if (!PanelCarcaca1) {
        auto *cabecalho = new QWidget(DBGridPrincipal->parentWidget());
        cabecalho->setObjectName(QStringLiteral("PanelCabecalhoGrade"));
        cabecalho->setFixedHeight(QFontMetrics(font()).height() + 6);
        PanelCarcaca1 = new QLabel(QStringLiteral("Carcaça #1"), cabecalho);
        PanelCarcaca1->setObjectName(QStringLiteral("PanelCarcaca1"));
        PanelCarcaca2 = new QLabel(QStringLiteral("Carcaça #2"), cabecalho);
        PanelCarcaca2->setObjectName(QStringLiteral("PanelCarcaca2"));
        for (QLabel *l : {PanelCarcaca1, PanelCarcaca2}) {
            l->setAlignment(Qt::AlignCenter);
            l->setFrameShape(QFrame::Panel);
        }
        // Inserting at the grid's own index puts the header directly before the grid in the box.
        if (auto *caixa = qobject_cast<QBoxLayout *>(DBGridPrincipal->parentWidget()->layout()))
            caixa->insertWidget(caixa->indexOf(DBGridPrincipal), cabecalho);
    }
    // Widths of the columns as shown, in their order on screen.
    QList<int> larguras;
    const QHeaderView *h = DBGridPrincipal->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // Columns can be moved, so the walk goes by screen position and translates to the logical
        // index, which is what the hidden test and the size need. Hidden columns are left out, so
        // positions in the list count shown columns only.
        const int logica = h->logicalIndex(v);
        if (!h->isSectionHidden(logica))
            larguras << h->sectionSize(logica);
    }
    auto soma = [&](int de, int ate) {
        int t = 0;
        // Both ends are included, and positions beyond the last shown column add nothing, so a
        // grid with fewer columns gives narrower headers and no out-of-range access.
        for (int i = de; i <= ate && i < larguras.size(); ++i)
            t += larguras.at(i);
        return t;
    };
    // Column 0 stays uncovered, columns 1 to 4 belong to the first carcass and 5 to 8 to the
    // second. With column 0 at 50 and the others at 80, the first label starts at 65 with width
    // 323, and the second starts at 390 with width 323.
    PanelCarcaca1->setGeometry(soma(0, 0) + 15, 0, soma(1, 4) + 3, PanelCarcaca1->parentWidget()->height());
    PanelCarcaca2->setGeometry(PanelCarcaca1->x() + PanelCarcaca1->width() + 2, 0, soma(5, 8) + 3,
                               PanelCarcaca2->parentWidget()->height());
}
