/*
 * Lets the user pick a row from a query whose SQL the caller has set. Open runs the query, shows
 * the dialog modally and, when it is accepted, copies the current row into Results before closing
 * the query. Meanwhile a search rebinds the WordSearch parameter and reopens the query, and a
 * click on a column title rewrites the order by at the end of the SQL. The sort direction is
 * remembered in that SQL text, not in a member.
 */
#include "C_PesquisaGlobal.h"
#include "framework/U_DataModule_Library.h"
#include "C_Global_Form5.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

// Null until the program creates the dialog and stores it here; the constructor does not.
TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TBarraFerramentas5 barra;
    barra.Monta(this, layout);
    B_OK = barra.AdicionaBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = barra.AdicionaBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Localiza = barra.AdicionaBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    auto *linha = new QHBoxLayout;
    Edit_Pesquisa = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("Conteúdo"), QStringLiteral("Iniciado por"), QStringLiteral("Terminado por")});
    linha->addWidget(Edit_Pesquisa, 1);
    linha->addWidget(ComboBox1);
    layout->addLayout(linha);
    Query = new db::Query(NomeDataBase, this);
    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(Query);
    layout->addWidget(DBGrid1, 1);
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_LocalizaClick);
    ui::connectGuarded(Edit_Pesquisa, &QLineEdit::returnPressed, this, &TF_PesquisaGlobal::B_LocalizaClick);
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { done(QDialog::Accepted); });
    ui::connectGuarded(DBGrid1, &ui::DBGrid::titleClick, this, &TF_PesquisaGlobal::DBGrid1TitleClick);
}

void TF_PesquisaGlobal::B_LocalizaClick()
{
    ui::HourGlass ampulheta;
    // The word is put in capitals, so the caller's SQL must compare it with upper-case text. "
    // silva " with "Iniciado por" becomes "SILVA%".
    const QString palavra = Edit_Pesquisa->text().trimmed().toUpper();
    QString valor;
    if (ComboBox1->currentText() == QLatin1String("Conteúdo"))
        valor = QLatin1Char('%') + palavra + QLatin1Char('%');
    else if (ComboBox1->currentText() == QLatin1String("Iniciado por"))
        valor = palavra + QLatin1Char('%');
    else
        valor = QLatin1Char('%') + palavra;
    // The query is closed first, so open() runs it again with the new parameter value.
    Query->close();
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(valor);
    Query->open();
}

QVariant TF_PesquisaGlobal::Open()
{
    // Cleared up front, so a cancelled dialog leaves no row from an earlier call in Results.
    Results.clear();
    // A parameter the caller did not bind gets "%", which under LIKE matches text of any length; a
    // value already bound is kept for the first listing.
    if (WordSearch && Query->findParam(QStringLiteral("WordSearch")) &&
        !Query->paramByName(QStringLiteral("WordSearch")).bound())
        Query->paramByName(QStringLiteral("WordSearch")).setAsString(QStringLiteral("%"));
    Query->open();
    Edit_Pesquisa->setVisible(WordSearch);
    ComboBox1->setVisible(WordSearch);
    B_Localiza->setVisible(WordSearch);
    QVariant resultado;
    // Accepting an empty list counts as no choice: the result stays null and Results stays empty.
    // The values are copied here because the query is closed below.
    if (exec() == QDialog::Accepted && !Query->isEmpty()) {
        for (int i = 0; i < Query->fieldCount(); ++i)
            Results << Query->field(i).value();
        // ResultField counts from 1, so 1 reads index 0; value() gives a null QVariant when the
        // number is out of range.
        resultado = Results.value(ResultField - 1);
    }
    Query->close();
    return resultado;
}

QVariant TF_PesquisaGlobal::GetResults(int i) const { return Results.value(i - 1); }

void TF_PesquisaGlobal::DBGrid1TitleClick(int column)
{
    ui::HourGlass ampulheta;
    // Kept to put the old listing back if the new order fails.
    const QStringList anterior = Query->sql();
    QString texto = Query->sqlText();
    const QString campo = DBGrid1->fieldName(column);
    // The clicked column toggles between ascending and descending; another column starts ascending.
    static const QRegularExpression ordem(QStringLiteral("\\border\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    bool descendente = false;
    // The last order by is cut off only when no where follows it; a later where means that it
    // belongs to an inner select and must stay.
    const qsizetype i = texto.lastIndexOf(ordem);
    if (i >= 0 && texto.indexOf(QRegularExpression(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption), i) < 0) {
        const QString atual = texto.mid(i);
        descendente = atual.contains(ui::quotedIdentifier(campo)) && atual.contains(QLatin1String("/* ORDER ASC */"));
        texto.truncate(i);
    }
    texto += QStringLiteral(" order by ") + ui::quotedIdentifier(campo) +
             (descendente ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
    // A column that cannot be sorted makes open() throw; the user is told and the previous SQL is
    // run again.
    try {
        Query->setSql(texto);
        Query->open();
    } catch (const std::exception &) {
        ui::Dialogs::showMessage(QStringLiteral("Erro no filtro!"));
        Query->setSql(anterior);
        Query->open();
    }
}
