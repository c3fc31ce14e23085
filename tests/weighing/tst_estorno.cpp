// Reversal of the last weighing, lot totalisation and rendering-plant entry on the demo day:
// database after-state and form flags for each branch, a failure that leaves nothing changed,
// the ECOTRACE cancellation received by a local double, and badges read over a pty.

#include "FixturePesagem.h"
#include "framework/ModalHelper.h"
#include "support/SessaoFifo.h"
#include "services/ServicoFalso.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"
#include "weighing/U_PesagemAbateDetalheParametro.h"
#include "weighing/U_PesagemAbateDetalheSegundaVia.h"
#include "framework/numedit/NumEdit.h"
#include "weighing/U_PesagemAbateQuantidadeGraxaria.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Remembers what the totalisation printed.
class FormTotaliza : public TF_PesagemAbateDetalhe {
public:
    using TF_PesagemAbateDetalhe::TF_PesagemAbateDetalhe;
    QList<double> impressoes; // ultima_cabeca at each totalisation print
    // Records instead of printing and does not call the base method. Each call adds one entry, so
    // the list also shows how many times the totalisation printed. An empty lot still adds an
    // entry, with the value 0.
    void ImprimirTotalizacaoLote(bool) override { impressoes << AcessoTestePesagem::estado(*this).Ticket.ultima_cabeca; }
};

} // namespace

// Each private slot is one test, and its _data twin supplies the rows. Qt Test runs init() and
// cleanup() around every row, so no row sees what another wrote. A test first prepares rows and
// configuration through tdb, then opens the form with abre(), presses a button, and compares the
// stored rows, the messages and the form flags. Preparation comes first because the form picks its
// starting record from what is stored when it opens.
class TstEstorno : public QObject, public FixturePesagem<> {
    Q_OBJECT

    // The weighing form of `lote`, with "&Abrir Pesagem" pressed.
    void abre(int lote = 101, bool totaliza = false)
    {
        // The list has to exist first: the form is shown from it for the chosen lot. FormTotaliza
        // is used only where the totalisation print is checked, and the other tests get the
        // fixture's default form.
        abreLista(lote);
        if (totaliza)
            mostraForm<FormTotaliza>();
        else
            mostraForm();
        form->CheckBox2->setChecked(false);
        abreEdicao();
    }
    // Turns a result set into one string per row, with the columns joined by a space and NULL
    // shown as "-", so a whole after-state can be compared in one step. A statement that fails
    // logs its error and gives an empty list, the same as a query without rows. The query runs on
    // the raw connection, where the schema and table form one quoted name.
    QStringList linhas(const QString &sql)
    {
        QSqlQuery q(tdb->connection());
        if (!q.exec(sql))
            qWarning() << q.lastError().text();
        QStringList r;
        while (q.next()) {
            QStringList l;
            for (int i = 0; i < q.record().count(); ++i)
                l << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            r << l.join(u' ');
        }
        return r;
    }
    // The carcass rows of lot 101 ("id peso1 peso2 seq1 seq2") and the stock movements left.
    QStringList carcacas()
    {
        // NVL makes a NULL and a zero PESO2 look alike, so a removed band 2 reads as 0 in both
        // cases. The two movement numbers are left as stored, so a cleared reference shows as "-".
        // Carcass 51 after losing band 2 therefore reads "51 160 0 3 -".
        return linhas(QStringLiteral("SELECT ID_CARCACA_PESAGEM, PESO1, NVL(PESO2, 0), SEQUENCIAL_CONTA_CORRENTE1, "
                                     "SEQUENCIAL_CONTA_CORRENTE2 FROM \"DRAVO_PEC.CARCACA_PESAGEM\" "
                                     "WHERE ID_LOTE_ABATE = 101 ORDER BY 1"));
    }
    // Covers the whole stock table, not just lot 101, so a movement removed by mistake for any
    // carcass also shows.
    QStringList movimentos()
    {
        return linhas(QStringLiteral("SELECT SEQUENCIAL_CONTA_CORRENTE FROM \"DRAVO_VEN.CONTA_CORRENTE_PRODUTO\" ORDER BY 1"));
    }
    // Two carcasses of lot 101 on this station: 50 complete, 51 as `peso2` says, with stock
    // movements 1 to 4 (51 refers to 3 and `seq2`).
    void carcacasGravadas(double peso2, const QVariant &seq2, const QString &especie = QStringLiteral("1"))
    {
        // Carcass 50 holds carcass numbers 1 and 2 and both weights. It belongs to the same
        // station, so it would be the next candidate if the reversal picked the wrong row. Most
        // rows of the tests expect it unchanged.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                 "CARCACA1, CARCACA2, PESO1, PESO2, NOME_TERMINAL, SEQUENCIAL_CONTA_CORRENTE1, "
                                 "SEQUENCIAL_CONTA_CORRENTE2, ID_TIPIFICACAO_GADO) "
                                 "VALUES (50, 101, 1, 1, 2, 150, 148, 'DEMO-PESAGEM', 1, 2, NULL)"));
        // The station name is in lower case here and in upper case on carcass 50. The tests expect
        // 51 to be reversed as this station's last carcass, so the comparison of station names has
        // to ignore case.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                 "CARCACA1, CARCACA2, PESO1, PESO2, NOME_TERMINAL, SEQUENCIAL_CONTA_CORRENTE1, "
                                 "SEQUENCIAL_CONTA_CORRENTE2) VALUES (51, 101, :E, 3, 4, 160, :P2, 'demo-pesagem', 3, :S2)"),
                  {{QStringLiteral("E"), especie}, {QStringLiteral("P2"), peso2}, {QStringLiteral("S2"), seq2}});
        // All four movements are created whatever `seq2` says: 1 and 2 for carcass 50, 3 and 4 for
        // carcass 51. When 51 does not refer to movement 4, that movement must survive the
        // reversal, which shows that stock is removed by the number stored in the carcass and not
        // by carcass id.
        for (int s = 1; s <= 4; ++s)
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, ID_CARCACA_PESAGEM) "
                                     "VALUES (:S, :C)"),
                      {{QStringLiteral("S"), s}, {QStringLiteral("C"), s <= 2 ? 50 : 51}});
    }
    void estorna() { form->B_Estornar->click(); }
    // Carcasses 50 and 51 weighed and classified, linked to slaughter records 7 and 8 of today.
    void carcacasEtiquetadas()
    {
        // Band 2 is stored for carcass 51 too, so both carcasses are complete and the form opens
        // on a new one.
        carcacasGravadas(148, 4);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET ETQ_ABATE_SEM_RASTREABILIDADE = 1, LOCAL_IMP_ETQ_RASTREABILIDADE = 1"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO) VALUES (21, 'MERCADO INTERNO')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_CARCACA (ID_TIPIFICACAO_CARCACA, DESCRICAO) VALUES (31, 'TIPO A')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (41, 'PRIMEIRA')"));
        // Carcass 50 was stored with a NULL ID_TIPIFICACAO_GADO. This gives both carcasses the
        // same classification, so the descriptions expected on the second copy do not depend on
        // which one is found.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ID_CLASSIFICACAO_PESAGEM = 2, ID_TIPIFICACAO_GADO = 21, "
                                 "ID_TIPIFICACAO_CARCACA = 31, ID_QUALIDADE_CARCACA = 41 WHERE ID_CARCACA_PESAGEM IN (50, 51)"));
        // i = 0 gives record 800 with sequence 7 for carcass 50, and i = 1 gives record 801 with
        // sequence 8 for carcass 51.
        for (int i : {0, 1})
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                     "DATA_ABATE, SEQUENCIA_ABATE, ID_CARCACA_PESAGEM) VALUES (:R, 1, 101, TRUNC(SYSDATE), :S, :C)"),
                      {{QStringLiteral("R"), 800 + i}, {QStringLiteral("S"), 7 + i}, {QStringLiteral("C"), 50 + i}});
    }
    // The folders and the serial ports (COM5: `leitor`, or a device that does not exist).
    void mapeia(const QString &leitor = QString(), const QString &lpt1 = QString())
    {
        // Without arguments, every serial port points to a path in the temporary folder that no
        // test creates, and LPT1 writes to a file there. The three values are substituted in a
        // single pass, so a percent sign inside a path is not taken for a placeholder. Calling
        // this again replaces the whole map, which is how a test swaps in a pty or a fifo.
        escreveMapa(QStringLiteral("[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\nCOM5=%2\n[printers]\nLPT1=%3\n"
                                   "[folders]\nworking=%1\ntemp=%1\n")
                        .arg(pasta.path(), leitor.isEmpty() ? pasta.path() + QStringLiteral("/sem-cracha") : leitor,
                             lpt1.isEmpty() ? QStringLiteral("file:") + pasta.path() + QStringLiteral("/lpt1.prn") : lpt1));
    }
    // Runs `f` on the modal dialog of type T once it is shown.
    template <class T>
    void noDialogo(std::function<void(T *)> f)
    {
        // Must be called before the click that opens the dialog. That click blocks in the dialog's
        // own event loop, and the zero timer fires inside it. Because the click returns only after
        // the dialog closes, `f` may capture locals of the test by reference.
        QTimer::singleShot(0, this, [f] {
            T *d = nullptr;
            const bool aberto =
                QTest::qWaitFor([&] { return (d = qobject_cast<T *>(QApplication::activeModalWidget())) != nullptr; }, 10000);
            // A QVERIFY that fails inside `f` leaves only `f`, so close() still runs and the
            // blocked click returns. If no dialog of type T appears within 10 seconds, `f` is
            // never run, and the test has to notice that through its later checks.
            if (aberto) {
                f(d);
                d->close();
            }
        });
    }

    // ECOTRACE on the local double `eco`, cancelling and taking weights.
    void ecotraceNoDuble(ServicoFalso &eco)
    {
        // Company 1 is inserted only when the demo data lacks it, so the statement works with
        // either database.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) "
                                 "SELECT 1, 'FRIGORIFICO TESTE', '12.345.678/0001-90' FROM DUAL "
                                 "WHERE NOT EXISTS (SELECT 1 FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1)"));
        // init() has deleted the ECOTRACE row, so this is the only one and it points at the
        // double. The resource addresses below are built on the same base, for example the
        // double's address followed by /Ecotrace/CancelaPeso.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                                 "VALUES (1, 'ECOTRACE', :U, 'eco@frigorifico.example', 's3nh4')"),
                  {{QStringLiteral("U"), eco.url()}});
        tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = :U || '/Ecotrace/' || NOME_RECURSO "
                                 "WHERE NOME_RECURSO IN ('CancelaPeso', 'AtualizaPeso')"),
                  {{QStringLiteral("U"), eco.url()}});
        // Only authentication and cancellation get a scripted answer here. A test that expects a
        // weight to be sent again scripts /Ecotrace/AtualizaPeso itself.
        eco.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"tk\"}")});
        eco.roteiro("/Ecotrace/CancelaPeso", {Resposta::json("{\"success\":true,\"msg\":\"ok\"}")});
    }

private Q_SLOTS:
    // Common starting point of every row: the device map is written first, then the fixture starts
    // on it, and only then are the demo rows adjusted. Tests may override any of this before they
    // call abre().
    void init()
    {
        mapeia();
        // Without tickets: the demo operator prints them, and opening a weighed lot would ask for a reprint.
        inicia(true);
        // No ECOTRACE unless a test points it at its double.
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_MAT.INTEGRACAO_API WHERE NOME = 'ECOTRACE'"));
        // An open "Tendal" production order of line 1, which stock by quartering asks for.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, ORIGEM) "
                                 "VALUES (1, 1, 1, 'T')"));
        // The order needs a history row in situation 'A' as well as its header. Reversals with
        // gerar_estoque_abate = 'P' depend on both.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, "
                                 "SITUACAO, DATA_INICIO) VALUES (1, 1, 'A', SYSDATE)"));
    }
    void cleanup() { encerra(); }

    // Each row gives a stored state, an optional unsaved reading, and the state expected after one
    // reversal. The rule behind the rows is that the newest thing goes first: an unsaved reading,
    // then a stored band 2, then a carcass with only band 1. One press removes one of these and
    // never two.
    void estornoPorSituacao_data()
    {
        QTest::addColumn<double>("peso2Gravado");  // carcass 51: band 2 stored (0: band 1 only)
        QTest::addColumn<QVariant>("seq2");        // its band-2 stock movement
        QTest::addColumn<QString>("especie");
        QTest::addColumn<int>("bandaLida");        // a weight read and not saved (0: none)
        QTest::addColumn<QString>("gerarEstoque"); // configuration gerar_estoque_abate
        // Expected rows in the format of carcacas(), followed by the movement numbers left in the
        // stock table.
        QTest::addColumn<QStringList>("carcacas");
        QTest::addColumn<QStringList>("movimentos");
        QTest::addColumn<bool>("editando");        // the record is in edit (else a new one)
        QTest::addColumn<bool>("leu1");
        QTest::addColumn<double>("pesoTela2");
        // Expected count of QUARTEIO_ESTORNO rows for carcass 51. It is 1 in the rows that take
        // stock by quartering ('P') and 0 in the others.
        QTest::addColumn<int>("quarteios");
        const QString c50 = QStringLiteral("50 150 148 1 2");
        const QStringList todos{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        // A new carcass after the two stored ones; its band 1 read and not saved goes.
        QTest::newRow("banda 1 não gravada") << 148.0 << QVariant(4) << "1" << 1 << "E"
                                             << QStringList{c50, QStringLiteral("51 160 148 3 4")} << todos << false
                                             << false << 0.0 << 0;
        // Band 1 stored, band 2 read: only band 2 goes, the stored band 1 stays.
        QTest::newRow("banda 2 não gravada, banda 1 gravada")
            << 0.0 << QVariant() << "1" << 2 << "E" << QStringList{c50, QStringLiteral("51 160 0 3 -")} << todos << true
            << true << 0.0 << 0;
        // Band 2 is taken out of the stored row: PESO2 becomes 0, its movement reference is
        // cleared and movement 4 is deleted. Carcass 51 itself stays with its 160 of band 1, so
        // the form goes back to editing it and waits for band 2.
        QTest::newRow("duas bandas gravadas") << 148.0 << QVariant(4) << "1" << 0 << "E"
                                              << QStringList{c50, QStringLiteral("51 160 0 3 -")}
                                              << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
                                              << true << true << 0.0 << 0;
        // One movement for both bands: band 1 still refers to it.
        QTest::newRow("movimento das duas bandas") << 148.0 << QVariant(3) << "1" << 0 << "E"
                                                   << QStringList{c50, QStringLiteral("51 160 0 3 -")} << todos << true
                                                   << true << 0.0 << 0;
        // With no band 2 stored, removing band 1 leaves nothing to keep, so the whole carcass row
        // goes together with movement 3. Movement 4 stays because the carcass never referred to
        // it, and the form moves on to a new record.
        QTest::newRow("só banda 1 gravada") << 0.0 << QVariant() << "1" << 0 << "E" << QStringList{c50}
                                            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}
                                            << false << false << 0.0 << 0;
        QTest::newRow("banda 1 gravada, estoque por quarteio") << 0.0 << QVariant() << "1" << 0 << "P" << QStringList{c50}
                                                               << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                                              QStringLiteral("4")}
                                                               << false << false << 0.0 << 1;
        // Species 9 is created by the test for this row with PESAGEM = 'U'. Its carcass has one
        // weight by nature, so the reversal deletes the row and leaves a new record, as for a
        // carcass with only band 1.
        QTest::newRow("espécie de pesagem única") << 0.0 << QVariant() << "9" << 0 << "P" << QStringList{c50}
                                                  << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}
                                                  << false << false << 0.0 << 1;
    }
    // Builds the row's stored state, opens the form, optionally fakes a reading from the scale,
    // and presses the button once. It then checks both sides: what the database holds and what the
    // form believes it is weighing.
    void estornoPorSituacao()
    {
        QFETCH(double, peso2Gravado);
        QFETCH(QVariant, seq2);
        QFETCH(QString, especie);
        QFETCH(int, bandaLida);
        QFETCH(QString, gerarEstoque);
        if (especie == QLatin1String("9"))
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, PESAGEM, SEXO, "
                                     "PESO_MINIMO, ID_GRUPO_ESPECIE) VALUES (9, 'BEZERRO', 'U', 'M', 20, 1)"));
        // Configuration and carcasses are written before abre(), so the form already opens on
        // them.
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET GERAR_ESTOQUE_ABATE = :G"), {{QStringLiteral("G"), gerarEstoque}});
        carcacasGravadas(peso2Gravado, seq2, especie);
        abre();
        // With 50 and 51 both complete, the form has opened on a new record. Setting the field and
        // then calling pesoLido() stands for a weight taken from the scale and not yet saved.
        if (bandaLida == 1) {
            QCOMPARE(estado(*form).Q_Principal->state(), db::DataSetState::Insert);
            campo("Peso").setAsFloat(155);
            AcessoTestePesagem::pesoLido(*form, 1);
        } else if (bandaLida == 2) {
            // Carcass 51 lacks band 2, so the form has opened on it for editing. The unsaved 158
            // is the only thing this reversal may remove.
            QCOMPARE(campo("ID_CARCACA_PESAGEM").asFloat(), 51.0);
            campo("Peso2").setAsFloat(158);
            AcessoTestePesagem::pesoLido(*form, 2);
        }
        estorna();
        // The comparison is for equality, not containment: the confirmation question must be the
        // only message, so an error shown after it also fails the row.
        QVERIFY2(mensagens() == QStringLiteral("Deseja estornar a ultima pesagem?"), qPrintable(mensagens()));
        QTEST(carcacas(), "carcacas");
        QTEST(movimentos(), "movimentos");
        QFETCH(bool, editando);
        // After the reversal the form is either editing carcass 51, whose band 1 is still stored,
        // or on a new record. In the second case the carcass number proves the count was taken
        // again: 3 when only carcass 50 (numbers 1 and 2) is left, 5 when 51 (numbers 3 and 4) is
        // left too.
        QCOMPARE(estado(*form).Q_Principal->state(), editando ? db::DataSetState::Edit : db::DataSetState::Insert);
        if (editando)
            QCOMPARE(campo("ID_CARCACA_PESAGEM").asFloat(), 51.0);
        QTEST(estado(*form).leu_peso1, "leu1");
        QCOMPARE(estado(*form).leu_peso2, false);
        // 160 is the stored band 1 of carcass 51, reloaded into the form. A new record starts at
        // 0, so a discarded reading such as 155 must not linger.
        QCOMPARE(campo("Peso").asFloat(), editando ? 160.0 : 0.0);
        QTEST(campo("Peso2").asFloat(), "pesoTela2");
        // The flag that marks a reversal in progress has to be down again at the end, on success
        // here and on failure in falhaNaoAlteraNada().
        QVERIFY(!estado(*form).gerando_Estorno);
        QTEST(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PCP.QUARTEIO_ESTORNO WHERE ID_CARCACA_PESAGEM = 51")).toInt(),
              "quarteios");
        // The next carcass of this station takes the numbers after the highest left.
        if (!editando)
            QCOMPARE(campo("Número Carcaça1").asFloat(), carcacas().size() == 1 ? 3.0 : 5.0);
    }

    // Each station reverses only its own last carcass; a station that weighed nothing is told.
    void outraEstacao()
    {
        carcacasGravadas(148, 4);
        // Carcass 51 has the higher id but now belongs to another station. This station's last
        // carcass is therefore 50, which loses its band 2 while 51 keeps every value.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET NOME_TERMINAL = 'OUTRA' WHERE ID_CARCACA_PESAGEM = 51"));
        abre();
        estorna();
        QCOMPARE(carcacas(), (QStringList{QStringLiteral("50 150 0 1 -"), QStringLiteral("51 160 148 3 4")}));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET NOME_TERMINAL = 'OUTRA'"));
        // The messages of the first reversal are dropped so that the check below sees only those
        // of the second one.
        dialogos->clear();
        // The first reversal left the form editing carcass 50. Cancelling and appending puts it on
        // an empty new record, so the second press has neither a reading nor a carcass of this
        // station to undo.
        estado(*form).Q_Principal->cancel();
        estado(*form).Q_Principal->append();
        estorna();
        QVERIFY2(mensagens().contains(QStringLiteral("Não foi possível localizar pesagens realizadas por esta Estação")),
                 qPrintable(mensagens()));
        QCOMPARE(estado(*form).Q_Principal->state(), db::DataSetState::Insert);
    }

    // A statement that fails undoes the whole reversal: weights, quartering and stock stay.
    void falhaNaoAlteraNada()
    {
        // With 'P' the reversal also writes a quartering row, which gives the failure one more
        // change that must be undone.
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET GERAR_ESTOQUE_ABATE = 'P'"));
        carcacasGravadas(0, QVariant());
        QSqlQuery q(tdb->connection());
        // The trigger makes the delete of the stock movement fail. In SQLite a temporary trigger
        // exists only for the connection that created it, and RAISE(ABORT) undoes just the failing
        // statement. Anything the reversal changed before it goes back only if the form rolls back
        // its own transaction.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TRIGGER falha BEFORE DELETE ON \"DRAVO_VEN.CONTA_CORRENTE_PRODUTO\" "
                                      "BEGIN SELECT RAISE(ABORT, 'estoque bloqueado'); END")));
        abre();
        estorna();
        QVERIFY2(mensagens().contains(QStringLiteral("estoque bloqueado")), qPrintable(mensagens()));
        // The carcass would have been deleted by a reversal that worked, so finding it with its
        // 160 and its reference to movement 3 shows the rollback.
        QCOMPARE(carcacas(), (QStringList{QStringLiteral("50 150 148 1 2"), QStringLiteral("51 160 0 3 -")}));
        QCOMPARE(movimentos().size(), 4);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PCP.QUARTEIO_ESTORNO")).toInt(), 0);
        QVERIFY(!estado(*form).gerando_Estorno);
        // A transaction left open would hold the form's later work and lock other stations out.
        QVERIFY(!base->inTransaction());
    }

    // The cancellation reaches ECOTRACE before the database changes, with the band, the
    // slaughter sequence, the day and the lot's ECOTRACE id.
    void cancelamentoEcotrace_data()
    {
        QTest::addColumn<double>("peso2");
        QTest::addColumn<int>("banda");
        // The band follows from what is stored. With 148 in band 2 that band is cancelled, and
        // with 0 there the reversal falls on band 1 and removes the carcass.
        QTest::newRow("banda 2") << 148.0 << 2;
        QTest::newRow("banda 1") << 0.0 << 1;
    }
    // Compares three moments: the stored rows before the click, the rows as they stood when the
    // cancellation arrived, and the rows at the end. The first two must be equal and the last must
    // differ, which fixes the order of service first, database second.
    void cancelamentoEcotrace()
    {
        QFETCH(double, peso2);
        QFETCH(int, banda);
        ServicoFalso eco;
        // The address of the double has to be in the tables before the reversal asks for it.
        ecotraceNoDuble(eco);
        carcacasGravadas(peso2, peso2 > 0 ? QVariant(4) : QVariant());
        // Carcass 51's slaughter record, the one the host linked it to.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = 51")).toInt(), 1);
        const int registro =
            tdb->scalar(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = 51")).toInt();
        // 37 differs from the carcass id, the carcass numbers and the record id, so finding it in
        // the request shows that it came from SEQUENCIA_ABATE and from no other column.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 37 WHERE ID_REGISTRO_ABATE = :R"),
                  {{QStringLiteral("R"), registro}});
        QStringList naChegada;
        // Runs when a request reaches the double and reads the carcasses at that instant. If the
        // database were changed first, this snapshot would already lack the weight.
        eco.aoReceber = [&](const RequisicaoRecebida &r) {
            if (r.caminho == "/Ecotrace/CancelaPeso")
                naChegada = carcacas();
        };
        abre();
        const QStringList antes = carcacas();
        estorna();
        const auto req = eco.em("/Ecotrace/CancelaPeso");
        // Exactly one cancellation: a repeated call would have ECOTRACE cancel the same weight
        // twice.
        QCOMPARE(req.size(), 1);
        const QByteArray dia = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        // The body is compared byte by byte, so key order, spacing and types count: the sequence
        // and the band are numbers, and the lot is the string "7001-1".
        QCOMPARE(req[0].corpo, QByteArray("{\"in_dt_abate\":\"" + dia + "\",\"in_nr_sequencial\":37,\"in_nr_banda\":" +
                                          QByteArray::number(banda) + ",\"in_nr_lote_abate\":\"7001-1\"}"));
        // Sent while the stored weights were still as they were.
        QCOMPARE(naChegada, antes);
        // A removed carcass leaves its slaughter record free to be weighed again.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT NVL(ID_CARCACA_PESAGEM, 0) FROM DRAVO_PEC.REGISTRO_ABATE "
                                            "WHERE ID_REGISTRO_ABATE = :R"),
                             {{QStringLiteral("R"), registro}})
                     .toInt(),
                 banda == 1 ? 0 : 51);
        // Guards against a test that passes because nothing happened: the reversal must really
        // have changed the rows after the call.
        QVERIFY(carcacas() != antes);
    }

    // A reversal whose database part fails after ECOTRACE cancelled the weight: the weight goes
    // to ECOTRACE again and the operator is told what each side holds.
    void falhaDevolvePesoAoEcotrace_data()
    {
        // Both rows fail in the database after a successful cancellation, and they differ only in
        // how ECOTRACE answers the weight sent back.
        QTest::addColumn<int>("status"); // ECOTRACE's answer to the weight sent again
        QTest::addColumn<QString>("aviso");
        QTest::newRow("peso reenviado") << 200 << "O peso foi enviado de novo ao ECOTRACE.";
        QTest::newRow("ECOTRACE com falha") << 500 << "O ECOTRACE cancelou o peso e não o recebeu de novo: envie o peso da banda 2 "
                                            "da sequência";
    }
    // The service cannot take part in the database transaction, so its cancellation is not undone
    // by a rollback. The form makes up for it with a second call that sends the weight again, and
    // the message must say whether that call worked.
    void falhaDevolvePesoAoEcotrace()
    {
        QFETCH(int, status);
        ServicoFalso eco;
        ecotraceNoDuble(eco);
        // The body says success in both rows and only the HTTP status changes. With 500 the form
        // has to treat the call as failed in spite of the body.
        eco.roteiro("/Ecotrace/AtualizaPeso", {Resposta::json("{\"success\":true,\"msg\":\"ok\"}", status)});
        carcacasGravadas(148, 4);
        QSqlQuery q(tdb->connection());
        // Blocks the stock delete as in falhaNaoAlteraNada(). Here it comes after the cancellation
        // was accepted, which is the case that needs the second call.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TRIGGER falha BEFORE DELETE ON \"DRAVO_VEN.CONTA_CORRENTE_PRODUTO\" "
                                      "BEGIN SELECT RAISE(ABORT, 'estoque bloqueado'); END")));
        abre();
        estorna();
        // Collects the paths in order of arrival. Authentication is left out, so the check does
        // not depend on when or how often a token is requested.
        QStringList caminhos;
        for (const auto &r : eco.recebidas)
            if (r.caminho != "/Ecotrace/Autenticacao")
                caminhos << QString::fromUtf8(r.caminho);
        // The client tries a failing call again: each call counts once here.
        caminhos.removeDuplicates();
        QCOMPARE(caminhos, (QStringList{QStringLiteral("/Ecotrace/CancelaPeso"), QStringLiteral("/Ecotrace/AtualizaPeso")}));
        QVERIFY2(mensagens().contains(QStringLiteral("O estorno da banda 2 não foi feito: o peso continua gravado.")),
                 qPrintable(mensagens()));
        QVERIFY2(mensagens().contains(QStringLiteral("estoque bloqueado")), qPrintable(mensagens()));
        QFETCH(QString, aviso);
        // The expected text of the failing row stops before the sequence number, which the form
        // adds for the operator.
        QVERIFY2(mensagens().contains(aviso), qPrintable(mensagens()));
        QCOMPARE(carcacas(), (QStringList{QStringLiteral("50 150 148 1 2"), QStringLiteral("51 160 148 3 4")}));
        QVERIFY(!base->inTransaction());
    }

    // Badges read over a pty create one rendering-plant carcass each, numbered after the
    // highest number of the lot at that moment; a badge already used is refused.
    void graxariaPorCracha()
    {
        QProcess sim;
        // The simulator repeats the same badge for as long as it runs. The first reading can be
        // saved, and a later one is the reading of an already used badge that must be refused. Its
        // first output line is the path of the pty.
        sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--every", "150", "raw \"0101AB\\r\\n\"; loop"});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo));
        // Rewrites the map with COM5 on the pty. The other entries stay as init() left them.
        mapeia(dispositivo);
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET UTILIZA_RASTREABILIDADE = 1"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA) "
                                 "VALUES (20, 'GRAXARIA', 1)"));
        // Record 900 is the slaughter record that the badge must lead to. It belongs to lot 101
        // and to today, and has no carcass yet.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                 "DATA_ABATE, SEQUENCIA_ABATE, CRACHA) VALUES (900, 1, 101, TRUNC(SYSDATE), 7, '0101AB')"));
        // Both carcasses are complete. With a band still missing, the form would refuse the
        // rendering-plant entry before opening its dialog, as graxariaRecusada() checks.
        carcacasGravadas(148, 4);
        abre();
        // The reader of the rendering plant, set after the form opened its own.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = 'COM5', "
                                 "BITS_SEGUNDOS_LEITOR = 9600, BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1, "
                                 "PARIDADE_LEITOR = 'Nenhum', CONTROLE_FLUXO_LEITOR = 'Nenhum' WHERE ESTACAO = 'DEMO-PESAGEM'"));
        // Type 20 is added to the combo by hand and selected as its last entry. It is the
        // destination marked as rendering plant, without which the entry is refused.
        form->DBLookupComboBox2->addItem(QStringLiteral("GRAXARIA"), 20);
        form->DBLookupComboBox2->setCurrentIndex(form->DBLookupComboBox2->count() - 1);
        // Another station stores carcass 5/6 while this form holds 5/6 for its next carcass.
        QCOMPARE(campo("Número Carcaça1").asFloat(), 5.0);
        // Takes numbers 5 and 6 behind the form's back. The rendering carcass must therefore be
        // stored as 7 and 8, which proves the number is read again at the moment of saving.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                 "CARCACA1, CARCACA2, PESO1, PESO2, NOME_TERMINAL) VALUES (60, 101, 1, 5, 6, 150, 0, 'OUTRA')"));
        // A classified record waiting for the scale: the rendering carcass must not take it too.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                 "DATA_ABATE, SEQUENCIA_ABATE, CRACHA, CLASSIFICADO) VALUES (901, 1, 101, TRUNC(SYSDATE), 8, '0102AB', 1)"));
        QString lido;
        // The steps follow the operator: the port opens with the dialog, a badge fills the field,
        // and saving stores the carcass. The test then waits for the simulator's next copy of the
        // badge to be refused.
        noDialogo<TF_PesagemAbateDetalheGraxaria>([&](TF_PesagemAbateDetalheGraxaria *d) {
            QVERIFY(d->ComPort1->isOpen());
            QVERIFY(QTest::qWaitFor([&] { return !d->EditCracha->text().isEmpty(); }, 10000));
            lido = d->EditCracha->text();
            d->B_Grava->click();
            QVERIFY(QTest::qWaitFor([&] { return mensagens().contains(u"Crachá inexistente ou já lida!"); }, 10000));
        });
        form->B_Graxaria->click();
        sim.kill();
        sim.waitForFinished();
        // Checked outside the dialog callback: if the callback stopped early, `lido` is still
        // empty and the test fails here. The value also shows that the carriage return and line
        // feed were stripped.
        QCOMPARE(lido, QStringLiteral("0101AB"));
        // Finds the carcass through record 900, so a carcass stored without its link gives no row.
        // The expected row starts "7 8 0 1 20": the numbers, a total weight of 0, condemned, and
        // the rendering type.
        const QStringList graxaria = linhas(QStringLiteral(
            "SELECT C.CARCACA1, C.CARCACA2, NVL(C.PESO1, 0) + NVL(C.PESO2, 0), C.CONDENADO, C.ID_TIPIFICACAO_GADO, "
            "C.ID_ENDERECO_ALMOXARIFADO, C.NOME_TERMINAL FROM \"DRAVO_PEC.CARCACA_PESAGEM\" C "
            "JOIN \"DRAVO_PEC.REGISTRO_ABATE\" R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 900"));
        // At the storage address the form shows.
        QCOMPARE(graxaria, QStringList{QStringLiteral("7 8 0 1 20 %1 DEMO-PESAGEM")
                                           .arg(form->DBLookupComboBoxEndereco->currentData().toString())});
        QVERIFY(!form->DBLookupComboBoxEndereco->currentData().isNull());
        // Exactly one slaughter record may point to the new carcass. Record 901, classified and
        // still unweighed, would make it two if it were linked as well.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = "
                                            "(SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 900)"))
                     .toInt(),
                 1);
        QVERIFY(tdb->scalar(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 901"))
                    .isNull());
        // The count is 1 although the badge was read more than once: refused readings do not count
        // as heads.
        QCOMPARE(estado(*form).conta_cabeca, 1);
        QCOMPARE(estado(*form).Ticket.ultima_cabeca, tdb->scalar(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.REGISTRO_ABATE "
                                                                 "WHERE ID_REGISTRO_ABATE = 900")).toDouble());
        QCOMPARE(estado(*form).Q_Principal->state(), db::DataSetState::Insert);
        QVERIFY(estado(*form).gravou);
    }

    // A badge typed by hand that belongs to another lot is refused and nothing is written.
    void graxariaCrachaDeOutroLote()
    {
        // With traceability on, the rendering-plant button asks for a badge. With it off, it asks
        // for quantities, as graxariaQuantidade() shows.
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET UTILIZA_RASTREABILIDADE = 1"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA) "
                                 "VALUES (20, 'GRAXARIA', 1)"));
        // The badge exists and is unused, but its record belongs to lot 102 while the form is on
        // lot 101. The refusal therefore rests on the lot alone.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                 "DATA_ABATE, SEQUENCIA_ABATE, CRACHA) VALUES (901, 1, 102, TRUNC(SYSDATE), 8, '0202CD')"));
        abre();
        form->DBLookupComboBox2->addItem(QStringLiteral("GRAXARIA"), 20);
        form->DBLookupComboBox2->setCurrentIndex(form->DBLookupComboBox2->count() - 1);
        noDialogo<TF_PesagemAbateDetalheGraxaria>([](TF_PesagemAbateDetalheGraxaria *d) {
            // The field accepts typing only after the manual box is ticked, since otherwise it is
            // filled by the reader. No reader is connected here.
            d->CheckBoxManual->click();
            QVERIFY(!d->EditCracha->isReadOnly());
            d->EditCracha->setText(QStringLiteral("0202CD"));
            d->B_Grava->click();
        });
        form->B_Graxaria->click();
        const QString dia = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(mensagens().contains(QStringLiteral("Operação não permitida! Crachá pertece ao Lote Sequencia 2 de ") + dia +
                                      QStringLiteral(".")),
                 qPrintable(mensagens()));
        // No carcass was stored in lot 101, and the record of the other lot is still free for its
        // own weighing.
        QCOMPARE(carcacas(), QStringList());
        QVERIFY(tdb->scalar(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 901"))
                    .isNull());
    }

    // Refusals before any dialog: a half-weighed carcass, a lot with nothing left, a
    // destination that is not the rendering plant.
    void graxariaRecusada_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<double>("peso2");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("carcaça com só a primeira banda") << QString() << 0.0 << "Termine a pesagem da segunda banda";
        // The lot has 4 heads. Two carcasses are stored and 2 heads are counted for the rendering
        // plant, so 4 - 2 - 2 = 0 are left.
        QTest::newRow("lote todo pesado") << "UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = 2 WHERE ID_LOTE_ABATE = 101"
                                          << 148.0 << "Todas as carcaças ja foram pesadas";
        // Traceability is switched on but no rendering destination is chosen, so the check on the
        // destination is the one that stops the entry.
        QTest::newRow("destino que não é graxaria") << "UPDATE DRAVO.CONFIG_DRAVO SET UTILIZA_RASTREABILIDADE = 1" << 148.0
                                                    << "O destino informado não é do tipo graxaria";
    }
    void graxariaRecusada()
    {
        QFETCH(QString, preparo);
        QFETCH(double, peso2);
        QFETCH(QString, mensagem);
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        carcacasGravadas(peso2, QVariant());
        abre();
        // Taken after the form has opened, so the comparison at the end covers only what the
        // button did.
        const QStringList antes = carcacas();
        form->B_Graxaria->click();
        QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens()));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(carcacas(), antes);
    }

    // Without traceability the head counts go into the lot row.
    void graxariaQuantidade()
    {
        abre();
        noDialogo<TF_PesagemAbateQuantidadeGraxaria>([](TF_PesagemAbateQuantidadeGraxaria *d) {
            // setText() does not emit textEdited, which Qt sends only for typing by the user. The
            // signal is emitted by hand so that the dialog treats the value as changed by the
            // operator.
            d->edtQuantidadeMacho->setText(QStringLiteral("2"));
            Q_EMIT d->edtQuantidadeMacho->textEdited(QStringLiteral("2"));
            d->edtEspecieMacho->setText(QStringLiteral("1"));
            Q_EMIT d->edtEspecieMacho->textEdited(QStringLiteral("1"));
            // Calls the handler for leaving the species field directly, in place of moving the
            // focus. It looks up species 1 and shows its description.
            d->edtEspecieMachoExit();
            QCOMPARE(d->lblDescEspecieMacho->text(), QStringLiteral("BOI"));
            d->B_Grava->click();
        });
        form->B_Graxaria->click();
        QCOMPARE(linhas(QStringLiteral("SELECT QTDE_GRAXA_BOI, ID_ESPECIE_GRAXA_MACHO FROM \"DRAVO_PEC.LOTE_ABATE\" "
                                       "WHERE ID_LOTE_ABATE = 101")),
                 QStringList{QStringLiteral("2 1")});
        // 4 heads in the lot less the 2 just entered leave 2, so the form counts rendering-plant
        // heads as done.
        QCOMPARE(form->RestantesLote(), 2.0);
    }

    // Another station enters rendering-plant heads of the lot while this station's
    // "Quantidade Graxaria" is open: this station writes only what its operator changed, and
    // only over the value it read; the lot list shows the lot as stored.
    void graxariaQuantidadeOutraEstacao_data()
    {
        QTest::addColumn<QString>("campo");  // what this station's operator changes
        QTest::addColumn<QString>("gravado"); // QTDE_GRAXA_BOI QTDE_GRAXA_VACA macho fêmea
        QTest::addColumn<bool>("recusado");
        // The two stations change different columns, so both changes survive: 2 males from the
        // other station and 1 female from this one. In the next row both change the males, and the
        // value stored first stands while this station is told.
        QTest::newRow("fêmeas aqui, machos na outra") << "edtQuantidadeFemea" << "2 1 1 -" << false;
        QTest::newRow("machos nas duas") << "edtQuantidadeMacho" << "2 0 1 -" << true;
    }
    // The other station writes while this dialog is already open, so the dialog holds the values
    // from before that write. Saving has to compare those old values with the stored ones, column
    // by column, to tell a harmless change from a conflict.
    void graxariaQuantidadeOutraEstacao()
    {
        QFETCH(QString, campo);
        abre();
        QString outra;
        quandoModal([&](QWidget *w) {
            auto *d = qobject_cast<TF_PesagemAbateQuantidadeGraxaria *>(w);
            QVERIFY(d);
            outra = tdb->writeAsOtherStation({QStringLiteral(
                "UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = 2, ID_ESPECIE_GRAXA_MACHO = 1 WHERE ID_LOTE_ABATE = 101")});
            // Keeps the event loop running for a second between the other station's write and this
            // operator's edit, so pending timers and events are handled in that gap.
            QTest::qWait(1000);
            // The row names the field by its object name, so one body serves both the male and the
            // female case.
            auto *e = d->findChild<QLineEdit *>(campo);
            e->setText(QStringLiteral("1"));
            Q_EMIT e->textEdited(QStringLiteral("1"));
            d->B_Grava->click();
        });
        form->B_Graxaria->click();
        QCOMPARE(outra, QStringLiteral("ok"));
        // value(0) gives an empty string when there is no row, so the comparison fails cleanly
        // instead of stopping on a bad index.
        QTEST(linhas(QStringLiteral("SELECT QTDE_GRAXA_BOI, QTDE_GRAXA_VACA, IFNULL(ID_ESPECIE_GRAXA_MACHO, '-'), "
                                    "IFNULL(ID_ESPECIE_GRAXA_FEMEA, '-') FROM \"DRAVO_PEC.LOTE_ABATE\" WHERE ID_LOTE_ABATE = 101"))
                  .value(0),
              "gravado");
        QFETCH(bool, recusado);
        QCOMPARE(mensagens().contains(QStringLiteral("alterada por outra estação")), recusado);
        // The list must still stand on lot 101 and show the 2 males of the other station, even
        // when this station's change was refused.
        QCOMPARE(lista->Q_PesagemCarcaca->fieldByName(QStringLiteral("Lote")).asInteger(), 101);
        QCOMPARE(lista->Q_PesagemCarcaca->fieldByName(QStringLiteral("QTDE_GRAXA_BOI")).asInteger(), 2);
        // From 4 heads, the refused row leaves 4 - 2 = 2 and the accepted one leaves 4 - 2 - 1 =
        // 1.
        QCOMPARE(form->RestantesLote(), recusado ? 2.0 : 1.0);
    }

    // The second copy finds a weighed carcass of the day and company by its slaughter sequence.
    void segundaVia_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("sequencia");
        QTest::addColumn<QString>("mensagem"); // empty: found
        const QString naoAchou = QStringLiteral("Sequencia de Abate não Encontrada!");
        QTest::newRow("encontrada") << QString() << "7" << QString();
        QTest::newRow("sequência inexistente") << QString() << "99" << naoAchou;
        // Each of the next rows breaks one condition of the search and keeps the sequence at 7.
        // The same message for all of them shows that day, company and link to a carcass are each
        // required.
        QTest::newRow("outro dia") << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_ABATE = TRUNC(SYSDATE) - 1" << "7" << naoAchou;
        QTest::newRow("outra empresa") << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CODIGO_EMPRESA = 2" << "7" << naoAchou;
        QTest::newRow("registro sem carcaça") << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL" << "7" << naoAchou;
        // Text that is not a number gets its own message, so it is not searched as sequence 7.
        QTest::newRow("não é número") << QString() << "7A" << "Sequência de abate inválida";
    }
    void segundaVia()
    {
        QFETCH(QString, preparo);
        QFETCH(QString, sequencia);
        QFETCH(QString, mensagem);
        carcacasEtiquetadas();
        // Runs after the labelled carcasses are stored, because the statements update those very
        // rows.
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre();
        TF_PesagemAbateDetalheSegundaVia d(form.get(), form.get());
        // The caller supplies company and day before the search, and the dialog looks for the
        // typed sequence only within them.
        d.codigoEmpresa = 1;
        d.dataAbate = QDate::currentDate();
        d.show();
        QVERIFY(!d.SpeedButton2->isEnabled());
        d.edtEtiqueta->setText(sequencia);
        Q_EMIT d.edtEtiqueta->returnPressed();
        if (mensagem.isEmpty()) {
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
            QVERIFY(d.SpeedButton2->isEnabled());
            // The weight shown is the sum of both bands of carcass 50: 150 + 148 = 298.
            QCOMPARE((QStringList{d.lblOrdemCompra->text(), d.lblPecuarista->text(), d.lblSequenciaLote->text(),
                                  d.lblPeso->text(), d.lblGenero->text(), d.lblTipificacao->text(),
                                  d.lblQualidade->text(), d.lblDestino->text()}),
                     (QStringList{"7001", "JOAO CARLOS PEREIRA", "0001", "298.000", "BOI", "TIPO A", "PRIMEIRA",
                                  "MERCADO INTERNO"}));
            QCOMPARE(d.etq.idCarcacaPesagem.toDouble(), 50.0);
            QCOMPARE(d.etq.portaImpressora, QStringLiteral("LPT1"));
            QCOMPARE(d.etq.idLayoutImpressao, 1.0);
            QVERIFY(d.etq.imprimeTesteira);
        } else {
            // A failed search must leave nothing printable behind: the button stays disabled, the
            // weight stays at its initial text and the label data is not marked for printing.
            QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens()));
            QVERIFY(!d.SpeedButton2->isEnabled());
            QCOMPARE(d.lblPeso->text(), QStringLiteral("0.0"));
            QVERIFY(!d.etq.imprimeTesteira);
        }
    }

    // Two copies confirmed one after the other print through the label lock: each session on
    // the printer carries one whole label.
    void segundaViaSerializada()
    {
        const QString fifo = pasta.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        // Replaces the printer file of init() with a fifo. Opening a fifo for writing waits for a
        // reader, so the test decides when a print job can go on.
        mapeia(QString(), QStringLiteral("device:") + fifo);
        carcacasEtiquetadas();
        abre();
        // The label generators outlive the dialogs that start them, as each dialog is destroyed at
        // the end of its loop pass. A QPointer turns null when its object is deleted, so the test
        // can wait for both to finish without owning them.
        QList<QPointer<TGeraEtiquetaTesteira>> geradores;
        for (const char *seq : {"7", "8"}) {
            TF_PesagemAbateDetalheSegundaVia d(form.get(), form.get());
            d.codigoEmpresa = 1;
            d.dataAbate = QDate::currentDate();
            d.show();
            d.edtEtiqueta->setText(QString::fromLatin1(seq));
            Q_EMIT d.edtEtiqueta->returnPressed();
            // Both copies are confirmed before anything is read from the fifo, so the second job
            // starts while the first is still waiting. Without the lock their output could mix in
            // one session.
            d.SpeedButton2->click();
            QVERIFY(d.gera_etiqueta);
            geradores << d.gera_etiqueta;
        }
        const QByteArray primeira = leSessao(fifo);
        const QByteArray segunda = leSessao(fifo);
        QVERIFY(QTest::qWaitFor([&] { return geradores[0].isNull() && geradores[1].isNull(); }, 30000));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        // Which job prints first is not fixed, so the sessions are sorted before they are
        // compared.
        QStringList sessoes{QString::fromLatin1(primeira), QString::fromLatin1(segunda)};
        sessoes.sort();
        // One label in each session rules out both labels landing in one, or one of them being
        // split.
        QCOMPARE(sessoes[0].count(QStringLiteral("CARCACA")), 1);
        QCOMPARE(sessoes[1].count(QStringLiteral("CARCACA")), 1);
        // The labels carry the first carcass number of each carcass: 1 for carcass 50 and 3 for
        // carcass 51, padded to four digits.
        QVERIFY2(sessoes[0].contains(QStringLiteral("CARCACA 0001")) && sessoes[1].contains(QStringLiteral("CARCACA 0003")),
                 qPrintable(sessoes.join(u'|')));
    }

    // The summary panels shown by their parameters; the last one shown fills what is left, and
    // the by-sex panel keeps 370 pixels when another one fills.
    void paineisResumo_data()
    {
        QTest::addColumn<QString>("parametros"); // destino, peso, especie, sexo, classif
        QTest::addColumn<QString>("visiveis");
        QTest::addColumn<QString>("preenche");
        QTest::addColumn<int>("larguraSexo");
        // A width of 0 means that the width is not checked in this row.
        QTest::newRow("nenhum") << "0 0 0 0 0" << "pnlResumoLote" << "" << 0;
        QTest::newRow("todos") << "1 1 1 1 1"
                               << "pnlResumoLote pnlTipificacao pnlClassificacao pnlEspecie pnlSexo pnlNomenclatura"
                               << "pnlNomenclatura" << 370;
        // Alone, the by-sex panel is also the last one shown, so it fills the rest and its 370
        // pixel limit is not expected.
        QTest::newRow("só sexo") << "0 0 0 1 0" << "pnlResumoLote pnlSexo" << "pnlSexo" << 0;
    }
    void paineisResumo()
    {
        QFETCH(QString, parametros);
        const QStringList p = parametros.split(u' ');
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET EXIBIR_RESUMO_ABATE_DESTINO = :A, EXIBIR_RESUMO_ABATE_PESO = :B, "
                                 "EXIBIR_RESUMO_ABATE_ESPECIE = :C, EXIBIR_RESUMO_ABATE_SEXO = :D, EXIBIR_RESUMO_ABATE_CLASSIF = :E"),
                  {{"A", p[0]}, {"B", p[1]}, {"C", p[2]}, {"D", p[3]}, {"E", p[4]}});
        // The list and the form are built here without abre(), because the panels depend only on
        // the parameters and the weighing need not be opened. The parameters are written first so
        // that the form finds them.
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        QVERIFY(lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101}));
        form.reset(new TF_PesagemAbateDetalhe(lista.get()));
        auto *Panel2 = form->findChild<QWidget *>(QStringLiteral("Panel2"));
        QVERIFY(Panel2);
        auto *caixa = qobject_cast<QBoxLayout *>(Panel2->layout());
        QVERIFY(caixa);
        form->show();
        QStringList visiveis;
        QString preenche;
        // Walks the layout in its own order, so the names also check the order of the panels.
        // isHidden() asks about the panel itself and not whether its parents are on screen. A
        // stretch above 0 marks the panel that takes the remaining space.
        for (int i = 0; i < caixa->count(); ++i) {
            QWidget *w = caixa->itemAt(i)->widget();
            if (!w->isHidden())
                visiveis << w->objectName();
            if (caixa->stretch(i) > 0)
                preenche = w->objectName();
        }
        QTEST(visiveis.join(u' '), "visiveis");
        QTEST(preenche, "preenche");
        QFETCH(int, larguraSexo);
        if (larguraSexo)
            QCOMPARE(Panel2->findChild<QWidget *>(QStringLiteral("pnlSexo"))->maximumWidth(), larguraSexo);
    }

    // The romaneio reprint's head count reaches the form however its dialog is left.
    void quantidadeCabecas_data()
    {
        QTest::addColumn<QString>("saida");
        QTest::newRow("Sair") << "sair";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("fechar a janela") << "fechar";
    }
    // Enters 12 and leaves the dialog in one of three ways. None may lose the number, so the
    // dialog has to hand it over on closing and not only from its button.
    void quantidadeCabecas()
    {
        QFETCH(QString, saida);
        abre();
        TF_PesagemAbateDetalheParametro d(form.get(), form.get());
        d.show();
        d.NumEdit1->setFocus();
        d.NumEdit1->SetValue(12);
        if (saida == QLatin1String("sair"))
            d.B_Sair->click();
        else if (saida == QLatin1String("enter"))
            QTest::keyClick(d.NumEdit1, Qt::Key_Return);
        else
            d.close();
        QVERIFY(!d.isVisible());
        // The form keeps the count twice, as the requested quantity and as the running head count,
        // and both must receive it.
        QCOMPARE(estado(*form).qde_cabeca, 12.0);
        QCOMPARE(estado(*form).conta_cabeca, 12);
    }

    // "Totalizar Lote": the lot's end is stamped, the totals print with its first and last
    // carcass, and the list moves to the next lot; an empty lot totals with 0.
    void totalizaLote_data()
    {
        QTest::addColumn<bool>("comCarcacas");
        QTest::newRow("lote com carcaças") << true;
        QTest::newRow("lote vazio") << false;
    }
    // Runs the same steps on a lot with carcasses 50 and 51 and on an empty one. The empty lot
    // must also be closed and printed, with 0 as both first and last carcass.
    void totalizaLote()
    {
        QFETCH(bool, comCarcacas);
        if (comCarcacas)
            carcacasGravadas(148, 4);
        abre(101, true);
        // A click on a disabled button does nothing, so the button is enabled by hand to reach its
        // handler whatever state the form gave it.
        form->SpeedButton4->setEnabled(true);
        form->SpeedButton4->click();
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QVERIFY(!tdb->scalar(QStringLiteral("SELECT DATA_FIM FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101")).isNull());
        // The list must hold exactly one entry, so a second print would fail too. The cast is
        // valid because abre() was asked for a FormTotaliza.
        QCOMPARE(static_cast<FormTotaliza *>(form.get())->impressoes, QList<double>{comCarcacas ? 51.0 : 0.0});
        QCOMPARE(estado(*form).Ticket.primeira_cabeca, comCarcacas ? 50.0 : 0.0);
        QCOMPARE(lista->Q_PesagemCarcaca->fieldByName(QStringLiteral("Lote")).asInteger(), 102);
        // The weighing of the finished lot is closed, so no carcass can be added to it by
        // accident, and the button to open the next one is available again.
        QVERIFY(!estado(*form).Q_Principal->active());
        QVERIFY(form->SpeedButton1->isEnabled());
        // Nothing else of the lot changed.
        QCOMPARE(carcacas().size(), comCarcacas ? 2 : 0);
    }
};

// Creates the application object and runs the slots in the order they are declared. The moc output
// is included afterwards because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TstEstorno)
#include "tst_estorno.moc"
