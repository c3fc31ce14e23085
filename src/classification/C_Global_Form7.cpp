/*
 * Gives forms one key handler and writes a data set's current record back with an UPDATE built
 * from its field flags. A caller marks fields with SetFlagField or SetFlagKey; AplicaAlteracoes
 * then reads the in-update marks, compares old and new values, and sends only the differences on
 * NomeDBXConnection.
 */
#include "C_Global_Form7.h"

#include "U_Global_Library.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/KeyPreview.h"

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : TF_Global_Form5(parent)
{
    // Calls the virtual FormKeyPress, so a derived form's override receives the keys.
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
        // Non-key fields lose only pfInWhere and keep their other flags, so what was marked
        // in-update is still written.
        if (chave)
            f.setProviderFlags(db::pfInUpdate | db::pfInWhere | db::pfInKey);
        else
            f.setProviderFlags(f.providerFlags() & ~unsigned(db::pfInWhere));
    }
}

void TCF_Global_Form7::AplicaAlteracoes(db::DataSet &dataSet, const QString &tabela, const QString &chave)
{
    QStringList atribuicoes;
    QList<db::Field *> campos;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        db::Field &f = dataSet.field(i);
        if (!(f.providerFlags() & db::pfInUpdate) || f.fieldName().compare(chave, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant antes = f.oldValue(), depois = f.value();
        // Null equals only null. Values of different variant types still count as equal when their
        // text for the field's data type is the same.
        const bool igual = antes.isNull() == depois.isNull() &&
                           (antes.isNull() || (antes == depois && antes.typeId() == depois.typeId()) ||
                            db::Field::variantToString(antes, f.dataType()) == db::Field::variantToString(depois, f.dataType()));
        if (igual)
            continue;
        atribuicoes << f.fieldName() + QStringLiteral(" = :") + f.fieldName();
        campos << &f;
    }
    // With nothing changed no statement is sent, so the row's existence is not checked either.
    if (atribuicoes.isEmpty())
        return;
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + atribuicoes.join(QStringLiteral(", ")) +
             QStringLiteral(" WHERE ") + chave + QStringLiteral(" = :OLD_") + chave);
    for (db::Field *f : campos)
        q.paramByName(f->fieldName()).setValue(f->value());
    // The old key value finds the row even if the key was edited in memory; the loop above leaves
    // the key out of SET.
    q.paramByName(QStringLiteral("OLD_") + chave).setValue(dataSet.fieldByName(chave).oldValue());
    q.execSQL();
    if (q.rowsAffected() == 0)
        throw db::DbError(QStringLiteral("Registro não encontrado ou alterado por outro usuário: ") + tabela);
}
