#include "U_PesagemAbate.h"

#include <QLabel>
#include <QVBoxLayout>

TF_PesagemAbate::TF_PesagemAbate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesagemAbate"));
    setWindowTitle(QStringLiteral("Pesagem da Carcaça"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pesagem da Carcaça"), this));
}

TF_PesagemAbate::~TF_PesagemAbate() = default;
