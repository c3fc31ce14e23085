#pragma once
// Inside the classification form: its working state and what its units share. Included by the
// form's own units (U_ClassificacaoFinal*.cpp) and by tests that look inside; the library's other
// units reach the form through its public header.

#include "U_Rotinas7.h"

#include "platform/db/Field.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace classificacao {
// How a held-back message is shown: on the label, in the auto-closing dialog, on the panel dialog.
enum class FormaMensagem { Rotulo, AutoFechar, Painel };
} // namespace classificacao

// The classification form's working state: the badge and band being classified, the station's
// settings read at start-up, and the flags of the save.
struct ClassificacaoFinalEstado {
    QString estacaoTrabalho;
    QVariant v_DEFAULT_COMPANY;
    TParametrizacaoPeriferico parametroPeriferico;
    bool FVerificaTerminalDIF = false;
    QVariant vTipoSequenciaAbate;
    int solicita_senha_class_final = 1;
    QString vBanda = QStringLiteral("AB");
    QString vCracha;
    QString vSequencia;
    QString vCodigoBarraUSB;
    QVariant vEndereco;
    QString banda;
    bool vConfirmaTransacao = false;
    bool vErro = false;
    bool vAtualizarScroll = false;
    bool ModoExclusaoOcorrenciaAtivo = false;
    bool mostrado = false;
    bool leitorSerial = false;
    bool dentroDaGravacao = false;
    bool paineisAposGravar = false; // the classified panels are refreshed once the save ends
    bool etiquetaFalhou = false;    // a save's labels failed; named again once a print succeeds
    bool painelCamaraParado = false; // the address list reopens without moving the chamber panel
    // Messages held back while the save holds its write transaction.
    struct MensagemAdiada {
        QString texto;
        int tamanhoFonte;
        classificacao::FormaMensagem forma;
    };
    QList<MensagemAdiada> mensagensAdiadas;
};

namespace classificacao {

inline const QString kCrachaInexistente = QStringLiteral("Crachá inexistente ou Já foi Lido ! ");

inline bool vazioOuZero(const QVariant &v) { return v.isNull() || !v.isValid() || db::Field::variantToFloat(v) == 0; }

// The operator's choices for the record being saved, as ids (Null: nothing chosen).
struct EscolhasClassificacao {
    QVariant qualidade, especie, destino, tipificacaoCarcaca, endereco, idade;
};
// Destination, carcass type, quality, and the age and address where the form shows them.
bool EscolhasCompletas(const EscolhasClassificacao &e, bool idadeVisivel, bool enderecoVisivel);
// A chosen age band other than the record's.
bool IdadeMudou(const QVariant &idade, double idadeRegistro);
// The weighing has the weight of the band being classified (both halves for "AB").
bool BandaPesada(const QString &banda, double peso1, double peso2);

// Why a save is refused when another station classified the band first (the user when known).
QString MensagemClassificadoPorOutraEstacao(const QString &cracha, const QString &banda, const QString &usuario);

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds);

} // namespace classificacao
