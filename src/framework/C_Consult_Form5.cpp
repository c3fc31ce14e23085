/*
 * Builds the button bar shared by consultation forms on top of the single-record form and gives
 * them focus handling, a print dialog and ordering by column. Only the search button is connected
 * here; the others get no handler in this constructor.
 */
#include "C_Consult_Form5.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FocusRouter.h"

#include <QPrintDialog>
#include <QToolButton>

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent) : TF_Single_Form5(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    B_Localiza = AdicionaBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"));
    b_detalhe = AdicionaBotao(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = AdicionaBotao(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = AdicionaBotao(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"));
    // Hidden by default; a form that has a chart must show it.
    b_grafico->hide();
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_Consult_Form5::B_LocalizaClick);
}

// Created on the first request and reused afterwards; the form is its parent and deletes it.
QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    if (!m_printDialog)
        m_printDialog = new QPrintDialog(this);
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick() { Foco->removeFocus(); }

// Throws when the grid has no dataset or one that is not a db::Query, because only a query can be
// reordered.
void TF_Consult_Form5::CliqueTitulo(ui::DBGrid *grid, int column)
{
    auto *q = qobject_cast<db::Query *>(grid->dataSet());
    if (!q)
        throw db::DbError(QStringLiteral("A grade não está ligada a uma consulta."));
    ui::reorderQuery(*q, grid->fieldName(column), true);
}
