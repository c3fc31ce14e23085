/*
 * Builds a modal question that shows the expected carcass beside the one on the scale and returns
 * the operator's choice in pesarForaDeSequencia. The caller fills the two carcass texts before
 * showing the dialog, because showEvent copies them into the boxes. AtualizaProsseguir ties the
 * proceed button to the tick, so the dialog cannot be accepted through that button without it.
 */
#include "U_ConfirmaCarcacaForaSequencia.h"

#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *caixa(QWidget *pai, const char *nome, const QColor &fundo)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(180, 90);
    l->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-size: 36pt; font-weight: bold")
                         .arg(fundo.name()));
    return l;
}

} // namespace

TF_ConfirmaCarcacaForaSequencia::TF_ConfirmaCarcacaForaSequencia(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_ConfirmaCarcacaForaSequencia"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QDialog { background-color: white; }"));
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Carcaça fora de Sequência!"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    titulo->setStyleSheet(QStringLiteral("color: red; font-size: 24pt; font-weight: bold"));
    titulo->setAlignment(Qt::AlignCenter);
    raiz->addWidget(titulo);
    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Carcaça esperada"), this), 0, 0, Qt::AlignCenter);
    grade->addWidget(new QLabel(QStringLiteral("Carcaça na balança"), this), 0, 1, Qt::AlignCenter);
    lblCarcacaEsperada = caixa(this, "lblCarcacaEsperada", QColor(82, 208, 23));
    lblCarcacaNaBalanca = caixa(this, "lblCarcacaNaBalanca", QColor(255, 128, 128));
    grade->addWidget(lblCarcacaEsperada, 1, 0);
    grade->addWidget(lblCarcacaNaBalanca, 1, 1);
    raiz->addLayout(grade);
    chkCiente = new QCheckBox(QStringLiteral("Estou Ciente que a sequência apresentada está correta."), this);
    chkCiente->setObjectName(QStringLiteral("chkCiente"));
    raiz->addWidget(chkCiente);
    auto *botoes = new QHBoxLayout;
    btnCorrigir = new QPushButton(QStringLiteral("Corrigir"), this);
    btnCorrigir->setObjectName(QStringLiteral("btnCorrigir"));
    btnProsseguir = new QPushButton(QStringLiteral("Prosseguir"), this);
    btnProsseguir->setObjectName(QStringLiteral("btnProsseguir"));
    // Matches the checkbox, which starts unticked; from here on AtualizaProsseguir alone changes
    // this state.
    btnProsseguir->setEnabled(false);
    botoes->addWidget(btnCorrigir);
    botoes->addWidget(btnProsseguir);
    raiz->addLayout(botoes);
    ui::connectGuarded(chkCiente, &QCheckBox::toggled, this, [this] { AtualizaProsseguir(); });
    ui::connectGuarded(btnCorrigir, &QPushButton::clicked, this, [this] {
        // The flag is set before reject() because that call ends the modal loop, after which the
        // caller may read it.
        pesarForaDeSequencia = false;
        reject();
    });
    ui::connectGuarded(btnProsseguir, &QPushButton::clicked, this, [this] {
        pesarForaDeSequencia = true;
        accept();
    });
}

void TF_ConfirmaCarcacaForaSequencia::showEvent(QShowEvent *e)
{
    // The texts are public fields filled after construction, so they can reach the labels only
    // now. A text changed while the dialog is visible stays unseen until the next show event.
    lblCarcacaEsperada->setText(carcacaEsperada);
    lblCarcacaNaBalanca->setText(carcacaNaBalanca);
    // Recomputed from the checkbox on each show, so the button agrees with the tick whatever state
    // the dialog was left in.
    AtualizaProsseguir();
    QDialog::showEvent(e);
}

void TF_ConfirmaCarcacaForaSequencia::mousePressEvent(QMouseEvent *e)
{
    AtualizaProsseguir();
    QDialog::mousePressEvent(e);
}

void TF_ConfirmaCarcacaForaSequencia::AtualizaProsseguir() { btnProsseguir->setEnabled(chkCiente->isChecked()); }
