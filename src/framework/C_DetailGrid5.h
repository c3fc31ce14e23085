#pragma once
// Base of the library's modal record editors: edits one record of a query owned by the
// caller, saves it inside a database transaction and turns read-only when the host's
// permission package forbids updates.

#include "C_Global_Form5.h"

#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <QVector>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DBGrid;
class FocusRouter;
class KeyPreview;
class LangTexts;
}

struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass; // "TSpeedButton", "TMenuItem", "TDBGrid"
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void()> OnShow;
};

class TF_DetailGrid5 : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget *parent = nullptr);

    QToolButton *B_Novo;
    QToolButton *B_Grava;
    QToolButton *B_Sair;
    QMenu *PopupMenu1;
    QAction *Novo1, *Grava1, *Sair1;
    QMenu *PopupMenu2;
    QAction *Adiciona1, *Modifica1, *Exclui1;
    ui::LangTexts *siLang_F_DetailGrid5;
    QWidget *Client; // where derived forms put their controls
    ui::FocusRouter *Foco;
    ui::KeyPreview *Preview;

    db::Query *MainTable = nullptr;
    QPointer<QWidget> FirstTabField;
    std::function<void(bool excluindo)> OnCommit;
    std::function<void()> OnCancel;
    // The form's show handler; derived forms replace it with theirs, which calls FormShow first.
    std::function<void()> OnShow;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    QVector<TSavedObject> SavedObjects; // entry 0: the show handler; then the disabled controls
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;

    // Entry methods: `query` becomes MainTable.
    void NovoRegistro(db::Query *query);
    void AlteraRegistro(db::Query *query);
    void ConsultaRegistro(db::Query *query);
    void ExcluiRegistro(db::Query *query, bool Pergunta, ui::Button &Retorno);

    void LePermissoes();
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();
    void CliqueTitulo(ui::DBGrid *grid, int column);

    void FormCreate();
    void FormShow();
    void FormActivate();
    // false: the form stays open.
    bool FormClose();
    bool FormKeyPress(QKeyEvent *e);
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

    QToolButton *AdicionaBotao(const QString &nome, const QString &texto, const QString &dica);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;

private:
    void RestauraObjetos();
    void CancelaPendente();
    int ExecModal();
    TBarraFerramentas5 m_barra;
};
