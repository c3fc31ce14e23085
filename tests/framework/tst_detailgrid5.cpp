// The record editor: saves inside a transaction, rolls a failed save back, obeys the host's
// permissions and asks before losing changes.
#include "ModalHelper.h"
#include "framework/U_DataModule_Library.h"
#include "support/TestDatabase.h"
#include "framework/C_DetailGrid5.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QToolButton>
#include <QtTest>

// Runs the editor for real over a one-row table. NovoRegistro and AlteraRegistro block until the
// form closes, so each test arms quandoModal first and acts from inside it. The callbacks only
// store what they see in locals, and the comparisons come after the call returns, because a failed
// QCOMPARE inside a lambda would leave just the lambda.
class TstDetailGrid5 : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    // The query finds this database by name, and the database works on the connection that tdb
    // opened, so both must exist before the query opens.
    std::unique_ptr<db::Database> base;
    std::unique_ptr<db::Query> q;
    std::unique_ptr<TF_DetailGrid5> f;
    QStringList erros;

    // Reads through tdb and not through q, so it shows what is stored in the table even while q
    // holds an unsaved edit.
    QString nome(int id) { return tdb->scalar("SELECT NOME FROM DRAVO.TESTE_REGISTRO WHERE ID = :I", {{"I", id}}).toString(); }

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>(true);
        tdb->exec("CREATE TABLE DRAVO.TESTE_REGISTRO (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30) NOT NULL)");
        tdb->exec("INSERT INTO DRAVO.TESTE_REGISTRO (ID, NOME) VALUES (1, 'ORIGINAL')");
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        q = std::make_unique<db::Query>(NomeDataBase);
        q->setSql("SELECT ID, NOME FROM DRAVO.TESTE_REGISTRO ORDER BY ID");
        auto *u = new db::UpdateSQL(NomeDataBase, q.get());
        u->insertSQL = "INSERT INTO DRAVO.TESTE_REGISTRO (ID, NOME) VALUES (:ID, :NOME)";
        u->modifySQL = "UPDATE DRAVO.TESTE_REGISTRO SET NOME = :NOME WHERE ID = :OLD_ID";
        u->deleteSQL = "DELETE FROM DRAVO.TESTE_REGISTRO WHERE ID = :OLD_ID";
        q->setUpdateObject(u);
        // Edits stay in the query until they are applied, which lets the tests tell a value on
        // screen from a saved one.
        q->setCachedUpdates(true);
        q->open();
        f = std::make_unique<TF_DetailGrid5>();
        new ui::DBGrid(f->Client);
        erros.clear();
        // Errors raised in the form's slots are collected here, so a test can count them instead
        // of meeting an error dialog.
        ui::setExceptionHandler([this](const std::exception &e) { erros << e.what(); });
    }
    void cleanup()
    {
        // The handler captures this object, so it goes first. The rest is released from user to
        // used: form, query, database, connection.
        ui::setExceptionHandler({});
        f.reset();
        q.reset();
        base.reset();
        tdb.reset();
    }

    void novoRegistroGravaEConfirma()
    {
        quandoModal([&](QWidget *) {
            q->fieldByName("ID").setAsInteger(10);
            q->fieldByName("NOME").setAsString("NOVO");
            f->B_Grava->click();
        });
        f->NovoRegistro(q.get());
        QVERIFY(erros.isEmpty());
        QCOMPARE(nome(10), QStringLiteral("NOVO"));
        // A good save leaves neither an open transaction nor cached changes behind.
        QVERIFY(!base->inTransaction());
        QVERIFY(!q->updatesPending());
    }

    void gravacaoQueFalhaVoltaAtrasEContinuaEditando()
    {
        ui::ScriptedAnswerer respostas;
        // The failed record is still unsaved when B_Sair is clicked, so the form's question needs
        // an answer ready; No lets it close.
        respostas.answer(ui::Button::No);
        // The starting values are the opposite of what is expected, so the test also fails if the
        // callback never runs.
        bool aberto = false, emTransacao = true;
        db::DataSetState estado = db::DataSetState::Browse;
        quandoModal([&](QWidget *) {
            q->fieldByName("ID").setAsInteger(11); // NOME is mandatory
            f->B_Grava->click();
            aberto = f->isVisible();
            estado = q->state();
            emTransacao = base->inTransaction();
            f->B_Sair->click();
        });
        f->NovoRegistro(q.get());
        QCOMPARE(erros.size(), 1);
        QVERIFY(aberto);
        // The failed save has to leave the record open for correction: form visible, dataset in
        // Edit, transaction already rolled back.
        QCOMPARE(estado, db::DataSetState::Edit);
        QVERIFY(!emTransacao);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.TESTE_REGISTRO WHERE ID = 11").toInt(), 0);
    }

    void semPermissaoDeAlterarFicaSomenteLeitura()
    {
        // Only NO_UPDATE is set, for the user of the test session; it is what turns f->NO_Update
        // on further down.
        tdb->exec("INSERT INTO DRAVO.PERMISSAO_USUARIO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES ('OPERADOR', 0, 1, 0)");
        ui::ScriptedAnswerer respostas;
        QMap<QString, bool> ativos;
        bool gradeSomenteLeitura = false;
        quandoModal([&](QWidget *) {
            for (QObject *o : std::initializer_list<QObject *>{f->B_Novo, f->B_Grava, f->B_Sair})
                ativos[o->objectName()] = static_cast<QWidget *>(o)->isEnabled();
            for (QAction *a : {f->Novo1, f->Grava1, f->Sair1})
                ativos[a->objectName()] = a->isEnabled();
            gradeSomenteLeitura = f->findChild<ui::DBGrid *>()->readOnly();
            // Written from code, past the disabled controls. Closing must then drop the value
            // without a question: no answer is scripted, the request count stays 0, and both the
            // table and the query end with ORIGINAL.
            q->fieldByName("NOME").setAsString("MUDADO");
            f->B_Sair->click();
        });
        f->AlteraRegistro(q.get());
        QVERIFY(f->NO_Update);
        const QMap<QString, bool> esperado{{"B_Novo", false}, {"B_Grava", false}, {"B_Sair", true},
                                           {"Novo1", false}, {"Grava1", false}, {"Sair1", true}};
        QCOMPARE(ativos, esperado);
        QVERIFY(gradeSomenteLeitura);
        QCOMPARE(respostas.count(), 0);
        QCOMPARE(nome(1), QStringLiteral("ORIGINAL"));
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("ORIGINAL"));

        // A later new record gives the controls back.
        tdb->exec("DELETE FROM DRAVO.PERMISSAO_USUARIO");
        // The same form object is used again, so this catches a read-only state that sticks from
        // the previous call.
        bool gravaAtivo = false;
        quandoModal([&](QWidget *) {
            gravaAtivo = f->B_Grava->isEnabled() && f->Grava1->isEnabled();
            f->B_Sair->click();
        });
        respostas.answer(ui::Button::No);
        f->NovoRegistro(q.get());
        QVERIFY(gravaAtivo);
    }

    void fecharComAlteracoesPergunta_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("continuaAberto");
        QTest::addColumn<QString>("gravado");
        // Cancel keeps the form open with MUDADO still in the field; the second exit is then
        // answered No, which is why the stored name ends as ORIGINAL here too.
        QTest::newRow("Cancela mantém o formulário") << int(ui::Button::Cancel) << true << "ORIGINAL";
        QTest::newRow("Sim grava") << int(ui::Button::Yes) << false << "MUDADO";
        QTest::newRow("Não descarta") << int(ui::Button::No) << false << "ORIGINAL";
    }
    void fecharComAlteracoesPergunta()
    {
        QFETCH(int, resposta);
        QFETCH(bool, continuaAberto);
        QFETCH(QString, gravado);
        ui::ScriptedAnswerer respostas;
        // The second answer serves only the Cancel row, where the form is closed twice; in the
        // other rows the first answer already closes it.
        respostas.answer(ui::Button(resposta)).answer(ui::Button::No);
        bool aberto = false;
        QString valorNaTela;
        quandoModal([&](QWidget *) {
            q->fieldByName("NOME").setAsString("MUDADO");
            f->B_Sair->click();
            // Both values are read before the second click, which would close the form and discard
            // the edit.
            aberto = f->isVisible();
            valorNaTela = q->fieldByName("NOME").asString();
            if (aberto)
                f->B_Sair->click(); // answered No
        });
        f->AlteraRegistro(q.get());
        QCOMPARE(respostas.requests().value(0).text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(aberto, continuaAberto);
        if (continuaAberto)
            QCOMPARE(valorNaTela, QStringLiteral("MUDADO"));
        QCOMPARE(nome(1), gravado);
    }

    void exclusao_data()
    {
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<int>("retorno");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<int>("restantes");
        // Each row gives the return argument and the scripted answer opposite values, so the
        // outcome shows which one decided. Here the argument is No and the script Yes: with no
        // question asked the row must survive, leaving 1.
        QTest::newRow("sem pergunta, Não") << false << int(ui::Button::No) << int(ui::Button::Yes) << 1;
        QTest::newRow("sem pergunta, Sim") << false << int(ui::Button::Yes) << int(ui::Button::No) << 0;
        QTest::newRow("pergunta respondida Não") << true << int(ui::Button::Yes) << int(ui::Button::No) << 1;
        QTest::newRow("pergunta respondida Sim") << true << int(ui::Button::No) << int(ui::Button::Yes) << 0;
    }
    void exclusao()
    {
        QFETCH(bool, pergunta);
        QFETCH(int, retorno);
        QFETCH(int, resposta);
        QFETCH(int, restantes);
        ui::ScriptedAnswerer respostas;
        respostas.answer(ui::Button(resposta));
        ui::Button r = ui::Button(retorno);
        bool confirmado = false;
        // Becomes true only if the hook is called for a deletion while the transaction is still
        // open, so a hook that came after the commit would fail the test.
        f->OnCommit = [&](bool excluindo) { confirmado = excluindo && base->inTransaction(); };
        f->ExcluiRegistro(q.get(), pergunta, r);
        QCOMPARE(respostas.count(), pergunta ? 1 : 0);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.TESTE_REGISTRO").toInt(), restantes);
        // Ties the hook to the outcome: it must report a deletion when the table ends empty and
        // must not when the row was kept.
        QCOMPARE(confirmado, restantes == 0);
        QVERIFY(!base->inTransaction());
    }
};

QTEST_MAIN(TstDetailGrid5)
#include "tst_detailgrid5.moc"
