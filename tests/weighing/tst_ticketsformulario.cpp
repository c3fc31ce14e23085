// The weighing form's tickets on the demo day, layout "LAYOUT_B", the ticket port a file: what
// prints at opening, at each band save and on "Imprimir Romaneio" for the user's
// IMPRIMIR_PESAGEM_CARCACA and the company's IMPRIME_ROMANEIO_FINAL.
#include "FixturePesagem.h"
#include "TravaBanco.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <thread>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

class TstTicketsFormulario : public QObject, public FixturePesagem<> {
    Q_OBJECT

    QString ticket() const
    {
        QFile f(pasta.filePath(u"ticket.prn"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    void abre(int lote)
    {
        abreLista(lote);
        mostraForm();
        form->SpeedButton1->click();
    }
    // One band saved as the automatic weighing does: the weight in, the focus out.
    void banda(int n, double w)
    {
        QLineEdit *edit = n == 1 ? form->DBEdit2 : form->DBEdit4;
        if (QApplication::focusWidget() != edit) {
            edit->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        }
        estado(*form).Q_Principal->fieldByName(n == 1 ? u"Peso"_s : u"Peso2"_s).setAsFloat(w);
        AcessoTestePesagem::pesoLido(*form, n);
        AcessoTestePesagem::logBalanca(*form, {u"quadro"_s});
        (n == 1 ? form->DBEdit4 : form->DBEdit2)->setFocus();
        QTRY_VERIFY(!estado(*form).entrada.leituraPausada());
    }

    // The ticket port marked shared in the I/O map, the lines printed as each band is saved.
    void portaCompartilhadaLinhaALinha()
    {
        QFile mapa(pasta.filePath(u"dravo-io.ini"_s));
        QVERIFY(mapa.open(QIODevice::Append));
        mapa.write("[shared]\nLPT3=1\n");
        mapa.close();
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
    }

private Q_SLOTS:
    void init()
    {
        escreveMapa(u"[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\n[folders]\nworking=%1\ntemp=%1\n"
                    "[printers]\nLPT1=file:%1/etiqueta.prn\nLPT3=file:%1/ticket.prn\nLPT2=file:%1/extrato.prn\nPRN=file:%1/romaneio.pdf\n"_s.arg(pasta.path()));
        for (const QString &f : {u"ticket.prn"_s, u"etiqueta.prn"_s, u"extrato.prn"_s, u"romaneio.pdf"_s, u"romaneio.txt"_s})
            QFile::remove(pasta.filePath(f));
        inicia(false);
        tdb->exec(u"UPDATE DRAVO.CONFIG_DRAVO SET LAYOUT_PESAGEM_CARCACA = 'LAYOUT_B'"_s);
    }
    void cleanup() { encerra(); }

    void chaves_data()
    {
        QTest::addColumn<int>("imprimir");   // IMPRIMIR_PESAGEM_CARCACA
        QTest::addColumn<int>("final");      // IMPRIME_ROMANEIO_FINAL
        QTest::addColumn<int>("lote");
        QTest::addColumn<QString>("resposta"); // to "Deseja reimprimir o romaneio?"; empty: not asked
        QTest::addColumn<QStringList>("linhas"); // in the ticket after one carcass, in order; empty: nothing
        QTest::addColumn<bool>("arquivo");       // the weights come from the scale's weight file
        const QString carcaca = u"0001   120.0"_s + QString(18, u' ') + u"0002   118.0   =  238.0  BOI"_s;
        QTest::newRow("linha a linha, lote vazio: cabeçalho e a carcaça")
            << 1 << 0 << 101 << QString() << QStringList{u"PECUARISTA : JOAO CARLOS PEREIRA"_s, carcaca} << false;
        QTest::newRow("lote pesado, sem reimpressão: as não impressas antes da nova")
            << 1 << 0 << 102 << u"não"_s
            << QStringList{u"PECUARISTA : JOAO CARLOS PEREIRA"_s, u"0001   141.5"_s, u"0003   150.2"_s, u"0005   120.0"_s}
            << false;
        QTest::newRow("reimpressão de uma cabeça na abertura")
            << 1 << 0 << 102 << u"sim"_s
            << QStringList{u"PECUARISTA : JOAO CARLOS PEREIRA"_s, u"0003   150.2"_s, u"0005   120.0"_s} << false;
        QTest::newRow("sem permissão: nada") << 0 << 0 << 101 << QString() << QStringList{} << false;
        QTest::newRow("romaneio no fim: nada durante a pesagem") << 1 << 1 << 101 << QString() << QStringList{} << false;
        QTest::newRow("arquivo de peso, linha a linha: cabeçalho e a carcaça")
            << 1 << 0 << 101 << QString() << QStringList{u"PECUARISTA : JOAO CARLOS PEREIRA"_s, carcaca} << true;
        QTest::newRow("arquivo de peso, romaneio no fim: nada durante a pesagem")
            << 1 << 1 << 101 << QString() << QStringList{} << true;
    }
    void chaves()
    {
        QFETCH(int, imprimir);
        QFETCH(int, final);
        QFETCH(int, lote);
        QFETCH(QString, resposta);
        QFETCH(QStringList, linhas);
        QFETCH(bool, arquivo);
        if (arquivo)
            tdb->exec(u"UPDATE DRAVO.CONFIG_DRAVO SET ARQUIVO_BALANCA = :A"_s, {{u"A"_s, pasta.filePath(u"peso.txt"_s)}});
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = :I"_s, {{u"I"_s, imprimir}});
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = :F"_s, {{u"F"_s, final}});
        // Lot 101's classified records come first in the slaughter sequence and would take the
        // station there: in lot 102 the catch-up is weighed with the lot's own records only, its
        // last one classified too so that the station does not wait for the classification.
        if (lote == 102) {
            tdb->exec(u"DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101"_s);
            tdb->exec(u"UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 9 / 24, "
                      "SEQUENCIA_CLASSIFICACAO = 8 WHERE ID_REGISTRO_ABATE = 1204"_s);
        }
        if (resposta == u"sim"_s)
            dialogos->answer(ui::Button::Yes).answerInput(u"1"_s);
        else if (!resposta.isEmpty())
            dialogos->answer(ui::Button::No);
        abre(lote);
        QCOMPARE(dialogos->requests().isEmpty() ? QString() : dialogos->requests().first().text,
                 resposta.isEmpty() ? QString() : u"Deseja reimprimir o romaneio?"_s);
        banda(1, 120);
        banda(2, 118);
        const QString t = ticket();
        int de = 0;
        for (const QString &l : linhas) {
            const int i = int(t.indexOf(l, de));
            QVERIFY2(i >= 0, qPrintable(u"falta: "_s + l + u"\n"_s + t));
            de = i + l.size();
        }
        if (linhas.isEmpty())
            QVERIFY2(t.isEmpty(), qPrintable(t));
        // The catch-up marked what it printed.
        if (lote == 102 && imprimir == 1 && final == 0)
            QCOMPARE(tdb->scalar(u"SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 102 AND IMPRESSO = 0"_s).toInt(), 0);
        QCOMPARE(estado(*form).Ticket.reimpressao, 0);
    }

    // The ticket port fails for a while and comes back: what did not reach the paper prints at
    // the next band, in order, and every carcass and the header end up on the paper once, each
    // carcass on one whole line, all of them marked printed.
    void portaQueFalhaEVolta_data()
    {
        // The port at the header and at each band of three carcasses (1: works, 0: fails).
        QTest::addColumn<QString>("porta");
        QTest::newRow("sempre funciona") << u"1 11 11 11"_s;
        QTest::newRow("cabeçalho e primeiras carcaças falham") << u"0 00 00 11"_s;
        QTest::newRow("volta na banda 2") << u"0 00 01 11"_s;
        QTest::newRow("só a banda 2 falha: a linha termina depois") << u"1 10 11 11"_s;
        QTest::newRow("só a banda 1 falha: a linha inteira na banda 2") << u"1 01 11 11"_s;
        QTest::newRow("falha de novo na retomada") << u"1 10 01 11"_s;
    }
    void portaQueFalhaEVolta()
    {
        QFETCH(QString, porta);
        porta.remove(u' ');
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        // A folder where the port's file is: the port cannot be written (the paper so far is
        // put aside meanwhile).
        const QString arquivo = pasta.filePath(u"ticket.prn"_s), papel = arquivo + u".papel"_s;
        auto estado = [&](int passo) {
            const bool falha = QFileInfo(arquivo).isDir();
            if (porta.at(passo) == u'0' && !falha) {
                QVERIFY(!QFile::exists(arquivo) || QFile::rename(arquivo, papel));
                QVERIFY(QDir().mkdir(arquivo));
            } else if (porta.at(passo) == u'1' && falha) {
                QVERIFY(QDir().rmdir(arquivo));
                QVERIFY(!QFile::exists(papel) || QFile::rename(papel, arquivo));
            }
        };
        estado(0);
        abre(101);
        const double pesos[3][2] = {{120, 118}, {121, 119}, {122, 120}};
        for (int c = 0; c < 3; ++c) {
            for (int b = 0; b < 2; ++b) {
                estado(1 + 2 * c + b);
                banda(b + 1, pesos[c][b]);
            }
        }
        if (porta.contains(u'0'))
            QVERIFY2(dialogos->last().text.contains(u"Não foi possível imprimir"_s), qPrintable(dialogos->last().text));
        const QString t = ticket();
        QCOMPARE(int(t.count(u"PECUARISTA : JOAO CARLOS PEREIRA"_s)), 1);
        QVERIFY2(t.startsWith(u"\r\nPECUARISTA"_s), qPrintable(t));
        int de = 0;
        for (int c = 0; c < 3; ++c) {
            auto n = [](int x) { return QString::number(x).rightJustified(4, u'0'); };
            const QString linha = n(2 * c + 1) + u"   "_s + QString::number(pesos[c][0], 'f', 1) + QString(18, u' ') +
                                  n(2 * c + 2) + u"   "_s + QString::number(pesos[c][1], 'f', 1) + u"   =  "_s +
                                  QString::number(pesos[c][0] + pesos[c][1], 'f', 1) + u"  BOI"_s;
            QCOMPARE(int(t.count(n(2 * c + 1))), 1);
            QCOMPARE(int(t.count(n(2 * c + 2))), 1);
            const int i = int(t.indexOf(linha, de));
            QVERIFY2(i >= 0, qPrintable(u"falta: "_s + linha + u"\n"_s + t));
            de = i + linha.size();
        }
        QCOMPARE(tdb->scalar(u"SELECT COUNT(*) || '/' || SUM(IMPRESSO) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"_s)
                     .toString(),
                 u"3/3"_s);
    }

    // The last carcass's band 2 does not reach the paper: the lot's totals print only after its
    // line; while the port still refuses it the totals wait and the operator is told, and the
    // weighing closed and opened again totals the lot (the half left on paper stays alone on
    // its row, the whole line follows once).
    void totaisDepoisDasLinhas()
    {
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        const QString arquivo = pasta.filePath(u"ticket.prn"_s), papel = arquivo + u".papel"_s;
        abre(101);
        banda(1, 120);
        banda(2, 118);
        banda(1, 121);
        // The port is a folder now: nothing can be written (the paper so far put aside).
        QVERIFY(QFile::rename(arquivo, papel));
        QVERIFY(QDir().mkdir(arquivo));
        banda(2, 119);
        QVERIFY2(dialogos->last().text.contains(u"Não foi possível imprimir"_s), qPrintable(dialogos->last().text));
        dialogos->clear();
        dialogos->answer(ui::Button::Yes); // "Deseja Totalizar o Lote?"
        form->close();
        QCOMPARE(dialogos->count(), 2);
        QVERIFY2(dialogos->last().text.contains(u"a totalização do lote não foi impressa"_s), qPrintable(dialogos->last().text));
        QVERIFY(QDir().rmdir(arquivo));
        QVERIFY(QFile::rename(papel, arquivo));
        QVERIFY(!ticket().contains(u"TOTALIZACAO"_s));
        dialogos->clear();
        dialogos->answer(ui::Button::No).answer(ui::Button::Yes); // no reprint; totals at the close
        abre(101);
        form->close();
        QCOMPARE(dialogos->count(), 2);
        const QString t = ticket();
        const QString linha = u"0003   121.0"_s + QString(18, u' ') + u"0004   119.0   =  240.0  BOI"_s;
        QCOMPARE(int(t.count(linha)), 1);
        const int i = int(t.indexOf(linha)), total = int(t.indexOf(u"TOTALIZACAO DE LOTE"_s));
        QVERIFY2(i >= 0 && total > i, qPrintable(t));
        QVERIFY2(t.contains(u"0003   121.0"_s + QString(18, u' ') + u"\r\n"_s), qPrintable(t)); // the half, alone
        QCOMPARE(tdb->scalar(u"SELECT COUNT(*) || '/' || SUM(IMPRESSO) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"_s)
                     .toString(),
                 u"2/2"_s);
    }

    // A lot totalled at the close is not totalled again each time weighing opens on it and
    // closes (a station started on a finished lot and moving on).
    void totaisUmaVezPorLote()
    {
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        abre(101);
        banda(1, 120);
        banda(2, 118);
        dialogos->answer(ui::Button::Yes); // "Deseja Totalizar o Lote?"
        form->close();
        for (int i = 0; i < 2; ++i) {
            dialogos->answer(ui::Button::No).answer(ui::Button::Yes); // no reprint; "Deseja Totalizar o Lote?"
            abre(101);
            form->close();
        }
        QCOMPARE(int(ticket().count(u"TOTALIZACAO DE LOTE"_s)), 1);
    }

    // A printed line's mark still waits (the database was busy) when the form closes: the close
    // stores it, waiting longer than a write does; when the database stays held the operator is
    // told and may go. Another connection holds the write lock from before the close until the
    // form's connection waits for it ("depois de esperar") or until the form has gone ("preso").
    void marcasNaSaida_data()
    {
        QTest::addColumn<bool>("preso");
        QTest::newRow("depois de esperar") << false;
        QTest::newRow("preso") << true;
    }
    void marcasNaSaida()
    {
        QFETCH(bool, preso);
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        abre(101);
        banda(1, 120);
        banda(2, 118);
        // As when the busy database refused the line's mark.
        const double id = tdb->scalar(u"SELECT MAX(ID_CARCACA_PESAGEM) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"_s).toDouble();
        tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET IMPRESSO = 0 WHERE ID_CARCACA_PESAGEM = :ID"_s, {{u"ID"_s, id}});
        const_cast<TTicketPesagem &>(estado(*form).Ticket).marcasPendentes.append({101, id});
        std::atomic<bool> esperou{false}, fechou{false};
        sqlite3 *h = *static_cast<sqlite3 *const *>(tdb->connection().driver()->handle().constData());
        sqlite3_busy_handler(
            h,
            [](void *sinal, int vezes) {
                *static_cast<std::atomic<bool> *>(sinal) = true;
                QThread::msleep(5);
                return vezes < 400 ? 1 : 0;
            },
            &esperou);
        auto volta = qScopeGuard([h] { sqlite3_busy_timeout(h, 2000); });
        TravaBanco trava(tdb->path(), u"trava-saida"_s, {}, {}, [&] { return preso ? fechou.load() : esperou.load(); });
        QTRY_VERIFY(trava.travado());
        dialogos->clear();
        dialogos->answer(ui::Button::No).answer(ui::Button::No); // "Deseja Totalizar o Lote?"; "Deseja tentar novamente?"
        form->close();
        fechou = true;
        trava.solta();
        QCOMPARE(tdb->scalar(u"SELECT IMPRESSO FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"_s, {{u"ID"_s, id}}).toInt(),
                 preso ? 0 : 1);
        QCOMPARE(dialogos->count(), preso ? 2 : 1);
        if (preso)
            QVERIFY2(dialogos->last().text.contains(u"ainda não gravou as marcas"_s), qPrintable(dialogos->last().text));
    }

    // A ticket port marked shared in the I/O map: nothing after band 1, the whole line after
    // band 2, its row ended.
    void portaCompartilhada()
    {
        portaCompartilhadaLinhaALinha();
        abre(101);
        banda(1, 120);
        QVERIFY2(!ticket().contains(u"0001"_s), qPrintable(ticket()));
        banda(2, 118);
        const QString linha = u"\r\n0001   120.0"_s + QString(18, u' ') + u"0002   118.0   =  238.0  BOI"_s;
        QVERIFY2(ticket().count(linha) == 1 && ticket().endsWith(u"\r\n"_s), qPrintable(ticket()));
    }

    // A shared ticket port and a species weighed in one piece: band 1 prints the whole line and
    // marks it; the record's own update after the save does not write the mark back, so the next
    // carcass's catch-up does not print the first again.
    void portaCompartilhadaPecaUnica()
    {
        portaCompartilhadaLinhaALinha();
        tdb->exec(u"UPDATE DRAVO_PEC.ESPECIE_GADO SET PESAGEM = 'U'"_s);
        abre(101);
        banda(1, 120);
        banda(1, 121);
        banda(1, 122);
        const QString t = ticket();
        for (const char *peso : {"120.0", "121.0", "122.0"})
            QVERIFY2(t.count(QString::fromLatin1(peso)) == 1, qPrintable(t));
        QVERIFY2(!t.contains(u"0004"_s), qPrintable(t));
        QCOMPARE(tdb->scalar(u"SELECT COUNT(*) || '/' || SUM(IMPRESSO) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"_s)
                     .toString(),
                 u"3/3"_s);
    }

    // Another station still weighs a carcass of the lot (its band 2 missing) or holds its line
    // unprinted: the totals wait, the operator reads which carcass and which station, and once
    // the other station is done the totals print with that carcass's whole weight.
    void totaisEsperamOutraEstacao_data()
    {
        QTest::addColumn<double>("peso2"); // the other station's carcass, as this one finds it
        QTest::addColumn<QString>("motivo");
        QTest::newRow("banda 2 por pesar") << 0.0 << u"A carcaça 0011 deste lote ainda está sendo pesada na estação PESAGEM-B"_s;
        QTest::newRow("linha por imprimir") << 128.0 << u"A carcaça 0011 deste lote ainda está sendo impressa na estação PESAGEM-B"_s;
    }
    void totaisEsperamOutraEstacao()
    {
        QFETCH(double, peso2);
        QFETCH(QString, motivo);
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        abre(101);
        banda(1, 120);
        banda(2, 118);
        tdb->exec(u"INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                  "CARCACA2, PESO1, PESO2, NOME_TERMINAL, IMPRESSO, ESTACAO_IMPRESSAO, VALIDADE_IMPRESSAO) "
                  "VALUES (900, 101, 1, 11, 12, 130, :P2, 'PESAGEM-B', 0, 'PESAGEM-B', SYSDATE + 1 / 24)"_s,
                  {{u"P2"_s, peso2}});
        dialogos->clear();
        dialogos->answer(ui::Button::Yes); // "Deseja Totalizar o Lote?"
        form->close();
        QCOMPARE(dialogos->count(), 2);
        QVERIFY2(dialogos->last().text.startsWith(motivo), qPrintable(dialogos->last().text));
        QVERIFY(!ticket().contains(u"TOTALIZACAO"_s));
        // The other station's band 2 and line.
        tdb->exec(u"UPDATE DRAVO_PEC.CARCACA_PESAGEM SET PESO2 = 128, IMPRESSO = 1 WHERE ID_CARCACA_PESAGEM = 900"_s);
        dialogos->clear();
        dialogos->answer(ui::Button::No).answer(ui::Button::Yes); // no reprint; totals at the close
        abre(101);
        form->close();
        const QString t = ticket();
        QCOMPARE(int(t.count(u"TOTALIZACAO DE LOTE"_s)), 1);
        QVERIFY2(t.contains(u"QUANT. DE ANIMAIS :   00002   TOTAL :     496.0"_s), qPrintable(t));
        // Its line is the other station's paper's, not this one's.
        QVERIFY(!t.contains(u"0011"_s));
    }

    // With the romaneio at the end, "Imprimir Romaneio" prints the lot with its totals, and the
    // carcass query is its own again afterwards.
    void romaneioNoFim()
    {
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 1"_s);
        abre(102);
        const QStringList sql = estado(*form).Q_Principal->sql();
        form->SpeedButton11->click();
        const QString t = ticket();
        QVERIFY2(t.startsWith(u"\r\nPECUARISTA : JOAO CARLOS PEREIRA"_s), qPrintable(t));
        QVERIFY(t.contains(u"0001   141.5"_s) && t.contains(u"0003   150.2"_s));
        QVERIFY(t.contains(u"TOTALIZACAO DE LOTE"_s));
        QVERIFY(t.contains(u"Total Pecas: 00004"_s));
        QCOMPARE(estado(*form).Q_Principal->sql(), sql);
        QVERIFY(estado(*form).Q_Principal->state() == db::DataSetState::Insert);
        QCOMPARE(estado(*form).Ticket.reimpressao, 0);
        // The new carcass follows the lot's last numbers again.
        QCOMPARE(estado(*form).Q_Principal->fieldByName(u"Número Carcaça1"_s).asFloat(), 5.0);
    }

    // The reprint asks how many of the last heads to print in the head-count dialog, which keeps
    // the number however it is left: a Cancel after typing still prints them.
    void reimpressaoQuantidade_data()
    {
        QTest::addColumn<int>("botao");
        QTest::addColumn<QString>("valor"); // typed; empty: nothing typed
        QTest::addColumn<QStringList>("impressas");
        QTest::addColumn<QStringList>("ausentes");
        const QString c1 = u"0001   141.5"_s, c3 = u"0003   150.2"_s;
        QTest::newRow("Sair com 1") << int(ui::Button::OK) << u"1"_s << QStringList{c3} << QStringList{c1};
        QTest::newRow("fechada com 2 digitado") << int(ui::Button::Cancel) << u"2"_s << QStringList{c1, c3} << QStringList{};
        QTest::newRow("fechada sem digitar: nada") << int(ui::Button::Cancel) << QString() << QStringList{} << QStringList{c1, c3};
    }
    void reimpressaoQuantidade()
    {
        QFETCH(int, botao);
        QFETCH(QString, valor);
        QFETCH(QStringList, impressas);
        QFETCH(QStringList, ausentes);
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        dialogos->answer(ui::Button::No);
        abre(102);
        QFile::remove(pasta.filePath(u"ticket.prn"_s));
        dialogos->clear();
        ui::Answer a;
        a.button = ui::Button(botao);
        if (!valor.isEmpty())
            a.value = valor;
        dialogos->answer(a);
        form->SpeedButton11->click();
        QCOMPARE(dialogos->count(), 1);
        QCOMPARE(dialogos->last().caption, u"Informe a Quantidade de Cabeças"_s);
        QCOMPARE(estado(*form).qde_cabeca, valor.isEmpty() ? 0.0 : valor.toDouble());
        QCOMPARE(estado(*form).conta_cabeca, valor.isEmpty() ? 0 : valor.toInt());
        const QString t = ticket();
        for (const QString &l : impressas)
            QVERIFY2(t.contains(l), qPrintable(l + u"\n"_s + t));
        for (const QString &l : ausentes)
            QVERIFY2(!t.contains(l), qPrintable(l + u"\n"_s + t));
        QCOMPARE(estado(*form).Ticket.reimpressao, 0);
    }

    // A reprint between the two bands of a carcass ("Imprimir Romaneio", or "Sim" to the
    // reprint when the weighing opens again) leaves the carcass on band 2: the next weight is
    // its band 2, not band 1 of a new carcass.
    void reimpressaoEntreAsBandas_data()
    {
        QTest::addColumn<bool>("naAbertura");
        QTest::newRow("Imprimir Romaneio") << false;
        QTest::newRow("reimpressão na abertura") << true;
    }
    void reimpressaoEntreAsBandas()
    {
        QFETCH(bool, naAbertura);
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0"_s);
        tdb->exec(u"DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 9 / 24, "
                  "SEQUENCIA_CLASSIFICACAO = 8 WHERE ID_REGISTRO_ABATE = 1204"_s);
        dialogos->answer(ui::Button::No);
        abre(102);
        banda(1, 120);
        const double meia = estado(*form).Q_Principal->fieldByName(u"ID_CARCACA_PESAGEM"_s).asFloat();
        QVERIFY(meia > 0);
        dialogos->clear();
        if (naAbertura) {
            form.reset();
            mostraForm();
            dialogos->answer(ui::Button::Yes).answerInput(u"1"_s);
            form->SpeedButton1->click();
            QCOMPARE(dialogos->requests().value(0).text, u"Deseja reimprimir o romaneio?"_s);
        } else {
            dialogos->answerInput(u"1"_s);
            form->SpeedButton11->click();
        }
        QVERIFY2(ticket().contains(u"0005   120.0"_s), qPrintable(ticket()));
        db::DataSet &ds = *estado(*form).Q_Principal;
        QCOMPARE(ds.state(), db::DataSetState::Edit);
        QCOMPARE(ds.fieldByName(u"ID_CARCACA_PESAGEM"_s).asFloat(), meia);
        QVERIFY(estado(*form).leu_peso1);
        banda(2, 118);
        QCOMPARE(tdb->scalar(u"SELECT COUNT(*) || ' ' || MIN(CARCACA1) || ':' || MIN(PESO1) || '/' || MIN(NVL(PESO2, 0)) "
                             "FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 102 AND CARCACA1 > 4"_s)
                     .toString(),
                 u"1 5:120/118"_s);
    }

    // A reprint whose port fails still gives the carcass query back, and says why.
    void reimpressaoComPortaQueFalha()
    {
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1"_s);
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 1, PORTA_IMPRESSAO_ROMANEIO_ABATE = '/sem/pasta/t.prn'"_s);
        abre(102);
        const QStringList sql = estado(*form).Q_Principal->sql();
        form->SpeedButton11->click();
        QCOMPARE(estado(*form).Q_Principal->sql(), sql);
        QVERIFY(estado(*form).Q_Principal->state() == db::DataSetState::Insert);
        QCOMPARE(estado(*form).Ticket.reimpressao, 0);
        QVERIFY(dialogos->last().text.contains(u"/sem/pasta/t.prn"_s));
    }
    // "Imprimir Romaneio" by layout: the graphic romaneio, the lot romaneio as the operator's
    // text file (only for a printing user), the slaughter extract; the romaneio thread hands
    // the same action to the form.
    void romaneioPorLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("imprimir");
        QTest::addColumn<bool>("thread");
        QTest::addColumn<QString>("arquivo"); // what appears in the folder; empty: nothing
        QTest::newRow("A: PDF") << u"LAYOUT_A"_s << 1 << false << u"romaneio.pdf"_s;
        QTest::newRow("J: texto do operador") << u"LAYOUT_J"_s << 1 << false << u"romaneio.txt"_s;
        QTest::newRow("J sem permissão: nada") << u"LAYOUT_J"_s << 0 << false << QString();
        QTest::newRow("F: extrato pela thread") << u"LAYOUT_F"_s << 1 << true << u"extrato.prn"_s;
    }
    void romaneioPorLayout()
    {
        QFETCH(QString, layout);
        QFETCH(int, imprimir);
        QFETCH(bool, thread);
        QFETCH(QString, arquivo);
        tdb->exec(u"UPDATE DRAVO.CONFIG_DRAVO SET LAYOUT_PESAGEM_CARCACA = :L"_s, {{u"L"_s, layout}});
        tdb->exec(u"UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = :I"_s, {{u"I"_s, imprimir}});
        tdb->exec(u"UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 1"_s);
        abre(102);
        dialogos->clear();
        dialogos->answerInput(pasta.filePath(u"romaneio.txt"_s));
        if (thread)
            form->IniciarImprimeRomaneio();
        else
            form->SpeedButton11->click();
        if (arquivo.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(QDir(pasta.path()).entryList({u"romaneio.*"_s, u"*.prn"_s}).isEmpty());
            QCOMPARE(dialogos->count(), 0);
        } else {
            QTRY_VERIFY(QFileInfo(pasta.filePath(arquivo)).size() > 0);
        }
        QVERIFY2(dialogos->requests().size() <= 1, qPrintable(dialogos->last().text));
        QTRY_COMPARE(estado(*form).Ticket.reimpressao, 0);
    }
};

QTEST_MAIN(TstTicketsFormulario)
#include "tst_ticketsformulario.moc"
