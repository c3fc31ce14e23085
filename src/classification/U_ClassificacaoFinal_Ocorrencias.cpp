// The classification form's occurrence panel: quality occurrences listed per band before the
// save, kept in memory and written with the record inside the save's transaction.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_Global_Library.h"
#include "U_Rotinas7.h"

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the panel where the operator pairs a band with a quality occurrence, and keeps the pairs
// in an in-memory dataset shown in a grid. Buttons, shortcut keys and typed commands act on the
// same two combo boxes. btnAdicionarOcorrenciaClick adds a pair or, in exclusion mode, takes one
// out, and uses d->banda rather than the band combo's text, so code that changes the combo must
// update d->banda too. MontaPainelOcorrencias has to run first, since the other methods use its
// widgets and datasets. GravaOcorrencias finally inserts the rows for the open record and empties
// the list as it goes.
const QString kCodigoNaoLocalizado = QStringLiteral("Atenção! Código Ocorrência não localizado. Por vafor verifique.");

// The occurrences chosen for the open record: never read from nor written to the database by
// themselves; reopening empties them.
class TOcorrenciasEscolhidas : public db::DataSet {
public:
    using db::DataSet::DataSet;

protected:
    void openData(QVector<db::FieldDef> &defs, QVector<QVector<QVariant>> &rows) override
    {
        defs = {{QStringLiteral("ID_OCORRENCIA_QUALIDADE"), db::FieldType::Float},
                {QStringLiteral("BANDA"), db::FieldType::String},
                {QStringLiteral("CODIGO"), db::FieldType::String}};
        rows.clear();
    }
    // Deliberately empty: posting or removing a row changes only the rows in memory, and the
    // insert is left to GravaOcorrencias.
    void applyRow(db::UpdateKind, const QVector<QVariant> &, const QVector<QVariant> &) override {}
};

// Changes the one palette role given in `papel`, so it serves for backgrounds (Window, Base) as
// well as for text. The widget's palette is copied first so that its other roles keep their
// colours.
void corDoTexto(QWidget *w, QPalette::ColorRole papel, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(papel, cor);
    w->setPalette(p);
}

// Stricter than PainelOcorrenciasVisivel: isVisible also needs every ancestor to be shown, while
// isHidden there looks at the panel's own state only.
bool podeTerFoco(const QWidget *w) { return w->isVisible() && w->isEnabled(); }

} // namespace

void TF_ClassificacaoFinal::MontaPainelOcorrencias(QWidget *pai)
{
    pnlOcorrencias = new QWidget(pai);
    pnlOcorrencias->setObjectName(QStringLiteral("pnlOcorrencias"));
    // Without the automatic fill a plain child widget does not paint its Window colour, and the
    // red of exclusion mode would not show. The two inner panels need it for the same reason.
    pnlOcorrencias->setAutoFillBackground(true);
    auto *raiz = new QVBoxLayout(pnlOcorrencias);
    raiz->setContentsMargins(2, 2, 2, 2);

    pnlOcorrenciasTopo = new QWidget(pnlOcorrencias);
    pnlOcorrenciasTopo->setObjectName(QStringLiteral("pnlOcorrenciasTopo"));
    pnlOcorrenciasTopo->setAutoFillBackground(true);
    auto *topo = new QVBoxLayout(pnlOcorrenciasTopo);
    topo->setContentsMargins(2, 2, 2, 2);
    lblOcorrenciasQualidade = new QLabel(QStringLiteral("Ocorrências Qualidade"), pnlOcorrenciasTopo);
    QFont negrito = lblOcorrenciasQualidade->font();
    negrito.setBold(true);
    lblOcorrenciasQualidade->setFont(negrito);
    topo->addWidget(lblOcorrenciasQualidade);
    // The band and the occurrence one under the other: side by side the column is too
    // narrow for the occurrence's name.
    auto *escolha = new QGridLayout;
    lblBanda = new QLabel(QStringLiteral("<F12> Banda"), pnlOcorrenciasTopo);
    escolha->addWidget(lblBanda, 0, 0);
    cmbBanda = new QComboBox(pnlOcorrenciasTopo);
    cmbBanda->setObjectName(QStringLiteral("cmbBanda"));
    cmbBanda->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")});
    escolha->addWidget(cmbBanda, 0, 1, Qt::AlignLeft);
    lblOcorrencia = new QLabel(QStringLiteral("<Alt+F12> Ocorrência"), pnlOcorrenciasTopo);
    escolha->addWidget(lblOcorrencia, 1, 0);
    cmbOcorrencia = new QComboBox(pnlOcorrenciasTopo);
    cmbOcorrencia->setObjectName(QStringLiteral("cmbOcorrencia"));
    escolha->addWidget(cmbOcorrencia, 1, 1);
    escolha->setColumnStretch(1, 1);
    topo->addLayout(escolha);
    raiz->addWidget(pnlOcorrenciasTopo);

    auto *corpo = new QHBoxLayout;
    pnlOcorrenciasLado = new QWidget(pnlOcorrencias);
    pnlOcorrenciasLado->setObjectName(QStringLiteral("pnlOcorrenciasLado"));
    pnlOcorrenciasLado->setAutoFillBackground(true);
    auto *lado = new QVBoxLayout(pnlOcorrenciasLado);
    lado->setContentsMargins(2, 2, 2, 2);
    btnAdicionarOcorrencia = new QPushButton(QStringLiteral("+"), pnlOcorrenciasLado);
    btnAdicionarOcorrencia->setObjectName(QStringLiteral("btnAdicionarOcorrencia"));
    btnExcluirOcorrencia = new QPushButton(QStringLiteral("-"), pnlOcorrenciasLado);
    btnExcluirOcorrencia->setObjectName(QStringLiteral("btnExcluirOcorrencia"));
    for (QPushButton *b : {btnAdicionarOcorrencia, btnExcluirOcorrencia}) {
        // A click on either button must not take the keyboard focus away from the edit in use.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(36);
        lado->addWidget(b);
    }
    lado->addStretch();
    corpo->addWidget(pnlOcorrenciasLado);
    grdOcorrencias = new ui::DBGrid(pnlOcorrencias);
    grdOcorrencias->setObjectName(QStringLiteral("grdOcorrencias"));
    grdOcorrencias->setReadOnly(true);
    grdOcorrencias->setFocusPolicy(Qt::NoFocus);
    corpo->addWidget(grdOcorrencias, 1);
    raiz->addLayout(corpo, 1);

    cds_Ocorrencia = new db::Query(NomeDBXConnection, this);
    cds_Ocorrencia->setObjectName(QStringLiteral("cds_Ocorrencia"));
    cds_Ocorrencia->setSql(QStringLiteral(R"SQL(SELECT ID_OCORRENCIA_QUALIDADE, CODIGO
  FROM DRAVO_PEC.OCORRENCIA_QUALIDADE
 ORDER BY CODIGO)SQL"));
    // Row i of the query becomes item i of the combo, with the code as text and the id as item
    // data. ComandoOcorrencia relies on this equal order to turn a located row into a combo index.
    cds_Ocorrencia->afterOpen = [this](db::DataSet &ds) {
        // Clearing and refilling would otherwise emit index changes for items that are only
        // passing through.
        const QSignalBlocker bloqueio(cmbOcorrencia);
        cmbOcorrencia->clear();
        for (int i = 0; i < ds.recordCount(); ++i)
            cmbOcorrencia->addItem(ds.rowValue(i, ds.fieldByName(QStringLiteral("CODIGO")).index()).toString(),
                                   ds.rowValue(i, ds.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).index()));
        // recNo counts from 1 and the combo from 0, so record 1 selects item 0. An empty list
        // selects -1, whose currentData is invalid, and btnAdicionarOcorrenciaClick tests for
        // that.
        cmbOcorrencia->setCurrentIndex(ds.isEmpty() ? -1 : ds.recNo() - 1);
    };
    cds_Ocorrencia->afterClose = [this](db::DataSet &) { cmbOcorrencia->clear(); };

    cds_OcorrenciaQualidade = new TOcorrenciasEscolhidas(this);
    cds_OcorrenciaQualidade->setObjectName(QStringLiteral("cds_OcorrenciaQualidade"));
    grdOcorrencias->setDataSet(cds_OcorrenciaQualidade);
    grdOcorrencias->setColumns({{QStringLiteral("BANDA"), QStringLiteral("Banda"), QString()},
                                {QStringLiteral("CODIGO"), QStringLiteral("Ocorrência"), QString()}});

    // Set by hand because no signal has reported the first item yet; without it d->banda would not
    // match the band on display.
    d->banda = cmbBanda->currentText();
    ui::connectGuarded(btnAdicionarOcorrencia, &QPushButton::clicked, this,
                       &TF_ClassificacaoFinal::btnAdicionarOcorrenciaClick);
    ui::connectGuarded(btnExcluirOcorrencia, &QPushButton::clicked, this,
                       &TF_ClassificacaoFinal::btnExcluirOcorrenciaClick);
    // activated is emitted only when the user picks an item, not on setCurrentIndex, which is why
    // ComandoOcorrencia assigns d->banda itself.
    ui::connectGuarded(cmbBanda, &QComboBox::activated, this, [this](int) { cmbBandaPropertiesCloseUp(); });
    // Comes last because it recolours the panels, labels, buttons and grid, all of which must
    // exist by now.
    ativaDesativaModoExclusaoOcorrencia(false);
}

bool TF_ClassificacaoFinal::PainelOcorrenciasVisivel() const { return !pnlOcorrencias->isHidden(); }

// Brings the panel back to its starting state: exclusion mode off, d->banda taken from the combo
// and the code list read again from the database. The chosen occurrences are emptied only while a
// record is open.
void TF_ClassificacaoFinal::ConfiguraPainelOcorrencias()
{
    ativaDesativaModoExclusaoOcorrencia(false);
    d->banda = cmbBanda->currentText();
    cds_Ocorrencia->close();
    cds_Ocorrencia->open();
    if (cds_Registro->active()) {
        cds_OcorrenciaQualidade->close();
        cds_OcorrenciaQualidade->open();
        if (!cds_OcorrenciaQualidade->isEmpty())
            cds_OcorrenciaQualidade->remove();
    }
}

// Drops the chosen rows but leaves the dataset active, so the next addition or save finds an open,
// empty list.
void TF_ClassificacaoFinal::ReabreOcorrenciasEscolhidas()
{
    cds_OcorrenciaQualidade->close();
    cds_OcorrenciaQualidade->open();
}

void TF_ClassificacaoFinal::cmbBandaPropertiesCloseUp()
{
    const QString texto = cmbBanda->currentText().trimmed();
    if (texto != d->banda)
        d->banda = texto;
}

// Works on the pair of d->banda and the combo's current occurrence. In normal mode the pair is
// added unless already listed: with A/12 present, a second A/12 is refused, while B/12 and AB/12
// are different pairs and go in. In exclusion mode the same call removes the pair instead. The "+"
// button is disabled in that mode, so the removal is reached through ComandoOcorrencia, which
// calls this method directly.
void TF_ClassificacaoFinal::btnAdicionarOcorrenciaClick()
{
    db::DataSet &lista = *cds_OcorrenciaQualidade;
    if (!lista.active()) {
        lista.open();
        lista.first();
    }
    const QVariant chave = cmbOcorrencia->currentData();
    const QString codigo = cmbOcorrencia->currentText();
    // An empty code list gives no key: a row without an occurrence would be written.
    if (chave.isNull() || !chave.isValid()) {
        MensagemAutoFechar(kCodigoNaoLocalizado, 10);
        EditCracha->setFocus();
        return;
    }
    const QString campos = QStringLiteral("BANDA;ID_OCORRENCIA_QUALIDADE");
    // The id goes in as a double because ID_OCORRENCIA_QUALIDADE is declared as a Float field in
    // the list.
    const QVariantList valores{d->banda, chave.toDouble()};
    if (d->ModoExclusaoOcorrenciaAtivo) {
        // A successful locate leaves the cursor on the matching row, which is the one remove then
        // deletes.
        if (lista.locate(campos, valores))
            lista.remove();
        else
            ExibeMensagem(QStringLiteral("Operação não permitida! Não localizado a Ocorrência ") + codigo +
                              QStringLiteral(" para a banda ") + d->banda + QStringLiteral(". Por favor verifique. "),
                          10);
        // Exclusion mode lasts for one attempt: it ends whether the pair was found or not. The
        // early return above, for a missing key, leaves it on.
        ativaDesativaModoExclusaoOcorrencia(false);
    } else if (lista.locate(campos, valores)) {
        ExibeMensagem(QStringLiteral("Operação não permitida! Já adicionado a ocorrência ") + codigo +
                          QStringLiteral(" para a banda ") + d->banda + QStringLiteral(". Por favor verifique. "),
                      10);
    } else {
        lista.append();
        lista.fieldByName(QStringLiteral("BANDA")).setValue(d->banda);
        lista.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(chave.toDouble());
        lista.fieldByName(QStringLiteral("CODIGO")).setValue(codigo);
        lista.post();
    }
    EditCracha->setFocus();
}

// Removes the list's current row, whatever the combos show and whether or not exclusion mode is
// on.
void TF_ClassificacaoFinal::btnExcluirOcorrenciaClick()
{
    if (cds_OcorrenciaQualidade->active() && !cds_OcorrenciaQualidade->isEmpty())
        cds_OcorrenciaQualidade->remove();
}

// Keeps the colours, the "+" button and the flag in step, so the mode should be changed here and
// not by writing d->ModoExclusaoOcorrenciaAtivo alone.
void TF_ClassificacaoFinal::ativaDesativaModoExclusaoOcorrencia(bool ativo)
{
    const QColor fundo = ativo ? QColor(Qt::red) : QApplication::palette().color(QPalette::Button);
    for (QWidget *w : {pnlOcorrencias, pnlOcorrenciasTopo, pnlOcorrenciasLado})
        corDoTexto(w, QPalette::Window, fundo);
    corDoTexto(btnAdicionarOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : QColor(0, 0, 128));
    corDoTexto(btnExcluirOcorrencia, QPalette::ButtonText, ativo ? QColor(Qt::white) : QColor(Qt::red));
    for (QLabel *l : {lblOcorrenciasQualidade, lblBanda, lblOcorrencia})
        corDoTexto(l, QPalette::WindowText, ativo ? QColor(Qt::white) : QColor(Qt::black));
    corDoTexto(grdOcorrencias, QPalette::Base,
               ativo ? QColor(0xFF, 0x80, 0x80) : QApplication::palette().color(QPalette::Base));
    btnAdicionarOcorrencia->setEnabled(!ativo);
    d->ModoExclusaoOcorrenciaAtivo = ativo;
}

// Needs cds_Registro open on the record being saved, as its id is written on every row. An
// inactive list means nothing was chosen and returns at once. Each pass takes its row off the
// list, which is what ends the loop.
void TF_ClassificacaoFinal::GravaOcorrencias()
{
    db::DataSet &lista = *cds_OcorrenciaQualidade;
    if (!lista.active())
        return;
    const QVariant registro = cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    lista.first();
    while (!lista.isEmpty()) {
        // A whole-carcass save keeps the band each occurrence was listed for.
        const QString bandaLinha = d->vBanda == QStringLiteral("AB") ? lista.fieldByName(QStringLiteral("BANDA")).asString().trimmed()
                                                                 : d->vBanda;
        // Band and occurrence are read before the insert because the row, and the fields' current
        // values with it, is gone after remove.
        const QVariant ocorrencia = lista.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value();
        try {
            db::Query q(NomeDBXConnection);
            q.setSql(QStringLiteral(R"SQL(BEGIN
  INSERT INTO DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE,
                                                  ID_OCORRENCIA_QUALIDADE, BANDA)
  VALUES (DRAVO_PEC.SQ_REGISTRO_ABATE_OCORRENCIA.NEXTVAL, :ID_REGISTRO_ABATE, :ID_OCORRENCIA_QUALIDADE, :BANDA);
END;)SQL"));
            q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
            q.paramByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(ocorrencia);
            q.paramByName(QStringLiteral("BANDA")).setAsString(bandaLinha);
            q.execSQL();
        } catch (...) {
            lista.remove();
            // Passed on so that the caller learns the insert failed; the remaining rows are not
            // attempted.
            throw;
        }
        lista.remove();
    }
}

// Returns false when the panel is hidden, telling the caller that the key was not used here.
// Otherwise the focus goes to the band combo, or to the occurrence combo when `listaCodigos` is
// set.
bool TF_ClassificacaoFinal::TeclaOcorrencia(bool listaCodigos)
{
    if (!PainelOcorrenciasVisivel())
        return false;
    cmbBanda->setFocus();
    if (listaCodigos)
        cmbOcorrencia->setFocus();
    return true;
}

// Returns true when the text is one of the panel's commands, even if the panel could not act on
// it, and false for any other text. The two exclusion commands must be tested before the general
// F12 one: "XF12-EX" also has "F12" at position 1 and would be taken as a band "EX", which is not
// in the combo and would select the first item.
bool TF_ClassificacaoFinal::ComandoOcorrencia(const QString &comando)
{
    const QString inteiro = comando.trimmed();
    if (inteiro == QStringLiteral("XF12-EX")) {
        if (PainelOcorrenciasVisivel() && !d->ModoExclusaoOcorrenciaAtivo)
            ativaDesativaModoExclusaoOcorrencia(true);
        return true;
    }
    if (inteiro == QStringLiteral("XF12-C-EX")) {
        if (PainelOcorrenciasVisivel() && d->ModoExclusaoOcorrenciaAtivo)
            ativaDesativaModoExclusaoOcorrencia(false);
        return true;
    }
    if (comando.mid(1, 3) == QStringLiteral("F12")) {
        if (podeTerFoco(cmbBanda)) {
            cmbBanda->setFocus();
            // The band starts after the five characters of "XF12-": "XF12-AB" gives "AB" and
            // "XF12-B" gives "B". An unknown or absent band falls back to item 0, "A".
            const int i = cmbBanda->findText(inteiro.mid(5, 2).trimmed(), Qt::MatchExactly);
            cmbBanda->setCurrentIndex(i < 0 ? 0 : i);
            d->banda = cmbBanda->currentText();
        }
        return true;
    }
    if (comando.mid(1, 7) == QStringLiteral("ALT+F12")) {
        if (podeTerFoco(cmbOcorrencia)) {
            cmbOcorrencia->setFocus();
            QString semQuebras = comando;
            semQuebras.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            // The code starts after the nine characters of "XALT+F12-", so "XALT+F12-C01" gives
            // "C01". Line breaks are taken out beforehand so that they neither shift the position
            // nor stay inside the code.
            const QString codigo = semQuebras.mid(9).trimmed();
            if (cds_Ocorrencia->active() && cds_Ocorrencia->locate(QStringLiteral("CODIGO"), {codigo})) {
                cmbOcorrencia->setCurrentIndex(cds_Ocorrencia->recNo() - 1);
                // The combo now holds the located code, so this adds it for d->banda, or removes
                // it when exclusion mode is on.
                btnAdicionarOcorrenciaClick();
            } else {
                MensagemAutoFechar(kCodigoNaoLocalizado, 10);
            }
        }
        return true;
    }
    return false;
}
