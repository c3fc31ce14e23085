#pragma once
// Inside the classification form: its working state and what its units share. Included by the
// form's own units (U_ClassificacaoFinal*.cpp) and by tests that look inside; the library's other
// units reach the form through its public header.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_Gravacao.h"
#include "U_EtiquetasClassificacao.h"
#include "U_Rotinas7.h"

#include "platform/db/Field.h"

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QKeyEvent;

// The classification form's working state: the badge and band being classified, the station's
// settings read at start-up, and the save.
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
    bool vAtualizarScroll = false;
    bool ModoExclusaoOcorrenciaAtivo = false;
    bool mostrado = false;
    bool leitorSerial = false;
    bool painelCamaraParado = false; // the address list reopens without moving the chamber panel
    std::unique_ptr<classificacao::TGravacaoClassificacao> gravacao;
    // Input that arrived while an identification or a save ran (reader packets, keys, the save
    // button), handled in order once it has ended.
    int trabalhosEmCurso = 0;
    QQueue<std::function<void()>> entradasRetidas;
    bool liberacaoAgendada = false;
    const QKeyEvent *teclaRepetida = nullptr; // a held key being handed over: it passes
    // Badges whose save found the database held by another connection, saved once it frees:
    // the text read, its record's badge and band, the choices' texts, since when, and the
    // slaughter day and company it was read under. Kept in a file too (see CarregaPendentes).
    struct CrachaPendente {
        QString texto, cracha, banda;
        QStringList escolhas;
        QDateTime desde;
        QDate dataAbate;
        int empresa = 0;
    };
    QList<CrachaPendente> pendentes;
    int esperaPendenteMs = 30000; // then the badge goes on the list the operator sees
};

// While it lives, the form is identifying or saving a badge: every input path waits (see
// TF_ClassificacaoFinal::RetemEntrada) and the keyboard wedge's clearing timer is stopped.
class TrabalhoClassificacao {
public:
    explicit TrabalhoClassificacao(TF_ClassificacaoFinal &f);
    ~TrabalhoClassificacao();
    TrabalhoClassificacao(const TrabalhoClassificacao &) = delete;
    TrabalhoClassificacao &operator=(const TrabalhoClassificacao &) = delete;

private:
    TF_ClassificacaoFinal &f;
    bool limpezaAtiva = false;
};

// The form's state for the form's own units that are not its members (the command reader).
struct EstadoClassificacao {
    static ClassificacaoFinalEstado &de(TF_ClassificacaoFinal &f) { return *f.d; }
};

// What tests and the fuzzer see of the state, read only, and the few states a test sets where
// nothing it does on the screen drives them.
struct AcessoTesteClassificacao {
    static const ClassificacaoFinalEstado &estado(const TF_ClassificacaoFinal &f) { return *f.d; }
    // The badge and band the last label is printed for.
    static void ultimoCracha(TF_ClassificacaoFinal &f, const QString &cracha, const QString &banda)
    {
        classificacao::CarregaUltimaEtiqueta(f, cracha, banda);
    }
    // How long a badge kept while the database is busy waits before it goes on the list.
    static void esperaPendente(TF_ClassificacaoFinal &f, int ms) { f.d->esperaPendenteMs = ms; }
    // The address the save's choices gave.
    static void endereco(TF_ClassificacaoFinal &f, const QVariant &endereco) { f.d->vEndereco = endereco; }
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

// Why a save is refused when another station changed a column both bands share (`colunas`, as
// the operator names them) after this one read the record.
QString MensagemAlteradoPorOutraEstacao(const QString &cracha, const QStringList &colunas, const QString &usuario);

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds);

} // namespace classificacao
