/*
 * Sends GRF files stored in the database to the label printer through two modal dialogs.
 * CarregarGRF puts the layout ids in the scratch table CLAUSULA_IN under key 99, and the package
 * dialog uses them to decide which packages start out marked. Its confirm button writes the marked
 * package ids under key 1 and opens Q_GrfItem over them. The send dialog then works on that same
 * query, reached through the global F_ImpressaoEtiquetaInternaGRF, so the package dialog must be
 * registered there and stay alive while files are sent.
 */
#include "U_ImpressaoEtiquetaInternaGRF.h"
#include "framework/U_DataModule_Library.h"

#include "U_EtiquetaZPL.h"
#include "U_PortaImpressao.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using db::Query;
using ui::Dialogs;
using ui::DialogType;

// Set by CarregarGRF before the dialog runs and cleared by the dialog's destructor. The send
// dialog takes its file list through it and does nothing on confirm while it is null.
TF_ImpressaoEtiquetaInternaGRF *F_ImpressaoEtiquetaInternaGRF = nullptr;

namespace {

// Changes one column of the current row as a complete edit and post, so the row is out of edit
// mode before a caller's loop moves the cursor. Setting two columns takes two calls.
void coluna(db::DataSet &ds, const QString &campo, const QVariant &valor)
{
    ds.edit();
    ds.fieldByName(campo).setValue(valor);
    ds.post();
}

} // namespace

TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(QWidget *parent)
    : TF_ImpressaoEtiquetaInternaGRF(NomeDataBase, parent)
{
}

// Builds the queries and widgets but opens no query: FormShow opens three of them on each show,
// and btnConfirmarClick opens Q_GrfItem once the package list is written. The queries have this
// dialog as parent, so Qt deletes them with it.
TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(const QString &conexao, QWidget *parent)
    : TF_Global_Form5(parent), m_conexao(conexao)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
    setWindowTitle(QStringLiteral("Selecionar Pacotes GRF"));
    btnConfirmar = AdicionaBotao(QStringLiteral("btnConfirmar"), QStringLiteral("&Arquivos"), QStringLiteral("Arquivos"));
    btnPorta = AdicionaBotao(QStringLiteral("btnPorta"), QStringLiteral("&Porta"), QStringLiteral("Porta"));
    B_Sair = AdicionaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Sair"));

    // The lists keep their marks locally and never write them back.
    Q_Grf = new Query(m_conexao, this);
    // SELECIONADO is a constant 0 and not a table column, so every package comes back unmarked on
    // each open and FormShow sets the marks afterwards.
    Q_Grf->setSql(QStringLiteral("SELECT 0 AS SELECIONADO, P.* FROM DRAVO_PCP.PACOTE_GRF P ORDER BY P.ID_PACOTE_GRF"));
    Q_Grf->setCachedUpdates(true);
    Q_Layout = new Query(m_conexao, this);
    Q_Layout->setSql(QStringList{QStringLiteral("SELECT LE.ID_LAYOUT_EXP, LE.DESCRICAO FROM DRAVO_VEN.LAYOUT_EXP LE"),
                                 QStringLiteral(" WHERE LE.ID_LAYOUT_EXP IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 99)"),
                                 QStringLiteral(" ORDER BY LE.ID_LAYOUT_EXP")});
    // Not shown in a grid: it only supplies the ids of the linked packages to FormShow. It depends
    // on the same key 99 rows as Q_Layout.
    Q_ExpGRF = new Query(m_conexao, this);
    Q_ExpGRF->setSql(QStringList{QStringLiteral("SELECT EXG.ID_PACOTE_GRF FROM DRAVO_VEN.LAYOUT_EXP_GRF EXG"),
                                 QStringLiteral(" WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 99)"),
                                 QStringLiteral(" ORDER BY EXG.ID_PACOTE_GRF")});
    Q_GrfItem = new Query(m_conexao, this);
    // Unlike packages, files start marked with 1, so confirming at once sends them all. The lpad
    // gives STATUS a width of 254 characters, leaving room for the texts the send dialog writes
    // into a column that starts out blank.
    Q_GrfItem->setSql(QStringList{
        QStringLiteral("SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status,"),
        QStringLiteral("       P.DESCRICAO DESCRICAO_PACOTE"),
        QStringLiteral("  FROM DRAVO_PCP.ARQUIVOS_GRF G"),
        QStringLiteral("  JOIN DRAVO_PCP.PACOTE_GRF P ON P.ID_PACOTE_GRF = G.ID_PACOTE_GRF"),
        QStringLiteral(" WHERE G.ID_PACOTE_GRF IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 1)"),
        QStringLiteral(" ORDER BY P.ID_PACOTE_GRF, G.ID_ARQUIVOS_GRF")});
    Q_GrfItem->setCachedUpdates(true);

    pgcPacotes = new QTabWidget(Client);
    auto *pacotes = new QWidget;
    grdPacotes = new ui::DBGrid(pacotes);
    grdPacotes->setObjectName(QStringLiteral("grdPacotes"));
    grdPacotes->setDataSet(Q_Grf);
    grdPacotes->setColumns({{QStringLiteral("SELECIONADO"), QString(), QString()},
                            {QStringLiteral("ID_PACOTE_GRF"), QStringLiteral("Código Pacote"), QString()},
                            {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição Pacote"), QString()}});
    b_SelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), pacotes);
    b_DesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), pacotes);
    b_InverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), pacotes);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(b_SelecionarTodos);
    botoes->addWidget(b_DesmarcarTodos);
    botoes->addWidget(b_InverterSelecao);
    botoes->addStretch();
    auto *lp = new QVBoxLayout(pacotes);
    lp->addWidget(grdPacotes);
    lp->addLayout(botoes);
    pgcPacotes->addTab(pacotes, QStringLiteral("Pacotes"));
    // Created without a parent because addTab hands the grid to the tab widget, which then owns
    // it.
    grdLayouts = new ui::DBGrid;
    grdLayouts->setObjectName(QStringLiteral("grdLayouts"));
    grdLayouts->setReadOnly(true);
    grdLayouts->setDataSet(Q_Layout);
    grdLayouts->setColumns({{QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("Código"), QString()},
                            {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), QString()}});
    pgcPacotes->addTab(grdLayouts, QStringLiteral("Layouts Utilizados"));
    auto *l = new QVBoxLayout(Client);
    l->addWidget(pgcPacotes);

    ui::connectGuarded(btnConfirmar, &QToolButton::clicked, this, &TF_ImpressaoEtiquetaInternaGRF::btnConfirmarClick);
    ui::connectGuarded(btnPorta, &QToolButton::clicked, this, &TF_ImpressaoEtiquetaInternaGRF::btnPortaClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_ImpressaoEtiquetaInternaGRF::B_SairClick);
    ui::connectGuarded(b_SelecionarTodos, &QPushButton::clicked, this, [this] { MarcarTodos(1); });
    ui::connectGuarded(b_DesmarcarTodos, &QPushButton::clicked, this, [this] { MarcarTodos(0); });
    ui::connectGuarded(b_InverterSelecao, &QPushButton::clicked, this, &TF_ImpressaoEtiquetaInternaGRF::InverterSelecao);
    resize(640, 420);
}

TF_ImpressaoEtiquetaInternaGRF::~TF_ImpressaoEtiquetaInternaGRF()
{
    // The check keeps a dialog that is being destroyed from clearing the pointer when it refers to
    // another instance.
    if (F_ImpressaoEtiquetaInternaGRF == this)
        F_ImpressaoEtiquetaInternaGRF = nullptr;
}

void TF_ImpressaoEtiquetaInternaGRF::showEvent(QShowEvent *e)
{
    TF_Global_Form5::showEvent(e);
    // FormShow runs queries that can throw, and Qt does not support exceptions leaving an event
    // handler, so the call goes through the guard.
    ui::guard([this] { FormShow(); });
}

// Reloads everything on each show, which discards marks set earlier by hand and returns to the
// ones that follow from the layouts.
void TF_ImpressaoEtiquetaInternaGRF::FormShow()
{
    Q_Grf->close();
    Q_Grf->open();
    Q_Layout->close();
    Q_Layout->open();
    btnConfirmar->setEnabled(!Q_Grf->isEmpty());

    // Every package a layout links is marked, whether one layout links it or both do.
    Q_ExpGRF->close();
    Q_ExpGRF->open();
    // Collecting the ids first lets one pass over Q_Grf decide each mark. With links 10, 11 and 11
    // again, the set holds 10 and 11, and exactly those two packages are marked.
    QSet<qint64> ligados;
    for (Q_ExpGRF->first(); !Q_ExpGRF->eof(); Q_ExpGRF->next())
        ligados.insert(Q_ExpGRF->fieldByName(QStringLiteral("ID_PACOTE_GRF")).asInteger());
    // The marking loop moves the cursor through the whole list. Controls stay disabled until the
    // cursor is back on the first row, so the grid does not follow each step.
    Q_Grf->disableControls();
    for (Q_Grf->first(); !Q_Grf->eof(); Q_Grf->next())
        if (ligados.contains(Q_Grf->fieldByName(QStringLiteral("ID_PACOTE_GRF")).asInteger()))
            coluna(*Q_Grf, QStringLiteral("SELECIONADO"), 1);
    Q_Grf->first();
    Q_Grf->enableControls();
    pgcPacotes->setCurrentIndex(0);
}

// Writes valor, 1 to mark or 0 to unmark, into each package row and leaves the cursor on the first
// one, so the user's current row is not kept.
void TF_ImpressaoEtiquetaInternaGRF::MarcarTodos(int valor)
{
    for (Q_Grf->first(); !Q_Grf->eof(); Q_Grf->next())
        coluna(*Q_Grf, QStringLiteral("SELECIONADO"), valor);
    Q_Grf->first();
}

void TF_ImpressaoEtiquetaInternaGRF::InverterSelecao()
{
    // Any value other than 0 counts as marked and becomes 0, while 0 becomes 1. Marks 1, 0, 1 turn
    // into 0, 1, 0.
    for (Q_Grf->first(); !Q_Grf->eof(); Q_Grf->next())
        coluna(*Q_Grf, QStringLiteral("SELECIONADO"),
               Q_Grf->fieldByName(QStringLiteral("SELECIONADO")).asInteger() != 0 ? 0 : 1);
    Q_Grf->first();
}

// The dialog's result is not needed: it stores the choice in the port file, and btnConfirmarClick
// reads that file anew on each click.
void TF_ImpressaoEtiquetaInternaGRF::btnPortaClick()
{
    TF_PortaImpressao porta(this);
    porta.exec();
}

void TF_ImpressaoEtiquetaInternaGRF::btnConfirmarClick()
{
    // Removes the package ids of the previous confirmation, which would otherwise be listed
    // together with the new ones.
    ExcluiClausulaIn(1, m_conexao);
    // A file without a port line (only the reader's serial settings) or with a blank port
    // names no port either.
    const QString porta = ExisteArquivoPorta() ? LePortaImpressao() : QString();
    if (porta.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("A porta de impressão não foi selecionada!"), DialogType::Error, ui::Button::OK);
        return;
    }
    for (Q_Grf->first(); !Q_Grf->eof(); Q_Grf->next())
        if (Q_Grf->fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1)
            InsereClausulaIn(1, Q_Grf->fieldByName(QStringLiteral("ID_PACOTE_GRF")).asFloat(), m_conexao);
    Q_Grf->first();
    // Closing and reopening makes the query read the ids just inserted. It also resets the list,
    // so each file is marked again and its status is blank, even after an earlier send.
    Q_GrfItem->close();
    Q_GrfItem->open();
    // The list is empty both when no package is marked and when the marked packages hold no files,
    // hence one message for the two cases.
    if (Q_GrfItem->isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"), DialogType::Warning,
                            ui::Button::OK);
        return;
    }
    // The caller owns the dialog NovoEnvio returns. It also has this dialog as Qt parent, which is
    // no conflict, since a child deleted first removes itself from its parent.
    std::unique_ptr<TF_ImpressaoEtiquetaInternaGRF_Enviar> envio(NovoEnvio());
    envio->sPorta = porta;
    envio->exec();
}

// Virtual so that a derived package dialog can supply its own send dialog, for instance one on
// another connection. It must return a new object, because btnConfirmarClick deletes it.
TF_ImpressaoEtiquetaInternaGRF_Enviar *TF_ImpressaoEtiquetaInternaGRF::NovoEnvio()
{
    return new TF_ImpressaoEtiquetaInternaGRF_Enviar(this);
}

// Empties the layout list before closing. CarregarGRF clears the same key at its start, so it does
// not depend on the dialog having been left through this button.
void TF_ImpressaoEtiquetaInternaGRF::B_SairClick()
{
    ExcluiClausulaIn(99, m_conexao);
    close();
}

TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(QWidget *parent)
    : TF_ImpressaoEtiquetaInternaGRF_Enviar(NomeDataBase, parent)
{
}

TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(const QString &conexao, QWidget *parent)
    : TF_Global_Form5(parent), m_conexao(conexao)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF_Enviar"));
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    btnConfirmar = AdicionaBotao(QStringLiteral("btnConfirmar"), QStringLiteral("&Enviar"),
                                 QStringLiteral("Envia .GRF para a Impressora"));
    // The content is fetched by id for one file at a time, so the list query need not carry the
    // content of each listed file.
    Q_ArqGRF = new Query(m_conexao, this);
    Q_ArqGRF->setSql(QStringLiteral("SELECT ARQUIVO FROM DRAVO_PCP.ARQUIVOS_GRF WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF"));
    grdArquivos = new ui::DBGrid(Client);
    grdArquivos->setObjectName(QStringLiteral("grdArquivos"));
    // The grid shows the package dialog's own query and not a copy, so marks changed here are what
    // btnConfirmarClick reads, and the statuses it writes appear in the grid.
    if (F_ImpressaoEtiquetaInternaGRF)
        grdArquivos->setDataSet(F_ImpressaoEtiquetaInternaGRF->Q_GrfItem);
    grdArquivos->setColumns({{QStringLiteral("SELECIONADO"), QString(), QString()},
                             {QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo GRF"), QString()},
                             {QStringLiteral("ID_ARQUIVOS_GRF"), QStringLiteral("ID"), QString()},
                             {QStringLiteral("DESCRICAO_PACOTE"), QStringLiteral("Pacote"), QString()},
                             {QStringLiteral("STATUS"), QStringLiteral("Status"), QString()}});
    Memo = new QPlainTextEdit(Client);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    auto *l = new QVBoxLayout(Client);
    l->addWidget(grdArquivos, 2);
    l->addWidget(Memo, 1);
    ui::connectGuarded(btnConfirmar, &QToolButton::clicked, this, &TF_ImpressaoEtiquetaInternaGRF_Enviar::btnConfirmarClick);
    resize(640, 480);
}

// Sends the marked files one after another and records each outcome in the memo and the STATUS
// column. A failed file does not stop the rest; failures are counted for the closing message.
void TF_ImpressaoEtiquetaInternaGRF_Enviar::btnConfirmarClick()
{
    Memo->clear();
    if (!F_ImpressaoEtiquetaInternaGRF)
        return;
    db::Query &itens = *F_ImpressaoEtiquetaInternaGRF->Q_GrfItem;
    bool algum = false;
    // A separate pass, so that nothing is sent or logged when no file is marked. It leaves the
    // cursor at the end, which is why the sending loop starts with first() again.
    for (itens.first(); !itens.eof(); itens.next())
        algum = algum || itens.fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1;
    if (!algum) {
        Dialogs::messageDlg(QStringLiteral("É Necessário selecionar ao menos um arquivo!"), DialogType::Warning,
                            ui::Button::OK);
        return;
    }
    const QString estacao = NomeTerminal();
    int falhas = 0;
    for (itens.first(); !itens.eof(); itens.next()) {
        if (itens.fieldByName(QStringLiteral("SELECIONADO")).asInteger() != 1)
            continue;
        const QString nome = itens.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString();
        // Common end of the failure paths. It does not touch SELECIONADO, so a file that could not
        // be sent stays marked and the next click tries it again.
        auto falhou = [&](const QString &linha) {
            Memo->appendPlainText(linha);
            coluna(itens, QStringLiteral("STATUS"), QStringLiteral("Falhou"));
            ++falhas;
        };
        try {
            // GENERIC is refused before any query or send. Each marked file gets the message box,
            // a memo line and a failed status.
            if (sPorta == QLatin1String("GENERIC")) {
                const QString msg = QStringLiteral("Porta inválida! (") + sPorta + QLatin1Char(')');
                Dialogs::messageDlg(msg, DialogType::Error, ui::Button::OK);
                falhou(QStringLiteral("FALHA: ") + msg + QStringLiteral(". Arquivo ") + nome);
                continue;
            }
            Q_ArqGRF->close();
            Q_ArqGRF->paramByName(QStringLiteral("ID_ARQUIVOS_GRF"))
                .setAsFloat(itens.fieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).asFloat());
            Q_ArqGRF->open();
            const QByteArray conteudo = Q_ArqGRF->fieldByName(QStringLiteral("ARQUIVO")).asString().toUtf8();
            Q_ArqGRF->close();
            try {
                io::sendToPort(sPorta, conteudo);
            } catch (const io::PrinterError &e) {
                // Only a failure to open the port is reported as denied access. Errors from other
                // stages are rethrown so that they do not get that text.
                if (e.stage() == io::PrinterError::Open) {
                    falhou(QStringLiteral("FALHA: Acesso Negado. Arquivo ") + nome);
                    continue;
                }
                throw;
            }
            Memo->appendPlainText(QStringLiteral("SUCESSO: Arquivo ") + nome + QStringLiteral(" OK!"));
            // Clearing the mark keeps a second click from sending this file again: with three
            // files marked and one failing to send, only that one is left for the retry.
            coluna(itens, QStringLiteral("SELECIONADO"), 0);
            coluna(itens, QStringLiteral("STATUS"), QStringLiteral("Enviado com sucesso!"));
            Query log(m_conexao);
            // Insert and commit run in one block, so the row of a file already sent stays even if
            // a later file fails. Date and user come from the database session, and only the
            // workstation name is taken from this program.
            log.setSql(QStringList{
                QStringLiteral("begin"),
                QStringLiteral("  insert into dravo_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao, id_arquivos_grf,"),
                QStringLiteral("    descricao_pacote, nome_arquivo, data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)"),
                QStringLiteral("  values (dravo_pcp.sq_arquivos_grf_impressao.nextval, :id_arquivos_grf, :descricao_pacote,"),
                QStringLiteral("    :nome_arquivo, sysdate, trim(user), :estacao_trabalho, :porta_impressao);"),
                QStringLiteral("  commit;"),
                QStringLiteral("end;")});
            log.paramByName(QStringLiteral("id_arquivos_grf")).setAsFloat(itens.fieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).asFloat());
            log.paramByName(QStringLiteral("descricao_pacote")).setAsString(itens.fieldByName(QStringLiteral("DESCRICAO_PACOTE")).asString());
            log.paramByName(QStringLiteral("nome_arquivo")).setAsString(nome);
            log.paramByName(QStringLiteral("estacao_trabalho")).setAsString(estacao);
            log.paramByName(QStringLiteral("porta_impressao")).setAsString(sPorta);
            log.execSQL();
        } catch (const std::exception &e) {
            // An exception may have left the query open, so it is closed before the next file sets
            // a new id.
            Q_ArqGRF->close();
            falhou(QStringLiteral("FALHA: ") + QString::fromUtf8(e.what()) + QStringLiteral(". Arquivo ") + nome);
        }
    }
    itens.first();
    if (falhas > 0)
        Dialogs::messageDlg(QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"),
                            DialogType::Warning, ui::Button::OK);
    else
        Dialogs::messageDlg(QStringLiteral("Procedimento de Envio concluído!"), DialogType::Information, ui::Button::OK);
}

void CarregarGRF(const QVariant &idLayoutEtqAbate, const QVariant &idLayoutClassificacao)
{
    // Layout ids left from an earlier call would add their packages to the marks. The list is
    // written on NomeDataBase, the connection the dialog's default constructor uses, so its
    // queries find these rows.
    ExcluiClausulaIn(99, NomeDataBase);
    // A layout the parameters leave empty has no packages to list.
    for (const QVariant &layout : {idLayoutEtqAbate, idLayoutClassificacao})
        if (!layout.isNull())
            InsereClausulaIn(99, layout, NomeDataBase);
    auto dialogo = std::make_unique<TF_ImpressaoEtiquetaInternaGRF>();
    // Must be set before exec, because the send dialog opened from within it looks for Q_GrfItem
    // here.
    F_ImpressaoEtiquetaInternaGRF = dialogo.get();
    dialogo->exec();
}
