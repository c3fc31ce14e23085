#include "DBGrid.h"
#include "Guard.h"

#include "platform/db/Query.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

#include <climits>
#include <utility>

namespace ui {

const QString TagWhere = QStringLiteral("/* Clausula WHERE */");
const QString TagOrderBy = QStringLiteral("/* Clausula ORDER BY */");

namespace {

// A header that measures each text once: the view asks the size of up to two hundred sections
// (row numbers, captions) whenever rows come or go, and each measure lays the text out.
class Cabecalho : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logical) const override
    {
        const QAbstractItemModel *m = model();
        // Only a plain text section: a font, an icon or the sort arrow change the size.
        if (!m || isSortIndicatorShown() || m->headerData(logical, orientation(), Qt::FontRole).isValid() ||
            m->headerData(logical, orientation(), Qt::DecorationRole).isValid())
            return QHeaderView::sectionSizeFromContents(logical);
        const QString texto = m->headerData(logical, orientation(), Qt::DisplayRole).toString();
        if (const auto it = m_medidas.constFind(texto); it != m_medidas.cend())
            return *it;
        const QSize s = QHeaderView::sectionSizeFromContents(logical);
        if (m_medidas.size() > 4096)
            m_medidas.clear();
        m_medidas.insert(texto, s);
        return s;
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange || e->type() == QEvent::Polish)
            m_medidas.clear();
        return QHeaderView::event(e);
    }

private:
    mutable QHash<QString, QSize> m_medidas;
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    // As the view's own headers are made.
    auto *vertical = new Cabecalho(Qt::Vertical, this);
    vertical->setSectionsClickable(true);
    vertical->setHighlightSections(true);
    setVerticalHeader(vertical);
    setHorizontalHeader(new Cabecalho(Qt::Horizontal, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Columns fit the first rows when the data set opens (all of a summary's, whatever height
    // the grid has at that moment): fitting them to every row on each reset (every new or
    // cancelled record) grew with the record set and slowed each save. After that a reset only
    // widens the columns the current row does not fit, and rows that come or change (a data set
    // reopened with the same fields is no reset) only widen the columns they do not fit.
    horizontalHeader()->setResizeContentsPrecision(50);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { Q_EMIT titleClick(section); });
}

void DBGrid::setDataSet(db::DataSet *ds)
{
    if (m_model) {
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (!ds)
        return;
    m_model = new db::DataSetModel(ds, this);
    setModel(m_model);
    m_ajustar = true;
    m_aberto = ds->active();
    connect(ds, &db::DataSet::stateChanged, this, [this] {
        if (m_ds->active() && !m_aberto)
            m_ajustar = true;
        m_aberto = m_ds->active();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyHidden();
        if (m_ajustar) {
            resizeColumnsToContents();
            m_ajustar = false;
        }
        followDataSet();
        // Rows changed before the reset stay in the list: a row that moved only costs a look.
        if (m_ds && m_ds->active())
            alargaDepois(m_ds->currentRow(), m_ds->currentRow());
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &de, const QModelIndex &ate) { alargaDepois(de.row(), ate.row(), de.column(), ate.column()); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int de, int ate) {
        alargaDepois(de, ate);
        followDataSet();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGrid::followDataSet);
    connect(ds, &db::DataSet::scrolled, this, &DBGrid::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        if (m_syncing || m_model->syncing() || !m_ds || !now.isValid() || !m_ds->active() || m_ds->currentRow() == now.row())
            return;
        guard([&] { m_ds->setRecNo(now.row() + 1); });
        followDataSet(); // a refused scroll puts the grid back on the data set's row
    });
    applyHidden();
    followDataSet();
}

void DBGrid::setColumns(const QList<db::DataSetModel::Column> &columns)
{
    if (!m_model)
        return;
    m_ajustar = true;
    m_model->setColumns(columns);
}

QString DBGrid::fieldName(int column) const { return m_model ? m_model->fieldOfColumn(column) : QString(); }

int DBGrid::columnCountShown() const
{
    int n = 0;
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        n += isColumnHidden(c) ? 0 : 1;
    return n;
}

void DBGrid::hideField(const QString &name)
{
    m_hidden.insert(name.toUpper());
    applyHidden();
}

void DBGrid::applyHidden()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, m_hidden.contains(m_model->fieldOfColumn(c).toUpper()));
}

void DBGrid::alargaDepois(int de, int ate, int colunaDe, int colunaAte)
{
    for (int r = de; r <= ate; ++r)
        m_alargar.insert(r);
    m_alargarColunas = {std::min(m_alargarColunas.first, colunaDe), std::max(m_alargarColunas.second, colunaAte)};
    if (m_alargar.isEmpty() || m_alargarMarcado)
        return;
    // Once per turn of the event loop, however many fields a save sets.
    m_alargarMarcado = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_alargarMarcado = false;
            const QSet<int> linhas = std::exchange(m_alargar, {});
            const auto [colunaDe, colunaAte] = std::exchange(m_alargarColunas, {INT_MAX, -1});
            if (!m_model)
                return;
            // The text's width first (cheap); the delegate's full measure only for a value
            // that may not fit.
            const int grade = showGrid() ? 1 : 0;
            const int margem = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + grade;
            const QFontMetrics fm(font());
            for (int row : linhas) {
                if (row < 0 || row >= m_model->rowCount())
                    continue;
                for (int c = std::max(colunaDe, 0); c <= std::min(colunaAte, m_model->columnCount() - 1); ++c) {
                    if (isColumnHidden(c))
                        continue;
                    const QModelIndex i = m_model->index(row, c);
                    if (larguraTexto(fm, i.data().toString()) + margem <= columnWidth(c))
                        continue;
                    const int pede = sizeHintForIndex(i).width() + grade;
                    if (pede > columnWidth(c))
                        setColumnWidth(c, pede);
                }
            }
        },
        Qt::QueuedConnection);
}

// The values of a grid repeat (weights, names, dates): each text is measured once per font.
int DBGrid::larguraTexto(const QFontMetrics &fm, const QString &texto)
{
    if (const auto it = m_larguras.constFind(texto); it != m_larguras.cend())
        return *it;
    if (m_larguras.size() > 8192)
        m_larguras.clear();
    return *m_larguras.insert(texto, fm.horizontalAdvance(texto));
}

void DBGrid::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        m_larguras.clear();
    QTableView::changeEvent(e);
}

void DBGrid::followDataSet()
{
    if (!m_model || !m_ds || !m_ds->active() || m_ds->isEmpty())
        return;
    const int row = m_ds->currentRow();
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < m_model->columnCount() && isColumnHidden(column))
        ++column;
    if (row < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return;
    if (currentIndex().row() == row && currentIndex().column() == column)
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

int DBGrid::selectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void DBGrid::setSelectedIndex(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : (m_ds ? qMax(0, m_ds->currentRow()) : 0);
    if (row >= m_model->rowCount())
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DBGrid::selectNextColumn()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    const int n = m_model->columnCount();
    int c = selectedIndex();
    for (int step = 0; step < n; ++step) {
        c = (c + 1) % n;
        if (!isColumnHidden(c))
            break;
    }
    setSelectedIndex(c);
}

qsizetype lastLineWith(const QStringList &lines, const QString &tag)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].contains(tag))
            return i;
    return -1;
}

QString quotedIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void orderSqlBy(QStringList &lines, const QString &fieldName, bool whereTagWhenAbsent)
{
    const qsizetype i = lastLineWith(lines, TagOrderBy);
    if (i > 0 || (i == 0 && !whereTagWhenAbsent))
        lines.erase(lines.begin() + i, lines.end());
    else if (whereTagWhenAbsent)
        lines.append(TagWhere);
    lines.append(TagOrderBy);
    lines.append(QStringLiteral("ORDER BY ") + quotedIdentifier(fieldName));
}

void reorderQuery(db::Query &query, const QString &fieldName, bool whereTagWhenAbsent)
{
    HourGlass ampulheta;
    QStringList lines = query.sql();
    orderSqlBy(lines, fieldName, whereTagWhenAbsent);
    query.setSql(lines);
    query.open();
}

HourGlass::HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
HourGlass::~HourGlass() { QApplication::restoreOverrideCursor(); }

} // namespace ui
