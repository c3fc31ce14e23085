#pragma once
// The classification save (U_ClassificacaoFinal_Gravacao.cpp): one object of the form runs it,
// with its progress and flags as its own members; what it writes to the slaughter record.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TF_ClassificacaoFinal;

namespace classificacao {

// How a held-back message is shown: on the label, in the auto-closing dialog, on the panel dialog.
enum class FormaMensagem { Rotulo, AutoFechar, Painel };

// The REGISTRO_ABATE columns of the form's record that a classification save writes when they
// changed; every other column of the record is read only. ID_IDADE only where the station asks
// for the age.
QStringList ColunasGravadasRegistro(bool informaIdade);

// The save of the form's record: the checks before it, the questions asked before the write
// transaction, the transaction (post, apply, commit or rollback), then the panels, the held-back
// messages, the outside services and the labels. One per form, made with it.
class TGravacaoClassificacao {
public:
    explicit TGravacaoClassificacao(TF_ClassificacaoFinal &form);

    // The save of B_GravaClick ("&Gravar", F9, the choice code "9", a badge read with automatic
    // printing); a second call while one runs its dialogs does nothing.
    void Grava();
    // The record's dataset events: after its post (inside the transaction), and a row the apply
    // could not write.
    void AposPost();
    void ErroReconciliacao(const QString &mensagem);
    // A message raised while the save holds the write transaction waits until it ends, so the
    // other station is not kept waiting on the operator; true when it was held back.
    bool AdiaMensagem(const QString &texto, int tamanhoFonte, FormaMensagem forma);
    // The last save found the database held by another connection: its badge was kept.
    bool FicouPendente() const { return ficouPendente; }

private:
    // The badge, band and record of a committed save.
    struct Gravada {
        QString cracha, banda;
        double idRegistro = 0, idLote = 0;
    };
    bool ConfirmaDestinoCamara(const QVariant &endereco);
    // Post and apply in one write transaction; the failure's text, empty when none.
    QString GravaNaTransacao();
    Gravada GravadaAgora() const;
    void AposGravar(const Gravada &g);
    void MostraMensagensAdiadas();

    TF_ClassificacaoFinal &f;
    bool vConfirmaTransacao = false;
    bool vErro = false;
    bool emAndamento = false;       // from the first check to the last label and message
    bool dentroDaGravacao = false;
    bool paineisAposGravar = false; // the classified panels are refreshed once the save ends
    bool etiquetaFalhou = false;    // a save's labels failed; named again once a print succeeds
    bool bancoOcupado = false;      // the write transaction could not start: nothing was written
    bool ficouPendente = false;
    struct MensagemAdiada {
        QString texto;
        int tamanhoFonte;
        FormaMensagem forma;
    };
    QList<MensagemAdiada> mensagensAdiadas;
};

} // namespace classificacao
