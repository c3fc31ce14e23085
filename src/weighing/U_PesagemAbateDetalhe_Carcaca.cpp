// The carcass record of the weighing form: its record set, update statements and events, the
// opening of the weighing and the pre-filling of the next carcass. The band saves are in
// U_PesagemAbateDetalhe_Bandas.cpp.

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

// Stored column → record-set field, for the columns whose field has another name.
QString campoDaColuna(const QString &coluna)
{
    // These four columns carry display names as aliases in the select of Q_Principal, so looking
    // them up by their stored name would miss the field. The other names pass through unchanged:
    // SEQUENCIA1 stays SEQUENCIA1. The comparison is case-sensitive, so the caller passes the name
    // in upper case.
    if (coluna == QLatin1String("CARCACA1"))
        return QStringLiteral("Número Carcaça1");
    if (coluna == QLatin1String("PESO1"))
        return QStringLiteral("Peso");
    if (coluna == QLatin1String("CARCACA2"))
        return QStringLiteral("Número Carcaça2");
    if (coluna == QLatin1String("PESO2"))
        return QStringLiteral("Peso2");
    return coluna;
}

// Recognises a duplicate key by the error text: Oracle's ORA-00001, or the word UNIQUE in upper or
// lower case. It tells that a unique constraint was broken, not which one.
bool violaChaveUnica(const std::exception &e)
{
    const QString t = QString::fromUtf8(e.what());
    return t.contains(QLatin1String("ORA-00001")) || t.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

// A combo that is missing or has nothing selected gives a null value, so the field is stored as
// NULL and not as 0.
QVariant escolhido(const QComboBox *c)
{
    return c && c->currentIndex() >= 0 ? c->currentData() : QVariant();
}

// Selects by the stored id. A null value, or an id that is not in the list, leaves the current
// choice standing, so a choice can carry over from the carcass before.
void escolhe(QComboBox *c, const QVariant &v)
{
    if (!c || v.isNull())
        return;
    const int i = c->findData(v);
    if (i >= 0)
        c->setCurrentIndex(i);
}

// Weights are stored with three decimals: look classes up on the stored value, so a total
// equal to a class's upper bound falls in that class.
double pesoArmazenado(double w) { return double(std::llround(w * 1000.0)) / 1000.0; }

// Parameter names equal the column names, because Q_PrincipalUpdateRecord binds them by name from
// the record set. A column added here needs a field of that name in the select of Q_Principal, or
// an entry in campoDaColuna when its field is called something else.
const char *const kInsert = R"(INSERT /*PRG# 7184*/ INTO DRAVO_PEC.CARCACA_PESAGEM
  (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, CARCACA1, PESO1, CARCACA2, PESO2, SEQUENCIA1, SEQUENCIA2,
   ID_ESPECIE_GADO, ID_CLASSIFICACAO_PESAGEM, PERCENTUAL_DESCONTO_PESO, ID_QUALIDADE_CARCACA,
   ID_QUALIDADE_CARCACA_B, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B, ID_TIPIFICACAO_CARCACA, IMPRESSO,
   CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B, TARA, NOME_TERMINAL,
   ID_RACA, ID_IDADE, ID_DESTINO_ABATE, ID_OCORRENCIA_ABATE)
VALUES
  (:ID_CARCACA_PESAGEM, :ID_LOTE_ABATE, :CARCACA1, :PESO1, :CARCACA2, :PESO2, :SEQUENCIA1, :SEQUENCIA2,
   :ID_ESPECIE_GADO, :ID_CLASSIFICACAO_PESAGEM, :PERCENTUAL_DESCONTO_PESO, :ID_QUALIDADE_CARCACA,
   :ID_QUALIDADE_CARCACA_B, :ID_TIPIFICACAO_GADO, :ID_TIPIFICACAO_GADO_B, :ID_TIPIFICACAO_CARCACA, :IMPRESSO,
   :CODIGO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO_B, :TARA, :NOME_TERMINAL,
   :ID_RACA, :ID_IDADE, :ID_DESTINO_ABATE, :ID_OCORRENCIA_ABATE))";

// The lot, IMPRESSO and CODIGO_ALMOXARIFADO are written by the insert only: a change to these
// fields on a stored carcass stays in the record set and does not reach the table through this
// statement.
const char *const kModify = R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET CARCACA1 = :CARCACA1, PESO1 = :PESO1, CARCACA2 = :CARCACA2, PESO2 = :PESO2,
       SEQUENCIA1 = :SEQUENCIA1, SEQUENCIA2 = :SEQUENCIA2, ID_ESPECIE_GADO = :ID_ESPECIE_GADO,
       ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM, PERCENTUAL_DESCONTO_PESO = :PERCENTUAL_DESCONTO_PESO,
       ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA, ID_QUALIDADE_CARCACA_B = :ID_QUALIDADE_CARCACA_B,
       ID_TIPIFICACAO_GADO = :ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B = :ID_TIPIFICACAO_GADO_B,
       ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,
       ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO_B,
       TARA = :TARA, NOME_TERMINAL = :NOME_TERMINAL, ID_RACA = :ID_RACA, ID_IDADE = :ID_IDADE,
       ID_DESTINO_ABATE = :ID_DESTINO_ABATE, ID_OCORRENCIA_ABATE = :ID_OCORRENCIA_ABATE
 WHERE ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM)";

const char *const kDelete =
    R"(DELETE /*PRG# 7184*/ FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM)";

} // namespace

// ---------------------------------------------------------------------------------------
// The record set

void TF_PesagemAbateDetalhe::CriarRegistroCarcaca()
{
    // The filter returns four groups of the lot: one-band carcasses without a band-2 weight, this
    // station's own two-band halves, two-band carcasses with both weights, and condemned ones with
    // no weight. A two-band carcass with PESO1 120 and PESO2 0 that another station stored is left
    // out. A species with no PESAGEM counts as two-band.
    d->Q_Principal = new db::Query(NomeDataBase, this);
    d->Q_Principal->setObjectName(QStringLiteral("Q_Principal"));
    // Destination, quality and weight class are outer joins here: a stored carcass stays on
    // screen even when one of its lookup rows is missing.
    d->Q_Principal->setSql(QStringLiteral(R"(SELECT /*PRG# 7184*/ C.ID_CARCACA_PESAGEM, C.ID_LOTE_ABATE,
       C.CARCACA1 "Número Carcaça1", C.PESO1 "Peso", C.CARCACA2 "Número Carcaça2", C.PESO2 "Peso2",
       NVL(C.PESO1, 0) + NVL(C.PESO2, 0) "Total", C.SEQUENCIA1, C.SEQUENCIA2,
       C.ID_ESPECIE_GADO, E.DESCRICAO "Espécie", E.PESAGEM PESAGEM_UNICA, E.SEXO,
       C.ID_CLASSIFICACAO_PESAGEM, CP.DESCRICAO "Classificação", C.PERCENTUAL_DESCONTO_PESO,
       C.ID_QUALIDADE_CARCACA, Q.DESCRICAO "Qualidade", C.ID_QUALIDADE_CARCACA_B, QB.DESCRICAO DESCRICAO_QUALIDADE_B,
       C.ID_TIPIFICACAO_GADO, T.DESCRICAO "Tipificação", T.SIGLA, C.ID_TIPIFICACAO_GADO_B,
       TB.DESCRICAO DESCRICAO_DESTINO_B, C.ID_TIPIFICACAO_CARCACA, C.IMPRESSO, C.CODIGO_ALMOXARIFADO,
       C.ID_ENDERECO_ALMOXARIFADO, C.ID_ENDERECO_ALMOXARIFADO_B, C.TARA, C.NOME_TERMINAL,
       C.ID_RACA, C.ID_IDADE, C.ID_DESTINO_ABATE, C.ID_OCORRENCIA_ABATE,
       RA.SEQUENCIA_ABATE "Rastreabilidade",
       (SELECT MAX(TG.IDENTIFICACAO) FROM DRAVO_PCP.TAG_RFID TG
         WHERE TG.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE AND TG.BANDA = 1) TAG_PESO1,
       (SELECT MAX(TG.IDENTIFICACAO) FROM DRAVO_PCP.TAG_RFID TG
         WHERE TG.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE AND TG.BANDA = 2) TAG_PESO2,
       CASE WHEN NVL(T.GERA_QUARTEIO_VIRTUAL, 0) = 1 OR NVL(TB.GERA_QUARTEIO_VIRTUAL, 0) = 1
            THEN 1 ELSE 0 END GERA_QUARTEIO_VIRTUAL
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  LEFT JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA QB ON QB.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA_B
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_GADO TB ON TB.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO_B
  LEFT JOIN DRAVO_PEC.REGISTRO_ABATE RA ON RA.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND (   (NVL(C.PESO2, 0) = 0 AND E.PESAGEM = 'U')
        OR (NVL(C.PESO2, 0) = 0 AND NVL(E.PESAGEM, 'B') <> 'U' AND UPPER(C.NOME_TERMINAL) = UPPER(:NOME_TERMINAL))
        OR (C.PESO1 > 0 AND C.PESO2 > 0 AND NVL(E.PESAGEM, 'B') <> 'U')
        OR (NVL(C.PESO1, 0) = 0 AND NVL(C.PESO2, 0) = 0 AND C.CONDENADO = 1))
/*FILTRO*/
 ORDER BY C.ID_CARCACA_PESAGEM)"));
    // With cached updates a post only changes the record set in memory. The table is written when
    // GravaPendentes applies the changes, which is why Q_PrincipalAfterPost has to call it.
    d->Q_Principal->setCachedUpdates(true);

    d->Upd_Principal = new db::UpdateSQL(NomeDataBase, this);
    d->Upd_Principal->setObjectName(QStringLiteral("Upd_Principal"));
    d->Upd_Principal->insertSQL = QString::fromUtf8(kInsert);
    d->Upd_Principal->modifySQL = QString::fromUtf8(kModify);
    d->Upd_Principal->deleteSQL = QString::fromUtf8(kDelete);

    // BETWEEN includes both bounds, so a weight on a shared limit matches two classes. With
    // classes 200 to 220 and 220 to 240, a weight of 220 returns both; the order by PESO_INICIAL
    // puts the lower one first, and ExigeClasse reads the first row.
    d->Q_ClassifPeso = new db::Query(NomeDataBase, this);
    d->Q_ClassifPeso->setObjectName(QStringLiteral("Q_ClassifPeso"));
    d->Q_ClassifPeso->setSql(QStringLiteral(R"(SELECT C.ID_CLASSIFICACAO_PESAGEM, C.DESCRICAO
  FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM C
 WHERE C.ATIVO = 1
   AND C.ID_ESPECIE_GADO = :ID_ESPECIE_GADO
   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND :PESO BETWEEN C.PESO_INICIAL AND C.PESO_FINAL
 ORDER BY C.PESO_INICIAL)"));

    d->Q_Principal->afterOpen = [this](db::DataSet &) { Q_PrincipalAfterOpen(); };
    d->Q_Principal->afterInsert = [this](db::DataSet &) { Q_PrincipalAfterInsert(); };
    d->Q_Principal->afterEdit = [this](db::DataSet &) { Q_PrincipalAfterEdit(); };
    d->Q_Principal->beforePost = [this](db::DataSet &) { Q_PrincipalBeforePost(); };
    d->Q_Principal->afterPost = [this](db::DataSet &) { Q_PrincipalAfterPost(); };
    d->Q_Principal->onUpdateRecord = [this](db::DataSet &, db::UpdateKind kind, db::UpdateAction &action) {
        Q_PrincipalUpdateRecord(kind);
        // Reports the row as written, since the handler has already run the statement itself. When
        // the statement fails the exception leaves before this line.
        action = db::UpdateAction::Applied;
    };
}

// Field of the current row of the carcass record set. The names hold accented letters, so the
// literal is converted as UTF-8. What it returns changes as soon as the record set moves to
// another row.
db::Field &TF_PesagemAbateDetalhe::C(const char *campo) const
{
    return d->Q_Principal->fieldByName(QString::fromUtf8(campo));
}

// Gives 0 when the parameters are closed or have no row, so callers cannot tell a missing
// parameter row from a stored 0: tests written as "== 0" hold in both cases.
double TF_PesagemAbateDetalhe::Par(const char *coluna) const
{
    if (!d->Q_Parametro->active() || d->Q_Parametro->isEmpty())
        return 0;
    return d->Q_Parametro->fieldByName(QString::fromUtf8(coluna)).asFloat();
}

// Text counterpart of Par: an empty string stands for a closed or empty parameter set, so a
// comparison with a code such as "C" simply fails.
QString TF_PesagemAbateDetalhe::ParS(const char *coluna) const
{
    if (!d->Q_Parametro->active() || d->Q_Parametro->isEmpty())
        return QString();
    return d->Q_Parametro->fieldByName(QString::fromUtf8(coluna)).asString();
}

// Without a permission row the answer is 0, which callers treat as no printing at the weighing,
// since they compare with 1.
int TF_PesagemAbateDetalhe::ImprimirPesagemCarcaca() const
{
    if (!d->Q_Veri_Permissao->active() || d->Q_Veri_Permissao->isEmpty())
        return 0;
    return int(d->Q_Veri_Permissao->fieldByName(QStringLiteral("IMPRIMIR_PESAGEM_CARCACA")).asInteger());
}

// The storage-address choice is in use when it is shown with its addresses loaded.
bool TF_PesagemAbateDetalhe::EnderecamentoEmUso() const
{
    return DBLookupComboBoxEndereco->isVisible() && DBLookupComboBoxEndereco->count() > 0;
}

// "U" is the code that the select of Q_Principal tests in PESAGEM: such a species is weighed in
// one band, and any other value means two.
bool TF_PesagemAbateDetalhe::EspecieUnica() const { return especiePesagem() == QLatin1String("U"); }

// The update handler: the statements of Upd_Principal bound from the record's fields.
void TF_PesagemAbateDetalhe::Q_PrincipalUpdateRecord(db::UpdateKind kind)
{
    // Anything that is neither an insert nor a modify takes the delete statement.
    const QString &texto = kind == db::UpdateKind::Insert   ? d->Upd_Principal->insertSQL
                           : kind == db::UpdateKind::Modify ? d->Upd_Principal->modifySQL
                                                            : d->Upd_Principal->deleteSQL;
    db::Query q(d->Upd_Principal->databaseName);
    q.setSql(texto);
    for (db::Param &p : q.params()) {
        // Upper case, because the comparison below and campoDaColuna both expect it.
        const QString nome = p.name().toUpper();
        if (nome == QLatin1String("OLD_ID_CARCACA_PESAGEM")) {
            const db::Field &f = C("ID_CARCACA_PESAGEM");
            // The row is found by the id it was read with, even if the field has changed since.
            // Without an old value the current id serves.
            p.setValue(f.oldValue().isNull() ? f.value() : f.oldValue());
        } else {
            p.setValue(d->Q_Principal->fieldByName(campoDaColuna(nome)).value());
        }
    }
    try {
        q.execSQL();
    } catch (const std::exception &e) {
        // A duplicate on insert means that another station took the number between its reading and
        // this write. It leaves as its own exception type, without the error dialog and the cancel
        // of Q_PrincipalUpdateError, so the caller can offer a new save. Number 7 appears in the
        // text as 0007.
        if (kind == db::UpdateKind::Insert && violaChaveUnica(e))
            throw ConflitoNumeroCarcaca(
                QStringLiteral("A carcaça número %1 deste lote já foi gravada por outra estação. "
                               "Grave a banda de novo: a carcaça recebe o próximo número livre.")
                    .arg(rtl::FormatFloat(QStringLiteral("0000"), C("Número Carcaça1").asFloat())));
        // The handler cancels and informs the operator; the rethrow is still needed, so that
        // GravaPendentes rolls back and the steps after the write do not run.
        Q_PrincipalUpdateError(e);
        throw;
    }
}

// Writes the pending changes of the record set: inside the band save's transaction, or in a
// short one of its own.
void TF_PesagemAbateDetalhe::GravaPendentes()
{
    db::Database &base = db::Database::byName(d->Q_Principal->databaseName());
    // Only a transaction started here is committed or rolled back here. Inside a band's save the
    // outer transaction stays open, and its owner decides about it after the exception.
    const bool propria = !base.inTransaction();
    if (propria)
        base.startTransaction();
    try {
        d->Q_Principal->applyUpdates();
        if (propria)
            base.commit();
    } catch (...) {
        // The second test covers a commit that failed after already ending the transaction: there
        // is then nothing left to roll back.
        if (propria && base.inTransaction())
            base.rollback();
        throw;
    }
    // Reached only when the statements, and the commit of an own transaction, went through. Within
    // a band's save it runs before the outer commit.
    d->Q_Principal->commitUpdates();
}

// Highest number used in the lot, in either column and by any station. The NVLs matter because
// GREATEST returns null when one argument is null: a lot with no carcass gives 0, and one whose
// highest numbers are 11 and 12 gives 12.
double TF_PesagemAbateDetalhe::MaiorNumeroCarcaca()
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT GREATEST(NVL(MAX(CARCACA1), 0), NVL(MAX(CARCACA2), 0)) ULTIMO "
                            "  FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}

// Replaces the counter in memory with the stored maximum, which also drops numbers handed out to a
// carcass that was not written.
void TF_PesagemAbateDetalhe::LerUltimoNumeroCarcaca() { d->UltimoNumeroCarcaca = MaiorNumeroCarcaca(); }

void TF_PesagemAbateDetalhe::DefinirUltimoNumeroCarcaca(double ultimo) { d->UltimoNumeroCarcaca = ultimo; }

// Each carcass takes two numbers in a row, one per band. With the counter at 12 it gets 13 and 14,
// and the counter ends at 14. Nothing is reserved in the database, so the numbers are provisional
// until the row is inserted.
void TF_PesagemAbateDetalhe::NumerarCarcaca()
{
    C("Número Carcaça1").setAsFloat(d->UltimoNumeroCarcaca + 1);
    C("Número Carcaça2").setAsFloat(d->UltimoNumeroCarcaca + 2);
    d->UltimoNumeroCarcaca += 2;
}

// Undoes exactly one NumerarCarcaca, taking 14 back to 12. Call it once for a numbered carcass
// that is dropped, and before the next append, so that the same pair is given out again.
void TF_PesagemAbateDetalhe::DevolverNumerosCarcaca() { d->UltimoNumeroCarcaca -= 2; }

// Binds the lot and the station again at each opening. The station name decides which unfinished
// two-band carcasses are seen, so RetomarMeiaCarcacaOuNova relies on it.
void TF_PesagemAbateDetalhe::AbrirPrincipal()
{
    d->Q_Principal->close();
    d->Q_Principal->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    d->Q_Principal->paramByName(QStringLiteral("NOME_TERMINAL")).setAsString(Estacao());
    d->Q_Principal->open();
}

// ---------------------------------------------------------------------------------------
// "&Abrir Pesagem"

void TF_PesagemAbateDetalhe::SpeedButton1Click()
{
    DBEdit2->setEnabled(true);
    DBEdit4->setEnabled(true);
    B_Estornar->setEnabled(true);
    B_Graxaria->setEnabled(true);
    // The choices are filled before the record set opens, because the append further down copies
    // them from the combo boxes into the new carcass.
    AtualizaDadosPesagem();
    VerificarOrdemProducaoTendal();
    DefinirPortaRomaneio();
    // A negative tare stops the opening before the ticket is started and a carcass is appended.
    // Zero is accepted.
    if (d->valorTara < 0) {
        ui::Dialogs::messageDlg(QStringLiteral("O valor da tara não pode ser menor que zero."), ui::DialogType::Error,
                                ui::Button::OK);
        Foca(NumEdit1);
        return;
    }
    HabilitaSelecaoLote();
    HabilitaProximoLote();
    d->Ticket.AbrePesagem();
    d->conta_cabeca = 0;
    AbrirPrincipal();
    // Must be read before RetomarMeiaCarcacaOuNova, whose append would leave the record set no
    // longer empty.
    d->vazio = d->Q_Principal->isEmpty();
    AtualizaGrids();
    // The counter has to be current before the append, since Q_PrincipalAfterInsert numbers the
    // new carcass from it.
    LerUltimoNumeroCarcaca();
    d->Ticket.ComecaPagina();
    const bool retomaBanda2 = RetomarMeiaCarcacaOuNova();
    if (retomaBanda2) {
        // A resumed carcass belongs to a weighing already under way, so the ticket's range goes
        // back to the lowest carcass id of the lot. With a new carcass the range starts at that
        // carcass.
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT MIN(ID_CARCACA_PESAGEM) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
        q.open();
        d->Ticket.ComecaEm(q.field(0).asFloat());
    } else {
        d->Ticket.ComecaEm(C("ID_CARCACA_PESAGEM").asFloat());
    }
    SpeedButton1->setEnabled(false);
    const double modo = Par("MODO_CLASSIFICACAO_FINAL");
    if (modo > 0) {
        for (QComboBox *c : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox5})
            c->setEnabled(true);
        // Under automatic classification the quality comes from the slaughter record, so its combo
        // box stays locked while the other choices open.
        DBLookupComboBox3->setEnabled(Par("UTILIZA_CLASS_AUTO_CARCACA") == 0);
    }
    if (EnderecamentoEmUso())
        DBLookupComboBoxEndereco->setEnabled(modo > 0);
    if (!CheckBox2->isChecked() && !FocoEm(DBEdit4))
        Foca(DBLookupComboBox1);
    // Both buttons go off first, so that a state left from an earlier opening does not survive;
    // the cases below turn on what the configuration allows.
    SpeedButton4->setEnabled(false);
    SpeedButton11->setEnabled(false);
    // LAYOUT_F prints the ticket header at once. In the other layouts a final romaneio enables
    // just its button, and without one the header is printed only when weighing prints are
    // permitted.
    if (d->layout_pesagem != QLatin1String("LAYOUT_F")) {
        if (Par("IMPRIME_ROMANEIO_FINAL") != 0) {
            SpeedButton11->setEnabled(true);
        } else if (ImprimirPesagemCarcaca() == 1) {
            SpeedButton4->setEnabled(true);
            SpeedButton11->setEnabled(true);
            ImprimirCabecalhoTicket();
        }
    } else {
        ImprimirCabecalhoTicket();
    }
    SpinEdit1->setEnabled(false);
    CheckBoxSubtotal->setEnabled(false);
    NumEdit1->setEnabled(false);
    // A carcass taken up on band 2 is where a band-1 save leaves it: the half on the scale may
    // still be band 1's, so band 2 waits for the scale to empty first.
    if (retomaBanda2 && CheckBox2->isChecked())
        d->entrada.fecharNovaPesagem();
    else
        d->entrada.abrirNovaPesagem();
    // The ports are configured again when the scale is set to "S" or its socket is not connected.
    // Reading is paused straight after, so no weight comes in while the opening is unfinished.
    if (d->parametroPeriferico.balancaComunicacao == QLatin1String("S") || !ssClientBalanca->active()) {
        ConfigurarPortasComunicacao();
        d->entrada.pausarLeitura();
    }
    if (Par("IMPRIME_ROMANEIO_FINAL") == 1 || ImprimirPesagemCarcaca() == 1)
        SpeedButton11->setEnabled(true);
    if (CheckBox2->isChecked() && !FocoEm(DBEdit4) && modo != 0)
        Foca(DBEdit2);
    // Has the last word on the storage choice and overrides what the classification mode set
    // above: it is locked only when addresses follow traceability and the lot has slaughter
    // records, as counted by AtualizaDadosPesagem.
    DBLookupComboBoxEndereco->setEnabled(!(d->utiliza_endereco_rastr && d->existe_registro_abate));
    PageControlBandas->setEnabled(true);
    B_SegundaVia->setVisible(Par("LOCAL_IMP_ETQ_RASTREABILIDADE") == 1);
    // The pause is repeated because the branch above may not have run. Reading is released as the
    // very last step, with the record, the choices and the focus in place.
    d->entrada.pausarLeitura();
    LiberaLeituraBalanca();
}

// The id of a new carcass, when it has none yet: at its insertion, and again inside the band-1
// write transaction when the insertion met a busy database. The ticket's range starts at the
// first id the opening gets.
void TF_PesagemAbateDetalhe::ExigeIdCarcaca()
{
    // Makes the method repeatable: the call at the band-1 save takes no second sequence number
    // when the insertion already got one.
    if (!C("ID_CARCACA_PESAGEM").isNull())
        return;
    const double id = ProximoSequencial(QStringLiteral("DRAVO_PEC.SQ_CARCACA_PESAGEM"));
    C("ID_CARCACA_PESAGEM").setAsFloat(id);
    // Zero means that the range has no start yet, so later carcasses do not move it.
    if (d->Ticket.primeira_cabeca == 0)
        d->Ticket.ComecaEm(id);
}

// The station's own half carcass of the lot (band 1 stored, band 2 not, a two-band species),
// wherever the other stations' complete carcasses put it among the rows: the record set goes
// to it. None: to the last row.
bool TF_PesagemAbateDetalhe::IrParaMeiaCarcacaDaEstacao()
{
    db::Query &q = *d->Q_Principal;
    // The column positions are looked up once and the rows are then read by index, so the search
    // does not move the current record from row to row.
    const int colPeso = C("Peso").index(), colPeso2 = C("Peso2").index();
    const int colUnica = C("PESAGEM_UNICA").index(), colEstacao = C("NOME_TERMINAL").index();
    // Runs from the last row back, so if the station has several halves the most recent id wins,
    // as the rows are ordered by id.
    for (int r = q.recordCount() - 1; r >= 0; --r) {
        if (db::Field::variantToFloat(q.rowValue(r, colPeso)) > 0 && db::Field::variantToFloat(q.rowValue(r, colPeso2)) == 0 &&
            q.rowValue(r, colUnica).toString() != QLatin1String("U") &&
            q.rowValue(r, colEstacao).toString().compare(Estacao(), Qt::CaseInsensitive) == 0) {
            // Rows are counted from 0 here and record numbers from 1: a match at row 4 is record
            // 5.
            q.setRecNo(r + 1);
            return true;
        }
    }
    q.last();
    return false;
}

// The station's own half carcass taken up on band 2, or else a new carcass: as the weighing
// opens and after the record set was reopened (a reprint). True when a half carcass was.
bool TF_PesagemAbateDetalhe::RetomarMeiaCarcacaOuNova()
{
    if (!IrParaMeiaCarcacaDaEstacao()) {
        d->Q_Principal->append();
        return false;
    }
    // Entering edit fires Q_PrincipalAfterEdit, which brings the combo boxes to the stored choices
    // of this carcass. Without it the next post would write the choices pre-filled for another
    // animal.
    d->Q_Principal->edit();
    // The stored band 1 counts as read before the focus moves: leaving the band-1 edit must
    // not take it for a band still to weigh.
    if (d->Q_Especie->active() && !d->Q_Especie->isEmpty())
        d->PesoMinimo = d->Q_Especie->fieldByName(QStringLiteral("PESO_MINIMO")).asFloat();
    d->definirPesoLido(1, !EspecieUnica());
    Foca(DBEdit4);
    return true;
}

// ---------------------------------------------------------------------------------------
// Dataset events

void TF_PesagemAbateDetalhe::FormatosPrincipal(db::DataSet &ds)
{
    // Formats affect the display only: 213.456 shows with one decimal, while the field keeps its
    // value for the weight class and the write. Carcass number 7 shows as 0007.
    for (const char *peso : {"Total", "Peso", "Peso2"})
        ds.fieldByName(QString::fromUtf8(peso)).setDisplayFormat(QStringLiteral("##,###,##0.0"));
    for (const char *numero : {"Número Carcaça1", "Número Carcaça2"})
        ds.fieldByName(QString::fromUtf8(numero)).setDisplayFormat(QStringLiteral("0000"));
}

void TF_PesagemAbateDetalhe::Q_PrincipalAfterOpen()
{
    FormatosPrincipal(*d->Q_Principal);
    if (DBGridPrincipal)
        DBGridPrincipal->viewport()->update();
}

// Runs at each append and builds the next carcass: id, lot, numbers, zero weights, then the
// choices standing in the combo boxes. The combos must therefore be filled beforehand. Nothing is
// written to the carcass table here.
void TF_PesagemAbateDetalhe::Q_PrincipalAfterInsert()
{
    d->definirPesosLidos(false, false);
    // A carcass put back after a failed save keeps the id it had: it needs no write, so it
    // comes back also while the database is busy or full.
    // A database held by another station does not stop the opening half done: the band-1
    // save takes the id inside its transaction.
    if (!d->gravacao.restaurando()) {
        // Cleared first because ExigeIdCarcaca returns at once when an id is present.
        C("ID_CARCACA_PESAGEM").clear();
        try {
            ExigeIdCarcaca();
        } catch (const db::DbIndisponivel &e) {
            // Only an unavailable database is tolerated. The carcass then goes on with a null id,
            // and any code that needs the id before the band-1 save must allow for that. Other
            // errors still end the insertion.
            qCWarning(lcPesagem) << "carcaça nova sem id, tomado ao gravar a banda 1:" << e.what();
        }
    }
    C("ID_LOTE_ABATE").setValue(Lote(QStringLiteral("Lote")));
    // These numbers are for the screen until the post: Q_PrincipalBeforePost reads the highest
    // stored number again and renumbers.
    NumerarCarcaca();
    C("Peso").setAsFloat(0);
    C("Peso2").setAsFloat(0);
    C("Total").setAsFloat(0);
    C("ID_ESPECIE_GADO").setValue(escolhido(DBLookupComboBox1));
    C("Espécie").setAsString(DBLookupComboBox1->currentText());
    C("PESAGEM_UNICA").setAsString(especiePesagem());
    if (Par("UTILIZA_CLASS_AUTO_CARCACA") != 0) {
        // Takes the quality from the lot's first automatically classified slaughter record, in
        // slaughter order, that is not tied to an existing carcass. With no such record the
        // quality stays empty here.
        if (C("ID_QUALIDADE_CARCACA").asFloat() == 0) {
            db::Query q(NomeDataBase);
            q.setSql(QStringLiteral(R"(SELECT RA.ID_QUALIDADE
  FROM DRAVO_PEC.REGISTRO_ABATE RA
 WHERE RA.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND RA.ID_CLASSIFICACAO_AUTO IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM)
 ORDER BY RA.SEQUENCIA_ABATE)"));
            q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
            q.open();
            if (!q.isEmpty()) {
                // The combo box is set along with the field, because Q_PrincipalBeforePost copies
                // the quality back from the combo and would otherwise replace it.
                escolhe(DBLookupComboBox3, q.field(0).value());
                C("ID_QUALIDADE_CARCACA").setValue(q.field(0).value());
            }
        }
    } else {
        C("ID_QUALIDADE_CARCACA").setValue(escolhido(DBLookupComboBox3));
    }
    C("ID_TIPIFICACAO_GADO").setValue(escolhido(DBLookupComboBox2));
    C("ID_TIPIFICACAO_CARCACA").setValue(escolhido(DBLookupComboBox5));
    C("ID_RACA").setValue(escolhido(DBLookupComboBoxRaca));
    C("ID_IDADE").setValue(escolhido(DBLookupComboBoxIdade));
    C("ID_DESTINO_ABATE").setValue(escolhido(DBLookupComboBoxMercado));
    C("ID_OCORRENCIA_ABATE").setValue(escolhido(DBLookupComboBoxOcorrencia));
    if (EnderecamentoEmUso())
        C("ID_ENDERECO_ALMOXARIFADO").setValue(escolhido(DBLookupComboBoxEndereco));
    // A line printed band by band is marked when it is on paper; the tape and the romaneio
    // at the end of the lot carry the carcass otherwise.
    C("IMPRESSO").setAsInteger(ImprimirPesagemCarcaca() == 1 && !LinhasTicketNaPesagem() ? 1 : 0);
    // The factors are read again for each new carcass, so a changed parameter takes effect at the
    // next one. With no parameter they are 1.
    d->fator_macho = ValorParametroPesagem(QStringLiteral("fator_macho"), 1).toDouble();
    d->fator_femea = ValorParametroPesagem(QStringLiteral("fator_femea"), 1).toDouble();
    DBEdit2->setEnabled(true);
}

// The reverse of the insertion: the stored choices go into the combo boxes. Q_PrincipalBeforePost
// later copies the combos into the record, so they must show this carcass before it is posted.
void TF_PesagemAbateDetalhe::Q_PrincipalAfterEdit()
{
    if (C("ID_ESPECIE_GADO").asFloat() > 0)
        escolhe(DBLookupComboBox1, C("ID_ESPECIE_GADO").value());
    escolhe(DBLookupComboBox3, C("ID_QUALIDADE_CARCACA").value());
    escolhe(DBLookupComboBox2, C("ID_TIPIFICACAO_GADO").value());
    escolhe(DBLookupComboBox5, C("ID_TIPIFICACAO_CARCACA").value());
    escolhe(DBLookupComboBoxRaca, C("ID_RACA").value());
    escolhe(DBLookupComboBoxIdade, C("ID_IDADE").value());
    escolhe(DBLookupComboBoxMercado, C("ID_DESTINO_ABATE").value());
    escolhe(DBLookupComboBoxOcorrencia, C("ID_OCORRENCIA_ABATE").value());
    if (EnderecamentoEmUso())
        escolhe(DBLookupComboBoxEndereco, C("ID_ENDERECO_ALMOXARIFADO").value());
    // The band-2 choices live on the second band page, built with the classification choices.
}

// The weight class of `total` for the current species and company; none: the class message,
// with its own dialog (insert post and band 1) or as the save's error text (band 2).
void TF_PesagemAbateDetalhe::ExigeClasse(double total, bool comDialogo)
{
    const QString semClasse = QStringLiteral("Classificação Pesagem não cadastrada para a empresa selecionada.");
    // Closed first, so that the query runs again with the new species, company and weight.
    d->Q_ClassifPeso->close();
    d->Q_ClassifPeso->paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(C("ID_ESPECIE_GADO").value());
    d->Q_ClassifPeso->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    // Rounding to three decimals matters at the class limits: a computed 220.0004 is looked up as
    // 220.000 and still falls in a class that ends at 220.
    d->Q_ClassifPeso->paramByName(QStringLiteral("PESO")).setAsFloat(pesoArmazenado(total));
    d->Q_ClassifPeso->open();
    if (d->Q_ClassifPeso->isEmpty()) {
        if (comDialogo) {
            ui::Dialogs::messageDlg(semClasse, ui::DialogType::Error, ui::Button::OK);
            Foca(DBEdit4);
            // The operator has already seen the message, so the operation ends without a second
            // one. The other path throws the text instead and leaves the display to whoever
            // handles the save.
            ui::Abort();
        }
        Foca(DBLookupComboBox1);
        throw db::DbError(semClasse);
    }
    // Only the first row is used, so where classes meet or overlap the one with the lowest
    // starting weight is taken.
    C("Classificação").setAsString(d->Q_ClassifPeso->fieldByName(QStringLiteral("DESCRICAO")).asString());
    C("ID_CLASSIFICACAO_PESAGEM").setValue(d->Q_ClassifPeso->fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value());
    C("PERCENTUAL_DESCONTO_PESO").setAsFloat(Par("PERC_DESCONTO_ACERTO_PRECO"));
}

// The weight class of the carcass's "Total" less the price-adjustment discount, when there
// is a total.
void TF_PesagemAbateDetalhe::ClassificaTotal(bool comDialogo)
{
    const double total = C("Total").asFloat();
    // No weight means no lookup: the class fields stay as they are and no message appears.
    if (total <= 0)
        return;
    double desconto = 0;
    // The discount lowers only the weight used for the lookup; "Total" is unchanged. With a total
    // of 250 and 2 percent, the discount is 5 and the class is the one for 245.
    if (Par("UTILIZA_DESCONTO_DEFAULT_PRECO") == 1 && Par("PERC_DESCONTO_ACERTO_PRECO") > 0)
        desconto = total * Par("PERC_DESCONTO_ACERTO_PRECO") / 100.0;
    ExigeClasse(total - desconto, comDialogo);
}

// Completes the row in layers, and the order counts. The combo boxes come first, then the species
// of a linked slaughter record, then the weight class for that species, and last the
// classification copied from the slaughter record, which overrides the choices. An abort or
// exception in here stops the post.
void TF_PesagemAbateDetalhe::Q_PrincipalBeforePost()
{
    const bool novo = d->Q_Principal->state() == db::DataSetState::Insert;
    C("ID_ESPECIE_GADO").setValue(escolhido(DBLookupComboBox1));
    C("Espécie").setAsString(DBLookupComboBox1->currentText());
    // With nothing selected the quality already in the record is kept, unlike the choices below,
    // which are then set to null.
    if (DBLookupComboBox3->currentIndex() >= 0) {
        C("ID_QUALIDADE_CARCACA").setValue(escolhido(DBLookupComboBox3));
        C("Qualidade").setAsString(DBLookupComboBox3->currentText());
    }
    C("ID_TIPIFICACAO_CARCACA").setValue(escolhido(DBLookupComboBox5));
    C("SEQUENCIA1").setAsFloat(d->nSequencia1);
    C("SEQUENCIA2").setAsFloat(d->nSequencia2);
    C("NOME_TERMINAL").setAsString(Estacao());
    C("TARA").setAsFloat(d->valorTara);
    C("CODIGO_ALMOXARIFADO").setValue(DBLookupComboBoxEndereco->currentIndex() >= 0
                                          ? DBLookupComboBoxEndereco->property("codigo_almoxarifado")
                                          : QVariant());
    // Once band 2 has a weight, the address and type chosen for band 1 are no longer touched,
    // since the combo boxes may have moved on; only band 2's own address is added.
    if (C("Peso2").asFloat() != 0) {
        if (d->vIdEnderecoAlmoxarifadoB != 0)
            C("ID_ENDERECO_ALMOXARIFADO_B").setAsFloat(d->vIdEnderecoAlmoxarifadoB);
    } else {
        if (EnderecamentoEmUso())
            C("ID_ENDERECO_ALMOXARIFADO").setValue(escolhido(DBLookupComboBoxEndereco));
        C("ID_TIPIFICACAO_GADO").setValue(escolhido(DBLookupComboBox2));
        C("Tipificação").setAsString(DBLookupComboBox2->currentText());
    }
    // A zero address becomes null, so the columns hold either an address id or nothing.
    for (const char *end : {"ID_ENDERECO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO_B"})
        if (!C(end).isNull() && C(end).asFloat() == 0)
            C(end).clear();
    if (Par("ETQ_ABATE_SEM_RASTREABILIDADE") == 0) {
        // Band 2's type comes from the pre-filled slaughter record when that had one; otherwise
        // band 2 gets the same choice as band 1.
        if (d->vIdtipificacaoGadoB != 0) {
            C("ID_TIPIFICACAO_GADO_B").setAsFloat(d->vIdtipificacaoGadoB);
            const int i = DBLookupComboBox2->findData(d->vIdtipificacaoGadoB);
            C("DESCRICAO_DESTINO_B").setAsString(i >= 0 ? DBLookupComboBox2->itemText(i) : QString());
        } else {
            C("ID_TIPIFICACAO_GADO_B").setValue(escolhido(DBLookupComboBox2));
            C("DESCRICAO_DESTINO_B").setAsString(DBLookupComboBox2->currentText());
        }
    }
    // Breed, age, destination and occurrence come from the combo boxes only when the operator can
    // set them here or the final classification mode is 1. Otherwise the age is read from the
    // linked slaughter record and the other three are cleared.
    if (PanelRastreabilidade->isVisible() || Par("MODO_CLASSIFICACAO_FINAL") == 1) {
        C("ID_RACA").setValue(escolhido(DBLookupComboBoxRaca));
        C("ID_IDADE").setValue(escolhido(DBLookupComboBoxIdade));
        C("ID_DESTINO_ABATE").setValue(escolhido(DBLookupComboBoxMercado));
        C("ID_OCORRENCIA_ABATE").setValue(escolhido(DBLookupComboBoxOcorrencia));
    } else {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral(R"(SELECT RA.ID_IDADE, RA.SEQUENCIA_ABATE
  FROM DRAVO_PEC.REGISTRO_ABATE RA
  JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = RA.CODIGO_EMPRESA
 WHERE RA.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND NVL(P.MODO_CLASSIFICACAO_FINAL, 0) = 0)"));
        q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(C("ID_CARCACA_PESAGEM").value());
        q.open();
        C("ID_IDADE").setValue(q.isEmpty() ? QVariant() : q.field(0).value());
        // This sequence is kept for display: neither the insert nor the update statement has a
        // column for it.
        if (!q.isEmpty() && !q.field(1).isNull())
            C("Rastreabilidade").setValue(q.field(1).value());
        C("ID_RACA").clear();
        C("ID_DESTINO_ABATE").clear();
        C("ID_OCORRENCIA_ABATE").clear();
    }
    // A stored band-1 weight cannot be changed by hand.
    if (!CheckBox2->isChecked() && !novo) {
        // The comparison uses the value the row was read with. A stored 118.4 that was changed to
        // 120 goes back to 118.4, while an old value of 0 lets the first weight through.
        const double guardado = db::Field::variantToFloat(C("Peso").oldValue());
        if (guardado > 0 && guardado != C("Peso").asFloat())
            C("Peso").setAsFloat(guardado);
    }
    // The numbers of a new carcass come from the database again.
    if (novo) {
        // Other stations may have saved since the append. If this carcass was shown as 13 and 14
        // and those are now taken, it becomes 15 and 16. A station that gets in between this
        // reading and the insert is caught as ConflitoNumeroCarcaca.
        LerUltimoNumeroCarcaca();
        NumerarCarcaca();
        if (EnderecamentoEmUso())
            ValidarEnderecoCarcaca(C("ID_ESPECIE_GADO").asFloat(), C("ID_ENDERECO_ALMOXARIFADO").asFloat());
    }
    {
        // A classified slaughter record already linked to the carcass decides the species over the
        // combo box. This has to come before the class lookup, which reads the species from the
        // record.
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral(R"(SELECT RA.ID_ESPECIE, E.DESCRICAO, E.PESAGEM
  FROM DRAVO_PEC.REGISTRO_ABATE RA
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = RA.ID_ESPECIE
 WHERE RA.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND RA.CLASSIFICADO = 1)"));
        q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(C("ID_CARCACA_PESAGEM").value());
        q.open();
        if (!q.isEmpty()) {
            C("ID_ESPECIE_GADO").setValue(q.field(0).value());
            C("Espécie").setAsString(q.field(1).asString());
        }
    }
    // A class that was already found, for example by ClassificaTotal, is kept. Otherwise the sum
    // of both weights is looked up here, and a missing class aborts the post after its message.
    if (novo && C("ID_CLASSIFICACAO_PESAGEM").isNull()) {
        C("Total").setAsFloat(C("Peso").asFloat() + C("Peso2").asFloat());
        ExigeClasse(C("Total").asFloat(), true);
    }
    AplicarMesmaClassificacao();
    {
        // The ids may have changed since the texts were taken from the combos, so the descriptions
        // are looked up again from the ids. An id missing from the list keeps the earlier text.
        int i = DBLookupComboBox2->findData(C("ID_TIPIFICACAO_GADO").value());
        if (i >= 0)
            C("Tipificação").setAsString(DBLookupComboBox2->itemText(i));
        i = DBLookupComboBox3->findData(C("ID_QUALIDADE_CARCACA").value());
        if (i >= 0)
            C("Qualidade").setAsString(DBLookupComboBox3->itemText(i));
    }
    CopiarClassificacaoRegistroAbate();
}

// Applies only while the company's final classification mode is 0 or unset; with no linked
// slaughter record the carcass is left as it is. Band 2 falls back to band 1 value by value: type
// 4 with no type for band 2 gives 4 on both. Nulls are copied too, so an empty quality in the
// slaughter record empties the carcass's.
void TF_PesagemAbateDetalhe::CopiarClassificacaoRegistroAbate()
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT RA.ID_TIPIFICACAO, NVL(RA.ID_TIPIFICACAO_B, RA.ID_TIPIFICACAO) ID_TIPIFICACAO_B,
       RA.ID_QUALIDADE, NVL(RA.ID_QUALIDADE_B, RA.ID_QUALIDADE) ID_QUALIDADE_B,
       RA.ID_ENDERECO_ALMOXARIFADO,
       NVL(RA.ID_ENDERECO_ALMOXARIFADO_B, RA.ID_ENDERECO_ALMOXARIFADO) ID_ENDERECO_ALMOXARIFADO_B,
       NVL(P.UTILIZA_END_CLASS_FINAL, 0) UTILIZA_END_CLASS_FINAL
  FROM DRAVO_PEC.REGISTRO_ABATE RA
  JOIN DRAVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = OC.CODIGO_EMPRESA
 WHERE RA.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND NVL(P.MODO_CLASSIFICACAO_FINAL, 0) = 0)"));
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(C("ID_CARCACA_PESAGEM").value());
    q.open();
    if (q.isEmpty())
        return;
    auto v = [&](const char *c) { return q.fieldByName(QString::fromUtf8(c)).value(); };
    C("ID_TIPIFICACAO_GADO").setValue(v("ID_TIPIFICACAO"));
    C("ID_TIPIFICACAO_GADO_B").setValue(v("ID_TIPIFICACAO_B"));
    C("ID_QUALIDADE_CARCACA").setValue(v("ID_QUALIDADE"));
    C("ID_QUALIDADE_CARCACA_B").setValue(v("ID_QUALIDADE_B"));
    // The addresses follow the slaughter record only when the company parameter says so; otherwise
    // those chosen at the weighing remain.
    if (q.fieldByName(QStringLiteral("UTILIZA_END_CLASS_FINAL")).asInteger() == 1) {
        C("ID_ENDERECO_ALMOXARIFADO").setValue(v("ID_ENDERECO_ALMOXARIFADO"));
        C("ID_ENDERECO_ALMOXARIFADO_B").setValue(v("ID_ENDERECO_ALMOXARIFADO_B"));
    }
}

// During a band's save the action is queued by adiar, which then returns true; outside one it runs
// at once. Printing goes through here so that paper does not precede a commit that may still fail.
// The action may run after the record set has moved on, so it should capture the values it needs.
void TF_PesagemAbateDetalhe::DepoisDeGravar(std::function<void()> f)
{
    if (!d->gravacao.adiar(f))
        f();
}

// Writes the posted carcass and prepares the next one. Everything after GravaPendentes, such as
// the ticket, the count, the labels and the next append, assumes that the row is in the table; if
// the write fails, the exception skips it all.
void TF_PesagemAbateDetalhe::Q_PrincipalAfterPost()
{
    // The band-1 save posts the row itself and keeps it in edit: none of the after-post steps.
    if (d->integracaoEcotrece == 1)
        return;
    // The band-1 label post: the row is in the table before its label prints.
    if (d->ImprimindoEtiquetaPrimeirabanda) {
        GravaPendentes();
        AtualizaParametrosPesagem();
        return;
    }
    // A carcass without a band-1 weight is not kept.
    if (C("Peso").asFloat() == 0) {
        // Nothing has reached the table yet, because the updates are cached. The numbers are
        // returned before the append, so the fresh carcass shows the same pair, and the abort
        // keeps the caller from going on as if something had been saved.
        d->Q_Principal->remove();
        DevolverNumerosCarcaca();
        d->Q_Principal->append();
        ui::Abort();
    }
    GravaPendentes();
    d->Ticket.CarcacaGravada(C("ID_CARCACA_PESAGEM").asFloat());
    d->conta_cabeca += 1;
    // Reopened so that the Par and ParS calls below see the current parameter values.
    d->Q_Parametro->close();
    d->Q_Parametro->open();
    if (ImprimeEtiquetaNaPesagem() && C("Peso2").asFloat() > 0) {
        // The id and the band are copied into the action, because the append below already makes
        // another carcass the current record.
        const double id = d->Ticket.ultima_cabeca;
        const int banda = ParS("QUANDO_IMP_ETQ_CARCACA_ABATE") == QLatin1String("C") ? 2 : 0;
        DepoisDeGravar([this, id, banda] { ImprimirEtiquetaCarcaca(id, banda); });
    }
    // Inside a band's save, refreshed once after the commit.
    AtualizaGrids();
    if (d->layout_pesagem != QLatin1String("LAYOUT_F")) {
        // Without printing at the weighing, the next carcass is appended right here. With it, the
        // lines are printed once the save is through, and no append happens in this method.
        if (ImprimirPesagemCarcaca() != 1) {
            DBEdit2->clear();
            DBEdit4->clear();
            d->Q_Principal->append();
            if (d->arquivo_balanca.isEmpty() && !CheckBox2->isChecked() && DBLookupComboBox1->isEnabled())
                Foca(DBLookupComboBox1);
            else
                Foca(DBEdit2);
        } else if (Par("IMPRIME_ROMANEIO_FINAL") == 0) {
            DepoisDeGravar([this] { ImprimirLinhasTicket(2); });
        }
    } else {
        DepoisDeGravar([this] { ImprimirLinhasTicket(2); });
    }
    d->arquivoCarcacaGravada();
    // The remaining room is checked after the write, so this carcass already counts. The warning
    // means that the next one no longer fits, not that this one was refused.
    if (EnderecamentoEmUso() && DBLookupComboBoxEndereco->currentIndex() >= 0 &&
        RestanteCamara() <= 0) {
        const QString aviso = QStringLiteral("A Capacidade da Câmara ") + DBLookupComboBoxEndereco->currentText() +
                              QStringLiteral(" está Esgotada! ");
        // Inside a save the band is still saved and its follow-up still runs; the warning
        // comes after.
        if (!d->gravacao.adiarAvisoCamara(aviso)) {
            // Outside a save the warning shows now, the addresses are moved on, and the abort
            // skips the focus change and parameter refresh below. The carcass stays stored.
            ui::Dialogs::messageDlg(aviso, ui::DialogType::Error, ui::Button::OK);
            MoverEnderecosCamaraEsgotada();
            ui::Abort();
        }
    }
    if (!CheckBox2->isChecked())
        Foca(DBEdit2);
    AtualizaParametrosPesagem();
}

// Drops the edit in progress, so the record set does not stay in a state that would post the
// failed row again. Q_PrincipalUpdateRecord still rethrows afterwards.
void TF_PesagemAbateDetalhe::Q_PrincipalUpdateError(const std::exception &e)
{
    if (d->Q_Principal->state() == db::DataSetState::Edit || d->Q_Principal->state() == db::DataSetState::Insert)
        d->Q_Principal->cancel();
    // When weights come from a file, the error travels on through the exception alone, with no
    // sound or dialog to hold up the run.
    if (!d->arquivo_balanca.isEmpty())
        return;
    // Reading is paused before the dialog opens, so that no weight is taken while the message
    // waits for an answer.
    d->entrada.pausarLeitura();
    SomErro();
    ui::Dialogs::messageDlg(QString::fromUtf8(e.what()), ui::DialogType::Error, ui::Button::OK);
}

// Only posts; the numbering, checks, write and next carcass all follow from the dataset events. It
// does nothing when the record is not being edited.
void TF_PesagemAbateDetalhe::B_GravaClick()
{
    if (Editando())
        d->Q_Principal->post();
}

// ---------------------------------------------------------------------------------------
// Pre-filling the next carcass

void TF_PesagemAbateDetalhe::AtualizaDadosPesagem()
{
    db::Query conta(NomeDataBase);
    conta.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE "
                                " WHERE DATA_ABATE = :DATA_ABATE AND ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    conta.paramByName(QStringLiteral("DATA_ABATE")).setValue(Lote(QStringLiteral("DATA_ABATE")));
    conta.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    conta.open();
    // Counts the lot's slaughter records of the slaughter date, classified or not. The flag is
    // therefore true even when none is left to weigh.
    const double registros = conta.field(0).asFloat();
    d->existe_registro_abate = registros > 0;
    db::Query q(NomeDataBase);
    AbrirRegistroAbateAPesar(q);
    // Zero stands for no record pre-filled, and VincularRegistroAbate compares against it. With
    // nothing to weigh, the current choices stay as they are.
    d->idRegistroPreenchido = 0;
    if (q.isEmpty())
        return;
    PreencherDoRegistroAbate(q);
}

// The lot's first classified slaughter record without a carcass, in the order the
// classification left them (the host's link at insert breaks ties the same way). A record
// whose band 1 this station reversed comes first here and is skipped by every other station.
void TF_PesagemAbateDetalhe::AbrirRegistroAbateAPesar(db::Query &q)
{
    // The CASE gives 0 to a record this station reversed and 1 to the rest, which puts it first.
    // Only records whose CLASSIFICADO_DIF matches this terminal are considered, with null read as
    // 0, so the two kinds of terminal do not draw on the same animals.
    q.setSql(QStringLiteral(R"(SELECT RA.ID_REGISTRO_ABATE, RA.ID_ESPECIE, RA.ID_TIPIFICACAO, RA.ID_TIPIFICACAO_CARCACA,
       RA.ID_QUALIDADE, RA.ID_IDADE, RA.ID_RACA, RA.ID_DESTINO_ABATE, RA.ID_OCORRENCIA_ABATE, RA.ID_TIPIFICACAO_B,
       RA.ID_ENDERECO_ALMOXARIFADO_B
  FROM DRAVO_PEC.REGISTRO_ABATE RA
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = RA.ID_ESPECIE
 WHERE RA.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND RA.CLASSIFICADO = 1
   AND RA.ID_CARCACA_PESAGEM IS NULL
   AND NVL(RA.CLASSIFICADO_DIF, 0) = :DIF
   AND (RA.ESTACAO_ESTORNO IS NULL OR UPPER(RA.ESTACAO_ESTORNO) = UPPER(:ESTACAO))
 ORDER BY CASE WHEN RA.ESTACAO_ESTORNO IS NULL THEN 1 ELSE 0 END,
          RA.DATA_CLASSIFICACAO, RA.SEQUENCIA_CLASSIFICACAO, RA.SEQUENCIA_ABATE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    q.paramByName(QStringLiteral("DIF")).setAsInteger(VerificaTerminalDIF ? 1 : 0);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(Estacao());
    q.open();
}

// The choices of the next carcass from the slaughter record on the current row of `q`.
void TF_PesagemAbateDetalhe::PreencherDoRegistroAbate(db::Query &q)
{
    auto v = [&](const char *c) { return q.fieldByName(QString::fromUtf8(c)).value(); };
    // Remembered so that VincularRegistroAbate can tell whether the first record is still the one
    // these choices came from.
    d->idRegistroPreenchido = db::Field::variantToFloat(v("ID_REGISTRO_ABATE"));
    // Becomes 0 when the record has no type for band 2; Q_PrincipalBeforePost then uses the band-1
    // choice for both.
    d->vIdtipificacaoGadoB = db::Field::variantToFloat(v("ID_TIPIFICACAO_B"));
    escolhe(DBLookupComboBox3, v("ID_QUALIDADE"));
    escolhe(DBLookupComboBox2, v("ID_TIPIFICACAO"));
    escolhe(DBLookupComboBox5, v("ID_TIPIFICACAO_CARCACA"));
    escolhe(DBLookupComboBoxIdade, v("ID_IDADE"));
    escolhe(DBLookupComboBoxRaca, v("ID_RACA"));
    escolhe(DBLookupComboBoxMercado, v("ID_DESTINO_ABATE"));
    escolhe(DBLookupComboBoxOcorrencia, v("ID_OCORRENCIA_ABATE"));
    if (db::Field::variantToFloat(v("ID_ESPECIE")) > 0) {
        escolhe(DBLookupComboBox1, v("ID_ESPECIE"));
        // Keeps the species set on the same row as the combo box, because the minimum weight is
        // read from its current row. It follows the combo's own value, so an id missing from the
        // list leaves both on the earlier species.
        if (d->Q_Especie->active())
            d->Q_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {DBLookupComboBox1->currentData()});
    }
    // Band 2's storage address waits here until band 2 is saved.
    d->vIdEnderecoAlmoxarifadoB = db::Field::variantToFloat(v("ID_ENDERECO_ALMOXARIFADO_B"));
}

// Inside the band-1 write transaction, before the new carcass row is inserted: its slaughter
// record is chosen here, once, and linked now, so the host's link at insert takes none and the
// choices and the link come from the same animal. Another station may have taken the record
// the choices were pre-filled from: the choices are then filled again from the record now
// first. True when they were.
bool TF_PesagemAbateDetalhe::VincularRegistroAbate()
{
    // Stored carcasses have had their record chosen already, so only a new row is linked, and only
    // when the final classification mode is 0. The carcass needs its id by now, since the update
    // below writes it into the slaughter record.
    if (d->Q_Principal->state() != db::DataSetState::Insert || Par("MODO_CLASSIFICACAO_FINAL") != 0)
        return false;
    db::Query q(NomeDataBase);
    AbrirRegistroAbateAPesar(q);
    if (q.isEmpty())
        return false;
    const double registro = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat();
    // Compares the record now first with the pre-filled one. If 501 was pre-filled and another
    // station has weighed it, the query gives for example 502; the choices and the minimum weight
    // are then loaded again before the save continues.
    const bool outro = registro != d->idRegistroPreenchido;
    if (outro) {
        qCWarning(lcPesagem) << "registro de abate" << d->idRegistroPreenchido << "já pesado por outra estação; escolhas de"
                             << registro;
        PreencherDoRegistroAbate(q);
        if (d->Q_Especie->active() && !d->Q_Especie->isEmpty())
            d->PesoMinimo = d->Q_Especie->fieldByName(QStringLiteral("PESO_MINIMO")).asFloat();
    }
    // The weight class is looked up before the insert: for the species of the animal linked.
    if (q.fieldByName(QStringLiteral("ID_ESPECIE")).asFloat() > 0) {
        C("ID_ESPECIE_GADO").setValue(q.fieldByName(QStringLiteral("ID_ESPECIE")).value());
        C("Espécie").setAsString(DBLookupComboBox1->currentText());
    }
    // The condition on a null carcass id keeps the update from taking over a record that has been
    // linked in the meantime. Clearing ESTACAO_ESTORNO ends the priority this station had on a
    // reversed record, now that it is weighed again.
    db::Query liga(NomeDataBase);
    liga.setSql(QStringLiteral(R"(UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM,
       ESTACAO_ESTORNO = NULL
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND ID_CARCACA_PESAGEM IS NULL)"));
    liga.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(C("ID_CARCACA_PESAGEM").value());
    liga.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(registro);
    liga.execSQL();
    return outro;
}

// The slaughter sequence of the record linked to the carcass; 0 when none is.
double TF_PesagemAbateDetalhe::SequenciaAbateVinculada(double idCarcaca)
{
    // Takes the id as an argument and not from the current row, so it still answers for a carcass
    // after the record set has moved to the next one.
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT SEQUENCIA_ABATE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM"));
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcaca);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}
