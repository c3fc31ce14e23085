// An operator at a station run by `dravo-host --control`: commands written to its standard
// input, each step taken once the station shows the result of the one before (never on a
// clock, so a busy machine only makes the run slower).
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

namespace operador {

// Asks the station for the labels of its window in front until `texto` is among them.
inline bool rotuloAparece(QProcess &p, const QString &texto, int ms = 120000)
{
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired() && p.state() == QProcess::Running) {
        p.write("labels\n");
        QByteArray resposta;
        while (!resposta.contains("fim\n") && !limite.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            resposta += p.readAllStandardOutput();
        }
        if (QString::fromUtf8(resposta).contains(texto))
            return true;
        QTest::qWait(200);
    }
    return false;
}

// The first lot's weighing form is opened from the list and, once it is on screen, the
// weighing; with `noPeso` the operator clicks into the band-1 weight until it has the focus
// (the scale weighs from then on).
inline void abrePesagem(QProcess &p, bool noPeso)
{
    p.write("click b_detalhe\n");
    QVERIFY(rotuloAparece(p, QStringLiteral("rótulo: PanelCarcaca1=")));
    p.write("click SpeedButton1\n");
    if (!noPeso)
        return;
    QByteArray foco;
    QTRY_VERIFY_WITH_TIMEOUT((p.write("click DBEdit2\nfocus\n"), p.waitForReadyRead(500), foco += p.readAllStandardOutput(),
                              foco.contains("foco: DBEdit2\n")),
                             120000);
}

} // namespace operador
