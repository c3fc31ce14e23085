// The search dialog over a real database: bound criteria, automatic choice of a single row,
// title-click ordering.
#include "ModalHelper.h"
#include "support/TestDatabase.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {
// ROWID is selected as the third column so that the tests can check that it is hidden in the grid
// and left out of the column choices.
const QString Sql = QStringLiteral("SELECT CODIGO, NOME, ROWID FROM DRAVO.TESTE_PESQUISA");
}

// Each test row gets its own four-row table and a new dialog. Open blocks until the dialog closes,
// so a test first registers its steps with quandoModal and then calls Open; results travel out
// through captured locals.
class TstPesquisaGlobal5 : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;
    std::unique_ptr<TF_PesquisaGlobal5> dlg;

    // Lists the NOME values in the order the query holds them, by row number, without moving the
    // current row. Row and column numbers start at 0 here, unlike setRecNo, which starts at 1.
    QStringList nomesNaGrade()
    {
        QStringList n;
        for (int r = 0; r < dlg->Query->recordCount(); ++r)
            n << dlg->Query->rowValue(r, 1).toString();
        return n;
    }

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>(true);
        tdb->exec("CREATE TABLE DRAVO.TESTE_PESQUISA (CODIGO NUMBER(10), NOME VARCHAR2(40))");
        // The insertion order is deliberately not alphabetical: ABOBORA comes last, so a sort by
        // NOME visibly changes the list.
        const QList<QPair<int, QString>> linhas{{1, "BOVINO"}, {2, "BUBALINO"}, {3, "OVINO D'ÁGUA"}, {4, "ABOBORA"}};
        for (const auto &[c, n] : linhas)
            tdb->exec("INSERT INTO DRAVO.TESTE_PESQUISA (CODIGO, NOME) VALUES (:C, :N)", {{"C", c}, {"N", n}});
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        // The database object works on the test database's own connection, so the dialog's queries
        // see the rows inserted above.
        base->adopt(tdb->connectionName());
        dlg = std::make_unique<TF_PesquisaGlobal5>();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the dialog uses the database, which uses the
        // connection owned by the test database.
        dlg.reset();
        base.reset();
        tdb.reset();
    }

    void escolheColunaDoResultadoOuNulo_data()
    {
        QTest::addColumn<bool>("cancela");
        QTest::addColumn<QVariant>("esperado");
        QTest::newRow("OK devolve a segunda coluna") << false << QVariant(QStringLiteral("BUBALINO"));
        QTest::newRow("Esc devolve nulo") << true << QVariant();
    }
    void escolheColunaDoResultadoOuNulo()
    {
        QFETCH(bool, cancela);
        QFETCH(QVariant, esperado);
        QStringList colunas;
        bool rowidOculto = false;
        quandoModal([&](QWidget *) {
            // The column names are read while the dialog is up, and compared only after Open has
            // returned.
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                colunas << dlg->ComboBox1->itemText(i);
            // Index 2 is the ROWID column, counting from 0.
            rowidOculto = dlg->DBGrid1->isColumnHidden(2);
            // Moves to the second row, BUBALINO, so that the answer cannot come from the first row
            // by chance.
            dlg->Query->setRecNo(2);
            dlg->DBGrid1->setFocus();
            QTest::keyClick(dlg->DBGrid1, cancela ? Qt::Key_Escape : Qt::Key_Return);
        });
        // The second argument picks the result column, counting from 1: 2 returns NOME here, while
        // the tests that pass 1 get CODIGO back.
        const QVariant v = dlg->Open(Sql, 2, 2, 3, pgWordSearch, "CODIGO");
        QCOMPARE(v, esperado);
        QCOMPARE(colunas, (QStringList{"CODIGO", "NOME"}));
        QVERIFY(rowidOculto);
        // Open leaves the query closed whether a row was chosen or the search was cancelled.
        QVERIFY(!dlg->Query->active());
    }

    // Enter chooses the current row from wherever the search is set up, as in the grid; in
    // the search word it searches instead.
    void enterEscolhe_data()
    {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QVariant>("esperado");
        // The controls are named by text because the test looks them up by object name at run
        // time.
        for (const char *c : {"DBGrid1", "ComboBox1", "ComboBox2", "RadioMaiuscula", "RadioMinuscula", "RadioIdentico"})
            QTest::newRow(c) << QString::fromLatin1(c) << QVariant(2);
        QTest::newRow("Word_Search") << "Word_Search" << QVariant();
    }
    void enterEscolhe()
    {
        QFETCH(QString, controle);
        QFETCH(QVariant, esperado);
        quandoModal([&](QWidget *) {
            dlg->Query->setRecNo(2);
            auto *w = dlg->findChild<QWidget *>(controle);
            QVERIFY(w);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        });
        const QVariant v = dlg->Open(Sql, 1, 2, 3, pgWordSearch, "CODIGO");
        // A null answer becomes an empty QVariant and any other an int, so the comparison does not
        // depend on the numeric type the driver returns.
        QCOMPARE(v.isNull() ? QVariant() : QVariant(v.toInt()), esperado);
    }

    // Quotes typed by the operator are data: they find the row and change nothing.
    void aspasNoCriterioSaoDados_data()
    {
        QTest::addColumn<QString>("palavra");
        QTest::addColumn<QVariant>("esperado");
        // Lower case finds "OVINO D'ÁGUA", so the comparison ignores case, the accented letter
        // included.
        QTest::newRow("apóstrofo") << "d'água" << QVariant(3);
        QTest::newRow("tentativa de injeção") << "x' OR '1'='1" << QVariant();
    }
    void aspasNoCriterioSaoDados()
    {
        QFETCH(QString, palavra);
        QFETCH(QVariant, esperado);
        // Keeps -1 if the dialog was already gone after the search, which tells that case apart
        // from a search that found 0 rows.
        int linhas = -1;
        quandoModal([&](QWidget *) {
            dlg->Word_Search->setText(palavra);
            dlg->B_Localiza->click(); // one row: chosen at once
            // A single hit closes the dialog during the click, so the cancel button may be used
            // only if the window is still up.
            if (dlg->isVisible()) {
                linhas = dlg->Query->recordCount();
                dlg->B_Cancela->click();
            }
        });
        const QVariant v = dlg->Open(Sql, 1, 2, 3, pgWordSearch);
        QCOMPARE(v.isNull() ? QVariant() : QVariant(v.toInt()), esperado);
        if (esperado.isNull())
            QCOMPARE(linhas, 0);
        // The table must still hold its four rows, whatever was typed.
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO.TESTE_PESQUISA").toInt(), 4);
    }

    void buscaETitulo()
    {
        QStringList depoisDaBusca, depoisDoTitulo, segundaBusca;
        QStringList sql;
        quandoModal([&](QWidget *) {
            dlg->ComboBox2->setCurrentText("Contendo");
            // "ino" occurs in BOVINO, BUBALINO and OVINO D'ÁGUA but not in ABOBORA, so three rows
            // remain and the dialog stays open.
            dlg->Word_Search->setText("ino");
            dlg->B_Localiza->click();
            depoisDaBusca = nomesNaGrade();
            dlg->DBGrid1->titleClick(1); // NOME
            depoisDoTitulo = nomesNaGrade();
            // "bo" as a beginning leaves BOVINO alone: ABOBORA has it only in the middle and
            // BUBALINO starts with BU.
            dlg->Word_Search->setText("bo");
            dlg->ComboBox2->setCurrentText("Iniciado");
            dlg->B_Localiza->click(); // BOVINO only: chosen
            // The SQL is read here because Open closes the query before it returns.
            sql = dlg->Query->sql();
            segundaBusca = nomesNaGrade();
        });
        const QVariant v = dlg->Open(Sql, 1, 2, 3, pgWordSearch, "CODIGO");
        QCOMPARE(depoisDaBusca, (QStringList{"BOVINO", "BUBALINO", "OVINO D'ÁGUA"}));
        // These three names were already in alphabetical order, so the title click shows only that
        // the filter survives; the ORDER BY check below proves the ordering.
        QCOMPARE(depoisDoTitulo, (QStringList{"BOVINO", "BUBALINO", "OVINO D'ÁGUA"}));
        QCOMPARE(v.toInt(), 1);
        // Two searches ran, yet one tag and one condition remain: the second search replaces the
        // first condition instead of adding to it. The order chosen by the title click is kept.
        QCOMPARE(sql.count(ui::TagWhere), 1);
        QCOMPARE(sql.filter("WHERE").size(), 2); // the tag and the one condition
        QVERIFY(sql.contains("WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR"));
        QCOMPARE(sql.last(), QStringLiteral("ORDER BY \"NOME\""));
    }

    void tituloOrdena()
    {
        QStringList antes, depois;
        quandoModal([&](QWidget *) {
            antes = nomesNaGrade();
            dlg->DBGrid1->titleClick(1);
            depois = nomesNaGrade();
            dlg->B_Cancela->click();
        });
        dlg->Open(Sql, 1, 1, 1, pgSingle, "CODIGO");
        QCOMPARE(antes, (QStringList{"BOVINO", "BUBALINO", "OVINO D'ÁGUA", "ABOBORA"}));
        QCOMPARE(depois, (QStringList{"ABOBORA", "BOVINO", "BUBALINO", "OVINO D'ÁGUA"}));
    }

    void predicados_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("predicado");
        QTest::addColumn<QString>("valor");
        // The typed word is wrapped in % signs for the LIKE operators, and the place of the sign
        // decides between containing, beginning and ending. Other comparisons, such as <>, take
        // the bare word.
        QTest::newRow("Contendo") << "Contendo" << "LIKE :PESQUISA_VALOR" << "%AB%";
        QTest::newRow("Iniciado") << "Iniciado" << "LIKE :PESQUISA_VALOR" << "AB%";
        QTest::newRow("Finalizado") << "Finalizado" << "LIKE :PESQUISA_VALOR" << "%AB";
        QTest::newRow("<>") << "<>" << "<> :PESQUISA_VALOR" << "AB";
    }
    void predicados()
    {
        QFETCH(QString, operador);
        QFETCH(QString, predicado);
        QFETCH(QString, valor);
        QString v;
        // The predicate carries only the parameter name; the value comes back through v, trimmed,
        // so "  AB " gives "AB".
        QCOMPARE(TF_PesquisaGlobal5::Predicado(operador, "  AB ", v), predicado);
        QCOMPARE(v, valor);
    }

    // Acceptance picture over the demo database (only when DRAVO_SHOTS_DIR is set).
    void imagem()
    {
        const QString pasta = qEnvironmentVariable("DRAVO_SHOTS_DIR");
        if (pasta.isEmpty())
            QSKIP("DRAVO_SHOTS_DIR não definido");
        QDir().mkpath(pasta);
        // Stays false if the dialog never came up or the picture could not be written, and either
        // one fails the test.
        bool gravou = false;
        quandoModal([&](QWidget *) {
            gravou = dlg->grab().save(pasta + "/pesquisa_global5.png");
            dlg->B_Cancela->click();
        });
        dlg->Open("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC FROM DRAVO_FIS.EMPRESA", 1, 2, 3,
                  pgWordSearch, "RAZAO_SOCIAL");
        QVERIFY(gravou);
    }
};

QTEST_MAIN(TstPesquisaGlobal5)
#include "tst_pesquisaglobal5.moc"
