// The occurrence panel of the classification form: listing and deleting occurrences per band
// through its barcode commands and keys, and the rows the save writes.

#include "FixtureClassificacao.h"
#include "platform/db/DataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Gives the date part of a badge as the reader sends it. The tests put it after the four-digit
// sequence, so badge 0001 on 15 March 2024 becomes 000115032024, with an optional band letter at
// the end.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }

// Compared character by character with the message the form shows. adicionaExclui also uses it to
// choose the control expected to hold the focus, so the text must stay identical to the form's.
const QString kNaoLocalizado = QStringLiteral("Atenção! Código Ocorrência não localizado. Por vafor verifique.");

} // namespace

// Drives the real form against a fresh test database in every test. Barcode commands go in through
// ComandoOcorrencia, the chosen list is read from the form's dataset, and the result of a save is
// read back from the table. Tests set their parameters first and open the form afterwards, because
// init leaves it closed.
class TstClassificacaoOcorrencias : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    // Declared after the fixture, so that even without cleanup the form is destroyed before the
    // database it works on.
    std::unique_ptr<TF_ClassificacaoFinal> form;

    void exec(const QString &sql) { fx->tdb->exec(sql); }
    QVariant valor(const QString &sql) { return fx->tdb->scalar(sql); }
    // Feeds barcode commands in order and requires the form to accept each one, printing the
    // command that was not taken. A failed check returns from this helper alone, so the calling
    // test still runs its next lines.
    void comandos(const QStringList &lista)
    {
        for (const QString &c : lista)
            QVERIFY2(form->ComandoOcorrencia(c), qPrintable(c));
    }
    // "BANDA/CODIGO" of every chosen occurrence, in order.
    QString escolhidas()
    {
        // A dataset that is not open yet counts as an empty list. Tests can therefore compare with
        // an empty string without knowing whether the panel has loaded anything.
        db::DataSet &ds = *form->cds_OcorrenciaQualidade;
        if (!ds.active())
            return QString();
        QStringList s;
        // Rows are read by index in list order, with no navigation call on the dataset the form
        // itself is using. A list with HEMATOMA for A and then CONTUSAO for B gives
        // "A/HEMATOMA,B/CONTUSAO".
        for (int i = 0; i < ds.recordCount(); ++i)
            s << ds.rowValue(i, ds.fieldByName(QStringLiteral("BANDA")).index()).toString() + QLatin1Char('/') +
                     ds.rowValue(i, ds.fieldByName(QStringLiteral("CODIGO")).index()).toString();
        return s.join(QLatin1Char(','));
    }
    // Reads what the save really wrote for one record, ordered by the row key so that the order of
    // insertion can be compared. It shows the occurrence id where escolhidas shows the code:
    // HEMATOMA in band A is "A/1" here.
    QString gravadas(int registro)
    {
        QSqlQuery q(fx->tdb->connection());
        // This query goes straight to the connection, so the table is written as one quoted
        // identifier with the dot inside it, not as schema and table.
        q.exec(QStringLiteral("SELECT BANDA, ID_OCORRENCIA_QUALIDADE FROM \"DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA\" "
                              "WHERE ID_REGISTRO_ABATE = %1 ORDER BY ID_REGISTRO_ABATE_OCORRENCIA")
                   .arg(registro));
        QStringList s;
        while (q.next())
            s << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return s.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        // The parameters are written before any test opens the form. A test that needs other
        // values has to change them before abreForm as well.
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0, UTILIZA_APONTAMENTO_OCORRENCIA = 1"));
        // Leaves lot 201 as the lot whose records the badges can meet; badge 0001 is expected to
        // be its record 1001.
        exec(QStringLiteral("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE <> 201"));
    }
    void cleanup()
    {
        // The form goes first, while the database and the dialog recorder it uses still exist.
        form.reset();
        fx.reset();
    }

    // Each occurrence once per band; delete mode removes one pair and always ends.
    void adicionaExclui_data()
    {
        // Columns are the commands read, the list left at the end and the single message expected,
        // empty when none should appear.
        QTest::addColumn<QStringList>("lidos");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("mesmo código duas vezes na banda")
            << QStringList{"XF12-A", "XALT+F12 HEMATOMA", "XALT+F12 HEMATOMA"} << "A/HEMATOMA"
            << "Operação não permitida! Já adicionado a ocorrência HEMATOMA para a banda A. Por favor verifique. ";
        QTest::newRow("mesmo código em outra banda")
            << QStringList{"XF12-A", "XALT+F12 HEMATOMA", "XF12-B", "XALT+F12 HEMATOMA"} << "A/HEMATOMA,B/HEMATOMA"
            << QString();
        // XF12-EX turns the next code into a deletion for the current band. Band A is still
        // selected, so HEMATOMA leaves the list and CONTUSAO stays.
        QTest::newRow("exclusão do par listado")
            << QStringList{"XF12-A", "XALT+F12 HEMATOMA", "XALT+F12 CONTUSAO", "XF12-EX", "XALT+F12 HEMATOMA"}
            << "A/CONTUSAO" << QString();
        // Changing the band does not end delete mode, so the last code looks for B/HEMATOMA. Only
        // A/HEMATOMA is listed: the deletion is refused, and the mode ends all the same.
        QTest::newRow("exclusão sem o par: recusa e sai do modo")
            << QStringList{"XF12-A", "XALT+F12 HEMATOMA", "XF12-EX", "XF12-B", "XALT+F12 HEMATOMA"} << "A/HEMATOMA"
            << "Operação não permitida! Não localizado a Ocorrência HEMATOMA para a banda B. Por favor verifique. ";
        // After XF12-C-EX the next code is an addition again, which is why CONTUSAO joins the list
        // instead of being refused as missing.
        QTest::newRow("exclusão cancelada")
            << QStringList{"XF12-A", "XALT+F12 HEMATOMA", "XF12-EX", "XF12-C-EX", "XALT+F12 CONTUSAO"}
            << "A/HEMATOMA,A/CONTUSAO" << QString();
        QTest::newRow("banda AB") << QStringList{"XF12-AB", "XALT+F12 ABSCESSO"} << "AB/ABSCESSO" << QString();
        // Band B is chosen first so that the result A proves a fallback. Without that step,
        // ignoring the unknown band would give the same list.
        QTest::newRow("banda desconhecida vira A")
            << QStringList{"XF12-B", "XF12-ZZ", "XALT+F12 ABSCESSO"} << "A/ABSCESSO" << QString();
        QTest::newRow("código com quebra de linha")
            << QStringList{"XF12-B", "XALT+F12 CONTUSAO\r\n"} << "B/CONTUSAO" << QString();
        QTest::newRow("código inexistente") << QStringList{"XALT+F12 NADA"} << QString() << kNaoLocalizado;
    }
    void adicionaExclui()
    {
        QFETCH(QStringList, lidos);
        QFETCH(QString, lista);
        QFETCH(QString, mensagem);
        // The form must be the active window, because QApplication::focusWidget is checked at the
        // end.
        fx->abreForm(form, EsperaForm::Ativa);
        comandos(lidos);
        QCOMPARE(escolhidas(), lista);
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // Holds for every row, including the refused deletion, so a later scan cannot delete by
        // surprise.
        QVERIFY(!AcessoTesteClassificacao::estado(*form).ModoExclusaoOcorrenciaAtivo);
        QVERIFY(form->btnAdicionarOcorrencia->isEnabled());
        // After an add or a delete the badge edit is ready; an unknown code leaves the code list.
        QCOMPARE(QApplication::focusWidget(), mensagem == kNaoLocalizado ? static_cast<QWidget *>(form->cmbOcorrencia)
                                                                         : static_cast<QWidget *>(form->EditCracha));
    }

    // F12 and Alt+F12 reach the panel only while it shows; its commands are taken either way.
    void teclasEPainelOculto()
    {
        fx->abreForm(form, EsperaForm::Ativa);
        // The argument tells plain F12 (false, band list) from Alt+F12 (true, code list). The
        // return value says whether the panel took the key.
        QVERIFY(form->TeclaOcorrencia(false));
        QCOMPARE(QApplication::focusWidget(), form->cmbBanda);
        QVERIFY(form->TeclaOcorrencia(true));
        QCOMPARE(QApplication::focusWidget(), form->cmbOcorrencia);
        QVERIFY(!form->ComandoOcorrencia(QStringLiteral("XF9")));
        // Turns delete mode on where the panel shows, as a contrast: the same command must leave
        // the mode off once the panel is hidden.
        comandos({QStringLiteral("XF12-EX")});
        QVERIFY(AcessoTesteClassificacao::estado(*form).ModoExclusaoOcorrenciaAtivo);
        QVERIFY(!form->btnAdicionarOcorrencia->isEnabled());

        form.reset();
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_APONTAMENTO_OCORRENCIA = 0"));
        fx->abreForm(form, EsperaForm::Ativa);
        QVERIFY(!form->TeclaOcorrencia(false));
        // comandos requires true for both, so the hidden panel still consumes its barcodes, though
        // the mode, the list and the messages stay untouched.
        comandos({QStringLiteral("XF12-EX"), QStringLiteral("XALT+F12 HEMATOMA")});
        QVERIFY(!AcessoTesteClassificacao::estado(*form).ModoExclusaoOcorrenciaAtivo);
        QCOMPARE(escolhidas(), QString());
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // The save writes one row per listed occurrence: a band save with its own band, a
    // whole-carcass save with each row's band. What was listed before the badge is dropped.
    void gravacao_data()
    {
        QTest::addColumn<int>("modoBanda");
        QTest::addColumn<QString>("sufixo");
        QTest::addColumn<QString>("gravado"); // BANDA/ID_OCORRENCIA_QUALIDADE
        // The three listed rows are A/HEMATOMA, B/CONTUSAO and AB/ABSCESSO, with ids 1, 2 and 3. A
        // badge ending in "A" makes all three go out under band A.
        QTest::newRow("banda A grava tudo como A") << 1 << "A" << "A/1,A/2,A/3";
        QTest::newRow("carcaça inteira mantém a banda de cada linha") << 0 << "" << "A/1,B/2,AB/3";
    }
    void gravacao()
    {
        QFETCH(int, modoBanda);
        QFETCH(QString, sufixo);
        QFETCH(QString, gravado);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = %1").arg(modoBanda));
        fx->abreForm(form, EsperaForm::Ativa);
        form->CheckBoxEtiqueta->setChecked(false);
        // Listed before any badge is read, so that the empty list after the packet proves the
        // reading clears it.
        comandos({QStringLiteral("XF12-A"), QStringLiteral("XALT+F12 CONTUSAO")});
        form->EditCracha->setFocus();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje() + sufixo);
        QCOMPARE(escolhidas(), QString());
        comandos({"XF12-A", "XALT+F12 HEMATOMA", "XF12-B", "XALT+F12 CONTUSAO", "XF12-AB", "XALT+F12 ABSCESSO"});
        QCOMPARE(escolhidas(), QStringLiteral("A/HEMATOMA,B/CONTUSAO,AB/ABSCESSO"));
        form->B_GravaClick();
        QCOMPARE(fx->mensagens(), QStringList());
        QCOMPARE(valor(QStringLiteral("SELECT NVL(CLASSIFICADO, 0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001")).toInt(), 1);
        QCOMPARE(gravadas(1001), gravado);
        QCOMPARE(escolhidas(), QString());
    }

    // An occurrence the database refuses undoes the whole classification.
    void falhaDesfazClassificacao()
    {
        // The trigger refuses id 2, CONTUSAO, which is listed second. HEMATOMA has then already
        // been inserted, so the empty result at the end shows that the rows before the failure are
        // undone too.
        QSqlQuery(fx->tdb->connection()).exec(QStringLiteral("CREATE TRIGGER RECUSA_OCORRENCIA BEFORE INSERT ON \"DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA\" "
                            "WHEN NEW.ID_OCORRENCIA_QUALIDADE = 2 BEGIN SELECT RAISE(ABORT, 'ocorrência recusada'); END"));
        fx->abreForm(form, EsperaForm::Ativa);
        form->CheckBoxEtiqueta->setChecked(false);
        form->EditCracha->setFocus();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + hoje());
        comandos({"XF12-A", "XALT+F12 HEMATOMA", "XALT+F12 CONTUSAO"});
        form->B_GravaClick();
        QCOMPARE(fx->mensagens().size(), 1);
        QVERIFY2(fx->mensagens().first().contains(QStringLiteral("ocorrência recusada")), qPrintable(fx->mensagens().first()));
        // NVL makes a flag that was never set count as 0, the same as one that was rolled back.
        QCOMPARE(valor(QStringLiteral("SELECT NVL(CLASSIFICADO, 0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001")).toInt(), 0);
        QCOMPARE(gravadas(1001), QString());
    }
};

QTEST_MAIN(TstClassificacaoOcorrencias)
#include "tst_classificacao_ocorrencias.moc"
