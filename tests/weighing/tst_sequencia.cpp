// The weighing form over the demo day: the typed lot sequence, the expected slaughter sequence
// with and without DIF records, the wait for a classified record (classified by a second
// process while the form waits), the storage-address checks and the lot totals.

#include "FixturePesagem.h"
#include "framework/U_DataModule_Library.h"
#include "framework/ModalHelper.h"
#include "framework/Rotinas.h"
#include "platform/oracle/Oracle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "weighing/U_ConfirmaCarcacaForaSequencia.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using Carcacas = QList<QPair<double, double>>;

namespace {

const char *const kClassificador = "DRAVO_TESTE_CLASSIFICA";

// The second process: the classification station saving record 1203 (lot 102) after a while.
int classificador()
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("classificador"));
    c.setDatabaseName(qEnvironmentVariable(kClassificador));
    if (!c.open())
        return 2;
    oracle::setupConnection(c);
    oracle::setSessionUser(c, QStringLiteral("OPERADOR"));
    db::Database base(QStringLiteral("Data_Base"));
    base.adopt(QStringLiteral("classificador"));
    QThread::msleep(300);
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = SYSDATE "
                            " WHERE ID_REGISTRO_ABATE = 1203"));
    q.execSQL();
    return 0;
}

} // namespace

class TstSequencia : public QObject, public FixturePesagem<> {
    Q_OBJECT

    // The lot list on `lote` and its weighing form, shown and opened.
    void abre(int lote)
    {
        abreLista(lote);
        mostraForm();
        abreEdicao();
    }
    void pesa(double p1, double p2)
    {
        pesaBanda(*form, 1, p1);
        pesaBanda(*form, 2, p2);
    }

    // The classified records of lot 101 come first in the day: without them the station has
    // nothing to follow out of lot 102.
    void semRegistrosDoLote101() { tdb->exec("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101"); }

private Q_SLOTS:
    void init()
    {
        escreveMapa(QStringLiteral("[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\n[printers]\nLPT1=file:%1/lpt1.prn\n"
                                   "LPT2=file:%1/lpt2.prn\nLPT3=file:%1/lpt3.prn\n[folders]\nworking=%1\ntemp=%1\n")
                        .arg(pasta.path()));
        // Weighing without tickets, as the other weighing tests.
        inicia(true);
    }
    void cleanup() { encerra(); }

    // ---- F12: the typed sequence

    void validarSequenciaDigitada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("letras") << "2a" << false << "Atenção! A Sequência informada é inválida, digite somente números!";
        QTest::newRow("sequência desconhecida") << "99" << false
                                                << "Atenção! A sequência informada não pertence a esta data de abate!";
        QTest::newRow("lote em pesagem") << "1" << false << "Atenção! A sequência informada ja está sendo pesada!";
        QTest::newRow("lote encerrado") << "5" << false << "Atenção! Está sequência está com o Abate encerrado!";
        QTest::newRow("todas pesadas") << "3" << false << "Atenção! Todas as cabeças desta Sequência foram pesadas!";
        // Lot 201 (sequence 6) is open, with heads to weigh, on line 2.
        QTest::newRow("outra linha") << "6" << false << "Lote de outra linha de produção";
        QTest::newRow("válida") << "2" << true << "";
    }
    void validarSequenciaDigitada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valida);
        QFETCH(QString, mensagem);
        // Lot 103 (sequence 3): its two carcasses are all its heads.
        tdb->exec("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 2 WHERE ID_LOTE_ABATE = 103");
        abre(101);
        QCOMPARE(form->ValidarSequenciaDigitada(texto, 1, 101, QDate::currentDate()), valida);
        QCOMPARE(mensagens(), mensagem);
    }

    // F12 with a valid sequence moves the form to that lot; F9 and F12 stay enabled while other
    // open lots have heads to weigh.
    void digitarLoteMudaDeLote()
    {
        semRegistrosDoLote101();
        abre(101);
        dialogos->answerInput(QStringLiteral("2"));
        form->DigitarLote();
        QCOMPARE(form->Lote(QStringLiteral("Lote")).toInt(), 102);
        QCOMPARE(form->LabelNumeroLote->text(), QStringLiteral("0102"));
        QVERIFY(form->Editando());
        QVERIFY(form->B_SelecionaLote->isEnabled());
        // A carcass on the scale refuses the change.
        form->Label22->setText(QStringLiteral("120.5"));
        dialogos->clear();
        QVERIFY_THROWS_EXCEPTION(ui::SilentAbort, form->DigitarLote());
        QCOMPARE(mensagens(), QStringLiteral("É Necessário Retirar a Carcaça da Balança para efetuar a mudança do lote!"));
    }

    // F12 to an open lot of another production line leaves the form on its lot, still weighing.
    void digitarLoteDeOutraLinha()
    {
        semRegistrosDoLote101();
        abre(101);
        dialogos->answerInput(QStringLiteral("6"));
        form->DigitarLote();
        QCOMPARE(dialogos->last().text, QStringLiteral("Lote de outra linha de produção"));
        QCOMPARE(form->Lote(QStringLiteral("Lote")).toInt(), 101);
        QCOMPARE(form->LabelNumeroLote->text(), QStringLiteral("0101"));
        QVERIFY(form->Editando());
    }

    // Opening a weighing enables F9/F12 when other open lots of the day have heads to weigh
    // and F10 when a later lot of the day exists.
    void aberturaHabilitaLotes_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("lote");
        QTest::addColumn<bool>("seleciona");
        QTest::addColumn<bool>("proximo");
        QTest::newRow("primeiro do dia") << "" << 101 << true << true;
        QTest::newRow("último do dia")
            << "UPDATE DRAVO_PEC.LOTE_ABATE SET DATA = DATA - 1 WHERE SEQUENCIA > 2" << 102 << true << false;
        QTest::newRow("nenhum outro a pesar")
            << "UPDATE DRAVO_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_LOTE_ABATE <> 101" << 101 << false
            << true;
    }
    void aberturaHabilitaLotes()
    {
        QFETCH(QString, preparo);
        QFETCH(int, lote);
        semRegistrosDoLote101();
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre(lote);
        QTEST(form->B_SelecionaLote->isEnabled(), "seleciona");
        QTEST(form->B_DigitarLote->isEnabled(), "seleciona");
        QTEST(form->B_ProximoLote->isEnabled(), "proximo");
    }

    // Each opening reads the romaneio port again (the station's parameter, else the default
    // printer's) and enables the storage-address choice unless the address comes from the
    // lot's slaughter records.
    void aberturaPortaEEndereco()
    {
        abre(101);
        QCOMPARE(estado(*form).Ticket.portaImpressora, QStringLiteral("LPT3"));
        QVERIFY(form->DBLookupComboBoxEndereco->isEnabled());
        auto reabre = [&] {
            form->SpeedButton1->setEnabled(true);
            form->SpeedButton1->click();
            QVERIFY(form->Editando());
        };
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ROMANEIO_ABATE = 'LPT2' WHERE CODIGO_EMPRESA = 1");
        AcessoTestePesagem::enderecoRastreado(*form, true); // the lot has slaughter records
        reabre();
        QCOMPARE(estado(*form).Ticket.portaImpressora, QStringLiteral("LPT2"));
        QVERIFY(estado(*form).existe_registro_abate);
        QVERIFY(!form->DBLookupComboBoxEndereco->isEnabled());
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ROMANEIO_ABATE = NULL WHERE CODIGO_EMPRESA = 1");
        AcessoTestePesagem::enderecoRastreado(*form, false);
        reabre();
        QCOMPARE(estado(*form).Ticket.portaImpressora, PortaImpressoraPadrao());
        QVERIFY(form->DBLookupComboBoxEndereco->isEnabled());
    }

    // ---- The expected slaughter sequence

    void sequenciaEsperada_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("esperada");
        QTest::addColumn<QString>("naBalanca");
        // Lot 102: records 5 and 6 weighed, 7 classified, 8 not classified.
        QTest::newRow("na sequência") << "" << "" << "";
        QTest::newRow("fora de sequência")
            << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 1/24 "
               " WHERE ID_REGISTRO_ABATE = 1204"
            << "7" << "8";
        // The weighed records were weighed at a DIF terminal: this one expects the lot's first.
        QTest::newRow("pesadas no DIF")
            << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF = 1 WHERE ID_REGISTRO_ABATE IN (1201, 1202)" << "5"
            << "7";
    }
    void sequenciaEsperada()
    {
        QFETCH(QString, preparo);
        QFETCH(QString, esperada);
        QFETCH(QString, naBalanca);
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET EXIBIR_CARCACA_FORA_SEQUENCIA = 1");
        semRegistrosDoLote101();
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre(102);
        for (const bool prossegue : {false, true}) {
            dialogos->clear();
            QString vistaEsperada, vistaNaBalanca;
            if (!esperada.isEmpty())
                quandoModal([&](QWidget *w) {
                    auto *d = qobject_cast<TF_ConfirmaCarcacaForaSequencia *>(w);
                    QVERIFY(d);
                    vistaEsperada = d->lblCarcacaEsperada->text();
                    vistaNaBalanca = d->lblCarcacaNaBalanca->text();
                    QVERIFY(!d->btnProsseguir->isEnabled());
                    if (prossegue) {
                        d->chkCiente->setChecked(true);
                        d->btnProsseguir->click();
                    } else {
                        d->btnCorrigir->click();
                    }
                });
            const bool pesa = form->VerificarCarcacaForaSequencia(0);
            QCOMPARE(vistaEsperada, esperada);
            QCOMPARE(vistaNaBalanca, naBalanca);
            QCOMPARE(pesa, esperada.isEmpty() || prossegue);
            QCOMPARE(mensagens(), esperada.isEmpty() || prossegue
                                      ? QString()
                                      : QStringLiteral("Corrija a Sequência no porgrama Classificação Final, bipando as "
                                                       "etiquetas na Ordem Correta."));
        }
    }

    // No record of the lot weighed yet: the lot's lowest sequence is expected; the check is off
    // unless the parameter asks for it.
    void sequenciaEsperadaSemPesadas()
    {
        abre(101);
        QVERIFY(form->VerificarCarcacaForaSequencia(0)); // parameter off: no query at all
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET EXIBIR_CARCACA_FORA_SEQUENCIA = 1");
        estado(*form).Q_Parametro->close();
        estado(*form).Q_Parametro->open();
        QVERIFY(form->VerificarCarcacaForaSequencia(0));
        QCOMPARE(estado(*form).Q_ProxRegistroAbate->fieldByName(QStringLiteral("PRIMEIRA_SEQUENCIA_LOTE")).asInteger(), 1);
        QCOMPARE(estado(*form).Q_ProxRegistroAbate->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asInteger(), 1);
    }

    // ---- Waiting for the classification

    // Nothing classified waits on the whole day: band 1 (already read, manual weighing) is held
    // with the warning panel; a second process classifies record 1203 of lot 102; the form
    // follows it into lot 102 and the band-1 weight becomes band 1 of that lot's new carcass.
    void aguardaClassificacao()
    {
        tdb->exec("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0 WHERE ID_LOTE_ABATE = 101 OR ID_REGISTRO_ABATE = 1203");
        abre(101);
        form->CheckBox2->setChecked(false);
        form->CheckBox2->setFocus();
        QTRY_VERIFY(form->CheckBox2->hasFocus());
        campo("Peso").setAsFloat(150.0);
        AcessoTestePesagem::pesoLido(*form, 1);
        form->DBEdit2->setFocus();
        QTRY_VERIFY(form->pnlClassficacaoAntesAbate->isVisible());
        // Centred on the form with its text in it.
        QVERIFY2(qAbs(form->pnlClassficacaoAntesAbate->geometry().center().x() - form->width() / 2) <= 1,
                 qPrintable(QStringLiteral("painel em x %1..%2, formulário de %3")
                                .arg(form->pnlClassficacaoAntesAbate->x())
                                .arg(form->pnlClassficacaoAntesAbate->geometry().right())
                                .arg(form->width())));
        QVERIFY(estado(*form).entrada.leituraPausada());
        QVERIFY(form->TimerRegistroSemClassificacao->isActive());
        QVERIFY(form->lblClassficacaoAntesAbate->text().startsWith(u"Atenção!\nFoi identificado"));

        QProcess segunda;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kClassificador), tdb->path());
        segunda.setProcessEnvironment(env);
        segunda.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(segunda.waitForFinished(20000));
        QCOMPARE(segunda.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(form->Lote(QStringLiteral("Lote")).toInt(), 102, 20000);
        QVERIFY(!form->pnlClassficacaoAntesAbate->isVisible());
        QCOMPARE(campo("Peso").asFloat(), 150.0);
        QVERIFY(estado(*form).leu_peso1);
        QTRY_VERIFY(form->DBEdit4->hasFocus());
        form->GravarPesoBanda1();
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 102 "
                             "AND PESO1 = 150 AND NVL(PESO2, 0) = 0").toInt(), 1);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toInt(), 0);
        // The new carcass took the classified record.
        QCOMPARE(tdb->scalar("SELECT C.PESO1 FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_PEC.CARCACA_PESAGEM C "
                             " WHERE C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM AND R.ID_REGISTRO_ABATE = 1203")
                     .toDouble(),
                 150.0);
        QVERIFY2(!mensagens().contains(u"Problemas"), qPrintable(mensagens()));
    }

    // The next-record query (run here by the sequence check) is not run again while nothing
    // was written since it ran with the same parameters: a record classified in between, by
    // another station (a second connection to the file) or through this one, is in the rows
    // all the same.
    void proximoRegistroVeClassificados_data()
    {
        QTest::addColumn<bool>("outraEstacao");
        QTest::newRow("outra estação") << true;
        QTest::newRow("esta conexão") << false;
    }
    void proximoRegistroVeClassificados()
    {
        QFETCH(bool, outraEstacao);
        tdb->exec("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0 WHERE ID_REGISTRO_ABATE = 1203");
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET EXIBIR_CARCACA_FORA_SEQUENCIA = 1");
        abre(101);
        estado(*form).Q_Parametro->close();
        estado(*form).Q_Parametro->open();
        db::Query *q = estado(*form).Q_ProxRegistroAbate;
        QVERIFY(form->VerificarCarcacaForaSequencia(0));
        const int antes = q->recordCount();
        QVERIFY(antes >= 2);
        q->next();
        QVERIFY(form->VerificarCarcacaForaSequencia(0)); // nothing written: the same rows, from the first
        QCOMPARE(q->recordCount(), antes);
        QCOMPARE(q->recNo(), 1);

        const QString classifica = QStringLiteral(
            "UPDATE \"DRAVO_PEC.REGISTRO_ABATE\" SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1203");
        if (outraEstacao) {
            {
                QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
                c.setDatabaseName(tdb->path());
                QVERIFY(c.open());
                oracle::setupConnection(c);
                oracle::setSessionUser(c, QStringLiteral("OPERADOR"));
                QSqlQuery u(c);
                QVERIFY2(u.exec(classifica), qPrintable(u.lastError().text()));
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
        } else {
            QSqlQuery u(QSqlDatabase::database(tdb->connectionName(), false));
            QVERIFY2(u.exec(classifica), qPrintable(u.lastError().text()));
        }
        QVERIFY(form->VerificarCarcacaForaSequencia(0));
        QCOMPARE(q->recordCount(), antes + 1);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
    }

    // ---- Storage addresses

    void enderecoCarcaca_data()
    {
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<int>("especie");
        QTest::addColumn<int>("endereco");
        QTest::addColumn<QString>("erro");
        // Two carcasses already at address 13 (band-1 positions of today), capacity set below.
        const QStringList dois{
            "INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
            " CARCACA2, PESO1, PESO2, ID_ENDERECO_ALMOXARIFADO) VALUES (91, 201, 3, 91, 92, 100, 100, 13)",
            "INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
            " CARCACA2, PESO1, PESO2, ID_ENDERECO_ALMOXARIFADO) VALUES (92, 201, 3, 93, 94, 100, 0, 13)"};
        QTest::newRow("coletivo com lugar") << (dois + QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET NUMERO_POSICOES = 3 WHERE ID_ENDERECO_ALMOXARIFADO = 13"})
                                            << 1 << 13 << "";
        QTest::newRow("coletivo cheio")
            << (dois + QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET NUMERO_POSICOES = 2 WHERE ID_ENDERECO_ALMOXARIFADO = 13"})
            << 1 << 13
            << "Operação não permitida! O Endereço (C2-TRILHO 01) é do tipo Coletivo com Capacidade para 2 Peças, e já "
               "existem 2 Peças endereçadas!";
        QTest::newRow("baixadas e antigas não contam")
            << (dois + QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET NUMERO_POSICOES = 1 WHERE ID_ENDERECO_ALMOXARIFADO = 13",
                                   "UPDATE DRAVO_PEC.CARCACA_PESAGEM SET DATA_BAIXA = SYSDATE WHERE ID_CARCACA_PESAGEM = 91",
                                   "UPDATE DRAVO_PEC.LOTE_ABATE SET DATA = TRUNC(SYSDATE) - 31 WHERE ID_LOTE_ABATE = 201"})
            << 1 << 13 << "";
        QTest::newRow("único ocupado")
            << (dois + QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET TIPO_ENDERECO = 'U' WHERE ID_ENDERECO_ALMOXARIFADO = 13"})
            << 1 << 13 << "Operação não permitida! O Endereço (C2-TRILHO 01) é do tipo Único e já existe uma Carcaça endereçada!";
        QTest::newRow("único alocado")
            << QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET TIPO_ENDERECO = 'U', ALOCADO = 1 WHERE ID_ENDERECO_ALMOXARIFADO = 13"}
            << 1 << 13 << "Operação não permitida! Endereço informado já alocado!";
        QTest::newRow("paletes")
            << QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET MODO_ARMAZENAGEM = 'P' WHERE ID_ENDERECO_ALMOXARIFADO = 11"}
            << 1 << 11 << "Não é permitido endereçar Peças em Endereços configurados para Armazenar Pallets! Por favor, verifique!";
        QTest::newRow("câmara de paletes") << QStringList{} << 1 << 14
                                           << "O Endereçamento só pode ser Tipo de Câmara \"Carcaça\" ou \"Carcaça Sequestro\"! "
                                              "Por favor, verifique!";
        QTest::newRow("bloqueado")
            << QStringList{"INSERT INTO DRAVO_MAT.MOTIVO_BLOQUEIO_ENDERECO (ID_MOTIVO_BLOQUEIO_ENDERECO, DESCRICAO) VALUES (1, 'LIMPEZA')",
                           "INSERT INTO DRAVO_MAT.HISTORICO_BLOQUEIO_ENDERECO (ID_HISTORICO_BLOQUEIO_ENDERECO, ID_ENDERECO_ALMOXARIFADO, "
                           " ID_MOTIVO_BLOQUEIO_ENDERECO, TIPO, DATA) VALUES (1, 11, 1, 'B', SYSDATE)",
                           "UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET SITUACAO = 'B' WHERE ID_ENDERECO_ALMOXARIFADO = 11"}
            << 1 << 11 << "Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: \"LIMPEZA\" !";
        QTest::newRow("inativo") << QStringList{"UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET ATIVO = 0 WHERE ID_ENDERECO_ALMOXARIFADO = 11"}
                                 << 1 << 11 << "Operação não permitida! Endereço não encontrado ou não disponível!";
        QTest::newRow("espécie sem produto")
            << QStringList{"UPDATE DRAVO_PEC.ESPECIE_GADO SET SEQUENCIAL_PRODUTO = NULL WHERE ID_ESPECIE_GADO = 1"} << 1 << 11
            << "Produto não parametrizado na Espécie de Gado 1 - BOI! Por favor, verifique!";
        // Address 12 does not mix products: a cow's carcass is there; an ox is refused, a cow not.
        const QStringList vaca{"INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                               " CARCACA2, PESO1, PESO2, ID_ENDERECO_ALMOXARIFADO) VALUES (93, 103, 2, 95, 96, 100, 100, 12)"};
        QTest::newRow("mistura recusada") << vaca << 1 << 12
                                          << "Já existem 1 Peças do Produto 9102 - CARCACA BOVINA FEMEA  endereçadas neste "
                                             "endereço, e não é permitido misturar Produtos! Por favor, verifique!";
        QTest::newRow("mesmo produto") << vaca << 2 << 12 << "";
    }
    void enderecoCarcaca()
    {
        QFETCH(QStringList, preparo);
        QFETCH(int, especie);
        QFETCH(int, endereco);
        QFETCH(QString, erro);
        for (const QString &s : preparo)
            tdb->exec(s);
        abre(101);
        QString recebido;
        try {
            QVERIFY(form->ValidarEnderecoCarcaca(especie, endereco));
        } catch (const std::exception &e) {
            recebido = QString::fromUtf8(e.what());
        }
        QCOMPARE(recebido, erro);
    }

    // The address set-up of the demo (stock at slaughter, address chosen at weighing): the
    // address is shown and preselected, band 2 follows band 1, and a saved carcass is stored
    // at the address and counted in its chamber.
    void enderecoNaPesagem()
    {
        abre(101);
        QVERIFY(form->DBLookupComboBoxEndereco->isVisible());
        QCOMPARE(form->DBLookupComboBoxEndereco->currentData().toInt(), 11);
        QVERIFY(form->GroupBox1->isVisible());
        form->DBLookupComboBox3->setCurrentIndex(form->DBLookupComboBox3->findData(2));
        form->AplicarMesmaClassificacao();
        QCOMPARE(form->cmbQualidadeB->currentData().toInt(), 2);
        const double antes = form->RestanteCamara();
        pesa(130, 128);
        QVERIFY2(!mensagens().contains(u"Problemas"), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar("SELECT ID_ENDERECO_ALMOXARIFADO FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toInt(), 11);
        QCOMPARE(form->RestanteCamara(), antes - 1);
    }

    // ---- Totals

    void totais_data()
    {
        QTest::addColumn<int>("cabecas");
        QTest::addColumn<int>("graxaria");
        QTest::addColumn<QString>("pesagem"); // "U" single weighing
        QTest::addColumn<Carcacas>("carcacas");
        QTest::addColumn<double>("pesadas");
        QTest::addColumn<double>("restantes");
        using C = Carcacas;
        QTest::newRow("quatro e meia de dez") << 10 << 0 << "B"
                                              << C{{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 0}} << 4.5 << 5.5;
        QTest::newRow("pesagem única e graxaria") << 3 << 1 << "U" << C{{200, 0}, {210, 0}} << 2.0 << 0.0;
        QTest::newRow("lote sem carcaças") << 4 << 1 << "B" << C{} << 0.0 << 3.0;
    }
    void totais()
    {
        QFETCH(int, cabecas);
        QFETCH(int, graxaria);
        QFETCH(QString, pesagem);
        QFETCH(Carcacas, carcacas);
        QFETCH(double, pesadas);
        QFETCH(double, restantes);
        tdb->exec("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = :q WHERE ID_LOTE_ABATE = 101", {{"Q", cabecas}});
        tdb->exec("UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = :g WHERE ID_LOTE_ABATE = 101", {{"G", graxaria}});
        tdb->exec("UPDATE DRAVO_PEC.ESPECIE_GADO SET PESAGEM = :p WHERE ID_ESPECIE_GADO = 1", {{"P", pesagem}});
        int n = 0;
        for (const auto &[p1, p2] : carcacas) {
            ++n;
            tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                      " CARCACA2, PESO1, PESO2, ID_TIPIFICACAO_GADO, ID_CLASSIFICACAO_PESAGEM) "
                      "VALUES (:id, 101, 1, :c1, :c2, :p1, :p2, 1, 1)",
                      {{"ID", 500 + n}, {"C1", 2 * n - 1}, {"C2", 2 * n}, {"P1", p1}, {"P2", p2}});
        }
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        QVERIFY(lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101}));
        form = std::make_unique<TF_PesagemAbateDetalhe>(lista.get());
        form->show();
        form->AtualizaGrids();
        QCOMPARE(estado(*form).Q_Total->recordCount(), 1);
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral("Pesadas")).asFloat(), pesadas);
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral("Restantes")).asFloat(), restantes);
        QCOMPARE(form->RestantesLote(), restantes);
        QVERIFY(form->LabelResumoLote->text().contains(QStringLiteral("Restantes: ") + QString::number(restantes)));
    }

    // A sequence of saves: the head counters advance on screen at each band 1 and the refresh
    // gives the database's figures; the grids match the stored carcasses.
    void totaisDepoisDeGravacoes()
    {
        abre(101);
        pesa(130, 128);
        pesa(210, 205);
        campo("Peso").setAsFloat(150);
        AcessoTestePesagem::pesoLido(*form, 1);
        form->GravarPesoBanda1();
        // Band 1 of the third carcass: advanced locally to 2.5.
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral("Pesadas")).asFloat(), 2.5);
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral("Restantes")).asFloat(), 1.5);
        form->AtualizaGrids();
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral("Pesadas")).asFloat(), 2.5);
        QCOMPARE(estado(*form).Q_Total->fieldByName(QStringLiteral(" Total Peso")).asFloat(),
                 tdb->scalar("SELECT SUM(PESO1 + PESO2) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toDouble());
        // The day on line 1: the complete carcasses of the other lots of the line, and these.
        QCOMPARE(estado(*form).Q_TotalDia->fieldByName(QStringLiteral("PESADAS")).asFloat(),
                 2.5 + tdb->scalar("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE IN (102, 103, 104, 105)").toDouble());
        // The weight-class grid: two complete carcasses (the third has band 1 only).
        double cabecas = 0, total = 0;
        for (int r = 0; r < estado(*form).Q_Classificacao->recordCount(); ++r) {
            cabecas += estado(*form).Q_Classificacao->rowValue(r, estado(*form).Q_Classificacao->fieldByName(QStringLiteral("Cabeças")).index()).toDouble();
            total += estado(*form).Q_Classificacao->rowValue(r, estado(*form).Q_Classificacao->fieldByName(QStringLiteral("Total")).index()).toDouble();
        }
        QCOMPARE(cabecas, 2.0);
        QCOMPARE(total, 130.0 + 128 + 210 + 205);
        QVERIFY(form->LabelResumoLote->text().contains(QStringLiteral("Pesadas: 2.5")));
    }

    // Band disqualification: a carcass with destinations A and B counts half under each.
    void tipificacaoPorBanda()
    {
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1");
        tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                  " CARCACA2, PESO1, PESO2, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B) VALUES (501, 101, 1, 1, 2, 100, 90, 1, 2)");
        abre(101);
        form->AtualizaGrids();
        QStringList linhas;
        for (int r = 0; r < estado(*form).Q_Tipificacao->recordCount(); ++r)
            linhas << QStringLiteral("%1 %2").arg(estado(*form).Q_Tipificacao->rowValue(r, 0).toString())
                          .arg(estado(*form).Q_Tipificacao->rowValue(r, 1).toDouble());
        QCOMPARE(linhas, (QStringList{QStringLiteral("EXPORTACAO 0.5"), QStringLiteral("MERCADO INTERNO 0.5")}));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kClassificador)) {
        QCoreApplication app(argc, argv);
        return classificador();
    }
    QApplication app(argc, argv);
    TstSequencia t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sequencia.moc"
