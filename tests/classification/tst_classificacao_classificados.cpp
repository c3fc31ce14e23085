// The classified lists of the classification form: the classified halves waiting for weighing,
// their refresh keeping the operator's row, the right-hand column and the reversal.

#include "FixtureClassificacao.h"
#include "support/BarraFerramentas.h"
#include "support/TelaInteira.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QtTest>

// Checks the lists of the classification form against three records of lot 201 prepared before
// each test. A test adjusts parameters, weighings or marks in the database, opens the form through
// the fixture, and compares what the form's queries hold with short texts such as "1/AB,2/AB".
// Parameters have to be written before the form opens; data written afterwards shows up when the
// timer handler or a reversal reads the list again. Layout tests use the same records to see
// whether captions and panels fit the screens.
class TstClassificacaoClassificados : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    // Declared after the fixture, so that it is also destroyed first when the members go: the form
    // works on the fixture's database.
    std::unique_ptr<TF_ClassificacaoFinal> form;

    void exec(const QString &sql) { fx->tdb->exec(sql); }
    QVariant valor(const QString &sql) { return fx->tdb->scalar(sql); }
    // "SEQUENCIA/BANDA" of the classified-carcass list, in order.
    QString lista()
    {
        // Reads the rows by index and leaves the current row alone. The refresh test depends on
        // this, as it asks for the current row after calling lista().
        db::Query &l = *form->CDS_CarcacasClassificadas;
        QStringList s;
        for (int i = 0; i < l.recordCount(); ++i)
            s << l.rowValue(i, l.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).index()).toString() + QLatin1Char('/') +
                     l.rowValue(i, l.fieldByName(QStringLiteral("BANDA")).index()).toString();
        return s.join(QLatin1Char(','));
    }
    // A weighing of the record with the weights of its halves.
    void pesa(int registro, double peso1, double peso2)
    {
        // Record 1002 gets weighing 602. Only the last two digits of the record count, so two
        // records that share them would collide.
        const int id = 600 + registro % 100;
        // Without a lot, the host's trigger links it to no record by itself.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, PESO1, PESO2) VALUES (%1, %2, %3)")
                 .arg(id)
                 .arg(peso1)
                 .arg(peso2));
        // The link is made by hand, since a weighing without a lot is tied to no record.
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = %1 WHERE ID_REGISTRO_ABATE = %2")
                 .arg(id)
                 .arg(registro));
    }
    // CLASSIFICADO/CLASSIFICADO_BANDA_B of records 1001 to 1003.
    QString marcas()
    {
        QSqlQuery q(fx->tdb->connection());
        // Goes straight to SQLite, past the Oracle dialect that exec() takes: there the whole
        // "DRAVO_PEC.REGISTRO_ABATE" is one table name, hence the quotes. Marks never written read
        // as 0.
        q.exec(QStringLiteral("SELECT IFNULL(CLASSIFICADO, 0), IFNULL(CLASSIFICADO_BANDA_B, 0) FROM \"DRAVO_PEC.REGISTRO_ABATE\" "
                              "ORDER BY ID_REGISTRO_ABATE"));
        QStringList s;
        while (q.next())
            s << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return s.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture per test undoes the marks, weighings, parameters and triggers of the one
        // before.
        fx = std::make_unique<FixtureClassificacao>();
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // Leaves only today's records of lot 201, so the expected lists can be written out in
        // full.
        exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 201 OR DATA_ABATE <> TRUNC(SYSDATE)"));
        // Lot 201 classified newest first: sequence 1 at 08:03, 2 at 08:02, 3 at 08:01.
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, "
                            "DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 8/24 + (4 - SEQUENCIA_ABATE)/1440"));
    }
    void cleanup()
    {
        // The form goes before the fixture whose database it has open.
        form.reset();
        fx.reset();
    }

    void listaClassificadas_data()
    {
        QTest::addColumn<int>("modoBanda");
        QTest::addColumn<QStringList>("ajustes");
        QTest::addColumn<QString>("esperada");
        // Band B of sequence 1 is classified at 08:10, after its band A at 08:03, which puts 1/B
        // at the top of the list.
        const QString bandaB1 = QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_BANDA_B = 1, "
                                               "DATA_CLASS_BANDA_B = TRUNC(SYSDATE) + 8/24 + 10/1440 WHERE ID_REGISTRO_ABATE = 1001");
        QTest::newRow("mais nova primeiro") << 0 << QStringList() << "1/AB,2/AB,3/AB";
        QTest::newRow("mesma hora: maior sequência primeiro")
            << 0 << QStringList{"UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 8/24"}
            << "3/AB,2/AB,1/AB";
        // "PESA record weight1 weight2" is not SQL but a shorthand that the test turns into a call
        // of pesa(). With whole carcasses one weighed half is enough for the record to leave the
        // list.
        QTest::newRow("pesada sai") << 0 << QStringList{"PESA 1002 120.5 0"} << "1/AB,3/AB";
        QTest::newRow("classificada em terminal DIF")
            << 0 << QStringList{"UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF = 1 WHERE ID_REGISTRO_ABATE = 1003"}
            << "1/AB,2/AB";
        QTest::newRow("não classificada") << 0
                                          << QStringList{"UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0 WHERE ID_REGISTRO_ABATE = 1002"}
                                          << "1/AB,3/AB";
        // Only sequence 1 has band B classified, so it gives two rows and the other two give their
        // band A alone.
        QTest::newRow("bandas: cada meia carcaça") << 1 << QStringList{bandaB1} << "1/B,1/A,2/A,3/A";
        // With bands, each half follows its own weight: 120.5 removes 1/A, while the 0 of the
        // second half counts as not weighed and keeps 1/B.
        QTest::newRow("bandas: A pesada sai, B fica") << 1 << QStringList{bandaB1, "PESA 1001 120.5 0"} << "1/B,2/A,3/A";
        QTest::newRow("bandas: as duas pesadas saem") << 1 << QStringList{bandaB1, "PESA 1001 120.5 119"} << "2/A,3/A";
        // The mark for band B removes that half only; 1/A stays because its own mark is not set.
        QTest::newRow("bandas: B de terminal DIF")
            << 1
            << QStringList{bandaB1, "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF_BANDA_B = 1 WHERE ID_REGISTRO_ABATE = 1001"}
            << "1/A,2/A,3/A";
    }
    void listaClassificadas()
    {
        QFETCH(int, modoBanda);
        QFETCH(QStringList, ajustes);
        QFETCH(QString, esperada);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = %1").arg(modoBanda));
        for (const QString &a : ajustes) {
            if (a.startsWith(QStringLiteral("PESA "))) {
                // "PESA 1001 120.5 0" splits into the word, the record, and the weights of halves
                // A and B.
                const QStringList p = a.split(QLatin1Char(' '));
                pesa(p[1].toInt(), p[2].toDouble(), p[3].toDouble());
            } else {
                exec(a);
            }
        }
        fx->abreForm(form, EsperaForm::Exposta);
        QCOMPARE(lista(), esperada);
        // The time is shown as text of eight characters, the length of 08:03:00, and not as a full
        // date and time.
        QCOMPARE(form->CDS_CarcacasClassificadas->fieldByName(QStringLiteral("HORA_CLASSIFICACAO")).asString().size(), 8);
    }

    // The form's tool bar reads whole at the width the form opens with (1024) and maximised
    // on a 1366 screen, the right-hand column shown or not.
    void barraDeFerramentas_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<bool>("coluna");
        QTest::newRow("1024") << 1024 << false;
        QTest::newRow("1024, coluna da direita") << 1024 << true;
        QTest::newRow("1366") << 1366 << false;
    }
    void barraDeFerramentas()
    {
        QFETCH(int, largura);
        QFETCH(bool, coluna);
        if (coluna)
            exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = '5860'"));
        fx->abreForm(form, EsperaForm::Exposta);
        form->layout()->activate(); // the minimum width of the columns now shown
        form->resize(largura, form->height());
        // A resize cannot go below the minimum width, so if the columns needed more than the
        // requested width this comparison would fail instead of measuring a wider form.
        QTRY_COMPARE(form->width(), largura);
        // Places the widgets for the new width now; without it the captions could be measured at
        // their old sizes.
        form->layout()->activate();
        const QStringList cortadas = barra::legendasCortadas(form.get());
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(u'\n')));
        QVERIFY(form->B_EtiquetaBranco->width() > 70);
    }

    // The form reads whole as it opens on the plant's screens (its window inside the screen),
    // with classified halves in the right-hand column; the per-lot counts and the occurrences
    // shown or not.
    void telaInteira_data()
    {
        QTest::addColumn<QSize>("tela");
        QTest::addColumn<bool>("paineis");
        QTest::newRow("1024x768") << QSize(1024, 768) << false;
        QTest::newRow("1024x768, contagens e ocorrências") << QSize(1024, 768) << true;
        QTest::newRow("1366x768") << QSize(1366, 768) << false;
        QTest::newRow("1366x768, contagens e ocorrências") << QSize(1366, 768) << true;
    }
    void telaInteira()
    {
        QFETCH(QSize, tela);
        QFETCH(bool, paineis);
        if (paineis) {
            exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = '5860'"));
            exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_APONTAMENTO_OCORRENCIA = 1"));
            // Weighs one record of the three, so sequences 1 and 3 stay in the list and the check
            // for a non-empty list still holds.
            pesa(1002, 120.5, 119);
        }
        fx->abreForm(form, EsperaForm::Exposta);
        QCOMPARE(form->pnlOcorrencias->isHidden(), !paineis);
        QVERIFY(form->CDS_CarcacasClassificadas->recordCount() > 0);
        // The form gets the screen less 40 pixels of height: 1024x768 leaves 1024x728.
        const QSize area(tela.width(), tela.height() - 40);
        // As it opens, before anything resizes it.
        const QStringList aoAbrir = tela::textosCortados(form.get(), area, {QStringLiteral("grdCarcacasClassificadas")});
        QVERIFY2(aoAbrir.isEmpty(), qPrintable(aoAbrir.join(u'\n')));
        tela::redimensiona(form.get(), area);
        // Proves that the form accepted the size. A larger minimum would have stopped the resize,
        // and the texts would then be measured on a form bigger than the screen area.
        QCOMPARE(form->size(), area);
        const QStringList cortados = tela::textosCortados(form.get(), area, {QStringLiteral("grdCarcacasClassificadas")});
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(u'\n')));
    }

    // The per-lot counts show only for the company of country 5860: weighed records per
    // species of the weighing, and the records still without weighing.
    void contagensPorLote()
    {
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(form->pnlClassificados->isHidden());
        // For other companies the query is not even opened, besides the panel being hidden.
        QVERIFY(!form->cds_Classificados->active());
        // The country is taken into account when the form opens, so the first form is closed
        // before the change.
        form.reset();
        exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = '5860'"));
        pesa(1002, 120.5, 119);
        pesa(1003, 110, 0);
        // The lot is filled in only after pesa() has linked the records, so the link does not
        // depend on the trigger. DECODE gives species 1 to weighing 602 and species 2 to 603.
        exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ID_LOTE_ABATE = 201, "
                            "ID_ESPECIE_GADO = DECODE(ID_CARCACA_PESAGEM, 602, 1, 2) "
                            "WHERE ID_CARCACA_PESAGEM IN (602, 603)"));
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(!form->pnlClassificados->isHidden());
        // Turns a query into one text per row with the columns joined by slashes, read by index.
        auto linhas = [](db::Query &q) {
            QStringList s;
            for (int i = 0; i < q.recordCount(); ++i) {
                QStringList c;
                for (int j = 0; j < q.fieldCount(); ++j)
                    c << q.rowValue(i, j).toString();
                s << c.join(QLatin1Char('/'));
            }
            return s;
        };
        // Weighing 602 counts under BOI and 603 under VACA, one each. Record 1003 counts as
        // weighed although its second half has weight 0.
        QCOMPARE(linhas(*form->cds_Classificados), (QStringList{"201/BOI/1", "201/VACA/1"}));
        // Record 1001 is the only one without a weighing, and with no weighing to take a species
        // from it appears as NOVILHA.
        QCOMPARE(linhas(*form->cds_AClassificar), (QStringList{"201/NOVILHA/1"}));
    }

    // The refresh keeps the row the operator chose when newer classifications arrive on top.
    void atualizacaoMantemLinha()
    {
        fx->abreForm(form, EsperaForm::Exposta);
        QCOMPARE(form->lblUltimaSequencia->text(), QStringLiteral("1"));
        db::Query &l = *form->CDS_CarcacasClassificadas;
        // Puts the current row on sequence 2, as if the operator had chosen it; it is the second
        // of three.
        QVERIFY(l.locate(QStringLiteral("SEQUENCIA_ABATE"), {2}));
        // Classified at 09:00, later than the 08:03 of sequence 1, so the new record enters at the
        // top and pushes the others down.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                            "SEQUENCIA_ABATE, CRACHA, CLASSIFICADO, DATA_CLASSIFICACAO) "
                            "VALUES (1004, 1, 201, TRUNC(SYSDATE), 4, '0004', 1, TRUNC(SYSDATE) + 9/24)"));
        // The handler is called directly, so the test does not wait for the timer's interval.
        form->TimerClassificadosTimer();
        QCOMPARE(lista(), QStringLiteral("4/AB,1/AB,2/AB,3/AB"));
        // The row is kept by record and not by position: sequence 2 has moved from second to third
        // place and is still the current one.
        QCOMPARE(l.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asInteger(), 2);
        // Nothing new: the row stays where it is.
        form->TimerClassificadosTimer();
        QCOMPARE(l.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asInteger(), 2);
    }

    // Reversal of the newest row, through the host's package, only when confirmed.
    void estorno_data()
    {
        QTest::addColumn<int>("modoBanda");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QString>("marcasDepois");
        QTest::addColumn<QString>("listaDepois");
        // Sequence 1 is the newest, so its record 1001 loses the mark and the list goes on with 2
        // and 3.
        QTest::newRow("carcaça inteira") << 0 << true << "0/0,1/0,1/0" << "2/AB,3/AB";
        QTest::newRow("cancelado") << 0 << false << "1/0,1/0,1/0" << "1/AB,2/AB,3/AB";
        // Band B of sequence 1 is the newest: only that band is undone.
        QTest::newRow("só a banda B") << 1 << true << "1/0,1/0,1/0" << "1/A,2/A,3/A";
    }
    void estorno()
    {
        QFETCH(int, modoBanda);
        QFETCH(bool, confirma);
        QFETCH(QString, marcasDepois);
        QFETCH(QString, listaDepois);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = %1").arg(modoBanda));
        if (modoBanda)
            exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_BANDA_B = 1, "
                                "DATA_CLASS_BANDA_B = TRUNC(SYSDATE) + 8/24 + 10/1440 WHERE ID_REGISTRO_ABATE = 1001"));
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(form->bEstorno->isEnabled());
        QVERIFY(!form->bEstorno->isHidden());
        // While the question is open another station can still write.
        QStringList perguntas;
        bool outraEstacaoGrava = false;
        // Takes the place of the fixture's answerer to run code while the question is open. It
        // refers to locals of this test, so the previous one is put back right after the click.
        const ui::Dialogs::Answerer anterior = ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            perguntas << r.text;
            QSqlQuery q(fx->tdb->connection());
            // BEGIN IMMEDIATE asks SQLite for the write lock and fails if another connection holds
            // it. Success shows that the form keeps no write transaction open while it waits for
            // the operator; the ROLLBACK gives the lock back at once.
            outraEstacaoGrava = q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(QStringLiteral("ROLLBACK"));
            return ui::Answer{confirma ? ui::Button::OK : ui::Button::Cancel, {}};
        });
        form->bEstorno->click();
        ui::Dialogs::setAnswerer(anterior);
        // Comparing the whole list also shows that the question is asked only once.
        QCOMPARE(perguntas, QStringList{QStringLiteral("Confirma o Estorno da Última Classificação realizada ?")});
        QVERIFY(outraEstacaoGrava);
        QCOMPARE(marcas(), marcasDepois);
        QCOMPARE(lista(), listaDepois);
        // The label moves to 2 only when the whole of sequence 1 is undone. After a reversal of
        // band B alone, 1/A is the newest row, so it still reads 1.
        QCOMPARE(form->lblUltimaSequencia->text(), confirma && !modoBanda ? QStringLiteral("2") : QStringLiteral("1"));
    }

    // Nothing left to reverse; and a reversal the package refuses changes nothing and is reported.
    void estornoSemLinhasEFalha()
    {
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0"));
        fx->abreForm(form, EsperaForm::Exposta);
        form->bEstornoClick();
        QCOMPARE(fx->mensagens(), QStringList{QStringLiteral("Atenção! Não existem classificações a serem estornadas!")});

        // The package refuses (the database raises): nothing changes, the error goes to the
        // library's handler, and the list is read again.
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1"));
        // Created only after the marks are back to 1, since it would refuse that update too. It is
        // written in SQLite's own dialect, and ABORT undoes the statement that fired it.
        QSqlQuery(fx->tdb->connection())
            .exec(QStringLiteral("CREATE TRIGGER RECUSA_ESTORNO BEFORE UPDATE OF CLASSIFICADO ON \"DRAVO_PEC.REGISTRO_ABATE\" "
                                 "BEGIN SELECT RAISE(ABORT, 'estorno recusado'); END"));
        fx->dialogos->clear();
        // The confirmation has to be accepted for the reversal to reach the package; the clear
        // before it drops the message from the first part.
        fx->dialogos->answer(ui::Button::OK);
        // Calling the handler directly lets the exception reach the test; thrown from a click it
        // would have to cross Qt's signal delivery, which does not support that.
        QVERIFY_THROWS_EXCEPTION(db::DbError, form->bEstornoClick());
        QCOMPARE(marcas(), QStringLiteral("1/0,1/0,1/0"));
        // The classification times were never changed, so the list read again has its first order.
        QCOMPARE(lista(), QStringLiteral("1/AB,2/AB,3/AB"));
    }

    // The right-hand column follows the company's parameters.
    void colunaDireita_data()
    {
        QTest::addColumn<int>("modo");        // MODO_CLASSIFICACAO_FINAL
        QTest::addColumn<int>("ocorrencias"); // UTILIZA_APONTAMENTO_OCORRENCIA
        QTest::newRow("as duas") << 0 << 1;
        QTest::newRow("só classificadas") << 0 << 0;
        QTest::newRow("só ocorrências") << 1 << 1;
        QTest::newRow("nenhuma") << 1 << 0;
    }
    void colunaDireita()
    {
        QFETCH(int, modo);
        QFETCH(int, ocorrencias);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = %1, UTILIZA_APONTAMENTO_OCORRENCIA = %2")
                 .arg(modo)
                 .arg(ocorrencias));
        fx->abreForm(form, EsperaForm::Exposta);
        // isHidden() gives the panel's own state, whereas isVisible() would also be false because
        // of a hidden parent. Each panel is therefore checked apart from the column that holds it.
        QCOMPARE(!form->pnlCarcacasClassificadas->isHidden(), modo == 0);
        QCOMPARE(!form->bEstorno->isHidden(), modo == 0);
        QCOMPARE(!form->pnlOcorrencias->isHidden(), ocorrencias == 1);
        // The column itself disappears only when neither panel is in use, as in the row with mode
        // 1 and no occurrences.
        QCOMPARE(!form->pnlDireita->isHidden(), modo == 0 || ocorrencias == 1);
    }
};

QTEST_MAIN(TstClassificacaoClassificados)
#include "tst_classificacao_classificados.moc"
