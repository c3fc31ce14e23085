// Whether a form's tool bar reads whole: every button at least 70 x 26, as wide as its caption
// needs, and inside the tool-bar panel of its window (not cut by the window's edge or hidden
// under the form's controls).
#pragma once

#include <QFontMetrics>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace barra {

// The buttons of `janela`'s tool bar that do not read whole, one line each; empty: all do.
inline QStringList legendasCortadas(QWidget *janela)
{
    QStringList r;
    const QWidget *painel = janela->findChild<QWidget *>(QStringLiteral("Panel_ToolBar"));
    if (!painel || painel->window() != janela)
        return {QStringLiteral("%1: sem barra de ferramentas").arg(janela->objectName())};
    const QRect area(painel->mapTo(janela, QPoint(0, 0)), painel->size());
    for (QToolButton *b : painel->findChildren<QToolButton *>()) {
        if (!b->isVisibleTo(janela))
            continue;
        QString legenda = b->text();
        legenda.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        const int texto = b->fontMetrics().horizontalAdvance(legenda);
        const QRect g(b->mapTo(janela, QPoint(0, 0)), b->size());
        if (b->width() < 70 || b->height() < 26 || b->width() < b->sizeHint().width() || texto > b->width() ||
            !area.contains(g) || !janela->rect().contains(g))
            r << QStringLiteral("%1 \"%2\": legenda de %3 px, botão %4x%5 em (%6,%7), barra (%8,%9 %10x%11)")
                     .arg(b->objectName(), legenda)
                     .arg(texto)
                     .arg(b->width())
                     .arg(b->height())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(area.x())
                     .arg(area.y())
                     .arg(area.width())
                     .arg(area.height());
    }
    return r;
}

} // namespace barra
