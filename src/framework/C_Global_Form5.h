#pragma once
// The root of the weighing library's forms: a white tool bar across the top, the area below
// it for the form's own controls.

#include "platform/ui/Guard.h"

#include <QDialog>

class QFrame;
class QToolButton;
class QVBoxLayout;
class TLinhasBotoes;

// The white tool-bar panel shared by the base forms (also the record editor's).
struct TBarraFerramentas5 {
    QFrame *Panel_ToolBar = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    TLinhasBotoes *botoes = nullptr;

    // Builds the panel as the first row of `layout`, owned by `form`.
    void Monta(QWidget *form, QVBoxLayout *layout);
    // A tool button (at least 70 x 26, as wide as its caption) placed before `antes` (at the end when null).
    QToolButton *AdicionaBotao(const QString &nome, const QString &texto, const QString &dica,
                               QToolButton *antes = nullptr);
    void AdicionaSeparador(QToolButton *antes = nullptr);
};

// A form whose set-up (its show handler) failed and said why: closed, never left half-built.
void FechaMalMontado(QDialog *form);

class TF_Global_Form5 : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    QFrame *Panel_ToolBar;
    QFrame *Bevel_Panel;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    // Where derived forms put their controls.
    QWidget *Client;

    QToolButton *AdicionaBotao(const QString &nome, const QString &texto, const QString &dica,
                               QToolButton *antes = nullptr);

protected:
    void showEvent(QShowEvent *e) override;
    TBarraFerramentas5 m_barra;
    QVBoxLayout *m_layout;

private:
    bool m_centralizado = false;
};
