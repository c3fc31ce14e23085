/*
 * Checks how a standard message reaches the operator, as a real modal window and through the
 * scripted dialog service, and how a tracking record's balance comes out of its entry lots. The
 * folder map set up first decides the sound result seen in the window test. That test blocks
 * inside the message call, so a timer reads and closes the window from within. The balance test
 * adds rows between calls, so its steps build on one another.
 */
#include "support/TestDatabase.h"
#include "framework/U_MensagemPadrao.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstMensagemPadrao : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        // C:\Work is an empty folder: the error sound is missing.
        QFile mapa(dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::WriteOnly));
        // The drive-style name C:\Work is mapped to the temporary folder, which is why the sound
        // lookup ends in BeepNoFile below.
        mapa.write(QStringLiteral("[folders]\nC:\\Work=%1\n").arg(dir.path()).toUtf8());
        qputenv("DRAVO_IO_MAP", mapa.fileName().toLocal8Bit());
        qunsetenv("DRAVO_DIALOG_LOG");
    }

    void mostraAparadoComUmBotao()
    {
        QString texto;
        bool soOk = false;
        std::optional<io::SoundResult> som;
        QString titulo;
        // The message call returns only after the window closes, so the checks inside the window
        // must come from a timer started beforehand.
        QTimer espera; // until the dialog is up and modal
        espera.setInterval(20);
        connect(&espera, &QTimer::timeout, this, [&] {
            auto *f = qobject_cast<TF_MensagemPadrao *>(QApplication::activeModalWidget());
            if (!f)
                return;
            // Stopped before the key press, so that no later tick reads the window again while it
            // is closing.
            espera.stop();
            texto = f->lblMsg->text();
            soOk = f->btnOk->isVisible() && !f->btnSim->isVisible() && !f->btnNao->isVisible();
            // Values are copied out here because the window is reachable only while it is modal;
            // the comparisons run after the call returns.
            som = f->SomTocado;
            titulo = f->windowTitle();
            QTest::keyClick(f, Qt::Key_Return); // Enter closes it
        });
        espera.start();
        MostraMensagemPadrao(QStringLiteral("  Carcaça fora de sequência!  "), 20, true);
        QCOMPARE(texto, QStringLiteral("Carcaça fora de sequência!"));
        QVERIFY(soOk);
        QCOMPARE(titulo, QStringLiteral("Mensagem"));
        QCOMPARE(som, std::optional<io::SoundResult>(io::SoundResult::BeepNoFile));
    }

    void respondidoPeloServicoDeDialogos()
    {
        // While this object lives it answers dialogs in place of the operator, so the call below
        // returns without a window to close.
        ui::ScriptedAnswerer respostas;
        MostraMensagemPadrao(QStringLiteral(" Aguarde "), 12, false);
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().text, QStringLiteral("Aguarde"));
        QCOMPARE(respostas.last().caption, QStringLiteral("Mensagem"));
    }

    void rastreioOrigem()
    {
        TestDatabase tdb;
        db::Database base(QStringLiteral("Data_Base"));
        base.adopt(tdb.connectionName());
        tdb.exec("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '100', 'BOI')");
        tdb.exec("INSERT INTO DRAVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, DATA_RECEPCAO) VALUES (7, :d)",
                 {{"D", QDateTime(QDate(2026, 3, 2), QTime(0, 0))}});
        tdb.exec("INSERT INTO DRAVO_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_UNIDADE_MEDIDA) VALUES (30, 7, 1, 'KG')");
        // Received entry lots only: nothing produced yet.
        tdb.exec("INSERT INTO DRAVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_RASTREIO_ORIGEM, ID_ITEM_RECEPCAO_PRODUTO, PESO) "
                 "VALUES (1, 30, 5, 400.5)");
        tdb.exec("INSERT INTO DRAVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_RASTREIO_ORIGEM, ID_ITEM_RECEPCAO_PRODUTO, PESO) "
                 "VALUES (2, 30, 6, 99.5)");
        TRastreioOrigem r = BuscaRastreioOrigem(30);
        QCOMPARE(r.idOrdemRecebimento, 7.0);
        QCOMPARE(r.idRastreioOrigem, 30.0);
        // Both receipts count: 400.5 + 99.5 = 500, and with nothing produced the balance is the
        // same 500.
        QCOMPARE(r.pesoRecepcionado, 500.0);
        QCOMPARE(r.pesoProduzido, 0.0);
        QCOMPARE(r.saldoProduzir, 500.0);
        QCOMPARE(r.unidadeMedida, QStringLiteral("KG"));
        // Dates are held as a day count from 30 December 1899.
        QCOMPARE(r.dataRecebimento, 46083.0); // 2026-03-02

        // A produced lot (no receipt item, a production table, no return) lowers the balance.
        tdb.exec("INSERT INTO DRAVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_RASTREIO_ORIGEM, ID_TABELA_PCP, PESO) "
                 "VALUES (3, 30, 9, 120)");
        r = BuscaRastreioOrigem(30);
        QCOMPARE(r.pesoProduzido, 120.0);
        // 500 received less 120 produced leaves 380; lot 3 must not be added to the received
        // weight.
        QCOMPARE(r.saldoProduzir, 380.0);

        // No record has id 31, so the result comes back zeroed and empty instead of keeping the
        // values of record 30.
        r = BuscaRastreioOrigem(31);
        QCOMPARE(r.idRastreioOrigem, 0.0);
        QVERIFY(r.unidadeMedida.isEmpty());
    }
};

QTEST_MAIN(TstMensagemPadrao)
#include "tst_mensagempadrao.moc"
