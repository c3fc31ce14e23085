#pragma once
// Runs that build the day's demo data and read it back by today's date (badges carry it, the
// lists ask for TRUNC(SYSDATE)) cannot cross midnight: the records would belong to yesterday.
// Close to midnight such a run waits for the new day first.

#include <QDateTime>
#include <QTest>

inline void esperaForaDaVirada(int duracaoMaximaSeg)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const qint64 ate = agora.secsTo(agora.date().addDays(1).startOfDay());
    if (ate > duracaoMaximaSeg)
        return;
    qInfo("a virada do dia está a %lld s: o teste espera por ela", static_cast<long long>(ate));
    QTest::qSleep(int(ate * 1000) + 2000);
}
