// The classification form's classified lists: per-lot counts, the last classified sequence,
// the classified halves still waiting for weighing, and the reversal of the newest of them.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_Global_Library.h"
#include "U_DRAVO7.h"
#include "U_EnderecoCamara.h"
#include "U_EtiquetasDevidas.h"
#include "U_Mensagem7.h"
#include "U_Rotinas7.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Newest classification first; in band mode each half is a row of its own until it is weighed.
// A record without destination still shows (it could not be reversed otherwise).
const QString kSqlCarcacasClassificadas = QStringLiteral(R"SQL(SELECT * FROM (
SELECT R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE, TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,
       'AB' BANDA, R.DATA_CLASSIFICACAO, DA.SIGLA
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 LEFT JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_FINAL, L.ID_DESTINO_ABATE)
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 0
   AND R.ID_CARCACA_PESAGEM IS NULL
   AND R.CLASSIFICADO = 1
   AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
UNION ALL
SELECT R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE, TO_CHAR(R.DATA_CLASSIFICACAO, 'HH24:MI:SS') HORA_CLASSIFICACAO,
       'A' BANDA, R.DATA_CLASSIFICACAO, DA.SIGLA
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
  LEFT JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1
   AND NVL(R.CLASSIFICADO, 0) = 1
   AND NVL(CP.PESO1, 0) = 0
   AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
UNION ALL
SELECT R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE, TO_CHAR(R.DATA_CLASS_BANDA_B, 'HH24:MI:SS') HORA_CLASSIFICACAO,
       'B' BANDA, R.DATA_CLASS_BANDA_B DATA_CLASSIFICACAO, DA.SIGLA
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
  LEFT JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL_B
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1
   AND NVL(R.CLASSIFICADO_BANDA_B, 0) = 1
   AND NVL(R.CLASSIFICADO_DIF_BANDA_B, 0) = :CLASSIFICADO_DIF
   AND NVL(CP.PESO2, 0) = 0
) Z ORDER BY Z.DATA_CLASSIFICACAO DESC, Z.SEQUENCIA_ABATE DESC)SQL");

// Here a carcass counts as classified once its record points to a weighing row, whatever
// R.CLASSIFICADO says. Lot and species come from the weighing. The outer join keeps weighings
// whose species is not registered; they form a group with an empty GENERO.
const QString kSqlClassificados = QStringLiteral(R"SQL(SELECT P.ID_LOTE_ABATE, E.DESCRICAO GENERO, COUNT(*) QTDE
  FROM DRAVO_PEC.CARCACA_PESAGEM P
 INNER JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = P.ID_CARCACA_PESAGEM
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = P.ID_ESPECIE_GADO
 WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.DATA_ABATE = :DATA_ABATE
 GROUP BY P.ID_LOTE_ABATE, E.DESCRICAO
 ORDER BY P.ID_LOTE_ABATE, E.DESCRICAO)SQL");

// The counterpart of kSqlClassificados: a record whose ID_CARCACA_PESAGEM is null or matches no
// weighing counts here, so no record is in both counts. Lot and species come from the record
// itself, as there is no weighing to read them from.
const QString kSqlAClassificar = QStringLiteral(R"SQL(SELECT R.ID_LOTE_ABATE, E.DESCRICAO GENERO, COUNT(*) QTDE
  FROM DRAVO_PEC.REGISTRO_ABATE R
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = R.ID_ESPECIE
 WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.DATA_ABATE = :DATA_ABATE
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM P WHERE P.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM)
 GROUP BY R.ID_LOTE_ABATE, E.DESCRICAO
 ORDER BY R.ID_LOTE_ABATE, E.DESCRICAO)SQL");

// Returns the whole day, but only the first row is used: the afterOpen hook below puts its
// sequence in the label. A null CLASSIFICADO_DIF counts as 0, so such records belong to the
// terminals that ask for 0.
const QString kSqlUltimaClassificacao = QStringLiteral(R"SQL(SELECT R.SEQUENCIA_ABATE
  FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.DATA_ABATE = :DATA_ABATE
   AND (R.DATA_CLASSIFICACAO IS NOT NULL OR R.DATA_CLASS_BANDA_B IS NOT NULL)
   AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
 ORDER BY R.DATA_CLASSIFICACAO DESC)SQL");

// Call and COMMIT share one block, so an error raised by the procedure leaves the block before the
// COMMIT. The COMMIT ends the whole transaction of the session, so this must not run while a save
// is open on the same connection. P_BANDA takes the BANDA of the list: AB for a whole carcass, A
// or B for a half.
const QString kSqlEstorno = QStringLiteral(R"SQL(BEGIN
  DRAVO_PEC.PKG_REGISTRO_ABATE.ESTORNAR_CLASSIFICACAO_FINAL(:P_ID_REGISTRO_ABATE, :P_BANDA);
  COMMIT;
END;)SQL");

// Least width of the right-hand column, in pixels.
constexpr int kLarguraColuna = 300;

} // namespace

// Creates the queries, the grids and their connections, but opens no query:
// AtualizaPaineisClassificados() does that later, and ConfiguraPaineisDireita() decides what
// shows. The panels, the timer and the reversal button used here must exist before the call.
// Queries and widgets get a Qt parent, which deletes them.
void TF_ClassificacaoFinal::MontaPaineisDireita()
{
    auto consulta = [this](const char *nome, const QString &sql, bool comDif) {
        auto *q = new db::Query(NomeDBXConnection, this);
        q->setObjectName(QLatin1String(nome));
        q->setSql(sql);
        // Binding in beforeOpen makes each open take the company, day and terminal kind of that
        // moment. Callers therefore only close and open again; an open query keeps the rows of its
        // old values.
        q->beforeOpen = [this, comDif](db::DataSet &ds) {
            auto &c = static_cast<db::Query &>(ds);
            c.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
            c.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
            // The two count queries have no such parameter in their SQL, so they are built with
            // comDif false.
            if (comDif)
                c.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(d->FVerificaTerminalDIF ? 1 : 0);
        };
        return q;
    };
    cds_Classificados = consulta("cds_Classificados", kSqlClassificados, false);
    cds_AClassificar = consulta("cds_AClassificar", kSqlAClassificar, false);
    Q_UltimaClassificacao = consulta("Q_UltimaClassificacao", kSqlUltimaClassificacao, true);
    CDS_CarcacasClassificadas = consulta("CDS_CarcacasClassificadas", kSqlCarcacasClassificadas, true);
    Q_UltimaClassificacao->afterOpen = [this](db::DataSet &ds) {
        lblUltimaSequencia->setText(ds.isEmpty() ? QString() : ds.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asString());
    };
    // Clearing on close keeps an old sequence from staying on screen while the query is closed or
    // if opening it again fails.
    Q_UltimaClassificacao->afterClose = [this](db::DataSet &) { lblUltimaSequencia->clear(); };

    auto grade = [](QWidget *pai, const char *nome, db::DataSet *ds, const QList<db::DataSetModel::Column> &colunas) {
        auto *g = new ui::DBGrid(pai);
        g->setObjectName(QLatin1String(nome));
        g->setReadOnly(true);
        // The lists never take the keyboard focus, so a click on one does not pull typing away
        // from the form's fields.
        g->setFocusPolicy(Qt::NoFocus);
        g->setDataSet(ds);
        g->setColumns(colunas);
        return g;
    };
    // Counts per lot, below the form's own groups.
    auto *contagens = new QHBoxLayout(pnlClassificados);
    contagens->setContentsMargins(0, 0, 0, 0);
    auto coluna = [](QWidget *pai, QBoxLayout *l, const QString &titulo, QWidget *g) {
        auto *v = new QVBoxLayout;
        v->addWidget(new QLabel(titulo, pai));
        v->addWidget(g, 1);
        l->addLayout(v);
    };
    grdClassificados = grade(pnlClassificados, "grdClassificados", cds_Classificados,
                             {{QStringLiteral("ID_LOTE_ABATE"), QStringLiteral("Lote"), QString()},
                              {QStringLiteral("GENERO"), QStringLiteral("Genero"), QString()},
                              {QStringLiteral("QTDE"), QStringLiteral("Qtde."), QString()}});
    // The rows are still grouped by species although GENERO has no column here: a lot 7 with 3
    // carcasses of one species and 2 of another shows as two rows, 7 with 3 and 7 with 2.
    grdAClassificar = grade(pnlClassificados, "grdAClassificar", cds_AClassificar,
                            {{QStringLiteral("ID_LOTE_ABATE"), QStringLiteral("Lote"), QString()},
                             {QStringLiteral("QTDE"), QStringLiteral("Qtde."), QString()}});
    coluna(pnlClassificados, contagens, QStringLiteral("Classificado"), grdClassificados);
    coluna(pnlClassificados, contagens, QStringLiteral("A Classificar"), grdAClassificar);

    // The right-hand column: the classified halves on top, the occurrences below; as wide as
    // the list's columns need (300 at least), so no value hides behind a scroll bar.
    pnlDireita->setFixedWidth(kLarguraColuna);
    auto *direita = new QVBoxLayout(pnlDireita);
    direita->setContentsMargins(0, 0, 0, 0);
    pnlCarcacasClassificadas = new QWidget(pnlDireita);
    pnlCarcacasClassificadas->setObjectName(QStringLiteral("pnlCarcacasClassificadas"));
    auto *cc = new QVBoxLayout(pnlCarcacasClassificadas);
    cc->setContentsMargins(0, 0, 0, 0);
    grdCarcacasClassificadas = grade(pnlCarcacasClassificadas, "grdCarcacasClassificadas", CDS_CarcacasClassificadas,
                                     {{QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("Sequência"), QString()},
                                      {QStringLiteral("BANDA"), QStringLiteral("Banda"), QString()},
                                      {QStringLiteral("HORA_CLASSIFICACAO"), QStringLiteral("Hora Classificação"), QString()},
                                      {QStringLiteral("SIGLA"), QStringLiteral("Habilitação"), QString()}});
    coluna(pnlCarcacasClassificadas, cc, QStringLiteral("Carcaças Classificadas"), grdCarcacasClassificadas);
    auto larguraColuna = [this] {
        const ui::DBGrid *g = grdCarcacasClassificadas;
        // Sum of the column widths, both frame edges, the row header when shown, and the scroll
        // bar whether shown or not, so the column does not change width when the rows outgrow the
        // grid. With columns of 340, a frame of 1, no row header and a bar of 16 this gives 358;
        // with columns of 250 it gives 268 and the minimum of 300 applies.
        const int largura = g->horizontalHeader()->length() + 2 * g->frameWidth() +
                            (g->verticalHeader()->isHidden() ? 0 : g->verticalHeader()->sizeHint().width()) +
                            g->verticalScrollBar()->sizeHint().width();
        pnlDireita->setFixedWidth(qMax(kLarguraColuna, largura));
    };
    connect(grdCarcacasClassificadas->horizontalHeader(), &QHeaderView::sectionResized, this, larguraColuna);
    // The signal reports only later changes, so the first width is worked out here.
    larguraColuna();
    direita->addWidget(pnlCarcacasClassificadas, 1);
    MontaPainelOcorrencias(pnlDireita);
    direita->addWidget(pnlOcorrencias, 1);

    // Only the connection is made here; the timer is not started.
    ui::connectGuarded(TimerClassificados, &QTimer::timeout, this, &TF_ClassificacaoFinal::TimerClassificadosTimer);
    bEstorno->setEnabled(true);
    ui::connectGuarded(bEstorno, &QToolButton::clicked, this, &TF_ClassificacaoFinal::bEstornoClick);
}

void TF_ClassificacaoFinal::ConfiguraPaineisDireita()
{
    // One parameter governs both the list and the reversal button, since the button reverses the
    // newest entry of that list.
    const bool classificadas = ParametroInt("MODO_CLASSIFICACAO_FINAL") == 0;
    const bool ocorrencias = ParametroInt("UTILIZA_APONTAMENTO_OCORRENCIA") == 1;
    pnlCarcacasClassificadas->setVisible(classificadas);
    pnlOcorrencias->setVisible(ocorrencias);
    bEstorno->setVisible(classificadas);
    const bool coluna = classificadas || ocorrencias;
    // A hidden widget keeps its last width, so the resize below can still take it off the window:
    // 1300 with a column of 300 becomes 1000. Calling this twice without sizing the window again
    // in between would take the column off twice.
    pnlDireita->setVisible(coluna);
    // Every show sizes the window with the column first.
    if (!coluna)
        resize(width() - pnlDireita->width(), height());
    if (ocorrencias)
        ConfiguraPainelOcorrencias();
}

void TF_ClassificacaoFinal::AbreCarcacasClassificadas()
{
    // Closing first makes the open run beforeOpen and the SELECT again. The cursor then stands on
    // the first row, the newest classification, which bEstornoClick() relies on.
    CDS_CarcacasClassificadas->close();
    CDS_CarcacasClassificadas->open();
}

// Brings the counts, the last sequence and the list of classified carcasses up to date together.
// The counts are closed first and opened again only when their panel shows, so a hidden panel
// costs no query.
void TF_ClassificacaoFinal::AtualizaPaineisClassificados()
{
    cds_Classificados->close();
    cds_AClassificar->close();
    // The setting is compared as text, so only exactly these four digits turn the counts on.
    const bool contagens = BuscaConfiguracao(QStringLiteral("codigo_pais_empresa")).toString() == QStringLiteral("5860");
    pnlClassificados->setVisible(contagens);
    if (contagens) {
        cds_Classificados->open();
        cds_AClassificar->open();
    }
    Q_UltimaClassificacao->close();
    Q_UltimaClassificacao->open();
    AbreCarcacasClassificadas();
}

void TF_ClassificacaoFinal::TimerClassificadosTimer()
{
    // Print marks a busy database refused are written as soon as it frees (never inside a save).
    if (!Global_Library->DBXConnection->inTransaction())
        classificacao::PagaMarcasDevidas();
    db::Query &lista = *CDS_CarcacasClassificadas;
    // active() is tested first, so no field is read from a closed list, as on a tick before the
    // first open. With nothing to remember the value is 0.
    const QVariant lembrada = lista.active() && !lista.isEmpty()
                                  ? lista.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).value()
                                  : QVariant(0);
    AbreCarcacasClassificadas();
    // Opening again put the cursor on the newest row. If it stood on sequence 118 and 121 has been
    // classified since, 121 differs from 118 and the cursor goes back to 118; if the newest row is
    // the remembered one, no search is needed. Both sides are compared as numbers, whatever type
    // the field value has.
    if (!lista.isEmpty() && lista.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asFloat() != lembrada.toDouble())
        lista.locate(QStringLiteral("SEQUENCIA_ABATE"), {lembrada});
}

void TF_ClassificacaoFinal::bEstornoClick()
{
    // Read again so that the first row is the newest classification at this moment. The reversal
    // takes that row, not the one the cursor stood on before.
    AbreCarcacasClassificadas();
    // Holds the error text of a failed reversal so that the lists are refreshed before it is
    // thrown. The throw at the end relies on ui::connectGuarded, through which this slot is
    // connected: Qt does not support exceptions leaving a slot through its own event handling.
    QString falha;
    if (!CDS_CarcacasClassificadas->isEmpty()) {
        // Record and half are copied before the question. Its exec() runs an event loop in which
        // TimerClassificadosTimer() may open the list again and move the cursor, so reading the
        // fields after the answer could reverse another carcass than the one asked about.
        const QVariant registro = CDS_CarcacasClassificadas->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
        const QString bandaEstorno = CDS_CarcacasClassificadas->fieldByName(QStringLiteral("BANDA")).asString();
        auto *pergunta = new TF_Mensagem7(this);
        pergunta->Panel1->setText(QStringLiteral("Confirma o Estorno da Última Classificação realizada ?"));
        pergunta->btnCancelar->show();
        pergunta->exec();
        const bool confirmado = pergunta->vConfirmado;
        // The answer has been copied out of the dialog, which can now go; without the delete it
        // would live as long as the form, its parent.
        delete pergunta;
        // The package commits in its own block, after the question is closed.
        if (confirmado) {
            try {
                db::Query q(NomeDBXConnection);
                q.setSql(kSqlEstorno);
                q.paramByName(QStringLiteral("P_ID_REGISTRO_ABATE")).setValue(registro);
                q.paramByName(QStringLiteral("P_BANDA")).setAsString(bandaEstorno);
                q.execSQL();
            } catch (const std::exception &e) {
                falha = QString::fromUtf8(e.what());
            }
        }
    } else {
        ExibeMensagem(QStringLiteral("Atenção! Não existem classificações a serem estornadas!"), 12);
    }
    // Runs after a refusal, an error or an empty list as well, so the screen shows the state of
    // the database in each case.
    AbreCarcacasClassificadas();
    // Skipped when no address list is open or it has no rows, as there is then no current address
    // to come back to.
    if (cds_Endereco->active() && !cds_Endereco->isEmpty()) {
        // Taken before the list is loaded again, because that loses the current row.
        const QVariant endereco = cds_Endereco->fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).value();
        classificacao::AbreListaEnderecos(*this);
        cds_Endereco->first();
        cds_Endereco->locate(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), {endereco});
        // Comes after the search, so that the chamber panel is refreshed with the cursor already
        // back on the remembered address.
        classificacao::AtualizaPainelCamara(*this);
    }
    // The reversed carcass may have been the one in the last-sequence label; closing clears the
    // label and opening fills it from the rows that remain.
    Q_UltimaClassificacao->close();
    Q_UltimaClassificacao->open();
    // A refused reversal goes to the library's error handling once the lists show what is left.
    if (!falha.isEmpty())
        throw db::DbError(falha);
}
