// The classification rules applied to the record before it is written: the choices, the age
// against the identification document and the gender, the chronology, the linked weighing and
// its weight class.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_DRAVO7.h"
#include "U_Global_Library.h"

#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "platform/rtl/DateTime.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// VerificaIdadeDIA spells out the same motive code inside its history query, so a change here must
// be made there too, or that query would count this motive among the others.
const QString kMotivoDIA = QStringLiteral("I#D.I.A.");

} // namespace

// The rules run when the record is posted, inside the save's transaction: a refusal shows its
// reason and cancels the save silently.
void TF_ClassificacaoFinal::cds_RegistroBeforePost()
{
    // The rules share this one copy of the choices. CompletaEspecie, VinculaPesagem and
    // GravaEscolhasBanda take it by reference and may replace the species, the age or the address,
    // so their order decides which value reaches the record.
    classificacao::EscolhasClassificacao e = LeEscolhas();
    d->vEndereco = e.endereco;
    if (!d->vEndereco.isNull() && ParametroInt("UTILIZA_END_CLASS_FINAL") == 1 && !PosicoesCamara(d->vEndereco))
        ui::Abort();
    // This must precede the completeness test, because CompletaEspecie also fills the age, which
    // that test demands while the age is visible.
    if (e.especie.isNull())
        CompletaEspecie(e);
    if (!classificacao::EscolhasCompletas(e, IdadeVisivel(), EnderecoVisivel())) {
        MensagemPainel(QStringLiteral("Informe Todas as Classificações !"));
        ui::Abort();
    }
    // The comparison needs the age still stored in the record, so it is made before
    // GravaEscolhasBanda overwrites ID_IDADE; afterwards the two would be equal and neither age
    // rule would run.
    const bool idadeMudou =
        IdadeVisivel() && classificacao::IdadeMudou(e.idade, cds_Registro->fieldByName(QStringLiteral("ID_IDADE")).asFloat());
    if (idadeMudou)
        VerificaIdadeDIA(e);
    VerificaIdadeGenero(e);
    // VerificaCronologia may delete and insert history rows, and later steps can still refuse the
    // post, so those writes depend on the save's transaction to be undone.
    if (idadeMudou)
        VerificaCronologia(e);
    // The weighing is linked before the choices are written because it may supply the address that
    // GravaEscolhasBanda stores. Its weight class is kept for the update at the end.
    const QVariant classePesagem = VinculaPesagem(e);
    d->vEndereco = e.endereco;
    GravaEscolhasBanda(e);
    VerificaColunasCompartilhadas();
    // Capacity is tested only now, when d->vEndereco holds the address the record will carry; the
    // weighing or the storage plan may have changed the one read from the edit.
    if (EnderecoVisivel() && !CapacidadeCamara())
        ui::Abort();
    // AtualizaPesagemVinculada reads species, quality and address back from the record, so it has
    // to follow GravaEscolhasBanda. The link may come from VinculaPesagem or have been in the
    // record already; without one there is no weighing row to update.
    if (!classificacao::vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value()))
        AtualizaPesagemVinculada(classePesagem);
}

namespace classificacao {

bool EscolhasCompletas(const EscolhasClassificacao &e, bool idadeVisivel, bool enderecoVisivel)
{
    // Age and address count only while they are on the screen: a Null age passes with idadeVisivel
    // false and fails with it true. The species is not tested, since CompletaEspecie deals with
    // its absence beforehand.
    return !e.destino.isNull() && !e.tipificacaoCarcaca.isNull() && !e.qualidade.isNull() &&
           !(idadeVisivel && e.idade.isNull()) && !(enderecoVisivel && e.endereco.isNull());
}

bool IdadeMudou(const QVariant &idade, double idadeRegistro)
{
    return !idade.isNull() && db::Field::variantToFloat(idade) != idadeRegistro;
}

bool BandaPesada(const QString &banda, double peso1, double peso2)
{
    // Half A is weighed in peso1 and half B in peso2, and any text other than "AB" or "A" is
    // treated as B. With weights 120 and 0, "A" passes while "B" and "AB" fail.
    return banda == QStringLiteral("AB") ? (peso1 > 0 && peso2 > 0) : banda == QStringLiteral("A") ? peso1 > 0 : peso2 > 0;
}

} // namespace classificacao

// The choices, read back from the edits' texts; under automatic grading the quality is the
// one the grading gave the band.
classificacao::EscolhasClassificacao TF_ClassificacaoFinal::LeEscolhas()
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    classificacao::EscolhasClassificacao e;
    // With automatic grading on, the quality edit is ignored: the classification stored by the
    // grading is matched against ID_CLASSIFICACAO to find the quality. Only band "B" reads the B
    // column, so "AB" takes the grade of the first half.
    if (ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") != 1)
        e.qualidade = IdPorDescricao(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA"),
                                     DBEditQualidade->text());
    else
        e.qualidade = BuscaValor(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA"),
                                 QStringLiteral("ID_CLASSIFICACAO"), QString(),
                                 campo(d->vBanda == QStringLiteral("B") ? "ID_CLASSIFICACAO_AUTO_B" : "ID_CLASSIFICACAO_AUTO").value());
    e.especie = IdPorDescricao(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO"),
                               DBEditEspecie->text(), QStringLiteral("ATIVO = 1"));
    // Here destino is an id of TIPIFICACAO_GADO, later written to ID_TIPIFICACAO. It is not the
    // ID_DESTINO_ABATE that MotivoDesclassifica uses.
    e.destino = IdPorDescricao(QStringLiteral("DRAVO_PEC.TIPIFICACAO_GADO"), QStringLiteral("ID_TIPIFICACAO_GADO"),
                               DBEditTipificacao->text());
    e.tipificacaoCarcaca =
        IdPorDescricao(QStringLiteral("DRAVO_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                       DBEditTipificacaoCarcaca->text(), QStringLiteral("ATIVO = 1"));
    e.endereco = IdPorDescricao(QStringLiteral("DRAVO_MAT.ENDERECO_ALMOXARIFADO"),
                                QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), DBEditEndereco->text());
    e.idade = IdPorDescricao(QStringLiteral("DRAVO_PEC.IDADE"), QStringLiteral("ID_IDADE"), DBEditIdade->text());
    return e;
}

// No species chosen: the record's own, and the first age band of it.
void TF_ClassificacaoFinal::CompletaEspecie(classificacao::EscolhasClassificacao &e)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    AbreEspecie(campo("ID_LOTE_ABATE").value(), ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL"), campo("SEXO").asString());
    cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {campo("ID_ESPECIE").value()});
    e.especie = cds_Especie->isEmpty() ? QVariant() : cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
    AbreIdade(e.especie);
    // The age list is ordered by MESES_INICIO, so its first row is the youngest band: with bands
    // starting at 0, 12 and 24 months, the one at 0 is taken. It replaces the age read from the
    // edit.
    e.idade = cds_Idade->isEmpty() ? QVariant() : cds_Idade->fieldByName(QStringLiteral("ID_IDADE")).value();
}

// Whether the motive downgrades at the record's destination (Null: the destination does not
// know the motive).
QVariant TF_ClassificacaoFinal::MotivoDesclassifica(const QString &motivo)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    db::Query q(NomeDBXConnection);
    // A motive whose ATIVO is Null counts as active. An inactive one yields no row, so callers
    // cannot tell it from a motive the destination lacks and treat both alike.
    q.setSql(QStringLiteral(R"SQL(SELECT DM.DESCLASSIFICA, DM.MOTIVO_DESCLASSIFICACAO, M.SIGLA
  FROM DRAVO_PEC.DESTINO_ABATE_MOTIVO DM, DRAVO_PEC.DESTINO_ABATE D, DRAVO_PEC.MOTIVO_DESCLASSIFICACAO M
 WHERE DM.MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO
   AND D.ID_DESTINO_ABATE = :ID_DESTINO_ABATE
   AND D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
   AND M.SIGLA = DM.MOTIVO_DESCLASSIFICACAO
   AND NVL(M.ATIVO,1) = 1)SQL"));
    q.paramByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(motivo);
    q.paramByName(QStringLiteral("ID_DESTINO_ABATE")).setValue(campo("ID_DESTINO_ABATE").value());
    q.open();
    // Null also results when the row exists but its DESCLASSIFICA is Null. VerificaIdadeDIA
    // handles Null like 0, and VerificaCronologia acts only on 1.
    return q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("DESCLASSIFICA")).value();
}

// A changed age against the identification document of the animal.
void TF_ClassificacaoFinal::VerificaIdadeDIA(const classificacao::EscolhasClassificacao &e)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    const QVariant idRegistro = campo("ID_REGISTRO_ABATE").value();
    if (!classificacao::vazioOuZero(campo("ID_DIA").value())) {
        const QVariant desclassifica = MotivoDesclassifica(kMotivoDIA);
        if (desclassifica.isNull() || db::Field::variantToFloat(desclassifica) == 0) {
            db::Query outras(NomeDBXConnection);
            // The record's motive is cleared only if its history shows no other reason. Rows with
            // a Null motive count as another reason: without NVL, Oracle would take Null <> text
            // as unknown and leave them out.
            outras.setSql(QStringLiteral(R"SQL(SELECT 1 FROM DRAVO_PEC.HISTORICO_ANOMALIA H
 WHERE H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND NVL(H.MOTIVO_DESCLASSIFICACAO, ' ') <> 'I#D.I.A.')SQL"));
            outras.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
            outras.open();
            if (outras.isEmpty())
                campo("MOTIVO_DESCLASSIFICACAO").clear();
        } else {
            cds_Idade->locate(QStringLiteral("ID_IDADE"), {e.idade});
            db::Query dia(NomeDBXConnection);
            dia.setSql(QStringLiteral(R"SQL(SELECT D.ID_IDADE, MONTHS_BETWEEN(SYSDATE, D.DATA_NASCIMENTO) IDADE_MESES
  FROM DRAVO_PEC.DIA D
 WHERE D.ID_DIA = :ID_DIA)SQL"));
            dia.paramByName(QStringLiteral("ID_DIA")).setValue(campo("ID_DIA").value());
            dia.open();
            bool aceita;
            if (ParametroInt("UTILIZA_TOLERANCIA_DESCL_IDADE") != 0) {
                const double meses = dia.fieldByName(QStringLiteral("IDADE_MESES")).asFloat();
                const double tolerancia = db::Field::variantToFloat(Parametro("TOLERANCIA_MES"));
                // The tolerance widens the band at both ends, limits included. A band of 12 to 24
                // months with a tolerance of 2 accepts 10 to 26, so 25.5 passes and 26.5 does not.
                // A document that is not found is never accepted.
                aceita = !dia.isEmpty() &&
                         cds_Idade->fieldByName(QStringLiteral("MESES_INICIO")).asFloat() - tolerancia <= meses &&
                         meses <= cds_Idade->fieldByName(QStringLiteral("MESES_FIM")).asFloat() + tolerancia;
            } else {
                aceita = !dia.isEmpty() &&
                         dia.fieldByName(QStringLiteral("ID_IDADE")).asFloat() == db::Field::variantToFloat(e.idade);
            }
            // A mismatch is recorded as an anomaly and the save goes on, whereas
            // VerificaIdadeGenero refuses the post.
            if (!aceita)
                InsereAnomalia(idRegistro, kMotivoDIA);
        }
    }
}

// The age band must be allowed for the species' gender.
void TF_ClassificacaoFinal::VerificaIdadeGenero(const classificacao::EscolhasClassificacao &e)
{
    const QVariant especieLista =
        cds_Especie->active() && !cds_Especie->isEmpty() ? cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value()
                                                         : e.especie;
    db::Query q(NomeDBXConnection);
    // An id of 0 switches its own condition off. A gender without rows in GENERO_IDADE accepts any
    // age; once it has rows, the chosen age must be among them, so rows for ages 1 and 2 refuse
    // age 3.
    q.setSql(QStringLiteral(R"SQL(SELECT DISTINCT E.GENERO
  FROM DRAVO_PEC.ESPECIE_GADO E
 WHERE (E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO OR :ID_ESPECIE_GADO = 0)
   AND (:ID_IDADE = 0
        OR NOT EXISTS (SELECT 1 FROM DRAVO_PEC.GENERO_IDADE G WHERE G.GENERO = E.GENERO)
        OR EXISTS (SELECT 1 FROM DRAVO_PEC.GENERO_IDADE G WHERE G.GENERO = E.GENERO AND G.ID_IDADE = :ID_IDADE)))SQL"));
    q.paramByName(QStringLiteral("ID_IDADE")).setAsFloat(db::Field::variantToFloat(e.idade));
    q.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(db::Field::variantToFloat(especieLista));
    q.open();
    if (q.isEmpty()) {
        MensagemAutoFechar(QStringLiteral("Idade não permitida para o Gênero Informado! "));
        // The record is closed before the abort, whereas the refusal for missing choices leaves it
        // open to be completed.
        cds_Registro->close();
        ui::Abort();
    }
}

// A changed age outside the months the destination's chronology asks for.
void TF_ClassificacaoFinal::VerificaCronologia(const classificacao::EscolhasClassificacao &e)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    const QVariant idRegistro = campo("ID_REGISTRO_ABATE").value();
    const QString motivoCronologia = campo("MOTIVO_DESCLASS_CRONOLOGIA").asString();
    if (Parametro("PONTO_DESCLASS_CRONOLOGIA").toString() == QStringLiteral("FIN") &&
        campo("EXIGENCIA_CRONOLOGIA").asInteger() == 1 && !motivoCronologia.isEmpty()) {
        cds_Idade->locate(QStringLiteral("ID_IDADE"), {e.idade});
        const double fim = cds_Idade->fieldByName(QStringLiteral("MESES_FIM")).asFloat();
        // Only the last month of the band is compared. With limits 13 and 30, a band ending at 24
        // is inside, one ending at 12 is outside because 13 > 12, and one ending at 36 because 30
        // < 36.
        const bool fora = campo("MES_MININO_CRONOLOGIA").asFloat() > fim || campo("MES_MAXIMO_CRONOLOGIA").asFloat() < fim;
        const QVariant desclassifica = MotivoDesclassifica(motivoCronologia);
        if (fora && !desclassifica.isNull() && db::Field::variantToFloat(desclassifica) == 1) {
            // An earlier row for the same motive is removed first, so saving the record again does
            // not leave the motive twice in its history.
            classificacao::executa(QStringLiteral(R"SQL(DELETE FROM DRAVO_PEC.HISTORICO_ANOMALIA
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO)SQL"),
                                   {{QStringLiteral("ID_REGISTRO_ABATE"), idRegistro},
                                    {QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivoCronologia}});
            InsereAnomalia(idRegistro, motivoCronologia);
        }
    }
}

// The free weighing of the lot with the lowest id is linked to the record; its weight class is
// returned.
QVariant TF_ClassificacaoFinal::VinculaPesagem(classificacao::EscolhasClassificacao &e)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    QVariant classePesagem;
    {
        db::Query q(NomeDBXConnection);
        // Candidates are the lot's weighings made at this company's stations whose TERMINAL_DIF
        // equals this station's, Null taken as 0. For "A" or "AB", a weighing already linked to a
        // record is excluded. For "B" it stays available until a record linked to it has its B
        // half classified, because both halves share one weighing row.
        q.setSql(QStringLiteral(R"SQL(SELECT C.ID_CARCACA_PESAGEM, C.ID_CLASSIFICACAO_PESAGEM, C.NOME_TERMINAL, C.PESO1, C.PESO2,
       NVL(P.TERMINAL_DIF,0) TERMINAL_DIF, C.ID_ENDERECO_ALMOXARIFADO, C.ID_ENDERECO_ALMOXARIFADO_B
  FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PCP.PARAMETRO_BALANCA P
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.NOME_TERMINAL = P.ESTACAO
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(C.LOCAL_PESAGEM_DIF, 'A') NOT IN ('D', 'B' )
   AND EXISTS (SELECT 1 FROM DRAVO_PCP.PARAMETRO_BALANCA E
                WHERE E.ESTACAO = :ESTACAO
                  AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA
                  AND NVL(E.TERMINAL_DIF,0) = NVL(P.TERMINAL_DIF,0))
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.REGISTRO_ABATE R
                    WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
                      AND ((:BANDA <> 'B') OR ((:BANDA = 'B') AND (NVL(R.CLASSIFICADO_BANDA_B,0) = 1))))
 ORDER BY C.ID_CARCACA_PESAGEM)SQL"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(campo("ID_LOTE_ABATE").value());
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        q.paramByName(QStringLiteral("ESTACAO")).setAsString(BuscaEstacaoTrabalho());
        q.paramByName(QStringLiteral("BANDA")).setAsString(d->vBanda);
        q.open();
        if (!q.isEmpty()) {
            if (q.fieldByName(QStringLiteral("TERMINAL_DIF")).asInteger() == 1 &&
                q.fieldByName(QStringLiteral("NOME_TERMINAL")).asString() != BuscaEstacaoTrabalho()) {
                MensagemAutoFechar(QStringLiteral("Atenção! A Classificação deve ser feita pelo DIF ! "));
                cds_Registro->close();
                ui::Abort();
            }
            const double p1 = q.fieldByName(QStringLiteral("PESO1")).asFloat();
            const double p2 = q.fieldByName(QStringLiteral("PESO2")).asFloat();
            // Only the row with the lowest id is considered: if its band has no weight yet, the
            // post is refused even when a later weighing is complete.
            if (!classificacao::BandaPesada(d->vBanda, p1, p2)) {
                MensagemAutoFechar(QStringLiteral("Atenção! Aguarde a pesagem da segunda banda ! "));
                cds_Registro->close();
                ui::Abort();
            }
            campo("ID_CARCACA_PESAGEM").setValue(q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
            classePesagem = q.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value();
            // With the parameter at 0 the address comes from the weighing. For a = 10 and b = 20,
            // band "A" gets 10 and "B" gets 20; if a is empty, "A" also gets 20. With both empty,
            // the address read earlier stays.
            if (ParametroInt("UTILIZA_END_CLASS_FINAL") == 0) {
                const QVariant a = q.fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).value();
                const QVariant b = q.fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B")).value();
                if (!classificacao::vazioOuZero(a) && d->vBanda != QStringLiteral("B"))
                    e.endereco = a;
                else if (!classificacao::vazioOuZero(b))
                    e.endereco = b;
            }
        } else if (ParametroInt("MODO_CLASSIFICACAO_FINAL") == 2) {
            // Only mode 2 insists on a weighing; in other modes the post goes on without a new
            // link and the weight class returned is Null.
            MensagemAutoFechar(QStringLiteral("Atenção! Aguarde a pesagem da carcaça ! "));
            cds_Registro->close();
            ui::Abort();
        }
    }
    return classePesagem;
}

// The choices into the record, in the columns of the band being classified.
void TF_ClassificacaoFinal::GravaEscolhasBanda(classificacao::EscolhasClassificacao &e)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    // Species and carcass typification have a single column each, so classifying the second half
    // overwrites what the first half stored there.
    campo("ID_ESPECIE").setValue(e.especie);
    campo("ID_TIPIFICACAO_CARCACA").setValue(e.tipificacaoCarcaca);
    const bool plano = !Q_LinhaProducao->active() || Q_LinhaProducao->isEmpty()
                           ? false
                           : Q_LinhaProducao->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 1;
    // Under a storage plan the address is dropped, whether it was chosen on the screen or
    // inherited from the weighing, and Null goes to the record.
    if (plano)
        e.endereco = QVariant();
    d->vEndereco = e.endereco;
    // "AB" takes this branch too, so this method leaves the B columns alone for it.
    if (d->vBanda != QStringLiteral("B")) {
        campo("CLASSIFICADO").setValue(1);
        campo("USUARIO_CLASSIFICACAO").clear();
        campo("ID_TIPIFICACAO").setValue(e.destino);
        campo("ID_QUALIDADE").setValue(e.qualidade);
        campo("ID_ENDERECO_ALMOXARIFADO").setValue(e.endereco);
    } else {
        campo("CLASSIFICADO_BANDA_B").setValue(1);
        campo("USUARIO_CLASS_BANDA_B").setValue(BuscaUsuario());
        campo("DATA_CLASS_BANDA_B").setValue(rtl::fromDays(BuscaDataServidor()));
        campo("ID_TIPIFICACAO_B").setValue(e.destino);
        campo("ID_QUALIDADE_B").setValue(e.qualidade);
        campo("ID_ENDERECO_ALMOXARIFADO_B").setValue(e.endereco);
    }
    campo("ULTIMO_PONTO_ATUALIZADO").setValue(QStringLiteral("FIN"));
    campo("ULTIMA_BANDA_CLASSIFICADA").setValue(d->vBanda);
    // Unlike the other choices, a Null age is not written, so the record keeps its ID_IDADE when
    // no age was chosen.
    if (!e.idade.isNull())
        campo("ID_IDADE").setValue(e.idade);
}

// The linked weighing row takes the classification and its weight class.
void TF_ClassificacaoFinal::AtualizaPesagemVinculada(QVariant classePesagem)
{
    auto campo = [this](const char *nome) -> db::Field & { return cds_Registro->fieldByName(QLatin1String(nome)); };
    const QVariant idCarcaca = campo("ID_CARCACA_PESAGEM").value();
    double pesoTotal = 0;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT c.peso1+c.peso2 PESO_TOTAL FROM DRAVO_PEC.CARCACA_PESAGEM c
 WHERE c.id_carcaca_pesagem = :id_carcaca_pesagem)SQL"));
        q.paramByName(QStringLiteral("id_carcaca_pesagem")).setValue(idCarcaca);
        q.open();
        pesoTotal = q.isEmpty() ? 0 : q.field(0).asFloat();
    }
    // Zero stands for no class found; the DECODE in the UPDATE then keeps the class already in the
    // weighing row.
    double classe = 0;
    if (pesoTotal > 0) {
        db::Query q(NomeDBXConnection);
        // Both ends of the range count, so 240 belongs to a class from 180 to 240. The weight
        // compared is the sum of the two halves, whichever band is being classified.
        q.setSql(QStringLiteral(R"SQL(SELECT c.id_classificacao_pesagem FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM c
 WHERE :peso_total between c.peso_inicial and c.peso_final
   AND c.ativo = 1
   AND c.id_especie_gado = :id_especie_gado
   AND c.codigo_empresa = :codigo_empresa)SQL"));
        q.paramByName(QStringLiteral("peso_total")).setAsFloat(pesoTotal);
        q.paramByName(QStringLiteral("id_especie_gado")).setValue(campo("ID_ESPECIE").value());
        q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
        q.open();
        classe = q.isEmpty() ? 0 : q.field(0).asFloat();
    }
    // True for "AB" as well as "A". The zeros passed for the other half's parameters never reach
    // the row, because the DECODE on the band does not select them.
    const bool ab = d->vBanda != QStringLiteral("B");
    double codigoAlmoxarifado = 0;
    // Zero again means leave the column as it is, so a closed or empty list, a list without this
    // column or a negative code keeps the row's CODIGO_ALMOXARIFADO.
    if (cds_Endereco->active() && !cds_Endereco->isEmpty() && cds_Endereco->findField(QStringLiteral("CODIGO_ALMOXARIFADO")))
        codigoAlmoxarifado = std::max(0.0, cds_Endereco->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asFloat());
    // Band "A" keeps the B half's address and destination; "AB" gives both halves the new
    // values; "B" writes the B columns from the B values.
    classificacao::executa(QStringLiteral(R"SQL(BEGIN
  UPDATE DRAVO_PEC.CARCACA_PESAGEM
     SET ID_ESPECIE_GADO = :ID_ESPECIE_GADO,
         ID_TIPIFICACAO_GADO = DECODE( :BANDA , 'A', :ID_TIPIFICACAO_GADO , 'AB',:ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO  ),
         ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,
         ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA,
         ID_ENDERECO_ALMOXARIFADO = DECODE( :BANDA , 'A', :ID_ENDERECO_ALMOXARIFADO , 'AB',:ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO  ),
         ID_CLASSIFICACAO_PESAGEM = DECODE(:ID_CLASSIFICACAO,0,ID_CLASSIFICACAO_PESAGEM,:ID_CLASSIFICACAO),
         CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO ,0 ,CODIGO_ALMOXARIFADO ,:CODIGO_ALMOXARIFADO ),
         ID_IDADE = :ID_IDADE,
         ID_ENDERECO_ALMOXARIFADO_B = DECODE( :BANDA , 'B', :ID_ENDERECO_ALMOXARIFADO_B , 'AB', :ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B  ),
         ID_TIPIFICACAO_GADO_B = DECODE( :BANDA , 'B', :ID_TIPIFICACAO_GADO_B , 'AB', :ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B  )
   WHERE id_carcaca_pesagem = :id_carcaca_pesagem;
END;)SQL"),
            {{QStringLiteral("BANDA"), d->vBanda},
             {QStringLiteral("ID_ESPECIE_GADO"), campo("ID_ESPECIE").value()},
             {QStringLiteral("ID_TIPIFICACAO_GADO"), ab ? QVariant(campo("ID_TIPIFICACAO").asFloat()) : QVariant(0.0)},
             {QStringLiteral("ID_TIPIFICACAO_CARCACA"), campo("ID_TIPIFICACAO_CARCACA").value()},
             {QStringLiteral("ID_QUALIDADE_CARCACA"), campo(ab ? "ID_QUALIDADE" : "ID_QUALIDADE_B").value()},
             // A record without an address leaves the weighing row without one (no id 0).
             {QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), ab ? campo("ID_ENDERECO_ALMOXARIFADO").value() : QVariant(0.0)},
             {QStringLiteral("ID_CLASSIFICACAO"), classe},
             {QStringLiteral("CODIGO_ALMOXARIFADO"), codigoAlmoxarifado},
             {QStringLiteral("ID_IDADE"), campo("ID_IDADE").value()},
             {QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), ab ? QVariant(0.0) : campo("ID_ENDERECO_ALMOXARIFADO_B").value()},
             {QStringLiteral("ID_TIPIFICACAO_GADO_B"), ab ? QVariant(0.0) : QVariant(campo("ID_TIPIFICACAO_B").asFloat())},
             {QStringLiteral("id_carcaca_pesagem"), idCarcaca}});
    // A class found by total weight takes precedence; otherwise the one read when the weighing was
    // linked goes into the nomenclature search below.
    if (classe > 0)
        classePesagem = classe;
    if (RacaControlaClassificacao(campo("ID_RACA").value())) {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT N.ID_NOMENCLATURA_ABATE FROM DRAVO_PEC.NOMENCLATURA_ABATE N
 WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND N.ID_ESPECIE_GADO = :ID_ESPECIE_GADO
   AND N.ID_IDADE = :ID_IDADE
   AND N.ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA
   AND N.ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM)SQL"));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        q.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(campo("ID_ESPECIE").value());
        q.paramByName(QStringLiteral("ID_IDADE")).setValue(campo("ID_IDADE").value());
        q.paramByName(QStringLiteral("ID_QUALIDADE_CARCACA")).setValue(campo("ID_QUALIDADE").value());
        q.paramByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).setValue(classePesagem);
        q.open();
        // Without a match the record keeps the nomenclature it had. The value is set during the
        // post, so it is saved with the other fields.
        if (!q.isEmpty())
            campo("ID_NOMENCLATURA_ABATE").setValue(q.field(0).value());
    }
}
