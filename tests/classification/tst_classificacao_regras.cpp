// The plain rules of the classification save: when the choices are complete, and whether the
// linked weighing has the weight of the band being classified.

#include "classification/U_ClassificacaoFinal_p.h"

#include <QtTest>

// Table-driven checks of two pure functions. No form, database or fixture takes part, so a failure
// here points straight at the rule.
class TstClassificacaoRegras : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escolhasCompletas_data()
    {
        QTest::addColumn<QString>("faltando"); // the choice left empty ("" none)
        QTest::addColumn<bool>("idadeVisivel");
        QTest::addColumn<bool>("enderecoVisivel");
        QTest::addColumn<bool>("completas");
        QTest::newRow("todas") << "" << true << true << true;
        // Both optional fields are hidden in this row and the next two, so the missing choice
        // alone decides the result.
        QTest::newRow("sem destino") << "destino" << false << false << false;
        QTest::newRow("sem tipificação da carcaça") << "tipificacaoCarcaca" << false << false << false;
        QTest::newRow("sem qualidade") << "qualidade" << false << false << false;
        QTest::newRow("sem idade, idade à vista") << "idade" << true << false << false;
        // A field the operator cannot see must not block the save: an empty idade is accepted
        // while hidden, although the row above refuses it when visible.
        QTest::newRow("sem idade, idade oculta") << "idade" << false << true << true;
        QTest::newRow("sem endereço, endereço à vista") << "endereco" << false << true << false;
        QTest::newRow("sem endereço, endereço oculto") << "endereco" << true << false << true;
        // The species is completed from the record, never asked.
        QTest::newRow("sem espécie") << "especie" << true << true << true;
    }
    void escolhasCompletas()
    {
        QFETCH(QString, faltando);
        QFETCH(bool, idadeVisivel);
        QFETCH(bool, enderecoVisivel);
        QFETCH(bool, completas);
        // All six choices start filled, so the one blanked below is the only possible reason for a
        // refusal.
        classificacao::EscolhasClassificacao e{1, 2, 3, 4, 5, 6};
        // Pairs each name with a pointer into the struct and empties the field the row names. An
        // empty name matches none, which leaves the "todas" row complete.
        for (auto [nome, campo] : {std::pair{"qualidade", &e.qualidade}, {"especie", &e.especie}, {"destino", &e.destino},
                                   {"tipificacaoCarcaca", &e.tipificacaoCarcaca}, {"endereco", &e.endereco},
                                   {"idade", &e.idade}})
            if (faltando == QLatin1String(nome))
                *campo = QVariant();
        QCOMPARE(classificacao::EscolhasCompletas(e, idadeVisivel, enderecoVisivel), completas);
    }

    void bandaPesada_data()
    {
        QTest::addColumn<QString>("banda");
        QTest::addColumn<double>("peso1");
        QTest::addColumn<double>("peso2");
        QTest::addColumn<bool>("pesada");
        // AB needs both weights, A looks at the first and B at the second. That is why 0 and 119.5
        // fail for A but pass for B.
        QTest::newRow("AB, duas bandas") << "AB" << 120.5 << 119.5 << true;
        QTest::newRow("AB, falta a segunda") << "AB" << 120.5 << 0.0 << false;
        QTest::newRow("A, só a primeira") << "A" << 120.5 << 0.0 << true;
        QTest::newRow("A, nenhuma") << "A" << 0.0 << 119.5 << false;
        QTest::newRow("B, só a segunda") << "B" << 0.0 << 119.5 << true;
        QTest::newRow("B, falta a segunda") << "B" << 120.5 << 0.0 << false;
    }
    void bandaPesada()
    {
        QFETCH(QString, banda);
        QFETCH(double, peso1);
        QFETCH(double, peso2);
        QFETCH(bool, pesada);
        QCOMPARE(classificacao::BandaPesada(banda, peso1, peso2), pesada);
    }
};

// Runs on QCoreApplication, since nothing here creates a widget.
QTEST_GUILESS_MAIN(TstClassificacaoRegras)
#include "tst_classificacao_regras.moc"
