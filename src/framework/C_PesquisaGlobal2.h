#pragma once
// The older pick-a-row dialog: as TF_PesquisaGlobal5 without an order field, searching with
// "&Pesquisar", and never choosing a single remaining row by itself.

#include "C_PesquisaGlobal5.h"

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    QToolButton *B_Pesquisa;

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
