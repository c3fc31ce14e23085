/*
 * Shows errors to the operator and lists accounting inconsistencies. The installed handler passes
 * an exception to TF_Erro::Translate, which looks for the accounting tag in its text. An ordinary
 * message is reworded by the database and shown in the window, with the raw text kept for the
 * clipboard. A tagged one has its inconsistencies recorded, listed in a second form that can print
 * them, and then cleared; the plain message follows if the list was not shown or a step failed.
 */
#include "U_Erro.h"
#include "framework/U_DataModule_Library.h"
#include "U_FuncoesBanco.h"
#include "U_Log.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LibraryRoot.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TF_Erro *F_Erro = nullptr;

namespace {

// Marker searched for, case-sensitively and anywhere in the message, to choose the accounting path
// in Translate.
const QString TagContabil = QStringLiteral("CTB_ONLINE");

// Runs one PL/SQL block on the library's database. Errors propagate, so each caller catches them
// and decides whether the next step still runs.
void ExecutaBloco(const QString &bloco)
{
    db::Query q(NomeDataBase);
    q.setSql(bloco);
    q.execSQL();
}

} // namespace

void InstalaTratadorErros()
{
    // F_Erro is tested when an exception arrives, not at installation, so the handler may be
    // installed before the window exists; until then the default handler answers.
    ui::setExceptionHandler([](const std::exception &e) {
        if (F_Erro)
            F_Erro->Translate(nullptr, e);
        else
            ui::defaultExceptionHandler(e);
    });
}

TF_Erro::TF_Erro(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(430, 230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    Label_Titulo = new QLabel(QStringLiteral("Mensagem"), this);
    QFont f = Label_Titulo->font();
    f.setBold(true);
    // Relative to the inherited size: a 10 pt font gives a 13 pt title.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    Label_Titulo->setFont(f);
    // White is readable only over the dark band that paintEvent draws behind the title; change the
    // two together.
    Label_Titulo->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(Label_Titulo);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Memo1, 1);
    auto *linha = new QHBoxLayout;
    linha->addStretch(1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setFixedSize(80, 26);
    linha->addWidget(SpeedButton1);
    layout->addLayout(linha);

    PopupMenu1 = new QMenu(this);
    CopiarInformacoesTecnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    // Return closes the window through the action. Adding the action to the dialog as well as to
    // the menu lets the shortcut work while the popup is hidden.
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(p)); });
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    ui::connectGuarded(Fechar1, &QAction::triggered, this, &TF_Erro::Fechar1Click);
    ui::connectGuarded(CopiarInformacoesTecnicas1, &QAction::triggered, this, &TF_Erro::CopiarInformacoesTecnicas1Click);
}

// Paints the frameless window's background and border. The stops at 0.25 and 0.26 lie so close
// that the blue turns to grey almost as a hard edge: at the initial height of 230, between about
// 57 and 60 pixels from the top.
void TF_Erro::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(0.25, QColor(0x2e, 0x75, 0xb6));
    g.setColorAt(0.26, QColor(0xf2, 0xf2, 0xf2));
    g.setColorAt(1, QColor(0xe6, 0xe6, 0xe6));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x1f, 0x4e, 0x79));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so without the adjustment the right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Entry point from the exception handler. Nothing derived from std::exception leaves the two
// display paths: such a failure is logged, and the default handler then receives the original E,
// not the failure.
void TF_Erro::Translate(QObject *, const std::exception &E)
{
    const QString mensagem = QString::fromUtf8(E.what());
    try {
        if (mensagem.contains(TagContabil, Qt::CaseSensitive))
            ProcessaInconsistenciaContabil(mensagem);
        else
            MostraMensagem(mensagem, {});
    } catch (const std::exception &falha) {
        // Only the window itself can fail here; the message must still be seen.
        qCWarning(lcPesagem).noquote() << "TF_Erro:" << falha.what();
        ui::defaultExceptionHandler(E);
    }
}

// Asks the database for the operator's wording of `mensagem` and shows it. `falhas` holds failures
// of earlier steps; they go only into the technical text, after the raw message and a possible
// lookup failure. sMensagemTecnica is set before Exibe because the copy command reads it while the
// window is open.
void TF_Erro::MostraMensagem(const QString &mensagem, const QStringList &falhas)
{
    QStringList tecnica{mensagem};
    QString texto;
    try {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setAsString(mensagem);
        q.open();
        texto = q.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (const std::exception &falha) {
        // Without the host's wording the operator still sees the message as raised.
        texto = mensagem;
        tecnica << QStringLiteral("Falha ao obter o texto da mensagem: ") + QString::fromUtf8(falha.what());
    }
    tecnica << falhas;
    sMensagemTecnica = tecnica.join(QLatin1Char('\n'));
    Memo1->setPlainText(texto);
    Exibe();
}

// When dialogs are answered without a window, the text goes through ui::Dialogs instead; otherwise
// exec() blocks until the window is closed. Memo1 must already hold the text in both cases.
void TF_Erro::Exibe()
{
    if (ui::Dialogs::answeredWithoutWindow()) {
        ui::Dialogs::message(ui::DialogType::Error, windowTitle(), Memo1->toPlainText());
        return;
    }
    exec();
}

// Records the inconsistencies, shows them if there are rows, then clears them. Failures are
// collected instead of thrown, so the clearing step runs even when recording or showing failed.
void TF_Erro::ProcessaInconsistenciaContabil(const QString &mensagem)
{
    QStringList falhas;
    bool exibida = false;
    {
        // The inner block destroys the form, and with it the query on the table, before the rows
        // are deleted below.
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> form;
        try {
            ExecutaBloco(QStringLiteral("BEGIN") + QStringLiteral("  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                         QStringLiteral("END;"));
            form = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(ui::libraryMainWindow());
            // Closing first forces a fresh read, so the list holds what the block above has just
            // recorded.
            form->Q_Inconsistencia->close();
            form->Q_Inconsistencia->open();
            if (!form->Q_Inconsistencia->isEmpty()) {
                form->exec();
                // Set only after exec() returns: an exception while the list is open leaves it
                // false, and the plain message is shown as well.
                exibida = true;
            }
        } catch (const std::exception &falha) {
            falhas << QString::fromUtf8(falha.what());
        }
    }
    try {
        ExecutaBloco(QStringLiteral("BEGIN") + QStringLiteral("  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                     QStringLiteral("  DELETE DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    } catch (const std::exception &falha) {
        falhas << QString::fromUtf8(falha.what());
    }
    // With the list shown and no failure, the operator sees no second window. An empty list brings
    // up the message alone; a failed clearing brings it up even after the list, with the failure
    // in the technical text.
    if (!exibida || !falhas.isEmpty())
        MostraMensagem(mensagem, falhas);
}

// Clipboard text: first what the operator sees in Memo1, then the raw message and failures stored
// by MostraMensagem.
QString TF_Erro::InformacoesTecnicas() const
{
    return QStringLiteral("****** Mensagem Exibida ******\n") + Memo1->toPlainText() + QStringLiteral("\n\n") +
           QStringLiteral("****** Mensagem Técnica ******\n") + sMensagemTecnica + QLatin1Char('\n');
}

void TF_Erro::CopiarInformacoesTecnicas1Click() { QApplication::clipboard()->setText(InformacoesTecnicas()); }

void TF_Erro::SpeedButton1Click() { accept(); }

void TF_Erro::Fechar1Click() { accept(); }

// ---------------------------------------------------------------------------------------

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    resize(860, 480);
    B_Imprime = AdicionaBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    Q_Inconsistencia = new db::Query(NomeDataBase, this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    // The grid shows the 250-character DESCRICAO, while I.* still brings the full DESCRICAO_ERRO
    // that the printed report uses.
    Q_Inconsistencia->setSql(QStringList{
        QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO"),
        QStringLiteral("  FROM DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO I"),
        QStringLiteral(" ORDER BY I.DATA, I.ESPECIE")});
    auto *layout = new QVBoxLayout(Client);
    layout->setContentsMargins(4, 4, 4, 4);
    DBGrid1 = new ui::DBGrid(Client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Q_Inconsistencia);
    DBGrid1->setColumns({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), {}},
                         {QStringLiteral("DATA"), QStringLiteral("Data"), QStringLiteral("dd/mm/yyyy")},
                         {QStringLiteral("CHAVE"), QStringLiteral("Chave"), {}},
                         {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), {}},
                         {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), {}},
                         {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}}});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGrid1, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(new QLabel(QStringLiteral("Total:"), Client));
    Label_Total = new QLabel(QStringLiteral("0"), Client);
    Label_Total->setObjectName(QStringLiteral("Label_Total"));
    rodape->addWidget(Label_Total);
    layout->addLayout(rodape);
    // Connected before the query is first opened, so the total follows the opening made by the
    // caller as well as later changes.
    connect(Q_Inconsistencia, &db::DataSet::dataChanged, this, &TF_ProcessarContabilizacaoInconsistencia::AtualizaTotal);
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);
    // Called last, when the widgets exist. An exception here aborts the construction, which
    // ProcessaInconsistenciaContabil records as a failure before showing the plain message.
    FormCreate();
}

void TF_ProcessarContabilizacaoInconsistencia::AtualizaTotal()
{
    // A closed query counts as zero, so recordCount() is not asked of an inactive data set.
    Label_Total->setText(QString::number(Q_Inconsistencia->active() ? Q_Inconsistencia->recordCount() : 0));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual(NomeDataBase).toDouble());
    const QString &formato = rtl::formatSettings().ShortDateFormat;
    // Both ends are the server's current date, so the period covers a single day unless midnight
    // passes between the two calls.
    sPeriodoContabil = rtl::FormatDateTime(formato, DataHoraServidor(NomeDataBase)) + QStringLiteral(" a ") +
                       rtl::FormatDateTime(formato, DataHoraServidor(NomeDataBase));
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() { TF_Single_Form5::FormShow(); }

// Copies the header texts prepared by FormCreate into the fields that the page header prints;
// Relatorio calls it before drawing anything.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa = sEmpresaContabil;
    pplbPeriodo = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid())
        throw db::DbError(QStringLiteral("Nenhuma impressora disponível para imprimir o relatório."));
    Relatorio(printer);
}

// Prints the rows of Q_Inconsistencia on the given printer, measuring each row before drawing it.
// The header lambda resets y and raises the page number, the footer lambda prints that number, so
// each page needs the header first and the footer last.
void TF_ProcessarContabilizacaoInconsistencia::Relatorio(QPrinter &printer)
{
    RelatorioBeforePrint();
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Relação Inconsistências Contabilização"));
    QPainter p;
    if (!p.begin(&printer))
        throw db::DbError(QStringLiteral("Não foi possível iniciar a impressão do relatório."));

    // Moved to the origin because the painter's coordinates start at the printable corner, not at
    // the paper's edge. A4 with 10 mm margins leaves 190 x 277 mm. It is read after the page
    // set-up above, on which it depends.
    const QRectF pagina = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    // Printer units per millimetre: at 600 dpi, 600 / 25.4 is about 23.6.
    const double mm = printer.resolution() / 25.4;
    QFont normal(QStringLiteral("Arial"));
    normal.setPointSizeF(8);
    QFont negrito = normal;
    negrito.setBold(true);
    QFont titulo = negrito;
    titulo.setPointSizeF(13);

    // Columns in caption order: Empresa, Espécie, Documento, Descrição, Data, Chave.
    struct Coluna {
        QString titulo;
        double largura; // mm
    };
    // Widths accumulate into left edges at 0, 16, 34, 60, 145 and 165 mm. The last width is 0
    // because nothing follows it: Chave may use the remaining 25 mm or so. The row code addresses
    // the columns by index, so reordering them means changing it too.
    const QList<Coluna> colunas{{QStringLiteral("Empresa"), 16}, {QStringLiteral("Espécie"), 18},
                                {QStringLiteral("Documento"), 26}, {QStringLiteral("Descrição"), 85},
                                {QStringLiteral("Data"), 20}, {QStringLiteral("Chave"), 0}};
    QVector<double> x;
    double acumulado = 0;
    for (const Coluna &c : colunas) {
        x << acumulado;
        acumulado += c.largura * mm;
    }
    // Measured with the printer as device; screen metrics would give a height in the wrong units.
    const double alturaLinha = QFontMetricsF(normal, &printer).height();
    const double rodapeAltura = alturaLinha * 2;
    const QString emissao = rtl::FormatDateTime(rtl::formatSettings().ShortDateFormat, rtl::now());
    int numeroPagina = 0;
    double y = 0;

    auto cabecalho = [&] {
        ++numeroPagina;
        y = 0;
        p.setFont(titulo);
        const double ht = QFontMetricsF(titulo, &printer).height();
        p.drawText(QRectF(0, y, pagina.width(), ht), Qt::AlignHCenter, QStringLiteral("Relação Inconsistências Contabilização"));
        y += ht + 2 * mm;
        p.setFont(negrito);
        // A point passed to drawText is the baseline, not the top, so 0.8 of a line is added to
        // place the text inside its line.
        p.drawText(QPointF(0, y + alturaLinha * 0.8), QStringLiteral("Empresa:"));
        p.drawText(QPointF(0, y + alturaLinha * 1.8), QStringLiteral("Período:"));
        p.setFont(normal);
        p.drawText(QPointF(18 * mm, y + alturaLinha * 0.8), pplbEmpresa);
        p.drawText(QPointF(18 * mm, y + alturaLinha * 1.8), pplbPeriodo);
        y += alturaLinha * 2 + 2 * mm;
        p.setFont(negrito);
        for (int i = 0; i < colunas.size(); ++i)
            p.drawText(QPointF(x[i], y + alturaLinha * 0.8), colunas[i].titulo);
        y += alturaLinha;
        p.drawLine(QPointF(0, y), QPointF(pagina.width(), y));
        y += 1 * mm;
        p.setFont(normal);
    };
    auto rodape = [&] {
        const double yr = pagina.height() - rodapeAltura;
        p.drawLine(QPointF(0, yr), QPointF(pagina.width(), yr));
        p.setFont(normal);
        p.drawText(QPointF(0, yr + alturaLinha), QStringLiteral("Dravo - Sistema de Gestão Empresarial"));
        // The rectangle ends 30 mm short of the right edge, leaving room for the page number that
        // the next call aligns to that edge.
        p.drawText(QRectF(0, yr + 1, pagina.width() - 30 * mm, alturaLinha * 1.2), Qt::AlignRight,
                   QStringLiteral("Emissão: ") + emissao);
        p.drawText(QRectF(0, yr + 1, pagina.width(), alturaLinha * 1.2), Qt::AlignRight,
                   QStringLiteral("Pag.: ") + QString::number(numeroPagina));
    };

    cabecalho();
    db::Query &q = *Q_Inconsistencia;
    if (!q.active())
        q.open();
    // The loop moves the same cursor the grid uses; its position is kept here and put back after
    // printing.
    const int posicao = q.recNo();
    // Keeps the grid from following the loop row by row. Both ways out must enable the controls
    // again, or the grid would stop updating.
    q.disableControls();
    try {
        for (q.first(); !q.eof(); q.next()) {
            // 85 mm less 2 mm: the description wraps at 83 mm and keeps a gap before the date
            // column.
            const double larguraMemo = colunas[3].largura * mm - 2 * mm;
            QTextDocument memo;
            memo.setDefaultFont(normal);
            // Lays the text out in printer units. Without it, the height below would not match the
            // page coordinates.
            memo.documentLayout()->setPaintDevice(&printer);
            memo.setTextWidth(larguraMemo);
            // The default document margin would push the description out of line with the other
            // columns and inflate the row's height.
            memo.setDocumentMargin(0);
            memo.setPlainText(q.fieldByName(QStringLiteral("DESCRICAO_ERRO")).asString());
            // The description decides the row's height, with one line as the minimum, so an empty
            // description still takes a full line.
            const double altura = qMax(alturaLinha, memo.size().height());
            // Tested before drawing, so a row that does not fit in the space left moves whole to
            // the next page. The limit keeps the two footer lines and 1 mm free.
            if (y + altura > pagina.height() - rodapeAltura - 1 * mm) {
                rodape();
                printer.newPage();
                cabecalho();
            }
            const double base = y + alturaLinha * 0.8;
            const auto &data = q.fieldByName(QStringLiteral("DATA"));
            p.drawText(QPointF(x[0], base), q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asString());
            p.drawText(QPointF(x[1], base), q.fieldByName(QStringLiteral("ESPECIE")).asString());
            p.drawText(QPointF(x[2], base), q.fieldByName(QStringLiteral("DOCUMENTO")).asString());
            p.save();
            // drawContents starts at the painter's origin, so the origin is moved to the cell's
            // top-left corner and restored for the remaining columns.
            p.translate(x[3], y);
            memo.drawContents(&p);
            p.restore();
            p.drawText(QPointF(x[4], base),
                       data.isNull() ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), data.asFloat()));
            p.drawText(QPointF(x[5], base), q.fieldByName(QStringLiteral("CHAVE")).asString());
            y += altura + 1 * mm;
        }
    } catch (...) {
        q.enableControls();
        p.end();
        // The caller gets the original exception once the grid is active again and the painter is
        // closed.
        throw;
    }
    q.enableControls();
    // Skips the return when there was no current record, as with an empty list.
    if (posicao > 0)
        q.setRecNo(posicao);
    // The loop prints a footer only when it changes page, so the last page gets its own here; with
    // no rows, that is the only page.
    rodape();
    p.end();
}
