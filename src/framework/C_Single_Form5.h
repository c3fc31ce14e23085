#pragma once
// Base of the library's ordinary forms: sizeable, Enter moves to the next field, Esc closes
// through B_Sair (so a derived form's handler on the button also runs for Esc).

#include "C_Global_Form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace ui {
class FocusRouter;
class KeyPreview;
}

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;
    ui::FocusRouter *Foco;
    ui::KeyPreview *Preview;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void B_SairClick();
    void Sair1Click();
    // Key preview; true: the key is swallowed.
    bool FormKeyPress(QKeyEvent *e);

    // A tool-bar button placed before B_Sair.
    QToolButton *AdicionaBotao(const QString &nome, const QString &texto, const QString &dica);

protected:
    void showEvent(QShowEvent *e) override;
};
