// Frames per second through the weighing form's dispatcher: a frame in, the gross, tare and
// net labels and the band field updated, with the weight factor and the weight rounding on.
// The rounding is decimal arithmetic in the station, not a query per frame: the second
// benchmark shows what one database round trip per rounding would cost.

#include "support/TestDatabase.h"
#include "framework/U_DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "weighing/PesoDecimal.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"
#include "weighing/U_PesagemAbateDetalhe_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A station ready to take frames. Members are destroyed in reverse order, so the declaration order
// matters: the form goes before the list it was built on, `base` before the test database whose
// connection it adopts, and the folder last.
struct Estacao {
    QTemporaryDir pasta;
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;
    std::unique_ptr<TF_PesagemAbate> lista;
    std::unique_ptr<TF_PesagemAbateDetalhe> form;

    Estacao()
    {
        qputenv("ClientName", "DEMO-PESAGEM");
        const QString ini = pasta.filePath(QStringLiteral("dravo-io.ini"));
        // Both ports lead to names that nothing here creates in the new folder; the benchmark
        // hands its frames to the form directly.
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\n[folders]\nworking=%1\ntemp=%1\n")
                        .arg(pasta.path())
                        .toUtf8());
        f.close();
        qputenv("DRAVO_IO_MAP", ini.toUtf8());
        tdb = std::make_unique<TestDatabase>(true);
        // Written before either form exists, so what they load on opening already has these
        // settings.
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET INTERVALO_PESO = 2"));
        // No tickets: the demo operator prints the weighing ticket.
        tdb->exec(QStringLiteral("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0"));
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101});
        form = std::make_unique<TF_PesagemAbateDetalhe>(lista.get());
        form->show();
        form->activateWindow();
        QApplication::processEvents();
        form->SpeedButton1->click();
        // Opens the query on the lot the list was placed on, then appends, so that there is a
        // record in edit to take the weight. Nothing here posts it.
        AcessoTestePesagem::estado(*form).Q_Principal->paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsInteger(101);
        AcessoTestePesagem::estado(*form).Q_Principal->open();
        AcessoTestePesagem::estado(*form).Q_Principal->append();
        // Manual weighing: the band field follows every frame.
        form->CheckBox2->setChecked(false);
        form->DBEdit2->setFocus();
        QApplication::processEvents();
    }
};

// Builds a 24-byte frame: start byte, `estab`, a space, six digits padded with zeros, 14 spaces,
// end byte. 2237 is sent as 002237; a number of more than six digits is not cut and would lengthen
// the frame.
QByteArray quadro(int decimos, char estab)
{
    return QByteArray("\x02") + estab + ' ' + QByteArray::number(decimos).rightJustified(6, '0') +
           QByteArray(14, ' ') + "\x03";
}

void Dispatcher(benchmark::State &state)
{
    Estacao e;
    QList<QByteArray> quadros;
    // Values stay within 2200 to 3099 and no frame repeats the value before it: i = 24 gives 2200
    // + 888 = 3088, and i = 25 wraps to 2225. Every third frame, from i = 0, carries 'I'.
    for (int i = 0; i < 64; ++i)
        quadros << quadro(2200 + (i * 37) % 900, i % 3 ? 'E' : 'I');
    qint64 n = 0;
    for (auto _ : state) {
        e.form->ProcessarStringBalanca(quadros.at(int(n % quadros.size())));
        ++n;
    }
    state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["ultimo_peso"] = AcessoTestePesagem::estado(*e.form).Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat();
}
BENCHMARK(Dispatcher)->Unit(benchmark::kMicrosecond);

void ArredondarPesoLocal(benchmark::State &state)
{
    double soma = 0;
    double p = 123.45;
    for (auto _ : state) {
        // `p` moves on so the calls do not all round one value, and the sum is used after the loop
        // so they cannot be optimized away.
        soma += pesagem::ArredondarPeso(1, 2, p);
        p += 0.01;
    }
    benchmark::DoNotOptimize(soma);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ArredondarPesoLocal);

// The same rounding as one query per call, the way a server round trip would do it.
void ArredondarPesoConsulta(benchmark::State &state)
{
    TestDatabase tdb(false, QStringLiteral("bench-consulta"));
    db::Database base(QStringLiteral("Data_Base"));
    base.adopt(tdb.connectionName());
    double p = 123.45;
    double soma = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so construction, binding and opening all count in the time.
        db::Query q(NomeDataBase);
        // Rounds, then adds the remainder by the step if there is one. With 123.46, one decimal
        // and 0.2: 123.5, remainder 0.1, result 123.6. Each name appears several times in the text
        // but is set once.
        q.setSql(QStringLiteral("SELECT CASE WHEN MOD(ROUND(:peso, :decimais), :fator_intervalo) = 0 "
                                "THEN ROUND(:peso, :decimais) ELSE ROUND(:peso, :decimais) + "
                                "MOD(ROUND(:peso, :decimais), :fator_intervalo) END PESO FROM DUAL"));
        q.paramByName(QStringLiteral("peso")).setAsFloat(p);
        q.paramByName(QStringLiteral("decimais")).setAsInteger(1);
        q.paramByName(QStringLiteral("fator_intervalo")).setAsFloat(0.2);
        q.open();
        soma += q.field(0).asFloat();
        p += 0.01;
    }
    benchmark::DoNotOptimize(soma);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ArredondarPesoConsulta);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
