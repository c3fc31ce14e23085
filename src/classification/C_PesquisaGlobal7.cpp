/*
 * Points the two inherited search dialogs at NomeDBXConnection and, in the report dialog, makes a
 * click on either status box run the search again.
 */
#include "C_PesquisaGlobal7.h"
#include "U_Global_Library.h"

#include "platform/db/Query.h"

#include <QCheckBox>

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;
TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent) : TF_PesquisaGlobal5(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    Query->setDatabaseName(NomeDBXConnection);
    cdsMain = Query;
}

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *parent) : TF_PesquisaGlobal5Report(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    Query->setDatabaseName(NomeDBXConnection);
    cdsMain = Query;
    for (QCheckBox *c : {CheckAtivos, CheckInativos}) {
        // Removes the existing connections from this signal to the dialog, so a click runs only
        // the slot connected next.
        disconnect(c, &QCheckBox::clicked, this, nullptr);
        ui::connectGuarded(c, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::PesquisaPorSituacao);
    }
}

void TF_PesquisaGlobal7Report::PesquisaPorSituacao()
{
    vAtualizandoCheck = true;
    // The destructor clears the flag even when B_LocalizaClick throws.
    struct Limpa {
        bool &f;
        ~Limpa() { f = false; }
    } limpa{vAtualizandoCheck};
    B_LocalizaClick();
}
