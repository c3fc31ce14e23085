// The classification form: start-up, badge reading, the save in one transaction and the
// rules at post, on the demo plant (lot 201, badges 0001 to 0003 of today).

#include "FixtureClassificacao.h"
#include "support/TestDatabase.h"
#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_ClassificacaoFinal_p.h"
#include "classification/U_Global_Library.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

namespace {

// Eight digits, the tail of a fixed-layout code: "0001" + hoje() is the 12-character code of badge
// 0001 for today, and a band letter after it makes 13. The date is read again at each call, not
// kept from the start of the test.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }

// Each save's labels noted as "badge/band" in `etiquetas` instead of printed, the ECOTRACE
// classification noted by band in `ecotrace` (or refused: the service is down), the rescue
// weight not sent.
struct FormServicosAnotados : TF_ClassificacaoFinal {
    // The lists are held by reference, so the test that owns them must keep them alive for as long
    // as the form can still save.
    FormServicosAnotados(QStringList &e, QStringList &c, bool falha) : etiquetas(e), ecotrace(c), ecotraceFalha(falha) {}
    QStringList &etiquetas, &ecotrace;
    const bool ecotraceFalha;
    // The band comes first in the parameters but second in the note: banda "AB" with cracha "0002"
    // is noted as "0002/AB".
    void ImprimeEtiquetas(const QString &banda, const QString &cracha) override
    {
        etiquetas << cracha + QLatin1Char('/') + banda;
    }
    void EnviaClassificacaoEcotrace(const QString &banda) override
    {
        // The throw comes before the note, so a refused call leaves `ecotrace` empty.
        // depoisDoCommit() relies on that when it expects no entries for the failing service.
        if (ecotraceFalha)
            throw std::runtime_error("ECOTRACE fora do ar");
        ecotrace << banda;
    }
    void AtualizaPesoResgateEcotrace(double, double) override {}
};

// Each save's labels noted as badge and band in `etiquetas` instead of printed.
struct FormEtiquetasAnotadas : TF_ClassificacaoFinal {
    explicit FormEtiquetasAnotadas(QStringList &e) : etiquetas(e) {}
    QStringList &etiquetas;
    // Badge and band are joined without a separator, so a whole carcass gives "0001AB" and a
    // single half gives "0001A".
    void ImprimeEtiquetas(const QString &banda, const QString &cracha) override { etiquetas << cracha + banda; }
};

// Each save's labels counted in `impressoes` instead of printed.
struct FormEtiquetasContadas : TF_ClassificacaoFinal {
    explicit FormEtiquetasContadas(int &n) : impressoes(n) {}
    int &impressoes;
    // Only the number of calls matters to atomicidade(), which expects it to stay at 0 after a
    // refused save, so badge and band are ignored.
    void ImprimeEtiquetas(const QString &, const QString &) override { ++impressoes; }
};

// Labels counted, and every chamber and address check passing except the destination check
// inside the save's transaction while `destinoAceito` is false.
struct FormCamaraAceita : FormEtiquetasContadas {
    using FormEtiquetasContadas::FormEtiquetasContadas;
    // Starts false, so the first save is refused by GravaDestinoCamara() when its transaction is
    // already open. atomicidade() then sets it to true on the same form and repeats the read.
    bool destinoAceito = false;
    // The checks from here to CapacidadeCamara() ignore their arguments and pass. If one of them
    // refused, the save would stop for another reason and the refusal inside the transaction would
    // not be what is tested.
    bool F_ValidaEnderecamentoBloqueado(const QVariant &) override { return true; }
    bool PosicoesCamara(const QVariant &) override { return true; }
    bool VerificaDestinoCamara(const QVariant &) override { return true; }
    bool F_ValidaEndereco(const QVariant &, const QVariant &) override { return true; }
    bool CapacidadeCamara() override { return true; }
    bool GravaDestinoCamara() override { return destinoAceito; }
};

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot with a matching _data
// function once per row. Each row runs between its own init() and cleanup(), so it starts from a
// new database and no row depends on what another one saved. A typical test changes parameters
// through `tdb`, opens the form, feeds it a code and then checks three things: the dialogs shown,
// the rows stored and the state of the form.
class TstClassificacaoFinal : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    // Records the dialogs the form asks for. It must exist before the form opens, because start-up
    // can already show messages, and tests clear it after opening when they want to check only the
    // messages of the read or save.
    std::unique_ptr<ui::ScriptedAnswerer> respostas;
    std::unique_ptr<TF_ClassificacaoFinal> form;

    // The texts of the recorded dialogs in the order they were shown. Comparing the whole list
    // also catches an extra message, and an empty list proves that nothing was asked.
    QStringList mensagens() const
    {
        QStringList m;
        for (const ui::DialogRequest &r : respostas->requests())
            m << r.text;
        return m;
    }
    QVariant valor(const QString &sql) { return tdb->scalar(sql); }
    // NVL makes a null flag count as 0, so a record that was never touched and one explicitly left
    // open look the same to the tests.
    int classificadoDe(int registro)
    {
        return valor(QStringLiteral("SELECT NVL(CLASSIFICADO,0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                         .arg(registro))
            .toInt();
    }
    // Turns the three tables into one text, to be compared before and after a save that must
    // change nothing. Rows are ordered by their first column so that physical order does not
    // matter. A null and an empty string come out the same, as nothing between two bars.
    QString tabelas()
    {
        QString s;
        for (const QString &t : {QStringLiteral("DRAVO_PEC.REGISTRO_ABATE"), QStringLiteral("DRAVO_PEC.CARCACA_PESAGEM"),
                                 QStringLiteral("DRAVO_PEC.HISTORICO_ANOMALIA")}) {
            // The query goes straight to the driver, and each name is quoted whole, dot included,
            // so "DRAVO_PEC.REGISTRO_ABATE" is taken as one identifier.
            QSqlQuery q = QSqlQuery(tdb->connection());
            q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    s += q.value(i).toString() + QLatin1Char('|');
                s += QLatin1Char('\n');
            }
        }
        return s;
    }
    // `Form`: the form, or one of the subclasses above.
    template <class Form = TF_ClassificacaoFinal, class... Args>
    void abreForm(Args &&...args)
    {
        ::abreForm<Form>(form, EsperaForm::Ativa, std::forward<Args>(args)...);
        // What a packet means depends on the focus: with the badge field focused it is read as a
        // badge, while a six-character code read elsewhere picks a choice, as codigoDeEscolha()
        // shows. Starting here makes the first packet a badge.
        form->EditCracha->setFocus();
    }
    // A weighing of lot 201 at the demo's weighing station.
    void inserePesagem(int id, double peso1, double peso2)
    {
        // Class 7, B address 55 and B destination 2 are marker values that later checks look for,
        // to tell a column that was kept from one that was rewritten. The A address and A
        // destination are left out of the insert, so a value found there afterwards was put there
        // by a later step.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                 "PESO1, PESO2, NOME_TERMINAL, ID_CLASSIFICACAO_PESAGEM, ID_ENDERECO_ALMOXARIFADO_B, "
                                 "ID_TIPIFICACAO_GADO_B) VALUES (:i, 201, 3, :p1, :p2, 'DEMO-PESAGEM', 7, 55, 2)"),
                  {{QStringLiteral("I"), id}, {QStringLiteral("P1"), peso1}, {QStringLiteral("P2"), peso2}});
    }

private Q_SLOTS:
    // The parameters are written before the form opens, because the form takes its set-up from
    // them at start-up. A test that needs other values changes them after this and before its own
    // abreForm().
    void init()
    {
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        // The name under which the station is looked up; linhaDaImpressora() finds it again in the
        // message for an unregistered station. As it sits in the process environment, the child
        // stations get it too, through systemEnvironment().
        qputenv("ClientName", "DEMO-CLASSIFICACAO");
        tdb = std::make_unique<TestDatabase>(true);
        // The keyboard reader: no serial port to open in these tests.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ID_PARAMETRO_BALANCA = 2"));
        // Here 0 means that the audit row is written, whatever the column name suggests:
        // gravacaoCompleta() reads that row, and mesmoCrachaGravadoAoMesmoTempo() sets 1 to have
        // none.
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET ATIVA_LOG_AUDITORIA = 0"));
        // Addresses are not chosen at classification here; the cases that choose them say so.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // Only lot 201's badges here: line 1's records of the demo day are the weighing's.
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 201"));
        // The answerer is set up before the library is loaded and connected, so a dialog raised
        // from here on finds it in place.
        respostas = std::make_unique<ui::ScriptedAnswerer>();
        classificacao::CarregaBiblioteca();
        // The library is pointed at the file behind `tdb`, so the SQL of the tests and the saves
        // of the form work on the same data. It must be loaded first, by the call above.
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(tdb->path()).toUtf8());
    }
    void cleanup()
    {
        // Torn down in reverse order of use: the form goes first because it works on the library's
        // connection, then the library, then the answerer, and the database last, when nothing
        // refers to it any more.
        form.reset();
        classificacao::LibExit();
        respostas.reset();
        tdb.reset();
    }

    // ---------------------------------------------------------------- start-up

    void inicio_data()
    {
        // The first statement of each row is run before the form opens; an empty one leaves the
        // demo set-up as init() made it. The "demo" row is the baseline, and the others each
        // change one thing, so a differing column shows the effect of that one parameter.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("mensagem");      // the only message shown (empty: none)
        QTest::addColumn<bool>("concluido");        // start-up reached its end
        QTest::addColumn<bool>("idade");
        // A height of -1 means that the row does not check it: inicio() compares only values above
        // 0.
        QTest::addColumn<int>("altura");
        QTest::addColumn<bool>("focoAutomatico");
        QTest::addColumn<bool>("qualidade");
        QTest::addColumn<QString>("destino");       // restored from yesterday's classification
        QTest::addColumn<QString>("legenda");
        QTest::newRow("demo") << QString() << QString() << true << false << 524 << false << true
                              << "MERCADO INTERNO" << "Classificação Final";
        QTest::newRow("sem layout de etiqueta: parâmetros nulos")
            << "UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = NULL" << QString() << true << false
            << 524 << true << true << "MERCADO INTERNO" << "Classificação Final";
        QTest::newRow("painel de idade") << "UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1"
                                         << QString() << true << true << -1 << false << true << "MERCADO INTERNO"
                                         << "Classificação Final";
        // Choosing addresses at classification makes the form taller, 616 instead of 524, to hold
        // the extra choice.
        QTest::newRow("endereçamento na classificação")
            << "UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1" << QString() << true << false << 616
            << false << true << "MERCADO INTERNO" << "Classificação Final";
        QTest::newRow("qualidade automática") << "UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 1"
                                              << QString() << true << false << 524 << false << false
                                              << "MERCADO INTERNO" << "Classificação Final";
        // The one row where start-up stops early. The message is shown, the timer of the
        // classified panels is not running and yesterday's destination has not been restored, so
        // that field stays empty.
        QTest::newRow("sem tipo de sequência")
            << "UPDATE DRAVO.CONFIG_DRAVO SET TIPO_SEQUENCIA_ABATE = NULL"
            << "Atenção! Parâmetro \"Tipo Sequência Abate\" não informado nas configurações globais do sistema" << false
            << false << -1 << false << true << QString() << "Classificação Final";
        QTest::newRow("terminal DIF") << "UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TERMINAL_DIF = 1 WHERE ID_PARAMETRO_BALANCA = 2"
                                      << QString() << true << false << 524 << false << true << "MERCADO INTERNO"
                                      << "Classificação DIF";
        // Record 1000 is the one the destination is restored from. Without it the field stays
        // empty, yet start-up still reaches its end and no message is shown.
        QTest::newRow("nada classificado ontem nem hoje")
            << "DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1000" << QString() << true << false << 524
            << false << true << QString() << "Classificação Final";
    }
    void inicio()
    {
        QFETCH(QString, sql);
        QFETCH(QString, mensagem);
        QFETCH(bool, concluido);
        QFETCH(bool, idade);
        QFETCH(int, altura);
        QFETCH(bool, focoAutomatico);
        QFETCH(bool, qualidade);
        QFETCH(QString, destino);
        QFETCH(QString, legenda);
        if (!sql.isEmpty())
            tdb->exec(sql);
        abreForm();
        QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // The running timer serves as the sign that start-up went through to its end.
        QCOMPARE(form->TimerClassificados->isActive(), concluido);
        QCOMPARE(form->pnlIdade->isVisible(), idade);
        if (altura > 0)
            QCOMPARE(form->height(), altura);
        QCOMPARE(form->TimerFocoAutomatico->isActive(), focoAutomatico);
        QCOMPARE(form->DBEditQualidade->isEnabled(), qualidade);
        QCOMPARE(form->DBEditTipificacao->text(), destino);
        QCOMPARE(form->lblEstacaoTrabalhoDIF->text(), legenda);
        // Holds in each row, including the one where start-up stops at the missing sequence type,
        // so this parameter is read before that point.
        QCOMPARE(AcessoTesteClassificacao::estado(*form).solicita_senha_class_final, 1);
    }

    // The printer row: missing, the station goes on without ports; port 1 empty, asked once
    // and stored with one printer.
    void linhaDaImpressora()
    {
        // Both columns are emptied, so the stored "PRN/1" checked below can only come from the
        // form: the port that was answered and a count of one printer.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = NULL, "
                                 "QTDE_IMPRESSORAS_ESTACAO = NULL WHERE ID_PARAMETRO_BALANCA = 2"));
        abreForm();
        // The trailing spaces belong to the message and are compared too.
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Selecione a porta da Impressora                 ")});
        QCOMPARE(valor(QStringLiteral("SELECT PORTA_IMPRESSORA_1 || '/' || QTDE_IMPRESSORAS_ESTACAO FROM "
                                      "DRAVO_PCP.PARAMETRO_BALANCA WHERE ID_PARAMETRO_BALANCA = 2"))
                     .toString(),
                 QStringLiteral("PRN/1"));
        // With one printer there is no second port to choose, so its box stays hidden.
        QVERIFY(!form->cmbPorta2->isVisible());
        // The first form is closed and its message cleared before the row is deleted, so the
        // second start-up is judged on its own messages.
        form.reset();
        respostas->clear();
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PCP.PARAMETRO_BALANCA WHERE ID_PARAMETRO_BALANCA = 2"));
        abreForm();
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Estação de trabalho não cadastrada. DEMO-CLASSIFICACAO")});
        // A station without a row is reported but does not stop start-up, unlike the missing
        // sequence type in inicio_data().
        QVERIFY(form->TimerClassificados->isActive());
    }

    // ---------------------------------------------------------------- reading

    void leituraSerial_data()
    {
        // `sql` may hold several statements separated by "; ". `classificado` is the one record of
        // 1001 to 1003 that must be classified afterwards, and `banda` is what the form holds as
        // the band after the packet, also when the read was refused.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("pacote");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("classificado"); // record classified by the read (0: none)
        QTest::addColumn<QString>("banda");
        const QString d = hoje();
        const QString banda = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1");
        QTest::newRow("12 caracteres: carcaça inteira") << QString() << QStringLiteral("0001") + d << QString() << 1001 << "AB";
        // The X and the two control characters around the code are dropped, which leaves the 12
        // characters of badge 0002. X is not a hexadecimal digit, so it also ends the \x02 escape
        // in the literal.
        QTest::newRow("ruído filtrado") << QString() << QStringLiteral("\x02X0002") + d + QStringLiteral("\x03") << QString() << 1002 << "AB";
        // The letter is refused because band mode is off, but the form has already taken it as the
        // band by then: `vBanda` is "A" although nothing was saved.
        QTest::newRow("banda sem modo banda") << QString() << QStringLiteral("0001") + d + QStringLiteral("A") << "Código de Barras Inválido!" << 0 << "A";
        QTest::newRow("modo banda, banda A") << banda << QStringLiteral("0001") + d + QStringLiteral("A") << QString() << 1001 << "A";
        // The reverse case: in band mode 12 characters do not say which half was read, so the code
        // is refused and the band remains "AB".
        QTest::newRow("modo banda sem a letra")
            << banda << QStringLiteral("0001") + d << "É necessário que a ultima posição(13) do código de barras seja A ou B da banda! "
            << 0 << "AB";
        // Split as badge 0001, day 01, month 01 and year 2000. The badge exists, so it is the date
        // alone that refuses the code.
        QTest::newRow("data de outro dia") << QString() << "000101012000" << "Data da Etiqueta Inválida: 01/01/2000" << 0
                                           << "AB";
        QTest::newRow("X e F2 guarda só o 2") << QString() << "XF2" << "Data inválida" << 0 << "AB";
        QTest::newRow("crachá inexistente") << QString() << QStringLiteral("0007") + d << "Crachá inexistente ou Já foi Lido ! " << 0
                                            << "AB";
        // Record 1001 is expected to be 1 because the statement of the row set it, not because of
        // the read. The operator gets the same message as for a badge that does not exist.
        QTest::newRow("já classificado")
            << "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1001" << QStringLiteral("0001") + d
            << "Crachá inexistente ou Já foi Lido ! " << 1001 << "AB";
        // Under method C the code has no badge and date parts: all ten characters are compared
        // with CRACHA, and no date check gets in the way.
        QTest::newRow("método C: o código inteiro") << "UPDATE DRAVO_PEC.PARAMETROS SET METODO_IDENTIFICA_ANIMAL_ABATE = "
                                                       "'C'; UPDATE DRAVO_PEC.REGISTRO_ABATE SET CRACHA = '5566778899' "
                                                       "WHERE ID_REGISTRO_ABATE = 1003"
                                                    << "5566778899" << QString() << 1003 << "AB";
        // A packet beginning with a letter can be a command instead of a badge. This one shows no
        // message and classifies nothing.
        QTest::newRow("comando: letra na frente, nenhum crachá lido") << QString() << "XALTC" << QString() << 0 << "AB";
    }
    void leituraSerial()
    {
        QFETCH(QString, sql);
        QFETCH(QString, pacote);
        QFETCH(QString, mensagem);
        QFETCH(int, classificado);
        QFETCH(QString, banda);
        // One statement per call, split at a semicolon followed by a space, so a statement in a
        // row must not contain that pair itself.
        for (const QString &s : sql.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            tdb->exec(s);
        abreForm();
        respostas->clear();
        // Called directly with the text of a packet, as no serial port is open in these tests;
        // everything after reception runs as it would with a reader.
        form->DataPacketLeitorPacket(pacote);
        QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(AcessoTesteClassificacao::estado(*form).vBanda, banda);
        // All three records are looked at, so classifying the wrong one fails as surely as
        // classifying none.
        for (int r : {1001, 1002, 1003})
            QCOMPARE(classificadoDe(r), r == classificado ? 1 : 0);
    }

    // The keyboard wedge: 11 characters get a leading zero; Enter identifies and saves.
    void leituraTeclado()
    {
        abreForm();
        respostas->clear();
        form->chkManual->setFocus(); // the first digit brings the focus back
        // The digit is sent to the check box, not to the badge field. The form must move the focus
        // and keep the digit as well: the length of 11 checked below counts it.
        QTest::keyClick(form->chkManual, Qt::Key_0, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), form->EditCracha);
        // Ten characters follow the 0 already there, which makes "002" and the date, 11 in all.
        // With one more zero in front this becomes "0002" and the date, the full code of badge
        // 0002.
        QTest::keyClicks(form->EditCracha, hoje().prepend(QStringLiteral("02")));
        QCOMPARE(form->EditCracha->text().size(), 11);
        QTest::keyClick(form->EditCracha, Qt::Key_Return);
        QCOMPARE(mensagens(), QStringList());
        QCOMPARE(classificadoDe(1002), 1);
        // The field is emptied after the save; otherwise the digits of the next badge would be
        // added to this one.
        QVERIFY(form->EditCracha->text().isEmpty());
    }

    // A six-character choice code read while another control has the focus picks the item.
    void codigoDeEscolha()
    {
        abreForm();
        form->chkManual->setFocus();
        // The two codes here differ in their first digit, and with it in the list they pick from:
        // 200002 sets the destination and 300002 the quality, each to its item 2.
        form->DataPacketLeitorPacket(QStringLiteral("200002"));
        QCOMPARE(form->DBEditTipificacao->text(), QStringLiteral("EXPORTACAO"));
        form->DataPacketLeitorPacket(QStringLiteral("300002"));
        QCOMPARE(form->DBEditQualidade->text(), QStringLiteral("PREMIUM"));
        // With the focus back on the badge field the next packet is a badge again. The two choices
        // stay on the form and are saved with it, hence "2/2".
        form->EditCracha->setFocus();
        form->DataPacketLeitorPacket(QStringLiteral("0003") + hoje());
        QCOMPARE(valor(QStringLiteral("SELECT ID_TIPIFICACAO || '/' || ID_QUALIDADE FROM DRAVO_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = 1003"))
                     .toString(),
                 QStringLiteral("2/2"));
    }

    // ---------------------------------------------------------------- saving
    // F9 on a badge typed but not identified opens the record itself; under method "C" by
    // the whole code, as reading does.
    void f9SemIdentificar_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("registro");
        QTest::newRow("layout fixo") << QString() << QStringLiteral("0002") + hoje() << 1002;
        // Records 1002 and 1003 get codes that share their first four characters, 5566. A search
        // by those four alone could open 1002, so the row passes only if the whole code is used.
        QTest::newRow("método C: código inteiro")
            << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET METODO_IDENTIFICA_ANIMAL_ABATE = 'C'; "
                              "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CRACHA = '5566778899' WHERE ID_REGISTRO_ABATE = 1003; "
                              "UPDATE DRAVO_PEC.REGISTRO_ABATE SET CRACHA = '5566000000' WHERE ID_REGISTRO_ABATE = 1002")
            << QStringLiteral("5566778899") << 1003;
    }
    void f9SemIdentificar()
    {
        QFETCH(QString, sql);
        QFETCH(QString, digitado);
        QFETCH(int, registro);
        for (const QString &c : sql.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            tdb->exec(c);
        abreForm();
        // Manual mode is switched on first, and setText() sends no key events, so the text stands
        // in the field without having been identified. The F9 button then has to open the record
        // by itself.
        form->chkManual->click();
        form->EditCracha->setText(digitado);
        respostas->clear();
        form->B_Grava->click();
        QCOMPARE(mensagens(), QStringList());
        for (int r : {1001, 1002, 1003})
            QCOMPARE(classificadoDe(r), r == registro ? 1 : 0);
        // Manual entry holds for one badge: the save switches it off again.
        QVERIFY(!form->chkManual->isChecked());
    }


    // What the weighing station reads of a classification: the record classified, not yet
    // weighed, of the day and company, with the choices; the audit row of the save.
    void gravacaoCompleta()
    {
        abreForm();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        // The conditions are those under which the weighing station picks up a classified carcass.
        // If the save left one of them unmet, the carcass would be stored as classified but would
        // not reach the weighing, so the count must be exactly 1.
        QCOMPARE(valor(QStringLiteral(
                           "SELECT count(*) FROM DRAVO_PEC.REGISTRO_ABATE r, DRAVO_PEC.LOTE_ABATE l, "
                           "DRAVO_PEC.ORDEM_COMPRA_GADO o WHERE l.id_lote_abate = r.id_lote_abate AND "
                           "o.id_ordem_compra_gado = l.id_ordem_compra_gado AND r.data_abate = TRUNC(SYSDATE) AND "
                           "o.codigo_empresa = 1 AND r.id_carcaca_pesagem IS NULL AND r.classificado = 1 AND "
                           "nvl(r.classificado_dif,0) = 0"))
                     .toInt(),
                 1);
        // In order: species, destination, quality, carcass grading, the last point updated and the
        // last band. "AB" stands for both halves saved at once.
        QCOMPARE(valor(QStringLiteral("SELECT ID_ESPECIE || '/' || ID_TIPIFICACAO || '/' || ID_QUALIDADE || '/' || "
                                      "ID_TIPIFICACAO_CARCACA || '/' || ULTIMO_PONTO_ATUALIZADO || '/' || "
                                      "ULTIMA_BANDA_CLASSIFICADA FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                     .toString(),
                 QStringLiteral("3/1/1/1/FIN/AB"));
        // The row exists because init() leaves the audit on. The text is compared whole, with the
        // full code that was read, not just the badge.
        QCOMPARE(valor(QStringLiteral("SELECT OBSERVACAO FROM DRAVO.LOG_DRAVO")).toString(),
                 QStringLiteral("ID_LOTE_ABATE:201; ID_REGISTRO_ABATE:1001; Codigo de Barras:0001") + hoje());
        // The classified panels show it once the save is over.
        QCOMPARE(form->lblUltimaSequencia->text(), QStringLiteral("1"));
        QCOMPARE(form->CDS_CarcacasClassificadas->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asInteger(), 1);
    }

    // After the commit: labels print unless the traceability labels print at the weighing;
    // a failing outside service is logged and neither stops the labels nor the reset.
    void depoisDoCommit_data()
    {
        // `local` says where the traceability labels print: 1 at the weighing, so the
        // classification prints none, and 0 here. It is stored in the parameters before the form
        // opens.
        QTest::addColumn<int>("local");
        QTest::addColumn<bool>("ecotraceFalha");
        QTest::addColumn<int>("impressoes");
        QTest::newRow("etiquetas na pesagem: não imprime") << 1 << false << 0;
        QTest::newRow("etiquetas na classificação") << 0 << false << 1;
        QTest::newRow("ECOTRACE falha, imprime assim mesmo") << 0 << true << 1;
    }
    void depoisDoCommit()
    {
        QFETCH(int, local);
        QFETCH(bool, ecotraceFalha);
        QFETCH(int, impressoes);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = :l"),
                  {{QStringLiteral("L"), local}});
        QStringList impressas, enviadas;
        abreForm<FormServicosAnotados>(impressas, enviadas, ecotraceFalha);
        respostas->clear();
        // The service's failure is logged.
        if (ecotraceFalha)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        // The warning expected for a failing service must really arrive, because QtTest fails a
        // test whose ignoreMessage() was not matched. So the log entry is checked too, although
        // any text is accepted.
        form->DataPacketLeitorPacket(QStringLiteral("0002") + hoje());
        QCOMPARE(classificadoDe(1002), 1);
        QCOMPARE(impressas.size(), impressoes);
        // first() must not be called on an empty list, so the text of the label is compared only
        // in rows where one is printed.
        if (impressoes)
            QCOMPARE(impressas.first(), QStringLiteral("0002/AB"));
        // The service is called whether or not labels print here: the row with labels at the
        // weighing still expects one entry. Only the failing service leaves the list empty.
        QCOMPARE(enviadas.size(), ecotraceFalha ? 0 : 1);
        QCOMPARE(mensagens(), QStringList());
        // The form is ready for the next badge, also after the outside service failed: the record
        // was already committed, and that failure does not undo it.
        QVERIFY(form->EditCracha->text().isEmpty());
    }

    // Two stations hold the same badge: the first to save classifies and prints; the other,
    // which opened the record while it was still open, is refused inside its transaction, writes
    // and prints nothing and says which station's work stands.
    void mesmoCrachaEmDuasEstacoes()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0"));
        // Emptied on all records, so the user named in the refusal can only be the one set further
        // down, after station B has saved.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET USUARIO_CLASSIFICACAO = NULL"));
        QStringList etiquetasA, etiquetasB;
        abreForm<FormEtiquetasAnotadas>(etiquetasA);
        // Station A: automatic printing off, the badge is read and held open.
        form->CheckBoxEtiqueta->setChecked(false);
        // With automatic printing off, a read opens the record and waits for F9 instead of saving
        // at once. That gives station A a copy of the record from before B's save.
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        QVERIFY(form->cds_Registro->active() && !form->cds_Registro->isEmpty());
        // Station B reads the same badge and saves at once.
        auto outra = std::make_unique<FormEtiquetasAnotadas>(etiquetasB);
        // A second form in the same process, with its own record and its own list of labels but
        // the same library. It is shown so that it can take the packet like a real station.
        outra->show();
        QVERIFY(QTest::qWaitForWindowExposed(outra.get()));
        // gravacaoConcluida carries true for a completed save and false for a refused one. The spy
        // is made before the packet because B's save runs within that call.
        QSignalSpy fimB(outra.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        outra->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        QCOMPARE(fimB.count(), 1);
        QCOMPARE(fimB.first().first().toBool(), true);
        QCOMPARE(etiquetasB, QStringList{QStringLiteral("0001AB")});
        // Written directly, after B's save, so that A's refusal has a known name to show. The
        // snapshot comes after this change; taken earlier, it would differ from the tables for a
        // reason that has nothing to do with A.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET USUARIO_CLASSIFICACAO = 'OPERADOR_B' "
                                 "WHERE ID_REGISTRO_ABATE = 1001"));
        const QString depoisDeB = tabelas();
        // A's F9 finds the carcass classified.
        respostas->clear();
        QSignalSpy fimA(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        form->B_GravaClick();
        QCOMPARE(fimA.count(), 1);
        QCOMPARE(fimA.first().first().toBool(), false);
        QCOMPARE(etiquetasA, QStringList());
        // A's refused save has left no trace: the tables are exactly as B's save and the name
        // written above left them.
        QCOMPARE(tabelas(), depoisDeB);
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Crachá 0001: a carcaça já foi classificada por outra estação "
                                                         "(usuário OPERADOR_B). Nada foi gravado nem impresso.")});
        // A transaction left open would carry the refused work into the next badge, which is saved
        // on this same connection.
        QVERIFY(!Global_Library->DBXConnection->inTransaction());
        // The next badge is saved as usual.
        form->CheckBoxEtiqueta->setChecked(true);
        // Automatic printing is on again, so this read saves at once. The single label "0002AB"
        // shows that the refused badge was not printed late either.
        form->DataPacketLeitorPacket(QStringLiteral("0002") + hoje());
        QCOMPARE(classificadoDe(1002), 1);
        QCOMPARE(etiquetasA, QStringList{QStringLiteral("0002AB")});
    }

    // Two stations (processes of their own) have both read the same badge and both save while a
    // third connection holds the write lock: each waits for the lock after its own checks.
    // Once it frees, one classifies and the other is refused: the check that the carcass is
    // still open is made under the lock, not before it.
    void mesmoCrachaGravadoAoMesmoTempo()
    {
        // No audit row: its own commit would line the two stations up before their checks.
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET ATIVA_LOG_AUDITORIA = 1"));
        // The children copy this process's environment, with the station name set in init(), and
        // use Qt's offscreen platform so that their forms need no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess estacoes[2];
        QString saidas[2];
        // Waits until station `i` has printed `texto`, and gives up after 60 seconds or when the
        // process ends. Output is collected in `saidas`, so a text that arrived during an earlier
        // wait is found at once. The read after the loop picks up what a process wrote just before
        // it ended.
        auto le = [&](int i, const QString &texto) {
            QDeadlineTimer limite(60000);
            while (!saidas[i].contains(texto) && !limite.hasExpired() && estacoes[i].state() == QProcess::Running) {
                estacoes[i].waitForReadyRead(100);
                saidas[i] += QString::fromUtf8(estacoes[i].readAllStandardOutput());
            }
            saidas[i] += QString::fromUtf8(estacoes[i].readAllStandardOutput());
            return saidas[i].contains(texto);
        };
        for (int i = 0; i < 2; ++i) {
            estacoes[i].setProcessEnvironment(env);
            estacoes[i].start(QStringLiteral(CLASSIFICA_INTERROMPIDA),
                              {tdb->path(), QStringLiteral("0001") + hoje(), QStringLiteral("concorre")});
            QVERIFY(estacoes[i].waitForStarted());
        }
        // Both must have the record open before the lock is taken. A station that read the badge
        // after the other had saved would be refused at the read, and the check inside the
        // transaction would not be reached.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(le(i, QStringLiteral("LIDO")), qPrintable(saidas[i] + QString::fromUtf8(estacoes[i].readAllStandardError())));
        // Both have the record open; the lock is taken before either saves.
        QSqlQuery trava(tdb->connection());
        // In SQLite, BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN waits for
        // the first write. Other connections can still read, so the two stations get through their
        // first checks and stop only where they want to write.
        QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // Each helper waits for a line on its standard input before it saves, so both are released
        // together, after the lock is in place.
        for (QProcess &p : estacoes)
            p.write("\n");
        for (int i = 0; i < 2; ++i)
            QVERIFY(le(i, QStringLiteral("GRAVANDO")));
        // Long enough for both to reach the lock, well within its wait (2 s).
        QTest::qWait(700);
        // Nothing was written under this transaction, so the commit changes no data and just frees
        // the lock for whichever station gets it first.
        QVERIFY(trava.exec(QStringLiteral("COMMIT")));
        QStringList erros;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(estacoes[i].waitForFinished(60000));
            saidas[i] += QString::fromUtf8(estacoes[i].readAllStandardOutput());
            erros << QString::fromUtf8(estacoes[i].readAllStandardError());
        }
        // Which station wins is left open, so the outcomes of the two are added up. Requiring one
        // of each rules out both saving and both being refused.
        const int gravadas = saidas[0].count(QStringLiteral("CONCLUIDA 1")) + saidas[1].count(QStringLiteral("CONCLUIDA 1"));
        const int recusadas = saidas[0].count(QStringLiteral("CONCLUIDA 0")) + saidas[1].count(QStringLiteral("CONCLUIDA 0"));
        QVERIFY2(gravadas == 1 && recusadas == 1, qPrintable(saidas[0] + saidas[1] + erros.join(QLatin1Char('|'))));
        // The helpers report their dialogs on the error output. The text shows that the loser was
        // refused because the carcass was already classified, not because its wait for the lock
        // ran out.
        QVERIFY2(erros.join(QLatin1Char('|')).contains(QStringLiteral("já foi classificada por outra estação")),
                 qPrintable(erros.join(QLatin1Char('|'))));
        QCOMPARE(classificadoDe(1001), 1);
    }

    // Band mode, the two halves at two stations: the other station changes a column of the
    // carcass both halves share after this one read its badge. The save is refused inside its
    // transaction, naming the other station (nothing written, no label), unless the operator
    // chose the same.
    void colunasCompartilhadas_data()
    {
        // `alteracao` is a piece of a SET list, put into the UPDATE of the other station.
        // `alteradas` is the list of changed columns as the message words it, which is why the
        // third row joins two names with a comma.
        QTest::addColumn<QString>("alteracao");
        QTest::addColumn<QString>("alteradas"); // empty: saved
        QTest::newRow("espécie") << "ID_ESPECIE = 2" << "a espécie";
        QTest::newRow("tipificação") << "ID_TIPIFICACAO_CARCACA = 2" << "a tipificação";
        QTest::newRow("as duas") << "ID_ESPECIE = 2, ID_TIPIFICACAO_CARCACA = 2" << "a espécie, a tipificação";
        // The other station writes grading 1, which is also what this operator is about to save.
        // The column was changed, but there is nothing to disagree about, so the save goes
        // through.
        QTest::newRow("a mesma escolha do operador") << "ID_TIPIFICACAO_CARCACA = 1" << QString();
    }
    void colunasCompartilhadas()
    {
        QFETCH(QString, alteracao);
        QFETCH(QString, alteradas);
        // Band mode is on but the check of the order of the bands is off, so the other half can be
        // saved between this read and its save without a message about the sequence.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                                 "UTILIZA_DESCLASSIFICACAO_BANDA = 1, VALIDA_CLASSIF_FINAL_BANDA = 0"));
        QStringList etiquetas;
        abreForm<FormEtiquetasAnotadas>(etiquetas);
        form->CheckBoxEtiqueta->setChecked(false);
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje() + QStringLiteral("A"));
        QVERIFY(form->cds_Registro->active() && !form->cds_Registro->isEmpty());
        // Stands for the other station saving band B while A is held open here: the shared columns
        // change, the B flag is set, and the name goes into the band B user column, which is where
        // the message takes it from.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET %1, CLASSIFICADO_BANDA_B = 1, "
                                 "USUARIO_CLASS_BANDA_B = 'OPERADOR_B' WHERE ID_REGISTRO_ABATE = 1001")
                      .arg(alteracao));
        // Taken after the other station's change, so the comparison further down covers only what
        // this form might write.
        const QString antes = tabelas();
        respostas->clear();
        QSignalSpy fim(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        form->B_GravaClick();
        QCOMPARE(fim.count(), 1);
        QCOMPARE(fim.first().first().toBool(), alteradas.isEmpty());
        // The row with the same choice is a normal save: no message, a label for half A alone, and
        // the record classified. The refusal checks below do not apply to it.
        if (alteradas.isEmpty()) {
            QCOMPARE(mensagens(), QStringList());
            QCOMPARE(etiquetas, QStringList{QStringLiteral("0001A")});
            QCOMPARE(classificadoDe(1001), 1);
            return;
        }
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Crachá 0001: outra estação (usuário OPERADOR_B) alterou %1 da carcaça "
                                                         "depois da leitura. Nada foi gravado nem impresso. Leia o crachá "
                                                         "novamente.")
                                              .arg(alteradas)});
        QCOMPARE(etiquetas, QStringList());
        QCOMPARE(tabelas(), antes);
        QVERIFY(!Global_Library->DBXConnection->inTransaction());
    }

    // A refusal in the rules, a database error while applying, the chamber check refused inside
    // the transaction: every table the save writes stays as it was, and the form is ready for
    // the next badge.
    void atomicidade_data()
    {
        // `caso` selects the fault and the set-up that goes with it. An empty `mensagem` means
        // that the text is not checked, only that the save failed and left nothing behind.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("regra recusa (segunda banda não pesada)") << "regra" << "Atenção! Aguarde a pesagem da segunda banda ! ";
        QTest::newRow("registro apagado por outro posto") << "banco"
                                                          << "Registro não encontrado ou alterado por outro usuário: "
                                                             "DRAVO_PEC.REGISTRO_ABATE";
        QTest::newRow("destino da câmara recusado") << "camara" << QString();
    }
    void atomicidade()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        // The anomaly history is written before the refusal in every case: a DIA whose age disagrees.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1, "
                                 "LOCAL_IMP_ETQ_RASTREABILIDADE = 0"));
        // This statement and the inserts after it form a chain: lot 201 gets destination 1, the
        // destination lists the DIA motive as disqualifying, and the motive must exist itself. If
        // a link were missing no anomaly would be written, and the test would no longer show that
        // a write made before the refusal is undone.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET ID_DESTINO_ABATE = 1 WHERE ID_LOTE_ABATE = 201"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO) VALUES (1, 'UE')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO) VALUES ('I#D.I.A.', 'DIA')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                                 "DESCLASSIFICA) VALUES (1, 'I#D.I.A.', 1)"));
        // A birth 1500 days ago is about 49 months, far from the "ATE 24 MESES" chosen on the form
        // below, so the ages disagree.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DIA (ID_DIA, DATA_NASCIMENTO, ID_IDADE) VALUES (1, SYSDATE - 1500, 3)"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_DIA = 1, ID_IDADE = 3 WHERE ID_REGISTRO_ABATE = 1001"));
        // In the rule case the second half weighs 0, which has the save refused when the record is
        // posted. The other cases get 120.5 + 119.5 and pass that rule, so they fail at their own
        // point.
        inserePesagem(501, 120.5, caso == QStringLiteral("regra") ? 0 : 119.5);
        if (caso == QStringLiteral("camara")) {
            tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1, VALIDA_DESTINO_CAMARA = 1"));
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
                                     "CODIGO_ALMOXARIFADO, DESCRICAO) VALUES (77, 10, 'CAMARA 1 - TRILHO 3')"));
        }
        int impressoes = 0;
        FormCamaraAceita *camara = nullptr;
        if (caso == QStringLiteral("camara")) {
            abreForm<FormCamaraAceita>(impressoes);
            // The cast is valid because the line above has just made the form as this type. The
            // pointer stays null in the other cases and is used only under the same condition.
            camara = static_cast<FormCamaraAceita *>(form.get());
        } else {
            abreForm<FormEtiquetasContadas>(impressoes);
        }
        // Chosen before the badge is read, since with automatic printing on the read goes straight
        // to the save.
        form->DBEditIdade->setText(QStringLiteral("ATE 24 MESES"));
        if (caso == QStringLiteral("camara"))
            form->DBEditEndereco->setText(QStringLiteral("CAMARA 1 - TRILHO 3"));
        if (caso == QStringLiteral("banco")) {
            // Another station removes the record after it was read.
            form->EditCracha->setText(QStringLiteral("0001") + hoje());
            QVERIFY(form->AbreRegistro(QStringLiteral("0001")));
            // The record is open and in edit when its row is deleted, so the form works on a copy
            // that no longer has a row behind it. The fault appears only when the changes are
            // applied.
            form->cds_Registro->edit();
            tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"));
        }
        // Taken after the whole set-up, including the deletion, and right before the save, so any
        // difference afterwards was made by the save itself.
        const QString antes = tabelas();
        QSignalSpy fim(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        respostas->clear();
        // Here the record is already open, and reading the badge again would not find the deleted
        // row, so the save is called directly. The other cases run the whole path from the packet.
        if (caso == QStringLiteral("banco"))
            form->B_GravaClick();
        else
            form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        QCOMPARE(fim.count(), caso == QStringLiteral("regra") ? 1 : 1);
        QCOMPARE(fim.first().first().toBool(), false);
        QCOMPARE(tabelas(), antes);
        // Labels belong after the commit, so a save that was undone must not have printed any.
        QCOMPARE(impressoes, 0);
        if (!mensagem.isEmpty())
            QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens().join(QLatin1Char('|'))));
        QVERIFY(form->EditCracha->text().isEmpty());
        QVERIFY(!Global_Library->DBXConnection->inTransaction());
        // The same save without the fault writes the record, its anomaly and the weighing at once.
        if (caso == QStringLiteral("camara")) {
            // Same form, same badge and same data; only the answer of the chamber check changes.
            // That the save now succeeds shows that this check alone stopped it and that the
            // refused attempt did not spoil the form.
            camara->destinoAceito = true;
            form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
            QCOMPARE(classificadoDe(1001), 1);
            // Exactly one: the anomaly written by the refused attempt was undone, and the second
            // attempt wrote it again.
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1001 "
                                          "AND MOTIVO_DESCLASSIFICACAO = 'I#D.I.A.'"))
                         .toInt(),
                     1);
            QCOMPARE(valor(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                         .toInt(),
                     501);
        }
    }

    // kill -9 while the save holds its transaction (inside the chamber check, after every
    // write): nothing of it is left. The same run allowed to finish writes everything.
    void interrompidaPorKill()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1, VALIDA_DESTINO_CAMARA = 1"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
                                 "CODIGO_ALMOXARIFADO, DESCRICAO) VALUES (77, 10, 'CAMARA 1 - TRILHO 3')"));
        inserePesagem(501, 120.5, 119.5);
        const QString antes = tabelas();
        // The killed run comes first, on the same database and badge as the one that finishes. The
        // second run therefore also shows that the killed one left neither a lock nor a half-saved
        // record in its way.
        for (const bool mata : {true, false}) {
            QProcess filho;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            filho.setProcessEnvironment(env);
            // The last argument tells the helper what to do inside the chamber check: "espera"
            // stays there with the transaction open, "segue" goes on to the end.
            filho.start(QStringLiteral(CLASSIFICA_INTERROMPIDA),
                        {tdb->path(), QStringLiteral("0001") + hoje(), mata ? QStringLiteral("espera") : QStringLiteral("segue")});
            QVERIFY(filho.waitForStarted());
            if (mata) {
                QString saida;
                QDeadlineTimer limite(60000);
                // "DENTRO" is printed from inside the open transaction, so killing the helper
                // after seeing it hits the intended moment. The loop also ends if the helper stops
                // early or 60 seconds pass, and the check after it then shows its output.
                while (!saida.contains(QStringLiteral("DENTRO")) && !limite.hasExpired() &&
                       filho.state() == QProcess::Running) {
                    filho.waitForReadyRead(200);
                    saida += QString::fromUtf8(filho.readAllStandardOutput());
                }
                QVERIFY2(saida.contains(QStringLiteral("DENTRO")), qPrintable(saida + QString::fromUtf8(filho.readAllStandardError())));
                // The other station cannot see anything of the open save.
                QCOMPARE(tabelas(), antes);
                // On Unix kill() sends SIGKILL, which a process cannot catch: no destructor and no
                // rollback of its own runs. What is undone afterwards is undone by the database.
                filho.kill();
                QVERIFY(filho.waitForFinished());
                // Read again after the process is gone. The comparison before the kill shows that
                // the open save was invisible; this one shows that it was dropped.
                QCOMPARE(tabelas(), antes);
            } else {
                QVERIFY(filho.waitForFinished(60000));
                QVERIFY2(filho.exitCode() == 0, filho.readAllStandardError().constData());
                QCOMPARE(classificadoDe(1001), 1);
                // A whole-carcass save gives both halves the new destination and address.
                QCOMPARE(valor(QStringLiteral("SELECT ID_TIPIFICACAO_GADO || '/' || ID_ENDERECO_ALMOXARIFADO || '/' || "
                                              "ID_TIPIFICACAO_GADO_B || '/' || ID_ENDERECO_ALMOXARIFADO_B FROM "
                                              "DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 501"))
                             .toString(),
                         QStringLiteral("1/77/1/77"));
            }
        }
    }

    // ---------------------------------------------------------------- rules

    // Which weighing the record takes: the lowest free one of the lot, weighed for the band.
    void ligacaoPesagem_data()
    {
        // A `peso2` below 0 means that no weighing is inserted at all, and `pesagem` 0 that the
        // record must end up without one. An empty `enderecos` goes with the rows where weighing
        // 501 does not exist.
        QTest::addColumn<bool>("modoBanda");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<double>("peso2");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("pesagem");
        QTest::addColumn<bool>("pesagemSemEndereco");
        QTest::addColumn<QString>("enderecos"); // of weighing 501 after the save: A/B
        const QString d = hoje();
        QTest::newRow("inteira pesada") << false << QStringLiteral("0001") + d << 119.5 << 0 << QString() << 501 << false
                                        << "55/55";
        // A record without an address leaves both halves of the weighing without one.
        QTest::newRow("inteira pesada, sem endereço") << false << QStringLiteral("0001") + d << 119.5 << 0 << QString() << 501
                                                      << true << "nulo/nulo";
        // Band B needs the second weight, which is 0, so the save is refused and the A address
        // stays null as it was inserted. The next row has the same weights but reads band A, for
        // which the first weight is enough.
        QTest::newRow("banda B sem peso2") << true << QStringLiteral("0001") + d + QStringLiteral("B") << 0.0 << 0
                                           << "Atenção! Aguarde a pesagem da segunda banda ! " << 0 << false << "nulo/55";
        QTest::newRow("banda A só com peso1") << true << QStringLiteral("0001") + d + QStringLiteral("A") << 0.0 << 0 << QString()
                                              << 501 << false << "55/55";
        QTest::newRow("banda A sem endereço") << true << QStringLiteral("0001") + d + QStringLiteral("A") << 0.0 << 0
                                              << QString() << 501 << true << "nulo/nulo";
        // Mode 0 lets the classification come before the weighing, so the record is saved without
        // a link. With mode 2, in the next row, the same situation is refused.
        QTest::newRow("sem pesagem livre, classifica antes") << false << QStringLiteral("0002") + d << -1.0 << 0 << QString() << 0
                                                             << false << QString();
        QTest::newRow("sem pesagem livre, pesa antes") << false << QStringLiteral("0002") + d << -1.0 << 2
                                                       << "Atenção! Aguarde a pesagem da carcaça ! " << 0 << false << QString();
    }
    void ligacaoPesagem()
    {
        QFETCH(bool, modoBanda);
        QFETCH(QString, codigo);
        QFETCH(double, peso2);
        QFETCH(int, modo);
        QFETCH(QString, mensagem);
        QFETCH(int, pesagem);
        QFETCH(bool, pesagemSemEndereco);
        QFETCH(QString, enderecos);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = :b, "
                                 "MODO_CLASSIFICACAO_FINAL = :m"),
                  {{QStringLiteral("B"), modoBanda ? 1 : 0}, {QStringLiteral("M"), modo}});
        if (peso2 >= 0) {
            // The higher id goes in first, so a search that took the rows in insertion order would
            // pick 502. Expecting 501 proves that the lowest id is chosen.
            inserePesagem(502, 130, peso2);
            inserePesagem(501, 120.5, peso2); // inserted last, still the lowest id
        }
        if (pesagemSemEndereco)
            tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ID_ENDERECO_ALMOXARIFADO_B = NULL"));
        abreForm();
        respostas->clear();
        form->DataPacketLeitorPacket(codigo);
        // A refusal at post is followed by the save's report of the cancelled post.
        QCOMPARE(mensagens(), (mensagem.isEmpty() ? QStringList() : QStringList{mensagem, QStringLiteral("Operation aborted")}));
        // The record that goes with the badge read: 1001 for 0001, and 1002 for the rows that read
        // 0002.
        const QString reg = codigo.startsWith(QStringLiteral("0001")) ? QStringLiteral("1001") : QStringLiteral("1002");
        // NVL turns a missing link into 0, the value the rows use for no weighing.
        QCOMPARE(valor(QStringLiteral("SELECT NVL(ID_CARCACA_PESAGEM, 0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE "
                                      "ID_REGISTRO_ABATE = ") + reg)
                     .toInt(),
                 pesagem);
        if (!enderecos.isEmpty())
            QCOMPARE(valor(QStringLiteral("SELECT NVL(TO_CHAR(ID_ENDERECO_ALMOXARIFADO), 'nulo') || '/' || "
                                          "NVL(TO_CHAR(ID_ENDERECO_ALMOXARIFADO_B), 'nulo') FROM DRAVO_PEC.CARCACA_PESAGEM "
                                          "WHERE ID_CARCACA_PESAGEM = 501"))
                         .toString(),
                     enderecos);
    }

    // Band mode: A then B of one carcass keeps each half's address and destination on the
    // weighing row; the B save does not copy the A values over the B half.
    void enderecoDaBandaB()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1"));
        inserePesagem(501, 120.5, 119.5);
        // The halves get different addresses, 44 and 55, so a copy from one to the other would
        // show at once.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET ID_ENDERECO_ALMOXARIFADO = 44 WHERE ID_CARCACA_PESAGEM = 501"));
        abreForm();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje() + QStringLiteral("A"));
        // Destination A and B, then address A and B. The same query is run after each of the two
        // saves.
        const QString linha = QStringLiteral("SELECT ID_TIPIFICACAO_GADO || '/' || ID_TIPIFICACAO_GADO_B || '/' || "
                                             "ID_ENDERECO_ALMOXARIFADO || '/' || ID_ENDERECO_ALMOXARIFADO_B FROM "
                                             "DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 501");
        // Saving A set its destination to 1. The B destination is still the 2 from
        // inserePesagem(), and neither address moved.
        QCOMPARE(valor(linha).toString(), QStringLiteral("1/2/44/55"));
        // The focus leaves the badge field so that the six characters are taken as a choice, and
        // must return before the badge of half B is read.
        form->chkManual->setFocus();
        form->DataPacketLeitorPacket(QStringLiteral("200002")); // band B goes for export
        form->EditCracha->setFocus();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje() + QStringLiteral("B"));
        QCOMPARE(valor(QStringLiteral("SELECT CLASSIFICADO || '/' || CLASSIFICADO_BANDA_B || '/' || ID_TIPIFICACAO_B "
                                      "FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                     .toString(),
                 QStringLiteral("1/1/2"));
        // The weighing's B address (55) came with the weighing and stays.
        QCOMPARE(valor(linha).toString(), QStringLiteral("1/2/44/55"));
    }

    void ordemBandas_data()
    {
        // All reads but the last prepare the situation. The messages are cleared before each read,
        // so `mensagem` is compared with the last one alone.
        QTest::addColumn<QStringList>("leituras");
        QTest::addColumn<QString>("mensagem"); // of the last read
        QTest::addColumn<int>("classificadosB");
        const QString d = hoje();
        QTest::newRow("primeira do dia é B") << QStringList{QStringLiteral("0001") + d + QStringLiteral("B")}
                                             << "Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate"
                                             << 0;
        // Half A of sequence 1 is saved and its B is still open, so starting sequence 2 is refused
        // and the message names the half that is waited for.
        QTest::newRow("A de outra sequência antes do B")
            << QStringList{QStringLiteral("0001") + d + QStringLiteral("A"), QStringLiteral("0002") + d + QStringLiteral("A")}
            << "Atenção! É necessário ler a Etiqueta Sequência 1 Banda \"B\"" << 0;
        QTest::newRow("A então B") << QStringList{QStringLiteral("0001") + d + QStringLiteral("A"), QStringLiteral("0001") + d + QStringLiteral("B")} << QString() << 1;
    }
    void ordemBandas()
    {
        QFETCH(QStringList, leituras);
        QFETCH(QString, mensagem);
        QFETCH(int, classificadosB);
        // Band mode alone does not check the order; the second parameter switches that on.
        // colunasCompartilhadas() switches it off for the opposite reason.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = 1, "
                                 "VALIDA_CLASSIF_FINAL_BANDA = 1"));
        abreForm();
        for (const QString &l : leituras) {
            respostas->clear();
            form->EditCracha->setFocus();
            form->DataPacketLeitorPacket(l);
        }
        QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // Counted over all records, so a B half stored on the wrong carcass would show as well.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE CLASSIFICADO_BANDA_B = 1")).toInt(),
                 classificadosB);
    }

    // Chronology of the destination: a band ending outside its months writes the motive once.
    void cronologia_data()
    {
        // The age band read is 0 to 24 months, and its end, 24, is what counts: 12 to 30 contains
        // it, 30 to 48 begins after it, and 0 to 20 ends before it. In the first row the band
        // starts below the minimum and there is still no anomaly.
        QTest::addColumn<int>("minimo");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<int>("anomalias");
        QTest::newRow("faixa dentro") << 12 << 30 << 0;
        QTest::newRow("faixa termina antes do mínimo") << 30 << 48 << 1;
        QTest::newRow("faixa termina depois do máximo") << 0 << 20 << 1;
    }
    void cronologia()
    {
        QFETCH(int, minimo);
        QFETCH(int, maximo);
        QFETCH(int, anomalias);
        // The chronology is checked at the control point named here. 'FIN' is the point the
        // classification writes, the same value that the count below looks for.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1, "
                                 "PONTO_DESCLASS_CRONOLOGIA = 'FIN'"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET ID_DESTINO_ABATE = 1 WHERE ID_LOTE_ABATE = 201"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, EXIGENCIA_CRONOLOGIA, "
                                 "MES_MININO_CRONOLOGIA, MES_MAXIMO_CRONOLOGIA, MOTIVO_DESCLASS_CRONOLOGIA) "
                                 "VALUES (1, 'COTA', 1, :mi, :ma, 'CRONO')"),
                  {{QStringLiteral("MI"), minimo}, {QStringLiteral("MA"), maximo}});
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO) VALUES ('CRONO', 'C')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                                 "DESCLASSIFICA) VALUES (1, 'CRONO', 1)"));
        // An earlier row of the motive is replaced, not repeated.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
                                 "MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE) VALUES (900, 1001, 'CRONO', 'CAL')"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_IDADE = 3 WHERE ID_REGISTRO_ABATE = 1001"));
        abreForm();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje()); // age band 1: 0 to 24 months
        QCOMPARE(classificadoDe(1001), 1);
        // Restricted to 'FIN', so the row inserted above with point 'CAL' is not counted as one
        // written by this save.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1001 "
                                      "AND MOTIVO_DESCLASSIFICACAO = 'CRONO' AND PONTO_CONTROLE = 'FIN'"))
                     .toInt(),
                 anomalias);
        // One row in each case: without an anomaly it is the 'CAL' row left alone, with one it is
        // the 'FIN' row that replaced it.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1001"))
                     .toInt(),
                 1); // the earlier row is gone when the motive was written again
    }

    // The weight class of the weighing row follows the carcass's total; a total of 0 (a band
    // not weighed) keeps the stored class.
    void classeDePeso_data()
    {
        QTest::addColumn<bool>("modoBanda");
        // A QVariant rather than a double, because the third row needs a real null in PESO2, not a
        // 0.
        QTest::addColumn<QVariant>("peso2");
        QTest::addColumn<int>("classe");
        // 120.5 + 119.5 is exactly 240, the upper limit of class 4, so the limit belongs to the
        // lighter class. With 139.5 the total is 260, which falls in class 41.
        QTest::newRow("240 kg: leve") << false << QVariant(119.5) << 4;
        QTest::newRow("260 kg: pesada") << false << QVariant(139.5) << 41;
        // Without a second weight there is no total to classify, so class 7 from inserePesagem()
        // must survive the save.
        QTest::newRow("banda A sem peso2: classe guardada") << true << QVariant() << 7;
    }
    void classeDePeso()
    {
        QFETCH(bool, modoBanda);
        QFETCH(QVariant, peso2);
        QFETCH(int, classe);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = :b"),
                  {{QStringLiteral("B"), modoBanda ? 1 : 0}});
        // The heifer's one demo class split at 240 kg.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CLASSIFICACAO_PESAGEM SET PESO_FINAL = 240 WHERE ID_CLASSIFICACAO_PESAGEM = 4"));
        // Starts at 240.001 so that the two classes meet without overlapping and a total matches
        // one of them at most.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CLASSIFICACAO_PESAGEM (ID_CLASSIFICACAO_PESAGEM, CODIGO_EMPRESA, "
                                 "ID_ESPECIE_GADO, DESCRICAO, PESO_INICIAL, PESO_FINAL) VALUES (41, 1, 3, 'PESADA', 240.001, 999)"));
        // inserePesagem() takes doubles and cannot pass a null, so the row goes in with 0 and the
        // second weight is set by the update that follows.
        inserePesagem(501, 120.5, 0);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.CARCACA_PESAGEM SET PESO2 = :p WHERE ID_CARCACA_PESAGEM = 501"),
                  {{QStringLiteral("P"), peso2}});
        abreForm();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje() + (modoBanda ? QStringLiteral("A") : QString()));
        QCOMPARE(classificadoDe(1001), 1);
        QCOMPARE(valor(QStringLiteral("SELECT ID_CLASSIFICACAO_PESAGEM FROM DRAVO_PEC.CARCACA_PESAGEM WHERE "
                                      "ID_CARCACA_PESAGEM = 501"))
                     .toInt(),
                 classe);
    }

    // Age against the DIA, with a tolerance of 2 months on the band 12-24.
    void idadeDIA_data()
    {
        // The band ends at 24 months and the tolerance adds 2, which puts the limit at 26: 25.5
        // months is still accepted, 26.5 is not. Staying half a month away from the limit keeps
        // the length of the current month from deciding the result.
        QTest::addColumn<int>("meses"); // whole months, then half a month more
        QTest::addColumn<int>("anomalias");
        QTest::newRow("25,5 meses: dentro da tolerância") << 25 << 0;
        QTest::newRow("26,5 meses: anomalia") << 26 << 1;
    }
    void idadeDIA()
    {
        QFETCH(int, meses);
        QFETCH(int, anomalias);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1, TOLERANCIA_MES = 2, "
                                 "UTILIZA_TOLERANCIA_DESCL_IDADE = 1"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.IDADE SET MESES_INICIO = 12, MESES_FIM = 24 WHERE ID_IDADE = 1"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET ID_DESTINO_ABATE = 1 WHERE ID_LOTE_ABATE = 201"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO) VALUES (1, 'UE')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO) VALUES ('I#D.I.A.', 'DIA')"));
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                                 "DESCLASSIFICA) VALUES (1, 'I#D.I.A.', 1)"));
        // Goes back the whole months from today and then 16 days more, about half a month: for 25
        // the animal is 25 months and 16 days old.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DIA (ID_DIA, DATA_NASCIMENTO) VALUES (1, ADD_MONTHS(TRUNC(SYSDATE), -:m) - 16)"),
                  {{QStringLiteral("M"), meses}});
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_DIA = 1, ID_IDADE = 3 WHERE ID_REGISTRO_ABATE = 1001"));
        abreForm();
        // Picks age band 1, the one narrowed to 12 to 24 above, and does so before the read
        // because the read saves at once.
        form->DBEditIdade->setText(QStringLiteral("ATE 24 MESES"));
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        // A disagreeing age does not stop the classification: the record is saved in both rows,
        // and the difference is only noted in the history.
        QCOMPARE(classificadoDe(1001), 1);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1001 AND "
                                      "MOTIVO_DESCLASSIFICACAO = 'I#D.I.A.' AND PONTO_CONTROLE = 'FIN' AND "
                                      "RESULTADO_CLASSIFICACAO = 'NE'"))
                     .toInt(),
                 anomalias);
    }

    // Refusals that close the record: an age band the gender does not allow; choices missing.
    void recusas_data()
    {
        // `idade` is the text put into the age field after the badge is read. An empty one leaves
        // the age unchosen.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("idade");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("idade não permitida ao gênero")
            << "INSERT INTO DRAVO_PEC.GENERO_IDADE (GENERO, ID_IDADE) VALUES ('F', 2)" << "ACIMA DE 36 MESES"
            << "Idade não permitida para o Gênero Informado! ";
        QTest::newRow("classificação incompleta") << QString() << QString() << "Informe Todas as Classificações !";
    }
    void recusas()
    {
        QFETCH(QString, sql);
        QFETCH(QString, idade);
        QFETCH(QString, mensagem);
        // Makes the age one of the choices the form asks for. That is what leaves the second row
        // incomplete, although the other choices are filled.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1"));
        if (!sql.isEmpty())
            tdb->exec(sql);
        abreForm();
        // Automatic printing off: the read opens the record, the operator chooses, F9 saves.
        form->CheckBoxEtiqueta->setChecked(false);
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        form->DBEditIdade->setText(idade);
        respostas->clear();
        // Notes in which form each message appears, so it has to be in place before the save that
        // raises them.
        FormaDasMensagens formas(form.get());
        form->B_GravaClick();
        QCOMPARE(mensagens(), (QStringList{mensagem, QStringLiteral("Operation aborted")}));
        // The refusal in the plain message dialog, the cancelled post on the large label.
        QCOMPARE(formas.formas, (QStringList{QStringLiteral("painel"), QStringLiteral("rótulo")}));
        // Both refusals come before anything is stored, so the carcass is still open and its badge
        // can be read again.
        QCOMPARE(classificadoDe(1001), 0);
    }
};

// Supplies the main() that creates the QApplication the widgets need and runs the test class. The
// .moc file is included after it because a class with Q_OBJECT declared in a .cpp file needs its
// generated code compiled into the same unit.
QTEST_MAIN(TstClassificacaoFinal)
#include "tst_classificacao_final.moc"
