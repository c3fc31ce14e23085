#pragma once
// Base of the classification library's ordinary forms: a "Sair" button and the pop-up menu
// whose search items no form of this library serves (hidden at creation).

#include "C_Global_Form7.h"

class QAction;
class QMenu;
class QToolButton;

class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget *parent = nullptr);

    QToolButton *B_Sair;
    QMenu *Main_PopupMenu;
    QAction *Localizar;
    QAction *LimparFiltro;
    QAction *Sair1;

    void FormCreate();
    void Sair1Click();
    void B_SairClick();

    // A tool-bar button placed before B_Sair.
    QToolButton *AdicionaBotao(const QString &nome, const QString &texto, const QString &dica);
};
