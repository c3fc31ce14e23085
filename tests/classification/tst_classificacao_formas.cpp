// The classification library's base forms, search dialog and large message dialog.

#include "framework/ModalHelper.h"
#include "support/TestDatabase.h"
#include "classification/C_PesquisaGlobal7.h"
#include "classification/C_Single_Form7.h"
#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_EtiquetasClassificacao.h"
#include "classification/U_Global_Library.h"
#include "classification/U_Mensagem7.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Drives the library's forms with real key and click events, each slot on a database of its own.
// init loads the library and hands it the path of the new database; cleanup shuts the library down
// before that database goes. A modal dialog blocks its caller, so the slots first queue a lambda
// with quandoModal, which acts while the dialog is open and copies what it sees into locals. The
// checks run on those locals once the blocking call has returned.
class TstClassificacaoFormas : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;

private Q_SLOTS:
    void init()
    {
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        tdb = std::make_unique<TestDatabase>(true);
        classificacao::CarregaBiblioteca();
        // The path goes into the settings text, so the database has to exist before this call.
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(tdb->path()).toUtf8());
    }
    void cleanup()
    {
        // The library lets go while the test database still exists; the reverse order would take
        // the database away under it.
        classificacao::LibExit();
        tdb.reset();
    }

    // Enter leaves a memo for the next control; F9 and F10 find their menu items hidden;
    // Ctrl+F4 closes through B_Sair.
    void teclado()
    {
        TCF_Single_Form7 form;
        auto *memo = new QPlainTextEdit(form.Client);
        auto *edit = new QLineEdit(form.Client);
        memo->setGeometry(0, 0, 200, 60);
        edit->setGeometry(0, 70, 200, 24);
        // The spies watch the actions themselves, so a key that triggered one would be counted
        // even though its menu item is hidden.
        QSignalSpy localizar(form.Localizar, &QAction::triggered), limpar(form.LimparFiltro, &QAction::triggered);
        form.show();
        // Focus is reported only for the active window, so the focusWidget check below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit);
        // An empty memo shows that Return was taken as navigation and did not also insert a line
        // break.
        QVERIFY(memo->toPlainText().isEmpty());
        QTest::keyClick(edit, Qt::Key_F9);
        QTest::keyClick(edit, Qt::Key_F10);
        QCOMPARE(localizar.count() + limpar.count(), 0);
        QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
        QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
        // The count ties the closing to the button's click handler; a form that merely closed its
        // window would leave it at 0.
        QCOMPARE(sair.count(), 1);
        QVERIFY(!form.isVisible());
    }

    void setFlagKey()
    {
        db::Query q(NomeDBXConnection);
        q.setSql("SELECT 1 ID_REGISTRO_ABATE, 2 CRACHA, 3 BANDA FROM DUAL");
        q.open();
        // BANDA starts with its flag set and CRACHA is left as opened, so both starting points
        // must end with pfInUpdate alone. The whole mask is compared, so a stray pfInWhere would
        // fail.
        q.fieldByName("BANDA").setProviderFlags(db::pfInUpdate);
        TCF_Global_Form7::SetFlagKey(q, {"ID_REGISTRO_ABATE"});
        QCOMPARE(q.fieldByName("ID_REGISTRO_ABATE").providerFlags(), unsigned(db::pfInUpdate | db::pfInWhere | db::pfInKey));
        QCOMPARE(q.fieldByName("CRACHA").providerFlags(), unsigned(db::pfInUpdate));
        QCOMPARE(q.fieldByName("BANDA").providerFlags(), unsigned(db::pfInUpdate));
        // Set to true first, so that the check for false below proves SetFlagField cleared it.
        q.fieldByName("CRACHA").setRequired(true);
        // The given flags replace the old mask: pfInUpdate is gone afterwards, not combined with
        // pfHidden.
        TCF_Global_Form7::SetFlagField(q, {"CRACHA"}, db::pfHidden);
        QCOMPARE(q.fieldByName("CRACHA").providerFlags(), unsigned(db::pfHidden));
        QVERIFY(!q.fieldByName("CRACHA").required());
    }

    // On the library's own connection: a second search replaces the first condition, and a
    // search that leaves one row chooses it.
    void pesquisa()
    {
        tdb->exec("INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FRIGORIFICO DOIS')");
        tdb->exec("INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (3, 'OUTRA LTDA')");
        const QString sql = QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA");
        QStringList sqlDepois;
        // A count of -1 cannot pass for a result if the lambda does not run.
        int linhasPrimeira = -1;
        quandoModal([&](QWidget *) {
            F_PesquisaGlobal7->ComboBox1->setCurrentIndex(1);
            F_PesquisaGlobal7->ComboBox2->setCurrentText("Contendo");
            F_PesquisaGlobal7->Word_Search->setText("frigo");
            F_PesquisaGlobal7->B_Localiza->click();
            // Read before the second search, which changes the rows of the same dataset. The
            // expected 2 is company 2 plus one that the test database already holds, since 'OUTRA
            // LTDA' does not match.
            linhasPrimeira = F_PesquisaGlobal7->cdsMain->recordCount();
            // Only the third company starts so; both conditions together would leave none.
            F_PesquisaGlobal7->ComboBox2->setCurrentText("Iniciado");
            F_PesquisaGlobal7->Word_Search->setText("out");
            F_PesquisaGlobal7->B_Localiza->click(); // one row left: chosen, the dialog closes
            sqlDepois = F_PesquisaGlobal7->cdsMain->sql();
        });
        const QVariant v = F_PesquisaGlobal7->Open(sql, 1, 1, 3, pgWordSearch, QString());
        QCOMPARE(linhasPrimeira, 2);
        QCOMPARE(v.toInt(), 3);
        // filter keeps the SQL lines that contain the text. One line means the condition for
        // "frigo" was replaced by the one for "out"; appended conditions would be inconsistent
        // with the single row found.
        QCOMPARE(sqlDepois.filter("WHERE Upper").size(), 1);
        QCOMPARE(sqlDepois.filter("/* Clausula WHERE */").size(), 1);
    }

    void mensagem_data()
    {
        QTest::addColumn<bool>("cancelarVisivel");
        QTest::addColumn<bool>("clicaOk");
        QTest::addColumn<bool>("confirmado");
        QTest::addColumn<int>("xOk");
        // OK alone stands at x 296; with Cancel shown it moves 62 pixels left, to 234.
        QTest::newRow("so OK") << false << true << true << 296;
        QTest::newRow("pergunta, OK") << true << true << true << 234;
        QTest::newRow("pergunta, Cancelar") << true << false << false << 234;
    }
    void mensagem()
    {
        QFETCH(bool, cancelarVisivel);
        QFETCH(bool, clicaOk);
        QFETCH(bool, confirmado);
        QFETCH(int, xOk);
        qputenv("DRAVO_IO_MAP", "/nao/existe/dravo-io.ini"); // C:\Work maps to a folder without wav files
        TF_Mensagem7 m;
        m.Panel1->setText("Crachá não encontrado");
        m.btnCancelar->setVisible(cancelarVisivel);
        // Starts as the opposite of the expected answer, so the click has to write it for the
        // check to pass.
        m.vConfirmado = !confirmado;
        int x = -1;
        quandoModal([&](QWidget *) {
            x = m.SpeedButton1->x();
            (clicaOk ? m.SpeedButton1 : m.btnCancelar)->click();
        });
        m.exec();
        QCOMPARE(m.vConfirmado, confirmado);
        QCOMPARE(x, xOk);
        // SomTocado must hold a value before it is dereferenced on the next line; QVERIFY leaves
        // the slot if it is empty.
        QVERIFY(m.SomTocado.has_value());
        QCOMPARE(*m.SomTocado, io::SoundResult::BeepNoFile);
        QVERIFY(m.pnlParametros->isHidden());
        // The variable belongs to the process and would otherwise reach the slots that follow.
        qunsetenv("DRAVO_IO_MAP");
    }

    // The printer-port question: OK with the first item left selected gives the form "PRN".
    void perguntaDaPorta()
    {
        // The dialog is not given the form; its answer reaches it through this global, which
        // therefore has to be set before exec.
        F_ClassificacaoFinal = new TF_ClassificacaoFinal;
        TF_Mensagem7 m;
        // Showing a child of a dialog that is still hidden only marks it, and it appears when exec
        // opens the dialog.
        m.ComboBox1->show();
        m.ComboBox1->setCurrentIndex(3);
        QPoint posicao;
        quandoModal([&](QWidget *) {
            posicao = m.ComboBox1->pos();
            m.SpeedButton1->click();
        });
        m.exec();
        QCOMPARE(posicao, QPoint(535, 40));
        QCOMPARE(classificacao::EtiquetasDoFormulario(*F_ClassificacaoFinal).porta, QStringLiteral("PRN"));
        delete F_ClassificacaoFinal;
        // The global is cleared along with the delete, so no later code finds a dangling pointer.
        F_ClassificacaoFinal = nullptr;
    }
};

QTEST_MAIN(TstClassificacaoFormas)
#include "tst_classificacao_formas.moc"
