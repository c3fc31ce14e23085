// The weighing's pure rules as plain tables, without a form or a database: the weight rounding
// and the weight factor (the scale's frame readers are tst_balanca's).

#include "weighing/PesoDecimal.h"

#include <QtTest>

// Checks pesagem::ArredondarPeso and pesagem::AplicarFatorPeso against fixed expected values. Qt
// Test pairs each test slot with the slot of the same name plus _data, runs that one first to fill
// a table, then calls the test once per row. Rows share no state, so a new case is one more newRow
// whose values follow the column order.
class TstRegrasPeso : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arredondarPeso_data()
    {
        // Streamed values must match the column type exactly: decimais and intervalo take ints,
        // weights need a decimal point (123.0, not 123).
        QTest::addColumn<int>("decimais");
        QTest::addColumn<int>("intervalo");
        QTest::addColumn<double>("peso");
        QTest::addColumn<double>("esperado");
        QTest::newRow("1 casa, intervalo 2, já par") << 1 << 2 << 123.4 << 123.4;
        // Two steps: 123.45 rounds to 123.5, then the odd last digit moves up to 123.6.
        QTest::newRow("1 casa, intervalo 2, meio sobe e vai ao par") << 1 << 2 << 123.45 << 123.6;
        QTest::newRow("1 casa, intervalo 2, ímpar sobe") << 1 << 2 << 250.25 << 250.4;
        // Odd digits move towards positive infinity, not away from zero: -1.3 gives -1.2.
        QTest::newRow("1 casa, intervalo 2, negativo") << 1 << 2 << -1.3 << -1.2;
        QTest::newRow("1 casa, intervalo 1") << 1 << 1 << 0.05 << 0.1;
        // The double nearest 1.005 lies slightly below it, so plain binary rounding would give
        // 1.00.
        QTest::newRow("2 casas, intervalo 1: decimal, não binário") << 2 << 1 << 1.005 << 1.01;
        QTest::newRow("2 casas, intervalo 1: 2.675") << 2 << 1 << 2.675 << 2.68;
        QTest::newRow("2 casas, intervalo 2: 1.015") << 2 << 2 << 1.015 << 1.02;
        // 123.34 rounds to 123.3, which is no multiple of 0.5, so a decimal is dropped: 123.0.
        QTest::newRow("1 casa, intervalo 5, não múltiplo") << 1 << 5 << 123.34 << 123.0;
        QTest::newRow("1 casa, intervalo 5, múltiplo") << 1 << 5 << 123.46 << 123.5;
        QTest::newRow("3 casas, intervalo 5, uma casa a menos") << 3 << 5 << 1.2344 << 1.23;
        QTest::newRow("intervalo 5 com 0 casas: sem mudança") << 0 << 5 << 123.34 << 123.34;
        QTest::newRow("intervalo 5 com 4 casas: sem mudança") << 4 << 5 << 123.34 << 123.34;
        QTest::newRow("intervalo 3: sem mudança") << 1 << 3 << 123.45 << 123.45;
        QTest::newRow("0 casas, intervalo 2") << 0 << 2 << 244.5 << 246.0;
        // QCOMPARE's tolerance is relative, so an expected 0.0 accepts only an exact zero.
        QTest::newRow("ruído minúsculo fica zero") << 2 << 1 << 5e-324 << 0.0;
    }
    void arredondarPeso()
    {
        QFETCH(int, decimais);
        QFETCH(int, intervalo);
        QFETCH(double, peso);
        QFETCH(double, esperado);
        QCOMPARE(pesagem::ArredondarPeso(decimais, intervalo, peso), esperado);
    }

    void fator_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("fator");
        QTest::addColumn<double>("k");
        QTest::addColumn<double>("macho");
        QTest::addColumn<double>("femea");
        QTest::addColumn<bool>("sexoMacho");
        QTest::addColumn<double>("peso");
        QTest::addColumn<double>("esperado");
        QTest::addColumn<double>("deduzido");
        QTest::newRow("K 5: 14 fica") << "K" << 5 << 0.0 << 0.0 << 0.0 << true << 14.0 << 14.0 << 0.0;
        QTest::newRow("K 5: 15 fica (guarda estrita)") << "K" << 5 << 0.0 << 0.0 << 0.0 << true << 15.0 << 15.0 << 0.0;
        QTest::newRow("K 5: 16 vira 11") << "K" << 5 << 0.0 << 0.0 << 0.0 << true << 16.0 << 11.0 << 5.0;
        QTest::newRow("K 2: decimal exato") << "K" << 2 << 0.0 << 0.0 << 0.0 << true << 129.3 << 127.3 << 2.0;
        QTest::newRow("P 40: guarda nunca passa") << "P" << 40 << 1.0 << 0.0 << 0.0 << true << 300.0 << 300.0 << 0.0;
        QTest::newRow("P 2 k 1") << "P" << 2 << 1.0 << 0.0 << 0.0 << true << 120.0 << 117.6 << 2.0;
        // The deduction is 120 × 2 × 0.5 / 100 = 1.2, yet the reported value stays 2.0.
        QTest::newRow("P 2 k 0.5: registra o fator, não fator × k") << "P" << 2 << 0.5 << 0.0 << 0.0 << true << 120.0 << 118.8 << 2.0;
        // 101 × 2.5 = 252.5 hundredths; to even gives 2.52 off, while half up would give 98.47.
        QTest::newRow("A macho: meio vai ao par (252.5 -> 252)") << "A" << 1 << 0.0 << 2.5 << 9.0 << true << 101.0 << 98.48 << 2.5;
        QTest::newRow("A fêmea: meio vai ao par (50.75 -> 51)") << "A" << 1 << 0.0 << 9.0 << 0.5 << false << 101.5 << 100.99 << 0.5;
        // The 2 % rate would fit easily; the weight stays whole because of fator 40.
        QTest::newRow("A: guarda pelo fator") << "A" << 40 << 0.0 << 2.0 << 2.0 << true << 100.0 << 100.0 << 0.0;
        QTest::newRow("outro tipo: sem fator") << "X" << 5 << 1.0 << 1.0 << 1.0 << true << 100.0 << 100.0 << 0.0;
    }
    void fator()
    {
        QFETCH(QString, tipo);
        QFETCH(int, fator);
        QFETCH(double, k);
        QFETCH(double, macho);
        QFETCH(double, femea);
        QFETCH(bool, sexoMacho);
        QFETCH(double, peso);
        QFETCH(double, esperado);
        QFETCH(double, deduzido);
        pesagem::FatorPeso f;
        f.tipo = tipo.at(0);
        f.fator = fator;
        f.k = k;
        f.macho = macho;
        f.femea = femea;
        // Starts at -1 so that rows expecting 0.0 prove the call writes the output even when
        // nothing is deducted.
        double d = -1;
        QCOMPARE(pesagem::AplicarFatorPeso(peso, f, sexoMacho, &d), esperado);
        QCOMPARE(d, deduzido);
    }
};

QTEST_GUILESS_MAIN(TstRegrasPeso)
#include "tst_regraspeso.moc"
