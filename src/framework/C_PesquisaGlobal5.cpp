/*
 * Wraps any SELECT in an outer query, lists it in a grid and returns one column of the row the
 * user accepts. Open writes two marker lines after the wrapped SQL; a search replaces what lies
 * between them with a WHERE on the chosen column, so filters never pile up and the order after the
 * second marker survives. The searched value travels as a parameter, while column and operator
 * become part of the text. Tag carries the chosen style from Open to showEvent, and AposAbrir
 * follows each opening to hide ROWID.
 */
#include "C_PesquisaGlobal5.h"
#include "framework/U_DataModule_Library.h"
#include "C_Global_Form5.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

// One name for both uses: Predicado writes it into the SQL after a colon, and B_LocalizaClick
// binds the value under it.
const QString ParametroPesquisa = QStringLiteral("PESQUISA_VALOR");

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TBarraFerramentas5 barra;
    barra.Monta(this, layout);
    B_OK = barra.AdicionaBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = barra.AdicionaBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Localiza = barra.AdicionaBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    // Word_SearchChange enables the button once there is a word to search for.
    B_Localiza->setEnabled(false);
    B_Tabela = barra.AdicionaBotao(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString());
    B_Tabela->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *painel = new QGridLayout(Panel1);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    // The three radios share Panel1 as parent, which makes them exclusive, so one is always
    // checked. Starting with this one makes searches ignore case.
    RadioMaiuscula->setChecked(true);
    painel->addWidget(new QLabel(QStringLiteral("Pesquisar:"), Panel1), 0, 0);
    painel->addWidget(Word_Search, 0, 1, 1, 3);
    painel->addWidget(ComboBox1, 1, 1);
    painel->addWidget(ComboBox2, 1, 2);
    auto *radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    painel->addLayout(radios, 1, 3);
    painel->setColumnStretch(1, 1);
    layout->addWidget(Panel1);

    Query = new db::Query(NomeDataBase, this);
    Query->setObjectName(QStringLiteral("Query"));
    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(Query);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Shortcuts of actions that sit only in a closed popup menu do not fire, so these two are also
    // added to the dialog itself.
    for (QAction *a : {Pesquisar1, Cancela1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // Enter chooses the row in the grid and in the search options (column, operator, match);
    // in the search word it searches.
    OK1->setShortcutContext(Qt::WidgetShortcut);
    for (QWidget *w : std::initializer_list<QWidget *>{DBGrid1, ComboBox1, ComboBox2, RadioMaiuscula, RadioMinuscula,
                                                       RadioIdentico})
        w->addAction(OK1);
    PopupMenu2 = new QMenu(this);
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    // Replaces the line edit's own context menu with PopupMenu2.
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position relative to its viewport, so it is mapped from there and
    // not from the grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_OKClick);
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_CancelaClick);
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_LocalizaClick);
    ui::connectGuarded(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal5::B_LocalizaClick);
    // Goes through the button, so Enter and double-click also run anything else connected to B_OK.
    ui::connectGuarded(OK1, &QAction::triggered, this, [this] { B_OK->click(); });
    ui::connectGuarded(Cancela1, &QAction::triggered, this, [this] { B_Cancela->click(); });
    ui::connectGuarded(Localizar1, &QAction::triggered, this, &TF_PesquisaGlobal5::Localizar1Click);
    ui::connectGuarded(Word_Search, &QLineEdit::returnPressed, this, &TF_PesquisaGlobal5::Localizar1Click);
    ui::connectGuarded(Word_Search, &QLineEdit::textChanged, this, &TF_PesquisaGlobal5::Word_SearchChange);
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OK->click(); });
    ui::connectGuarded(DBGrid1, &ui::DBGrid::titleClick, this, &TF_PesquisaGlobal5::DBGrid1TitleClick);
}

void TF_PesquisaGlobal5::AposAbrir()
{
    if (m_trataRowid)
        DBGrid1->hideField(QStringLiteral("ROWID"));
}

// The field and operator numbers count from 1. SQL becomes a subquery, so it must be a single
// SELECT without a closing semicolon. The result is null when the user cancels or no row is left.
QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    Query->close();
    QStringList linhas{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), ui::TagWhere, ui::TagOrderBy};
    // Placed after TagOrderBy, outside the stretch a search erases. " NOME " becomes ORDER BY
    // "NOME".
    if (!OrderField.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + QLatin1Char('"') + OrderField.trimmed() + QLatin1Char('"');
    Query->setSql(linhas);
    Query->open();
    AposAbrir();
    if (Style == pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        // Selected before ROWID is removed, because DefaultField counts the query's columns with
        // ROWID among them. With ROWID, CODIGO, NOME and DefaultField 3, index 2 is NOME; once
        // ROWID goes, the combo box keeps NOME selected at index 1.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        // Starting at -1 skips the loop when ROWID gets no special treatment.
        for (int i = m_trataRowid ? ComboBox1->count() - 1 : -1; i >= 0; --i) {
            if (ComboBox1->itemText(i).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
                ComboBox1->removeItem(i);
                break;
            }
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }
    QVariant resultado;
    // The value is read before the query is closed. ResultField counts a hidden ROWID too, since
    // hiding affects only the grid.
    if (exec() == QDialog::Accepted && Query->active() && !Query->isEmpty())
        resultado = Query->field(ResultField - 1).value();
    Query->close();
    return resultado;
}

void TF_PesquisaGlobal5::showEvent(QShowEvent *e)
{
    ui::Guarded<QDialog>::showEvent(e);
    // The search word gets the focus with its text selected, so typing replaces the previous
    // search; without a search panel the grid takes it, ready for the arrow keys.
    if (Tag == 1 || m_focaPalavra) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

// Returns the right-hand side of the comparison and hands back the value to bind in
// valorParametro. "Iniciado" with " silva " gives LIKE :PESQUISA_VALOR and "silva%"; ">=" with
// "10" gives >= :PESQUISA_VALOR and "10". Other operator texts go into the SQL as they are, so
// they must be valid SQL operators.
QString TF_PesquisaGlobal5::Predicado(const QString &Operador, const QString &Valor, QString &valorParametro)
{
    const QString v = Valor.trimmed();
    const QString parametro = QLatin1Char(':') + ParametroPesquisa;
    if (Operador == QLatin1String("Contendo")) {
        valorParametro = QLatin1Char('%') + v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + parametro;
    }
    if (Operador == QLatin1String("Iniciado")) {
        valorParametro = v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + parametro;
    }
    if (Operador == QLatin1String("Finalizado")) {
        valorParametro = QLatin1Char('%') + v;
        return QStringLiteral("LIKE ") + parametro;
    }
    valorParametro = v;
    return Operador + QLatin1Char(' ') + parametro;
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    {
        // The inner block destroys ampulheta before the code below may close the dialog.
        ui::HourGlass ampulheta;
        QStringList linhas = Query->sql();
        const qsizetype iWhere = ui::lastLineWith(linhas, ui::TagWhere);
        const qsizetype iOrder = ui::lastLineWith(linhas, ui::TagOrderBy);
        if (iWhere >= 0 && iOrder > iWhere)
            linhas.erase(linhas.begin() + iWhere, linhas.begin() + iOrder);
        const QString coluna = ui::quotedIdentifier(ComboBox1->currentText());
        QString expressao, valor = Word_Search->text();
        // Column and word are folded the same way, or they would not match: "Silva" is searched as
        // "SILVA" against Upper(column). The last choice compares both as they stand.
        if (RadioMaiuscula->isChecked()) {
            valor = valor.toUpper();
            expressao = QStringLiteral("Upper(") + coluna + QLatin1Char(')');
        } else if (RadioMinuscula->isChecked()) {
            valor = valor.toLower();
            expressao = QStringLiteral("Lower(") + coluna + QLatin1Char(')');
        } else {
            expressao = coluna;
        }
        QString valorParametro;
        const QString predicado = Predicado(ComboBox2->currentText(), valor, valorParametro);
        const qsizetype em = iWhere >= 0 ? iWhere : linhas.size();
        linhas.insert(em, ui::TagWhere);
        linhas.insert(em + 1, QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + predicado);
        Query->setSql(linhas);
        // Bound after setSql, because the parameter exists only once the new text names it.
        Query->paramByName(ParametroPesquisa).setAsString(valorParametro);
        Query->open();
        AposAbrir();
    }
    // A single match is accepted at once where the form allows it, which closes the dialog; with
    // several, the cursor goes to the first row.
    if (Query->recordCount() == 1 && m_escolhaAutomatica)
        B_OK->click();
    else if (Query->recordCount() > 1)
        Query->first();
}

void TF_PesquisaGlobal5::Localizar1Click()
{
    B_LocalizaClick();
    // The search may just have accepted a single row and hidden the dialog; focus moves to the
    // grid only if the user still has to choose.
    if (isVisible())
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5::B_OKClick() { done(QDialog::Accepted); }

void TF_PesquisaGlobal5::B_CancelaClick() { done(QDialog::Rejected); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column)
{
    const QString campo = DBGrid1->fieldName(column);
    ui::reorderQuery(*Query, campo, false);
    // Reordering runs the query anew, so ROWID has to be hidden again.
    AposAbrir();
}

// Governs the button only: F3 and Enter call the search directly, and an empty word with
// "Iniciado" then binds "%".
void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }
