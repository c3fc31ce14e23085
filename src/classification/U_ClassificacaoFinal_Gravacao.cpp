// The save of the classification form: the checks before it, the write transaction, the
// outside services and labels after the commit, and the form made ready for the next badge.

#include "U_ClassificacaoFinal_Gravacao.h"
#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_DRAVO7.h"
#include "U_EnderecoCamara.h"
#include "U_EtiquetasClassificacao.h"
#include "U_EtiquetasDevidas.h"
#include "U_ImprimeEtqClass7.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/AguardaServico.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <utility>

namespace classificacao {

QStringList ColunasGravadasRegistro(bool informaIdade)
{
    // The choices of both bands, the classification marks, the address and the weighing link.
    QStringList c{QStringLiteral("ID_ESPECIE"),
                  QStringLiteral("ID_TIPIFICACAO"),
                  QStringLiteral("ID_QUALIDADE"),
                  QStringLiteral("CLASSIFICADO"),
                  QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                  QStringLiteral("SEQUENCIA_CLASSIFICACAO"),
                  QStringLiteral("ID_ENDERECO_ALMOXARIFADO"),
                  QStringLiteral("ID_CARCACA_PESAGEM"),
                  QStringLiteral("ID_NOMENCLATURA_ABATE"),
                  QStringLiteral("ID_RACA"),
                  QStringLiteral("USUARIO_CLASSIFICACAO"),
                  QStringLiteral("NUMERO_BRINCO"),
                  QStringLiteral("MOTIVO_DESCLASSIFICACAO"),
                  QStringLiteral("ID_DIA"),
                  QStringLiteral("CLASSIFICADO_DIF"),
                  QStringLiteral("CLASSIFICADO_DIF_BANDA_B"),
                  QStringLiteral("ULTIMO_PONTO_ATUALIZADO"),
                  QStringLiteral("USUARIO_CLASS_BANDA_B"),
                  QStringLiteral("DATA_CLASS_BANDA_B"),
                  QStringLiteral("CLASSIFICADO_BANDA_B"),
                  QStringLiteral("ULTIMA_BANDA_CLASSIFICADA"),
                  QStringLiteral("ID_TIPIFICACAO_B"),
                  QStringLiteral("ID_QUALIDADE_B"),
                  QStringLiteral("ID_CLASSIFICACAO_AUTO"),
                  QStringLiteral("ID_CLASSIFICACAO_AUTO_B"),
                  QStringLiteral("PROCEDENCIA_CLASSFINAL"),
                  QStringLiteral("PROCEDENCIA_CLASSFINAL_B"),
                  QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"),
                  QStringLiteral("SEXO")};
    if (informaIdade)
        c << QStringLiteral("ID_IDADE");
    return c;
}

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds)
{
    db::Query q(NomeDBXConnection);
    q.setSql(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.paramByName(it.key()).setValue(it.value());
    q.execSQL();
}

QString MensagemClassificadoPorOutraEstacao(const QString &cracha, const QString &banda, const QString &usuario)
{
    QString m = QStringLiteral("Crachá %1: a carcaça%2 já foi classificada por outra estação")
                    .arg(cracha, banda == QStringLiteral("AB") ? QString() : QStringLiteral(" (banda %1)").arg(banda));
    if (!usuario.isEmpty())
        m += QStringLiteral(" (usuário %1)").arg(usuario);
    return m + QStringLiteral(". Nada foi gravado nem impresso.");
}

QString MensagemAlteradoPorOutraEstacao(const QString &cracha, const QStringList &colunas, const QString &usuario)
{
    QString m = QStringLiteral("Crachá %1: outra estação").arg(cracha);
    if (!usuario.isEmpty())
        m += QStringLiteral(" (usuário %1)").arg(usuario);
    return m + QStringLiteral(" alterou %1 da carcaça depois da leitura. Nada foi gravado nem impresso. Leia o crachá novamente.")
                   .arg(colunas.join(QStringLiteral(", ")));
}

} // namespace classificacao

// ---------------------------------------------------------------- the save

namespace classificacao {

TGravacaoClassificacao::TGravacaoClassificacao(TF_ClassificacaoFinal &form) : f(form) {}

void TGravacaoClassificacao::Grava()
{
    if (emAndamento)
        return; // a second F9 while the first save runs its dialogs
    const TrabalhoClassificacao trabalho(f);
    emAndamento = true;
    struct Fim {
        bool &b;
        ~Fim() { b = false; }
    } fim{emAndamento};
    vErro = false;
    ficouPendente = false;
    const QString textoLido = f.EditCracha->text().trimmed();
    try {
        if (!f.IdentificaParaGravar())
            return;
    } catch (const db::DbIndisponivel &) {
        // Its audit row found the database held by another connection: nothing was written.
        const QStringList escolhas = f.TextosEscolha();
        ficouPendente = true;
        if (f.cds_Registro->active()) {
            f.cds_Registro->cancel();
            f.cds_Registro->cancelUpdates();
        }
        f.GuardaPendente(textoLido, escolhas);
        qCInfo(lcClassificacao).noquote() << "classificação pendente, banco de dados em uso:" << textoLido;
        f.ResetaFormulario();
        Q_EMIT f.gravacaoConcluida(false);
        return;
    }
    // The address edit's text names the address.
    const QVariant endereco = f.IdPorDescricao(QStringLiteral("DRAVO_MAT.ENDERECO_ALMOXARIFADO"),
                                               QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), f.DBEditEndereco->text());
    if (!endereco.isNull() && !f.ValidaEnderecoGravacao(endereco))
        return;
    if (f.InformaGenero() && f.ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 1) {
        const QVariant especie = f.cds_Especie->active() && !f.cds_Especie->isEmpty()
                                     ? f.cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value()
                                     : QVariant();
        if (!f.ValidaAlteracaoEspecie(especie, f.cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value())) {
            vConfirmaTransacao = false;
            ui::Abort();
        }
    }

    // The chamber destination questions are asked before the write transaction opens.
    dentroDaGravacao = true;
    if (f.ParametroInt("VALIDA_DESTINO_CAMARA") == 1 && f.EnderecoVisivel() && !ConfirmaDestinoCamara(endereco))
        return;
    const QStringList escolhas = f.TextosEscolha();
    const QString falha = GravaNaTransacao();
    dentroDaGravacao = false;
    // Nothing was written: the badge is kept and saved as soon as the database frees.
    if (bancoOcupado) {
        ficouPendente = true;
        f.GuardaPendente(textoLido, escolhas);
    }
    // What was committed: the work after it goes by these, whatever the form shows meanwhile.
    const Gravada gravada = GravadaAgora();
    if (std::exchange(paineisAposGravar, false))
        ui::guard([this] { f.AtualizaPaineisClassificados(); });
    if (!vConfirmaTransacao && f.EnderecoVisivel())
        ReabrePainelCamara(f);
    // Shown after the rollback, so the other station is not kept waiting on the operator.
    MostraMensagensAdiadas();
    if (!falha.isEmpty() && !ficouPendente)
        f.ExibeMensagem(falha, 12);

    if (vConfirmaTransacao)
        AposGravar(gravada);
    const bool confirmada = vConfirmaTransacao;
    qCInfo(lcClassificacao).noquote() << (confirmada ? "classificação gravada:"
                                          : ficouPendente ? "classificação pendente, banco de dados em uso:"
                                                          : "classificação não gravada:")
                                      << gravada.cracha << gravada.banda;
    f.ResetaFormulario();
    if (confirmada)
        f.TocaSomOk();
    Q_EMIT f.gravacaoConcluida(confirmada);
}

// The chamber destination questions; false when declined: nothing was written, the choices are
// dropped as after a rollback and the save ends unconfirmed.
bool TGravacaoClassificacao::ConfirmaDestinoCamara(const QVariant &endereco)
{
    bool aceito = false;
    try {
        aceito = f.VerificaDestinoCamara(endereco);
    } catch (const std::exception &e) {
        f.ExibeMensagem(QString::fromUtf8(e.what()), 12);
    }
    if (!aceito) {
        // Nothing was written: the choices are dropped as after a rollback.
        dentroDaGravacao = false;
        vConfirmaTransacao = false;
        if (f.cds_Registro->active()) {
            f.cds_Registro->cancel();
            f.cds_Registro->cancelUpdates();
        }
        qCInfo(lcClassificacao).noquote() << "classificação não gravada:" << f.d->vCracha << f.d->vBanda;
        f.ResetaFormulario();
        Q_EMIT f.gravacaoConcluida(false);
        return false;
    }
    return true;
}

// Post and apply in one write transaction; the failure's text, empty when none.
QString TGravacaoClassificacao::GravaNaTransacao()
{
    db::Database *base = Global_Library->DBXConnection;
    QString falha;
    bancoOcupado = false;
    try {
        base->startTransaction();
        try {
            // Read again under the write lock: another station may have classified the
            // carcass since this one opened it, and the update below goes by key only.
            f.VerificaClassificadoPorOutraEstacao();
            f.ValidaOrdemBandas();
            vConfirmaTransacao = true;
            f.cds_Registro->post();
        } catch (const std::exception &e) {
            vConfirmaTransacao = false;
            falha = QString::fromUtf8(e.what());
        }
        // A failed reconcile is a failed save: nothing of it may stay.
        if (vErro)
            vConfirmaTransacao = false;
        if (vConfirmaTransacao) {
            try {
                f.cds_Registro->applyUpdates();
                if (vErro)
                    throw db::DbError(QStringLiteral("Falha ao gravar o registro de abate"));
                if (base->inTransaction())
                    base->commit();
            } catch (const std::exception &e) {
                vConfirmaTransacao = false;
                if (!vErro)
                    falha = QString::fromUtf8(e.what());
            }
        }
        if (!vConfirmaTransacao) {
            if (f.cds_Registro->active()) {
                f.cds_Registro->cancel();
                f.cds_Registro->cancelUpdates();
            }
            if (base->inTransaction())
                base->rollback();
        }
    } catch (const std::exception &e) {
        // The transaction could not start (another station holds the database too long).
        vConfirmaTransacao = false;
        bancoOcupado = dynamic_cast<const db::DbIndisponivel *>(&e) != nullptr;
        falha = QString::fromUtf8(e.what());
        // Nothing was posted: the record is left as read, for the next badge or a retry.
        if (f.cds_Registro->active() && f.cds_Registro->state() == db::DataSetState::Edit)
            f.cds_Registro->cancel();
    }
    return falha;
}

TGravacaoClassificacao::Gravada TGravacaoClassificacao::GravadaAgora() const
{
    const bool aberto = f.cds_Registro->active() && !f.cds_Registro->isEmpty();
    auto id = [&](const char *campo) { return aberto ? f.cds_Registro->fieldByName(QLatin1String(campo)).asFloat() : 0.0; };
    return {f.d->vCracha, f.d->vBanda, id("ID_REGISTRO_ABATE"), id("ID_LOTE_ABATE")};
}

// After the commit: the chamber panel, the labels and the outside services of the badge saved.
void TGravacaoClassificacao::AposGravar(const Gravada &g)
{
    const double idReg = g.idRegistro;
    const double idLote = g.idLote;
    const QString &banda = g.banda;
    const QString &cracha = g.cracha;
    ReabrePainelCamara(f);
    // The labels first: the carcass is at the printer now, while the outside calls are logged and
    // can be repeated, so a slow or mute service does not hold them.
    if (!vErro && f.EtiquetasNaClassificacao()) {
        PagaMarcasDevidas();
        try {
            f.ImprimeEtiquetas(banda, cracha);
            // The printer is back, or the other half of this carcass became printable: what is
            // owed is named.
            const QList<EtiquetaDevida> devidas = EtiquetasDevidas();
            const bool outraMetade = std::any_of(devidas.cbegin(), devidas.cend(), [&](const EtiquetaDevida &e) {
                return !e.soMarca && MesmaCarcaca(e.cracha, cracha) && e.banda != banda;
            });
            if (std::exchange(etiquetaFalhou, false) || outraMetade)
                f.AvisaEtiquetasPendentes();
        } catch (const std::exception &e) {
            etiquetaFalhou = true;
            f.ExibeMensagem(QString::fromUtf8(e.what()), 12);
        }
        if (f.PainelOcorrenciasVisivel())
            f.cds_OcorrenciaQualidade->close();
    }
    // The classification is stored: a failed outside service is logged and the labels still print.
    auto servico = [this](const char *nome, const QString &espera, const std::function<void()> &chamada) {
        try {
            const ui::AguardaServico aguarda(f.lblAguardaServico, espera);
            chamada();
        } catch (const std::exception &e) {
            qCWarning(lcClassificacao).noquote() << "serviço externo" << nome << "falhou após a gravação:" << e.what();
        }
    };
    if (!f.Q_TestaMetodo->isEmpty()) {
        servico("ECOTRACE", QStringLiteral("Aguardando o ECOTRACE: envio da classificação..."),
                [&] { f.EnviaClassificacaoEcotrace(banda); });
        servico("ECOTRACE", QStringLiteral("Aguardando o ECOTRACE: peso de resgate..."),
                [&] { f.AtualizaPesoResgateEcotrace(idReg, idLote); });
    }
    if (!f.Q_TestaMetodoRedSoft->isEmpty())
        servico("REDSOFT", QStringLiteral("Aguardando o Redsoft: nova carcaça..."),
                [&] { f.EnviaCarcacaRedsoft(idReg, idLote); });
}

void TGravacaoClassificacao::AposPost()
{
    vConfirmaTransacao = true;
    f.d->vCodigoBarraUSB.clear();
    f.cds_Registro->applyUpdates();
    if (!vErro)
        f.cds_Registro->commitUpdates(); // nothing is pending after a clean apply
    // After the apply: the chosen occurrences and the classified panels (their units).
    f.GravaOcorrencias();
    // Read-only: in the save they are refreshed after the transaction, not holding its lock.
    if (dentroDaGravacao)
        paineisAposGravar = true;
    else
        f.AtualizaPaineisClassificados();
    // The questions were answered before the transaction: here the check is only repeated.
    if (f.ParametroInt("VALIDA_DESTINO_CAMARA") == 1 && f.EnderecoVisivel()) {
        if (!f.GravaDestinoCamara())
            vConfirmaTransacao = false;
    }
}

void TGravacaoClassificacao::ErroReconciliacao(const QString &mensagem)
{
    f.MensagemAutoFechar(mensagem, 10);
    vErro = true;
}

// No message waits on the operator while the save holds the write lock: the other station
// would be kept from writing. They are shown once the transaction has ended.
bool TGravacaoClassificacao::AdiaMensagem(const QString &texto, int tamanhoFonte, FormaMensagem forma)
{
    if (!dentroDaGravacao || !Global_Library->DBXConnection->inTransaction())
        return false;
    mensagensAdiadas.append({texto, tamanhoFonte, forma});
    return true;
}

void TGravacaoClassificacao::MostraMensagensAdiadas()
{
    const QList<MensagemAdiada> mensagens = std::exchange(mensagensAdiadas, {});
    for (const MensagemAdiada &m : mensagens) {
        switch (m.forma) {
        case FormaMensagem::Rotulo: f.ExibeMensagem(m.texto, m.tamanhoFonte); break;
        case FormaMensagem::AutoFechar: f.MensagemAutoFechar(m.texto, m.tamanhoFonte); break;
        case FormaMensagem::Painel: f.MensagemPainel(m.texto); break;
        }
    }
}

} // namespace classificacao

void TF_ClassificacaoFinal::B_GravaClick() { d->gravacao->Grava(); }

void TF_ClassificacaoFinal::RegistraLogAuditoria(const QString &cracha, const QString &lote, const QString &registro,
                                                 const QString &naoUsado)
{
    Q_UNUSED(naoUsado)
    const QVariant ativa = BuscaConfiguracao(QStringLiteral("ativa_log_auditoria"));
    if (ativa.isNull() || db::Field::variantToFloat(ativa) != 0)
        return;
    classificacao::executa(QStringLiteral(R"SQL(BEGIN
  BEGIN
    INSERT INTO DRAVO.LOG_DRAVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)
    VALUES (USER, SYSDATE, 'F_ClassificacaoFinal', 'UPDATE', :OBSERVACAO);
    COMMIT;
  EXCEPTION
    WHEN others THEN
      null;
  END;
END;)SQL"),
            {{QStringLiteral("OBSERVACAO"), QStringLiteral("ID_LOTE_ABATE:") + lote + QStringLiteral("; ID_REGISTRO_ABATE:") +
                                                 registro + QStringLiteral("; Codigo de Barras:") + cracha}});
}

bool TF_ClassificacaoFinal::ValidaAlteracaoEspecie(const QVariant &especie, const QVariant &registro)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral(R"SQL(SELECT R.ID_ESPECIE, DECODE(R.CLASSIFICADO, 1, 'Banda A', 'Banda B') BANDA
  FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_PEC.PARAMETROS P
 WHERE P.CODIGO_EMPRESA = R.CODIGO_EMPRESA
   AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1
   AND R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND (R.CLASSIFICADO = 1 OR R.CLASSIFICADO_BANDA_B = 1))SQL"));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
    q.open();
    if (!q.isEmpty() && q.fieldByName(QStringLiteral("ID_ESPECIE")).asFloat() != db::Field::variantToFloat(especie)) {
        MensagemAutoFechar(QStringLiteral("Atenção a espécie não pode ser alterada porque a ") +
                               q.fieldByName(QStringLiteral("BANDA")).asString() + QStringLiteral(" já foi classificada."),
                           12);
        return false;
    }
    return true;
}

void TF_ClassificacaoFinal::ValidaOrdemBandas()
{
    if (!ModoBanda() || ParametroInt("VALIDA_CLASSIF_FINAL_BANDA") != 1)
        return;
    const int dif = d->FVerificaTerminalDIF ? 1 : 0;
    // The newest classification still waiting for weighing, else the newest weighed one.
    AbreCarcacasClassificadas();
    db::DataSet &lista = *CDS_CarcacasClassificadas;
    db::Query pesada(NomeDBXConnection);
    db::DataSet *fonte = &lista;
    if (lista.isEmpty()) {
        pesada.setSql(QStringLiteral(R"SQL(SELECT * FROM (
SELECT R.SEQUENCIA_ABATE, DECODE(NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, 'A', 'AB') BANDA,
       R.DATA_CLASSIFICACAO DATA_ORDEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 INNER JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL
 WHERE R.DATA_ABATE = :DATA_ABATE AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.ID_CARCACA_PESAGEM IS NOT NULL
   AND R.CLASSIFICADO = 1 AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
UNION ALL
SELECT R.SEQUENCIA_ABATE, 'B' BANDA, R.DATA_CLASS_BANDA_B DATA_ORDEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 INNER JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL_B
 WHERE R.DATA_ABATE = :DATA_ABATE AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.ID_CARCACA_PESAGEM IS NOT NULL
   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 AND NVL(R.CLASSIFICADO_BANDA_B, 0) = 1
) Z ORDER BY Z.DATA_ORDEM DESC, Z.SEQUENCIA_ABATE DESC)SQL"));
        pesada.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
        pesada.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        pesada.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(dif);
        pesada.open();
        fonte = &pesada;
    }
    const QString msgBandaA = QStringLiteral("Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate");
    if (fonte->isEmpty()) {
        if (d->vBanda == QStringLiteral("B"))
            throw db::DbError(msgBandaA);
        return;
    }
    const QString b = fonte->fieldByName(QStringLiteral("BANDA")).asString();
    const QVariant seq = fonte->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).value();
    if (b == QStringLiteral("A") &&
        db::Field::variantToFloat(seq) != cds_Registro->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asFloat())
        throw db::DbError(QStringLiteral("Atenção! É necessário ler a Etiqueta Sequência ") + seq.toString() +
                          QStringLiteral(" Banda \"B\""));
    if (b != QStringLiteral("A") && d->vBanda == QStringLiteral("B"))
        throw db::DbError(msgBandaA);
}

// The badge of the edit (or the open record) against the band mode, its record and its day;
// false when refused (message shown).
bool TF_ClassificacaoFinal::IdentificaParaGravar()
{
    const QString texto = EditCracha->text();
    const bool registroAberto = cds_Registro->active() && !cds_Registro->isEmpty() &&
                                cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO")).asInteger() == 0;
    if (texto.isEmpty() && !registroAberto)
        return false;
    const classificacao::Cracha lido = LeCracha(texto.trimmed());
    d->vBanda = lido.banda;
    auto idsRegistro = [this](QString &lote, QString &registro) {
        const bool aberto = cds_Registro->active() && !cds_Registro->isEmpty();
        lote = aberto ? cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asString() : QString();
        registro = aberto ? cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString() : QString();
    };
    QString lote, registro;
    idsRegistro(lote, registro);
    if (ModoBanda() && d->vBanda == QStringLiteral("AB")) {
        RegistraLogAuditoria(texto, lote, registro);
        ExibeMensagem(QStringLiteral("É necessário que a ultima posição(13) do código de barras seja A ou B da banda! "), 12);
        EditCracha->setFocus();
        return false;
    }
    if (!ModoBanda() && (d->vBanda == QStringLiteral("A") || d->vBanda == QStringLiteral("B"))) {
        RegistraLogAuditoria(texto, lote, registro);
        ExibeMensagem(QStringLiteral("Código de Barras Inválido!"), 12);
        EditCracha->setFocus();
        return false;
    }
    if (cds_Registro->state() != db::DataSetState::Edit) {
        // Method "C" reopens by the whole code, as reading does.
        if (!AbreRegistro(lido.codigo)) {
            MensagemAutoFechar(classificacao::kCrachaInexistente);
            EditCracha->setFocus();
            EditCracha->clear();
            return false;
        }
        cds_Registro->edit();
    }
    idsRegistro(lote, registro);
    RegistraLogAuditoria(texto, lote, registro);
    d->vCracha = lido.codigo;
    if (lido.erro == classificacao::ErroCracha::DataInvalida) {
        ExibeMensagem(QStringLiteral("Data inválida"), 18);
        return false;
    }
    if (lido.erro == classificacao::ErroCracha::DataDeOutroDia) {
        MensagemAutoFechar(QStringLiteral("Data Etiqueta Inválida :") + lido.dataTexto);
        EditCracha->clear();
        EditCracha->setFocus();
        return false;
    }
    if (ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") == 1) {
        if (d->vBanda != QStringLiteral("B") &&
            classificacao::vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).value())) {
            ExibeMensagem(QStringLiteral("Classificação automática da banda A não informada !"), 15);
            return false;
        }
        if (d->vBanda == QStringLiteral("B") &&
            classificacao::vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).value())) {
            ExibeMensagem(QStringLiteral("Classificação automática da banda B não informada !"), 15);
            return false;
        }
    }
    if (!d->FVerificaTerminalDIF)
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF")).setValue(0);
    else if (d->vBanda != QStringLiteral("B"))
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF")).setValue(1);
    else
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF_BANDA_B")).setValue(1);
    return true;
}

// The address guards of the save for a named address; false when refused (the check showed
// its reason).
bool TF_ClassificacaoFinal::ValidaEnderecoGravacao(const QVariant &endereco)
{
    if (!F_ValidaEnderecamentoBloqueado(endereco))
        return false;
    if (!cds_Especie->active() || cds_Especie->isEmpty())
        return true;
    const QVariant especie = IdPorDescricao(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO"),
                                            DBEditEspecie->text(), QStringLiteral("ATIVO = 1"));
    if (especie.isNull())
        return true;
    if (ParametroInt("UTILIZA_END_CLASS_FINAL") == 1 && !PosicoesCamara(endereco))
        return false;
    return F_ValidaEndereco(endereco, especie);
}

namespace {

// The form's record as it is in the database now (read again inside the save's transaction);
// false when there is none (a removed record is refused by the update itself).
bool LeRegistroAgora(TF_ClassificacaoFinal &f, db::Query &q)
{
    if (!f.cds_Registro->active() || f.cds_Registro->isEmpty())
        return false;
    q.setSql(QStringLiteral(R"SQL(SELECT NVL(R.CLASSIFICADO, 0) CLASSIFICADO, NVL(R.CLASSIFICADO_BANDA_B, 0) CLASSIFICADO_BANDA_B,
       R.USUARIO_CLASSIFICACAO, R.USUARIO_CLASS_BANDA_B, R.ID_ESPECIE, R.ID_TIPIFICACAO_CARCACA, R.ID_IDADE
  FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)SQL"));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(f.cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    q.open();
    return !q.isEmpty();
}

} // namespace

// Refuses the save when the band being classified is no longer open in the database.
void TF_ClassificacaoFinal::VerificaClassificadoPorOutraEstacao()
{
    db::Query q(NomeDBXConnection);
    if (!LeRegistroAgora(*this, q))
        return;
    const bool bandaA = q.fieldByName(QStringLiteral("CLASSIFICADO")).asInteger() == 1;
    const bool bandaB = q.fieldByName(QStringLiteral("CLASSIFICADO_BANDA_B")).asInteger() == 1;
    const QString &banda = d->vBanda;
    const bool fechada = banda == QStringLiteral("B") ? bandaB : banda == QStringLiteral("A") ? bandaA : (bandaA || bandaB);
    if (!fechada)
        return;
    const QString usuario =
        q.fieldByName(QLatin1String(banda == QStringLiteral("B") || (!bandaA && bandaB) ? "USUARIO_CLASS_BANDA_B"
                                                                                       : "USUARIO_CLASSIFICACAO"))
            .asString()
            .trimmed();
    throw db::DbError(classificacao::MensagemClassificadoPorOutraEstacao(d->vCracha, banda, usuario));
}

// The columns of the carcass both bands share, inside the save's transaction: one the other
// station changed since this one read the record refuses the save unless the operator chose
// the same (the update writes only what differs from that reading, and the labels and the
// weighing row would carry this station's value).
void TF_ClassificacaoFinal::VerificaColunasCompartilhadas()
{
    db::Query q(NomeDBXConnection);
    if (!LeRegistroAgora(*this, q))
        return;
    struct Coluna {
        const char *nome, *texto;
    };
    QList<Coluna> colunas{{"ID_ESPECIE", "a espécie"}, {"ID_TIPIFICACAO_CARCACA", "a tipificação"}};
    if (ParametroInt("INFORMAR_IDADE_CLASSIF_FINAL") == 1)
        colunas.append(Coluna{"ID_IDADE", "a idade"});
    auto mesmo = [](const QVariant &a, const QVariant &b) {
        const bool nuloA = a.isNull() || !a.isValid(), nuloB = b.isNull() || !b.isValid();
        return nuloA || nuloB ? nuloA == nuloB : db::Field::variantToFloat(a) == db::Field::variantToFloat(b);
    };
    QStringList alteradas;
    for (const Coluna &c : colunas) {
        const db::Field &campo = cds_Registro->fieldByName(QLatin1String(c.nome));
        const QVariant agora = q.fieldByName(QLatin1String(c.nome)).value();
        if (!mesmo(agora, campo.oldValue()) && !mesmo(agora, campo.value()))
            alteradas << QString::fromUtf8(c.texto);
    }
    if (alteradas.isEmpty())
        return;
    // The other band's station made the change.
    const QString usuario =
        q.fieldByName(QLatin1String(d->vBanda == QStringLiteral("B") ? "USUARIO_CLASSIFICACAO" : "USUARIO_CLASS_BANDA_B"))
            .asString()
            .trimmed();
    throw db::DbError(classificacao::MensagemAlteradoPorOutraEstacao(d->vCracha, alteradas, usuario));
}

bool TF_ClassificacaoFinal::EtiquetasNaClassificacao() const
{
    return ParametroInt("MODO_CLASSIFICACAO_FINAL") != 0 || ParametroInt("LOCAL_IMP_ETQ_RASTREABILIDADE") == 0;
}

// Carcasses of the day classified at a station of this kind whose labels never printed (a
// crash or a failed printer after the commit), and the halves a printer of this station missed:
// the operator reprints them by "Segunda Via", which prints only a carcass whose band A is
// classified, so a band B alone is named once its band A is. A carcass whose labels printed
// and whose mark is still owed is not named.
void TF_ClassificacaoFinal::AvisaEtiquetasPendentes()
{
    if (!EtiquetasNaClassificacao())
        return;
    classificacao::PagaMarcasDevidas();
    const QList<classificacao::EtiquetaDevida> devidas = classificacao::EtiquetasDevidas();
    const bool simultanea = classificacao::ImpressoraEtiquetas(*this).ImpressaoSimultanea;
    auto devida = [&](const QString &cracha, bool soMarca) {
        return std::any_of(devidas.cbegin(), devidas.cend(), [&](const classificacao::EtiquetaDevida &e) {
            return e.soMarca == soMarca && e.dataAbate == DataAbate() && classificacao::MesmaCarcaca(e.cracha, cracha);
        });
    };
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral(R"SQL(SELECT R.SEQUENCIA_ABATE, REPLACE(R.CRACHA, '/'||R.SEQUENCIA_ABATE, '') CRACHA,
       NVL(R.IMPRIMIU, 0) IMPRIMIU
  FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(R.CLASSIFICADO, 0) = 1
   AND R.DATA_CLASSIFICACAO IS NOT NULL
   AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
 ORDER BY R.SEQUENCIA_ABATE)SQL"));
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    q.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(d->FVerificaTerminalDIF ? 1 : 0);
    q.open();
    QStringList carcacas;
    for (q.first(); !q.eof(); q.next()) {
        const QString sequencia = q.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asString();
        const QString cracha = q.fieldByName(QStringLiteral("CRACHA")).asString();
        // What this station's printers missed, half by half (and printer by printer when two print).
        QStringList partes;
        bool falta = false;
        for (const classificacao::EtiquetaDevida &e : devidas) {
            if (e.soMarca || e.dataAbate != DataAbate() || !classificacao::MesmaCarcaca(e.cracha, cracha))
                continue;
            falta = true;
            QStringList p;
            if (e.banda != QStringLiteral("AB"))
                p << QStringLiteral("banda %1").arg(e.banda);
            if (simultanea)
                p << QStringLiteral("impressora %1").arg(e.porta);
            if (!p.isEmpty())
                partes << p.join(QStringLiteral(", "));
        }
        if (!falta && (q.fieldByName(QStringLiteral("IMPRIMIU")).asInteger() != 0 || devida(cracha, true)))
            continue;
        carcacas << (partes.isEmpty() ? QStringLiteral("sequência %1 (crachá %2)").arg(sequencia, cracha)
                                      : QStringLiteral("sequência %1 (crachá %2: %3)")
                                            .arg(sequencia, cracha, partes.join(QStringLiteral("; "))));
    }
    if (carcacas.isEmpty())
        return;
    constexpr int kMostradas = 20;
    QString lista = QStringList(carcacas.mid(0, kMostradas)).join(QStringLiteral(", "));
    if (carcacas.size() > kMostradas)
        lista += QStringLiteral(" e mais %1").arg(carcacas.size() - kMostradas);
    ExibeMensagem(QStringLiteral("Atenção! Carcaças classificadas hoje sem etiqueta impressa: %1. Imprima as etiquetas "
                                 "pela \"Segunda Via\".")
                      .arg(lista),
                  12);
}

void TF_ClassificacaoFinal::ResetaFormulario()
{
    for (QComboBox *c : {DBLookupEspecie, DBLookupTipificacao, DBLookupQualidade, DBLookupTipificacaoCarcaca, DBLookupEndereco})
        c->hide();
    if (IdadeVisivel())
        DBLookupIdade->hide();
    EditCracha->clear();
    lblAguardaServico->hide(); // a default quality's note belongs to the carcass just saved
    chkManual->setChecked(false);
    AjustaModoLeitura();
    EditCracha->setFocus();
}

QVariant TF_ClassificacaoFinal::IdPorDescricao(const QString &tabela, const QString &campo, const QString &texto,
                                               const QString &condicao)
{
    return BuscaValor(tabela, campo, QStringLiteral("DESCRICAO"), condicao, texto);
}

void TF_ClassificacaoFinal::InsereAnomalia(const QVariant &registro, const QString &motivo)
{
    classificacao::executa(QStringLiteral(R"SQL(BEGIN
  INSERT INTO DRAVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,
                                            MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA)
  VALUES (DRAVO_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :ID_REGISTRO_ABATE, :RESULTADO_CLASSIFICACAO,
          :MOTIVO_DESCLASSIFICACAO, NVL(:PONTO_CONTROLE, 'CAL'), NVL(:BANDA, 'AB'));
END;)SQL"),
            {{QStringLiteral("ID_REGISTRO_ABATE"), registro},
             {QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("NE")},
             {QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivo},
             {QStringLiteral("PONTO_CONTROLE"), QStringLiteral("FIN")},
             {QStringLiteral("BANDA"), d->vBanda}});
}

bool TF_ClassificacaoFinal::RacaControlaClassificacao(const QVariant &raca)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral("SELECT CONTROLA_CLASSIFICACAO_RACA FROM DRAVO_PEC.RACA WHERE ID_RACA = :ID_RACA"));
    q.paramByName(QStringLiteral("ID_RACA")).setValue(raca);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}
