// The data grid: a table view over a data set, whose current row follows the data set and
// the other way round, with a selected column that Enter moves, columns hidden by field name,
// and title clicks reported by column.
//
// Title-click sorting rewrites the query's SQL at its tag lines: the SQL authors mark the
// places of the search condition and of the ordering with the comment lines
// "/* Clausula WHERE */" and "/* Clausula ORDER BY */".
#pragma once

#include "platform/db/DataSetModel.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>

#include <climits>
#include <utility>

namespace db {
class Query;
}

namespace ui {

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSet(db::DataSet *ds);
    db::DataSet *dataSet() const { return m_ds; }
    db::DataSetModel *dataSetModel() const { return m_model; }
    // Empty: every field of the data set.
    void setColumns(const QList<db::DataSetModel::Column> &columns);
    QString fieldName(int column) const;
    int columnCountShown() const;

    // Columns of this field (any letter case) stay hidden across reopenings.
    void hideField(const QString &fieldName);

    int selectedIndex() const;
    void setSelectedIndex(int column);
    // Moves the selected column one to the right, wrapping from the last to the first.
    void selectNextColumn();

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

Q_SIGNALS:
    void titleClick(int column);

protected:
    void changeEvent(QEvent *e) override;

private:
    void followDataSet();
    // Widens, soon after, the columns the values of rows `de`..`ate` do not fit (a new or
    // changed record); a column never narrows on its own.
    void alargaDepois(int de, int ate, int colunaDe = 0, int colunaAte = INT_MAX);
    int larguraTexto(const QFontMetrics &fm, const QString &texto);
    void applyHidden();
    QPointer<db::DataSet> m_ds;
    db::DataSetModel *m_model = nullptr;
    QSet<QString> m_hidden;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_ajustar = true;  // fit the columns at the next reset: the data set was (re)opened
    bool m_aberto = false;  // the data set's last known activity
    QSet<int> m_alargar;    // rows whose values the columns may not fit yet
    std::pair<int, int> m_alargarColunas{INT_MAX, -1}; // and the columns that changed in them
    QHash<QString, int> m_larguras; // text widths in the grid's font
    bool m_alargarMarcado = false;
};

extern const QString TagWhere;   // "/* Clausula WHERE */"
extern const QString TagOrderBy; // "/* Clausula ORDER BY */"

// Index of the last line containing `tag`, -1 when none.
qsizetype lastLineWith(const QStringList &lines, const QString &tag);
// A field name as an SQL quoted identifier (embedded double quotes doubled).
QString quotedIdentifier(const QString &name);

// Title-click ordering of SQL held as lines. The ORDER BY tag line and everything after it
// are replaced by the tag and "ORDER BY" the field. `whereTagWhenAbsent`: a tag found nowhere
// but on the first line counts as absent and the WHERE tag is appended first (the base
// forms); otherwise a missing tag only appends (the search dialog, whose SQL always has it).
void orderSqlBy(QStringList &lines, const QString &fieldName, bool whereTagWhenAbsent);
// orderSqlBy on the query under the hourglass cursor, then opens it again.
void reorderQuery(db::Query &query, const QString &fieldName, bool whereTagWhenAbsent);

// The hourglass cursor while it lives (restored also when an exception passes).
class HourGlass {
public:
    HourGlass();
    ~HourGlass();
    HourGlass(const HourGlass &) = delete;
    HourGlass &operator=(const HourGlass &) = delete;
};

} // namespace ui
