#include "C_Global_Form7.h"

#include "platform/db/DataSet.h"
#include "platform/ui/KeyPreview.h"

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : TF_Global_Form5(parent)
{
    Preview = new ui::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPress(e); });
}

bool TCF_Global_Form7::FormKeyPress(QKeyEvent *e)
{
    // Only data grids keep Enter (next column); memos give it up like any other control.
    return ui::enterAsTab(this, e, ui::EnterMode::Filter);
}

void TCF_Global_Form7::SetFlagField(db::DataSet &dataSet, const QStringList &campos, unsigned flags)
{
    for (const QString &nome : campos) {
        db::Field &f = dataSet.fieldByName(nome);
        f.setProviderFlags(flags);
        f.setRequired(false);
    }
}

void TCF_Global_Form7::SetFlagKey(db::DataSet &dataSet, const QStringList &chaves)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        db::Field &f = dataSet.field(i);
        bool chave = false;
        for (const QString &nome : chaves)
            chave = chave || f.fieldName().compare(nome, Qt::CaseInsensitive) == 0;
        if (chave)
            f.setProviderFlags(db::pfInUpdate | db::pfInWhere | db::pfInKey);
        else
            f.setProviderFlags(f.providerFlags() & ~unsigned(db::pfInWhere));
    }
}
