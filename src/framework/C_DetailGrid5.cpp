/*
 * Runs a detail form over a query's current row, for inserting, changing, viewing or deleting. The
 * entry methods store the query in MainTable, put it into the right state and run the dialog
 * modally; the buttons and shortcuts then save through Grava or leave through close, where
 * FormClose asks about pending changes. Saving and deleting share one pattern: transaction, cached
 * updates, the OnCommit callback, commit. When updates are forbidden, the first activation
 * disables the controls and keeps their state in SavedObjects, which a later NovoRegistro
 * restores.
 */
#include "C_DetailGrid5.h"
#include "C_Global_Form5.h"
#include "U_DataModule_Library.h"
#include "U_FuncoesBanco.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/Translation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The library's dispatcher is looked up on each call, so it is used as soon as it exists. Until
// then one fallback is shared by all callers and owned by the application object.
ui::LangDispatcher *dispatcherDaBiblioteca()
{
    static ui::LangDispatcher *reserva = nullptr;
    if (DataModule_Library && DataModule_Library->siLangDispatcher_Main)
        return DataModule_Library->siLangDispatcher_Main;
    if (!reserva)
        reserva = new ui::LangDispatcher(qApp);
    return reserva;
}

// True while the row has an open edit or insert; a null dataset counts as not editing.
bool editando(db::DataSet *ds)
{
    return ds && (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert);
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_barra.Monta(this, layout);
    B_Novo = m_barra.AdicionaBotao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                   QStringLiteral("Gravar e inserir um registro"));
    B_Grava = m_barra.AdicionaBotao(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                    QStringLiteral("Gravar e fechar a tela"));
    m_barra.AdicionaSeparador();
    B_Sair = m_barra.AdicionaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                   QStringLiteral("Fechar a janela"));
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    layout->addWidget(Client, 1);

    // Only an action marked ativa is added to the window and so answers its shortcut there. Novo1
    // and Adiciona1 both use Insert: were both active, Qt would find the key ambiguous and trigger
    // neither.
    auto acao = [this](QMenu *menu, const char *nome, const QString &texto, const QKeySequence &atalho, bool ativa) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        a->setShortcut(atalho);
        menu->addAction(a);
        if (ativa) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        return a;
    };
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = acao(PopupMenu1, "Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), true);
    Grava1 = acao(PopupMenu1, "Grava1", QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S), true);
    Sair1 = acao(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), true);
    // The grid menu of derived forms; its items have no handlers here.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = acao(PopupMenu2, "Adiciona1", QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert), false);
    Modifica1 = acao(PopupMenu2, "Modifica1", QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return), false);
    Exclui1 = acao(PopupMenu2, "Exclui1", QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete), false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    siLang_F_DetailGrid5 = new ui::LangTexts(dispatcherDaBiblioteca(), this);
    siLang_F_DetailGrid5->add(QStringLiteral("IDS_0"), QStringLiteral("Deseja excluir registro?"),
                              QStringLiteral("Desea borrar el registro?"), QStringLiteral("Do you delete record?"));
    siLang_F_DetailGrid5->add(QStringLiteral("IDS_1"), QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                              QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?"));

    Foco = ui::FocusRouter::of(this);
    Preview = new ui::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPress(e); });
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, &TF_DetailGrid5::B_NovoClick);
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_DetailGrid5::B_GravaClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_DetailGrid5::B_SairClick);
    ui::connectGuarded(Novo1, &QAction::triggered, this, &TF_DetailGrid5::Novo1Click);
    ui::connectGuarded(Grava1, &QAction::triggered, this, &TF_DetailGrid5::Grava1Click);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_DetailGrid5::Sair1Click);
    FormCreate();
}

QToolButton *TF_DetailGrid5::AdicionaBotao(const QString &nome, const QString &texto, const QString &dica)
{
    return m_barra.AdicionaBotao(nome, texto, dica, B_Sair);
}

// Gives the callbacks harmless defaults, because calling an empty std::function throws. Slot 0 of
// SavedObjects is reserved for the saved OnShow, so the list has at least one entry from the
// start.
void TF_DetailGrid5::FormCreate()
{
    OnCommit = [](bool) {};
    OnCancel = [] {};
    OnShow = [this] { FormShow(); };
    SavedObjects.resize(1);
}

// The first field to have the focus is remembered, so later showings and each new record started
// by B_NovoClick begin in the same place.
void TF_DetailGrid5::FormShow()
{
    if (!FirstTabField)
        FirstTabField = focusWidget() && focusWidget() != this ? focusWidget() : nullptr;
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisible() &&
        FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::showEvent(QShowEvent *e)
{
    ui::Guarded<QDialog>::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not prepare the form again. If OnShow fails, the half-prepared form is
    // handed to FechaMalMontado.
    if (!e->spontaneous() && OnShow && !ui::guard(OnShow))
        FechaMalMontado(this);
}

// The base class handles the event first, so FormActivate works on a window whose activation has
// been processed.
bool TF_DetailGrid5::event(QEvent *e)
{
    const bool r = ui::Guarded<QDialog>::event(e);
    if (e->type() == QEvent::WindowActivate)
        ui::guard([this] { FormActivate(); });
    return r;
}

// Reads the three prohibitions from the database package; NVL makes an unset one count as
// permitted.
void TF_DetailGrid5::LePermissoes()
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT NVL(dravo.pkg_dravo.get_NO_INSERT,0) NO_INSERT, "
                            "NVL(dravo.pkg_dravo.get_NO_UPDATE,0) NO_UPDATE, "
                            "NVL(dravo.pkg_dravo.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q.open();
    NO_Insert = q.fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1;
    NO_Update = q.fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1;
    NO_Delete = q.fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1;
}

// Undoes what FormActivate did. Entry 0 holds only the OnShow callback; the others hold a control
// with its former state. The casts are unchecked and rely on SavedClass, so the names must match
// those FormActivate writes. Objects that are gone are skipped.
void TF_DetailGrid5::RestauraObjetos()
{
    for (int i = 0; i < SavedObjectsCount && i < SavedObjects.size(); ++i) {
        TSavedObject &s = SavedObjects[i];
        if (i == 0) {
            if (s.OnShow)
                OnShow = s.OnShow;
            continue;
        }
        if (!s.SavedObject)
            continue;
        if (s.SavedClass == QLatin1String("TSpeedButton"))
            static_cast<QWidget *>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == QLatin1String("TMenuItem"))
            static_cast<QAction *>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == QLatin1String("TDBGrid"))
            static_cast<ui::DBGrid *>(s.SavedObject.data())->setReadOnly(s.ReadOnly);
    }
    SavedObjects.resize(1);
    SavedObjects[0] = TSavedObject();
}

// Drops a row still being edited when the dialog has ended, such as the blank one B_NovoClick
// opens after saving, so the query does not return to the caller in edit or insert state.
void TF_DetailGrid5::CancelaPendente()
{
    if (editando(MainTable))
        MainTable->cancel();
}

int TF_DetailGrid5::ExecModal() { return exec(); }

// Controls locked by an earlier read-only showing are released first, and SaveObjectsNow is
// cleared so that FormActivate does not lock them again during the insert.
void TF_DetailGrid5::NovoRegistro(db::Query *query)
{
    MainTable = query;
    LePermissoes();
    RestauraObjetos();
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
    Novo();
    ExecModal();
    CancelaPendente();
}

void TF_DetailGrid5::AlteraRegistro(db::Query *query)
{
    MainTable = query;
    LePermissoes();
    // FormActivate empties OnShow when it locks the form; it is put back here so that this showing
    // is prepared as well.
    if (!OnShow && !SavedObjects.isEmpty() && SavedObjects[0].OnShow)
        OnShow = SavedObjects[0].OnShow;
    // Only requests the locking; FormActivate does it once the window is active, after the
    // controls have been created and shown.
    SaveObjectsNow = NO_Update;
    Altera();
    ExecModal();
    CancelaPendente();
}

// Shows the row without putting the query into edit state. Both the buttons and the menu actions
// are disabled, and their former states are put back after the dialog, as the same form can serve
// for editing next.
void TF_DetailGrid5::ConsultaRegistro(db::Query *query)
{
    MainTable = query;
    const bool grava = B_Grava->isEnabled(), novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled(), novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    ExecModal();
    B_Grava->setEnabled(grava);
    B_Novo->setEnabled(novo);
    Grava1->setEnabled(grava1);
    Novo1->setEnabled(novo1);
}

// Retorno is input as well as output: with Pergunta false no question is asked and the caller must
// pass Yes in it, or nothing is deleted.
void TF_DetailGrid5::ExcluiRegistro(db::Query *query, bool Pergunta, ui::Button &Retorno)
{
    MainTable = query;
    if (Pergunta)
        Retorno = ui::Dialogs::messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")),
                                          ui::DialogType::Confirmation, ui::Button::Yes | ui::Button::No);
    if (Retorno != ui::Button::Yes)
        return;
    db::Database &base = db::Database::byName(query->databaseName());
    try {
        // A transaction that is already open is joined, and it is then also committed or rolled
        // back here, together with whatever the caller had done in it.
        if (!base.inTransaction())
            base.startTransaction();
        query->remove();
        if (query->cachedUpdates())
            query->applyUpdates();
        // Called before the commit so that the callback's own changes belong to the same
        // transaction and an exception from it undoes the deletion. The argument is true for a
        // deletion and false for a save.
        OnCommit(true);
        if (base.inTransaction())
            base.commit();
    } catch (...) {
        if (base.inTransaction())
            base.rollback();
        // The rollback restores the database only; this discards the deletion still held in the
        // query's cache.
        Cancela();
        throw;
    }
    // The cache is cleared only after the database commit, so a failure before that still finds
    // the pending changes.
    if (query->cachedUpdates())
        query->commitUpdates();
}

void TF_DetailGrid5::Novo() { MainTable->insert(); }

void TF_DetailGrid5::Altera() { MainTable->edit(); }

// Posts the row, applies cached updates, calls OnCommit and commits, all in one transaction. An
// open transaction is joined and ended here too.
void TF_DetailGrid5::Grava()
{
    db::Database &base = db::Database::byName(MainTable->databaseName());
    try {
        if (!base.inTransaction())
            base.startTransaction();
        if (editando(MainTable))
            MainTable->post();
        if (MainTable->cachedUpdates())
            MainTable->applyUpdates();
        OnCommit(false);
        if (base.inTransaction())
            base.commit();
    } catch (...) {
        if (base.inTransaction())
            base.rollback();
        // Puts the row back into edit state so the operator can correct it and try again. The
        // rethrow keeps callers from going on to a new record or closing the form.
        Altera();
        throw;
    }
    if (MainTable->cachedUpdates())
        MainTable->commitUpdates();
}

// Affects cached updates only; an edit on a query without a cache is dropped by CancelaPendente.
void TF_DetailGrid5::Cancela()
{
    if (MainTable && MainTable->cachedUpdates())
        MainTable->cancelUpdates();
}

// Runs the exit handler of the active control as if the operator had left it, because a shortcut
// saves without moving the focus. The control is held by a QPointer since its handler may delete
// it.
void TF_DetailGrid5::ExecutaOnExit()
{
    QPointer<QWidget> ativo = Foco->activeControl();
    if (!ativo)
        return;
    // The handler is taken off before the focus is removed, so it runs once, by the direct call
    // below, and its exception reaches the caller.
    ui::FocusRouter::Handler saida = Foco->takeExit(ativo);
    auto final = [&] {
        if (ativo && saida)
            Foco->setExit(ativo, saida);
        if (ativo && ativo->isEnabled() && ativo->isVisible())
            ativo->setFocus(Qt::OtherFocusReason);
    };
    try {
        Foco->removeFocus();
        if (saida)
            saida(ativo);
    } catch (...) {
        // The handler and the focus are put back on failure too, otherwise the control would lose
        // its exit check for good.
        final();
        throw;
    }
    final();
}

void TF_DetailGrid5::CliqueTitulo(ui::DBGrid *grid, int column)
{
    auto *q = qobject_cast<db::Query *>(grid->dataSet());
    // A grid on another kind of dataset is ignored here, whereas the consultation form throws in
    // that case.
    if (q)
        ui::reorderQuery(*q, grid->fieldName(column), true);
}

// Locks the form when AlteraRegistro found updates forbidden. SavedObjectsCount includes entry 0:
// with five controls saved it ends at 6, and they sit at positions 1 to 5.
void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    raise();
    SavedObjects.resize(1);
    SavedObjects[0] = TSavedObject();
    // OnShow is moved into entry 0 and emptied, so it does not run again while the form is locked.
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;
    // Everything the operator could change with, except the way out.
    const QList<QObject *> componentes = findChildren<QObject *>();
    for (QObject *c : componentes) {
        TSavedObject s;
        s.SavedObject = c;
        if (auto *b = qobject_cast<QToolButton *>(c)) {
            // B_Sair, and Sair1 below, stay enabled so that the operator can still leave.
            if (b == B_Sair)
                continue;
            s.SavedClass = QStringLiteral("TSpeedButton");
            s.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (auto *a = qobject_cast<QAction *>(c)) {
            if (a == Sair1 || a->isSeparator())
                continue;
            s.SavedClass = QStringLiteral("TMenuItem");
            s.Enabled = a->isEnabled();
            a->setEnabled(false);
        } else if (auto *g = qobject_cast<ui::DBGrid *>(c)) {
            s.SavedClass = QStringLiteral("TDBGrid");
            s.ReadOnly = g->readOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        SavedObjects.append(s);
        ++SavedObjectsCount;
    }
    // Cleared so that the next activation does not record the already disabled states as the
    // original ones.
    SaveObjectsNow = false;
}

// Returns whether the form may close. With updates forbidden there is nothing to ask about.
bool TF_DetailGrid5::FormClose()
{
    if (!MainTable || NO_Update)
        return true;
    // Runs before the test below, so that a change made by the current field's exit handler is
    // counted as pending.
    if (editando(MainTable))
        ExecutaOnExit();
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || DataSetAlterado(MainTable))) {
        const ui::Button r = ui::Dialogs::messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")),
                                                     ui::DialogType::Confirmation,
                                                     ui::Button::Yes | ui::Button::No | ui::Button::Cancel);
        // None, a question closed without a choice, is treated like Cancel: the form stays open
        // and nothing is lost.
        if (r == ui::Button::Cancel || r == ui::Button::None)
            return false;
        if (r == ui::Button::Yes)
            Grava();
        else
            Cancela();
    }
    return true;
}

void TF_DetailGrid5::closeEvent(QCloseEvent *e)
{
    if (!FormClose()) {
        e->ignore();
        return;
    }
    ui::Guarded<QDialog>::closeEvent(e);
}

// Makes Enter move between fields as Tab does; the return value tells the key preview whether the
// key was used.
bool TF_DetailGrid5::FormKeyPress(QKeyEvent *e) { return ui::enterAsTab(this, e, ui::EnterMode::Form); }

// The order matters: the field's exit handler may still change the row, Grava throws on failure so
// that no new row is started, and OnShow then prepares the form for the new record.
void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow)
        OnShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    // Reached only after a successful save; close still passes through FormClose.
    close();
}

void TF_DetailGrid5::B_SairClick() { close(); }
// The menu actions press the buttons instead of calling the handlers, so a disabled button also
// blocks its shortcut.
void TF_DetailGrid5::Novo1Click() { B_Novo->click(); }
void TF_DetailGrid5::Grava1Click() { B_Grava->click(); }
void TF_DetailGrid5::Sair1Click() { B_Sair->click(); }
