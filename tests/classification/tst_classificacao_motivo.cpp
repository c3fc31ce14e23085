// The downgrade motives: which are offered, the history rows written for every band at the
// address and the carcass being saved, and what happens when nothing new is recorded.

#include "FixtureClassificacao.h"
#include "classification/U_ClassificacaoFinalMotivo.h"

#include <QListWidget>
#include <QSqlQuery>
#include <QtTest>

// Checks the choice of downgrade motives separately from their recording. init builds a fixed set
// of destinations, motives and carcasses around address 77, and prepara gives a dialog the inputs
// it needs before it is shown. exec leaves the choice in vMotivos and the outcome in vOK; the
// static GravaMotivos then takes those same values and writes the history, which historico reads
// back. The fixture is rebuilt for each slot, so no history rows carry over.
class TstClassificacaoMotivo : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;

    void exec(const QString &sql) { fx->tdb->exec(sql); }
    // The addresses are pasted in as SQL text, so "NULL" gives a real null. The id also serves as
    // sequence and, after a 9, as badge: 2001 becomes '92001'. diasAtras moves the slaughter date
    // back from today.
    void registro(int id, const QString &enderecoA, const QString &enderecoB, int diasAtras = 0)
    {
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                            "SEQUENCIA_ABATE, CRACHA, ID_ESPECIE, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B, "
                            "PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B) "
                            "VALUES (%1, 1, 201, TRUNC(SYSDATE) - %4, %1, '9%1', 2, %2, %3, 2, 2)")
                 .arg(id)
                 .arg(enderecoA, enderecoB)
                 .arg(diasAtras));
    }
    QStringList historico()
    {
        QSqlQuery q(fx->tdb->connection());
        // The query goes straight to the Qt connection, where schema and table form one quoted
        // name. Sorting by the joined text makes the order independent of the order of insertion.
        q.exec(QStringLiteral("SELECT ID_REGISTRO_ABATE || ' ' || BANDA || ' ' || MOTIVO_DESCLASSIFICACAO || ' ' || "
                              "RESULTADO_CLASSIFICACAO || ' ' || PONTO_CONTROLE FROM \"DRAVO_PEC.HISTORICO_ANOMALIA\" ORDER BY 1"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString();
        return l;
    }
    // A dialog for the carcass 3000 (band A, not yet at the address) going to chamber address 77.
    void prepara(TF_ClassificacaoFinalMotivo &d)
    {
        // The same priority as destination MI has in init; UE has 2, the higher one.
        d.vPrioridade = 1;
        d.vSiglaDestino = QStringLiteral("MI");
        d.vDataAbate = QDate::currentDate();
        d.vEndereco = 77;
        d.vRegistro = 3000;
        d.vBanda = QStringLiteral("A");
        // Shown in the question asked when nothing new is recorded, as "origem UE".
        d.vSiglaDestinoCamara = QStringLiteral("UE");
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (90, 1, 'FRIO')"));
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.CAMARA (ID_CAMARA, CODIGO_ALMOXARIFADO, NUMERO_CAMARA, DESCRICAO, CAPACIDADE, ATIVO) "
                            "VALUES (9, 90, '01', 'RESFRIAMENTO', 40, 1)"));
        // Both addresses lie in chamber 9, so 78 differs from 77 by the address alone.
        for (int e : {77, 78})
            exec(QStringLiteral("INSERT INTO DRAVO_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO, "
                                "ATIVO, ID_CAMARA) VALUES (%1, 90, 'TRILHO %1', 1, 9)")
                     .arg(e));
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, TIPO_DESTINO, PRIORIDADE) "
                            "VALUES (1, 'UNIAO EUROPEIA', 'UE', 'P', 2)"));
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, TIPO_DESTINO, PRIORIDADE) "
                            "VALUES (2, 'MERCADO INTERNO', 'MI', 'P', 1)"));
        // Offered: HEMATOMA, PH. Not: hidden at addressing, inactive, disqualifying at a higher
        // priority too, not disqualifying.
        const char *motivos[][4] = {{"PH", "PH FORA DA FAIXA ACEITAVEL", "1", "1"},
                                    {"HEMATOMA", "HEMATOMA", "1", "1"},
                                    {"OCULTO", "OCULTO", "1", "0"},
                                    {"INATIVO", "INATIVO", "0", "1"},
                                    {"IDADE", "IDADE", "1", "1"},
                                    {"LEVE", "LEVE", "1", "1"}};
        for (const auto &m : motivos)
            exec(QStringLiteral("INSERT INTO DRAVO_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO, ATIVO, VISIB_ENDERECAMENTO) "
                                "VALUES ('%1', '%2', %3, %4)")
                     .arg(QLatin1String(m[0]), QLatin1String(m[1]), QLatin1String(m[2]), QLatin1String(m[3])));
        // The 1 marks a motive as disqualifying for destination 2, MI. OCULTO and INATIVO get it
        // too, so only their own flags can keep them out of the list.
        for (const char *m : {"PH", "HEMATOMA", "OCULTO", "INATIVO", "IDADE"})
            exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO VALUES (2, '%1', 1)").arg(QLatin1String(m)));
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO VALUES (2, 'LEVE', 0)"));
        // IDADE disqualifies for UE as well, whose priority 2 is above the dialog's 1; that alone
        // separates it from PH and HEMATOMA.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO VALUES (1, 'IDADE', 1)"));
        // Bands A and B lie at different addresses: 2001 has A at 77 and 2002 has B there, so one
        // band of each counts and the other must stay untouched.
        registro(2001, QStringLiteral("77"), QStringLiteral("78"));
        registro(2002, QStringLiteral("78"), QStringLiteral("77"));
        // Both bands are at 77, but yesterday's date must keep the record out of the history.
        registro(2003, QStringLiteral("77"), QStringLiteral("77"), 1); // another day
        // Has no address yet, so it can only be reached through the record and band passed to
        // GravaMotivos.
        registro(3000, QStringLiteral("NULL"), QStringLiteral("NULL"));
        fx->dialogos->clear();
    }
    void cleanup() { fx.reset(); }

    void motivosOferecidos()
    {
        TF_ClassificacaoFinalMotivo d;
        prepara(d);
        // Called directly to fill the list without entering a modal loop.
        d.FormShow();
        QCOMPARE(d.dblkDesclassificacao->count(), 2);
        // HEMATOMA comes first although PH was inserted before it, so the list does not follow the
        // order of insertion.
        QCOMPARE(d.dblkDesclassificacao->item(0)->text(), QStringLiteral("HEMATOMA"));
        QCOMPARE(d.dblkDesclassificacao->item(1)->text(), QStringLiteral("PH"));
        // The first motive is already ticked when the list opens; the second is ticked by hand to
        // see whether switching the texts keeps it.
        QCOMPARE(d.dblkDesclassificacao->item(0)->checkState(), Qt::Checked);
        d.dblkDesclassificacao->item(1)->setCheckState(Qt::Checked);
        QTest::keyClick(&d, Qt::Key_Return); // opens: descriptions, first 20 characters
        QCOMPARE(d.dblkDesclassificacao->item(1)->text(), QStringLiteral("PH FORA DA FAIXA ACE"));
        QTest::keyClick(&d, Qt::Key_Return);
        // The second Return goes back to the short names, and the tick has to survive both
        // changes.
        QCOMPARE(d.dblkDesclassificacao->item(1)->text(), QStringLiteral("PH"));
        QCOMPARE(d.dblkDesclassificacao->item(1)->checkState(), Qt::Checked);
    }

    // The dialog only reads; the save writes what it chose. Every (record, band) at the address
    // and the carcass being saved takes each ticked motive once; a second run with nothing new
    // asks, and declined returns no motive.
    void gravaUmaVez()
    {
        // PH is already recorded for band A of 2001, so the save has to skip that one combination.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.HISTORICO_ANOMALIA VALUES (900, 2001, 'NE', 'PH', 'FIN', 'A')"));
        {
            TF_ClassificacaoFinalMotivo d;
            prepara(d);
            // The scripted answer ticks both motives by their short names, separated by a comma.
            fx->dialogos->answerInput(QStringLiteral("HEMATOMA,PH"));
            d.exec();
            QVERIFY(d.vOK);
            QCOMPARE(d.vMotivos, (QStringList{QStringLiteral("HEMATOMA"), QStringLiteral("PH")}));
            // Still the one row inserted above: exec has chosen the motives but written nothing.
            QCOMPARE(historico().size(), 1);
            // Three bands count: 2001 A, 2002 B and 3000 A. With two motives each that makes 6
            // combinations, less the one already there, so 5 rows are written.
            QCOMPARE(TF_ClassificacaoFinalMotivo::GravaMotivos(d.vDataAbate, d.vEndereco, d.vRegistro, d.vBanda,
                                                               d.vSiglaDestino, d.vMotivos),
                     5);
        }
        // The earlier row appears once among the six. There is no 2003, and no other band of 2001,
        // 2002 or 3000.
        QCOMPARE(historico(), (QStringList{QStringLiteral("2001 A HEMATOMA NE FIN"), QStringLiteral("2001 A PH NE FIN"),
                                           QStringLiteral("2002 B HEMATOMA NE FIN"), QStringLiteral("2002 B PH NE FIN"),
                                           QStringLiteral("3000 A HEMATOMA NE FIN"), QStringLiteral("3000 A PH NE FIN")}));
        // Removes the first run's dialogs, so that the index used below counts from the second
        // run.
        fx->dialogos->clear();
        TF_ClassificacaoFinalMotivo d;
        prepara(d);
        // PH is now recorded for all three bands, so choosing it adds nothing and brings up the
        // question, which the second answer declines.
        fx->dialogos->answerInput(QStringLiteral("PH")).answer(ui::Button::Cancel);
        d.exec();
        QVERIFY(!d.vOK);
        // The declined run leaves the six rows as they were.
        QCOMPARE(historico().size(), 6);
        // Message 0 is the motive list itself; the question follows as message 1.
        QCOMPARE(fx->mensagens().value(1),
                 QStringLiteral("Carcaça não foi rebaixada para a procedência de origem UE, deseja informar outro motivo ? "));
    }

    // Nothing ticked keeps the dialog open; cancel records nothing.
    void semMotivoECancelar()
    {
        TF_ClassificacaoFinalMotivo d;
        prepara(d);
        // The answers are used in order: nothing ticked, OK to the notice, then Cancel on the list
        // that is still open.
        fx->dialogos->answerInput(QString()).answer(ui::Button::OK).answer(ui::Button::Cancel);
        d.exec();
        QVERIFY(!d.vOK);
        QCOMPARE(fx->dialogos->count(), 3); // the list, the notice, the list again
        QVERIFY(historico().isEmpty());
    }
};

QTEST_MAIN(TstClassificacaoMotivo)
#include "tst_classificacao_motivo.moc"
