// Reading and identifying a badge at the classification form: the serial and keyboard readers,
// the record of the badge, the lists that follow it and the choice codes.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_Gravacao.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_DRAVO7.h"
#include "U_EnderecoCamara.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"

#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/Numbers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// The lists just moved are painted; the operator's input is not let in: it waits for the
// identification to end.
void MostraSemEntrada()
{
    // The flag excludes only keyboard and mouse events, which Qt keeps queued for a later event
    // loop pass. Timers and other notifications still run in here, so a slot can be entered in the
    // middle of an identification.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Closes the reader's port, lets the dialog edit that same port's settings in place, then opens it
// again. The dialog's outcome is not examined, so the reopen follows whether or not anything was
// changed. A standard exception from any of these steps is logged and does not leave the slot.
void TF_ClassificacaoFinal::B_PortaClick()
{
    // AjustaModoLeitura turns the button on for a serial reader outside manual mode and off
    // otherwise; this test applies the same rule to calls that do not come from a press on the
    // button.
    if (!B_Porta->isEnabled())
        return;
    // The settings chosen are the port's own; closing the form keeps them in PORT.INI.
    try {
        ComPortLeitor->close();
        DialogoConfiguracaoPortaLeitor(this, ComPortLeitor->settings);
        if (DataPacketLeitor->port() != ComPortLeitor)
            DataPacketLeitor->setPort(ComPortLeitor); // the port was missing at start-up
        ComPortLeitor->open();
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "porta do leitor não aberta após a configuração:" << e.what();
    }
}

// Opens a port only when the reader type is "S"; other types go straight to the mode setup.
// AjustaModoLeitura runs last in every case, even after a failed open, so the badge field always
// ends up matching the configured type.
void TF_ClassificacaoFinal::ConfiguraLeitor()
{
    if (d->parametroPeriferico.TipoLeitor == QStringLiteral("S")) {
        d->leitorSerial = ConfiguraPortaLeitor(ComPortLeitor, DataPacketLeitor, d->parametroPeriferico);
        // Applied after the port setup, so a stop string already present is kept and only an empty
        // one becomes a carriage return.
        if (DataPacketLeitor->stopString.isEmpty())
            DataPacketLeitor->stopString = QStringLiteral("\r");
        if (d->leitorSerial)
            qCInfo(lcClassificacao).noquote() << "leitor serial aberto:" << d->parametroPeriferico.PortaComunicacaoLeitor;
        else {
            // The message names the port that was meant: the station's parameter when it is filled
            // in, otherwise the one in the component's own settings. The device name in brackets
            // shows what that name maps to on this machine.
            const QString porta = d->parametroPeriferico.Parametrizado ? d->parametroPeriferico.PortaComunicacaoLeitor
                                                                       : ComPortLeitor->settings.port;
            StatusLeitor(QStringLiteral("Leitor serial na porta \"%1\" (%2) não foi aberto.").arg(porta, io::serialDevice(porta)));
        }
    }
    AjustaModoLeitura();
}

// The reader's port went away (cable pulled, adapter replugged): said on the form and tried
// again until it opens; reading resumes by itself.
void TF_ClassificacaoFinal::PerdaLeitor(const QString &motivo)
{
    StatusLeitor(motivo + QStringLiteral(" Leitor sem comunicação: os crachás não são lidos até a porta voltar; "
                                         "nova tentativa a cada 2 segundos."));
    // The interval belongs to the timer and is not set here; the text above promises 2 seconds, so
    // the two must change together.
    TimerReconexaoLeitor->start();
}

// One retry. The timer keeps running after a missing port or a failed open, so each outcome except
// an open port simply leads to the next attempt.
void TF_ClassificacaoFinal::ReconectaLeitor()
{
    if (ComPortLeitor->isOpen()) {
        TimerReconexaoLeitor->stop();
        return;
    }
    // An absent port is left without a log line, otherwise an unplugged cable would add a warning
    // at each attempt. Only a port that exists but refuses to open is logged.
    if (!PortaExiste(ComPortLeitor->settings.port))
        return;
    try {
        ComPortLeitor->open(); // "opened" clears the status and stops the retries
        qCInfo(lcClassificacao).noquote() << "leitor serial reaberto:" << ComPortLeitor->settings.port;
    } catch (const io::PortError &e) {
        qCWarning(lcClassificacao).noquote() << e.message();
    }
}

// An empty text hides the label only when there are no mapping problems to add to it.
void TF_ClassificacaoFinal::StatusLeitor(const QString &texto)
{
    // Lines of the ports file the station ignores stay said while the form is open.
    const QString status = io::withMappingProblems(texto);
    lblStatusLeitor->setText(status);
    lblStatusLeitor->setVisible(!status.isEmpty());
}

// Sets the common state first, then settles on the first case that applies: a terminal without a
// serial port, manual typing, a keyboard-type reader, a serial reader. The port button starts
// disabled and only the last case enables it, so a new case must return before that point.
void TF_ClassificacaoFinal::AjustaModoLeitura()
{
    chkManual->setEnabled(true);
    QFont f = EditCracha->font();
    f.setPointSize(35);
    EditCracha->setFont(f);
    EditCracha->setStyleSheet(QString());
    B_Porta->setEnabled(false);
    // The notice is written into the badge field itself, in 20 points instead of 35. Ticking
    // chkManual makes this test fail, and the next branch then clears the notice.
    if (d->parametroPeriferico.TerminalSemPortaSerial == 1 && !chkManual->isChecked()) {
        f.setPointSize(20);
        EditCracha->setFont(f);
        EditCracha->setStyleSheet(QStringLiteral("background-color: palette(button); color: red;"));
        EditCracha->setFixedHeight(62);
        EditCracha->setReadOnly(false);
        EditCracha->setText(QStringLiteral("Terminal sem porta Serial. Permitido apenas Leitura Manual."));
        return;
    }
    if (chkManual->isChecked()) {
        EditCracha->setReadOnly(false);
        EditCracha->clear();
        return;
    }
    EditCracha->setStyleSheet(QStringLiteral("background-color: palette(button);"));
    EditCracha->clear();
    // Readers of other types enter their digits through the field, so it must be writable and hold
    // the focus.
    if (d->parametroPeriferico.TipoLeitor != QStringLiteral("S")) {
        EditCracha->setReadOnly(false);
        EditCracha->setFocus();
        return;
    }
    // Serial codes arrive by DataPacketLeitorPacket, so typing is blocked. The focus is still
    // required: TrataPacoteLeitor looks up a badge only while EditCracha has it.
    EditCracha->setReadOnly(true);
    EditCracha->setFocus();
    B_Porta->setEnabled(true);
}

// Answers from two parameters and also sets the caption to match. With
// INFORMA_GENERO_PRIMEIRO_PONTO at 0 the answer is false; at 1 it follows whether
// CONFIRMAR_GENERO_CLAS_FINAL is nonzero; at another value, such as 2, it is true whatever the
// second says.
bool TF_ClassificacaoFinal::InformaGenero()
{
    const int informa = ParametroInt("INFORMA_GENERO_PRIMEIRO_PONTO");
    if (informa == 0 || (informa == 1 && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)) {
        lblGenero->setText(QStringLiteral("Gênero"));
        return false;
    }
    lblGenero->setText(QStringLiteral("<F5> Gênero"));
    return true;
}

// The list is closed before its parameters change, so the new filter takes effect on open.
// vAtualizarScroll is down only during the reopening; a locate made by the caller afterwards runs
// with it up again.
void TF_ClassificacaoFinal::AbreEspecie(const QVariant &idLote, int confirmarGenero, const QString &sexo)
{
    d->vAtualizarScroll = false;
    cds_Especie->close();
    cds_Especie->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    cds_Especie->paramByName(QStringLiteral("CONFIRMAR_GENERO_CLAS_FINAL")).setAsInteger(confirmarGenero);
    cds_Especie->paramByName(QStringLiteral("SEXO")).setAsString(sexo);
    cds_Especie->open();
    d->vAtualizarScroll = true;
}

void TF_ClassificacaoFinal::AbreIdade(const QVariant &idEspecie)
{
    cds_Idade->close();
    cds_Idade->paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(idEspecie);
    cds_Idade->open();
}

// These lists take no parameters here, so reopening just refreshes them. The row each one stood on
// is not restored.
void TF_ClassificacaoFinal::AbreListasFixas()
{
    for (db::Query *q : {cds_Qualidade, cds_Tipificacao, cds_TipificacaoCarcaca}) {
        q->close();
        q->open();
    }
}

void TF_ClassificacaoFinal::AbreEndereco()
{
    if (EnderecoVisivel())
        classificacao::AbreListaEnderecos(*this);
}

// Narrows the species list to the record's lot and sex, then moves to its species. It reads the
// current row of cds_Registro, so it is called only after the record is known to exist. When
// InformaGenero is true the list is left alone.
void TF_ClassificacaoFinal::FiltraEspecieRegistro()
{
    if (InformaGenero())
        return;
    AbreEspecie(cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(),
                ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL"), cds_Registro->fieldByName(QStringLiteral("SEXO")).asString());
    cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value()});
    MostraSemEntrada();
}

// Loads the badge's record and prepares what depends on it; false means no such record. d->vBanda
// must already hold the badge's band, since it is a query parameter. The record is left in browse
// state: callers call edit() once they accept the badge.
bool TF_ClassificacaoFinal::AbreRegistro(const QString &cracha)
{
    cds_Registro->close();
    cds_Registro->setSql(Q_Registro->sql());
    cds_Registro->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    cds_Registro->paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
    cds_Registro->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    cds_Registro->paramByName(QStringLiteral("BANDA")).setAsString(d->vBanda);
    cds_Registro->open();
    ReabreOcorrenciasEscolhidas();
    const QString chave = QStringLiteral("ID_REGISTRO_ABATE");
    SetFlagKey(*cds_Registro, {chave});
    // Only the save's columns are written; the rest of the record (the lot, the badge, the
    // joined rows) is read only.
    const QStringList gravadas = classificacao::ColunasGravadasRegistro(ParametroInt("INFORMAR_IDADE_CLASSIF_FINAL") == 1);
    QStringList fora;
    for (int i = 0; i < cds_Registro->fieldCount(); ++i) {
        const QString nome = cds_Registro->field(i).fieldName();
        // The key is left out of the list so that clearing flags does not undo SetFlagKey. Names
        // are compared without regard to case, so "id_idade" matches "ID_IDADE".
        if (nome.compare(chave, Qt::CaseInsensitive) != 0 && !gravadas.contains(nome, Qt::CaseInsensitive))
            fora << nome;
    }
    SetFlagField(*cds_Registro, fora, 0);
    // Runs before the empty test, so an unknown badge blanks the labels instead of leaving the
    // previous carcass on screen.
    MostraRegistro();
    if (cds_Registro->isEmpty())
        return false;
    FiltraEspecieRegistro();
    // With both parameters at 1, FiltraEspecieRegistro has returned without opening the species
    // list, so it is opened here, followed by the ages of the record's species.
    if (ParametroInt("INFORMA_GENERO_PRIMEIRO_PONTO") == 1 && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 1) {
        AbreEspecie(cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(), 1,
                    cds_Registro->fieldByName(QStringLiteral("SEXO")).asString());
        cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value()});
        AbreIdade(cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value());
    }
    PreencheQualidadeAutomatica();
    return true;
}

void TF_ClassificacaoFinal::MostraRegistro()
{
    const bool vazio = !cds_Registro->active() || cds_Registro->isEmpty();
    auto mostra = [&](QLabel *l, const char *campo) {
        l->setText(vazio ? QString() : cds_Registro->fieldByName(QLatin1String(campo)).asString());
    };
    mostra(lblSequenciaLote, "SEQUENCIA");
    mostra(lblNumeroLote, "NUMERO_LOTE");
    mostra(lblSequenciaAbate, "SEQUENCIA_ABATE");
}

// Mode 1 moves the quality list to the grade stored in the record; mode 2 queries it by sequence,
// band and slaughter date; other values do nothing.
void TF_ClassificacaoFinal::PreencheQualidadeAutomatica()
{
    const int modo = ParametroInt("UTILIZA_CLASS_AUTO_CARCACA");
    if (modo == 1) {
        // A locate needs an open list, and this can run before the lists have been opened.
        if (!cds_Qualidade->active())
            AbreListasFixas();
        auto move = [this](const char *campo) {
            cds_Qualidade->locate(QStringLiteral("ID_QUALIDADE_CARCACA"),
                                  {cds_Registro->fieldByName(QLatin1String(campo)).value()});
            MostraSemEntrada();
        };
        // The automatic classification's id only tells whether one exists; the grade comes from a
        // separate column. Bands A and AB use ID_QUALIDADE, band B uses ID_QUALIDADE_B.
        if (!classificacao::vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).value()) &&
            (d->vBanda == QStringLiteral("A") || d->vBanda == QStringLiteral("AB")))
            move("ID_QUALIDADE");
        if (!classificacao::vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).value()) &&
            d->vBanda == QStringLiteral("B"))
            move("ID_QUALIDADE_B");
    } else if (modo == 2) {
        const int numeroBanda = d->vBanda == QStringLiteral("A") ? 1 : 2;
        const QString t = EditCracha->text().trimmed();
        // Outside MetodoC the sequence is the first four characters: "012345678901" gives "0123".
        d->vSequencia = MetodoC() ? t : t.left(4);
        ConsultaQualidadeAutomatica(d->vSequencia, numeroBanda, DataAbate());
        MostraSemEntrada();
    }
}

// The packet is captured by value because a held-back call may run after this slot has returned
// and its argument is gone.
void TF_ClassificacaoFinal::DataPacketLeitorPacket(const QString &pacote)
{
    if (!RetemEntrada([this, pacote] { TrataPacoteLeitor(pacote); }))
        TrataPacoteLeitor(pacote);
}

// Sorts a serial packet by content and focus: a code not starting with a digit is a command, one
// read while the badge field has the focus is looked up as a badge, and a six-character code is a
// choice.
void TF_ClassificacaoFinal::TrataPacoteLeitor(const QString &pacote)
{
    const TrabalhoClassificacao trabalho(*this);
    const QString codigo = classificacao::FiltraCodigoSerial(pacote);
    if (codigo.isEmpty())
        return;
    if (!codigo.at(0).isDigit()) {
        // The command receives the packet as it arrived, in upper case, not the filtered code used
        // for the tests.
        ExecutaComandoCodigoBarras(pacote.toUpper());
        return;
    }
    const classificacao::Cracha lido = LeCracha(codigo);
    if (lido.codigo.isEmpty())
        return;
    if (focusWidget() == EditCracha) {
        EditCracha->setText(codigo);
        // Set before the lookup, which passes the band to the query.
        d->vBanda = lido.banda;
        // The record is looked up before the day is judged, as the reader always did.
        const bool achou = AbreRegistro(lido.codigo);
        // Both date errors return before edit(), so the record may be on screen but is not opened
        // for changes.
        if (lido.erro == classificacao::ErroCracha::DataInvalida) {
            ExibeMensagem(QStringLiteral("Data inválida"), 18);
            return;
        }
        if (lido.erro == classificacao::ErroCracha::DataDeOutroDia) {
            MensagemAutoFechar(QStringLiteral("Data da Etiqueta Inválida: ") + lido.dataTexto);
            return;
        }
        if (!achou) {
            MensagemAutoFechar(classificacao::kCrachaInexistente);
            EditCracha->setFocus();
            return;
        }
        cds_Registro->edit();
        // Without automatic printing the record stays in edit and the operator continues at the
        // species field.
        if (!CheckBoxEtiqueta->isChecked()) {
            DBEditEspecie->setFocus();
            return;
        }
        // When the gender has to be confirmed, the record waits in edit instead of being saved at
        // once.
        if (ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            B_GravaClick();
    }
    if (codigo.size() == 6)
        AplicaCodigoEscolha(codigo);
}

// The first character picks the field, the second is ignored and the last four are the id.
// "200015" looks up ID_TIPIFICACAO_GADO 15 and puts its description in DBEditTipificacao. A
// leading 9 saves and does not use the id; other leading characters do nothing.
void TF_ClassificacaoFinal::AplicaCodigoEscolha(const QString &codigo)
{
    if (codigo.size() != 6)
        return;
    const QChar tipo = codigo.at(0);
    const QString id = codigo.mid(2, 4);
    auto busca = [&id](const QString &tabela, const QString &chave) {
        return BuscaValor(tabela, QStringLiteral("DESCRICAO"), chave, QString(), rtl::StrToInt(id)).toString();
    };
    if (tipo == QLatin1Char('1'))
        DBEditEspecie->setText(busca(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO")));
    else if (tipo == QLatin1Char('2'))
        DBEditTipificacao->setText(busca(QStringLiteral("DRAVO_PEC.TIPIFICACAO_GADO"), QStringLiteral("ID_TIPIFICACAO_GADO")));
    else if (tipo == QLatin1Char('3'))
        DBEditQualidade->setText(busca(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA")));
    else if (tipo == QLatin1Char('4'))
        DBEditTipificacaoCarcaca->setText(
            busca(QStringLiteral("DRAVO_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA")));
    else if (tipo == QLatin1Char('9'))
        B_GravaClick();
}

// Acts only for a non-serial reader outside manual mode, and stops its own timer, so it fires once
// per start. The field is emptied only when no gender confirmation is pending on the badge shown.
void TF_ClassificacaoFinal::TimerLeitorUSBTimer()
{
    if (!chkManual->isChecked() && d->parametroPeriferico.TipoLeitor != QStringLiteral("S")) {
        if (ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            EditCracha->clear();
        TimerLeitorUSB->stop();
    }
}

// The counterpart of TrataPacoteLeitor for a badge held in the field. It takes the text whatever
// has the focus, and knows neither commands nor choice codes.
void TF_ClassificacaoFinal::IdentificaEtiquetaLida()
{
    const TrabalhoClassificacao trabalho(*this);
    // Restores a missing leading zero: "12345678901" becomes "012345678901".
    if (!MetodoC() && EditCracha->text().size() == 11)
        EditCracha->setText(QLatin1Char('0') + EditCracha->text());
    const classificacao::Cracha lido = LeCracha(EditCracha->text().trimmed());
    const QString cracha = lido.codigo;
    // Outside MetodoC an unreadable badge leaves the previous band in place.
    if (!cracha.isEmpty() || MetodoC())
        d->vBanda = lido.banda;
    if (cracha.isEmpty()) {
        EditCracha->setFocus();
        return;
    }
    // The date digits are not compared on this path.
    const QString chave = MetodoC() ? cracha : rtl::FormatFloat(QStringLiteral("0000"), rtl::StrToInt(cracha));
    if (AbreRegistro(chave)) {
        cds_Registro->edit();
        // The chamber panel is refreshed only when the station shows the address and the loaded
        // record has filled it.
        if (EnderecoVisivel() && !DBEditEndereco->text().isEmpty())
            classificacao::AtualizaPainelCamara(*this);
        if (CheckBoxEtiqueta->isChecked() && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            B_GravaClick();
    } else {
        // The text exactly as it stands in the field goes to the audit log before the message is
        // shown.
        RegistraLogAuditoria(EditCracha->text(), QString(), QString());
        MensagemAutoFechar(classificacao::kCrachaInexistente);
    }
    // Runs for found and unknown badges alike, so the next read lands in the badge field.
    EditCracha->setFocus();
}
