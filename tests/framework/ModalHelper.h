#pragma once
// Acts on the next modal window of the test from inside its event loop, so no test waits on
// a modal form. A window the action leaves open is closed (the test then sees a cancel).
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void quandoModal(std::function<void(QWidget *)> acao, int tentativas = 200)
{
    QTimer::singleShot(5, qApp, [acao = std::move(acao), tentativas]() mutable {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            if (tentativas > 0)
                quandoModal(std::move(acao), tentativas - 1);
            return;
        }
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w);
        QPointer<QWidget> janela(w);
        acao(w);
        QTimer::singleShot(50, qApp, [janela] {
            if (janela && janela->isVisible())
                if (auto *d = qobject_cast<QDialog *>(janela.data()))
                    d->reject();
        });
    });
}
