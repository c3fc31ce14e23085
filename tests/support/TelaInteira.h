// Whether a window reads whole on a screen of a given size: the window inside the screen, no
// control beyond its parent's edge, every label, check box, group title and list choice as
// large as its text, every grid's titles and values inside their columns, and the columns of
// the grids named inside their grid (no value behind a scroll bar to the side).
#pragma once

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

namespace tela {

namespace detalhe {

// Inside a composite control (a grid's viewport and headers, a list's parts): checked with it.
inline bool interno(const QWidget *w, const QWidget *janela)
{
    for (const QWidget *p = w->parentWidget(); p && p != janela; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    return false;
}

inline QString nome(const QWidget *w)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
}

inline void grade(const QTableView *g, bool inteira, QStringList &r)
{
    const QAbstractItemModel *m = g->model();
    if (!m)
        return;
    const QHeaderView *h = g->horizontalHeader();
    const int linhaDeGrade = g->showGrid() ? 1 : 0;
    int total = 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        const int largura = g->columnWidth(c);
        total += largura;
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        if (h->isVisible() && h->sectionSizeHint(c) > largura)
            r << QStringLiteral("%1: título \"%2\" pede %3 px, coluna de %4")
                     .arg(nome(g), titulo)
                     .arg(h->sectionSizeHint(c))
                     .arg(largura);
        for (int l = 0; l < qMin(m->rowCount(), 200); ++l) {
            const QModelIndex i = m->index(l, c);
            const int pede = g->sizeHintForIndex(i).width() + linhaDeGrade;
            if (pede > largura)
                r << QStringLiteral("%1: \"%2\" na coluna \"%3\" pede %4 px, coluna de %5")
                         .arg(nome(g), i.data().toString(), titulo)
                         .arg(pede)
                         .arg(largura);
        }
    }
    if (inteira && total > g->viewport()->width())
        r << QStringLiteral("%1: colunas de %2 px numa grade de %3 px").arg(nome(g)).arg(total).arg(g->viewport()->width());
}

// The part of `w`'s text that does not fit, empty when it does.
inline QString textoCortado(const QWidget *w)
{
    auto falta = [](const QSize &pede, const QSize &tem) {
        return pede.width() > tem.width() || pede.height() > tem.height()
                   ? QStringLiteral("pede %1x%2 px, tem %3x%4").arg(pede.width()).arg(pede.height()).arg(tem.width()).arg(tem.height())
                   : QString();
    };
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty())
            return {};
        const int m = l->margin();
        const QRect area = l->contentsRect().adjusted(m, m, -m, -m);
        if (l->wordWrap() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()))
            return falta(QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width())), l->size());
        return falta(l->fontMetrics().size(Qt::TextExpandTabs, l->text()), area.size());
    }
    if (auto *b = qobject_cast<const QCheckBox *>(w))
        return falta(b->sizeHint(), b->size());
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return falta(QSize(g->minimumSizeHint().width(), 0), g->size());
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
        if (c->isEditable() || c->currentText().isEmpty())
            return {};
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.currentText = c->currentText();
        o.frame = c->hasFrame();
        const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        return falta(QSize(c->fontMetrics().horizontalAdvance(c->currentText()) + 2, 0), campo.size());
    }
    return {};
}

} // namespace detalhe

// `janela` resized to `area` with its layouts settled: a text set on a nested control asks
// its parents again, one level per round of posted layout requests.
inline void redimensiona(QWidget *janela, const QSize &area)
{
    janela->resize(area);
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (janela->layout())
            janela->layout()->activate();
    }
}

// What of `janela` does not read whole on a screen of `tela`, one line each; empty: all does.
// `gradesInteiras`: the grids whose every column shows without scrolling.
inline QStringList textosCortados(QWidget *janela, const QSize &tela, const QStringList &gradesInteiras = {})
{
    QStringList r;
    if (janela->width() > tela.width() || janela->height() > tela.height())
        r << QStringLiteral("%1: janela de %2x%3 numa tela de %4x%5")
                 .arg(detalhe::nome(janela))
                 .arg(janela->width())
                 .arg(janela->height())
                 .arg(tela.width())
                 .arg(tela.height());
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        if (w->window() != janela || !w->isVisibleTo(janela) || detalhe::interno(w, janela))
            continue;
        const QWidget *pai = w->parentWidget();
        if (!pai->rect().contains(w->geometry()))
            r << QStringLiteral("%1: em (%2,%3 %4x%5), fora de %6 (%7x%8)")
                     .arg(detalhe::nome(w))
                     .arg(w->x())
                     .arg(w->y())
                     .arg(w->width())
                     .arg(w->height())
                     .arg(detalhe::nome(pai))
                     .arg(pai->width())
                     .arg(pai->height());
        const QString cortado = detalhe::textoCortado(w);
        if (!cortado.isEmpty()) {
            QString texto;
            if (auto *l = qobject_cast<QLabel *>(w))
                texto = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                texto = b->text();
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                texto = g->title();
            else if (auto *c = qobject_cast<QComboBox *>(w))
                texto = c->currentText();
            r << QStringLiteral("%1 \"%2\": %3").arg(detalhe::nome(w), texto.replace(QLatin1Char('\n'), QLatin1Char('|')), cortado);
        }
        if (auto *g = qobject_cast<QTableView *>(w))
            detalhe::grade(g, gradesInteiras.contains(g->objectName()), r);
    }
    return r;
}

} // namespace tela
