// Saving the bands of a carcass on the demo day: the record set's events and writes, a table
// of band saves, a failed save that leaves nothing half-written, two stations numbering one
// lot at once, a station killed in the middle of its saves, and the labels a save prints.

#include "BalancaPty.h"
#include "FixturePesagem.h"
#include "framework/U_Erro.h"
#include "framework/ModalHelper.h"
#include "labels/CupsPrivado.h"
#include "services/ServicoFalso.h"
#include "labels/U_ImpressaoEtiquetaInternaGRF.h"
#include "platform/oracle/Oracle.h"
#include "platform/oracle/RawStatement.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const char *const kFilho = "DRAVO_TESTE_BANDA_FILHO";

// COM3 (the demo scale) is `balanca`, or a device that does not exist. The demo's label
// printers are files of the folder (LPT2 the target `lpt2` when given); LPT3 a file in a
// folder that does not exist.
void mapeiaPastas(const QString &pasta, const QString &balanca = QString(), const QString &lpt2 = QString())
{
    QFile f(pasta + QStringLiteral("/dravo-io.ini"));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("sem pasta");
    f.write(QStringLiteral("[serial]\nCOM3=%2\nCOM4=%1/sem-leitor\n"
                           "[printers]\nLPT1=file:%1/lpt1.prn\nLPT2=%3\nLPT3=file:%1/sem-pasta/lpt3.prn\n"
                           "[folders]\nworking=%1\ntemp=%1\n")
                .arg(pasta, balanca.isEmpty() ? pasta + QStringLiteral("/sem-porta") : balanca,
                     lpt2.isEmpty() ? QStringLiteral("file:") + pasta + QStringLiteral("/lpt2.prn") : lpt2)
                .toUtf8());
    qputenv("DRAVO_IO_MAP", f.fileName().toUtf8());
}

// The lot list with `lote` selected and the weighing form of that lot, shown.
struct Estacao {
    std::unique_ptr<TF_PesagemAbate> lista;
    std::unique_ptr<TF_PesagemAbateDetalhe> form;
    using Fabrica = std::function<TF_PesagemAbateDetalhe *(TF_PesagemAbate *)>;
    explicit Estacao(const Fabrica &fabrica = {})
    {
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        if (!lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101}))
            qFatal("lote 101 não listado");
        form.reset(fabrica ? fabrica(lista.get()) : new TF_PesagemAbateDetalhe(lista.get()));
        form->show();
    }
    // Both bands of one carcass saved as the scale routines leave them.
    void pesa(double p1, double p2)
    {
        pesaBanda(*form, 1, p1, QStringLiteral("banda 1 %1").arg(p1));
        pesaBanda(*form, 2, p2, QStringLiteral("banda 2 %1").arg(p2));
    }
};

// Records the bands reported to the outside services instead of calling them.
class FormServicos : public TF_PesagemAbateDetalhe {
public:
    using TF_PesagemAbateDetalhe::TF_PesagemAbateDetalhe;
    QList<int> servicos;
    void EnviarPesoServicos(int banda, double, double, double) override { servicos << banda; }
};

// The station's wait for the write lock, told once on its standard output.
int avisaEspera(void *, int vezes)
{
    if (vezes == 0) {
        std::fputs("esperando\n", stdout);
        std::fflush(stdout);
    }
    QThread::msleep(5);
    return vezes < 12000 ? 1 : 0;
}

// A station at the lot's last head: opens the weighing, and once told (a line on its input,
// while another connection holds the write lock) saves band 1 of BANDA_PESO kg. Prints what
// it was told, the weights its grid shows that the database does not hold, and the bands it
// reported to the outside services.
int estacaoNaUltimaCabeca(ui::ScriptedAnswerer &dialogos)
{
    FormServicos *f = nullptr;
    Estacao e([&f](TF_PesagemAbate *lista) { return f = new FormServicos(lista); });
    f->CheckBox2->setChecked(false);
    f->SpeedButton1->click();
    QTextStream out(stdout);
    out << "aberta\n";
    out.flush();
    QTextStream(stdin).readLine();
    sqlite3_busy_handler(oracle::detail::handleOf(QSqlDatabase::database(QStringLiteral("filho"))), avisaEspera, nullptr);
    pesaBanda(*f, 1, qEnvironmentVariable("BANDA_PESO").toDouble(), QStringLiteral("quadro da banda 1"));
    QStringList ditas;
    for (const auto &r : dialogos.requests())
        ditas << r.text;
    db::DataSet &ds = *estado(*f).Q_Principal;
    const int colId = ds.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).index();
    const int colPeso = ds.fieldByName(QStringLiteral("Peso")).index();
    int semGravar = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const double peso = db::Field::variantToFloat(ds.rowValue(r, colPeso));
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID AND PESO1 = :PESO"));
        q.paramByName(QStringLiteral("ID")).setValue(ds.rowValue(r, colId));
        q.paramByName(QStringLiteral("PESO")).setAsFloat(peso);
        q.open();
        if (peso > 0 && q.field(0).asInteger() == 0)
            ++semGravar;
    }
    QStringList servicos;
    for (int b : f->servicos)
        servicos << QString::number(b);
    out << "mensagens: " << ditas.join(u'|') << "\nna tela sem gravar: " << semGravar << "\nservicos: "
        << servicos.join(u',') << "\n";
    return 0;
}

// A station in a process of its own: weighs carcasses of lot 101 in manual weighing until
// it has weighed BANDA_CARCACAS of them (0: until it is killed). Prints each finished one.
int estacaoFilha()
{
    const QString caminho = qEnvironmentVariable(kFilho);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filho"));
        c.setDatabaseName(caminho);
        if (!c.open())
            return 2;
        oracle::setupConnection(c);
        oracle::setSessionUser(c, QStringLiteral("OPERADOR"));
    }
    db::Database base(QStringLiteral("Data_Base"));
    base.adopt(QStringLiteral("filho"));
    ui::ScriptedAnswerer dialogos;
    if (qEnvironmentVariableIsSet("BANDA_PESO"))
        return estacaoNaUltimaCabeca(dialogos);
    Estacao e;
    e.form->CheckBox2->setChecked(false);
    e.form->SpeedButton1->click();
    const int total = qEnvironmentVariableIntValue("BANDA_CARCACAS");
    QTextStream out(stdout);
    for (int i = 0; total == 0 || i < total; ++i) {
        const int antes = int(dialogos.count());
        e.pesa(100 + i % 60, 98 + i % 60);
        if (dialogos.count() != antes) {
            QTextStream(stderr) << "falha: " << dialogos.last().text << "\n";
            return 3;
        }
        out << "carcaca " << i << "\n";
        out.flush();
    }
    return 0;
}

// A store whose chamber is full: the storage-address checks answer so here.
class FormCamaraCheia : public FormServicos {
public:
    using FormServicos::FormServicos;
    int movidos = 0;
    bool ValidarEnderecoCarcaca(double, double) override { return true; }
    double RestanteCamara() override { return 0; }
    void MoverEnderecosCamaraEsgotada() override { ++movidos; }
};

} // namespace

// The station's form is the Estacao's (`form()`), as in the second stations.
class TstGravaBanda : public QObject, public FixturePesagem<> {
    Q_OBJECT
    std::unique_ptr<Estacao> est;

    void abre(const Estacao::Fabrica &fabrica = {})
    {
        est = std::make_unique<Estacao>(fabrica);
        est->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(est->form.get()));
        est->form->SpeedButton1->click();
        QVERIFY(est->form->Editando());
    }
    TF_PesagemAbateDetalhe *form() const { return est->form.get(); }
    // What a label port (a file of the folder) holds; taking it empties the port.
    QByteArray tomaPorta(const QString &nome)
    {
        QFile f(pasta.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            return "<nada>";
        const QByteArray bytes = f.readAll();
        f.remove();
        return bytes;
    }
    // Runs raw SQL on the test connection (triggers and checks the stations never use).
    QSqlQuery bruto(const QString &sql)
    {
        QSqlQuery q(tdb->connection());
        if (!q.exec(sql))
            qWarning() << q.lastError().text() << sql;
        return q;
    }
    // Saves band 1 then band 2 as the operator does: leaving the edit (automatic weighing) or
    // Enter in it (manual weighing).
    void salvaBanda(int banda, double w, bool automatico)
    {
        TF_PesagemAbateDetalhe *f = form();
        QLineEdit *edit = banda == 1 ? f->DBEdit2 : f->DBEdit4;
        if (QApplication::focusWidget() != edit) {
            edit->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        }
        estado(*f).Q_Principal->fieldByName(banda == 1 ? QStringLiteral("Peso") : QStringLiteral("Peso2")).setAsFloat(w);
        AcessoTestePesagem::pesoLido(*f, banda);
        AcessoTestePesagem::logBalanca(*f, {QStringLiteral("quadro da banda %1").arg(banda)});
        if (automatico)
            (banda == 1 ? f->DBEdit4 : f->DBEdit2)->setFocus();
        else
            QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Lot 101's animals are `n` others, classified in slaughter order; neighbours differ in
    // every choice a station pre-fills.
    void animaisClassificados(int n)
    {
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101"));
        for (int k = 1; k <= n; ++k)
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                     "DATA_ABATE, SEQUENCIA_ABATE, CRACHA, ID_ESPECIE, CLASSIFICADO, DATA_CLASSIFICACAO, "
                                     "SEQUENCIA_CLASSIFICACAO, ID_TIPIFICACAO, ID_QUALIDADE, ID_TIPIFICACAO_CARCACA, ID_IDADE) "
                                     "VALUES (%1, 1, 101, TRUNC(SYSDATE), %2, '%3', 1, 1, TRUNC(SYSDATE) + 8 / 24 + %2 / 1440, "
                                     "%2, %4, %5, %6, %7)")
                          .arg(1150 + k)
                          .arg(k)
                          .arg(2000 + k)
                          .arg(1 + k % 2)
                          .arg(1 + (k / 2) % 2)
                          .arg(1 + (k + 1) % 2)
                          .arg(1 + k % 3));
    }
    // Carcasses of lot 101 (those `onde` also says) whose choices are not those of the animal
    // they are linked to, or that have none.
    int carcacasForaDoAnimal(const QString &onde)
    {
        return tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = 101 AND ") +
                           onde +
                           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.REGISTRO_ABATE R"
                                          " WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM"
                                          "   AND R.ID_ESPECIE = C.ID_ESPECIE_GADO"
                                          "   AND R.ID_TIPIFICACAO = C.ID_TIPIFICACAO_GADO"
                                          "   AND R.ID_QUALIDADE = C.ID_QUALIDADE_CARCACA"
                                          "   AND R.ID_TIPIFICACAO_CARCACA = C.ID_TIPIFICACAO_CARCACA"
                                          "   AND R.ID_IDADE = C.ID_IDADE)"))
            .toInt();
    }

    // Stations "ESTACAO-A" and "ESTACAO-B", each in a process of its own, weigh `cada`
    // carcasses of lot 101 at the same moment.
    void duasEstacoesPesam(int cada)
    {
        QList<QProcess *> filhos;
        for (const char *nome : {"ESTACAO-A", "ESTACAO-B"}) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFilho), tdb->path());
            env.insert(QStringLiteral("ClientName"), QString::fromLatin1(nome));
            env.insert(QStringLiteral("BANDA_CARCACAS"), QString::number(cada));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(), {});
            filhos << p;
        }
        for (QProcess *p : filhos) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
    }

    // Three of lot 101's four heads weighed whole by a third station.
    void tresCabecasPesadas()
    {
        for (int i = 1; i <= 3; ++i)
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, CARCACA1, CARCACA2, "
                                     "PESO1, PESO2, ID_ESPECIE_GADO, NOME_TERMINAL) VALUES (%1, 101, %2, %3, 110, 108, 1, 'ESTACAO-C')")
                          .arg(800 + i).arg(2 * i - 1).arg(2 * i));
    }

    // No classified record of another lot for the station to follow: it stays on lot 101.
    void semOutrosRegistros()
    {
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 101"));
    }

private Q_SLOTS:
    void init()
    {
        mapeiaPastas(pasta.path());
        // Label ports start empty.
        for (const char *porta : {"lpt1.prn", "lpt2.prn"})
            QFile::remove(pasta.filePath(QLatin1String(porta)));
        // The saves without tickets: with them the next carcass waits for the band-1 edit's
        // focus (the ticket tests weigh with tickets).
        inicia(true);
    }
    void cleanup()
    {
        est.reset();
        encerra();
    }

    // The record set's events in their order, and the three writes of a carcass: the insert
    // at the band-1 label post, the update at the end of band 1, the update at completion.
    void eventosEEscritas()
    {
        bruto(QStringLiteral("CREATE TEMP TABLE escritas (n INTEGER PRIMARY KEY, op TEXT, peso1 REAL, peso2 REAL, classe REAL)"));
        for (const char *op : {"INSERT", "UPDATE"})
            bruto(QStringLiteral("CREATE TEMP TRIGGER t_%1 AFTER %1 ON \"DRAVO_PEC.CARCACA_PESAGEM\" BEGIN "
                                 "INSERT INTO escritas (op, peso1, peso2, classe) VALUES ('%2', NEW.PESO1, NEW.PESO2, "
                                 "NEW.ID_CLASSIFICACAO_PESAGEM); END")
                      .arg(QLatin1String(op), QLatin1String(op).left(1)));
        abre();
        QStringList log;
        auto conta = [this] {
            QSqlQuery q = bruto(QStringLiteral("SELECT COUNT(*) FROM escritas"));
            return q.next() ? q.value(0).toInt() : -1;
        };
        db::DataSet *ds = estado(*form()).Q_Principal;
        auto embrulha = [&](db::DataSet::Event &ev, const QString &nome) {
            db::DataSet::Event antigo = ev;
            ev = [&log, &conta, antigo, nome](db::DataSet &d) {
                log << QStringLiteral("%1@%2").arg(nome).arg(conta());
                antigo(d);
            };
        };
        embrulha(ds->afterInsert, QStringLiteral("AfterInsert"));
        embrulha(ds->afterEdit, QStringLiteral("AfterEdit"));
        embrulha(ds->beforePost, QStringLiteral("BeforePost"));
        embrulha(ds->afterPost, QStringLiteral("AfterPost"));
        salvaBanda(1, 120.0, true);
        QCOMPARE(log, (QStringList{QStringLiteral("BeforePost@0"), QStringLiteral("AfterPost@0"), QStringLiteral("AfterEdit@1"),
                                   QStringLiteral("BeforePost@1"), QStringLiteral("AfterPost@1"), QStringLiteral("AfterEdit@2")}));
        log.clear();
        salvaBanda(2, 118.0, true);
        QCOMPARE(log, (QStringList{QStringLiteral("BeforePost@2"), QStringLiteral("AfterPost@2"), QStringLiteral("AfterInsert@3")}));
        QSqlQuery q = bruto(QStringLiteral("SELECT op, peso1, peso2, classe FROM escritas ORDER BY n"));
        QStringList escritasFeitas;
        while (q.next())
            escritasFeitas << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble()).arg(q.value(3).toInt());
        // Band 1 alone is a light carcass; both bands make it a heavy one.
        QCOMPARE(escritasFeitas, (QStringList{QStringLiteral("I 120 0 1"), QStringLiteral("U 120 0 1"), QStringLiteral("U 120 118 2")}));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        // The scale log has one row per band.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA")).toInt(), 2);
        // The next carcass takes the next two numbers.
        QCOMPARE(estado(*form()).Q_Principal->fieldByName(QStringLiteral("Número Carcaça1")).asFloat(), 3.0);
    }

    void salvaBandas_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<double>("peso1");
        QTest::addColumn<double>("peso2");
        QTest::addColumn<QString>("mensagem");   // expected in the dialogs; empty: none
        QTest::addColumn<QString>("gravado");    // "PESO1 PESO2 classe desconto", empty: no row
        const QString desconto = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCONTO_DEFAULT_PRECO = 1, PERC_DESCONTO_ACERTO_PRECO = 2");
        const QString unica = QStringLiteral("UPDATE DRAVO_PEC.ESPECIE_GADO SET PESAGEM = 'U' WHERE ID_ESPECIE_GADO = 1");
        const QString minimo1 = QStringLiteral("Peso miníno inválido para está espécie!");
        const QString minimo2 = QStringLiteral("Peso mínino inválido para esta espécie!");
        QTest::newRow("automática, duas bandas") << QString() << true << 120.0 << 118.0 << QString() << QStringLiteral("120 118 2 0");
        QTest::newRow("manual, duas bandas") << QString() << false << 120.0 << 118.0 << QString() << QStringLiteral("120 118 2 0");
        QTest::newRow("banda 1 no mínimo da espécie") << QString() << true << 40.0 << 0.0 << minimo1 << QString();
        QTest::newRow("banda 2 no mínimo da espécie") << QString() << true << 40.1 << 40.0 << minimo2 << QStringLiteral("40.1 0 1 0");
        QTest::newRow("total igual ao fim da classe") << QString() << true << 100.0 << 100.0 << QString() << QStringLiteral("100 100 1 0");
        QTest::newRow("sem desconto: classe pesada") << QString() << false << 102.0 << 102.0 << QString() << QStringLiteral("102 102 2 0");
        QTest::newRow("desconto de 2%: classe leve") << desconto << false << 102.0 << 102.0 << QString() << QStringLiteral("102 102 1 2");
        QTest::newRow("espécie de pesagem única, automática") << unica << true << 150.0 << 0.0 << QString() << QStringLiteral("150 0 1 0");
        QTest::newRow("espécie de pesagem única, manual") << unica << false << 150.0 << 0.0 << QString() << QStringLiteral("150 0 1 0");
        QTest::newRow("lote completo") << QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = 4 WHERE ID_LOTE_ABATE = 101")
                                      << true << 120.0 << 0.0 << QStringLiteral("Todas as cabeças deste lote foram pesadas!") << QString();
        QTest::newRow("sem classe de peso") << QStringLiteral("UPDATE DRAVO_PEC.CLASSIFICACAO_PESAGEM SET ATIVO = 0 WHERE ID_ESPECIE_GADO = 1")
                                           << false << 120.0 << 0.0
                                           << QStringLiteral("Classificação Pesagem não cadastrada para a empresa selecionada.") << QString();
    }
    void salvaBandas()
    {
        QFETCH(QString, preparo);
        QFETCH(bool, automatico);
        QFETCH(double, peso1);
        QFETCH(double, peso2);
        QFETCH(QString, mensagem);
        QFETCH(QString, gravado);
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre();
        form()->CheckBox2->setChecked(automatico);
        salvaBanda(1, peso1, automatico);
        if (peso2 > 0)
            salvaBanda(2, peso2, automatico);
        if (mensagem.isEmpty())
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        else
            QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens()));
        QSqlQuery q = bruto(QStringLiteral("SELECT PESO1, PESO2, ID_CLASSIFICACAO_PESAGEM, PERCENTUAL_DESCONTO_PESO "
                                           "  FROM \"DRAVO_PEC.CARCACA_PESAGEM\" WHERE ID_LOTE_ABATE = 101"));
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toDouble()).arg(q.value(1).toDouble()).arg(q.value(2).toInt()).arg(q.value(3).toDouble());
        QCOMPARE(linhas, gravado.isEmpty() ? QStringList{} : QStringList{gravado});
        // A weight refused for a complete lot does not stay on screen as weighed.
        if (mensagem.contains(u"Todas as cabeças"))
            QCOMPARE(estado(*form()).Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat(), 0.0);
    }

    // A write that fails in the middle of a band undoes the whole band; the weight stays on
    // screen and saving again stores the band once.
    void falhaDesfazBanda_data()
    {
        QTest::addColumn<int>("banda");
        QTest::newRow("banda 1") << 1;
        QTest::newRow("banda 2") << 2;
    }
    void falhaDesfazBanda()
    {
        QFETCH(int, banda);
        abre();
        form()->CheckBox2->setChecked(false);
        if (banda == 2)
            salvaBanda(1, 120.0, false);
        bruto(QStringLiteral("CREATE TEMP TRIGGER falha BEFORE INSERT ON \"DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA\" "
                             "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
        salvaBanda(banda, banda == 1 ? 120.0 : 118.0, false);
        QVERIFY2(mensagens().contains(banda == 1 ? QStringLiteral("Problemas ao registrar o primeiro peso")
                                                 : QStringLiteral("Problemas ao registrar o segundo peso")),
                 qPrintable(mensagens()));
        const QString guardado = QStringLiteral("SELECT COUNT(*) || ' ' || NVL(SUM(PESO1), 0) || ' ' || NVL(SUM(PESO2), 0) "
                                                "  FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101");
        QCOMPARE(tdb->scalar(guardado).toString(), banda == 1 ? QStringLiteral("0 0 0") : QStringLiteral("1 120 0"));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA")).toInt(), banda - 1);
        QVERIFY(form()->Editando());
        QCOMPARE(estado(*form()).Q_Principal->fieldByName(banda == 1 ? QStringLiteral("Peso") : QStringLiteral("Peso2")).asFloat(),
                 banda == 1 ? 120.0 : 118.0);
        bruto(QStringLiteral("DROP TRIGGER falha"));
        dialogos->clear();
        AcessoTestePesagem::logBalanca(*form(), {QStringLiteral("de novo")});
        QTest::keyClick(banda == 1 ? form()->DBEdit2 : form()->DBEdit4, Qt::Key_Return);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(guardado).toString(), banda == 1 ? QStringLiteral("1 120 0") : QStringLiteral("1 120 118"));
        if (banda == 2) // the lot's totals refreshed once the band is committed
            QCOMPARE(estado(*form()).Q_Total->fieldByName(QStringLiteral(" Total Peso")).asFloat(), 238.0);
    }

    // Another station closes the lot while this one weighs it: the next band is refused with
    // the reason, nothing of it is stored, and its weight stays on screen.
    void loteEncerradoPorOutraEstacao_data()
    {
        QTest::addColumn<int>("banda");      // the band saved after the close
        QTest::addColumn<QString>("gravado"); // the lot's rows afterwards
        QTest::newRow("entre as bandas: banda 2 recusada") << 2 << QStringLiteral("1 120 0");
        QTest::newRow("carcaça nova: banda 1 recusada") << 1 << QStringLiteral("0 0 0");
    }
    void loteEncerradoPorOutraEstacao()
    {
        QFETCH(int, banda);
        QFETCH(QString, gravado);
        abre();
        form()->CheckBox2->setChecked(false);
        if (banda == 2)
            salvaBanda(1, 120.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
            c.setDatabaseName(tdb->path());
            QVERIFY(c.open());
            oracle::setupConnection(c);
            oracle::setSessionUser(c, QStringLiteral("OPERADOR"));
            db::Database outra(QStringLiteral("Outra_Estacao"));
            outra.adopt(QStringLiteral("outra-estacao"));
            db::Query q(QStringLiteral("Outra_Estacao"));
            q.setSql(QStringList{QStringLiteral("BEGIN"),
                                 QStringLiteral("  dravo_pec.pkg_lote_abate.encerrar_pesagem(:p_id_lote_abate, :p_codigo_empresa);"),
                                 QStringLiteral("END;")});
            q.paramByName(QStringLiteral("p_id_lote_abate")).setAsInteger(101);
            q.paramByName(QStringLiteral("p_codigo_empresa")).setAsInteger(1);
            q.execSQL();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
        salvaBanda(banda, banda == 1 ? 130.0 : 118.0, false);
        QVERIFY2(mensagens().contains(QStringLiteral("O lote 0101 foi encerrado e não recebe mais pesos")), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) || ' ' || NVL(SUM(PESO1), 0) || ' ' || NVL(SUM(PESO2), 0) "
                                            "  FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"))
                     .toString(),
                 gravado);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA")).toInt(), banda - 1);
        QVERIFY(form()->Editando());
        QCOMPARE(estado(*form()).Q_Principal->fieldByName(banda == 1 ? QStringLiteral("Peso") : QStringLiteral("Peso2")).asFloat(),
                 banda == 1 ? 130.0 : 118.0);
    }

    // A full chamber at the completion of band 2: the band is still saved with its scale log
    // and its service calls, and the warning comes after the save.
    void camaraCheiaDepoisDaGravacao()
    {
        FormCamaraCheia *f = nullptr;
        abre([&f](TF_PesagemAbate *lista) { return f = new FormCamaraCheia(lista); });
        f->DBLookupComboBoxEndereco->clear();
        f->DBLookupComboBoxEndereco->addItem(QStringLiteral("CAMARA 01"), 7);
        f->DBLookupComboBoxEndereco->setCurrentIndex(0);
        QVERIFY(f->DBLookupComboBoxEndereco->isVisible());
        salvaBanda(1, 120.0, true);
        salvaBanda(2, 118.0, true);
        QCOMPARE(mensagens(), QStringLiteral("A Capacidade da Câmara CAMARA 01 está Esgotada! "));
        QCOMPARE(f->movidos, 1);
        QCOMPARE(f->servicos, (QList<int>{1, 2}));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 || ' ' || PESO2 || ' ' || ID_ENDERECO_ALMOXARIFADO FROM DRAVO_PEC.CARCACA_PESAGEM "
                                            " WHERE ID_LOTE_ABATE = 101")).toString(),
                 QStringLiteral("120 118 7"));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE BANDA = 2")).toInt(), 1);
    }

    // The simultaneous traced labels: the checks of their configuration and the pieces per printer.
    void impressaoSimultanea_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("porta2");
        QTest::addColumn<QString>("esperado"); // the message, or the pieces of printers 1 and 2
        QTest::newRow("peças por impressora") << QString() << QStringLiteral("LPT2") << QStringLiteral("1,3|2");
        QTest::newRow("impressora 1 sem traseiro") << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET IMPRIMIR_P1_TRASEIRO = 0")
                                       << QStringLiteral("LPT2") << QStringLiteral("3|2");
        QTest::newRow("sem porta 2") << QString() << QString()
                                     << QStringLiteral("Atenção! Porta Impressora#2 não informada nos parâmetros da Estação de Trabalho DEMO-PESAGEM");
        QTest::newRow("layout inativo: nomeia o layout lido")
            << QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 77") << QStringLiteral("LPT2")
            << QStringLiteral("O Layout (77) parametrizado na aba \"Classificação Final\" no programa \"Parâmetros Compra de Gado\", está \"Inativo\" ");
        QTest::newRow("sem layout") << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = NULL")
                                    << QStringLiteral("LPT2")
                                    << QStringLiteral("É necessário informar o layout de etiqueta na aba \"Classificação Final\" no programa \"Parâmetros Compra de Gado\" !");
    }
    void impressaoSimultanea()
    {
        QFETCH(QString, preparo);
        QFETCH(QString, porta2);
        QFETCH(QString, esperado);
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (77, 'CLASSIFICACAO', 1)"));
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 1, MODO_CLASSIFICACAO_FINAL = 0,"
                                 " UTILIZA_ETIQUETAS_SIMULTANEAS = 1, LAYOUT_ETIQUETA_CLASSIFICACAO = 77, IMPRIMIR_P1_TRASEIRO = 1,"
                                 " IMPRIMIR_P1_DIANTEIRO = 1, IMPRIMIR_P2_PONTA_AGULHA = 1, IMPRIMIR_P2_DIANTEIRO = 0"));
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre();
        dialogos->clear();
        AcessoTestePesagem::portasEtiquetasSimultaneas(*form(), QStringLiteral("LPT1"), porta2);
        form()->ConfigurarImpressaoSimultanea();
        const TImprimeEtqClass &c = *estado(*form()).vImpressaoEtq;
        if (esperado.contains(u'|')) {
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
            QVERIFY(estado(*form()).vImpressaoEtqPronta);
            QCOMPARE(c.Config[0].Pecas + u'|' + c.Config[1].Pecas, esperado);
            QCOMPARE(c.IDLayout, 77);
        } else {
            QCOMPARE(mensagens(), esperado);
            QVERIFY(!estado(*form()).vImpressaoEtqPronta);
        }
    }

    // The carcass label of the demo (layout 1 on LPT1) as the parameters ask for it: at the
    // completion of a carcass, one per band, once for a single-weighing species, never with the
    // simultaneous labels or away from the weighing. A port that fails is named to the operator
    // and the band stays saved.
    void etiquetaDaCarcaca_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<double>("peso2");          // 0: a single weighing
        QTest::addColumn<QByteArray>("aposBanda1"); // what LPT1 holds after band 1
        QTest::addColumn<QByteArray>("aposBanda2");
        QTest::addColumn<QString>("mensagem");
        const QByteArray dia = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        auto etiqueta = [&dia](const char *carcaca, const char *peso) {
            return "LOTE 0101CARCACA " + QByteArray(carcaca) + "PESO    " + QByteArray(peso).leftJustified(8, ' ') +
                   "kgABATE " + dia + "\r\n";
        };
        const QByteArray nada = "<nada>";
        QTest::newRow("ao completar a carcaça") << QString() << 118.0 << nada << etiqueta("0001", "238,0") << QString();
        QTest::newRow("uma por banda")
            << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET QUANDO_IMP_ETQ_CARCACA_ABATE = 'C'") << 118.0
            << etiqueta("0001", "120,0") << etiqueta("0002", "118,0") << QString();
        QTest::newRow("pesagem única") << QStringLiteral("UPDATE DRAVO_PEC.ESPECIE_GADO SET PESAGEM = 'U' WHERE ID_ESPECIE_GADO = 1")
                                       << 0.0 << etiqueta("0001", "120,0") << nada << QString();
        QTest::newRow("etiquetas simultâneas") << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_ETIQUETAS_SIMULTANEAS = 1")
                                               << 118.0 << nada << nada << QString();
        QTest::newRow("impressas fora da pesagem")
            << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0") << 118.0 << nada << nada << QString();
        QTest::newRow("porta que falha") << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = 'LPT3'")
                                         << 118.0 << nada << nada
                                         << QStringLiteral("Problemas ao abrir conexão com a porta LPT3 da impressora !");
    }
    void etiquetaDaCarcaca()
    {
        QFETCH(QString, preparo);
        QFETCH(double, peso2);
        QFETCH(QByteArray, aposBanda1);
        QFETCH(QByteArray, aposBanda2);
        QFETCH(QString, mensagem);
        // No traced labels here: the demo day's records of lot 101 carry no badge.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CRACHA = NULL WHERE ID_LOTE_ABATE = 101"));
        if (!preparo.isEmpty())
            tdb->exec(preparo);
        abre();
        salvaBanda(1, 120.0, true);
        QCOMPARE(tomaPorta(QStringLiteral("lpt1.prn")), aposBanda1);
        if (peso2 > 0)
            salvaBanda(2, peso2, true);
        QCOMPARE(tomaPorta(QStringLiteral("lpt1.prn")), aposBanda2);
        if (mensagem.isEmpty())
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        else
            QVERIFY2(mensagens().contains(mensagem), qPrintable(mensagens()));
        // Whatever the printer did, the carcass is saved and the scale is read again.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 || ' ' || PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101"))
                     .toString(),
                 QStringLiteral("120 %1").arg(peso2));
        QVERIFY(!estado(*form()).entrada.leituraPausada());
    }

    // The traced labels of the carcass's badge after band 2 (layout 2, ZPL): the hindquarter on
    // printer 1 (a file), needle point and forequarter on printer 2, a file (each label replaces
    // the one before) or a raw queue of a CUPS scheduler of the test's own.
    void etiquetasRastreadas_data()
    {
        QTest::addColumn<bool>("cups");
        QTest::newRow("arquivos") << false;
        QTest::newRow("fila CUPS") << true;
    }
    void etiquetasRastreadas()
    {
        QFETCH(bool, cups);
        std::unique_ptr<CupsPrivado> cupsd;
        std::unique_ptr<Impressora> impressora;
        if (cups) {
            cupsd = std::make_unique<CupsPrivado>();
            if (!cupsd->ok())
                QSKIP(qPrintable(QStringLiteral("CUPS de teste indisponível: ") + cupsd->erro()));
            impressora = std::make_unique<Impressora>();
            QString saida;
            QVERIFY2(cupsd->fila(QStringLiteral("Etiquetas_Teste"), impressora->servidor.serverPort(), &saida), qPrintable(saida));
            mapeiaPastas(pasta.path(), QString(), QStringLiteral("cups:Etiquetas_Teste"));
        }
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_ETIQUETAS_SIMULTANEAS = 1"));
        abre();
        QVERIFY(form()->PanelImpressaoSimultanea->isVisible());
        QCOMPARE(form()->CbImpressora1->currentText() + u'|' + form()->CbImpressora2->currentText(), QStringLiteral("LPT1|LPT2"));
        salvaBanda(1, 120.0, true);
        // The badge of the animal on the hook (in place of the demo record the carcass took).
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_CARCACA_PESAGEM = :ID"),
                  {{QStringLiteral("ID"), estado(*form()).Q_Principal->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat()}});
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                                 "SEQUENCIA_ABATE, ID_CARCACA_PESAGEM, CRACHA) VALUES (5001, 1, 101, TRUNC(SYSDATE), 1, :ID, '0042')"),
                  {{QStringLiteral("ID"), estado(*form()).Q_Principal->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat()}});
        salvaBanda(2, 118.0, true);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        auto zpl = [](const char *peca, const char *codigo) {
            return "^XA^FO40,40^XGE:LOGO.GRF^FS^FO40,200^A0N,40,40^FD" + QByteArray(peca) +
                   "^FS^FO40,260^BCN,80,Y,N,N^FD" + QByteArray(codigo) + "^FS^XZ\r\n";
        };
        QCOMPARE(tomaPorta(QStringLiteral("lpt1.prn")), zpl("TRASEIRO", "00421"));
        if (cups) {
            QTRY_COMPARE_WITH_TIMEOUT(impressora->trabalhos.size(), 2, 30000);
            QCOMPARE(impressora->trabalhos, (QList<QByteArray>{zpl("PONTA DE AGULHA", "00422"), zpl("DIANTEIRO", "00423")}));
        } else {
            QCOMPARE(tomaPorta(QStringLiteral("lpt2.prn")), zpl("DIANTEIRO", "00423"));
        }
    }

    // "&Carregar GRF": the package dialog lists the station's two label layouts with the demo
    // logo package marked; the station's start-up already listed that package (both layouts).
    void carregarGRF()
    {
        abre();
        QCOMPARE(estado(*form()).Q_GRF->recordCount(), 2);
        QList<qint64> marcados;
        int layouts = -1;
        quandoModal([&](QWidget *w) {
            auto *d = qobject_cast<TF_ImpressaoEtiquetaInternaGRF *>(w);
            if (!d)
                return;
            for (d->Q_Grf->first(); !d->Q_Grf->eof(); d->Q_Grf->next())
                if (d->Q_Grf->fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1)
                    marcados << d->Q_Grf->fieldByName(QStringLiteral("ID_PACOTE_GRF")).asInteger();
            layouts = d->Q_Layout->recordCount();
            d->B_Sair->click();
        });
        form()->btnCarregarGRF->click();
        QCOMPARE(marcados, QList<qint64>{1});
        QCOMPARE(layouts, 2);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
    }

    // The demo lot weighed whole by the simulated scale over a pty in automatic weighing: both
    // bands of each of its four heads, net of the demo's 2 kg factor, classed and logged.
    void loteInteiroPelaBalanca()
    {
        QStringList roteiro;
        for (int i = 0; i < 4; ++i)
            // Each weight held 0.8 s: a loaded machine (or a sanitizer build) must not miss one.
            roteiro << QStringLiteral("weight 0 x40; weight %1 x80; weight 0 x40; weight %2 x80").arg(100 + 2 * i).arg(120 + 2 * i);
        roteiro << QStringLiteral("weight 0 x1000");
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), QStringLiteral("--every"), QStringLiteral("10"),
                                             roteiro.join(QStringLiteral("; "))});
        QVERIFY(sim.waitForReadyRead(5000));
        const QString dispositivo = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + QString::fromLocal8Bit(sim.readAllStandardError())));
        mapeiaPastas(pasta.path(), dispositivo);
        abre();
        QVERIFY(form()->CheckBox2->isChecked());
        form()->DBEdit2->setFocus();
        const QString completas = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO2 > 0");
        QTRY_VERIFY2_WITH_TIMEOUT(tdb->scalar(completas).toInt() == 4, qPrintable(mensagens()), 60000);
        sim.kill();
        sim.waitForFinished();
        QSqlQuery q = bruto(QStringLiteral("SELECT CARCACA1, CARCACA2, PESO1, PESO2, ID_CLASSIFICACAO_PESAGEM, "
                                           "(SELECT COUNT(*) FROM \"DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA\" L "
                                           "  WHERE L.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM) "
                                           "FROM \"DRAVO_PEC.CARCACA_PESAGEM\" C WHERE ID_LOTE_ABATE = 101 ORDER BY CARCACA1"));
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1/%2 %3+%4 classe %5 log %6")
                          .arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toDouble()).arg(q.value(3).toDouble())
                          .arg(q.value(4).toInt()).arg(q.value(5).toInt());
        QCOMPARE(linhas, (QStringList{QStringLiteral("1/2 98+118 classe 2 log 2"), QStringLiteral("3/4 100+120 classe 2 log 2"),
                                      QStringLiteral("5/6 102+122 classe 2 log 2"), QStringLiteral("7/8 104+124 classe 2 log 2")}));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        // The lot is complete: the station followed the next classified record of the day
        // into its lot (lot 102, same line).
        QCOMPARE(form()->Lote(QStringLiteral("Lote")).toInt(), 102);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101 "
                                            "AND ID_CARCACA_PESAGEM IS NULL")).toInt(), 0);
    }

    // The scale's pty goes away in the middle of a lot (manual weighing): no weight shows, the
    // weight read before is not saved with Enter, and band 1 is saved only once the scale is
    // back and has sent a fresh weight.
    void balancaPerdida()
    {
        // A scale played by the simulator over a pty, sending `kg` until it is killed.
        auto balanca = [](QProcess &sim, double kg) {
            sim.start(QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), QStringLiteral("--every"), QStringLiteral("20"),
                                                 QStringLiteral("weight %1 x1000000").arg(kg)});
            return sim.waitForReadyRead(10000) ? QString::fromLatin1(sim.readLine()).trimmed() : QString();
        };
        QProcess primeira;
        const QString dispositivo = balanca(primeira, 245.6);
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + QString::fromLocal8Bit(primeira.readAllStandardError())));
        // COM3 is a link of the test's own to the pty: once the scale is gone its pty number may
        // go to another program's terminal, which the station must not take for the scale back.
        const QString com3 = pasta.filePath(QStringLiteral("com3"));
        QFile::remove(com3);
        QVERIFY(QFile::link(dispositivo, com3));
        mapeiaPastas(pasta.path(), com3);
        abre();
        TF_PesagemAbateDetalhe *f = form();
        QVERIFY2(f->ComPort->isOpen(), qPrintable(f->LabelStatusBalanca->text()));
        f->CheckBox2->setChecked(false);
        auto focaBanda1 = [&] {
            f->DBEdit2->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->DBEdit2));
        };
        focaBanda1();
        db::Field &peso = estado(*f).Q_Principal->fieldByName(QStringLiteral("Peso"));
        const QString gravadas = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 "
                                                "AND PESO1 > 0");
        const int antes = tdb->scalar(gravadas).toInt();
        QTRY_COMPARE_WITH_TIMEOUT(peso.asFloat(), 243.6, 20000);
        QCOMPARE(f->Label22->text(), QStringLiteral("0243.6"));

        QVERIFY(QFile::remove(com3));
        primeira.kill();
        primeira.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(estado(*f).entrada.perdida(), 20000);
        QVERIFY(!f->ComPort->isOpen());
        QCOMPARE(f->Label8->text(), QStringLiteral("----.-"));
        QCOMPARE(f->Label22->text(), QStringLiteral("----.-"));
        QVERIFY(f->Label22->property("cor").toString() != QColor(Qt::green).name());
        QVERIFY(!f->LedConfirma->property("aceso").toBool());
        QVERIFY(f->LabelStatusBalanca->isVisible());
        QVERIFY2(f->LabelStatusBalanca->text().contains(u"nenhuma banda é preenchida ou gravada"),
                 qPrintable(f->LabelStatusBalanca->text()));
        QCOMPARE(peso.asFloat(), 0.0); // the band not stored lost the old reading
        QTest::keyClick(f->DBEdit2, Qt::Key_Return);
        // A weight put back in the band by hand is refused as well, with the reason.
        focaBanda1();
        peso.setAsFloat(243.6);
        AcessoTestePesagem::pesoLido(*f, 1);
        QTest::keyClick(f->DBEdit2, Qt::Key_Return);
        QVERIFY2(mensagens().contains(u"A balança está sem comunicação: o peso não foi gravado."), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(gravadas).toInt(), antes);

        // The scale comes back (another device under the same port name): the station opens
        // it by itself and the fresh weight is the one saved.
        QProcess segunda;
        const QString outro = balanca(segunda, 250);
        QVERIFY(outro.startsWith(u"/dev/"));
        QVERIFY(QFile::link(outro, com3));
        QTRY_VERIFY_WITH_TIMEOUT(f->ComPort->isOpen(), 30000);
        focaBanda1();
        QTRY_COMPARE_WITH_TIMEOUT(peso.asFloat(), 248.0, 20000);
        QVERIFY(!estado(*f).entrada.perdida());
        QVERIFY(!f->LabelStatusBalanca->isVisible());
        QCOMPARE(f->Label22->text(), QStringLiteral("0248.0"));
        QTest::keyClick(f->DBEdit2, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tdb->scalar(gravadas).toInt(), antes + 1, 20000);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = "
                                            "(SELECT MAX(ID_CARCACA_PESAGEM) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101)"))
                     .toDouble(),
                 248.0);
        segunda.kill();
        segunda.waitForFinished();
    }

    // Two stations weigh the same lot at the same moment: every carcass number is used once.
    void duasEstacoesNumeram()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 1000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        const int cada = 15;
        duasEstacoesPesam(cada);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(),
                 2 * cada);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(DISTINCT CARCACA1) + COUNT(DISTINCT CARCACA2) FROM DRAVO_PEC.CARCACA_PESAGEM "
                                            " WHERE ID_LOTE_ABATE = 101")).toInt(),
                 4 * cada);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT MAX(CARCACA2) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(),
                 4 * cada);
    }

    // Two stations in processes of their own weigh one lot at the same moment, each carcass
    // taking the next classified animal: every carcass carries its own animal's choices, and
    // every animal is weighed once.
    void duasEstacoesEscolhasDoAnimal()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 1000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        const int cada = 6;
        animaisClassificados(2 * cada);
        duasEstacoesPesam(cada);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(),
                 2 * cada);
        QCOMPARE(carcacasForaDoAnimal(QStringLiteral("1 = 1")), 0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_CARCACA_PESAGEM) FROM DRAVO_PEC.REGISTRO_ABATE "
                                            "WHERE ID_LOTE_ABATE = 101")).toInt(),
                 2 * cada);
    }

    // Two stations weigh one lot in turns, each taking the next classified animal: the
    // other station's carcass takes the animal this station's choices were pre-filled from,
    // between the pre-fill and this station's save. Every carcass carries the choices of the
    // animal it is linked to, and no animal is linked twice.
    void duasEstacoesUmAnimalPorCarcaca()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 1000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        animaisClassificados(8);
        abre();
        TF_PesagemAbateDetalhe *f = form();
        f->CheckBox2->setChecked(false);
        for (int i = 0; i < 4; ++i) {
            // Band 1 takes the focus: the station pre-fills the next carcass.
            if (QApplication::focusWidget() != f->DBEdit2) {
                f->DBEdit2->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->DBEdit2));
            }
            if (i > 0)
                QCOMPARE(tdb->writeAsOtherStation(
                             {QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, "
                                             "CARCACA1, CARCACA2, PESO1, PESO2, ID_ESPECIE_GADO, NOME_TERMINAL) "
                                             "SELECT %1, 101, NVL(MAX(CARCACA2), 0) + 1, NVL(MAX(CARCACA2), 0) + 2, 110, 108, 1, "
                                             "'ESTACAO-B' FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")
                                  .arg(900000 + i)}),
                         QStringLiteral("ok"));
            salvaBanda(1, 120.0 + i, false);
            salvaBanda(2, 118.0 + i, false);
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        }
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 "
                                            "AND NOME_TERMINAL = 'DEMO-PESAGEM' AND PESO2 > 0")).toInt(),
                 4);
        QCOMPARE(carcacasForaDoAnimal(QStringLiteral("C.NOME_TERMINAL = 'DEMO-PESAGEM'")), 0);
        // Seven animals weighed, each once, in the order they were classified.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_CARCACA_PESAGEM) || '/' || COUNT(*) || '/' || MAX(SEQUENCIA_ABATE) "
                                            "FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101 AND ID_CARCACA_PESAGEM IS NOT NULL"))
                     .toString(),
                 QStringLiteral("7/7/7"));
    }

    // "&Abrir Pesagem" while another station holds the database past the busy wait: the
    // opening is whole, the new carcass waits for its id, and the band-1 save takes it once the
    // database is free.
    void abreComBancoOcupado()
    {
        semOutrosRegistros();
        est = std::make_unique<Estacao>();
        est->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(est->form.get()));
        {
            QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            oracle::setupConnection(outra);
            oracle::beginTransaction(outra);
            form()->SpeedButton1->click();
            oracle::rollback(outra);
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QVERIFY(form()->Editando());
        QVERIFY(!form()->SpeedButton1->isEnabled());
        db::Field &id = estado(*form()).Q_Principal->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM"));
        QVERIFY(id.isNull());
        form()->CheckBox2->setChecked(false);
        salvaBanda(1, 120.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QVERIFY(id.asFloat() > 0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"),
                             {{"ID", id.asFloat()}}).toDouble(),
                 120.0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = :ID"),
                             {{"ID", id.asFloat()}}).toInt(),
                 1);
        salvaBanda(2, 118.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO2 = 118"))
                     .toInt(),
                 1);
    }

    // Another station in a process of its own weighs one carcass of lot 101: its exit code and
    // what it was told.
    QString outraEstacaoPesa()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFilho), tdb->path());
        env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO-B"));
        env.insert(QStringLiteral("BANDA_CARCACAS"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        if (!p.waitForFinished(60000))
            return QStringLiteral("sem resposta");
        return QStringLiteral("%1 %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError()));
    }

    // ECOTRACE (and Talvoren, when the line sends to it) on the local double.
    void servicosDoEncerramento(ServicoFalso &servico)
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE NOME IN ('ECOTRACE', 'TALVORENAPI')"),
                  {{"U", servico.url()}});
        tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = REPLACE(STORED_PROCEDURE, "
                                 "'http://127.0.0.1:8081', :u)"),
                  {{"U", servico.url()}});
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                                 "STORED_PROCEDURE) VALUES (104, 1, 'Autenticacao', :sp)"),
                  {{"SP", servico.url() + QStringLiteral("/Ecotrace/Autenticacao")}});
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET ID_ORDEM_COMPRA_INTEGRACAO = 9000 + ID_ORDEM_COMPRA_GADO"));
        servico.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"tk-1\"}")});
        servico.roteiro("/Ecotrace/SolicitaCodigoBarras",
                        {Resposta::json("{\"success\":true,\"msg\":{\"dt_abate\":\"2024-03-15T00:00:00\",\"cod_barra\":\"781\","
                                        "\"nr_sequencial\":7,\"nr_lote_abate\":\"0101\",\"tipo_selo\":\"A\",\"pesoVivo\":\"450\","
                                        "\"pesoPagadoria\":\"240\",\"nr_lado\":1}}")});
    }

    // A close Talvoren refuses leaves the lot open and taking weights again.
    void encerramentoRecusadoVoltaAPesar()
    {
        semOutrosRegistros();
        ServicoFalso servico;
        servicosDoEncerramento(servico);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.LINHA_PRODUCAO SET UTILIZA_INTEG_API_TALVOREN = 1 WHERE ID_LINHA_PRODUCAO = 1"));
        servico.roteiro("/api/pesagem-abate", {Resposta::json("{\"result\":0,\"status\":\"lote recusado pela integradora\"}")});
        abre();
        dialogos->clear();
        dialogos->answer(ui::Button::Yes);
        est->lista->SpeedButton1->click();
        QVERIFY2(mensagens().contains(u"lote recusado pela integradora"), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT CASE WHEN DATA_ENCERRAMENTO IS NULL THEN 'aberto' ELSE 'encerrado' END || ' ' || "
                                            "CASE WHEN DATA_INICIO_ENCERRAMENTO IS NULL THEN '-' ELSE 'encerrando' END "
                                            "  FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101"))
                     .toString(),
                 QStringLiteral("aberto -"));
        const QString outra = outraEstacaoPesa();
        QVERIFY2(outra.startsWith(u"0 "), qPrintable(outra));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO2 > 0"))
                     .toInt(),
                 1);
    }

    // "Deseja Encerrar o Lote?" while another station weighs the lot: the carcass the other
    // station stores while the question waits for the operator is in what the close sends;
    // from the confirmation on, its band is refused, also while the close waits on ECOTRACE;
    // the close ends with the lot closed and the mark gone.
    void encerramentoParaAPesagem()
    {
        semOutrosRegistros();
        ServicoFalso servico;
        servicosDoEncerramento(servico);
        abre();
        QString durante, depois;
        servico.aoReceber = [&](const RequisicaoRecebida &) {
            if (depois.isEmpty())
                depois = outraEstacaoPesa();
        };
        QCOMPARE(est->lista->SpeedButton1->text(), QStringLiteral("&Encerrar"));
        // The operator answers the question once the other station has weighed a carcass.
        dialogos.reset();
        QString pergunta;
        quandoModal([&](QWidget *w) {
            auto *caixa = qobject_cast<QMessageBox *>(w);
            QVERIFY(caixa);
            pergunta = caixa->text();
            durante = outraEstacaoPesa();
            caixa->button(QMessageBox::Yes)->click();
        });
        est->lista->SpeedButton1->click();
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        QCOMPARE(pergunta, QStringLiteral("Deseja Encerrar o Lote?"));
        QVERIFY2(durante.startsWith(u"0 "), qPrintable(durante));
        QVERIFY2(depois.startsWith(u"3 ") && depois.contains(u"O lote 0101 está sendo encerrado e não recebe mais pesos"),
                 qPrintable(depois));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT CASE WHEN DATA_ENCERRAMENTO IS NULL THEN 'aberto' ELSE 'encerrado' END || ' ' || "
                                            "CASE WHEN DATA_INICIO_ENCERRAMENTO IS NULL THEN '-' ELSE 'encerrando' END "
                                            "  FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101"))
                     .toString(),
                 QStringLiteral("encerrado -"));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) || ' ' || MAX(NOME_TERMINAL) FROM DRAVO_PEC.CARCACA_PESAGEM "
                                            " WHERE ID_LOTE_ABATE = 101 AND PESO1 > 0")).toString(),
                 QStringLiteral("1 ESTACAO-B"));
        // The barcodes of the close name the carcass stored while the question was open.
        QVERIFY(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE E "
                                           "  JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = E.ID_CARCACA_PESAGEM "
                                           " WHERE C.ID_LOTE_ABATE = 101 AND C.NOME_TERMINAL = 'ESTACAO-B'")).toInt() > 0);
    }

    // Three of the lot's four heads weighed, and another station records the fourth as a
    // rendering-plant head after this station loaded the lot list: the next band 1 is refused
    // with the lot complete, nothing stored and no weight left on screen.
    void graxariaDeOutraEstacao()
    {
        semOutrosRegistros();
        tresCabecasPesadas();
        abre();
        form()->CheckBox2->setChecked(false);
        QCOMPARE(tdb->writeAsOtherStation({QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = 1 WHERE ID_LOTE_ABATE = 101")}),
                 QStringLiteral("ok"));
        salvaBanda(1, 120.0, false);
        QCOMPARE(mensagens(), QStringLiteral("Pesagem não permitida! Todas as cabeças deste lote foram pesadas!"));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(), 3);
        QCOMPARE(estado(*form()).Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat(), 0.0);
    }

    // The station restarts between the bands while another station completes a carcass of the
    // lot after it: "&Abrir Pesagem" takes up the station's own half carcass, not the last row,
    // and band 2 completes it.
    void retomaMeiaCarcacaDaEstacao()
    {
        semOutrosRegistros();
        animaisClassificados(4);
        abre();
        form()->CheckBox2->setChecked(false);
        salvaBanda(1, 120.0, false);
        const double meia = estado(*form()).Q_Principal->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat();
        QCOMPARE(tdb->writeAsOtherStation({QStringLiteral(
                     "INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, CARCACA1, CARCACA2, PESO1, PESO2, "
                     "ID_ESPECIE_GADO, NOME_TERMINAL) VALUES (900001, 101, 3, 4, 110, 108, 1, 'ESTACAO-B')")}),
                 QStringLiteral("ok"));
        est.reset();
        abre();
        db::DataSet &ds = *estado(*form()).Q_Principal;
        QCOMPARE(ds.state(), db::DataSetState::Edit);
        QCOMPARE(ds.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat(), meia);
        QCOMPARE(ds.fieldByName(QStringLiteral("Peso")).asFloat(), 120.0);
        form()->CheckBox2->setChecked(false);
        salvaBanda(2, 118.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QSqlQuery q = bruto(QStringLiteral("SELECT ID_CARCACA_PESAGEM, PESO1, PESO2 FROM \"DRAVO_PEC.CARCACA_PESAGEM\" "
                                           " WHERE ID_LOTE_ABATE = 101 ORDER BY ID_CARCACA_PESAGEM"));
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1 %2+%3").arg(q.value(0).toDouble() == meia ? QStringLiteral("meia") : q.value(0).toString())
                          .arg(q.value(1).toDouble()).arg(q.value(2).toDouble());
        QCOMPARE(linhas, (QStringList{QStringLiteral("meia 120+118"), QStringLiteral("900001 110+108")}));
    }

    // This station reverses the band 1 of its carcass while another station, in a process of
    // its own, weighs a carcass of the lot: the other station takes the next animal, and this
    // station's carcass weighed again is the reversed animal's.
    void estornoBanda1GuardaOAnimal()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 1000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        animaisClassificados(4);
        abre();
        form()->CheckBox2->setChecked(false);
        salvaBanda(1, 120.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        form()->B_Estornar->click();
        QCOMPARE(mensagens(), QStringLiteral("Deseja estornar a ultima pesagem?"));
        dialogos->clear();
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(), 0);
        const QString outra = outraEstacaoPesa();
        QVERIFY2(outra.startsWith(u"0 "), qPrintable(outra));
        form()->CheckBox2->setChecked(false);
        salvaBanda(1, 121.0, false);
        salvaBanda(2, 119.0, false);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QSqlQuery q = bruto(QStringLiteral("SELECT R.SEQUENCIA_ABATE, C.NOME_TERMINAL, C.PESO1, IFNULL(R.ESTACAO_ESTORNO, '-') "
                                           "FROM \"DRAVO_PEC.REGISTRO_ABATE\" R JOIN \"DRAVO_PEC.CARCACA_PESAGEM\" C "
                                           "ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM ORDER BY 1"));
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toDouble())
                          .arg(q.value(3).toString());
        QCOMPARE(linhas, (QStringList{QStringLiteral("1 DEMO-PESAGEM 121 -"), QStringLiteral("2 ESTACAO-B 100 -")}));
    }

    // Two stations at the last head of a four-head lot, both having read the lot before either
    // writes (another connection holds the write lock until both wait for it): one stores its
    // band 1, the other stores and sends nothing, tells the operator the lot is complete, and
    // shows no weight it did not store.
    void duasEstacoesNaUltimaCabeca()
    {
        semOutrosRegistros();
        tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE"));
        tresCabecasPesadas();
        QList<QProcess *> filhos;
        QStringList saidas(2);
        for (int k = 0; k < 2; ++k) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFilho), tdb->path());
            env.insert(QStringLiteral("ClientName"), k == 0 ? QStringLiteral("ESTACAO-A") : QStringLiteral("ESTACAO-B"));
            env.insert(QStringLiteral("BANDA_PESO"), QString::number(120 + k));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(), {});
            filhos << p;
        }
        auto todasDizem = [&](const char *texto) {
            for (int k = 0; k < 2; ++k)
                saidas[k] += QString::fromUtf8(filhos[k]->readAllStandardOutput());
            return saidas[0].contains(QLatin1String(texto)) && saidas[1].contains(QLatin1String(texto));
        };
        QTRY_VERIFY_WITH_TIMEOUT(todasDizem("aberta"), 60000);
        QSqlDatabase segura = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("segura"));
        segura.setDatabaseName(tdb->path());
        QVERIFY(segura.open());
        oracle::setupConnection(segura);
        oracle::beginTransaction(segura);
        for (QProcess *p : filhos)
            p->write("pesa\n");
        QTRY_VERIFY_WITH_TIMEOUT(todasDizem("esperando"), 60000);
        oracle::rollback(segura);
        segura.close();
        segura = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("segura"));
        for (int k = 0; k < 2; ++k) {
            QVERIFY(filhos[k]->waitForFinished(60000));
            saidas[k] += QString::fromUtf8(filhos[k]->readAllStandardOutput());
            QVERIFY2(filhos[k]->exitCode() == 0, filhos[k]->readAllStandardError().constData());
        }
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toInt(), 4);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA")).toInt(), 1);
        const int vencedora = saidas[0].contains(u"servicos: 1") ? 0 : 1;
        const QString &gravou = saidas[vencedora];
        const QString &recusou = saidas[1 - vencedora];
        QVERIFY2(gravou.contains(u"mensagens: \n") && gravou.contains(u"na tela sem gravar: 0") && gravou.contains(u"servicos: 1\n"),
                 qPrintable(gravou));
        QVERIFY2(recusou.contains(u"mensagens: Pesagem não permitida! Todas as cabeças deste lote foram pesadas!\n") &&
                     recusou.contains(u"na tela sem gravar: 0") && recusou.contains(u"servicos: \n"),
                 qPrintable(recusou));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 AND PESO2 = 0"))
                     .toDouble(),
                 120.0 + vencedora);
    }

    // The database held by another station, or full: the band save fails within moments with
    // the cause in Portuguese, writes nothing, keeps the weight on screen, and saves it again
    // once the database is free.
    void bancoIndisponivel_data()
    {
        QTest::addColumn<bool>("cheio");
        QTest::addColumn<QString>("causa");
        QTest::newRow("em uso por outra estação") << false << "em uso por outra estação";
        QTest::newRow("disco cheio") << true << "O banco de dados está cheio";
    }
    void bancoIndisponivel()
    {
        QFETCH(bool, cheio);
        QFETCH(QString, causa);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 100000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        QSqlDatabase outra;
        if (cheio) {
            // Room for nothing more: the rows filling the file sit just before the carcass
            // the station saves, in every table and index it writes, and the file may not grow.
            tdb->exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101"));
            tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET GERAR_ESTOQUE_ABATE = 'N'"));
            bruto(QStringLiteral("UPDATE \"SYS.ORA_SEQUENCE\" SET LAST_VALUE = 50000000 WHERE SEQUENCE_NAME = 'DRAVO_PEC.SQ_CARCACA_PESAGEM'"));
        }
        abre();
        TF_PesagemAbateDetalhe *f = form();
        auto campo = [f](const char *nome) -> db::Field & { return estado(*f).Q_Principal->fieldByName(QString::fromUtf8(nome)); };
        const double id = campo("ID_CARCACA_PESAGEM").asFloat();
        if (cheio) {
            QVERIFY(id > 50000000);
            QSqlQuery paginas = bruto(QStringLiteral("PRAGMA page_count"));
            QVERIFY(paginas.next());
            bruto(QStringLiteral("PRAGMA max_page_count = %1").arg(paginas.value(0).toInt()));
            QSqlQuery enche(tdb->connection());
            QVERIFY(enche.prepare(QStringLiteral("INSERT INTO \"DRAVO_PEC.CARCACA_PESAGEM\" (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, "
                                                 "CARCACA1, CARCACA2, NOME_TERMINAL) VALUES (?, 101, ?, ?, 'X')")));
            bool encheu = false;
            for (int i = 0; i < 100000 && !encheu; ++i) {
                enche.addBindValue(40000000 + i);
                enche.addBindValue(1000000 + 2 * i);
                enche.addBindValue(1000001 + 2 * i);
                encheu = !enche.exec();
            }
            QVERIFY2(encheu && enche.lastError().nativeErrorCode() == QLatin1String("13"), qPrintable(enche.lastError().text()));
        } else {
            outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            oracle::setupConnection(outra);
            oracle::beginTransaction(outra);
        }
        auto libera = [&] {
            if (cheio) {
                bruto(QStringLiteral("PRAGMA max_page_count = 1000000000"));
            } else if (outra.isOpen()) {
                oracle::rollback(outra);
                outra.close();
            }
        };
        QElapsedTimer relogio;
        relogio.start();
        pesaBanda(*f, 1, 120.0, QStringLiteral("quadro da banda 1"));
        const qint64 demora = relogio.elapsed();
        libera();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));

        const QString ditas = mensagens();
        QVERIFY2(ditas.startsWith(QStringLiteral("Atenção! Problemas ao registrar o primeiro peso desta carcaça!\r")) ||
                     ditas.contains(QStringLiteral("\nAtenção! Problemas ao registrar o primeiro peso desta carcaça!\r")),
                 qPrintable(ditas));
        QVERIFY2(ditas.contains(causa), qPrintable(ditas));
        for (const char *outraCausa : {"não existe", "Sequence", "Redsoft", "database", "disk", "locked"})
            QVERIFY2(!ditas.contains(QLatin1String(outraCausa), Qt::CaseInsensitive), qPrintable(ditas));
        // Told at once, not after a frozen window.
        QVERIFY2(demora < 6000, qPrintable(QString::number(demora)));
        // Nothing written; the weight waits on screen.
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"), {{"ID", id}}).toInt(), 0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = :ID"), {{"ID", id}}).toInt(), 0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM = :ID"), {{"ID", id}}).toInt(), 0);
        QVERIFY(f->Editando());
        QCOMPARE(campo("Peso").asFloat(), 120.0);
        QCOMPARE(campo("ID_CARCACA_PESAGEM").asFloat(), id);

        dialogos->clear();
        pesaBanda(*f, 1, campo("Peso").asFloat(), QStringLiteral("quadro da banda 1"));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"), {{"ID", id}}).toDouble(), 120.0);
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = :ID"), {{"ID", id}}).toInt(), 1);
    }

    // GRAVA_DADOS_PORTA = 1: after each band the scale receives that band's weight, band 2's
    // too, although the completion post has appended the next carcass's row by then.
    void pesoDevolvidoABalanca()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET GRAVA_DADOS_PORTA = 1"));
        semOutrosRegistros();
        Balanca balanca;
        QVERIFY(balanca.pty.ok());
        mapeiaPastas(pasta.path(), balanca.pty.slave());
        abre();
        form()->DBEdit2->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form()->DBEdit2));
        QByteArray recebido;
        for (int i = 0; i < 2; ++i) {
            balanca.peso = 150 + 10 * i;
            // Read before the empty scale's frames make the station clear the port's buffers.
            QTRY_VERIFY2_WITH_TIMEOUT((recebido += balanca.pty.read(1)).count('\x03') == i + 1,
                                      qPrintable(mensagens() + QString::fromLatin1(recebido)), 30000);
            balanca.peso = 0;
            balanca.aguarda(10);
        }
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        // The band weights of the data frames (the pty may echo the scale's first bytes).
        QStringList pesos;
        const QRegularExpression quadroDados(QStringLiteral("\x02(.{6}) .{6} \\d{8}2\x03"));
        for (auto m = quadroDados.globalMatch(QString::fromLatin1(recebido)); m.hasNext();)
            pesos << m.next().captured(1);
        QCOMPARE(pesos, (QStringList{QStringLiteral(" 148.0"), QStringLiteral(" 158.0")}));
    }

    // Automatic weighing from a scale on a pty while a save fails: another station holds the
    // database (5 s, or 30 s: the saves after the box fail again until it lets go), or the label
    // printer's port fails. Each box is read by the operator for 10 s or 60 s, a real window,
    // while the carcass stays on the hook. Nothing restarts the station: the failed band is
    // saved from the scale once the box is answered, and the next carcass follows.
    void falhaNaoParaAPesagem_data()
    {
        QTest::addColumn<QString>("falha"); // "banco" or "etiqueta"
        QTest::addColumn<int>("falhaMs");   // how long the database is held
        QTest::addColumn<int>("caixaMs");   // how long each box is read
        QTest::addColumn<int>("banda");     // the band whose save meets the fault
        QTest::newRow("banco 5 s, caixa 10 s, banda 1") << "banco" << 5000 << 10000 << 1;
        QTest::newRow("banco 30 s, caixa 10 s, banda 2") << "banco" << 30000 << 10000 << 2;
        QTest::newRow("banco 5 s, caixa 60 s, banda 1") << "banco" << 5000 << 60000 << 1;
        QTest::newRow("etiqueta, caixa 10 s") << "etiqueta" << 0 << 10000 << 2;
    }
    void falhaNaoParaAPesagem()
    {
        QFETCH(QString, falha);
        QFETCH(int, falhaMs);
        QFETCH(int, caixaMs);
        QFETCH(int, banda);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 1000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        // The printer's failure shows in the library's error form, a window of its own.
        std::unique_ptr<TF_Erro> formaErro;
        auto semFormaErro = qScopeGuard([&] {
            ui::setExceptionHandler({});
            F_Erro = nullptr;
        });
        if (falha == QLatin1String("etiqueta")) {
            tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = 'LPT3'"));
            formaErro = std::make_unique<TF_Erro>();
            F_Erro = formaErro.get();
            InstalaTratadorErros();
        }
        Balanca balanca;
        QVERIFY(balanca.pty.ok());
        mapeiaPastas(pasta.path(), balanca.pty.slave());
        abre();
        TF_PesagemAbateDetalhe *f = form();
        QVERIFY(f->CheckBox2->isChecked());
        f->DBEdit2->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->DBEdit2));
        // Real windows, read for a while.
        const ui::Dialogs::Answerer roteiro = ui::Dialogs::setAnswerer({});
        auto volta = qScopeGuard([&] { ui::Dialogs::setAnswerer(roteiro); });
        OperadorLento operador(caixaMs);
        QSqlDatabase outra;
        const QString conexao = QStringLiteral("outra-estacao");
        auto solta = [&] {
            if (outra.isOpen()) {
                oracle::rollback(outra);
                outra.close();
            }
        };
        auto soltaConexao = qScopeGuard([&] {
            solta();
            outra = QSqlDatabase();
            QSqlDatabase::removeDatabase(conexao);
        });
        auto segura = [&] {
            outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            oracle::setupConnection(outra);
            oracle::beginTransaction(outra);
            QTimer::singleShot(falhaMs, this, solta);
        };
        const int espera = 30000 + 3 * caixaMs + falhaMs;
        const double metades[] = {150, 160, 170, 180};
        for (int i = 0; i < 4; ++i) {
            if (falha == QLatin1String("banco") && i == banda - 1)
                segura();
            balanca.peso = metades[i];
            // Stored (the test's reads wait for the other station like any reader).
            const QString gravada = QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101 "
                                                   "AND %1 = %2")
                                        .arg(i % 2 ? QStringLiteral("PESO2") : QStringLiteral("PESO1"))
                                        .arg(metades[i] - 2);
            QTRY_VERIFY2_WITH_TIMEOUT(tdb->scalar(gravada).toInt() == 1, qPrintable(operador.caixas.join(u'\n')), espera);
            // The half leaves the hook.
            balanca.peso = 0;
            balanca.aguarda(10);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), espera);
        QSqlQuery q = bruto(QStringLiteral("SELECT PESO1, PESO2 FROM \"DRAVO_PEC.CARCACA_PESAGEM\" WHERE ID_LOTE_ABATE = 101 "
                                           "ORDER BY ID_CARCACA_PESAGEM"));
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1+%2").arg(q.value(0).toDouble()).arg(q.value(1).toDouble());
        QCOMPARE(linhas, (QStringList{QStringLiteral("148+158"), QStringLiteral("168+178")}));
        QVERIFY(!operador.caixas.isEmpty());
        const QString esperada = falha == QLatin1String("banco")
                                     ? (banda == 1 ? QStringLiteral("Atenção! Problemas ao registrar o primeiro peso desta carcaça!")
                                                   : QStringLiteral("Atenção! Problemas ao registrar o segundo peso desta carcaça!"))
                                     : QStringLiteral("Problemas ao abrir conexão com a porta LPT3 da impressora !");
        for (const QString &c : std::as_const(operador.caixas))
            QVERIFY2(c.contains(esperada), qPrintable(operador.caixas.join(u'\n')));
        // The database held 30 s met the saves after the first box too.
        if (falhaMs > caixaMs)
            QVERIFY2(operador.caixas.size() >= 2, qPrintable(operador.caixas.join(u'\n')));
    }

    // A station killed at random moments of its saves leaves every band whole or absent.
    void mortaNoMeioDaGravacao()
    {
        tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 100000 WHERE ID_LOTE_ABATE = 101"));
        semOutrosRegistros();
        const QString caminho = tdb->path();
        est.reset();
        base.reset();
        tdb->connection().close();
        for (int rodada = 0; rodada < 12; ++rodada) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFilho), caminho);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(p.waitForStarted());
            // Wait for the first carcass, then kill at a random moment of the next ones.
            QVERIFY2(p.waitForReadyRead(20000), p.readAllStandardError().constData());
            QTest::qWait(int(QRandomGenerator::global()->bounded(5, 120)));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(5000));
        }
        QVERIFY(tdb->connection().open());
        oracle::setupConnection(tdb->connection());
        QSqlQuery ic(tdb->connection());
        QVERIFY(ic.exec(QStringLiteral("PRAGMA integrity_check")) && ic.next());
        QCOMPARE(ic.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM")).toInt() >= 12);
        // A stored band has its weight, its class and its scale-log row; a log row has its band.
        const QString semLog = QStringLiteral(
            "SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = 101 AND ("
            " NVL(C.PESO1, 0) = 0 OR C.ID_CLASSIFICACAO_PESAGEM IS NULL"
            " OR NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA L WHERE L.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM AND L.BANDA = 1)"
            " OR (NVL(C.PESO2, 0) > 0 AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA L"
            "      WHERE L.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM AND L.BANDA = 2)))");
        QCOMPARE(tdb->scalar(semLog).toInt(), 0);
        const QString logSemBanda = QStringLiteral(
            "SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA L WHERE NOT EXISTS (SELECT 1 FROM DRAVO_PEC.CARCACA_PESAGEM C"
            " WHERE C.ID_CARCACA_PESAGEM = L.ID_CARCACA_PESAGEM AND ((L.BANDA = 1 AND C.PESO1 > 0) OR (L.BANDA = 2 AND C.PESO2 > 0)))");
        QCOMPARE(tdb->scalar(logSemBanda).toInt(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kFilho)) {
        QTemporaryDir pasta;
        mapeiaPastas(pasta.path());
        return estacaoFilha();
    }
    TstGravaBanda t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_gravabanda.moc"
