// A scale played by the test on a pty (or to a socket), in the demo scale's frame, and an
// operator who reads each box on screen for a while before answering it.
#pragma once

#include "platform/io/PtyPair.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

// The demo scale's frame: start 2, stability 'E' (stable) or 'I' at 2, six digits with one
// implied decimal at 4, stop 3.
inline QByteArray quadro(double kg, bool estavel = true)
{
    QByteArray q(24, ' ');
    q[0] = estavel ? 'E' : 'I';
    q.replace(2, 6, QByteArray::number(qRound64(kg * 10)).rightJustified(6, '0'));
    return '\x02' + q + '\x03';
}

// A scale that sends `peso` every 20 ms while `ligada`, on a pty or to a socket. With
// `soNaMudanca` it sends a frame only when the weight changes, as some indicators do.
class Balanca : public QObject {
public:
    PtyPair pty;
    QTcpSocket *socket = nullptr;
    double peso = 0;
    bool ligada = true;
    bool truTest = false; // its answer ("[150.0]") in place of the demo frame
    bool soNaMudanca = false;
    int enviados = 0;
    Balanca()
    {
        pty.setNonBlocking();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!ligada || (soNaMudanca && enviados > 0 && peso == m_enviado))
                return;
            const QByteArray q = truTest ? '[' + QByteArray::number(peso, 'f', 1) + ']' : quadro(peso);
            if (socket)
                socket->write(q);
            else
                pty.write(q);
            m_enviado = peso;
            m_historico << peso;
            ++enviados;
        });
        m_timer.start(20);
    }
    // Waits until `n` more frames are sent.
    void aguarda(int n)
    {
        const int alvo = enviados + n;
        QTRY_VERIFY_WITH_TIMEOUT(enviados >= alvo, 30000);
    }
    // Sets the weight and waits until the scale has sent it.
    void pesa(double kg)
    {
        const qsizetype de = m_historico.size();
        peso = kg;
        QTRY_VERIFY_WITH_TIMEOUT(m_historico.indexOf(kg, de) >= 0, 30000);
    }

private:
    QTimer m_timer;
    double m_enviado = -1;
    QList<double> m_historico; // the weight of each frame sent
};

// An operator at the station: each box that shows is read for `leituraMs` and then answered
// with its default button, as a person does; `caixas` keeps their texts. Real windows: no
// answerer may be installed meanwhile.
class OperadorLento : public QObject {
public:
    explicit OperadorLento(int leituraMs) : m_leituraMs(leituraMs)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { olha(); });
        m_timer.start(100);
    }
    QStringList caixas;

private:
    void olha()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (w != m_vista) {
            m_vista = w;
            m_desde.start();
            auto *mb = qobject_cast<QMessageBox *>(w);
            QString texto = mb ? mb->text() : w->windowTitle();
            for (const QPlainTextEdit *t : w->findChildren<QPlainTextEdit *>())
                texto += u'\n' + t->toPlainText();
            caixas << texto;
            return;
        }
        if (m_desde.elapsed() < m_leituraMs)
            return;
        m_vista = nullptr;
        if (auto *mb = qobject_cast<QMessageBox *>(w)) {
            QAbstractButton *b = mb->defaultButton() ? mb->defaultButton() : mb->buttons().value(0);
            if (b) {
                b->click();
                return;
            }
        }
        // A form of its own (the error form): its OK.
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->accept();
    }
    int m_leituraMs;
    QTimer m_timer;
    QPointer<QWidget> m_vista;
    QElapsedTimer m_desde;
};
