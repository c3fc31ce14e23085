#include "U_ClassificacaoFinal.h"
#include "U_LogClassificacao.h"

#include <QLabel>
#include <QVBoxLayout>

TF_ClassificacaoFinal *F_ClassificacaoFinal = nullptr;

TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    resize(1024, 700);
    FormCreate();
}

void TF_ClassificacaoFinal::FormCreate()
{
    // Nothing of the station's start-up runs yet: say so instead of showing an empty station.
    m_aviso = new QLabel(QStringLiteral("Classificação Final ainda não disponível nesta versão: "
                                        "o formulário de classificação não foi construído."),
                         Client);
    m_aviso->setObjectName(QStringLiteral("lblNaoConstruido"));
    m_aviso->setAlignment(Qt::AlignCenter);
    m_aviso->setWordWrap(true);
    auto *layout = new QVBoxLayout(Client);
    layout->addWidget(m_aviso);
    qCInfo(lcClassificacao) << "formulário de classificação: início não construído";
}
