// The scale's input through a shift, with a scale on a pty (or a socket) of the test: a
// weighing reopened on a carcass whose band 1 is stored, frames sent while an error box is
// open, a scale that goes silent without closing, and a scale lost while a save waits.

#include "BalancaPty.h"
#include "FixturePesagem.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The outside services are not what these tests are about: the typification call only runs
// what a test puts there (a scale lost while the save waits on it).
class FormEstacao : public TF_PesagemAbateDetalhe {
public:
    using TF_PesagemAbateDetalhe::TF_PesagemAbateDetalhe;
    std::function<void()> duranteServico;
    void BuscarTipificacaoRedsoft(int) override
    {
        if (duranteServico)
            duranteServico();
    }
    void EnviarPesoServicos(int, double, double, double) override {}
};

} // namespace

class TstEntradaBalanca : public QObject, public FixturePesagem<FormEstacao> {
    Q_OBJECT

    // COM3 (the demo scale) is `dispositivo`; labels and romaneio go to files of the folder.
    void mapeia(const QString &dispositivo, const QString &extra = QString())
    {
        escreveMapa(QStringLiteral("[serial]\nCOM3=%1\nCOM4=%2/sem-leitor\n[folders]\nworking=%2\ntemp=%2\n"
                                   "[printers]\nLPT1=file:%2/lpt1.prn\nLPT2=file:%2/lpt2.prn\nLPT3=file:%2/lpt3.prn\n") .arg(dispositivo, pasta.path()) +
                    extra);
    }
    // The lot list on lot 101 and its weighing form, shown and active.
    void abre()
    {
        abreLista(101);
        mostraForm();
    }
    void abrePesagem() { abreEdicao(); }
    void foca(QWidget *w)
    {
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }
    // A scale on a pty that sends only on change (`escala`: its lines in [scale] of the
    // mapping), and the weighing opened on band 1.
    void pesaSoNaMudanca(Balanca &balanca, const QString &escala)
    {
        QVERIFY(balanca.pty.ok());
        balanca.soNaMudanca = true;
        mapeia(balanca.pty.slave(), QStringLiteral("[scale]\n") + escala);
        abre();
        abrePesagem();
        foca(form->DBEdit2);
    }
    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    double valor(const QString &sql) { return tdb->scalar(sql).toDouble(); }
    // The lot's stored bands, "peso1+peso2" by carcass.
    QStringList bandas()
    {
        QStringList r;
        QSqlQuery q(tdb->connection());
        q.exec(QStringLiteral("SELECT PESO1, PESO2 FROM \"DRAVO_PEC.CARCACA_PESAGEM\" WHERE ID_LOTE_ABATE = 101 "
                              "ORDER BY ID_CARCACA_PESAGEM"));
        while (q.next())
            r << QStringLiteral("%1+%2").arg(q.value(0).toDouble()).arg(q.value(1).toDouble());
        return r;
    }

private Q_SLOTS:
    void init()
    {
        inicia(true);
        // No classified record of another lot to follow: the station stays on lot 101.
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 101"));
    }
    void cleanup() { encerra(); }

    // The station gone after band 1 of a carcass is stored, opened again: the carcass is taken
    // up on its band 2, also when the operator clicks into band 1, and completed from a fresh
    // reading; band 1 is neither refused nor saved a second time.
    void bandaUmGravadaAoReabrir_data()
    {
        QTest::addColumn<bool>("cliqueNaBanda1");
        QTest::newRow("aberta na banda 2") << false;
        QTest::newRow("operador clica na banda 1") << true;
    }
    void bandaUmGravadaAoReabrir()
    {
        QFETCH(bool, cliqueNaBanda1);
        Balanca balanca;
        QVERIFY(balanca.pty.ok());
        mapeia(balanca.pty.slave());
        abre();
        abrePesagem();
        QVERIFY(form->CheckBox2->isChecked());
        foca(form->DBEdit2);
        balanca.peso = 150;
        const QString banda1 = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 "
                                              "AND PESO1 = 148 AND NVL(PESO2, 0) = 0");
        QTRY_COMPARE_WITH_TIMEOUT(valor(banda1), 1.0, 30000);
        const double id = valor(QStringLiteral("SELECT MAX(ID_CARCACA_PESAGEM) FROM DRAVO_PEC.CARCACA_PESAGEM"));
        // The station goes away with its band 1 committed; the half is taken off the hook.
        form.reset();
        lista.reset();
        balanca.peso = 0;
        balanca.aguarda(5);

        abre();
        abrePesagem();
        QCOMPARE(estado(*form).Q_Principal->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat(), id);
        QTRY_COMPARE(foco(), QStringLiteral("DBEdit4"));
        QVERIFY(estado(*form).leu_peso1);
        if (cliqueNaBanda1) {
            form->DBEdit2->setFocus();
            QTRY_COMPARE(foco(), QStringLiteral("DBEdit4"));
        }
        balanca.aguarda(10);
        balanca.peso = 160;
        QTRY_COMPARE_WITH_TIMEOUT(valor(QStringLiteral("SELECT PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = %1")
                                            .arg(id)),
                                  158.0, 30000);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(bandas(), QStringList{QStringLiteral("148+158")});
        // One scale-log row per band: band 1 was not saved again.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = %1 "
                                      "AND BANDA = 1").arg(id)),
                 1.0);
    }

    // Another station holds the write lock while this one saves a band: the save fails with an
    // error box, during which the scale keeps sending other carcasses (777 kg). None of them is
    // stored; the focus is back on the band, and the station goes on by itself: the band is
    // filled from a frame sent after the box.
    void quadrosDaCaixaDeErroDescartados_data()
    {
        QTest::addColumn<int>("banda");
        QTest::newRow("banda 1") << 1;
        QTest::newRow("banda 2") << 2;
    }
    void quadrosDaCaixaDeErroDescartados()
    {
        QFETCH(int, banda);
        Balanca balanca;
        QVERIFY(balanca.pty.ok());
        mapeia(balanca.pty.slave());
        abre();
        abrePesagem();
        foca(form->DBEdit2);
        if (banda == 2) {
            balanca.peso = 150;
            QTRY_COMPARE_WITH_TIMEOUT(bandas(), QStringList{QStringLiteral("148+0")}, 30000);
            balanca.peso = 0;
            balanca.aguarda(20);
        }
        // The lock of the other station; this one gives up on it quickly.
        QSqlQuery(tdb->connection()).exec(QStringLiteral("PRAGMA busy_timeout = 300"));
        {
            QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            QVERIFY(QSqlQuery(outra).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        QStringList caixas; // the band-save failures shown
        int enviadosNaCaixa = 0;
        const auto anterior = ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            if (!r.text.startsWith(u"Atenção! Problemas ao registrar"))
                return ui::Answer{};
            caixas << r.text;
            if (caixas.size() == 1) {
                // The operator reads the box while carcasses come and go on the scale.
                const int antes = balanca.enviados;
                for (int i = 0; i < 3; ++i) {
                    balanca.peso = 0;
                    QTest::qWait(300);
                    balanca.peso = 777;
                    QTest::qWait(500);
                }
                enviadosNaCaixa = balanca.enviados - antes;
                balanca.peso = 0;
                QSqlQuery(QSqlDatabase::database(QStringLiteral("outra-estacao"))).exec(QStringLiteral("ROLLBACK"));
            }
            return ui::Answer{};
        });
        balanca.peso = 160;
        QTRY_VERIFY_WITH_TIMEOUT(!caixas.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(enviadosNaCaixa > 0, 30000);
        QVERIFY2(caixas.first().startsWith(banda == 1 ? QStringLiteral("Atenção! Problemas ao registrar o primeiro peso")
                                                       : QStringLiteral("Atenção! Problemas ao registrar o segundo peso")),
                 qPrintable(caixas.join(u'\n')));
        QVERIFY2(enviadosNaCaixa >= 20, qPrintable(QString::number(enviadosNaCaixa)));
        // Whatever the station does with the frames that came during the box, it does now.
        balanca.aguarda(30);
        const QString band = QStringLiteral("DBEdit%1").arg(banda == 1 ? 2 : 4);
        QTRY_COMPARE(foco(), band);
        QVERIFY2(!bandas().join(u' ').contains(u"775"), qPrintable(bandas().join(u' ')));
        // With no restart, the next carcass half hangs.
        balanca.peso = 170;
        const QString esperado = banda == 1 ? QStringLiteral("168+0") : QStringLiteral("148+168");
        QTRY_VERIFY2_WITH_TIMEOUT(bandas().contains(esperado), qPrintable(bandas().join(u' ') + caixas.join(u'\n')), 30000);
        QVERIFY2(!bandas().join(u' ').contains(u"775"), qPrintable(bandas().join(u' ')));
        QCOMPARE(caixas.size(), 1);
        ui::Dialogs::setAnswerer(anterior);
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
    }

    // A scale that stops sending without closing (serial: a cable pulled, the indicator off;
    // network: a peer that keeps its socket; a polled Tru-Test that stops answering) is lost
    // after the silence of the I/O mapping: no weight on screen, the reason in the status,
    // nothing saved; its next frame is read.
    void balancaSilenciosa_data()
    {
        QTest::addColumn<bool>("rede");
        QTest::addColumn<bool>("truTest");
        QTest::addColumn<QString>("motivo");
        // The reason names the setting of a scale that sends only on change.
        const char *semDados = "A balança não envia dados há 2 s. Se ela só envia quando o peso muda, informe on_change=1 "
                               "na seção [scale] do dravo-io.ini.";
        QTest::newRow("serial") << false << false << semDados;
        QTest::newRow("rede") << true << false << semDados;
        // Asked every 100 ms, lost after 5 requests without an answer.
        QTest::newRow("tru-test") << false << true << "A balança não responde aos pedidos de peso há 1 s.";
    }
    void balancaSilenciosa()
    {
        QFETCH(bool, rede);
        QFETCH(bool, truTest);
        QFETCH(QString, motivo);
        Balanca balanca;
        balanca.truTest = truTest;
        if (truTest)
            tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET PROTOCOLO_CAPTURA_PESO = 2, SLEEP = 100, "
                                     "INICIO_STRING = 91, FIM_STRING = 93 WHERE ID_PARAMETRO_BALANCA_ITEM = 1"));
        QTcpServer servidor;
        const QString silencio = QStringLiteral("[scale]\nsilence_ms=1500\n");
        if (rede) {
            QVERIFY(servidor.listen(QHostAddress::LocalHost, 0));
            connect(&servidor, &QTcpServer::newConnection, this, [&] { balanca.socket = servidor.nextPendingConnection(); });
            tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET PADRAO = CASE WHEN ID_PARAMETRO_BALANCA_ITEM = 2 "
                                     "THEN 1 ELSE 0 END"));
            tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = :p WHERE ID_PARAMETRO_BALANCA_ITEM = 2"),
                      {{QStringLiteral("P"), servidor.serverPort()}});
            mapeia(pasta.filePath(QStringLiteral("sem-porta")), silencio);
        } else {
            mapeia(balanca.pty.slave(), silencio);
        }
        abre();
        abrePesagem();
        form->CheckBox2->setChecked(false);
        foca(form->DBEdit2);
        balanca.peso = 150;
        db::Field &peso = estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso"));
        QTRY_COMPARE_WITH_TIMEOUT(peso.asFloat(), 148.0, 30000);

        balanca.ligada = false;
        QTRY_VERIFY_WITH_TIMEOUT(estado(*form).entrada.perdida(), 30000);
        QVERIFY(rede ? balanca.socket->state() == QAbstractSocket::ConnectedState : form->ComPort->isOpen());
        QCOMPARE(form->Label8->text(), QStringLiteral("----.-"));
        QCOMPARE(form->Label22->text(), QStringLiteral("----.-"));
        QVERIFY(!form->LedConfirma->property("aceso").toBool());
        QVERIFY2(form->LabelStatusBalanca->text().contains(motivo), qPrintable(form->LabelStatusBalanca->text()));
        QCOMPARE(peso.asFloat(), 0.0);
        // The old weight put back in the band is not saved with Enter.
        peso.setAsFloat(148);
        AcessoTestePesagem::pesoLido(*form, 1);
        QTest::keyClick(form->DBEdit2, Qt::Key_Return);
        QVERIFY2(mensagens().contains(u"A balança está sem comunicação: o peso não foi gravado."), qPrintable(mensagens()));
        QCOMPARE(bandas(), QStringList{});

        balanca.peso = 160;
        balanca.ligada = true;
        QTRY_COMPARE_WITH_TIMEOUT(peso.asFloat(), 158.0, 30000);
        QVERIFY(!estado(*form).entrada.perdida());
        QVERIFY(!form->LabelStatusBalanca->isVisible());
    }

    // A scale that sends a frame only when its weight changes (on_change=1 in the mapping, a
    // silence of 1.5 s): its one empty frame comes while the station saves the band (the half
    // leaves the hook then), and still counts, so each carcass gets its own two halves; its
    // silence while a half hangs, longer than the silence of the mapping, does not lose it.
    void balancaSoNaMudanca()
    {
        Balanca balanca;
        pesaSoNaMudanca(balanca, QStringLiteral("silence_ms=1500\non_change=1\n"));
        form->duranteServico = [&] {
            balanca.pesa(0);
            // Delivered to the station, which is saving.
            QTest::qWait(300);
        };
        const QList<double> metades{150, 151, 154, 155, 158, 159};
        for (qsizetype i = 0; i < metades.size(); ++i) {
            balanca.pesa(metades[i]);
            const QString gravada = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND %1 = %2")
                                        .arg(i % 2 ? QStringLiteral("PESO2") : QStringLiteral("PESO1"))
                                        .arg(metades[i] - 2);
            QTRY_VERIFY2_WITH_TIMEOUT(valor(gravada) == 1, qPrintable(bandas().join(u' ') + mensagens()), 30000);
            if (i == 1) {
                // The empty scale says nothing for a while.
                QTest::qWait(2500);
                QVERIFY2(!estado(*form).entrada.perdida(), qPrintable(form->LabelStatusBalanca->text()));
            }
        }
        QCOMPARE(bandas(), (QStringList{QStringLiteral("148+149"), QStringLiteral("152+153"), QStringLiteral("156+157")}));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
    }

    // The same scale, and a band-1 save that fails (another station holds the database until
    // the box is answered): the carcass stays on the hook and the scale sends nothing more, yet
    // the band is saved from its last frame once the box is answered.
    void soNaMudancaGravacaoRecusada()
    {
        Balanca balanca;
        pesaSoNaMudanca(balanca, QStringLiteral("on_change=1\n"));
        QSqlQuery(tdb->connection()).exec(QStringLiteral("PRAGMA busy_timeout = 300"));
        {
            QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            QVERIFY(QSqlQuery(outra).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        int caixas = 0;
        const auto anterior = ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            if (r.text.startsWith(u"Atenção! Problemas ao registrar") && ++caixas == 1)
                QSqlQuery(QSqlDatabase::database(QStringLiteral("outra-estacao"))).exec(QStringLiteral("ROLLBACK"));
            return ui::Answer{};
        });
        balanca.pesa(150);
        const int enviados = balanca.enviados;
        QTRY_VERIFY_WITH_TIMEOUT(bandas() == QStringList{QStringLiteral("148+0")}, 30000);
        QCOMPARE(caixas, 1);
        QCOMPARE(balanca.enviados, enviados);
        ui::Dialogs::setAnswerer(anterior);
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
    }

    // The scale's pty goes away while a band save waits on an outside service: the save is
    // refused saying the scale was lost, and the status names the port error in Portuguese.
    void balancaPerdidaDuranteGravacao()
    {
        auto balanca = std::make_unique<Balanca>();
        QVERIFY(balanca->pty.ok());
        mapeia(balanca->pty.slave());
        abre();
        abrePesagem();
        foca(form->DBEdit2);
        form->duranteServico = [&] {
            balanca.reset();
            QTRY_VERIFY_WITH_TIMEOUT(estado(*form).entrada.perdida(), 30000);
        };
        balanca->peso = 150;
        QTRY_VERIFY_WITH_TIMEOUT(!mensagens().isEmpty(), 30000);
        QVERIFY2(mensagens().startsWith(QStringLiteral("Atenção! Problemas ao registrar o primeiro peso desta carcaça!\r"
                                                       "A balança ficou sem comunicação durante a gravação")),
                 qPrintable(mensagens()));
        QVERIFY2(!mensagens().contains(u"Peso miníno"), qPrintable(mensagens()));
        QCOMPARE(bandas(), QStringList{});
        const QString status = form->LabelStatusBalanca->text();
        QVERIFY2(status.contains(u"foi interrompida ("), qPrintable(status));
        for (const char *ingles : {"Operation", "error", "device", "not "})
            QVERIFY2(!status.contains(QLatin1String(ingles)), qPrintable(status));
    }
};

QTEST_MAIN(TstEntradaBalanca)
#include "tst_entradabalanca.moc"
