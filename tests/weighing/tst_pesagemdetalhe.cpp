// The carcass-weighing form over the demo day: the scale routines over frame sequences, the
// weight file, the data frame written back to the scale, the scale log, start-up and closing,
// and real scales played by scale-sim.

#include "platform/io/PtyPair.h"
#include "framework/ModalHelper.h"
#include "support/BarraFerramentas.h"
#include "support/TelaInteira.h"
#include "FixturePesagem.h"
#include "platform/db/Database.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/IniFile.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"
#include "weighing/PesoDecimal.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"
#include "weighing/U_TruTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A frame of the demo workstation's layout (scale-sim's framed format): start character,
// stability character, blank, six digits in tenths, stop character.
QByteArray quadro(double kg, bool estavel = true)
{
    return QByteArray("\x02") + (estavel ? 'E' : 'I') + ' ' +
           QByteArray::number(qRound(kg * 10)).rightJustified(6, '0') + QByteArray(14, ' ') + "\x03";
}

// "245.6E" / "245.6I" / "0E" as a list of frames.
QList<QByteArray> quadros(const QStringList &l)
{
    QList<QByteArray> r;
    for (const QString &s : l)
        r << quadro(s.chopped(1).toDouble(), s.endsWith(u'E'));
    return r;
}

QByteArray lider(double kg, char estab)
{
    return QByteArray("\x02") + QByteArray::number(qRound(kg * 10)).rightJustified(5, '0') + estab + "\x03";
}

QByteArray toledo(double kg, char estab)
{
    return QByteArray("\x02") + 'A' + estab + 'B' + QByteArray::number(qRound(kg * 10)).rightJustified(6, '0') +
           "000000\x03";
}

QString enderecoSim(QProcess &sim)
{
    if (!sim.waitForReadyRead(5000))
        return {};
    return QString::fromLatin1(sim.readLine()).trimmed();
}

// Captures what the replaceable steps (virtual) are handed.
class DetalheSondado : public TF_PesagemAbateDetalhe {
public:
    using TF_PesagemAbateDetalhe::TF_PesagemAbateDetalhe;
    QStringList codigos;
    QList<int> bandasGravadas; // bands handed to the save with a weight
    void ProcessarCodigoLeitor(const QString &codigo) override { codigos << codigo; }
    // The port set-up dialog, answered with these settings.
    io::SerialSettings escolhida;
    bool DialogoConfiguracaoPorta(io::SerialPort *porta) override
    {
        porta->settings = escolhida;
        return true;
    }
    // Stands for the band save, which is not part of this form's scale work.
    void GravarPesoBanda1() override
    {
        if (Editando() && AcessoTestePesagem::estado(*this).Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat() > 0)
            bandasGravadas << 1;
    }
    void GravarPesoBanda2() override
    {
        if (Editando() && AcessoTestePesagem::estado(*this).Q_Principal->fieldByName(QStringLiteral("Peso2")).asFloat() > 0)
            bandasGravadas << 2;
    }
};

} // namespace

class TstPesagemDetalhe : public QObject, public FixturePesagem<DetalheSondado> {
    Q_OBJECT

    // Maps COM3 (the demo scale) to `dispositivo` (nothing: a device that does not exist).
    void mapeia(const QString &dispositivo)
    {
        escreveMapa(QStringLiteral("[serial]\nCOM3=%1\nCOM4=%2\n[folders]\nworking=%3\ntemp=%3\nC:\\Balanca=%3\n"
                                   "[printers]\nLPT1=file:%3/etiqueta.prn\nLPT3=file:%3/romaneio.prn\nPRN=file:%3/romaneio.pdf\n")
                        .arg(dispositivo.isEmpty() ? pasta.filePath(QStringLiteral("sem-porta")) : dispositivo,
                             pasta.filePath(QStringLiteral("sem-leitor")), pasta.path()));
    }

    // The lot list on the demo day with lot 101 selected, and the weighing form shown.
    void abre(int lote = 101)
    {
        abreLista(lote);
        QVERIFY(QTest::qWaitForWindowExposed(lista.get()));
        mostraForm();
    }

    // Opens the weighing: the opening puts a new carcass row in the buffer.
    void abrePesagem(bool comRegistro = true)
    {
        form->SpeedButton1->click();
        QVERIFY(!estado(*form).entrada.leituraPausada());
        if (comRegistro) {
            QVERIFY(form->Editando());
            QCOMPARE(estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat(), 0.0);
            QCOMPARE(estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso2")).asFloat(), 0.0);
        }
    }

    double campo(const char *nome) { return estado(*form).Q_Principal->fieldByName(QLatin1String(nome)).asFloat(); }
    QString cor() { return form->Label22->property("cor").toString(); }

private Q_SLOTS:
    void init()
    {
        mapeia(QString());
        inicia(false);
    }
    void cleanup() { encerra(); }

    // ---- Start-up

    void inicio()
    {
        abre();
        QCOMPARE(form->windowTitle(), QStringLiteral("Detalhes da Pesagem da Carcaça "));
        QVERIFY(estado(*form).ativarBalanca);
        QVERIFY(estado(*form).entrada.leituraPausada());
        QVERIFY(estado(*form).entrada.novaPesagem());
        QCOMPARE(estado(*form).tipo_fator, QStringLiteral("K"));
        QCOMPARE(estado(*form).fator, 2);
        QCOMPARE(estado(*form).permite_peso, 1);
        QCOMPARE(estado(*form).atualizar_parametros_pesagem, 1);
        QCOMPARE(estado(*form).parametroPeriferico.TipoRotinaBalanca, QStringLiteral("G"));
        QCOMPARE(estado(*form).entrada.objBalanca.PosicaoInicioPeso, qint16(4));
        QCOMPARE(estado(*form).entrada.objBalanca.CaracterPesoEstavel, QByteArray("E"));
        QCOMPARE(form->LabelNumeroLote->text(), QStringLiteral("0101"));
        QVERIFY(!form->B_SelecionaLote->isEnabled());
        // Without the second band tab the first reads "Carcaça #1/#2" and the check box is hidden.
        QCOMPARE(form->PageControlBandas->tabText(0), QStringLiteral("Carcaça #1/#2"));
        QVERIFY(!form->CheckBoxMesmaClassificacao->isVisible());
        // A factor in force is always shown; the port that is not there is named on the form.
        QVERIFY(form->LabelIndicadorFator->isVisible());
        QCOMPARE(form->LabelIndicadorFator->text(), QStringLiteral(".."));
        QVERIFY(form->LabelStatusBalanca->isVisible());
        QVERIFY2(form->LabelStatusBalanca->text().contains(u"COM3"), qPrintable(form->LabelStatusBalanca->text()));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        // Opening the weighing starts a carcass, whose band 1 the form's own save stores.
        abrePesagem();
        estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso")).setAsFloat(120);
        AcessoTestePesagem::pesoLido(*form, 1);
        form->TF_PesagemAbateDetalhe::GravarPesoBanda1();
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar(QStringLiteral("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101")).toDouble(), 120.0);
    }

    // Why the scale port did not open, as the form tells it.
    void statusDaPorta_data()
    {
        QTest::addColumn<QString>("alvo"); // in the test folder; "" is the folder itself
        QTest::addColumn<QString>("motivo");
        QTest::newRow("não existe") << "sem-porta" << "não existe ou está em uso";
        QTest::newRow("arquivo comum") << "arquivo.txt" << "não é uma porta serial";
        QTest::newRow("pasta") << "" << "não é uma porta serial";
        QTest::newRow("dispositivo que não é terminal") << "/dev/null" << "não é uma porta serial";
    }
    void statusDaPorta()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, motivo);
        QFile arquivo(pasta.filePath(QStringLiteral("arquivo.txt")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        mapeia(alvo.startsWith(u'/') ? alvo : pasta.filePath(alvo));
        abre();
        QVERIFY(!form->ComPort->isOpen());
        QVERIFY2(form->LabelStatusBalanca->text().contains(motivo), qPrintable(form->LabelStatusBalanca->text()));
    }

    // The assessor's row wins over the general one; a species group's tare overrides the
    // company's and a typed one.
    void parametrosPesagem()
    {
        tdb->exec("INSERT INTO DRAVO_PEC.PARAMETRO_PESAGEM_ASSESSOR (ID_ENTIDADE, FATOR, TIPO_FATOR, K, ATIVO, HABILITA_PROCESSO) "
                  "VALUES (601, 3, 'P', 1, 1, 1)");
        tdb->exec("INSERT INTO DRAVO_PEC.PARAMETRO_PESAGEM_ASSESSOR (ID_ENTIDADE, FATOR, TIPO_FATOR, ATIVO, HABILITA_PROCESSO) "
                  "VALUES (602, 9, 'K', 1, 1)");
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET TARA_PESAGEM_CARCACA = 1.5");
        abre();
        QCOMPARE(form->ValorParametroPesagem(QStringLiteral("Fator"), 1).toInt(), 3);
        QCOMPARE(estado(*form).tipo_fator, QStringLiteral("P"));
        QCOMPARE(estado(*form).valorTara, 1.5);
        QVERIFY_THROWS_EXCEPTION(std::exception, form->ValorParametroPesagem(QStringLiteral("fator; drop"), 1));
        AcessoTestePesagem::taraInformada(*form, 3);
        form->AtualizaParametrosPesagem();
        QCOMPARE(estado(*form).valorTara, 3.0);
        tdb->exec("INSERT INTO DRAVO_PEC.TARA_GRUPO_ESPECIE (ID_GRUPO_ESPECIE, CODIGO_EMPRESA, TARA) VALUES (1, 1, 2.25)");
        form->AtualizaParametrosPesagem();
        QCOMPARE(estado(*form).valorTara, 2.25);
        // No row at all: nothing to deduct.
        tdb->exec("DELETE FROM DRAVO_PEC.PARAMETRO_PESAGEM");
        tdb->exec("DELETE FROM DRAVO_PEC.PARAMETRO_PESAGEM_ASSESSOR");
        QCOMPARE(form->ValorParametroPesagem(QStringLiteral("Fator"), 0), QVariant(0));
        form->AtualizaParametrosPesagem();
        QCOMPARE(estado(*form).fator, 0);
        QVERIFY(!form->LabelIndicadorFator->isVisible());
    }

    // A typed x, 1, 2, 3 and Enter go to the reader-code routine as X123, not to the control.
    void leitorDeTeclado()
    {
        abre();
        form->SpinEdit1->setEnabled(true);
        form->SpinEdit1->setFocus();
        QTest::keyClicks(form->SpinEdit1, QStringLiteral("x123"));
        QTest::keyClick(form->SpinEdit1, Qt::Key_Return);
        QCOMPARE(form->codigos, QStringList{QStringLiteral("X123")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->SpinEdit1));
        QCOMPARE(form->SpinEdit1->value(), 0);
    }

    // Closing after a weighing asks to total the lot; No leaves the lot row as it was.
    void fechamentoPerguntaTotalizar()
    {
        tdb->exec("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 1");
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET IMPRIME_ROMANEIO_FINAL = 0");
        abre();
        abrePesagem(false);
        dialogos->answer(ui::Button::No);
        form->close();
        QVERIFY2(mensagens().contains(u"Deseja Totalizar o Lote?"), qPrintable(mensagens()));
        QVERIFY(tdb->scalar("SELECT DATA_FIM FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 101").isNull());
        QVERIFY(estado(*form).entrada.leituraPausada());
    }

    // "Detalhes" opens the form modally for the selected lot and releases it afterwards.
    void detalhesAbreModal()
    {
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        QVERIFY(QTest::qWaitForWindowExposed(lista.get()));
        QVERIFY(lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101}));
        QString titulo, lote;
        quandoModal([&](QWidget *w) {
            titulo = w->windowTitle();
            if (F_PesagemAbateDetalhe)
                lote = F_PesagemAbateDetalhe->LabelNumeroLote->text();
            w->close();
        });
        lista->b_detalhe->click();
        QCOMPARE(titulo, QStringLiteral("Detalhes da Pesagem da Carcaça "));
        QCOMPARE(lote, QStringLiteral("0101"));
        QVERIFY(!F_PesagemAbateDetalhe);
        // A store whose addresses are checked at weighing: with room it opens, without any
        // address with room it refuses.
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0");
        bool abriu = false;
        quandoModal([&](QWidget *w) {
            abriu = F_PesagemAbateDetalhe != nullptr;
            w->close();
        });
        lista->b_detalhe->click();
        QVERIFY2(abriu, qPrintable(mensagens()));
        tdb->exec("UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET ATIVO = 0");
        lista->b_detalhe->click();
        QVERIFY2(mensagens().contains(u"É necessário cadastrar o Endereçamento para o Almoxarifado 10"), qPrintable(mensagens()));
        QVERIFY(!F_PesagemAbateDetalhe);
    }

    // The lot list's and the weighing form's tool bars read whole on the plant's screens: each
    // button as wide as its caption, the weighing form's buttons in two rows when one is too
    // narrow for them.
    void barraDeFerramentas_data()
    {
        QTest::addColumn<QSize>("tela");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    void barraDeFerramentas()
    {
        QFETCH(QSize, tela);
        abre();
        for (QWidget *janela : std::initializer_list<QWidget *>{lista.get(), form.get()}) {
            janela->resize(tela.width(), tela.height() - 40);
            QTRY_COMPARE(janela->width(), tela.width());
            janela->layout()->activate();
            const QStringList cortadas = barra::legendasCortadas(janela);
            QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(u'\n')));
        }
        QVERIFY(form->findChild<QToolButton *>(QStringLiteral("SpeedButton11"))->width() > 70);
    }

    // The weighing form reads whole on the plant's screens with weighed carcasses in its grids
    // (weighed after the grid opened empty; totals of four digits in the summaries), the summary panels hidden
    // or all shown.
    void telaInteira_data()
    {
        QTest::addColumn<QSize>("tela");
        QTest::addColumn<bool>("resumos");
        QTest::newRow("1024x768") << QSize(1024, 768) << false;
        QTest::newRow("1024x768, todos os resumos") << QSize(1024, 768) << true;
        QTest::newRow("1366x768") << QSize(1366, 768) << false;
        QTest::newRow("1366x768, todos os resumos") << QSize(1366, 768) << true;
    }
    void telaInteira()
    {
        QFETCH(QSize, tela);
        QFETCH(bool, resumos);
        if (resumos)
            tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET EXIBIR_RESUMO_ABATE_DESTINO = 1, EXIBIR_RESUMO_ABATE_SEXO = 1, "
                      "EXIBIR_RESUMO_ABATE_PESO = 1, EXIBIR_RESUMO_ABATE_ESPECIE = 1, EXIBIR_RESUMO_ABATE_CLASSIF = 1");
        abre();
        abrePesagem();
        // Two carcasses weighed as the saves leave them on screen (posted, then a new row),
        // and two of another station in the summaries.
        db::Query &q = *estado(*form).Q_Principal;
        for (const auto &[peso1, peso2] : {std::pair{245.6, 243.8}, std::pair{499.6, 498.8}}) {
            q.fieldByName(QStringLiteral("Peso")).setAsFloat(peso1);
            q.fieldByName(QStringLiteral("Peso2")).setAsFloat(peso2);
            q.fieldByName(QStringLiteral("Total")).setAsFloat(peso1 + peso2);
            q.post();
            q.append();
        }
        for (int i : {1, 2})
            tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                     "CARCACA1, CARCACA2, PESO1, PESO2, ID_TIPIFICACAO_GADO, ID_CLASSIFICACAO_PESAGEM, NOME_TERMINAL) "
                                     "VALUES (%1, 101, %2, %3, %4, 1251.2, 1249.0, %2, %2, 'OUTRA')")
                          .arg(90 + i)
                          .arg(i)
                          .arg(2 * i + 90)
                          .arg(2 * i + 91));
        form->AtualizaGrids();
        // The window's area on a maximised screen: less the title and task bars.
        const QSize area(tela.width(), tela.height() - 40);
        tela::redimensiona(form.get(), area);
        QCOMPARE(form->size(), area);
        QVERIFY(q.recordCount() >= 3);
        const QStringList cortados = tela::textosCortados(form.get(), area);
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(u'\n')));
    }

    // A weighing form whose set-up fails says why and goes, instead of staying half-built.
    void montagemQueFalhaFecha()
    {
        QSqlQuery q(tdb->connection());
        QVERIFY2(q.exec(QStringLiteral("ALTER TABLE \"DRAVO_PCP.PARAMETRO_BALANCA\" DROP COLUMN PORTA_IMPRESSORA_1")),
                 qPrintable(q.lastError().text()));
        abreLista(101);
        form = std::make_unique<DetalheSondado>(lista.get());
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 30000);
        QVERIFY2(mensagens().contains(QStringLiteral("PORTA_IMPRESSORA_1")), qPrintable(mensagens()));
    }

    // The texts of one column of a grid, by field name.
    static QStringList textos(ui::DBGrid *g, const QString &campo)
    {
        QStringList t;
        const db::DataSetModel *m = g->dataSetModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->fieldOfColumn(c) == campo)
                for (int r = 0; r < m->rowCount(); ++r)
                    t << m->index(r, c).data().toString();
        return t;
    }

    // Weights with one decimal and the form's separator, carcass numbers with four digits:
    // a half-weighed carcass 7/8 of this station and a whole one of 1,234.5 + 999.5 kg.
    void formatosNaTela()
    {
        tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, CARCACA1, "
                  "CARCACA2, PESO1, PESO2, ID_TIPIFICACAO_GADO, ID_CLASSIFICACAO_PESAGEM, NOME_TERMINAL) VALUES "
                  "(91, 101, 1, 7, 8, 139, 0, 1, 1, 'DEMO-PESAGEM'), (92, 101, 1, 9, 10, 1234.5, 999.5, 1, 1, 'OUTRA')");
        abre();
        abrePesagem(false);
        form->AtualizaGrids();
        const QList<std::pair<const char *, QStringList>> principal = {
            {"Número Carcaça1", {"0007", "0009"}}, {"Número Carcaça2", {"0008", "0010"}},
            {"Peso", {"139.0", "1,234.5"}},        {"Peso2", {"0.0", "999.5"}},
            {"Total", {"139.0", "2,234.0"}}};
        for (const auto &[campo, esperado] : principal)
            QCOMPARE(textos(form->DBGridPrincipal, QString::fromUtf8(campo)).mid(0, 2), esperado);
        // The summaries count the whole carcass only.
        for (ui::DBGrid *g : {form->GridTipificacao, form->GridClassificacao})
            for (const char *campo : {"Total", "Média"})
                QCOMPARE(textos(g, QString::fromUtf8(campo)), QStringList{QStringLiteral("2234.0")});
        QCOMPARE(textos(form->GridMediaSexo, QStringLiteral("KG")).constLast(), QStringLiteral("2234.0"));
        QCOMPARE(textos(form->GridMediaSexo, QStringLiteral("MEDIA_KG")).constLast(), QStringLiteral("2234.0"));
        QCOMPARE(textos(form->GridMediaSexo, QStringLiteral("MEDIA_ARROBA")).constLast(), QStringLiteral("148.9"));
    }

    // ---- Generic routine over frame sequences

    void rotinaGenerica_data()
    {
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<bool>("editando");
        QTest::addColumn<QString>("pesagem");  // species PESAGEM
        QTest::addColumn<int>("foco");         // band edit with the focus
        QTest::addColumn<QStringList>("seq");
        QTest::addColumn<double>("peso1");
        QTest::addColumn<double>("peso2");
        QTest::addColumn<bool>("nova");
        QTest::addColumn<QString>("cor");
        const QString verde = QColor(Qt::green).name(), amarelo = QColor(Qt::yellow).name(),
                      vermelho = QColor(Qt::red).name();
        // Demo factor: K 2. Minimum 40 kg.
        QTest::newRow("instável não grava; estável grava a banda 1 líquida")
            << true << true << "B" << 1 << QStringList{"245.6I", "245.6E"} << 243.6 << 0.0 << false << verde;
        QTest::newRow("segundo quadro igual não grava a banda 2")
            << true << true << "B" << 1 << QStringList{"245.6E", "245.6E", "245.6E"} << 243.6 << 0.0 << false << verde;
        QTest::newRow("abaixo do mínimo rearma; banda 2")
            << true << true << "B" << 1 << QStringList{"245.6E", "10E", "240.2E"} << 243.6 << 238.2 << false << verde;
        QTest::newRow("no mínimo exato não grava")
            << true << true << "B" << 1 << QStringList{"42E"} << 0.0 << 0.0 << true << verde;
        QTest::newRow("sem registro em edição a leitura é consumida")
            << true << false << "B" << 1 << QStringList{"245.6E"} << 0.0 << 0.0 << false << verde;
        QTest::newRow("manual segue cada quadro, nunca verde")
            << false << true << "B" << 1 << QStringList{"100.2I", "120.4E"} << 118.4 << 0.0 << true << amarelo;
        QTest::newRow("espécie U: banda 2 recebe zero")
            << true << true << "U" << 2 << QStringList{"200E"} << 0.0 << 0.0 << false << verde;
        QTest::newRow("balança vazia: vermelho")
            << true << true << "B" << 1 << QStringList{"0.4E"} << 0.0 << 0.0 << true << vermelho;
    }
    void rotinaGenerica()
    {
        QFETCH(bool, automatico);
        QFETCH(bool, editando);
        QFETCH(QString, pesagem);
        QFETCH(int, foco);
        QFETCH(QStringList, seq);
        QFETCH(double, peso1);
        QFETCH(double, peso2);
        QFETCH(bool, nova);
        QFETCH(QString, cor);
        tdb->exec("UPDATE DRAVO_PEC.ESPECIE_GADO SET PESAGEM = :p", {{"P", pesagem}});
        abre();
        abrePesagem(editando);
        form->CheckBox2->setChecked(automatico);
        AcessoTestePesagem::novaPesagem(*form);
        AcessoTestePesagem::pesoMinimo(*form, 40);
        if (foco == 2)
            AcessoTestePesagem::pesoLido(*form, 1);
        (foco == 1 ? form->DBEdit2 : form->DBEdit4)->setFocus();
        for (const QByteArray &q : quadros(seq))
            form->ProcessarStringBalanca(q);
        if (editando) {
            QCOMPARE(campo("Peso"), peso1);
            QCOMPARE(campo("Peso2"), peso2);
        }
        QCOMPARE(estado(*form).entrada.novaPesagem(), nova);
        QCOMPARE(this->cor(), cor);
        // The weight the scale delivered stays on screen with the deduction beside it.
        if (pesagem != QLatin1String("U"))
            QCOMPARE(form->Label8->text(), QString::number(seq.constLast().chopped(1).toDouble(), 'f', 1).rightJustified(6, u'0'));
        if (seq.constLast().chopped(1).toDouble() > 6)
            QCOMPARE(form->LabelFatorDeducao->text(), QStringLiteral("Fator: −2.0 kg"));
        // An empty scale deducts nothing: no factor line.
        form->ProcessarStringBalanca(quadros({QStringLiteral("0.0E")}).constFirst());
        QVERIFY2(form->LabelFatorDeducao->isHidden(), qPrintable(form->LabelFatorDeducao->text()));
        if (peso1 > 0 && automatico) {
            QCOMPARE(estado(*form).nSequencia1, 2.0);
            QCOMPARE(form->bandasGravadas.value(0), 1); // leaving band 1 saves it
        }
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
    }

    // The factor the generic routine records with a band reaches the carcass row: the setting
    // for "K" and "P" (not fator × k), the sex's percent for "A", 0 when the guard held it back.
    void fatorGravado_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("fator");
        QTest::addColumn<double>("k");
        QTest::addColumn<double>("percentual"); // fator_macho and fator_femea
        QTest::addColumn<double>("sequencia1");
        QTest::newRow("K 2") << "K" << 2 << 0.0 << 0.0 << 2.0;
        QTest::newRow("P 2, k 0.5: o fator") << "P" << 2 << 0.5 << 0.0 << 2.0;
        QTest::newRow("A 2.5") << "A" << 1 << 0.0 << 2.5 << 2.5;
        QTest::newRow("P 40: guarda segura, nada registrado") << "P" << 40 << 1.0 << 0.0 << 0.0;
    }
    void fatorGravado()
    {
        QFETCH(QString, tipo);
        QFETCH(int, fator);
        QFETCH(double, k);
        QFETCH(double, percentual);
        QFETCH(double, sequencia1);
        tdb->exec("UPDATE DRAVO_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = :T, FATOR = :F, K = :K, FATOR_MACHO = :P, FATOR_FEMEA = :P",
                  {{"T", tipo}, {"F", fator}, {"K", k}, {"P", percentual}});
        abre();
        abrePesagem();
        form->CheckBox2->setChecked(true);
        AcessoTestePesagem::novaPesagem(*form);
        AcessoTestePesagem::pesoMinimo(*form, 40);
        form->DBEdit2->setFocus();
        form->ProcessarStringBalanca(quadro(245.6));
        QVERIFY(campo("Peso") > 200);
        form->TF_PesagemAbateDetalhe::GravarPesoBanda1();
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
        QCOMPARE(tdb->scalar("SELECT SEQUENCIA1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toDouble(), sequencia1);
    }

    // Frames are dropped while reading is paused; after a band save the next five serial
    // packets are dropped and the sixth is processed.
    void quadrosDescartados()
    {
        abre();
        form->ComDataPacketBalancaPacket(QString::fromLatin1(quadro(100)));
        QVERIFY(estado(*form).entrada.quadrosBalanca().isEmpty());
        abrePesagem(false);
        AcessoTestePesagem::ignorarQuadrosIniciais(*form, 0);
        for (int i = 0; i < 6; ++i)
            form->ComDataPacketBalancaPacket(QString::fromLatin1(quadro(100 + i)));
        QCOMPARE(estado(*form).entrada.quadrosBalanca(), QStringList{QString::fromLatin1(quadro(105))});
    }

    // ---- Líder and Toledo

    void lideresToledo_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<int>("aguarda");
        QTest::addColumn<QList<QByteArray>>("seq");
        QTest::addColumn<double>("peso1");
        QTest::newRow("líder estável grava") << "LIDER" << true << 1 << QList<QByteArray>{lider(245.6, 'E')} << 243.6;
        QTest::newRow("líder instável, aguarda: descarta") << "LIDER" << true << 1 << QList<QByteArray>{lider(245.6, 'I')} << 0.0;
        QTest::newRow("líder dois pares: o segundo")
            << "LIDER" << true << 1 << QList<QByteArray>{lider(100, 'E') + lider(245.6, 'E')} << 243.6;
        QTest::newRow("líder manual: pelas casas decimais")
            << "LIDER" << false << 1 << QList<QByteArray>{lider(245.6, 'I')} << 243.6;
        QTest::newRow("líder manual: texto inválido ignorado")
            << "LIDER" << false << 1 << QList<QByteArray>{QByteArray("\x02" "2A4E\x03")} << 0.0;
        QTest::newRow("toledo estável grava") << "TOLEDO" << true << 1 << QList<QByteArray>{toledo(245.6, 'E')} << 243.6;
        QTest::newRow("toledo instável, sem aguardar: dois iguais não bastam")
            << "TOLEDO" << true << 0 << QList<QByteArray>{toledo(245.6, 'I'), toledo(245.9, 'I')} << 0.0;
        QTest::newRow("toledo instável, sem aguardar: três com a mesma parte inteira")
            << "TOLEDO" << true << 0 << QList<QByteArray>{toledo(245.6, 'I'), toledo(245.9, 'I'), toledo(245.6, 'I')} << 243.6;
        QTest::newRow("toledo: abaixo do mínimo zera o histórico")
            << "TOLEDO" << true << 0
            << QList<QByteArray>{toledo(245.6, 'I'), toledo(245.6, 'I'), toledo(0, 'I'), toledo(245.6, 'I')} << 0.0;
        QTest::newRow("toledo manual segue a balança") << "TOLEDO" << false << 1 << QList<QByteArray>{toledo(120.4, 'I')} << 118.4;
    }
    void lideresToledo()
    {
        QFETCH(QString, modelo);
        QFETCH(bool, automatico);
        QFETCH(int, aguarda);
        QFETCH(QList<QByteArray>, seq);
        QFETCH(double, peso1);
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET BALANCA = :b, CARACTER_ESTAB = 'E'", {{"B", modelo}});
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET AGUARDA_ESTABILIZACAO = :a", {{"A", aguarda}});
        abre();
        AcessoTestePesagem::rotinaBalanca(*form, QStringLiteral("L"));
        abrePesagem();
        form->CheckBox2->setChecked(automatico);
        AcessoTestePesagem::novaPesagem(*form);
        AcessoTestePesagem::pesoMinimo(*form, 40);
        form->DBEdit2->setFocus();
        for (const QByteArray &q : seq)
            form->ProcessarStringBalanca(q);
        QCOMPARE(campo("Peso"), peso1);
        if (peso1 > 0)
            QCOMPARE(estado(*form).nSequencia1, 2.0);
    }

    // ---- Ports, reader and set-up buttons

    // The settings are kept as values even when the device refuses them; the refusal is
    // named on the form.
    void configuracaoDaPorta()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        mapeia(pty.slave());
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET BITS_SEGUNDOS = 19200, BITS_DADOS = 7, BITS_PARADA = 1.5, "
                  "PARIDADE = 'Par', CONTROLE_FLUXO = 'Xyz'");
        abre();
        QCOMPARE(form->ComPort->settings.baudRate, 19200);
        QCOMPARE(form->ComPort->settings.dataBits, 7);
        QCOMPARE(form->ComPort->settings.stopBits, io::StopBits::OneAndHalf);
        QCOMPARE(form->ComPort->settings.parity, io::Parity::Even);
        QCOMPARE(form->ComPort->settings.flowControl, io::FlowControl::None); // unknown text: unchanged
        QVERIFY(!form->ComPort->isOpen());
        QVERIFY2(form->LabelStatusBalanca->isVisible() && form->LabelStatusBalanca->text().contains(u"COM3"),
                 qPrintable(form->LabelStatusBalanca->text()));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens()));
    }

    // A code of the configured length chooses by its first character and its key in 3 to 6;
    // any other length is ignored.
    void leitorDeCodigo()
    {
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET STRING_FIM_LEITOR = '6'");
        abre();
        QCOMPARE(form->DBLookupComboBox1->currentData().toInt(), 1);
        form->ComDataPacket1Packet(QStringLiteral("1X00022"));
        QCOMPARE(form->DBLookupComboBox1->currentData().toInt(), 1);
        form->ComDataPacket1Packet(QStringLiteral(" 1X0002\r"));
        QCOMPARE(form->DBLookupComboBox1->currentData().toInt(), 2);
        QCOMPARE(estado(*form).Q_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).asInteger(), 2);
    }

    // The scale's set-up button keeps the settings in PORT_PESAGEM.INI when the workstation has
    // no scale parameters; the reader's always in PORT_LEITOR.INI.
    void botoesDeConfiguracao()
    {
        tdb->exec("INSERT INTO SYS.USER$ (USER#, NAME, TYPE#) VALUES (101, 'DRAVO_ADMIN', 0)");
        tdb->exec("INSERT INTO SYS.SYSAUTH$ (GRANTEE#, PRIVILEGE#) VALUES (2, 101)");
        abre();
        QVERIFY(form->SpeedButton3->isVisible());
        QVERIFY(form->SpeedButton6->isVisible());
        abrePesagem(false);
        form->escolhida.port = QStringLiteral("COM7");
        form->escolhida.baudRate = 4800;
        lista->parametrizado = false;
        form->SpeedButton3->click();
        QVERIFY(estado(*form).entrada.leituraPausada());
        io::IniFile pesagem(form->ArquivoPortaPesagem());
        QVERIFY(pesagem.exists());
        QCOMPARE(pesagem.value(QStringLiteral("ComPort"), QStringLiteral("BaudRate")), QStringLiteral("4800"));
        form->escolhida.port = QStringLiteral("COM8");
        form->SpeedButton6->click();
        io::IniFile leitor(form->ArquivoPortaLeitor());
        QCOMPARE(leitor.value(QStringLiteral("ComPortLeitor"), QStringLiteral("Port")), QStringLiteral("COM8"));
        QVERIFY2(mensagens().contains(u"Não foi possível abrir a porta de comunicação: COM8"), qPrintable(mensagens()));
    }

    // ---- Weight file

    // A carcass on the scale when the switch goes on counts as 0 until the scale is seen
    // empty; two readings within 0.2 kg fill the band; every file is deleted once read.
    void arquivoDePeso()
    {
        const QString arquivo = pasta.filePath(QStringLiteral("peso.txt"));
        tdb->exec("UPDATE DRAVO.CONFIG_DRAVO SET ARQUIVO_BALANCA = 'C:\\Balanca\\peso.txt'");
        abre();
        QVERIFY(form->b_Liga->isVisible());
        abrePesagem();
        form->b_Liga->setChecked(true);
        auto le = [&](const char *linha) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(linha);
            f.close();
            form->Timer2Timer();
            QVERIFY(!QFile::exists(arquivo));
        };
        le("PB 002456\r\n");
        QCOMPARE(estado(*form).Q_ClassificacaoPesagem->field(0).asFloat(), 20.0); // the lightest class of BOI
        le("PB 002456\r\n");
        QCOMPARE(campo("Peso"), 0.0); // on the scale before the switch: taken as 0
        le("PB 000000\r\n");
        le("PB 001234\r\n");
        le("PB 001235\r\n"); // 0.1 kg apart: stable
        QCOMPARE(campo("Peso"), 121.5); // K 2: 123.5 - 2, not rounded
        QCOMPARE(estado(*form).nSequencia1, 2.0);
        QCOMPARE(form->Label8->text(), QStringLiteral("0123.5"));
        QCOMPARE(form->bandasGravadas, QList<int>{1});
        le("PB 000000\r\n"); // the carcass left: band 2 opens
        le("PB 001300\r\n");
        le("PB 001303\r\n"); // 0.3 kg apart: not stable
        QCOMPARE(campo("Peso2"), 0.0);
        le("PB 001304\r\n"); // within 0.2 kg of the reading before: the band takes that one
        QCOMPARE(campo("Peso2"), 128.3);
    }

    // What is at the weight-file path and is no short line of a regular file is an unreadable
    // reading: the form does not wait on it, stores nothing from it and removes it; the next
    // good file is read as usual.
    void arquivoDePesoIlegivel_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("fila sem escritor") << "fifo";
        QTest::newRow("linha sem fim, enorme") << "enorme";
    }
    void arquivoDePesoIlegivel()
    {
        QFETCH(QString, tipo);
        const QString arquivo = pasta.filePath(QStringLiteral("peso.txt"));
        tdb->exec("UPDATE DRAVO.CONFIG_DRAVO SET ARQUIVO_BALANCA = 'C:\\Balanca\\peso.txt'");
        abre();
        abrePesagem();
        form->b_Liga->setChecked(true);
        auto escreve = [&](const QByteArray &conteudo) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        };
        escreve("PB 000000\r\n"); // the scale seen empty once
        form->Timer2Timer();
        for (int leitura = 0; leitura < 2; ++leitura) {
            // A reader the form would wait on is let go after a while, and then it counts as a fault.
            std::atomic<bool> acabou{false}, preso{false};
            std::thread vigia;
            if (tipo == QLatin1String("fifo")) {
                QVERIFY(::mkfifo(QFile::encodeName(arquivo).constData(), 0600) == 0);
                vigia = std::thread([&] {
                    for (int i = 0; i < 100 && !acabou; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        preso = !acabou;
                        ::close(fd);
                    }
                });
            } else {
                escreve("PB 001234" + QByteArray(8 * 1024 * 1024, '5'));
            }
            form->Timer2Timer();
            acabou = true;
            if (vigia.joinable())
                vigia.join();
            QVERIFY2(!preso, "o formulário esperou pela fila");
            QVERIFY(!QFile::exists(arquivo));
        }
        QCOMPARE(campo("Peso"), 0.0);
        QCOMPARE(form->bandasGravadas, QList<int>{});
        escreve("PB 001234\r\n");
        form->Timer2Timer();
        escreve("PB 001234"); // a short line without its end is still a line
        form->Timer2Timer();
        QCOMPARE(campo("Peso"), 121.4);
    }

    // ---- Scale log

    void logDaBalanca()
    {
        abre();
        abrePesagem(false);
        for (int i = 0; i < 10; ++i)
            form->AcumularStringBalanca(quadro(100));
        QCOMPARE(estado(*form).entrada.quadrosBalanca().size(), 10);
        QCOMPARE(estado(*form).entrada.logBalanca().size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} \x02"))
                    .match(estado(*form).entrada.logBalanca().first())
                    .hasMatch());

        QStringList linhas;
        for (int i = 0; i < 120; ++i)
            linhas << QStringLiteral("linha %1").arg(i);
        form->GravarLogBalanca(linhas, 77, 1);
        form->GravarLogBalanca({}, 78, 2);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA").toInt(), 1);
        const QString texto =
            tdb->scalar("SELECT STRING_BALANCA FROM DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA WHERE ID_CARCACA_PESAGEM = 77 "
                        "AND BANDA = 1")
                .toString();
        QCOMPARE(texto, linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // ---- Real peers

    // The data frame written back to the scale, byte for byte at the scale's end of the pty.
    void enviaDados()
    {
        const QString captura = pasta.filePath(QStringLiteral("recebido.bin"));
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--capture", captura, "pause 60000"});
        const QString dispositivo = enderecoSim(sim);
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + sim.readAllStandardError()));
        mapeia(dispositivo);
        abre();
        QVERIFY2(form->ComPort->isOpen(), qPrintable(form->LabelStatusBalanca->text()));
        QVERIFY(!form->LabelStatusBalanca->isVisible());
        QCOMPARE(form->ComPort->settings.baudRate, 9600);
        abrePesagem();
        estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso")).setAsFloat(243.6);
        estado(*form).Q_Principal->fieldByName(QStringLiteral("Peso2")).setAsFloat(1240.25);
        AcessoTestePesagem::tara(*form, 1.5);
        AcessoTestePesagem::banda(*form, 1);
        form->EnviaDados();
        AcessoTestePesagem::banda(*form, 2);
        form->EnviaDados();
        auto capturado = [&] {
            QFile f(captura);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(capturado().size() >= 50, 5000);
        QCOMPARE(capturado(), QByteArray("\x02 243.6    1.5 00000101" "2\x03"
                                         "\x02" "1240.3    1.5 00000101" "2\x03"));
        sim.kill();
        sim.waitForFinished();
    }

    // Frames of each scale model played over a pty reach the form's labels.
    void simuladorPty_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("bruto");
        QTest::newRow("genérica") << "framed" << "0245.6";
        QTest::newRow("líder") << "lider" << "0245.6";
        QTest::newRow("toledo") << "toledo" << "0245.6";
    }
    void simuladorPty()
    {
        QFETCH(QString, formato);
        QFETCH(QString, bruto);
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--format", formato, "--every", "20", "weight 0 x5; weight 245.6 x500"});
        const QString dispositivo = enderecoSim(sim);
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + sim.readAllStandardError()));
        mapeia(dispositivo);
        if (formato != QLatin1String("framed")) {
            const QString modelo = formato.toUpper();
            tdb->exec("INSERT INTO DRAVO_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (2, :m, 'M')",
                      {{"M", modelo}});
            tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET ID_BALANCA = 2 WHERE ID_PARAMETRO_BALANCA_ITEM = 1");
            tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET BALANCA = :m", {{"M", modelo}});
        }
        abre();
        abrePesagem(false);
        QTRY_COMPARE_WITH_TIMEOUT(form->Label8->text(), bruto, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(form->Label22->text(), QStringLiteral("0243.6"), 5000);
        QCOMPARE(form->LabelFatorDeducao->text(), QStringLiteral("Fator: −2.0 kg"));
        sim.kill();
        sim.waitForFinished();
    }

    void simuladorTcp()
    {
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {"--tcp", "0", "--every", "20", "weight 0 x5; weight 231.4 x500"});
        const QString onde = enderecoSim(sim);
        QVERIFY2(onde.startsWith(u"127.0.0.1:"), qPrintable(onde + sim.readAllStandardError()));
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET PADRAO = CASE WHEN ID_PARAMETRO_BALANCA_ITEM = 2 THEN 1 ELSE 0 END");
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = :p WHERE ID_PARAMETRO_BALANCA_ITEM = 2",
                  {{"P", onde.section(u':', 1).toInt()}});
        abre();
        QCOMPARE(estado(*form).parametroPeriferico.balancaComunicacao, QStringLiteral("T"));
        abrePesagem(false);
        QTRY_COMPARE_WITH_TIMEOUT(form->Label8->text(), QStringLiteral("0231.4"), 5000);
        sim.kill();
        sim.waitForFinished();
        // The scale going away shows on the form, with no weight left on it.
        QTRY_VERIFY_WITH_TIMEOUT(form->LabelStatusBalanca->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(estado(*form).entrada.perdida(), 5000);
        QVERIFY2(form->LabelStatusBalanca->text().contains(u"O computador remoto fechou a conexão"),
                 qPrintable(form->LabelStatusBalanca->text()));
        QCOMPARE(form->Label8->text(), QStringLiteral("----.-"));
    }

    // However short or long `SLEEP` is, the Tru-Test requester asks no faster than its floor:
    // the scale counts the requests it receives in a window.
    void truTestIntervalo_data()
    {
        QTest::addColumn<int>("sleep");
        QTest::addColumn<int>("intervalo");
        QTest::newRow("zero") << 0 << int(TTruTest::IntervaloMinimoMs);
        QTest::newRow("abaixo do mínimo") << 5 << int(TTruTest::IntervaloMinimoMs);
        QTest::newRow("acima de 16 bits") << 40000 << 40000;
    }
    void truTestIntervalo()
    {
        QFETCH(int, sleep);
        QFETCH(int, intervalo);
        const QString captura = pasta.filePath(QStringLiteral("pedidos-%1.bin").arg(sleep));
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--format", "trutest", "--capture", captura, "weight 310.2"});
        const QString dispositivo = enderecoSim(sim);
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + sim.readAllStandardError()));
        mapeia(dispositivo);
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET PROTOCOLO_CAPTURA_PESO = 2, SLEEP = :s, "
                  "INICIO_STRING = 91, FIM_STRING = 93 WHERE ID_PARAMETRO_BALANCA_ITEM = 1",
                  {{"S", sleep}});
        QElapsedTimer relogio;
        relogio.start();
        abre();
        QVERIFY(estado(*form).entrada.oTruTest);
        QCOMPARE(estado(*form).entrada.oTruTest->intervaloMs(), intervalo);
        auto pedidos = [&] {
            QFile f(captura);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("{RW}")) : 0;
        };
        if (intervalo == TTruTest::IntervaloMinimoMs)
            QTRY_VERIFY_WITH_TIMEOUT(pedidos() >= 5, 20000);
        else
            QTest::qWait(1000); // a long interval: nothing is asked in the meantime
        form->close();
        const qint64 decorrido = relogio.elapsed();
        QTest::qWait(200); // what was on the way reaches the capture
        const int n = pedidos();
        QVERIFY2(n <= decorrido / intervalo + 2, qPrintable(QStringLiteral("%1 pedidos em %2 ms").arg(n).arg(decorrido)));
        sim.kill();
        sim.waitForFinished();
    }

    // A Tru-Test scale is polled with "{RW}" from the form's timer and its answers shown.
    void simuladorTruTest()
    {
        QProcess sim;
        sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--format", "trutest", "weight 310.2"});
        const QString dispositivo = enderecoSim(sim);
        QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + sim.readAllStandardError()));
        mapeia(dispositivo);
        tdb->exec("UPDATE DRAVO_PCP.PARAMETRO_BALANCA_ITEM SET PROTOCOLO_CAPTURA_PESO = 2, SLEEP = 30, "
                  "INICIO_STRING = 91, FIM_STRING = 93 WHERE ID_PARAMETRO_BALANCA_ITEM = 1");
        abre();
        QVERIFY(estado(*form).entrada.oTruTest);
        abrePesagem(false);
        QTRY_COMPARE_WITH_TIMEOUT(form->Label8->text(), QStringLiteral("0310.2"), 5000);
        form->close();
        QVERIFY(!estado(*form).entrada.oTruTest);
        QVERIFY(!form->ComPort->isOpen());
        sim.kill();
        sim.waitForFinished();
    }
};

QTEST_MAIN(TstPesagemDetalhe)
#include "tst_pesagemdetalhe.moc"
