/*
 * Runs a modal row picker over the SELECT it is given and returns one column of the picked row or
 * rows as texts. Open stores the parameters, reads the column names through a query that yields no
 * rows, sets up the filters and calls Reabre, which wraps the SELECT and appends the
 * active/inactive and word conditions. The search button, Enter in the word field and the two
 * check boxes go through Reabre again. The ticks are a set of row numbers shared by the grid's
 * model, the marking buttons and Open, and they hold only for the result set now open.
 */
#include "C_PesquisaGlobal5Report.h"
#include "framework/U_DataModule_Library.h"
#include "C_Global_Form5.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(680, 440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TBarraFerramentas5 barra;
    barra.Monta(this, layout);
    B_OK = barra.AdicionaBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = barra.AdicionaBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Localiza = barra.AdicionaBotao(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    B_MarcarTodos = barra.AdicionaBotao(QStringLiteral("B_MarcarTodos"), QStringLiteral("Todos"), QString());
    B_Limpar = barra.AdicionaBotao(QStringLiteral("B_Limpar"), QStringLiteral("Limpar"), QString());
    B_Inverter = barra.AdicionaBotao(QStringLiteral("B_Inverter"), QStringLiteral("Inverter"), QString());
    auto *linha = new QHBoxLayout;
    Word_Search = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    ComboBox2 = new QComboBox(this);
    // Order matters: Open selects by position (1 is "Iniciado", 3 is "Contendo", 4 is "="), and
    // Reabre passes the text itself to Predicado.
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    CheckAtivos = new QCheckBox(QStringLiteral("Ativos"), this);
    CheckInativos = new QCheckBox(QStringLiteral("Inativos"), this);
    // Set only here. Open does not touch the two checks, so the operator's last choice carries
    // over to the next call.
    CheckAtivos->setChecked(true);
    linha->addWidget(Word_Search, 1);
    linha->addWidget(ComboBox1);
    linha->addWidget(ComboBox2);
    linha->addWidget(CheckAtivos);
    linha->addWidget(CheckInativos);
    layout->addLayout(linha);
    Query = new db::Query(NomeDataBase, this);
    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(Query);
    layout->addWidget(DBGrid1, 1);
    // The ticks are not query data. They are looked up in m_selecionadas when a cell is painted,
    // so code that changes the set must also repaint the viewport.
    DBGrid1->dataSetModel()->extraData = [this](int row, int column, int role) -> QVariant {
        if (role == Qt::CheckStateRole && column == 0 && m_parametros.utilizaMultiplasSelecao)
            return m_selecionadas.contains(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    };
    auto marca = [this](auto regra) {
        for (int r = 0; r < Query->recordCount(); ++r)
            regra(r);
        DBGrid1->viewport()->update();
    };
    // marca is a local of the constructor, so the handlers capture it by value; a reference would
    // dangle once the constructor returns.
    ui::connectGuarded(B_MarcarTodos, &QToolButton::clicked, this, [this, marca] { marca([this](int r) { m_selecionadas.insert(r); }); });
    ui::connectGuarded(B_Limpar, &QToolButton::clicked, this, [this] { m_selecionadas.clear(); DBGrid1->viewport()->update(); });
    ui::connectGuarded(B_Inverter, &QToolButton::clicked, this, [this, marca] {
        // Flips each row: with rows 0 to 2 and only row 1 ticked, rows 0 and 2 end up ticked.
        marca([this](int r) { m_selecionadas.contains(r) ? void(m_selecionadas.remove(r)) : void(m_selecionadas.insert(r)); });
    });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (m_parametros.utilizaMultiplasSelecao && i.column() == 0) {
            m_selecionadas.contains(i.row()) ? void(m_selecionadas.remove(i.row())) : void(m_selecionadas.insert(i.row()));
            DBGrid1->viewport()->update();
        }
    });
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    ui::connectGuarded(Word_Search, &QLineEdit::returnPressed, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    ui::connectGuarded(CheckAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    ui::connectGuarded(CheckInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
}

// Rebuilds the whole statement from m_parametros and the present state of the controls. The
// caller's SELECT becomes a derived table, so its own clauses stay untouched and the filters can
// name its result columns; "1 = 1" lets each condition start with AND.
void TF_PesquisaGlobal5Report::Reabre()
{
    QStringList linhas{QStringLiteral("SELECT T.*  FROM ("), m_parametros.Sql, QStringLiteral(") T "),
                       QStringLiteral("WHERE 1 = 1 ")};
    if (!m_campoAtivo.isEmpty() && !m_parametros.EscondeCheckAtivoInativo) {
        // Thrown before the query or the ticks are touched, so the rows on display stay. With both
        // boxes ticked no condition is added, and rows whose column is null or neither 0 nor 1
        // appear too.
        if (!CheckAtivos->isChecked() && !CheckInativos->isChecked())
            throw std::runtime_error("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
        if (CheckAtivos->isChecked() != CheckInativos->isChecked())
            linhas << QStringLiteral(" AND ") + ui::quotedIdentifier(m_campoAtivo) +
                          (CheckAtivos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
    }
    QString valor;
    // Both sides are upper-cased, the column by the database and the word here, so the search
    // ignores case. Predicado returns the condition and puts the value to bind in valor.
    if (!Word_Search->text().trimmed().isEmpty() && !ComboBox1->currentText().isEmpty())
        linhas << QStringLiteral(" AND Upper(") + ui::quotedIdentifier(ComboBox1->currentText()) + QStringLiteral(") ") +
                      TF_PesquisaGlobal5::Predicado(ComboBox2->currentText(), Word_Search->text().toUpper(), valor);
    Query->setSql(linhas);
    // valor is still null when no word condition was added, and then the statement has no such
    // parameter to bind.
    if (!valor.isNull())
        Query->paramByName(ParametroPesquisa).setAsString(valor);
    // Row numbers belong to the previous result; kept, they would tick unrelated rows of the new
    // one.
    m_selecionadas.clear();
    Query->open();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    ui::HourGlass ampulheta;
    Reabre();
}

QStringList TF_PesquisaGlobal5Report::Open(const TParametrosPesquisa &Parametros)
{
    m_parametros = Parametros;
    Word_Search->clear();
    {
        // The condition 1 = 0 gives the column names of the SELECT without fetching its rows.
        db::Query campos(Query->databaseName());
        campos.setSql(QStringList{QStringLiteral("SELECT T.* FROM ("), Parametros.Sql, QStringLiteral(") T WHERE 1 = 0")});
        campos.open();
        ComboBox1->clear();
        ComboBox1->addItems(campos.fieldNames());
        m_campoAtivo.clear();
        // Looks for the column named by the caller, or ATIVO when none is named, ignoring case.
        // The name is kept as the query spells it because Reabre quotes it. With no match it stays
        // empty and the filter is neither shown nor applied.
        for (const QString &n : campos.fieldNames())
            if ((!Parametros.nomeCampoAtivo.isEmpty() && n.compare(Parametros.nomeCampoAtivo, Qt::CaseInsensitive) == 0) ||
                (Parametros.nomeCampoAtivo.isEmpty() && n.compare(QLatin1String("ATIVO"), Qt::CaseInsensitive) == 0))
                m_campoAtivo = n;
    }
    // The parameters count from 1 and the combo boxes from 0. A DefaultField of 0 gives index -1,
    // hence no current text, and Reabre then adds no word condition.
    ComboBox1->setCurrentIndex(Parametros.DefaultField - 1);
    ComboBox2->setCurrentIndex(Parametros.DefaultOperator - 1);
    const bool comFiltro = !m_campoAtivo.isEmpty() && !Parametros.EscondeCheckAtivoInativo;
    CheckAtivos->setVisible(comFiltro);
    CheckInativos->setVisible(comFiltro);
    // In the other style the search controls are hidden; the word was cleared above, so no unseen
    // condition narrows the rows.
    const bool busca = Parametros.Style == pgWordSearch;
    Word_Search->setVisible(busca);
    ComboBox1->setVisible(busca);
    ComboBox2->setVisible(busca);
    B_Localiza->setVisible(busca);
    for (QToolButton *b : {B_MarcarTodos, B_Limpar, B_Inverter})
        b->setVisible(Parametros.utilizaMultiplasSelecao);
    Reabre();
    QStringList escolhidos;
    if (exec() == QDialog::Accepted && !Query->isEmpty()) {
        if (Parametros.utilizaMultiplasSelecao) {
            // Walks the rows rather than the set, whose order is unspecified, so the values come
            // back in grid order.
            for (int r = 0; r < Query->recordCount(); ++r)
                if (m_selecionadas.contains(r))
                    escolhidos << Query->rowValue(r, Parametros.ResultField - 1).toString();
        } else {
            escolhidos << Query->field(Parametros.ResultField - 1).asString();
        }
    }
    // Closed only after the values were read from it.
    Query->close();
    return escolhidos;
}
