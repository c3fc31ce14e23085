/*
 * Generates a year of slaughter data in a SQLite database and opens that database for callers.
 * abreAno opens the connection and, when asked to build, creates the schema, loads the demo seed
 * and hands over to preencheAno, which needs both in place. preencheAno takes its calendar from
 * diasDeAbate and writes lot by lot inside one transaction. Running counters for lots, pens,
 * carcasses and the day's sequence supply the ids that tie the rows together, so they must advance
 * in step with the inserts.
 */
#include "AnoAbate.h"

#include "platform/oracle/Oracle.h"

#include <QRandomGenerator>
#include <QVariantMap>

namespace anoabate {

namespace {

// Row numbers 1..N for the INSERT ... SELECT below, kept in the host's scratch IN-list table.
constexpr int ChaveNumeros = 990001;
// A lot gets one carcass row per number in the scratch list, so a lot with more heads than this
// would come out short of rows.
constexpr int MaxCabecas = 1000;

// Ids far above the demo day's.
constexpr qint64 BaseLote = 100000;
// Counters hold the last id used, so the first carcass is 10,000,001.
constexpr qint64 BaseCarcaca = 10000000;
// Ranchers take ids 10,001 to 10,300 and advisers 10,301 to 10,320.
constexpr qint64 BaseEntidade = 10000;
constexpr int Pecuaristas = 300;
constexpr int Assessores = 20;

void exec(const QSqlDatabase &db, const QString &sql, QVariantMap binds = {})
{
    oracle::execute(db, sql, binds);
}

} // namespace

// Walks back from ultimoDia, skipping Saturdays and Sundays, and prepends each day so the list
// ends up in date order. With 3 days and a Monday as the last day it gives Thursday, Friday,
// Monday. A count of zero or less gives an empty list.
QList<QDate> diasDeAbate(const Opcoes &o)
{
    QList<QDate> dias;
    for (QDate d = o.ultimoDia; dias.size() < o.dias; d = d.addDays(-1)) {
        if (d.dayOfWeek() <= 5)
            dias.prepend(d);
    }
    return dias;
}

Totais preencheAno(const QSqlDatabase &db, const Opcoes &o)
{
    // Checked before the transaction starts, so a bad range leaves the database untouched. Equal
    // limits are allowed and give lots of one fixed size.
    if (o.cabecasMax > MaxCabecas || o.cabecasMin < 1 || o.cabecasMin > o.cabecasMax)
        throw oracle::OracleError("cabeças por lote fora de 1.." + std::to_string(MaxCabecas));
    // The same seed and options repeat the same draws. Adding, removing or moving a draw changes
    // the values that follow it.
    QRandomGenerator rnd(o.semente);
    Totais t;
    oracle::beginTransaction(db);
    try {
        // These rows live only inside this transaction: they are deleted just before the commit,
        // or undone by the rollback.
        for (int n = 1; n <= MaxCabecas; ++n)
            exec(db, QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:c, :n)"),
                 {{QStringLiteral("C"), ChaveNumeros}, {QStringLiteral("N"), n}});
        // The name carries the running number, so the first adviser is "ASSESSOR 301".
        for (int e = 1; e <= Pecuaristas + Assessores; ++e)
            exec(db, QStringLiteral("INSERT INTO DRAVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (:id, :nome)"),
                 {{QStringLiteral("ID"), BaseEntidade + e},
                  {QStringLiteral("NOME"), (e <= Pecuaristas ? QStringLiteral("PECUARISTA %1") : QStringLiteral("ASSESSOR %1"))
                                               .arg(e)}});

        qint64 carcaca = BaseCarcaca;
        qint64 lote = BaseLote;
        // Pens count up from 300,000, apart from the lot ids that start at 100,000.
        qint64 curral = BaseLote * 3;
        for (const QDate &dia : diasDeAbate(o)) {
            ++t.dias;
            // The slaughter sequence restarts each day and runs on through the lots of both lines.
            int sequenciaAbate = 0;
            for (int s = 1; s <= o.lotesPorDia; ++s) {
                ++lote;
                const int linha = s <= (o.lotesPorDia + 1) / 2 ? 1 : 2;
                const int especie = linha == 2 ? 3 : 1 + int(rnd.bounded(2));
                // The upper bound of bounded is exclusive, hence the + 1: for 90 to 176 it draws 0
                // to 86.
                const int cabecas = o.cabecasMin + int(rnd.bounded(o.cabecasMax - o.cabecasMin + 1));
                const QDateTime encerramento(dia, QTime(17, 0));
                // Values for the lot's statements, fixed at this point: CARCACA and SEQABATE are
                // the counters before this lot's animals are added. NUMERO pads the day's lot
                // number, so lot 7 becomes "0007".
                QVariantMap b{{QStringLiteral("LOTE"), lote},
                              {QStringLiteral("DIA"), dia},
                              {QStringLiteral("LINHA"), linha},
                              {QStringLiteral("SEQ"), s},
                              {QStringLiteral("ESPECIE"), especie},
                              {QStringLiteral("CABECAS"), cabecas},
                              {QStringLiteral("ENCERRAMENTO"), encerramento},
                              {QStringLiteral("PEC"), BaseEntidade + 1 + rnd.bounded(Pecuaristas)},
                              {QStringLiteral("ASS"), BaseEntidade + Pecuaristas + 1 + rnd.bounded(Assessores)},
                              {QStringLiteral("NUMERO"), QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("CARCACA"), carcaca},
                              {QStringLiteral("SEQABATE"), sequenciaAbate},
                              {QStringLiteral("CHAVE"), ChaveNumeros}};
                // Picks the binds one statement uses. A name that is not in b yields an empty
                // QVariant instead of an error here, so the names must match the keys above.
                auto com = [&b](std::initializer_list<const char *> nomes) {
                    QVariantMap r;
                    for (const char *n : nomes)
                        r.insert(QString::fromLatin1(n), b.value(QString::fromLatin1(n)));
                    return r;
                };
                // The purchase order takes the lot's own id, which the lot row below uses as its
                // reference.
                exec(db, QStringLiteral(
                    "INSERT INTO DRAVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_LINHA_PRODUCAO,"
                    " DATA_ABATE, ID_ENTIDADE_PECUARISTA, ID_ENTIDADE_ACESSOR)"
                    " VALUES (:lote, 1, :linha, :dia, :pec, :ass)"),
                     com({"LOTE", "LINHA", "DIA", "PEC", "ASS"}));
                exec(db, QStringLiteral(
                    "INSERT INTO DRAVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO, DATA,"
                    " SEQUENCIA, NUMERO_LOTE, RASTREADO, QTDE_GRAXA_BOI, QTDE_GRAXA_VACA, DATA_FECHAMENTO,"
                    " DATA_ENCERRAMENTO, USUARIO_ENCERRAMENTO, ID_ESPECIE_GADO)"
                    " VALUES (:lote, 1, :lote, :dia, :seq, :numero, 1, 0, 0, :dia, :encerramento, 'OPERADOR', :especie)"),
                     com({"LOTE", "DIA", "SEQ", "NUMERO", "ENCERRAMENTO", "ESPECIE"}));
                // One to three pens share the heads.
                const int nCurrais = 1 + int(rnd.bounded(3));
                int resto = cabecas;
                for (int c = 1; c <= nCurrais; ++c) {
                    // Each pen takes an equal share of what is left and the last takes the
                    // remainder, so the quantities add up to cabecas. 100 heads in three pens give
                    // 33, 33 and 34.
                    const int q = c == nCurrais ? resto : resto / (nCurrais - c + 1);
                    resto -= q;
                    exec(db, QStringLiteral(
                        "INSERT INTO DRAVO_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, NUMERO_CURRAL,"
                        " QUANTIDADE, SITUACAO) VALUES (:id, :lote, :numero, :q, 'F')"),
                         {{QStringLiteral("ID"), ++curral}, {QStringLiteral("LOTE"), lote},
                          {QStringLiteral("NUMERO"), QString::number(10 + rnd.bounded(60))}, {QStringLiteral("Q"), q}});
                    ++t.currais;
                }
                // Every animal classified by its badge and weighed (both bands in one row).
                exec(db, QStringLiteral(
                    "INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO,"
                    " CARCACA1, CARCACA2, PESO1, PESO2, ORIGEM, NOME_TERMINAL)"
                    " SELECT :carcaca + N.NUMERO, :lote, :especie, 2 * N.NUMERO - 1, 2 * N.NUMERO,"
                    "        110 + MOD(N.NUMERO * 37, 60) + MOD(N.NUMERO, 10) / 10,"
                    "        109 + MOD(N.NUMERO * 41, 60) + MOD(N.NUMERO, 7) / 10, 'B', 'DEMO-PESAGEM'"
                    "   FROM DRAVO.CLAUSULA_IN N"
                    "  WHERE N.CHAVE = :chave AND N.NUMERO <= :cabecas"),
                     com({"CARCACA", "LOTE", "ESPECIE", "CHAVE", "CABECAS"}));
                // Uses the same id formula as the weighing above, so record n points to weighing
                // n. With 120 animals already slaughtered that day, the fifth of this lot gets
                // sequence 125 and badge '0125'.
                exec(db, QStringLiteral(
                    "INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE,"
                    " DATA_ABATE, SEQUENCIA_ABATE, ID_CARCACA_PESAGEM, CRACHA, CLASSIFICADO)"
                    " SELECT :carcaca + N.NUMERO, 1, :lote, :dia, :seqabate + N.NUMERO, :carcaca + N.NUMERO,"
                    "        LPAD(:seqabate + N.NUMERO, 4, '0'), 1"
                    "   FROM DRAVO.CLAUSULA_IN N"
                    "  WHERE N.CHAVE = :chave AND N.NUMERO <= :cabecas"),
                     com({"CARCACA", "LOTE", "DIA", "SEQABATE", "CHAVE", "CABECAS"}));
                // Settled a few weeks later: all but the last month's lots.
                if (dia.daysTo(o.ultimoDia) > 30) {
                    // A lot slaughtered exactly 30 days before the last day stays unsettled. The
                    // settlement also reuses the lot's id.
                    exec(db, QStringLiteral("INSERT INTO DRAVO_PEC.ACERTO_GADO (ID_ACERTO_GADO, CODIGO_EMPRESA, SITUACAO)"
                                            " VALUES (:lote, 1, 'E')"),
                         com({"LOTE"}));
                    exec(db, QStringLiteral("INSERT INTO DRAVO_PEC.ACERTO_GADO_LOTE (ID_ACERTO_GADO, ID_LOTE_ABATE)"
                                            " VALUES (:lote, :lote)"),
                         com({"LOTE"}));
                }
                // Moves past the ids just used: after a lot of 100 heads the next one starts 101
                // above the old value. Without this the next lot would repeat the same ids.
                carcaca += cabecas;
                sequenciaAbate += cabecas;
                t.carcacas += cabecas;
                ++t.lotes;
            }
        }
        exec(db, QStringLiteral("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = :c"), {{QStringLiteral("C"), ChaveNumeros}});
        oracle::commit(db);
    } catch (...) {
        // Undoes the whole fill, then passes the original error on to the caller.
        oracle::rollback(db);
        throw;
    }
    return t;
}

} // namespace anoabate

// Only a failed open returns false; errors thrown while preparing or filling reach the caller. The
// connection stays registered under `nome` after the return, so other code can fetch it by that
// name.
bool anoabate::abreAno(const QString &nome, const QString &arquivo, bool construir, const Opcoes &o)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(arquivo);
    if (!db.open())
        return false;
    oracle::setupConnection(db);
    if (construir) {
        oracle::createSchema(db);
        oracle::loadDemoSeed(db);
        preencheAno(db, o);
    }
    // Set after the optional build, so a reused database gets the same session user as a new one.
    oracle::setSessionUser(db, QStringLiteral("OPERADOR"));
    return true;
}
