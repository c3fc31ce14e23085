// GRF upload: the packages of the station's layouts are marked, the files of the marked
// packages go to the chosen port one by one, each file sent is logged, a failed file never
// stops the others and a second send resends only what was not sent.
#include "framework/ModalHelper.h"
#include "FixtureEtiqueta.h"
#include "labels/U_ImpressaoEtiquetaInternaGRF.h"
#include "labels/U_PortaImpressao.h"
#include "platform/db/Query.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstGrf : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    QList<qint64> marcados(db::Query &q)
    {
        QList<qint64> ids;
        for (q.first(); !q.eof(); q.next())
            if (q.fieldByName(u"SELECIONADO"_s).asInteger() == 1)
                ids << q.fieldByName(u"ID_PACOTE_GRF"_s).asInteger();
        return ids;
    }
    int registros()
    {
        return fx->tdb->scalar(u"SELECT COUNT(*) FROM DRAVO_PCP.ARQUIVOS_GRF_IMPRESSAO"_s).toInt();
    }
    // "&Arquivos" on the package dialog, then "&Enviar" on the send dialog.
    QStringList envia(TF_ImpressaoEtiquetaInternaGRF &pacotes)
    {
        QStringList memo;
        quandoModal([&](QWidget *w) {
            if (auto *envio = qobject_cast<TF_ImpressaoEtiquetaInternaGRF_Enviar *>(w)) {
                envio->btnConfirmar->click();
                memo << envio->Memo->toPlainText();
            }
        });
        pacotes.btnConfirmar->click();
        return memo;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureEtiqueta>();
        for (const QString &s : {
                 u"INSERT INTO DRAVO_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (51, 'LOGOS')"_s,
                 u"INSERT INTO DRAVO_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (52, 'SELOS')"_s,
                 u"INSERT INTO DRAVO_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (53, 'FONTES')"_s,
                 u"INSERT INTO DRAVO_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (54, 'OUTROS')"_s,
                 u"INSERT INTO DRAVO_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES (511, 51, 'logo.grf', '~DGLOGO,4,1,FF00')"_s,
                 u"INSERT INTO DRAVO_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES (521, 52, 'sif.grf', '~DGSIF,2,1,0F')"_s,
                 u"INSERT INTO DRAVO_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES (541, 54, 'x.grf', 'X')"_s,
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (10, 'CARCACA')"_s,
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (11, 'CLASSIFICACAO')"_s,
                 // package 2 linked by both layouts, package 3 after it
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (10, 51)"_s,
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (10, 52)"_s,
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (11, 52)"_s,
                 u"INSERT INTO DRAVO_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (11, 53)"_s,
                 u"INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 10)"_s,
                 u"INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 11)"_s})
            fx->tdb->exec(s);
    }
    void cleanup() { fx.reset(); }

    void marcacaoESelecao()
    {
        TF_ImpressaoEtiquetaInternaGRF f;
        F_ImpressaoEtiquetaInternaGRF = &f;
        f.show();
        QCOMPARE(marcados(*f.Q_Grf), (QList<qint64>{51, 52, 53}));
        QCOMPARE(f.Q_Layout->recordCount(), 2);
        f.InverterSelecao();
        QCOMPARE(marcados(*f.Q_Grf), (QList<qint64>{1, 54}));
        f.MarcarTodos(1);
        QCOMPARE(marcados(*f.Q_Grf).size(), 5); // the demo's package too
        f.b_DesmarcarTodos->click();
        QCOMPARE(marcados(*f.Q_Grf), QList<qint64>());
        QCOMPARE(fx->tdb->scalar(u"SELECT COUNT(*) FROM DRAVO_PCP.PACOTE_GRF"_s).toInt(), 5); // nothing written back
    }

    // Files go out one by one, unchanged, each one logged; a file that could not be sent keeps
    // its mark, the sent lose theirs, so a second send resends only what is left.
    void envioEReenvio()
    {
        GravaPortaImpressao(u"LPT3"_s); // a port that cannot be opened
        TF_ImpressaoEtiquetaInternaGRF f;
        F_ImpressaoEtiquetaInternaGRF = &f;
        f.show();
        QCOMPARE(envia(f).value(0), u"FALHA: Acesso Negado. Arquivo logo.grf\nFALHA: Acesso Negado. Arquivo sif.grf"_s);
        QCOMPARE(registros(), 0);
        QVERIFY(fx->mensagens().contains(u"Procedimento de Envio concluído com falhas, verifique e tente novamente!"_s));

        GravaPortaImpressao(u"LPT1"_s);
        db::Query &itens = *f.Q_GrfItem;
        auto marca = [&itens](int linha, int valor) {
            itens.setRecNo(linha);
            itens.edit();
            itens.fieldByName(u"SELECIONADO"_s).setValue(valor);
            itens.post();
        };
        QStringList memo;
        quandoModal([&](QWidget *w) {
            auto *envio = qobject_cast<TF_ImpressaoEtiquetaInternaGRF_Enviar *>(w);
            marca(2, 0);
            envio->btnConfirmar->click();
            memo << envio->Memo->toPlainText();
            marca(2, 1);
            envio->btnConfirmar->click();
            memo << envio->Memo->toPlainText();
        });
        f.btnConfirmar->click();
        QCOMPARE(memo, (QStringList{u"SUCESSO: Arquivo logo.grf OK!"_s, u"SUCESSO: Arquivo sif.grf OK!"_s}));
        QCOMPARE(fx->porta(u"lpt1.prn"_s), QByteArray("~DGSIF,2,1,0F")); // the file as stored, no line end
        QCOMPARE(registros(), 2);
        QCOMPARE(fx->tdb->scalar(u"SELECT NOME_ARQUIVO || '|' || DESCRICAO_PACOTE || '|' || USUARIO_IMPRESSAO || '|' || "
                                 "ESTACAO_TRABALHO || '|' || PORTA_IMPRESSAO FROM DRAVO_PCP.ARQUIVOS_GRF_IMPRESSAO "
                                 "WHERE ID_ARQUIVOS_GRF = 521"_s)
                     .toString(),
                 u"sif.grf|SELOS|OPERADOR|ESTACAO-TESTE|LPT1"_s);
        QVERIFY(fx->mensagens().contains(u"Procedimento de Envio concluído!"_s));
    }

    void portaGenericRecusada()
    {
        GravaPortaImpressao(u"GENERIC"_s);
        TF_ImpressaoEtiquetaInternaGRF f;
        F_ImpressaoEtiquetaInternaGRF = &f;
        f.show();
        envia(f);
        QCOMPARE(fx->mensagens().count(u"Porta inválida! (GENERIC)"_s), 2);
        QVERIFY(fx->mensagens().contains(u"Procedimento de Envio concluído com falhas, verifique e tente novamente!"_s));
        QCOMPARE(registros(), 0);
    }

    void semPortaOuSemArquivos()
    {
        TF_ImpressaoEtiquetaInternaGRF f;
        F_ImpressaoEtiquetaInternaGRF = &f;
        f.show();
        f.btnConfirmar->click();
        QCOMPARE(fx->mensagens(), QStringList{u"A porta de impressão não foi selecionada!"_s});
        GravaPortaImpressao(u"LPT1"_s);
        f.MarcarTodos(0);
        QVERIFY(f.Q_Grf->locate(u"ID_PACOTE_GRF"_s, {53})); // a package without files
        f.Q_Grf->edit();
        f.Q_Grf->fieldByName(u"SELECIONADO"_s).setValue(1);
        f.Q_Grf->post();
        f.btnConfirmar->click();
        QCOMPARE(fx->mensagens().last(), u"É Necessário selecionar ao menos um pacote com arquivo!"_s);
    }

    // A PORT.INI that names no port (the reader's serial settings alone, a blank port line)
    // is no choice: the upload says so, opens no send dialog and sends or logs nothing.
    void portaNaoEscolhida_data()
    {
        QTest::addColumn<QByteArray>("portIni");
        QTest::addColumn<QString>("porta");
        QTest::newRow("só o leitor") << QByteArray("[ComPortLeitor]\r\nPort=COM4\r\nBaudRate=9600\r\n") << QString();
        QTest::newRow("[PORTA] em branco") << QByteArray("[PORTA]    ") << QString();
        QTest::newRow("[PORTA] sem nome") << QByteArray("[PORTA]\r\n[ComPortLeitor]\r\nPort=COM4\r\n") << QString();
        QTest::newRow("linha curta") << QByteArray("[PORT") << QString();
        QTest::newRow("porta escolhida") << QByteArray("[PORTA] LPT1") << u"LPT1"_s;
    }
    void portaNaoEscolhida()
    {
        QFETCH(QByteArray, portIni);
        QFETCH(QString, porta);
        QFile ini(fx->caminho(u"work/PORT.INI"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(portIni);
        ini.close();
        TF_ImpressaoEtiquetaInternaGRF f;
        F_ImpressaoEtiquetaInternaGRF = &f;
        f.show();
        if (porta.isEmpty()) {
            // A send dialog that opened anyway is sent and noted, so the test cannot hang on it.
            QStringList abertos;
            QTimer vigia;
            connect(&vigia, &QTimer::timeout, this, [&] {
                if (auto *envio = qobject_cast<TF_ImpressaoEtiquetaInternaGRF_Enviar *>(QApplication::activeModalWidget())) {
                    abertos << envio->sPorta;
                    envio->btnConfirmar->click();
                    envio->reject();
                }
            });
            vigia.start(10);
            f.btnConfirmar->click();
            QCOMPARE(abertos, QStringList());
            QCOMPARE(fx->mensagens(), QStringList{u"A porta de impressão não foi selecionada!"_s});
            QCOMPARE(registros(), 0);
        } else {
            const QStringList memo = envia(f);
            QCOMPARE(memo, QStringList{u"SUCESSO: Arquivo logo.grf OK!\nSUCESSO: Arquivo sif.grf OK!"_s});
            QCOMPARE(registros(), 2);
        }
    }
};

QTEST_MAIN(TstGrf)
#include "tst_grf.moc"
