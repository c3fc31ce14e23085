// Focus router, key preview with Enter as Tab, and the grid's title-click SQL rewriting.
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyPreview.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Three rows of two columns, no database needed.
class Tabela : public db::DataSet {
protected:
    // Supplies two rows, with the values in the order of the definitions: "a", 1, "r1" and "b", 2,
    // "r2". The tests count on these positions: LOTE is column 1 and ROWID column 2.
    void openData(QVector<db::FieldDef> &defs, QVector<QVector<QVariant>> &rows) override
    {
        defs = {{QStringLiteral("DATA"), db::FieldType::String}, {QStringLiteral("LOTE"), db::FieldType::Integer},
                {QStringLiteral("ROWID"), db::FieldType::String}};
        rows = {{QStringLiteral("a"), 1, QStringLiteral("r1")}, {QStringLiteral("b"), 2, QStringLiteral("r2")}};
    }
};

// The members are created in the order they are declared, and Qt builds the tab order from that:
// e1, e2, memo, grid, e3. Moving a declaration changes where Enter leads in enterComoTab. The
// dialog is the parent of the controls and deletes them.
struct Form : QDialog {
    QLineEdit *e1 = new QLineEdit(this);
    QLineEdit *e2 = new QLineEdit(this);
    QPlainTextEdit *memo = new QPlainTextEdit(this);
    ui::DBGrid *grid = new ui::DBGrid(this);
    QLineEdit *e3 = new QLineEdit(this);
    Form()
    {
        auto *l = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{e1, e2, memo, grid, e3})
            l->addWidget(w);
    }
};

} // namespace

// Each test gets a new Form in f. Tests of the focus router register handlers that write to
// eventos, then move the focus with setFocus and compare the list, which shows both which handlers
// ran and in what order. The remaining tests cover the grid, Enter as Tab and the SQL behind a
// title click.
class TestFocus : public QObject {
    Q_OBJECT
    std::unique_ptr<Form> f;
    QStringList eventos;

    // Shows the form and waits until it is active, since focus events reach the controls only in
    // an active window. Tests call it before their first setFocus.
    void mostra()
    {
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
    }

private Q_SLOTS:
    void init()
    {
        eventos.clear();
        f = std::make_unique<Form>();
    }
    // Runs after a failed test too, so no form stays open to take the focus from the next one.
    void cleanup() { f.reset(); }

    // Records added, cancelled or deleted reach the grid as rows inserted or removed (no
    // reset): the grid stays on the data set's record, and the view moving its current cell
    // off a removed row does not scroll the data set (a delete shown once the controls are
    // enabled again kept the data set on the next record, not the one after it).
    void gradeSegueRegistrosInseridosERemovidos()
    {
        Tabela t;
        t.setCachedUpdates(true);
        t.open();
        f->grid->setDataSet(&t);
        mostra();
        int rolagens = 0, resets = 0;
        // Counts moves of the data set from record to record. The other counter, for model resets,
        // has to stay at zero through the whole test.
        t.afterScroll = [&](db::DataSet &) { ++rolagens; };
        connect(f->grid->model(), &QAbstractItemModel::modelReset, f.get(), [&] { ++resets; });
        t.append();
        // Rows 0 and 1 were loaded, so the appended record is row 2.
        QCOMPARE(f->grid->currentIndex().row(), 2);
        t.fieldByName(QStringLiteral("DATA")).setAsString(QStringLiteral("c"));
        t.post();
        QCOMPARE(f->grid->model()->rowCount(), 3);
        t.first();
        // The move to the first record may have scrolled, so counting restarts here and covers the
        // delete alone.
        rolagens = 0;
        // While the controls are disabled the grid does not follow. On enabling, it drops the row
        // of "a" and moves its current cell, and that move must not reach the data set. Of "a",
        // "b", "c" there remain "b" at row 0, still current, and "c" at row 1.
        t.disableControls();
        t.remove();
        t.enableControls();
        QCOMPARE(t.fieldByName(QStringLiteral("DATA")).asString(), QStringLiteral("b"));
        QCOMPARE(rolagens, 0);
        QCOMPARE(f->grid->model()->rowCount(), 2);
        QCOMPARE(f->grid->currentIndex().row(), 0);
        QCOMPARE(f->grid->currentIndex().data().toString(), QStringLiteral("b"));
        QCOMPARE(resets, 0);
    }

    void saidaEEntradaEntreControles()
    {
        ui::FocusRouter *r = ui::FocusRouter::of(f.get());
        // A form has one router: asking again returns the same object, with the handlers already
        // set on it.
        QCOMPARE(ui::FocusRouter::of(f.get()), r);
        r->setExit(f->e1, [this](QWidget *) { eventos << "sai e1"; });
        r->setEnter(f->e2, [this](QWidget *) { eventos << "entra e2"; });
        r->setExit(f->e2, [this](QWidget *) { eventos << "sai e2"; });
        mostra();
        f->e1->setFocus();
        f->e2->setFocus();
        // The exit handler of the old control runs before the enter handler of the new one.
        QCOMPARE(eventos, (QStringList{"sai e1", "entra e2"}));
        // Leaves the current control without entering another: its exit handler runs and no
        // control is active afterwards.
        r->removeFocus();
        QCOMPARE(eventos.last(), QStringLiteral("sai e2"));
        QCOMPARE(r->activeControl(), nullptr);
    }

    // A message box opened from an enter handler takes the focus to another window: the
    // control's exit handler must not run, neither when the box opens nor when it closes.
    void caixaDeMensagemNaoEhSaida()
    {
        ui::FocusRouter *r = ui::FocusRouter::of(f.get());
        r->setEnter(f->e2, [this](QWidget *) {
            eventos << "entra e2";
            QDialog caixa(f.get());
            caixa.setWindowTitle("aviso");
            // The zero timer can fire only once exec() below runs its own event loop. It then
            // accepts the box, without which exec() would not return.
            QTimer::singleShot(0, &caixa, [&caixa] {
                caixa.activateWindow();
                (void)QTest::qWaitForWindowActive(&caixa); // accepted either way
                caixa.accept();
            });
            caixa.exec();
        });
        r->setExit(f->e2, [this](QWidget *) { eventos << "sai e2"; });
        mostra();
        f->e1->setFocus();
        f->e2->setFocus();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Coming back to e2 after the box is not a new entry, so "entra e2" is still in the list
        // only once.
        f->e2->setFocus();
        QCOMPARE(eventos, QStringList{"entra e2"});
        // A move to another control of the same form is a real exit, and only now does the handler
        // run.
        f->e3->setFocus();
        QCOMPARE(eventos, (QStringList{"entra e2", "sai e2"}));
    }

    void saidaRecusadaMantemFoco()
    {
        QStringList erros;
        ui::setExceptionHandler([&](const std::exception &e) { erros << e.what(); });
        ui::FocusRouter *r = ui::FocusRouter::of(f.get());
        r->setExit(f->e1, [](QWidget *) { throw std::runtime_error("Peso inválido"); });
        r->setEnter(f->e2, [this](QWidget *) { eventos << "entra e2"; });
        mostra();
        f->e1->setFocus();
        f->e2->setFocus();
        // The exception from the exit handler refuses the move: the focus is back on e1, the text
        // went to the exception handler, and the enter handler of e2 did not run.
        QCOMPARE(QApplication::focusWidget(), f->e1);
        QCOMPARE(erros, QStringList{"Peso inválido"});
        QVERIFY(eventos.isEmpty());
        // Called directly, removeFocus lets the exception through to its caller instead of
        // reporting it, so the caller can stop what it was doing. The control stays active.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r->removeFocus());
        QCOMPARE(r->activeControl(), f->e1);
        // The handler refers to the local list erros, so it is taken out before the list goes
        // away.
        ui::setExceptionHandler({});
    }

    void enterComoTab_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("destino");
        // Number of text blocks in the memo after the key. An empty memo has one, so 2 means that
        // Enter was typed into it as a line break.
        QTest::addColumn<int>("linhasMemo");
        QTest::newRow("edit vai ao próximo") << int(ui::EnterMode::Form) << "e1" << "e2" << 1;
        QTest::newRow("memo recebe a quebra") << int(ui::EnterMode::Form) << "memo" << "memo" << 2;
        // In this mode the memo is treated like any other control: the focus goes on to the grid,
        // and no line break is left behind.
        QTest::newRow("filtro: memo também avança") << int(ui::EnterMode::Filter) << "memo" << "grid" << 1;
        QTest::newRow("grade fica na grade") << int(ui::EnterMode::Form) << "grid" << "grid" << 1;
    }
    void enterComoTab()
    {
        QFETCH(int, modo);
        QFETCH(QString, origem);
        QFETCH(QString, destino);
        QFETCH(int, linhasMemo);
        Tabela t;
        f->grid->setDataSet(&t);
        t.open();
        // The preview sees the key before the focused control does, which is how Enter can leave a
        // memo without changing its text.
        new ui::KeyPreview(f.get(), [&](QKeyEvent *e) { return ui::enterAsTab(f.get(), e, ui::EnterMode(modo)); });
        const QHash<QString, QWidget *> w{{"e1", f->e1}, {"e2", f->e2}, {"memo", f->memo}, {"grid", f->grid}};
        mostra();
        w[origem]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w[destino]);
        QCOMPARE(f->memo->blockCount(), linhasMemo);
    }

    void enterNaGradeDaVoltaNaPrimeiraColuna()
    {
        Tabela t;
        f->grid->setDataSet(&t);
        // The name is given in lower case and before the data set is open, yet the ROWID column is
        // hidden once the columns exist.
        f->grid->hideField("rowid");
        t.open();
        QVERIFY(f->grid->isColumnHidden(2));
        f->grid->setSelectedIndex(1);
        t.next();
        f->grid->selectNextColumn();
        QCOMPARE(f->grid->selectedIndex(), 0); // ROWID is hidden: wraps to the first column
        // Wrapping changes the column only: the row stays at 1, where next() had put it.
        QCOMPARE(f->grid->currentIndex().row(), 1);
    }

    void ordenacaoPorTitulo_data()
    {
        QTest::addColumn<QStringList>("sql");
        // True rebuilds everything from the markers on. False keeps the condition that stands
        // between them and sets only the order.
        QTest::addColumn<bool>("formaBase");
        QTest::addColumn<QStringList>("esperado");
        const QString w = ui::TagWhere, o = ui::TagOrderBy;
        QTest::newRow("sem marca") << QStringList{"SELECT * FROM T"} << true
                                   << QStringList{"SELECT * FROM T", w, o, "ORDER BY \"LOTE\""};
        // The earlier order is replaced, not added to, so a second title click does not leave two
        // ORDER BY lines.
        QTest::newRow("marca existente") << QStringList{"SELECT * FROM T", w, o, "ORDER BY \"DATA\""} << true
                                         << QStringList{"SELECT * FROM T", w, o, "ORDER BY \"LOTE\""};
        // A marker in the first line does not count as the place to cut. The line is kept whole
        // and new markers follow it.
        QTest::newRow("marca só na primeira linha") << QStringList{o + " SELECT 1 FROM DUAL"} << true
                                                    << QStringList{o + " SELECT 1 FROM DUAL", w, o, "ORDER BY \"LOTE\""};
        // The WHERE line survives because formaBase is false, so the search stays in force when
        // the order changes.
        QTest::newRow("pesquisa mantém a condição") << QStringList{"SELECT * FROM (", "x", ")", w, "WHERE A = :V", o} << false
                                                    << QStringList{"SELECT * FROM (", "x", ")", w, "WHERE A = :V", o, "ORDER BY \"LOTE\""};
    }
    void ordenacaoPorTitulo()
    {
        QFETCH(QStringList, sql);
        QFETCH(bool, formaBase);
        QFETCH(QStringList, esperado);
        ui::orderSqlBy(sql, "LOTE", formaBase);
        QCOMPARE(sql, esperado);
        // A quote inside the name is doubled, as SQL requires, so that it does not end the quoted
        // name early.
        QCOMPARE(ui::quotedIdentifier("A\"B"), QStringLiteral("\"A\"\"B\""));
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
