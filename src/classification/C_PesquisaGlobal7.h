#pragma once
// The classification library's pick-a-row dialogs: the weighing library's dialogs on this
// library's connection (query -> provider -> client data set, one data set here).

#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"

class TF_PesquisaGlobal7 : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);
    // The rows the grid shows (the dialog's query).
    db::Query *cdsMain;
};

class TF_PesquisaGlobal7Report : public TF_PesquisaGlobal5Report {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);
    db::Query *cdsMain;
    // Set while a search started by ticking "Ativos" or "Inativos" runs.
    bool vAtualizandoCheck = false;

private:
    void PesquisaPorSituacao();
};

extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;
