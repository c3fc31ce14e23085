#pragma once
// The station window the host opens: the slaughter-lot list.

#include <QDialog>

class TF_PesagemAbate : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesagemAbate(QWidget *parent = nullptr);
    ~TF_PesagemAbate() override;
};
