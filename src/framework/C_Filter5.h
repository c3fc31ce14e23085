#pragma once
// Base of the small filter dialogs: OK and Cancela, Enter moves to the next field.

#include "platform/ui/Guard.h"

#include <QDialog>

class QKeyEvent;
class QToolButton;
class QVBoxLayout;

namespace ui {
class FocusRouter;
class KeyPreview;
}

class TFilter5 : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TFilter5(QWidget *parent = nullptr);

    QWidget *ToolBar1;
    QToolButton *SpeedButton2; // &OK
    QToolButton *SpeedButton1; // &Cancela
    QWidget *Client;
    ui::FocusRouter *Foco;
    ui::KeyPreview *Preview;

    void SpeedButton2Click();
    void SpeedButton1Click();
    bool FormKeyPress(QKeyEvent *e);
};
