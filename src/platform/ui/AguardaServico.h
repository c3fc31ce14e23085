// While a call to an outside service runs (it holds the form up to its time-outs) the operator
// sees which service the station is waiting on: a line shown for the life of this object.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

namespace ui {

class AguardaServico {
public:
    AguardaServico(QLabel *painel, const QString &texto) : m_painel(painel)
    {
        m_painel->setText(texto);
        m_painel->setVisible(true);
        m_painel->repaint();
    }
    ~AguardaServico()
    {
        if (m_painel)
            m_painel->setVisible(false);
    }
    AguardaServico(const AguardaServico &) = delete;
    AguardaServico &operator=(const AguardaServico &) = delete;

private:
    QPointer<QLabel> m_painel;
};

} // namespace ui
