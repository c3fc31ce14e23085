// The error dialog as the library's exception handler: the host's wording, the technical
// text, the accounting road and its report.
#include "ModalHelper.h"
#include "support/TestDatabase.h"
#include "framework/U_Erro.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

// Follows an exception from a guarded slot to what the operator sees. Ordinary texts end in a
// message that ScriptedAnswerer answers and counts; texts marked CTB_ONLINE lead to the window of
// accounting inconsistencies, which quandoModal catches, provided there are pending rows. F_Erro
// is a global that init creates and the tests read afterwards for the technical text.
class TstErro : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;

    // Throws `texto` from a guarded slot of a form, as an operator's click would.
    void lancaDeUmSlot(std::function<void()> lanca)
    {
        // The form is never shown: click() emits the signal directly, and the slot has run by the
        // time it returns, so callers can check the result at once.
        QWidget form;
        auto *botao = new QToolButton(&form);
        ui::connectGuarded(botao, &QToolButton::clicked, &form, lanca);
        botao->click();
    }

    // Inserts n pending rows with distinct keys; n = 0 inserts none. The offset i % 3 spreads them
    // over three days, and the sentence repeated six times gives at least 300 characters (50 x 6
    // for a one-digit number), more than the report's 250.
    void pendencia(int n)
    {
        for (int i = 1; i <= n; ++i)
            tdb->exec("INSERT INTO DRAVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE "
                      "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                      "VALUES (1, TO_DATE('10/03/2026','DD/MM/YYYY') + :I, :C, 'NF', :D, :E)",
                      {{"I", i % 3}, {"C", QString("CH%1").arg(i)}, {"D", QString("DOC-%1").arg(i)},
                       {"E", QString("Conta contábil não parametrizada para o evento %1. ").arg(i).repeated(6)}});
    }
    int contagem(const QString &tabela) { return tdb->scalar("SELECT COUNT(*) FROM " + tabela).toInt(); }

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>(true);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        F_Erro = new TF_Erro;
        InstalaTratadorErros();
    }
    void cleanup()
    {
        // The handler is removed before F_Erro is deleted, so no late exception is sent to a
        // dialog that is gone.
        ui::setExceptionHandler({});
        delete F_Erro;
        F_Erro = nullptr;
        base.reset();
        tdb.reset();
    }

    void excecaoDeSlotChegaAoDialogo_data()
    {
        QTest::addColumn<QString>("levantada");
        QTest::addColumn<QString>("exibida");
        // The shown text loses the ORA-20001 prefix and the whole ORA-06512 line, while the
        // technical text keeps both.
        QTest::newRow("erro do usuário") << "ORA-20001: Lote já encerrado.\nORA-06512: at line 3" << "Lote já encerrado.";
        QTest::newRow("chave única") << "UNIQUE constraint failed: CARCACA_PESAGEM.ID"
                                     << "Registro já cadastrado: já existe um registro com esta chave.";
        // The accounting marker is matched in upper case only, so this text takes the ordinary
        // road and, having no code to strip, is shown unchanged.
        QTest::newRow("marca contábil minúscula vai pela via comum") << "falha ctb_online" << "falha ctb_online";
    }
    void excecaoDeSlotChegaAoDialogo()
    {
        QFETCH(QString, levantada);
        QFETCH(QString, exibida);
        ui::ScriptedAnswerer respostas;
        lancaDeUmSlot([&] { throw std::runtime_error(levantada.toStdString()); });
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().caption, QStringLiteral("Mensagem"));
        QCOMPARE(respostas.last().text, exibida);
        QCOMPARE(F_Erro->sMensagemTecnica, levantada);
        // The same string is expected from the function and from the clipboard: shown text first,
        // raised text after it.
        const QString copia = "****** Mensagem Exibida ******\n" + exibida + "\n\n****** Mensagem Técnica ******\n" +
                              levantada + "\n";
        QCOMPARE(F_Erro->InformacoesTecnicas(), copia);
        F_Erro->CopiarInformacoesTecnicas1->trigger();
        QCOMPARE(QApplication::clipboard()->text(), copia);
    }

    void abortoSilenciosoNaoMostraNada()
    {
        ui::ScriptedAnswerer respostas;
        // Abort() cancels the operation through the same guard but must not produce a message.
        lancaDeUmSlot([] { ui::Abort(); });
        QCOMPARE(respostas.count(), 0);
    }

    // Without the host's wording (connection gone) the raised text is shown, never lost.
    void falhaDaTraducaoMostraOTextoLevantado()
    {
        ui::ScriptedAnswerer respostas;
        // Dropping the database makes the lookup of the host's wording fail. The ORA prefix then
        // stays in the shown text, and the reason for the failed lookup is added on a second line
        // of the technical text.
        base.reset();
        lancaDeUmSlot([] { throw std::runtime_error("ORA-03113: fim de arquivo no canal de comunicação"); });
        QCOMPARE(respostas.count(), 1);
        QCOMPARE(respostas.last().text, QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação"));
        QVERIFY(F_Erro->sMensagemTecnica.startsWith("ORA-03113: fim de arquivo no canal de comunicação\n"
                                                   "Falha ao obter o texto da mensagem: "));
    }

    void viaContabil_data()
    {
        QTest::addColumn<int>("pendentes");
        QTest::newRow("com inconsistências") << 3;
        QTest::newRow("sem inconsistências") << 0;
    }
    void viaContabil()
    {
        QFETCH(int, pendentes);
        pendencia(pendentes);
        ui::ScriptedAnswerer respostas;
        QString janela, total;
        // With no pending rows this window never opens: janela stays empty, and the helper drops
        // the waiting action once another test is current, before it could touch these locals.
        quandoModal([&](QWidget *w) {
            janela = w->windowTitle();
            if (auto *l = w->findChild<QLabel *>("Label_Total"))
                total = l->text();
            static_cast<QDialog *>(w)->accept();
        });
        lancaDeUmSlot([] { throw std::runtime_error("ORA-20100: CTB_ONLINE: lançamento rejeitado"); });
        // Runs the event loop for 20 ms, about four of the helper's 5 ms polls, so a window that
        // comes up only after the click is still noticed.
        QTest::qWait(20);
        if (pendentes) {
            QCOMPARE(janela, QStringLiteral("Inconsistências Contábeis"));
            QCOMPARE(total, QString::number(pendentes));
            QCOMPARE(respostas.count(), 0);
        } else {
            QVERIFY(janela.isEmpty());
            QCOMPARE(respostas.count(), 1); // the error still reaches the operator
            QCOMPARE(respostas.last().text, QStringLiteral("CTB_ONLINE: lançamento rejeitado"));
        }
        // On either road both tables must end empty, so old rows cannot show up again with the
        // next error.
        QCOMPARE(contagem("DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
        QCOMPARE(contagem("DRAVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE"), 0);
    }

    void relatorioEmPdf()
    {
        pendencia(70);
        // pendencia fills only the pending table; this call has to come between it and the form,
        // which then counts all 70.
        tdb->exec("BEGIN DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
        TF_ProcessarContabilizacaoInconsistencia form;
        QVERIFY(form.sPeriodoContabil.contains(" a "));
        QCOMPARE(form.sEmpresaContabil, QStringLiteral("FRIGORIFICO MODELO LTDA"));
        form.Q_Inconsistencia->open();
        QCOMPARE(form.Label_Total->text(), QStringLiteral("70"));
        // Even the shortest description inserted has 300 characters, so exactly 250 shows that the
        // text is cut.
        QCOMPARE(form.Q_Inconsistencia->fieldByName("DESCRICAO").asString().size(), 250);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("inconsistencias.pdf"));
        form.Relatorio(printer);
        QCOMPARE(form.pplbEmpresa, form.sEmpresaContabil);
        QFile pdf(printer.outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Counts page objects in the raw PDF. The newline or space after "/Page" keeps the "/Type
        // /Pages" tree node out of the count, so 2 means the rows really ran on to a second page.
        QVERIFY2(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") >= 2, "70 linhas cabem em uma página?");
    }

    void imagem()
    {
        const QString pasta = qEnvironmentVariable("DRAVO_SHOTS_DIR");
        if (pasta.isEmpty())
            QSKIP("DRAVO_SHOTS_DIR não definido");
        QDir().mkpath(pasta);
        // No exception is raised here, so the text is put in by hand. exec() then blocks until the
        // callback has saved the picture and accepted the dialog.
        F_Erro->Memo1->setPlainText("Registro já cadastrado: já existe um registro com esta chave.");
        bool gravou = false;
        quandoModal([&](QWidget *w) {
            gravou = w->grab().save(pasta + "/erro.png");
            static_cast<QDialog *>(w)->accept();
        });
        F_Erro->exec();
        QVERIFY(gravou);
    }
};

QTEST_MAIN(TstErro)
#include "tst_erro.moc"
