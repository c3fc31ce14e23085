/*
 * Adapts the newer search dialog to older callers by switching off some of its behaviour and
 * changing the operator list; searching and choosing stay in the base class.
 */
#include "C_PesquisaGlobal2.h"

#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QToolButton>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent) : TF_PesquisaGlobal5(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    m_escolhaAutomatica = false;
    m_trataRowid = false;
    m_focaPalavra = true;
    // Both names point to one button, so the base's click handling still applies.
    B_Pesquisa = B_Localiza;
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    // DefaultOperator is a position in this list: 1 means "Contendo" here but "Iniciado" in the
    // base. The wording must match what Predicado compares.
    ComboBox2->clear();
    ComboBox2->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    // The empty order field makes the base leave out its ORDER BY line.
    return TF_PesquisaGlobal5::Open(SQL, ResultField, DefaultField, DefaultOperator, Style, QString());
}
