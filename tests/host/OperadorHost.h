// An operator at a station run by `dravo-host --control`: commands written to its standard
// input, each step taken once the station shows the result of the one before (never on a
// clock, so a busy machine only makes the run slower).
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

namespace operador {

// The labels of the station's window in front, ending in "fim" (cut short when `limite`
// expires or the station ends).
inline QString rotulos(QProcess &p, const QDeadlineTimer &limite)
{
    p.write("labels\n");
    QByteArray resposta;
    while (!resposta.contains("fim\n") && !limite.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        resposta += p.readAllStandardOutput();
    }
    return QString::fromUtf8(resposta);
}

// Asks the station for the labels of its window in front until `texto` is among them.
inline bool rotuloAparece(QProcess &p, const QString &texto, int ms = 120000)
{
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired() && p.state() == QProcess::Running) {
        if (rotulos(p, limite).contains(texto))
            return true;
        QTest::qWait(200);
    }
    return false;
}

// ... until `texto` is no longer among them (its window closed).
inline bool rotuloSome(QProcess &p, const QString &texto, int ms = 120000)
{
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired() && p.state() == QProcess::Running) {
        const QString r = rotulos(p, limite);
        if (r.contains(QStringLiteral("fim\n")) && !r.contains(texto))
            return true;
        QTest::qWait(200);
    }
    return false;
}

// The weighing station has read an empty scale since its gross weight showed something else:
// the next half hung on the hook opens a new weighing. A scale emptied for a fixed time may
// be gone before a busy station reads it again after a save.
inline bool balancaVazia(QProcess &p, int ms = 120000) { return rotuloAparece(p, QStringLiteral("rótulo: Label8=0000.0"), ms); }

// The answer to `focus`: the name of the control that has the focus ("" when none, or when the
// station did not answer in time).
inline QString foco(QProcess &p, int ms = 30000)
{
    p.readAllStandardOutput();
    p.write("focus\n");
    QDeadlineTimer limite(ms);
    QByteArray resposta;
    while (!limite.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        resposta += p.readAllStandardOutput();
        const qsizetype i = resposta.indexOf("foco: ");
        const qsizetype fim = i >= 0 ? resposta.indexOf('\n', i) : -1;
        if (fim >= 0)
            return QString::fromUtf8(resposta.mid(i + 6, fim - i - 6));
    }
    return QString();
}

// The first lot's weighing form is opened from the list and, once it is on screen, the
// weighing; with `noPeso` the operator clicks into the band-1 weight, and again only while the
// focus is elsewhere than the band weights (a click into band 1 once the station has moved on
// to band 2 would be an operator's mistake).
inline void abrePesagem(QProcess &p, bool noPeso)
{
    p.write("click b_detalhe\n");
    QVERIFY(rotuloAparece(p, QStringLiteral("rótulo: PanelCarcaca1=")));
    p.write("click SpeedButton1\n");
    if (!noPeso)
        return;
    p.write("click DBEdit2\n");
    QDeadlineTimer limite(120000);
    QString f;
    while ((f = foco(p)) != QLatin1String("DBEdit2") && f != QLatin1String("DBEdit4") && !limite.hasExpired() &&
           p.state() == QProcess::Running) {
        QTest::qWait(500);
        p.write("click DBEdit2\n");
    }
    QVERIFY2(f == QLatin1String("DBEdit2") || f == QLatin1String("DBEdit4"), qPrintable(f));
}

} // namespace operador
