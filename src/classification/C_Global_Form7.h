#pragma once
// The root of the classification library's forms: the weighing forms' white tool bar, key
// preview with Enter moving to the next control (memos included), and the helpers that tell
// a provider which fields it writes and which identify the row.

#include "framework/C_Global_Form5.h"

#include <QStringList>

class QKeyEvent;
namespace db {
class DataSet;
}
namespace ui {
class KeyPreview;
}

class TCF_Global_Form7 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);

    ui::KeyPreview *Preview;

    // Key preview; true: the key is swallowed.
    virtual bool FormKeyPress(QKeyEvent *e);

    // The named fields get exactly `flags` and are no longer required.
    static void SetFlagField(db::DataSet &dataSet, const QStringList &campos, unsigned flags);
    // The named fields are written, compared and key; every other field leaves the WHERE clause.
    static void SetFlagKey(db::DataSet &dataSet, const QStringList &chaves);
    // The provider's write of the current record: UPDATE `tabela` SET every changed field
    // marked in-update, WHERE the key fields equal their old values. A row not found is an error.
    static void AplicaAlteracoes(db::DataSet &dataSet, const QString &tabela, const QString &chave);
};
