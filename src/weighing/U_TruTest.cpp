/*
 * Drives the weight requests from a repeating timer: construction starts it, each timeout writes
 * one request, and Terminate, also run by the destructor, stops it.
 */
#include "U_TruTest.h"

#include "platform/io/SerialPort.h"

#include <QTimer>

TTruTest::TTruTest(io::SerialPort *comPort, int tempoMilissegundos, QObject *parent)
    : QObject(parent), FPortaComunicacao(comPort), m_timer(new QTimer(this))
{
    m_timer->setInterval(qMax(IntervaloMinimoMs, tempoMilissegundos));
    connect(m_timer, &QTimer::timeout, this, &TTruTest::SolicitarPeso);
    m_timer->start();
}

TTruTest::~TTruTest() { Terminate(); }

int TTruTest::intervaloMs() const { return m_timer->interval(); }

void TTruTest::SolicitarPeso()
{
    // The QPointer becomes null when the port object is destroyed.
    if (FPortaComunicacao && FPortaComunicacao->isOpen())
        FPortaComunicacao->write(QByteArrayLiteral("{RW}"));
}

void TTruTest::Terminate()
{
    m_timer->stop();
    m_terminado = true;
}
