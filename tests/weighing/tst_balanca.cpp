// The scale's frame readers: TBalanca's frame sequences per mode, socket framing and real
// traffic from scale-sim; the readers of the scale models and of the weight file.

#include "weighing/U_RotinaBalanca.h"

#include "platform/io/SerialPort.h"
#include "platform/rtl/ConvertError.h"

#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QtTest>

namespace {

// "chave=valor" settings of the parser, e.g. "est=1 car=E posEst=2".
void configurar(TBalanca &b, const QString &cfg)
{
    // Blanks separate the settings, so a value cannot contain one. Fields that cfg doesn't name
    // keep the defaults of TBalanca.
    for (const QString &par : cfg.split(u' ', Qt::SkipEmptyParts)) {
        const QString chave = par.section(u'=', 0, 0);
        const QString valor = par.section(u'=', 1);
        // Converted for every key, though "car" uses the text instead; a value that isn't a number
        // becomes 0 without a warning, whereas an unknown key stops the run.
        const qint16 n = qint16(valor.toInt());
        if (chave == QLatin1String("posEst")) b.PosicaoCaracterEstabilizacao = n;
        else if (chave == QLatin1String("car")) b.CaracterPesoEstavel = valor.toLatin1();
        else if (chave == QLatin1String("posPeso")) b.PosicaoInicioPeso = n;
        else if (chave == QLatin1String("tam")) b.TamanhoPeso = n;
        else if (chave == QLatin1String("dec")) b.CasasDecimaisPeso = n;
        else if (chave == QLatin1String("est")) b.UtilizaEstabilizacaoBalanca = n;
        else if (chave == QLatin1String("ver")) b.QuantidadeVerificacoesPeso = n;
        else if (chave == QLatin1String("prt1")) b.UtilizaProtocoloPrt1 = n != 0;
        else if (chave == QLatin1String("proto")) b.ProtocoloCapturaPeso = n;
        else if (chave == QLatin1String("inicio")) b.CaracterInicioString = n;
        else if (chave == QLatin1String("buffer")) b.TamanhoBuffer = n;
        else if (chave == QLatin1String("forma")) b.FormaEnvioPeso = n;
        else if (chave == QLatin1String("posInd")) b.PosicaoInicioIndicadorPesagem = n;
        else qFatal("chave desconhecida: %s", qPrintable(chave));
    }
}

// What the caller may use after a frame: "-" (no reading) or "peso e|i".
QString leitura(const TBalanca &b)
{
    // The weight is looked at only after a processed frame, so a rejected frame shows as "-" and
    // never as some number.
    if (!b.StringProcessada)
        return QStringLiteral("-");
    // Ten significant digits without trailing zeros: 123.4 gives "123.4" and 200.0 gives "200",
    // the form the expected lists use.
    return QString::number(b.Peso(), 'g', 10) + (b.PesoEstavel() ? QStringLiteral(" e") : QStringLiteral(" i"));
}

// A generic frame: STX, stability character, blank, weight field, ETX.
QByteArray g(char estab, const char *campo) { return QByteArray("\x02") + estab + ' ' + campo + '\x03'; }

// The same frame n times in a row, for the rules that count repetitions.
QByteArrayList vezes(const QByteArray &q, int n) { return QByteArrayList(n, q); }

// Positions count from 1 and include the STX: in a frame of g() the stability character is at 2
// and the weight at 4 to 9. With one implied decimal "001234" reads 123.4. Here est=0 leaves
// stability to the repetitions asked for by ver.
const QString Repeticao3 = QStringLiteral("posEst=2 posPeso=4 tam=6 dec=1 est=0 ver=3");
// Same layout, but est=1 makes the character at position 2 decide: stable when it is "E".
const QString Caracter = QStringLiteral("posEst=2 posPeso=4 tam=6 dec=1 est=1 car=E");
// Gives the position of the indicator and none for the weight, because the weight moves with the
// indicator's width: "7 001234" and "12 001260" are both read.
const QString Indicador = QStringLiteral("forma=1 posInd=2 tam=6 dec=1 est=1");
// No positions are needed: the weight is whatever stands between the brackets, after an optional
// U.
const QString TruTest = QStringLiteral("proto=2 est=1");

// What a model's frame gave: "-" (no frame), "sem peso" or "peso e|i".
QString leitura(const TLeituraQuadro &l)
{
    if (!l.achou)
        return QStringLiteral("-");
    // A frame that was found but whose weight can't be read is told apart from no frame at all.
    if (!l.temPeso)
        return QStringLiteral("sem peso");
    return QString::number(l.peso, 'g', 10) + (l.estavel ? QStringLiteral(" e") : QStringLiteral(" i"));
}

// Reads the one line scale-sim prints (device path or host:port).
QString endereco(QProcess &sim)
{
    // Gives an empty string when the simulator prints nothing in five seconds; the callers check
    // the prefix of the address, so they fail there and show its error output.
    if (!sim.waitForReadyRead(5000))
        return {};
    return QString::fromLatin1(sim.readLine()).trimmed();
}

} // namespace

// Most tests come as a pair, a _data method with the rows and a method run once for each row with
// a fresh reader, so no state passes from one row to the next. The two simulator tests instead
// start the scale-sim program and run its bytes through the same TBalanca calls, over a real
// socket and a pseudo-terminal.
class tst_Balanca : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processarString_data();
    void processarString();
    void campoPeso_data();
    void campoPeso();
    void geraStringLeitura_data();
    void geraStringLeitura();
    void simuladorTcp();
    void simuladorPtyTruTest();
    void repeticaoPeso_data();
    void repeticaoPeso();
    void leitorModelo_data();
    void leitorModelo();
    void modeloPeloNome_data();
    void modeloPeloNome();
    void extrairUltimoQuadro_data();
    void extrairUltimoQuadro();
    void arquivoPeso_data();
    void arquivoPeso();
};

// A row is a configuration, the frames given in turn to one TBalanca, and the reading expected
// after each frame. Sequences are needed because stability depends on the frames that came before.
void tst_Balanca::processarString_data()
{
    QTest::addColumn<QString>("cfg");
    QTest::addColumn<QByteArrayList>("quadros");
    QTest::addColumn<QStringList>("esperado");

    const QByteArray p = g('I', "001234");
    // The first frame only sets the weight; ver=3 asks for three repetitions after it, hence
    // stable at the fourth.
    QTest::newRow("repeticao 3: estavel na quarta igual") << Repeticao3 << vezes(p, 4)
        << QStringList{"123.4 i", "123.4 i", "123.4 i", "123.4 e"};
    // The 123.5 that replaces 123.4 counts as a first frame again and needs three more equal ones,
    // so it is stable at the sixth frame of the row.
    QTest::newRow("repeticao 3: peso novo recomeca a contagem") << Repeticao3
        << (vezes(p, 2) + vezes(g('I', "001235"), 4))
        << QStringList{"123.4 i", "123.4 i", "123.5 i", "123.5 i", "123.5 i", "123.5 e"};
    // The minus sign comes when one repetition is missing and puts the count back to zero, but the
    // last good weight is still the one compared with. The next 123.4 is therefore already a
    // repetition, and the third one after the sign is stable, not the fourth.
    QTest::newRow("repeticao 3: sinal de menos nao e leitura nem repeticao") << Repeticao3
        << (vezes(p, 3) + QByteArrayList{g('I', "-01234")} + vezes(p, 3))
        << QStringList{"123.4 i", "123.4 i", "123.4 i", "-", "123.4 i", "123.4 i", "123.4 e"};
    // Four good frames in all and still not stable, because the unreadable one in the middle broke
    // the run.
    QTest::newRow("repeticao 3: letra no campo") << Repeticao3
        << (vezes(p, 2) + QByteArrayList{g('I', "0012A4")} + vezes(p, 2))
        << QStringList{"123.4 i", "123.4 i", "-", "123.4 i", "123.4 i"};
    // Zero repetitions means that repetition never makes a weight stable, not that the first frame
    // is enough.
    QTest::newRow("repeticao 0: nunca estavel") << QStringLiteral("posPeso=4 tam=6 dec=1 est=0 ver=0") << vezes(p, 3)
        << QStringList{"123.4 i", "123.4 i", "123.4 i"};
    QTest::newRow("protocolo prt1 forca estavel") << QStringLiteral("posPeso=4 tam=6 dec=1 est=0 ver=0 prt1=1")
        << vezes(p, 1) << QStringList{"123.4 e"};
    // Only 0 and 1 choose a rule: with est=2 neither the character nor five equal frames make the
    // weight stable.
    QTest::newRow("estabilizacao de valor desconhecido") << QStringLiteral("posPeso=4 tam=6 dec=1 est=2 ver=3")
        << vezes(p, 5) << QStringList{"123.4 i", "123.4 i", "123.4 i", "123.4 i", "123.4 i"};
    // The character speaks for its own frame only: the same 123.4 goes from stable to unstable
    // between two frames.
    QTest::newRow("caracter de estabilidade") << Caracter
        << QByteArrayList{g('E', "001234"), g('I', "001234"), g('E', "002000")}
        << QStringList{"123.4 e", "123.4 i", "200 e"};
    // The two positions are counted on different texts. With the CR in place the "E" is the third
    // character; with it taken out the weight "01234" starts at the third.
    QTest::newRow("caracter conta CR e LF, o peso nao") << QStringLiteral("posEst=3 posPeso=3 tam=5 dec=1 est=1 car=E")
        << QByteArrayList{"\x02\rE01234"} << QStringList{"123.4 e"};
    // A frame of g() has exactly 10 characters and passes; the 7 of the second are too few; the 13
    // of the third are accepted and the tail is ignored.
    QTest::newRow("quadro mais curto que o buffer nao e leitura") << (Caracter + " buffer=10")
        << QByteArrayList{g('E', "001234"), "\x02" "E 0012", g('E', "001250") + "XYZ"}
        << QStringList{"123.4 e", "-", "125 e"};
    // The first frame with a new indicator reads as a stable zero, and the next one with the same
    // indicator gives the weight. The caller thus sees a zero between two carcasses even if the
    // scale never sent one.
    QTest::newRow("indicador: zero no inicio de cada pesagem") << Indicador
        << QByteArrayList{"\x02" "7 001234\x03", "\x02" "7 001234\x03", "\x02" "8 001250\x03", "\x02" "8 001250\x03",
                          "\x02" "12 001260\x03", "\x02" "12 001260\x03"}
        << QStringList{"0 e", "123.4 e", "0 e", "125 e", "0 e", "126 e"};
    // An unreadable weight doesn't end the weighing: indicator 7 is still the current one, so the
    // third frame gives 123.4 and not another zero.
    QTest::newRow("indicador: peso ilegivel") << Indicador
        << QByteArrayList{"\x02" "7 001234\x03", "\x02" "7 0-1234\x03", "\x02" "7 001234\x03"}
        << QStringList{"0 e", "-", "123.4 e"};
    // Nothing is handed out before the third equal answer, and the U then marks the weight as
    // unstable.
    QTest::newRow("tru-test: U instavel, so na terceira igual") << TruTest << vezes("[U123.4]\r\n", 3)
        << QStringList{"-", "-", "123.4 i"};
    // Once three answers agree, a fourth equal one is a reading too; the check doesn't start over.
    QTest::newRow("tru-test: sem U estavel") << TruTest << vezes("[123.4]", 4)
        << QStringList{"-", "-", "123.4 e", "123.4 e"};
    QTest::newRow("tru-test: dois pontos") << TruTest << vezes("[12.3.4]", 3) << QStringList{"-", "-", "-"};
    QTest::newRow("tru-test: U fora do inicio") << TruTest << vezes("[1U23.4]", 3) << QStringList{"-", "-", "-"};
    // Two answers of 123.4 are lost when 123.5 arrives, which then needs three of its own.
    QTest::newRow("tru-test: peso novo recomeca") << TruTest << (vezes("[123.4]", 2) + vezes("[123.5]", 3))
        << QStringList{"-", "-", "-", "-", "123.5 e"};
    // If the answer without a weight were merely skipped, the fourth frame would be the third
    // equal one and give a reading; the row expects it only at the sixth.
    QTest::newRow("tru-test: resposta sem peso zera a checagem") << TruTest
        << (vezes("[123.4]", 2) + QByteArrayList{"[U]"} + vezes("[123.4]", 3))
        << QStringList{"-", "-", "-", "-", "-", "123.4 e"};
    QTest::newRow("tru-test: resposta invalida zera a checagem") << TruTest
        << (vezes("[123.4]", 2) + QByteArrayList{"[12.3.4]"} + vezes("[123.4]", 3))
        << QStringList{"-", "-", "-", "-", "-", "123.4 e"};
    // The U is left out of the comparison: the three answers count as equal, and the last one,
    // without U, decides that the weight is stable.
    QTest::newRow("tru-test: instavel conta como resposta lida") << TruTest
        << (QByteArrayList{"[U123.4]"} + vezes("[123.4]", 2)) << QStringList{"-", "-", "123.4 e"};
}

void tst_Balanca::processarString()
{
    QFETCH(QString, cfg);
    QFETCH(QByteArrayList, quadros);
    QFETCH(QStringList, esperado);
    // One reader for the whole row: its count and last weight have to live from frame to frame.
    TBalanca b;
    configurar(b, cfg);
    QStringList obtido;
    for (const QByteArray &q : quadros) {
        b.processarString(q);
        obtido << leitura(b);
    }
    // The lists are compared whole, so a failure names the index of the first frame that was read
    // differently.
    QCOMPARE(obtido, esperado);
}

void tst_Balanca::campoPeso_data()
{
    // The field alone varies here; the frame around it is always a stable one.
    QTest::addColumn<QByteArray>("campo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("casas implicitas") << QByteArray("001234") << "123.4 e";
    // A written point wins over the implied decimals: with dec=1 the field still reads 123.4, not
    // 12.34.
    QTest::newRow("ponto decimal") << QByteArray("0123.4") << "123.4 e";
    QTest::newRow("branco na frente") << QByteArray(" 01234") << "123.4 e";
    // The comma is dropped as a thousands mark wherever it stands, and the point is the decimal
    // one.
    QTest::newRow("virgula e ponto") << QByteArray("1,23.4") << "123.4 e";
    // Blanks are accepted in front of the digits but not between them.
    QTest::newRow("branco no meio") << QByteArray("12 345") << "-";
    // A blank field is no reading, which is different from a weight of zero.
    QTest::newRow("so brancos") << QByteArray("      ") << "-";
    QTest::newRow("sinal de menos") << QByteArray("-01234") << "-";
    QTest::newRow("letra") << QByteArray("OL    ") << "-";
}

void tst_Balanca::campoPeso()
{
    QFETCH(QByteArray, campo);
    QFETCH(QString, esperado);
    TBalanca b;
    configurar(b, Caracter);
    // Stability by character lets a single frame show the result, with no repetitions. The field
    // must have six characters to fill positions 4 to 9.
    b.processarString(g('E', campo.constData()));
    QCOMPARE(leitura(b), esperado);
}

void tst_Balanca::geraStringLeitura_data()
{
    // For each piece of input, as a port might deliver it, a row gives the frame returned by that
    // call, empty when none is complete, and at the end what must remain in the buffer.
    QTest::addColumn<QString>("cfg");
    QTest::addColumn<QByteArrayList>("pedacos");
    QTest::addColumn<QByteArrayList>("esperado");
    QTest::addColumn<QByteArray>("resto");

    // 25 letters, the frame length these rows get without a buffer setting. The start character
    // isn't counted and isn't returned.
    const QByteArray f("ABCDEFGHIJKLMNOPQRSTUVWXY");
    const QString stx = QStringLiteral("inicio=2");
    QTest::newRow("inteiro") << stx << QByteArrayList{"\x02" + f} << QByteArrayList{f} << QByteArray();
    // The third piece completes the frame with its "Y"; the start character and "Z" after it are
    // kept as the beginning of the next one.
    QTest::newRow("em pedacos") << stx << QByteArrayList{"\x02" "ABC", "DEFGHIJKLMNOPQRSTUVWX", "Y\x02Z"}
        << QByteArrayList{"", "", f} << QByteArray("\x02Z");
    QTest::newRow("texto antes e entre quadros descartado") << stx << QByteArrayList{"lixo\x02" + f + "meio", "\x02" + f}
        << QByteArrayList{f, f} << QByteArray();
    // Text before a start character is dropped at once, without waiting for the frame to be
    // complete.
    QTest::newRow("menos de 25 apos o inicio") << stx << QByteArrayList{QByteArray(30, 'x') + "\x02" "abc"}
        << QByteArrayList{""} << QByteArray("\x02" "abc");
    // Of the 300 characters received the newest 200 are kept, 50 "a" and 150 "b", so a line that
    // never sends a start character can't make the buffer grow without end.
    QTest::newRow("sem inicio: no maximo 200") << stx << QByteArrayList{QByteArray(150, 'a'), QByteArray(150, 'b')}
        << QByteArrayList{"", ""} << QByteArray(50, 'a') + QByteArray(150, 'b');
    // The second frame waits in the buffer, and a call with an empty piece brings it out.
    QTest::newRow("um quadro por chamada") << stx << QByteArrayList{"\x02" + f + "\x02" + f, ""}
        << QByteArrayList{f, f} << QByteArray();
    // With buffer=10 the frame is the ten characters after the start, and the "X" beyond them
    // stays in the buffer.
    QTest::newRow("tamanho 10") << QStringLiteral("inicio=2 buffer=10") << QByteArrayList{"\x02" "0123456789X"}
        << QByteArrayList{"0123456789"} << QByteArray("X");
}

void tst_Balanca::geraStringLeitura()
{
    QFETCH(QString, cfg);
    QFETCH(QByteArrayList, pedacos);
    QFETCH(QByteArrayList, esperado);
    QFETCH(QByteArray, resto);
    TBalanca b;
    configurar(b, cfg);
    QByteArrayList obtido;
    QByteArray quadro;
    for (const QByteArray &p : pedacos) {
        b.geraStringLeitura(p, quadro);
        obtido << quadro;
    }
    QCOMPARE(obtido, esperado);
    // What is left matters as much as the frames: a lost or extra character here would spoil the
    // next frame.
    QCOMPARE(b.StringSerial().toByteArray(), resto);
}

// A network scale: swings and garbage between carcasses never make a weight stable.
void tst_Balanca::simuladorTcp()
{
    QProcess sim;
    // Port 0 lets the system choose a free one, which is why the address is read from the
    // program's output. The script sends 3 + 4 + 2 + 5 + 1 = 15 frames, the number the loop below
    // waits for.
    sim.start(QStringLiteral(SCALE_SIM), {"--tcp", "0", "--every", "5",
                                          "weight 0 x3; swing 245 4 x4; garbage x2; weight 245.6 x5; garbage \"24A5.6\""});
    const QString onde = endereco(sim);
    QVERIFY2(onde.startsWith(u"127.0.0.1:"), qPrintable(onde + sim.readAllStandardError()));

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(onde.section(u':', 1).toUInt()));
    QVERIFY(s.waitForConnected(5000));

    TBalanca b;
    // Over a socket positions count from the character after the start character.
    configurar(b, QStringLiteral("inicio=2 posEst=1 posPeso=3 tam=6 dec=1 est=0 ver=3"));
    QStringList leituras;
    int quadros = 0;
    QByteArray quadro;
    QElapsedTimer relogio;
    relogio.start();
    // Short waits let the ten-second limit be checked again, so a silent simulator ends in a
    // failed count and not in a hang.
    while (quadros < 15 && relogio.elapsed() < 10000) {
        if (!s.waitForReadyRead(200))
            continue;
        b.geraStringLeitura(s.readAll(), quadro);
        // One arrival can hold several frames, but each call returns only one. The empty piece
        // asks for the next, and the loop ends because the call leaves quadro empty when no whole
        // frame remains.
        while (!quadro.isEmpty()) {
            ++quadros;
            b.processarString(quadro);
            leituras << leitura(b);
            b.geraStringLeitura({}, quadro);
        }
    }
    // Stopped before the comparisons, because a failing QCOMPARE leaves the method at once.
    sim.kill();
    sim.waitForFinished();
    // Checked before the readings, so frames lost on the way show up as a wrong count.
    QCOMPARE(quadros, 15);
    // The zeros are stable at the third frame and not the fourth, as a new reader already holds a
    // weight of zero and the first frame repeats it. The swing alternates 249 and 241 and so never
    // repeats. 245.6 needs its first frame and three repetitions.
    QCOMPARE(leituras, (QStringList{"0 i", "0 i", "0 e", "249 i", "241 i", "249 i", "241 i", "-", "-",
                                    "245.6 i", "245.6 i", "245.6 i", "245.6 e", "245.6 e", "-"}));
}

// A Tru-Test scale on a serial port answers "{RW}"; the packets are cut as the station cuts them.
void tst_Balanca::simuladorPtyTruTest()
{
    QProcess sim;
    sim.start(QStringLiteral(SCALE_SIM), {"--pty", "--format", "trutest", "weight 310.2"});
    const QString dispositivo = endereco(sim);
    QVERIFY2(dispositivo.startsWith(u"/dev/"), qPrintable(dispositivo + sim.readAllStandardError()));

    QSerialPort porta(dispositivo);
    porta.setBaudRate(9600);
    QVERIFY2(porta.open(QIODevice::ReadWrite), qPrintable(porta.errorString()));
    // Joins the chunks the port delivers into "[...]" packets. includeStrings keeps the brackets,
    // which the Tru-Test reader expects in the frame.
    io::DataPacket pacotes;
    pacotes.startString = QStringLiteral("[");
    pacotes.stopString = QStringLiteral("]");
    pacotes.includeStrings = true;
    TBalanca b;
    configurar(b, TruTest);
    QStringList leituras;
    // The lambdas hold references to locals, which is sound because both senders are locals too
    // and their connections end with them.
    connect(&pacotes, &io::DataPacket::packet, this, [&](const QString &str) {
        b.processarString(str.toLatin1());
        leituras << leitura(b);
    });
    connect(&porta, &QSerialPort::readyRead, this, [&] { pacotes.feed(porta.readAll()); });
    // The scale speaks only when asked, so each request waits for its reading before the next goes
    // out. Three are needed because only the third equal answer gives a weight.
    for (int i = 1; i <= 3; ++i) {
        porta.write("{RW}");
        QTRY_COMPARE_WITH_TIMEOUT(leituras.size(), i, 5000);
    }
    sim.kill();
    sim.waitForFinished();
    QCOMPARE(leituras, (QStringList{"-", "-", "310.2 e"}));
}

// The Líder (window of two) and Toledo (three) stability by repetition: frames "245.6E" (weight,
// E stable / I not) or "R" (the weight fell below the minimum: the history starts again), and
// for each frame whether its weight is taken ("S") or not ("N").
void tst_Balanca::repeticaoPeso_data()
{
    QTest::addColumn<int>("janela");
    QTest::addColumn<bool>("aguarda"); // the company waits for the stability character
    QTest::addColumn<QStringList>("quadros");
    QTest::addColumn<QString>("decisoes");
    // Weights are compared in whole kilograms with the fraction cut off: 245.6 and 245.9 are both
    // 245, so the second is taken.
    QTest::newRow("Líder: dois iguais") << 2 << false << QStringList{"245.6I", "245.9I"} << "NS";
    QTest::newRow("Líder: quilos diferentes") << 2 << false << QStringList{"245.6I", "246.1I", "247.3I"} << "NNN";
    // The new weight of a window meets the one kept from the window before.
    QTest::newRow("Líder: o novo com o anterior") << 2 << false << QStringList{"245.6I", "246.1I", "246.3I"} << "NNS";
    // When the company doesn't wait for the character, an "E" is enough by itself, with no earlier
    // weight to compare with.
    QTest::newRow("Líder: o caractere basta") << 2 << false << QStringList{"245.6E"} << "S";
    // When it does wait, two equal weights are not enough and only the frame with "E" is taken.
    QTest::newRow("Líder: aguardando, só o caractere") << 2 << true << QStringList{"245.6I", "245.6I", "245.6E"} << "NNS";
    QTest::newRow("Toledo: dois iguais não bastam") << 3 << false << QStringList{"245.6I", "245.9I"} << "NN";
    QTest::newRow("Toledo: três iguais") << 3 << false << QStringList{"245.6I", "245.9I", "245.1I"} << "NNS";
    QTest::newRow("Toledo: a janela seguinte compara com a anterior")
        << 3 << false << QStringList{"245.6I", "245.9I", "245.1I", "250.0I"} << "NNSN";
    // 246.0 is only 0.1 away from 245.9 but is another whole kilogram, so the three don't agree.
    QTest::newRow("Toledo: o terceiro diferente") << 3 << false << QStringList{"245.6I", "245.9I", "246.0I"} << "NNN";
    // After the restart the same 245.6 has nothing to be compared with and isn't taken.
    QTest::newRow("recomeço: nada do peso anterior") << 2 << false << QStringList{"245.6I", "R", "245.6I"} << "NRN";
    // Shows that the fraction is cut and not rounded: 0.4 and 0.9 are both 0, while rounding would
    // give 0 and 1.
    QTest::newRow("zero e um: iguais em quilos inteiros") << 2 << false << QStringList{"0.4I", "0.9I"} << "NS";
}

void tst_Balanca::repeticaoPeso()
{
    QFETCH(int, janela);
    QFETCH(bool, aguarda);
    QFETCH(QStringList, quadros);
    QFETCH(QString, decisoes);
    TRepeticaoPeso r;
    QString vistas;
    for (const QString &q : quadros) {
        if (q == u"R") {
            // The "R" is repeated in the result, so each letter of decisoes lines up with its
            // entry in quadros.
            r.reinicia();
            vistas += u'R';
            continue;
        }
        // The weight, without its last letter, is registered first: usado() judges a history that
        // must already include this frame.
        r.registra(q.chopped(1).toDouble(), janela);
        vistas += r.usado(q.endsWith(u'E'), aguarda, janela) ? u'S' : u'N';
    }
    QCOMPARE(vistas, decisoes);
}

// Every model's reader, with STX and ETX around the frame and "E" as the stable character.
void tst_Balanca::leitorModelo_data()
{
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QByteArray>("quadro");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("Líder estável") << "LIDER" << 1 << QByteArray("\x02" "02456E\x03") << "245.6 e";
    QTest::newRow("Líder instável") << "LIDER" << 1 << QByteArray("\x02" "02456I\x03") << "245.6 i";
    // A late reader wants the weight of now, so the older 100.0 stable is passed over for the
    // newer unstable one.
    QTest::newRow("Líder: de dois quadros, o último") << "LIDER" << 1 << QByteArray("\x02" "01000E\x03\x02" "02456I\x03")
                                                      << "245.6 i";
    // With decimais 0 the written comma still counts as the decimal mark, and the blanks around
    // the number are ignored.
    QTest::newRow("Líder: vírgula decimal, brancos") << "LIDER" << 0 << QByteArray("\x02" " 245,6 E\x03") << "245.6 e";
    QTest::newRow("Líder: texto inválido") << "LIDER" << 1 << QByteArray("\x02" "2A4E\x03") << "sem peso";
    // The pair of start and end is there, so a frame was found, only without a weight.
    QTest::newRow("Líder: quadro vazio") << "LIDER" << 1 << QByteArray("\x02\x03") << "sem peso";
    // Without its end the frame may still be arriving, so it isn't read even though the weight
    // looks whole.
    QTest::newRow("Líder: sem fim") << "LIDER" << 1 << QByteArray("\x02" "02456E") << "-";
    QTest::newRow("Líder: fim antes do início") << "LIDER" << 1 << QByteArray("\x03\x02" "02456E") << "-";
    // After the start character the stability is the second character and the weight the fourth to
    // the ninth: "002456" with one decimal is 245.6.
    QTest::newRow("Toledo estável") << "TOLEDO" << 1 << QByteArray("\x02" "AEB002456000000\x03") << "245.6 e";
    QTest::newRow("Toledo instável") << "TOLEDO" << 1 << QByteArray("\x02" "AIB002456000000\x03") << "245.6 i";
    QTest::newRow("Toledo: seis caracteres, brancos") << "TOLEDO" << 2 << QByteArray("\x02" "AEB  2456000000\x03") << "24.56 e";
    // Six characters are taken from the fourth on whatever they are; here they run into the ETX,
    // and "12" followed by it is not a number.
    QTest::newRow("Toledo: peso curto leva o fim") << "TOLEDO" << 1 << QByteArray("\x02" "AEB12\x03") << "sem peso";
    // A minus sign is a valid weight for this reader, unlike the weight field of TBalanca, where
    // it means no reading.
    QTest::newRow("Toledo: sinal de menos") << "TOLEDO" << 1 << QByteArray("\x02" "AIB-00012000000\x03") << "-1.2 i";
    QTest::newRow("Toledo: sem início") << "TOLEDO" << 1 << QByteArray("AEB002456000000\x03") << "-";
}

void tst_Balanca::leitorModelo()
{
    QFETCH(QString, modelo);
    QFETCH(int, decimais);
    QFETCH(QByteArray, quadro);
    QFETCH(QString, esperado);
    const TModeloBalanca *m = ModeloBalanca(modelo);
    // An unknown name gives a null pointer, so it is checked before the reader is called through
    // it.
    QVERIFY(m);
    TParametrosQuadro p;
    p.inicio = '\x02';
    p.fim = '\x03';
    p.caracterEstavel = "E";
    p.decimais = decimais;
    QCOMPARE(leitura(m->ler(quadro, p)), esperado);
}

// The workstation's scale row names the model: its reader and repetition window.
void tst_Balanca::modeloPeloNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("LIDER") << "LIDER" << "LIDER 2";
    // Case and surrounding blanks in the workstation's row don't matter.
    QTest::newRow("minúsculas e brancos") << " lider " << "LIDER 2";
    QTest::newRow("Toledo") << "Toledo" << "TOLEDO 3";
    // An empty or unknown name gives no model at all: there is no default to fall back on.
    QTest::newRow("vazio") << "" << "-";
    QTest::newRow("outro") << "FILIZOLA" << "-";
}

void tst_Balanca::modeloPeloNome()
{
    QFETCH(QString, nome);
    QFETCH(QString, esperado);
    const TModeloBalanca *m = ModeloBalanca(nome);
    QCOMPARE(m ? QStringLiteral("%1 %2").arg(QLatin1String(m->nome)).arg(m->janela) : QStringLiteral("-"), esperado);
}

void tst_Balanca::extrairUltimoQuadro_data()
{
    QTest::addColumn<QByteArray>("origem");
    QTest::addColumn<QByteArray>("esperado");
    QTest::newRow("um par") << QByteArray("\x02" "02456E\x03") << QByteArray("02456E");
    QTest::newRow("dois pares: o segundo") << QByteArray("\x02" "01000E\x03\x02" "02456E\x03") << QByteArray("02456E");
    // An end character with no start before it is the tail of a frame cut off earlier; the search
    // goes on to the next pair.
    QTest::newRow("fim antes do início: pula") << QByteArray("9E\x03\x02" "02456E\x03") << QByteArray("02456E");
    // The frame still arriving is left out and the last complete one is returned.
    QTest::newRow("par incompleto no fim") << QByteArray("\x02" "02456E\x03\x02" "031") << QByteArray("02456E");
    QTest::newRow("sem par") << QByteArray("02456E") << QByteArray();
}

void tst_Balanca::extrairUltimoQuadro()
{
    QFETCH(QByteArray, origem);
    QFETCH(QByteArray, esperado);
    // Starts with junk so that the row without a pair also proves that the result is emptied.
    QByteArray r = "lixo";
    ExtrairUltimoQuadro("\x02", "\x03", origem, r);
    QCOMPARE(r, esperado);
}

// The weight file's first line: characters 4 to 9 in tenths of a kilogram.
void tst_Balanca::arquivoPeso_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("esperado");
    // Characters 4 to 9 are "002456", which is 2456 tenths, or 245.6 kg; what comes after them is
    // ignored.
    QTest::newRow("peso") << QByteArray("P01002456XYZ\r\n") << "2456";
    QTest::newRow("brancos em volta") << QByteArray("P01  245 \r\n") << "245";
    // A short line is read as far as it goes: only "24" is left from the fourth character on.
    QTest::newRow("linha curta") << QByteArray("P0124") << "24";
    // Nothing from the fourth character on is a conversion error, not a weight of zero.
    QTest::newRow("sem peso") << QByteArray("P01") << "erro";
    QTest::newRow("letra") << QByteArray("P0102A456") << "erro";
}

void tst_Balanca::arquivoPeso()
{
    QFETCH(QByteArray, linha);
    QFETCH(QString, esperado);
    QString obtido;
    try {
        obtido = QString::number(DecimosArquivoPeso(linha));
    } catch (const rtl::EConvertError &) {
        // Turns the conversion error into text so that rows with and without a weight share one
        // column; an exception of another type would still fail the test.
        obtido = QStringLiteral("erro");
    }
    QCOMPARE(obtido, esperado);
}

// The sockets, the serial port and the processes need an event loop but no windows, so the test
// runs without a display.
QTEST_GUILESS_MAIN(tst_Balanca)
#include "tst_balanca.moc"
