#pragma once
// Unit U_VerificaSenha: a database user confirms an operation with his password. The pair is
// proved by opening a connection of the dialog's own with it; the password serves that one
// connection and is kept nowhere.

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace db {
class Database;
}

class TF_VerificaSenha : public QDialog {
    Q_OBJECT
public:
    explicit TF_VerificaSenha(QWidget *parent = nullptr);
    ~TF_VerificaSenha() override;

    QLineEdit *Usuario;
    QLineEdit *Senha;
    QPushButton *B_Ok, *B_Cancelar;

    bool Conectou = false;
    bool encerra_item = false;

    void FormShow();
    void UsuarioExit();
    void B_OkClick();
    void B_CancelarClick();

    // Unattended runs and tests (see ui::Dialogs): an input request whose answer is the user,
    // a line feed and the password; Cancel cancels. A failed pair asks again only when the
    // next answer brings a value, so no run loops.
    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    db::Database *Conexao;
};
