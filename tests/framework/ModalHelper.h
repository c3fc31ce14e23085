#pragma once
// Acts on the next modal window of the test from inside its event loop, so no test waits on
// a modal form. A window the action leaves open is closed (the test then sees a cancel).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace modalhelper {
// Notes that a window was hidden, so a close meant for one showing never hits the next one.
class Escondida : public QObject {
public:
    using QObject::QObject;
    bool escondida = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            escondida = true;
        return false;
    }
};

inline QByteArray testeAtual()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
}

inline void aguardar(std::function<void(QWidget *)> acao, QDeadlineTimer prazo, QByteArray teste)
{
    QTimer::singleShot(5, qApp, [acao = std::move(acao), prazo, teste]() mutable {
        // An action left over from a finished test function must not touch the next one's windows.
        if (teste != testeAtual())
            return;
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            if (!prazo.hasExpired())
                aguardar(std::move(acao), prazo, std::move(teste));
            else
                qWarning("quandoModal: nenhuma janela modal em %s", teste.constData());
            return;
        }
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w);
        QPointer<QWidget> janela(w);
        QPointer<Escondida> vigia(new Escondida(w));
        w->installEventFilter(vigia);
        acao(w);
        QTimer::singleShot(50, qApp, [janela, vigia] {
            const bool mesmaExibicao = vigia && !vigia->escondida;
            if (vigia)
                vigia->deleteLater();
            if (mesmaExibicao && janela && janela->isVisible())
                if (auto *d = qobject_cast<QDialog *>(janela.data()))
                    d->reject();
        });
    });
}
} // namespace modalhelper

// Waits for the modal window up to 20 s: a loaded CI machine can be slow to show it.
inline void quandoModal(std::function<void(QWidget *)> acao, int prazoMs = 20000)
{
    modalhelper::aguardar(std::move(acao), QDeadlineTimer(prazoMs), modalhelper::testeAtual());
}
