// The band saves of the weighing form: the band edits' focus and keys, and the save of each
// band.
//
// A band save runs its database writes in one write transaction: the carcass row (insert
// and update of band 1, or the completion update of band 2) and the scale log rows either
// all reach the database or none does. Labels, tickets, the weight sent back to the scale
// and the outside services wait until the commit, so no transaction stays open while the
// station waits on a device or the network. A failed save puts the carcass back on screen as
// it was before the save, so the operator can save the band again.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/Numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include <cmath>


namespace {

QString mensagemLoteCompleto() { return QStringLiteral("Pesagem não permitida! Todas as cabeças deste lote foram pesadas!"); }

} // namespace

// ---------------------------------------------------------------------------------------
// Band edits

// The row's band 1 is in the table as it stands (a reopened weighing, a reversed band 2):
// nothing is left to weigh or save for it.
bool TF_PesagemAbateDetalhe::BandaUmGravada() const
{
    if (!d->Q_Principal->active() || d->Q_Principal->state() != db::DataSetState::Edit)
        return false;
    const db::Field &p = d->Q_Principal->fieldByName(QStringLiteral("Peso"));
    const double guardado = db::Field::variantToFloat(p.oldValue());
    return guardado > 0 && p.asFloat() == guardado;
}

void TF_PesagemAbateDetalhe::DBEdit2Enter()
{
    // Automatic weighing goes on with the band still to weigh of the carcass on the hook.
    if (CheckBox2->isChecked() && BandaUmGravada() && !EspecieUnica() && C("Peso2").asFloat() == 0) {
        d->marcarPesoLido(1);
        Foca(DBEdit4);
        return;
    }
    if (PageControlBandas->isTabVisible(1))
        PageControlBandas->setCurrentIndex(0);
    if (d->Q_Principal->active() && !Editando() && !SpeedButton1->isEnabled())
        d->Q_Principal->append();
    AtualizaGrids();
    const int modo = int(Par("MODO_CLASSIFICACAO_FINAL"));
    if (!AguardarClassificacaoAntesAbate(modo))
        return;
    if (VerificarCarcacaForaSequencia(modo)) {
        if (d->Q_Especie->active() && !d->Q_Especie->isEmpty())
            d->PesoMinimo = d->Q_Especie->fieldByName(QStringLiteral("PESO_MINIMO")).asFloat();
        if (!d->arquivo_balanca.isEmpty()) {
            b_Liga->setEnabled(true);
            b_Liga->setChecked(true);
        }
    }
    if (d->parametroPeriferico.balancaComunicacao == QLatin1String("I"))
        ConfigurarPortasComunicacao();
}

void TF_PesagemAbateDetalhe::DBEdit4Enter()
{
    if (PageControlBandas->isTabVisible(1))
        PageControlBandas->setCurrentIndex(1);
    AplicarMesmaClassificacao();
    AtualizaGrids();
    if (d->Q_Especie->active() && !d->Q_Especie->isEmpty())
        d->PesoMinimo = d->Q_Especie->fieldByName(QStringLiteral("PESO_MINIMO")).asFloat();
    if (d->Q_Principal->active() && !CheckBox2->isChecked() && C("Peso").asFloat() == 0)
        Foca(DBEdit2);
    if (EspecieUnica())
        Foca(DBEdit2);
    if (d->parametroPeriferico.balancaComunicacao == QLatin1String("I"))
        ConfigurarPortasComunicacao();
}

void TF_PesagemAbateDetalhe::DBEdit2Exit()
{
    if (!d->Q_Principal->active())
        return;
    if (CheckBox2->isChecked() && Editando() && C("Peso").asFloat() > 0 && !BandaUmGravada()) {
        if (LoteCompletamentePesado())
            Foca(DBEdit2);
        else
            GravarPesoBanda1();
    }
    d->gerando_Estorno = false;
}

void TF_PesagemAbateDetalhe::DBEdit4Exit()
{
    if (!d->Q_Principal->active())
        return;
    if (CheckBox2->isChecked() && Editando()) {
        if (EspecieUnica() && C("Peso").asFloat() > 0) {
            if (!LoteCompletamentePesado())
                GravarPesoBanda2();
        } else if (C("Peso2").asFloat() > 0) {
            if (LoteCompletamentePesado())
                Foca(DBEdit4);
            else
                GravarPesoBanda2();
        }
    }
    d->gerando_Estorno = false;
    AbrirProximoRegistroAbate();
}

bool TF_PesagemAbateDetalhe::DBEdit2KeyDown(QKeyEvent *e)
{
    // Tab keeps moving the focus; the edit never takes a typed weight.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        return false;
    if (CheckBox2->isChecked())
        return true;
    if (!d->Q_Principal->active() || !Editando() || C("Peso").asFloat() <= 0)
        return false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !LoteCompletamentePesado()) {
        GravarPesoBanda1();
        if (EspecieUnica() && Editando() && C("Peso").asFloat() > 0) {
            GravarPesoBanda2();
            Foca(DBEdit2);
        }
        return true;
    }
    Foca(DBEdit2);
    return enter;
}

bool TF_PesagemAbateDetalhe::DBEdit4KeyDown(QKeyEvent *e)
{
    // Tab keeps moving the focus; the edit never takes a typed weight.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        return false;
    if (CheckBox2->isChecked())
        return true;
    if (!d->Q_Principal->active() || !Editando())
        return false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (EspecieUnica() && C("Peso").asFloat() > 0) {
        GravarPesoBanda2();
        return true;
    }
    if (enter && C("Peso2").asFloat() > 0 && !LoteCompletamentePesado()) {
        GravarPesoBanda2();
        // After a failed save the focus stays here, on the weight to save again.
        if (d->gravacao.ultimaGravacaoOk())
            Foca(DBEdit2);
        return true;
    }
    if (enter && C("Peso2").asFloat() == 0) {
        Foca(DBEdit2);
        return true;
    }
    return false;
}

bool TF_PesagemAbateDetalhe::LoteCompletamentePesado()
{
    if (RestantesLote() <= 0 && d->Q_Principal->active()) {
        AvisaLoteCompleto();
        return true;
    }
    return false;
}

// A weight refused because the lot is complete is not shown as weighed: a new carcass goes
// back to no weight, a stored one to its stored bands.
void TF_PesagemAbateDetalhe::AvisaLoteCompleto()
{
    if (Editando()) {
        if (d->Q_Principal->state() == db::DataSetState::Insert) {
            C("Peso").setAsFloat(0);
            C("Peso2").setAsFloat(0);
            d->definirPesosLidos(false, false);
        } else {
            for (const char *peso : {"Peso", "Peso2"})
                C(peso).setValue(C(peso).oldValue());
            d->definirPesoLido(2, false);
        }
        C("Total").setAsFloat(C("Peso").asFloat() + C("Peso2").asFloat());
    }
    d->entrada.limparLog();
    ui::Dialogs::message(ui::DialogType::Warning, QStringLiteral("Atenção"), mensagemLoteCompleto(), ui::Button::OK);
}

// Read inside the band-1 write transaction, so two stations at the lot's last head cannot
// both take it: a new carcass needs a head not yet started by any carcass of the lot.
void TF_PesagemAbateDetalhe::ExigeCabecaLivre()
{
    const CabecasLote c = LerCabecasLote(C("ID_CARCACA_PESAGEM").asFloat());
    if (c.cabecas - c.iniciadas - c.graxaria < 1)
        throw LoteCompleto(mensagemLoteCompleto());
}

bool TF_PesagemAbateDetalhe::ImprimeEtiquetaNaPesagem()
{
    return (Par("ETQ_ABATE_SEM_RASTREABILIDADE") == 1 ||
            (Par("LOCAL_IMP_ETQ_RASTREABILIDADE") == 1 && Par("MODO_CLASSIFICACAO_FINAL") == 0)) &&
           Par("UTILIZA_ETIQUETAS_SIMULTANEAS") == 0 && !d->gerando_Estorno;
}

bool TF_PesagemAbateDetalhe::ImprimirEtiquetaRastreadaSimultanea()
{
    return Par("LOCAL_IMP_ETQ_RASTREABILIDADE") == 1 && Par("MODO_CLASSIFICACAO_FINAL") == 0 &&
           Par("UTILIZA_ETIQUETAS_SIMULTANEAS") == 1;
}

// ---------------------------------------------------------------------------------------
// Band saves

void TF_PesagemAbateDetalhe::LeituraDePesoMinimo(double w, const QString &mensagem)
{
    if (w > d->PesoMinimo)
        return;
    if (DBLookupComboBox1->isEnabled())
        Foca(DBLookupComboBox1);
    throw db::DbError(mensagem);
}

// Read inside the band's write transaction: a lot closed by another station or the lot list
// takes no more weights (its close-time integration has already gone out).
void TF_PesagemAbateDetalhe::ExigeLoteAberto()
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT NUMERO_LOTE, DATA_ENCERRAMENTO, DATA_INICIO_ENCERRAMENTO FROM DRAVO_PEC.LOTE_ABATE "
                            " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(C("ID_LOTE_ABATE").value());
    q.open();
    if (q.isEmpty())
        return;
    const QString lote = q.fieldByName(QStringLiteral("NUMERO_LOTE")).asString();
    const QString depois = QStringLiteral(" e não recebe mais pesos: a pesagem não foi gravada. "
                                          "Retire a carcaça da balança e selecione outro lote.");
    if (!q.fieldByName(QStringLiteral("DATA_ENCERRAMENTO")).isNull())
        throw db::DbError(QStringLiteral("O lote %1 foi encerrado").arg(lote) + depois);
    // The close was confirmed and is sending the lot to the outside services.
    if (!q.fieldByName(QStringLiteral("DATA_INICIO_ENCERRAMENTO")).isNull())
        throw db::DbError(QStringLiteral("O lote %1 está sendo encerrado").arg(lote) + depois);
}

void TF_PesagemAbateDetalhe::GravarBanda(int banda, const std::function<void()> &antes,
                                         const std::function<void()> &gravar, const std::function<void()> &depois)
{
    // A focus change inside a save (a message, a moved focus) must not start another save.
    if (!d->gravacao.iniciar())
        return;
    struct Fim {
        TGravacaoBanda &g;
        ~Fim() { g.encerrar(); }
    } fim{d->gravacao};
    QPointer<QWidget> focoAntes = QApplication::focusWidget();
    db::Database &base = db::Database::byName(d->Q_Principal->databaseName());
    GravacaoBanda g;
    g.banda = banda;
    struct Instantaneo {
        QStringList nomes;
        QVariantList valores;
        double id = 0;
        double ultimo = 0;
        bool leu1 = false, leu2 = false;
    } foto;
    auto restaura = [&] {
        // The carcass goes back on screen as it was before the save: the row as it is in the
        // table now, with the pending values of the band on top.
        const QSignalBlocker calado(DBEdit2);
        db::Query existe(NomeDataBase);
        existe.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"));
        existe.paramByName(QStringLiteral("ID")).setAsFloat(foto.id);
        existe.open();
        AbrirPrincipal();
        bool achou = false;
        if (existe.field(0).asFloat() > 0) {
            const int col = C("ID_CARCACA_PESAGEM").index();
            for (int r = 0; r < d->Q_Principal->recordCount() && !achou; ++r) {
                if (db::Field::variantToFloat(d->Q_Principal->rowValue(r, col)) == foto.id) {
                    d->Q_Principal->setRecNo(r + 1);
                    achou = true;
                }
            }
        }
        if (achou) {
            d->Q_Principal->edit();
        } else {
            d->gravacao.restaurar([this] { d->Q_Principal->append(); });
        }
        for (int i = 0; i < foto.nomes.size(); ++i)
            d->Q_Principal->fieldByName(foto.nomes.at(i)).setValue(foto.valores.at(i));
        DefinirUltimoNumeroCarcaca(foto.ultimo);
        d->definirPesosLidos(foto.leu1, foto.leu2);
    };
    try {
        antes();
        foto.nomes = d->Q_Principal->fieldNames();
        for (const QString &n : foto.nomes)
            foto.valores << d->Q_Principal->fieldByName(n).value();
        foto.id = C("ID_CARCACA_PESAGEM").asFloat();
        foto.ultimo = d->UltimoNumeroCarcaca;
        foto.leu1 = d->leu_peso1;
        foto.leu2 = d->leu_peso2;
        for (int tentativa = 1;; ++tentativa) {
            d->gravacao.abrirTransacao(g);
            try {
                base.startTransaction();
                ExigeLoteAberto();
                gravar();
                base.commit();
                d->gravacao.fecharTransacao();
                break;
            } catch (const ConflitoNumeroCarcaca &) {
                d->gravacao.fecharTransacao();
                if (base.inTransaction())
                    base.rollback();
                if (tentativa == 3)
                    throw;
                qCWarning(lcPesagem) << "número de carcaça já usado por outra estação; numerando de novo";
                restaura();
            }
        }
    } catch (const LoteCompleto &) {
        // Another station took the lot's last head: nothing of this carcass is stored.
        d->gravacao.fecharTransacao();
        if (base.inTransaction())
            base.rollback();
        d->integracaoEcotrece = 0;
        d->ImprimindoEtiquetaPrimeirabanda = false;
        // An id taken in the transaction went back with it.
        if (foto.id == 0)
            C("ID_CARCACA_PESAGEM").clear();
        AvisaLoteCompleto();
        Foca(DBEdit2);
        LiberaLeituraBalanca();
        return;
    } catch (const std::exception &e) {
        const bool gravando = d->gravacao.transacaoAberta() || base.inTransaction();
        d->gravacao.fecharTransacao();
        if (base.inTransaction())
            base.rollback();
        d->integracaoEcotrece = 0;
        d->ImprimindoEtiquetaPrimeirabanda = false;
        if (gravando && !foto.nomes.isEmpty())
            ui::guard(restaura);
        d->entrada.pausarLeitura();
        Foca(CbImpressora1);
        ui::Dialogs::messageDlg((banda == 1 ? QStringLiteral("Atenção! Problemas ao registrar o primeiro peso desta carcaça!\r")
                                            : QStringLiteral("Atenção! Problemas ao registrar o segundo peso desta carcaça!\r")) +
                                    QString::fromUtf8(e.what()),
                                ui::DialogType::Error, ui::Button::OK);
        B_Estornar->setEnabled(false);
        B_Graxaria->setEnabled(false);
        SpeedButton1->setEnabled(true);
        d->reabreAposFalha = true;
        if (CheckBox2->isChecked() && (banda == 1 || !EspecieUnica())) {
            // Automatic weighing goes on at the band's edit, which takes the scale's reading
            // again (the weight of the failed save stays on screen until then; frames that came
            // during the box were stale and are dropped). A database that could not take the
            // save now may later: the carcass still on the hook is saved from the next stable
            // frame. A refusal (a closed lot, a weight below the minimum) would only repeat:
            // the band waits for a new weighing, once the scale has been empty.
            d->definirPesoLido(banda, false);
            if (dynamic_cast<const db::DbIndisponivel *>(&e))
                d->entrada.abrirNovaPesagem();
            else
                d->entrada.fecharNovaPesagem();
            Foca(banda == 1 ? DBEdit2 : DBEdit4);
        } else if (focoAntes && focoAntes != QApplication::focusWidget() && !CbImpressora1->hasFocus()) {
            // The weight stays on screen, and the focus where the save started: the operator
            // saves the band again from its edit.
            Foca(focoAntes);
        }
        // A failed save never stops the station: the scale is read again.
        RetomaFoco();
        LiberaLeituraBalanca();
        return;
    }
    // Committed: what waits on devices and the network. Each failure is shown; the band stays.
    qCInfo(lcPesagem).noquote() << "banda" << banda << "gravada: carcaça" << C("ID_CARCACA_PESAGEM").asString() << "peso"
                                << C(banda == 1 ? "Peso" : "Peso2").asString();
    if (d->reabreAposFalha) {
        // As "&Abrir Pesagem" leaves it: the next carcass's row is appended when band 1 is entered.
        d->reabreAposFalha = false;
        SpeedButton1->setEnabled(false);
        B_Estornar->setEnabled(true);
        B_Graxaria->setEnabled(true);
    }
    d->gravacao.concluir(g);
    if (g.gridsPendentes)
        ui::guard([this] { RecarregaGrids(); });
    if (!g.avisoCamara.isEmpty()) {
        ui::Dialogs::messageDlg(g.avisoCamara, ui::DialogType::Error, ui::Button::OK);
        ui::guard([this] { MoverEnderecosCamaraEsgotada(); });
    }
    ui::guard(depois);
}

void TF_PesagemAbateDetalhe::GravarPesoBanda1()
{
    if (RecusaPesoSemBalanca(C("Peso").asFloat()))
        return;
    d->entrada.pausarLeitura();
    const double w = C("Peso").asFloat();
    double r = C("Rastreabilidade").asFloat();
    double id = C("ID_CARCACA_PESAGEM").asFloat();
    d->ImprimindoEtiquetaPrimeirabanda = false;
    const bool arquivo = !d->arquivo_balanca.isEmpty();
    const bool enviaBalanca = Par("GRAVA_DADOS_PORTA") == 1;
    bool classifica = false;
    bool ticket = false; // the ticket line prints after the commit, with the stored carcass
    const QString minimo = QStringLiteral("Peso miníno inválido para está espécie!");
    GravarBanda(
        1,
        [&] {
            if (w != 0) {
                b_Liga->setEnabled(false);
                C("Espécie").setAsString(DBLookupComboBox1->currentText());
                // The query lists the waiting records of every lot of the day: only this lot's
                // is this carcass's animal.
                if (d->Q_ProxRegistroAbate && d->Q_ProxRegistroAbate->active()) {
                    db::Query &prox = *d->Q_ProxRegistroAbate;
                    const int colLote = prox.fieldByName(QStringLiteral("id_lote_abate")).index();
                    const int colSeq = prox.fieldByName(QStringLiteral("sequencia_abate")).index();
                    for (int i = 0; i < prox.recordCount(); ++i) {
                        if (db::Field::variantToFloat(prox.rowValue(i, colLote)) == C("ID_LOTE_ABATE").asFloat()) {
                            r = std::trunc(db::Field::variantToFloat(prox.rowValue(i, colSeq)));
                            C("Rastreabilidade").setAsFloat(r);
                            break;
                        }
                    }
                }
                BuscarTipificacaoRedsoft(1);
                if (arquivo) {
                    if (w > 0) {
                        LeituraDePesoMinimo(w, minimo);
                        d->peso = 1;
                        d->Ticket.AvancaPar();
                        ticket = d->layout_pesagem == QLatin1String("LAYOUT_F") || LinhasTicketNaPesagem();
                        if (ComPort->isOpen() && enviaBalanca)
                            EnviaDados();
                        classifica = true;
                    }
                } else {
                    ExigeBalancaAtiva();
                    if (!d->leu_peso1)
                        LeituraDePesoMinimo(d->PesoMinimo, minimo);
                    LeituraDePesoMinimo(w, minimo);
                    d->peso = 1;
                    d->Ticket.AvancaPar();
                    if (d->layout_pesagem != QLatin1String("LAYOUT_F")) {
                        ticket = LinhasTicketNaPesagem();
                        classifica = true;
                    } else {
                        ticket = true;
                    }
                }
            } else if (arquivo && b_Liga->isChecked()) {
                Foca(DBEdit2);
            } else if (EspecieUnica()) {
                Foca(DBLookupComboBox1);
            }
        },
        [&] {
            ExigeIdCarcaca();
            id = C("ID_CARCACA_PESAGEM").asFloat();
            if (w != 0)
                ExigeCabecaLivre();
            if (w != 0 && VincularRegistroAbate())
                LeituraDePesoMinimo(w, minimo);
            if (ticket)
                DepoisDeGravar([this] { ImprimirLinhasTicket(1); });
            if (classifica)
                ClassificarPesoCarcaca();
            if (d->permite_peso == 1) {
                AtualizaIndicadorFator();
                if (!d->gerando_Estorno)
                    AvancarTotais();
            }
            d->gerando_Estorno = false;
            if (Editando()) {
                d->integracaoEcotrece = 1;
                try {
                    d->Q_Principal->post();
                    GravaPendentes();
                    d->Q_Principal->edit();
                } catch (...) {
                    d->integracaoEcotrece = 0;
                    throw;
                }
                d->integracaoEcotrece = 0;
            }
            GravarLogBalanca(d->entrada.logBalanca(), id, 1);
            // The outside services hear the animal the carcass is linked to, as ECOTRACE's
            // weight record reads it.
            if (const double sequencia = SequenciaAbateVinculada(id); sequencia > 0) {
                r = sequencia;
                C("Rastreabilidade").setAsFloat(r);
            }
        },
        [&] {
            SomOK();
            if (w != 0 && !arquivo && ComPort->isOpen() && enviaBalanca)
                EnviaDados();
            EnviarPesoServicos(1, w, r, id);
            RetomaLeituraBalanca();
        });
}

// A box the save showed (the error form of a printer that failed is a window of its own) may
// leave another window active and no control with the focus: the band edits take the scale's
// weights only with the focus, so the form takes it back.
void TF_PesagemAbateDetalhe::RetomaFoco()
{
    if (!isVisible() || (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this))
        return;
    if (!isActiveWindow())
        activateWindow();
    const QWidget *atual = QApplication::focusWidget();
    if ((!atual || atual->window() != window()) && focusWidget())
        focusWidget()->setFocus(Qt::OtherFocusReason);
}

// The end of a saved band: the scale strings are done with and the scale is read again.
void TF_PesagemAbateDetalhe::RetomaLeituraBalanca()
{
    RetomaFoco();
    if (CheckBox2->isChecked())
        Espera(300);
    d->entrada.limparLog();
    LiberaLeituraBalanca();
    if (CheckBox2->isChecked())
        d->entrada.ignorarQuadros();
}

void TF_PesagemAbateDetalhe::ClassificarPesoCarcaca()
{
    C("Peso2").setAsFloat(0);
    C("Total").setAsFloat(C("Peso").asFloat() + C("Peso2").asFloat());
    ClassificaTotal(true);
    d->ImprimindoEtiquetaPrimeirabanda = true;
    try {
        d->Q_Principal->post();
    } catch (...) {
        d->ImprimindoEtiquetaPrimeirabanda = false;
        throw;
    }
    d->Q_Principal->edit();
    d->Q_Parametro->close();
    d->Q_Parametro->open();
    if (ImprimeEtiquetaNaPesagem() && (ParS("QUANDO_IMP_ETQ_CARCACA_ABATE") == QLatin1String("C") || EspecieUnica()) &&
        !d->gerando_Estorno) {
        const double id = C("ID_CARCACA_PESAGEM").asFloat();
        DepoisDeGravar([this, id] { ImprimirEtiquetaCarcaca(id, 1); });
    }
    d->ImprimindoEtiquetaPrimeirabanda = false;
}

void TF_PesagemAbateDetalhe::GravarPesoBanda2()
{
    if (!Editando() && !d->Q_Principal->active())
        return;
    if (C("Peso2").asFloat() == 0 && !EspecieUnica())
        return;
    if (RecusaPesoSemBalanca(C("Peso2").asFloat()))
        return;
    d->entrada.pausarLeitura();
    const double w2 = C("Peso2").asFloat();
    const double id = C("ID_CARCACA_PESAGEM").asFloat();
    const double r = C("Rastreabilidade").asFloat();
    const bool arquivo = !d->arquivo_balanca.isEmpty();
    const bool enviaBalanca = Par("GRAVA_DADOS_PORTA") == 1;
    bool envia = false;
    // Taken before the completion post, which may append the next carcass's row.
    QByteArray quadroBalanca;
    GravarBanda(
        2,
        [&] {
            BuscarTipificacaoRedsoft(2);
            if (PageControlBandas->isTabVisible(1) && C("Peso2").asFloat() > 0)
                AplicarMesmaClassificacao();
            if (d->Q_Especie->active() && !d->Q_Especie->isEmpty())
                d->PesoMinimo = d->Q_Especie->fieldByName(QStringLiteral("PESO_MINIMO")).asFloat();
            if (!Editando())
                d->Q_Principal->edit();
            C("PESAGEM_UNICA").setAsString(especiePesagem());
            auto classifica = [&] {
                ClassificaTotal(false);
                d->peso = 2;
            };
            if (!EspecieUnica()) {
                if (arquivo) {
                    if (C("Peso2").asFloat() > 0) {
                        LeituraDePesoMinimo(C("Peso2").asFloat(), QStringLiteral("Peso miníno inválido para está espécie!"));
                        C("Total").setAsFloat(C("Peso").asFloat() + C("Peso2").asFloat());
                        classifica();
                    }
                } else {
                    const QString msg = QStringLiteral("Peso mínino inválido para esta espécie!");
                    ExigeBalancaAtiva();
                    if (!d->leu_peso2)
                        LeituraDePesoMinimo(d->PesoMinimo, msg);
                    LeituraDePesoMinimo(C("Peso2").asFloat(), msg);
                    C("Total").setAsFloat(C("Peso").asFloat() + C("Peso2").asFloat());
                    classifica();
                    envia = true;
                }
            } else {
                C("Peso2").setAsFloat(0);
                C("Total").setAsFloat(C("Peso").asFloat());
                classifica();
                envia = true;
            }
        },
        [&] {
            if (envia && enviaBalanca)
                quadroBalanca = QuadroDadosBalanca();
            // The completion post.
            B_GravaClick();
            if (EspecieUnica()) {
                if (d->arquivo_balanca.isEmpty() && !CheckBox2->isChecked() && DBLookupComboBox1->isEnabled())
                    Foca(DBLookupComboBox1);
                else
                    Foca(DBEdit2);
            }
            const bool linha = d->Q_Principal->active() && !d->Q_Principal->isEmpty();
            d->definirPesosLidos(linha && C("Peso").asFloat() > 0, linha && C("Peso2").asFloat() > 0);
            d->gerando_Estorno = false;
            GravarLogBalanca(d->entrada.logBalanca(), id, 2);
        },
        [&] {
            if (!quadroBalanca.isEmpty())
                EnviaDados(quadroBalanca);
            SomOK();
            // A failed print is shown; the scale is read again all the same.
            if (!ImprimeEtiquetaNaPesagem() && ImprimirEtiquetaRastreadaSimultanea())
                ui::guard([this] { imprimirEtiquetaClassificacaoFinal(d->Ticket.ultima_cabeca); });
            RetomaLeituraBalanca();
            EnviarPesoServicos(2, w2, r, id);
            LiberarMemoriaProcesso();
        });
}
