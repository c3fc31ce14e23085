// One badge at a time at the classification station: input that arrives while a badge is being
// identified or saved (the serial reader, the keyboard wedge, keys) waits for it, and the work
// after the commit is done for the badge that was saved.

#include "FixtureClassificacao.h"
#include "ServicosFalsos.h"
#include "classification/U_ClassificacaoFinal_p.h"
#include "services/ServicoFalso.h"
#include "platform/io/PtyPair.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

QString hoje() { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }
// What the station that finds the carcass saved by the other inside its transaction says.
QString MensagemClassificada()
{
    return QStringLiteral("Crachá 0002: a carcaça já foi classificada por outra estação (usuário DRAVO). Nada foi gravado nem "
                          "impresso.");
}

// Each save's labels noted as "etiqueta badge+band" in `eventos` instead of printed.
struct FormEtiquetasNoRoteiro : TF_ClassificacaoFinal {
    explicit FormEtiquetasNoRoteiro(QStringList &e) : eventos(e) {}
    QStringList &eventos;
    void ImprimeEtiquetas(const QString &banda, const QString &cracha) override
    {
        eventos << QStringLiteral("etiqueta ") + cracha + banda;
    }
};

} // namespace

class TstClassificacaoUmaPorVez : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    std::unique_ptr<ServicoFalso> eco;
    std::unique_ptr<TF_ClassificacaoFinal> form;

    int classificado(int registro)
    {
        return fx->tdb
            ->scalar(QStringLiteral("SELECT NVL(CLASSIFICADO, 0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                         .arg(registro))
            .toInt();
    }
    // A badge of today from the reader, handled as the station handles a packet.
    static void le(TF_ClassificacaoFinal &f, const QString &cracha)
    {
        ui::guard([&] { f.DataPacketLeitorPacket(cracha + hoje()); });
    }
    // The reader on a pseudo-terminal as COM5 of the station.
    void leitorSerial(PtyPair &pty)
    {
        QFile mapa(fx->dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::Append));
        mapa.write(QStringLiteral("[serial]\nCOM5=%1\n").arg(pty.slave()).toUtf8());
        mapa.close();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S' WHERE ID_PARAMETRO_BALANCA = 2"));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        eco = std::make_unique<ServicoFalso>();
        apontaServicosClassificacao(*fx->tdb, *eco);
        auto &t = *fx->tdb;
        // Labels print here; no address and no supervisor for Manual.
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0, LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                              "SOLICITA_SENHA_CLASS_FINAL = 0"));
    }
    void cleanup()
    {
        form.reset();
        eco.reset();
        fx.reset();
    }

    // The next carcass's badge comes on the serial reader (or the keyboard wedge) while the save
    // of the one before waits on ECOTRACE, however that save was started: it is classified after
    // it, each carcass with its own labels, once.
    void leituraDuranteGravacao_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<bool>("serial"); // else the keyboard wedge
        QTest::newRow("leitor") << "leitor" << true;
        QTest::newRow("Enter em Manual") << "enter" << true;
        QTest::newRow("F9") << "f9" << true;
        QTest::newRow("botão Gravar") << "botao" << true;
        QTest::newRow("leitor de teclado") << "cunha" << false;
    }
    void leituraDuranteGravacao()
    {
        QFETCH(QString, inicio);
        QFETCH(bool, serial);
        PtyPair pty;
        QVERIFY(pty.ok());
        if (serial)
            leitorSerial(pty);
        QStringList eventos;
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Ativa, eventos);
        QCOMPARE(form->ComPortLeitor->isOpen(), serial);
        form->EditCracha->setFocus();
        connect(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida, this, [&](bool confirmada) {
            eventos << QStringLiteral("gravada ") + AcessoTesteClassificacao::estado(*form).vCracha.left(4) +
                           (confirmada ? QString() : QStringLiteral(" (não)"));
        });
        int lidos = 0;
        connect(form->DataPacketLeitor, &io::DataPacket::packet, this, [&] { ++lidos; });
        // ECOTRACE answers the first save only once the reader has taken the second badge in.
        bool segundoLido = false;
        eco->aoReceber = [&](const RequisicaoRecebida &r) {
            if (segundoLido || r.caminho != "/Ecotrace/Autenticacao")
                return;
            segundoLido = true;
            if (!serial) {
                QTest::keyClicks(form->EditCracha, QStringLiteral("0003") + hoje());
                QTest::keyClick(form->EditCracha, Qt::Key_Return);
                return;
            }
            const int antes = lidos;
            pty.write(("0003" + hoje() + QLatin1Char('\r')).toLatin1());
            QDeadlineTimer limite(15000);
            while (lidos == antes && form->DataPacketLeitor->pendingPackets() == 0 && !limite.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        };
        const QString primeiro = QStringLiteral("0002") + hoje();
        if (inicio == QStringLiteral("leitor")) {
            QVERIFY(pty.write((primeiro + QLatin1Char('\r')).toLatin1()));
        } else if (inicio == QStringLiteral("cunha")) {
            QTest::keyClicks(form->EditCracha, primeiro);
            QTest::keyClick(form->EditCracha, Qt::Key_Return);
        } else {
            QTest::keyClick(form->EditCracha, Qt::Key_F2); // Manual
            QVERIFY(form->chkManual->isChecked());
            QTest::keyClicks(form->EditCracha, primeiro);
            if (inicio == QStringLiteral("enter"))
                QTest::keyClick(form->EditCracha, Qt::Key_Return);
            else if (inicio == QStringLiteral("f9"))
                QTest::keyClick(form->EditCracha, Qt::Key_F9);
            else
                form->B_Grava->click();
        }
        const QStringList esperados{QStringLiteral("etiqueta 0002AB"), QStringLiteral("gravada 0002"),
                                    QStringLiteral("etiqueta 0003AB"), QStringLiteral("gravada 0003")};
        QTRY_VERIFY_WITH_TIMEOUT(eventos.size() >= esperados.size(), 60000);
        QTest::qWait(200); // nothing more comes
        eco->aoReceber = nullptr;
        QVERIFY(segundoLido);
        QCOMPARE(eventos, esperados);
        QCOMPARE(classificado(1002), 1);
        QCOMPARE(classificado(1003), 1);
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // A keyboard-wedge reader with automated grading that takes longer than the wedge's clearing
    // timer: the badge typed is still the one saved.
    void cunhaComGradacaoLenta()
    {
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2, ID_API_CLASS_AUTO_CARCACA = 2"));
        eco->roteiro("/ia/sequencia", {Resposta::json("{\"code\":false,\"data\":{\"gradingId\":2,\"gradingName\":\"P\"}}")});
        QStringList eventos;
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Ativa, eventos);
        form->EditCracha->setFocus();
        eco->aoReceber = [&](const RequisicaoRecebida &r) {
            if (r.caminho == "/ia/sequencia")
                QTest::qWait(1200); // the grading service takes its time
        };
        QTest::keyClicks(form->EditCracha, QStringLiteral("0002") + hoje());
        QTest::keyClick(form->EditCracha, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(classificado(1002), 1, 30000);
        eco->aoReceber = nullptr;
        QCOMPARE(fx->mensagens(), QStringList());
        QCOMPARE(eventos, QStringList{QStringLiteral("etiqueta 0002AB")});
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT ID_QUALIDADE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002"))
                     .toInt(),
                 2);
    }

    // A badge read while another connection holds the database: no message, the badge is kept
    // and shown as waiting, and it is saved, with the choices it was read under, as soon as the
    // database frees; the operator's choices of the moment stay.
    void bancoOcupadoNaLeitura_data()
    {
        QTest::addColumn<int>("auditoria"); // ATIVA_LOG_AUDITORIA: 0 writes the audit row before the save
        QTest::addColumn<bool>("modal");    // the form shown modally, as the host shows it
        QTest::newRow("linha de auditoria antes da gravação") << 0 << false;
        QTest::newRow("sem auditoria: a transação não começa") << 1 << false;
        QTest::newRow("formulário modal, como no host") << 1 << true;
    }
    void bancoOcupadoNaLeitura()
    {
        QFETCH(int, auditoria);
        QFETCH(bool, modal);
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET ATIVA_LOG_AUDITORIA = :a"), {{QStringLiteral("A"), auditoria}});
        QStringList eventos;
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Exposta, eventos);
        if (modal) {
            form->hide();
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QCOMPARE(QApplication::activeModalWidget(), form.get());
        }
        form->EditCracha->setFocus();
        QSqlQuery trava(fx->tdb->connection());
        QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        le(*form, QStringLiteral("0002"));
        QCOMPARE(classificado(1002), 0);
        QCOMPARE(fx->mensagens(), QStringList());
        QVERIFY(form->lblPendentes->isVisible());
        QVERIFY2(form->lblPendentes->text().endsWith(QStringLiteral(": 0002")), qPrintable(form->lblPendentes->text()));
        // Meanwhile the operator picks another destination for the next carcass.
        const QString destinoLido = form->DBEditTipificacao->text();
        QVERIFY(form->cds_Tipificacao->locate(QStringLiteral("ID_TIPIFICACAO_GADO"), {2}));
        const QString destinoAgora = form->DBEditTipificacao->text();
        QVERIFY(destinoAgora != destinoLido);
        QVERIFY(trava.exec(QStringLiteral("COMMIT")));
        QTRY_COMPARE_WITH_TIMEOUT(classificado(1002), 1, 30000);
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT ID_TIPIFICACAO FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002"))
                     .toInt(),
                 1);
        QCOMPARE(eventos, QStringList{QStringLiteral("etiqueta 0002AB")});
        QCOMPARE(form->DBEditTipificacao->text(), destinoAgora);
        QVERIFY(!form->lblPendentes->isVisible());
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // Still held after the wait: the badges go on the list, where the operator may dismiss one;
    // the other is saved once the database frees, once although both stations kept it.
    void bancoOcupadoPorMuitoTempo()
    {
        QStringList eventos;
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Exposta, eventos);
        auto outra = std::make_unique<FormEtiquetasNoRoteiro>(eventos);
        outra->show();
        QVERIFY(QTest::qWaitForWindowExposed(outra.get()));
        fx->dialogos->clear();
        for (TF_ClassificacaoFinal *f : {form.get(), static_cast<TF_ClassificacaoFinal *>(outra.get())}) {
            AcessoTesteClassificacao::esperaPendente(*f, 500);
            f->EditCracha->setFocus();
        }
        QSqlQuery trava(fx->tdb->connection());
        QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        le(*form, QStringLiteral("0001"));
        le(*form, QStringLiteral("0002"));
        le(*outra, QStringLiteral("0002"));
        QTRY_COMPARE_WITH_TIMEOUT(form->lstPendentes->count(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(outra->lstPendentes->count(), 1, 20000);
        QVERIFY(form->pnlPendentes->isVisible());
        QVERIFY(!form->lblPendentes->isVisible());
        QVERIFY2(form->lstPendentes->item(0)->text().startsWith(QStringLiteral("Crachá 0001 não gravado: banco de dados em uso desde ")),
                 qPrintable(form->lstPendentes->item(0)->text()));
        form->lstPendentes->setCurrentRow(0);
        form->btnDescartaPendente->click();
        QCOMPARE(form->lstPendentes->count(), 1);
        QVERIFY(form->lstPendentes->item(0)->text().startsWith(QStringLiteral("Crachá 0002 ")));
        QVERIFY(trava.exec(QStringLiteral("COMMIT")));
        QTRY_VERIFY_WITH_TIMEOUT(form->lstPendentes->count() == 0 && outra->lstPendentes->count() == 0, 30000);
        QCOMPARE(classificado(1002), 1);
        QCOMPARE(classificado(1001), 0);
        QCOMPARE(eventos, QStringList{QStringLiteral("etiqueta 0002AB")});
        QVERIFY(!form->pnlPendentes->isVisible());
        QVERIFY(!outra->pnlPendentes->isVisible());
        const QStringList m = fx->mensagens();
        QVERIFY2(m.isEmpty() || m == QStringList{MensagemClassificada()}, qPrintable(m.join(QLatin1Char('|'))));
        // Neither the dismissed badge nor the saved one waits at the station's next start.
        outra.reset();
        form->close();
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Exposta, eventos);
        QVERIFY(AcessoTesteClassificacao::estado(*form).pendentes.isEmpty());
    }

    // A badge waiting for the database when its station is closed, or its process killed: the
    // next start of the station takes it up again, shows it, and saves it once the database
    // frees, once; a carcass another station saved meanwhile is not saved again. One kept on
    // another slaughter day is never saved onto today's carcass of the same badge: it stays on
    // the list until the operator dismisses it.
    void guardadoSobreviveAEstacao_data()
    {
        QTest::addColumn<bool>("mata");
        QTest::addColumn<bool>("outraGrava");
        QTest::addColumn<bool>("outroDia");
        QTest::newRow("estação fechada") << false << false << false;
        QTest::newRow("processo morto") << true << false << false;
        QTest::newRow("processo morto, outra estação gravou") << true << true << false;
        QTest::newRow("processo morto, guardado no dia anterior") << true << false << true;
    }
    void guardadoSobreviveAEstacao()
    {
        QFETCH(bool, mata);
        QFETCH(bool, outraGrava);
        QFETCH(bool, outroDia);
        QSqlQuery trava(fx->tdb->connection());
        QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess filho;
        filho.setProcessEnvironment(env);
        filho.start(QStringLiteral(CLASSIFICA_INTERROMPIDA), {fx->tdb->path(), QStringLiteral("0002") + hoje(), QStringLiteral("guarda")});
        QVERIFY(filho.waitForStarted());
        QString saida;
        QDeadlineTimer limite(60000);
        while (!saida.contains(QLatin1Char('\n')) && !limite.hasExpired() && filho.state() == QProcess::Running) {
            filho.waitForReadyRead(200);
            saida += QString::fromUtf8(filho.readAllStandardOutput());
        }
        QVERIFY2(saida == QStringLiteral("GUARDADO\n"), qPrintable(saida + QString::fromUtf8(filho.readAllStandardError())));
        if (mata)
            filho.kill();
        else
            filho.write("\n");
        QVERIFY(filho.waitForFinished(60000));
        if (!mata)
            QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0, filho.readAllStandardError().constData());
        QCOMPARE(classificado(1002), 0);
        if (outroDia) {
            // As if the station had been killed the evening before.
            QFile guardados(fx->dir.filePath(QStringLiteral("tmp/DRAVO/crachas_pendentes.json")));
            QVERIFY(guardados.open(QIODevice::ReadOnly));
            QJsonArray itens = QJsonDocument::fromJson(guardados.readAll()).array();
            guardados.close();
            QCOMPARE(itens.size(), 1);
            QJsonObject o = itens.at(0).toObject();
            o.insert(QStringLiteral("dataAbate"), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
            itens.replace(0, o);
            QVERIFY(guardados.open(QIODevice::WriteOnly));
            guardados.write(QJsonDocument(itens).toJson());
            guardados.close();
        }

        if (outraGrava) {
            QVERIFY(trava.exec(QStringLiteral("COMMIT")));
            // The other station: a process of its own, with a temporary folder of its own.
            QFile mapa(fx->dir.filePath(QStringLiteral("dravo-io.ini")));
            QVERIFY(mapa.open(QIODevice::ReadOnly));
            QFile outroMapa(fx->dir.filePath(QStringLiteral("outra-io.ini")));
            QVERIFY(outroMapa.open(QIODevice::WriteOnly));
            outroMapa.write(QString::fromUtf8(mapa.readAll()).replace(QStringLiteral("/tmp\n"), QStringLiteral("/tmp-outra\n")).toUtf8());
            outroMapa.close();
            QVERIFY(QDir().mkpath(fx->dir.filePath(QStringLiteral("tmp-outra"))));
            QProcess outra;
            env.insert(QStringLiteral("DRAVO_IO_MAP"), outroMapa.fileName());
            outra.setProcessEnvironment(env);
            outra.start(QStringLiteral(CLASSIFICA_INTERROMPIDA), {fx->tdb->path(), QStringLiteral("0002") + hoje(), QStringLiteral("segue")});
            QVERIFY(outra.waitForFinished(60000));
            QVERIFY2(outra.exitCode() == 0, outra.readAllStandardError().constData());
            QCOMPARE(classificado(1002), 1);
        }

        // The station started again.
        QStringList eventos;
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Exposta, eventos);
        form->EditCracha->setFocus();
        if (!outraGrava) {
            QVERIFY2(form->lblPendentes->isVisible() && form->lblPendentes->text().endsWith(QStringLiteral(": 0002")),
                     qPrintable(form->lblPendentes->text()));
            AcessoTesteClassificacao::esperaPendente(*form, 0);
            QTRY_COMPARE_WITH_TIMEOUT(form->lstPendentes->count(), 1, 20000);
            QVERIFY2(form->lstPendentes->item(0)->text().startsWith(QStringLiteral("Crachá 0002 não gravado: banco de dados em uso desde ")),
                     qPrintable(form->lstPendentes->item(0)->text()));
            QCOMPARE(classificado(1002), 0);
            if (outroDia)
                le(*form, QStringLiteral("0003")); // today's, kept as well
            QVERIFY(trava.exec(QStringLiteral("COMMIT")));
        }
        if (outroDia) {
            QTRY_COMPARE_WITH_TIMEOUT(classificado(1003), 1, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(form->lstPendentes->count(), 1, 20000);
            QVERIFY(form->lstPendentes->item(0)->text().startsWith(QStringLiteral("Crachá 0002 ")));
            QCOMPARE(classificado(1002), 0);
            QCOMPARE(eventos, QStringList{QStringLiteral("etiqueta 0003AB")});
            form->btnDescartaPendente->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(AcessoTesteClassificacao::estado(*form).pendentes.isEmpty(), 30000);
        QCOMPARE(form->lstPendentes->count(), 0);
        QVERIFY(!form->pnlPendentes->isVisible());
        QVERIFY(!form->lblPendentes->isVisible());
        QCOMPARE(classificado(1002), outroDia ? 0 : 1);
        QCOMPARE(eventos, outraGrava ? QStringList()
                          : outroDia ? QStringList{QStringLiteral("etiqueta 0003AB")}
                                     : QStringList{QStringLiteral("etiqueta 0002AB")});
        QCOMPARE(fx->mensagens(), QStringList());
        // Saved or dropped, it is kept no more: a later start has nothing waiting.
        form->close();
        fx->abreForm<FormEtiquetasNoRoteiro>(form, EsperaForm::Exposta, eventos);
        QVERIFY(AcessoTesteClassificacao::estado(*form).pendentes.isEmpty());
    }
};

QTEST_MAIN(TstClassificacaoUmaPorVez)
#include "tst_classificacao_uma_por_vez.moc"
