// The slaughter-lot list over the demo day: colours, button rules, closing and releasing a
// lot against local doubles of the ECOTRACE and Talvoren services.

#include "services/ServicoFalso.h"
#include "framework/U_DataModule_Library.h"
#include "support/TestDatabase.h"
#include "platform/oracle/Oracle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Scripted reply to every authentication request; integracoes sets it on the double, so a test
// that calls integracoes needs no token of its own.
const QByteArray Token = "{\"token\":\"tk-1\"}";
// Talvoren's two answers differ in result, 1 for accepted and 0 for refused. The refusal's status
// text matters too, because encerra looks for it among the dialogs shown to the operator.
const QByteArray Aceito = "{\"result\":1,\"status\":\"gravado\"}";
const QByteArray Recusado = "{\"result\":0,\"status\":\"lote recusado pela integradora\"}";

// Builds ECOTRACE's answer for one side of a carcass. arg() fills both %1 marks at once, so lado 2
// gives cod_barra "782" and nr_lado 2, and the two sides get different barcodes. The nr_sequencial
// 7 is the SEQUENCIA_ABATE that encerra inserts for its slaughter record.
QByteArray codigoBarras(int lado)
{
    return QStringLiteral("{\"success\":true,\"msg\":{\"dt_abate\":\"2024-03-15T00:00:00\",\"cod_barra\":\"78%1\","
                          "\"nr_sequencial\":7,\"nr_lote_abate\":\"0101\",\"tipo_selo\":\"A\",\"pesoVivo\":\"450\","
                          "\"pesoPagadoria\":\"240\",\"nr_lado\":%1}}")
        .arg(lado)
        .toUtf8();
}

} // namespace

// Each test drives the real form against a test database, an HTTP double and scripted dialog
// answers, all built afresh by init for every data row. A test first changes the database and
// scripts the service replies, then opens the form, selects a lot, queues its answers and clicks.
// It then checks the outcome from several sides: stored rows, requests received, dialogs shown,
// the integration log and the button's caption. While a request is being served, a second
// connection writes to the same database, which shows whether the form holds a lock during the
// call.
class TstPesagemAbate : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    // Adopts the connection that tdb opened, so cleanup has to drop this object before tdb. Tests
    // also ask it whether a transaction was left open.
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ServicoFalso> servico;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;
    std::unique_ptr<TF_PesagemAbate> form;

    // Call it after the database has been prepared, so the form opens on the test's data. A failed
    // QVERIFY in this or another helper returns from the helper alone, and the calling test method
    // carries on.
    void abreForm()
    {
        form = std::make_unique<TF_PesagemAbate>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Picks a production line by the id stored as item data, not by its text. setCurrentIndex does
    // not emit activated, which Qt sends for a user's choice, so the signal is emitted by hand to
    // let the form react as it would to the operator.
    void escolheLinha(int linha)
    {
        QComboBox *c = form->DBLookupComboBox2;
        const int i = c->findData(linha);
        QVERIFY(i >= 0);
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }

    // Finds the list row of a lot by reading the rows by number, because the colour checks need a
    // row index for the grid model. Returns -1 when the lot is not in the list shown, for example
    // a lot of another production line.
    int linhaDoLote(int lote)
    {
        db::Query *q = form->Q_PesagemCarcaca;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValue(r, q->fieldByName("Lote").index()).toInt() == lote)
                return r;
        return -1;
    }

    // The lot must belong to the line and date being shown, otherwise locate fails. Lot 202
    // therefore needs escolheLinha(2) first.
    void selecionaLote(int lote) { QVERIFY(form->Q_PesagemCarcaca->locate("Lote", {lote})); }

    // Bind names are written in lower case in the SQL and in upper case as map keys, as with :l
    // and "L"; the tests keep to this throughout.
    QVariant scalar(const QString &sql, QVariantMap b = {}) { return tdb->scalar(sql, b); }
    // A lot counts as closed once DATA_ENCERRAMENTO is set. DATA_INICIO_ENCERRAMENTO is a separate
    // column and does not count here.
    bool encerrado(int lote)
    {
        return !scalar("SELECT DATA_ENCERRAMENTO FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :l", {{"L", lote}})
                    .isNull();
    }
    // Reads the status of each logged integration call. Ordering by id puts the latest call at the
    // end, which is why encerra can take last() for Talvoren's.
    QStringList situacoesLog()
    {
        QStringList s;
        db::Query q(NomeDataBase);
        q.setSql("SELECT SITUACAO FROM DRAVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG");
        q.open();
        for (q.first(); !q.eof(); q.next())
            s << q.field(0).asString();
        return s;
    }
    // Lists requests in order of arrival as method and path, so one comparison checks the verb,
    // the target and the sequence together.
    QStringList caminhos()
    {
        QStringList c;
        for (const auto &r : servico->recebidas)
            c << QString::fromUtf8(r.metodo + ' ' + r.caminho);
        return c;
    }
    // Joins all dialogs so far, confirmations included, as "type: text". Line breaks inside the
    // tested texts are \r, so \n marks where one dialog ends and the next begins.
    QString mensagens()
    {
        QStringList m;
        for (const auto &r : dialogos->requests())
            m << ui::dialogTypeName(r.type) + ": " + r.text;
        return m.join('\n');
    }

    // The other station, on its own connection: while a service keeps the weighing station
    // waiting, it writes without waiting for any lock (no busy wait at all).
    QStringList escritasOutraEstacao;
    // Runs inside the double for each request, while the form is still waiting for the answer. It
    // stores the path followed by "ok" or by the error text, so a failed comparison shows which
    // call found the database locked and why.
    void outraEstacaoEscreve(const RequisicaoRecebida &r)
    {
        const QString nome = QStringLiteral("outra-estacao");
        QString resultado = QString::fromUtf8(r.caminho) + QStringLiteral(": ");
        {
            // The inner block ends the life of the connection handle and its queries before
            // removeDatabase, which Qt requires. The name has to be freed each time because the
            // next request adds a connection under the same one.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(tdb->path());
            try {
                // Thrown so that a failed open is recorded through the same catch as a failed
                // write.
                if (!db.open())
                    throw oracle::OracleError("open");
                oracle::setupConnection(db);
                // Qt's SQLite driver waits several seconds for a lock by default, and that wait
                // could hide a lock held by the form. Setting zero after setupConnection makes
                // this the value that stands, so a held lock fails at once. The constructor runs
                // the statement itself; no exec is needed.
                QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 0"), db);
                oracle::beginTransaction(db);
                QVariantMap binds;
                // Touches lot 102, which no test closes or releases, so it does not disturb the
                // rows being checked. SQLite allows one writer per database, not per row, so this
                // still fails if the form has a write transaction open on another lot.
                oracle::execute(db, QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = 1 "
                                                   "WHERE ID_LOTE_ABATE = 102"), binds);
                oracle::commit(db);
                resultado += QStringLiteral("ok");
            } catch (const std::exception &e) {
                // The error is kept as text and does not escape into the double's request
                // handling.
                resultado += QString::fromUtf8(e.what());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        escritasOutraEstacao << resultado;
    }

    // Line 1 sends to Talvoren (online) and ECOTRACE answers on the double.
    void integracoes()
    {
        servico->aoReceber = [this](const RequisicaoRecebida &r) { outraEstacaoEscreve(r); };
        tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE NOME IN ('ECOTRACE', 'TALVORENAPI')",
                  {{"U", servico->url()}});
        // Replaces just the host part inside the stored resource addresses, so each resource keeps
        // its own path and the double can tell the requests apart.
        tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = REPLACE(STORED_PROCEDURE, "
                  "'http://127.0.0.1:8081', :u)",
                  {{"U", servico->url()}});
        tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                  "STORED_PROCEDURE) VALUES (104, 1, 'Autenticacao', :sp)",
                  {{"SP", servico->url() + "/Ecotrace/Autenticacao"}});
        tdb->exec("UPDATE DRAVO_PCP.LINHA_PRODUCAO SET UTILIZA_INTEG_API_TALVOREN = 1 WHERE ID_LINHA_PRODUCAO = 1");
        // Gives every purchase order its own non-null integration id; order 3, for example, would
        // get 9003.
        tdb->exec("UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET ID_ORDEM_COMPRA_INTEGRACAO = 9000 + ID_ORDEM_COMPRA_GADO");
        servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
    }

private Q_SLOTS:
    // QtTest calls this before every data row, not once per test method. The station name is set
    // before the form exists, because the form shows it and the tests expect DEMO-PESAGEM.
    void init()
    {
        qputenv("ClientName", "DEMO-PESAGEM");
        tdb = std::make_unique<TestDatabase>(true);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        servico = std::make_unique<ServicoFalso>();
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        // The test object lives through all rows, so results of the previous row would otherwise
        // remain in this list.
        escritasOutraEstacao.clear();
    }
    void cleanup()
    {
        // The form goes first because it uses everything below it, and base goes before tdb
        // because it works on tdb's connection.
        form.reset();
        dialogos.reset();
        base.reset();
        tdb.reset();
        servico.reset();
        qunsetenv("ClientName");
    }

    void listaDoDia()
    {
        abreForm();
        QCOMPARE(form->DataAbate(), QDate::currentDate());
        QCOMPARE(form->LinhaProducao(), 1);
        QCOMPARE(form->Q_PesagemCarcaca->recordCount(), 5);
        QCOMPARE(form->lblNomeEstacao->text(), QStringLiteral("DEMO-PESAGEM"));
        QVERIFY(form->parametrizado);
        QCOMPARE(form->VerificaEstacaoDIF(), 0);
        escolheLinha(2);
        QCOMPARE(form->Q_PesagemCarcaca->recordCount(), 2);
        form->AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(1));
        QCOMPARE(form->Q_PesagemCarcaca->recordCount(), 0);
        // A day without lots gives an empty list and no dialog.
        QVERIFY(dialogos->requests().isEmpty());
    }

    // A year holds thousands of lots and hundreds of thousands of carcasses and slaughter
    // records: the list reaches the day's lots and each lot's rows through indexes only.
    void planoDaListaSemVarredura()
    {
        abreForm();
        // Explains the form's own SQL after translation to SQLite, so a change to the list query
        // is covered here without copying it.
        const auto t = oracle::translate(form->Q_PesagemCarcaca->sqlText());
        QSqlQuery q(tdb->connection());
        QVERIFY2(q.prepare("EXPLAIN QUERY PLAN " + t->sql), qPrintable(q.lastError().text()));
        // The values merely fill the placeholders: EXPLAIN QUERY PLAN describes the access path
        // and does not run the query.
        for (const QString &b : t->binds)
            q.bindValue(':' + b, 1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList plano, varreduras;
        while (q.next()) {
            // Column 3 holds the readable step. SQLite begins it with SEARCH when it narrows by
            // key or index and with SCAN when it walks the whole table or index, so even a full
            // walk over an index is reported.
            const QString passo = q.value(3).toString();
            plano << passo;
            if (passo.startsWith("SCAN "))
                varreduras << passo;
        }
        // Without this check an empty plan would pass, since it contains no SCAN either.
        QVERIFY(!plano.isEmpty());
        QVERIFY2(varreduras.isEmpty(), qPrintable(plano.join('\n')));
    }

    void cores_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("lote");
        QTest::addColumn<QColor>("cor");
        QTest::newRow("não iniciado") << 1 << 101 << QColor();
        QTest::newRow("iniciado") << 1 << 102 << TF_PesagemAbate::CorIniciado;
        QTest::newRow("pesagem e graxaria completam") << 1 << 103 << TF_PesagemAbate::CorAbatido;
        QTest::newRow("tudo para a graxaria") << 1 << 104 << TF_PesagemAbate::CorAbatido;
        QTest::newRow("encerrado") << 1 << 105 << TF_PesagemAbate::CorEncerrado;
        QTest::newRow("encerrado com acerto") << 2 << 202 << TF_PesagemAbate::CorEncerrado;
    }
    void cores()
    {
        QFETCH(int, linha);
        QFETCH(int, lote);
        QFETCH(QColor, cor);
        abreForm();
        if (linha != 1)
            escolheLinha(linha);
        const int r = linhaDoLote(lote);
        QVERIFY(r >= 0);
        const QVariant v = form->DBGrid1->model()->index(r, 0).data(Qt::ForegroundRole);
        // The model gives an invalid variant for a lot without a colour; it is turned into
        // QColor() so that it can equal the expected value of the "não iniciado" row.
        QCOMPARE(v.isValid() ? v.value<QColor>() : QColor(), cor);
    }

    void ordenaPeloTitulo()
    {
        abreForm();
        form->DBGrid1TitleClick(6); // "Cabeças"
        // The title click has to leave the ORDER BY as the last line of the SQL. The column alias
        // is quoted because of its accent and mixed case, and without a direction the order is
        // ascending, so the lot with the lowest value comes first.
        QCOMPARE(form->Q_PesagemCarcaca->sql().last(), QStringLiteral("ORDER BY \"Cabeças\""));
        QCOMPARE(form->Q_PesagemCarcaca->recordCount(), 5);
        form->Q_PesagemCarcaca->first();
        QCOMPARE(form->Q_PesagemCarcaca->fieldByName("NUMERO_LOTE").asString(), QStringLiteral("0105"));
    }

    // Detail button and close/release button after a scroll to the lot and after a refresh.
    void botoes_data()
    {
        QTest::addColumn<int>("rastreabilidade");
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("lote");
        QTest::addColumn<bool>("rastreado");
        QTest::addColumn<bool>("lido");
        QTest::addColumn<bool>("detalhe");
        // The caption is checked twice because a scroll and a refresh can give different texts:
        // lot 101, tracked but unread, shows "Li&berar" after the scroll and "&Encerrar" after the
        // refresh.
        QTest::addColumn<QString>("rolagem");
        QTest::addColumn<QString>("atualizacao");
        QTest::addColumn<bool>("botaoHabilitado");
        const QString E = "&Encerrar", L = "Li&berar";
        QTest::newRow("aberto") << 0 << 1 << 102 << false << false << true << E << E << true;
        QTest::newRow("encerrado") << 0 << 1 << 105 << false << false << false << L << L << true;
        // The caption alone does not tell whether release is possible: this lot shows "Li&berar"
        // with the button disabled.
        QTest::newRow("encerrado com acerto") << 0 << 2 << 202 << false << false << false << L << L << false;
        QTest::newRow("rastreado sem leitura") << 1 << 1 << 101 << true << false << false << L << E << true;
        QTest::newRow("rastreado lido") << 1 << 1 << 101 << true << true << true << E << E << true;
        QTest::newRow("não rastreado") << 1 << 1 << 101 << false << false << true << E << E << true;
        // A setting of 2 blocks the detail button even for a lot that is not tracked, unlike
        // setting 1 in the row above.
        QTest::newRow("configuração desconhecida") << 2 << 1 << 101 << false << false << false << L << E << true;
    }
    void botoes()
    {
        QFETCH(int, rastreabilidade);
        QFETCH(int, linha);
        QFETCH(int, lote);
        QFETCH(bool, rastreado);
        QFETCH(bool, lido);
        QFETCH(bool, detalhe);
        QFETCH(QString, rolagem);
        QFETCH(QString, atualizacao);
        QFETCH(bool, botaoHabilitado);
        tdb->exec("UPDATE DRAVO.CONFIG_DRAVO SET UTILIZA_RASTREABILIDADE = :c", {{"C", rastreabilidade}});
        tdb->exec("UPDATE DRAVO_PEC.LOTE_ABATE SET RASTREADO = :r WHERE ID_LOTE_ABATE = :l",
                  {{"R", rastreado ? 1 : 0}, {"L", lote}});
        // The lot's badges are read here, not by the demo day.
        tdb->exec("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = :l", {{"L", lote}});
        if (lido)
            tdb->exec("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                      "DATA_ABATE, SEQUENCIA_ABATE) VALUES (1, 1, :l, TRUNC(SYSDATE), 1)",
                      {{"L", lote}});
        abreForm();
        if (linha != 1)
            escolheLinha(linha);
        form->Q_PesagemCarcaca->last(); // the lot of interest is reached by a real scroll
        selecionaLote(lote);
        QCOMPARE(form->b_detalhe->isEnabled(), detalhe);
        QCOMPARE(form->SpeedButton1->text(), rolagem);
        form->B_Localiza->click();
        // The refresh has to come back to the same lot, otherwise the checks that follow would
        // read the buttons of another one.
        QCOMPARE(form->Q_PesagemCarcaca->fieldByName("Lote").asInteger(), qint64(lote));
        QCOMPARE(form->b_detalhe->isEnabled(), detalhe);
        QCOMPARE(form->SpeedButton1->text(), atualizacao);
        QCOMPARE(form->SpeedButton1->isEnabled(), botaoHabilitado);
    }

    void encerraListaVazia()
    {
        abreForm();
        form->AdrockDateTimeEdit1->setDate(QDate(2001, 1, 1));
        QVERIFY(!form->b_detalhe->isEnabled());
        QCOMPARE(form->SpeedButton1->text(), QStringLiteral("&Encerrar"));
        // Answers are queued before the click, because the dialogs are answered while click() is
        // still running.
        dialogos->answer(ui::Button::Yes);
        form->SpeedButton1->click();
        QCOMPARE(mensagens(), QStringLiteral("confirmation: Deseja Encerrar o Lote?\n"
                                             "warning: Verifique se a Grid Existe Dados, e Encerre o Lote Novamente"));
        // The attempt is logged even with no lot to close, as lot 0. The text is compared up to
        // "Data: " because what follows changes with the moment of the run.
        QVERIFY(form->Log_Dravo.startsWith("(&Encerrar) - Lote: 0 - Usuário: OPERADOR - Data: "));
    }

    // A lot whose ticket still lacks a line and its totals is not closed without the operator
    // reading which, and choosing to close it all the same.
    void encerraComImpressaoPendente()
    {
        // The ticket printed line by line: one line on paper, the next not.
        tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                  "CARCACA2, PESO1, PESO2, IMPRESSO, ESTACAO_IMPRESSAO) VALUES (899, 101, 1, 39, 40, 121, 119, 1, 'DEMO-PESAGEM')");
        tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                  "CARCACA2, PESO1, PESO2, IMPRESSO) VALUES (900, 101, 1, 41, 42, 120, 118, 0)");
        abreForm();
        selecionaLote(101);
        // The first answer accepts the close and the second declines the warning about the ticket.
        // Carcass 41 has IMPRESSO 0 and appears in the warning padded to four digits, as 0041.
        dialogos->answer(ui::Button::Yes).answer(ui::Button::No);
        form->SpeedButton1->click();
        QVERIFY2(mensagens().contains("a linha da carcaça 0041 e a totalização do lote"), qPrintable(mensagens()));
        QVERIFY(!encerrado(101));
    }

    // Barcodes, the close, Talvoren: in that order, and all undone when Talvoren refuses.
    void encerra_data()
    {
        QTest::addColumn<QByteArray>("talvoren");
        QTest::addColumn<bool>("fechado");
        QTest::addColumn<int>("codigos");
        QTest::addColumn<QString>("situacaoTalvoren");
        QTest::newRow("aceito") << Aceito << true << 2 << "Executada";
        QTest::newRow("recusado") << Recusado << false << 0 << "Falha na Execução";
    }
    void encerra()
    {
        QFETCH(QByteArray, talvoren);
        QFETCH(bool, fechado);
        QFETCH(int, codigos);
        QFETCH(QString, situacaoTalvoren);
        integracoes();
        tdb->exec("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101");
        tdb->exec("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                  "SEQUENCIA_ABATE, ID_CARCACA_PESAGEM) VALUES (1, 1, 101, TRUNC(SYSDATE), 7, 900)");
        // Handed out in order, side 1 and then side 2, for the single slaughter record inserted
        // above.
        servico->roteiro("/Ecotrace/SolicitaCodigoBarras",
                         {Resposta::json(codigoBarras(1)), Resposta::json(codigoBarras(2))});
        servico->roteiro("/api/pesagem-abate", {Resposta::json(talvoren)});
        abreForm();
        selecionaLote(101);
        dialogos->answer(ui::Button::Yes);
        form->SpeedButton1->click();

        // Each barcode request is preceded by its own authentication, so one carcass with two
        // sides makes four requests before Talvoren's PUT.
        QCOMPARE(caminhos(), (QStringList{"POST /Ecotrace/Autenticacao", "GET /Ecotrace/SolicitaCodigoBarras",
                                          "POST /Ecotrace/Autenticacao", "GET /Ecotrace/SolicitaCodigoBarras",
                                          "PUT /api/pesagem-abate"}));
        // All five writes must succeed, so the form may not keep a write transaction open across
        // any service call, including the one to Talvoren.
        QCOMPARE(escritasOutraEstacao, (QStringList{"/Ecotrace/Autenticacao: ok", "/Ecotrace/SolicitaCodigoBarras: ok",
                                                    "/Ecotrace/Autenticacao: ok", "/Ecotrace/SolicitaCodigoBarras: ok",
                                                    "/api/pesagem-abate: ok"}));
        QVERIFY(servico->recebidas.last().corpo.contains("\"id_lote_abate\": 101"));
        // Talvoren gets the lot as closed, though the close is applied after its answer.
        QVERIFY(servico->recebidas.last().corpo.contains("\"usuario_encerramento\": \"OPERADOR\""));
        QCOMPARE(encerrado(101), fechado);
        QCOMPARE(scalar("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE").toInt(), codigos);
        QCOMPARE(situacoesLog().last(), situacaoTalvoren);
        // Five requests leave three log rows, in the refused case too. The log therefore has to
        // outlive the undoing that brings the barcode count back to 0.
        QCOMPARE(situacoesLog().size(), 3);
        QCOMPARE(base->inTransaction(), false);
        QCOMPARE(mensagens().contains("lote recusado pela integradora"), !fechado);
        if (fechado) {
            QCOMPARE(form->SpeedButton1->text(), QStringLiteral("Li&berar"));
            QCOMPARE(form->DBGrid1->model()->index(linhaDoLote(101), 0).data(Qt::ForegroundRole).value<QColor>(),
                     TF_PesagemAbate::CorEncerrado);
        }
    }

    // A carcass with band 1 only, of another station: "&Encerrar" names it and closes only when
    // the operator confirms; a half carcass stored after the answer refuses the close.
    void encerraComMeiaCarcaca_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("outraMeia"); // another station stores a band 1 after the answer
        QTest::addColumn<bool>("fechado");
        QTest::newRow("não") << int(ui::Button::No) << false << false;
        QTest::newRow("sim") << int(ui::Button::Yes) << false << true;
        QTest::newRow("outra meia depois da resposta") << int(ui::Button::Yes) << true << false;
    }
    void encerraComMeiaCarcaca()
    {
        QFETCH(int, resposta);
        QFETCH(bool, outraMeia);
        QFETCH(bool, fechado);
        integracoes();
        tdb->exec("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101");
        tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, CARCACA2, "
                  "PESO1, PESO2, NOME_TERMINAL) VALUES (900, 101, 1, 9, 10, 120, 0, 'ESTACAO-B')");
        servico->roteiro("/Ecotrace/SolicitaCodigoBarras", {Resposta::json(codigoBarras(1))});
        servico->roteiro("/api/pesagem-abate", {Resposta::json(Aceito)});
        abreForm();
        selecionaLote(101);
        dialogos->answer(ui::Button::Yes);
        dialogos->answer(ui::Button(resposta));
        // Declared before the lambda that captures it by reference and filled by setAnswerer with
        // the scripted answerer. The lambda first runs at the click, when the assignment is done.
        ui::Dialogs::Answerer anterior;
        anterior = ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            // The other station's carcass is stored while the warning is open, after its list was
            // put together. The expected text therefore names carcass 9 and not 11, and the close
            // has to look again after the answer.
            if (outraMeia && r.text.contains(QStringLiteral("só a primeira banda")))
                escritasOutraEstacao << tdb->writeAsOtherStation(
                    {QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                    "CARCACA1, CARCACA2, PESO1, PESO2, NOME_TERMINAL) "
                                    "VALUES (901, 101, 1, 11, 12, 118, 0, 'ESTACAO-C')")});
            return anterior(r);
        });
        form->SpeedButton1->click();
        // Put back before any check can leave the method, since the lambda refers to local
        // variables.
        ui::Dialogs::setAnswerer(anterior);
        QVERIFY2(mensagens().contains("warning: Atenção! O lote tem carcaças com só a primeira banda pesada:\r"
                                      "Carcaça 9 (estação ESTACAO-B)\rDepois do encerramento"),
                 qPrintable(mensagens()));
        QCOMPARE(encerrado(101), fechado);
        // Whatever the outcome, the mark of a close in progress must be gone; left behind, it
        // would show a close that is no longer running.
        QVERIFY(scalar("SELECT DATA_INICIO_ENCERRAMENTO FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101").isNull());
        QCOMPARE(mensagens().contains("outra estação pesou a primeira banda de uma carcaça"), outraMeia);
        // Requests to the double add entries to the same list, so a lone "ok" also shows that no
        // service was called.
        if (outraMeia)
            QCOMPARE(escritasOutraEstacao, QStringList{"ok"});
        if (!fechado)
            QCOMPARE(caminhos(), QStringList{});
    }

    void libera_data()
    {
        // preparo is an SQL statement run before the form opens. log is the expected integration
        // log, and an empty one also means that no request may reach the double.
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QByteArray>("talvoren");
        QTest::addColumn<bool>("liberado");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("log");
        const QString sim = "confirmation: Deseja liberar essa pesagem?";
        QTest::newRow("liberado") << "" << int(ui::Button::Yes) << Aceito << true << "" << QStringList{"Executada"};
        QTest::newRow("talvoren recusa")
            << "" << int(ui::Button::Yes) << Recusado << false << "o lote continua encerrado"
            << QStringList{"Falha na Execução"};
        QTest::newRow("resposta não") << "" << int(ui::Button::No) << Aceito << false << sim << QStringList{};
        QTest::newRow("sem permissão")
            << "UPDATE DRAVO_RH.FUNCIONARIO SET PERMITE_LIBERAR_PES_CARCACA = 0" << int(ui::Button::Yes) << Aceito
            << false << "information: Usuário não tem permissão para liberação de pesagem!" << QStringList{};
        // Without a WHERE clause this marks every lot, lot 105 among them.
        QTest::newRow("lote faturado")
            << "UPDATE DRAVO_PEC.LOTE_ABATE SET DATA_LIBERACAO_FAT = SYSDATE" << int(ui::Button::Yes) << Aceito
            << false << "warning: Atenção!\rEste Lote já foi liberado para o Faturamento" << QStringList{};
        QTest::newRow("lote da integração")
            << "UPDATE DRAVO_PEC.LOTE_ABATE SET ID_LOTE_ABATE_INTEGRA = 55" << int(ui::Button::Yes) << Aceito << false
            << "error: Atenção! Não é possível reabrir o Lote pois o mesmo foi originado da API de Integração."
            << QStringList{};
    }
    void libera()
    {
        QFETCH(QString, preparo);
        QFETCH(int, resposta);
        QFETCH(QByteArray, talvoren);
        QFETCH(bool, liberado);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, log);
        integracoes();
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        servico->roteiro("/api/pesagem-abate", {Resposta::json(talvoren)});
        abreForm();
        selecionaLote(105);
        QCOMPARE(form->SpeedButton1->text(), QStringLiteral("Li&berar"));
        dialogos->answer(ui::Button(resposta));
        form->SpeedButton1->click();

        QCOMPARE(!encerrado(105), liberado);
        QCOMPARE(situacoesLog(), log);
        QCOMPARE(base->inTransaction(), false);
        QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens()));
        // Checked for every row: the attempt is logged even when the operator answers no, lacks
        // permission or is refused.
        QVERIFY(form->Log_Dravo.startsWith("(Li&berar) - Lote: 105 - Usuário: OPERADOR - Data: "));
        if (!log.isEmpty()) {
            QCOMPARE(servico->recebidas.size(), 1);
            // Release uses POST on the same path where closing uses PUT.
            QCOMPARE(servico->recebidas[0].metodo, QByteArray("POST"));
            QCOMPARE(escritasOutraEstacao, QStringList{"/api/pesagem-abate: ok"});
        } else {
            QVERIFY(servico->recebidas.isEmpty());
        }
        QCOMPARE(form->SpeedButton1->text(), liberado ? QStringLiteral("&Encerrar") : QStringLiteral("Li&berar"));
    }

    void detalheSemAlmoxarifado()
    {
        // Clears the warehouse for all lines. The detail button stays enabled, so the refusal has
        // to come from the click.
        tdb->exec("UPDATE DRAVO_PCP.LINHA_PRODUCAO SET CODIGO_ALMOXARIFADO_PRODUCAO = NULL");
        abreForm();
        selecionaLote(101);
        QVERIFY(form->b_detalhe->isEnabled());
        form->b_detalhe->click();
        QCOMPARE(mensagens(),
                 QStringLiteral("error: É necessário informar o Almoxarifado de Produção no Cadastro de Linha de "
                                "Produção! "));
    }

    void recusaDesclassificacaoPorBanda()
    {
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1, VALIDA_CLASSIF_FINAL_BANDA = 0");
        // Opened without abreForm, because this form closes itself and might never satisfy the
        // wait for an exposed window.
        form = std::make_unique<TF_PesagemAbate>();
        form->show();
        QVERIFY(mensagens().startsWith("information: Operação não permitida! O sistema está configurado para "
                                       "utilizar Desclassificação de Animais por Banda e o Parâmetro \"Garantir"));
        // The message is expected as soon as show() returns, but the form may be hidden later by
        // the event loop, so this check keeps trying for a while.
        QTRY_VERIFY(!form->isVisible());
    }
};

// The tests use real widgets, so a full application object is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstPesagemAbate)
#include "tst_pesagemabate.moc"
