/*
 * Asks for a database user and password and proves them by logging on with a separate connection,
 * which is closed again at once. Windowed and unattended runs share the same path: both prepare
 * the fields with FormShow and finish in B_OkClick, which sets Conectou and accepts the dialog
 * only when the logon worked. Callers can read the outcome from the result of exec or from
 * Conectou.
 */
#include "U_VerificaSenha.h"
#include "U_DRAVO7.h"
#include "U_Global_Library.h"

#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

TF_VerificaSenha::TF_VerificaSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_VerificaSenha"));
    setWindowTitle(QStringLiteral("Login"));
    auto *grade = new QGridLayout(this);
    grade->addWidget(new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), this), 0, 0, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Usuário"), this), 1, 0);
    Usuario = new QLineEdit(this);
    Usuario->setObjectName(QStringLiteral("Usuario"));
    grade->addWidget(Usuario, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Senha"), this), 2, 0);
    Senha = new QLineEdit(this);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    grade->addWidget(Senha, 2, 1);
    auto *botoes = new QHBoxLayout;
    B_Ok = new QPushButton(QStringLiteral("&OK"), this);
    B_Cancelar = new QPushButton(QStringLiteral("&Cancela"), this);
    B_Ok->setObjectName(QStringLiteral("B_Ok"));
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    // With auto-default off, Enter does not press whichever button has the focus; keyPressEvent
    // alone decides what Enter does.
    B_Ok->setAutoDefault(false);
    B_Cancelar->setAutoDefault(false);
    botoes->addWidget(B_Ok);
    botoes->addWidget(B_Cancelar);
    grade->addLayout(botoes, 3, 0, 1, 2);
    // A connection of the dialog's own, so the library's connection and its transaction stay as they are.
    Conexao = new db::Database(QStringLiteral("VerificaSenha-") + QUuid::createUuid().toString(QUuid::WithoutBraces), this);
    ui::connectGuarded(B_Ok, &QPushButton::clicked, this, [this] { B_OkClick(); });
    ui::connectGuarded(B_Cancelar, &QPushButton::clicked, this, [this] { B_CancelarClick(); });
    ui::connectGuarded(Usuario, &QLineEdit::editingFinished, this, [this] { UsuarioExit(); });
    encerra_item = false;
}

TF_VerificaSenha::~TF_VerificaSenha()
{
    Conexao->close();
}

// The guard keeps an exception from FormShow from escaping into Qt's event handling.
void TF_VerificaSenha::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::guard([this] { FormShow(); });
}

// Suggests the known user and moves straight to the password. Conectou is reset so that an earlier
// success does not count for a new showing.
void TF_VerificaSenha::FormShow()
{
    Usuario->setText(BuscaUsuario());
    if (!Usuario->text().isEmpty() && Senha->isEnabled())
        Senha->setFocus();
    Conectou = false;
}

// Runs when the user field is left, and again from B_OkClick for the cases where the field was
// filled without being left.
void TF_VerificaSenha::UsuarioExit() { Usuario->setText(Usuario->text().toUpper()); }

void TF_VerificaSenha::B_OkClick()
{
    UsuarioExit();
    // Every failure (wrong pair, locked account, no server) ends in the same message.
    try {
        // Closed first so that the new server name is set on a closed connection.
        Conexao->close();
        const db::Database *principal = Global_Library->DBXConnection;
        QString banco = principal->param(QStringLiteral("SERVER NAME"));
        if (banco.isEmpty())
            banco = principal->connection().databaseName(); // the host's adopted connection
        Conexao->params() = QStringList{QStringLiteral("SERVER NAME=") + banco};
        Conexao->openLogon(Usuario->text(), Senha->text());
    } catch (const std::exception &) {
    }
    // The connection's state decides, not the absence of an exception. It is read before the close
    // below, which would make it false.
    Conectou = Conexao->connected();
    Conexao->close();
    if (Conectou) {
        accept();
        return;
    }
    ui::Dialogs::messageDlg(QStringLiteral("Senha e usuário não combinam !"), ui::DialogType::Error, ui::Button::OK);
    if (Senha->isEnabled() && sender() != Senha)
        Senha->setFocus();
}

void TF_VerificaSenha::B_CancelarClick() { reject(); }

int TF_VerificaSenha::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return QDialog::exec();
    FormShow();
    // QDialog::exec does not run on this path, so a result left from an earlier run has to be
    // cleared here.
    setResult(QDialog::Rejected);
    for (bool primeira = true;; primeira = false) {
        ui::DialogRequest r;
        r.kind = ui::DialogRequest::Kind::Input;
        r.caption = windowTitle();
        r.text = QStringLiteral("Digite o nome do usuário e a senha");
        r.buttons = ui::Button::OK | ui::Button::Cancel;
        r.value = Usuario->text(); // never the password
        const ui::Answer a = ui::Dialogs::request(r);
        const ui::Button b = a.button == ui::Button::None ? r.effectiveDefault() : a.button;
        // The first round may go on without a value and tries what the fields already hold. From
        // the second round on a missing value ends the dialog, since the same pair would only fail
        // again.
        if (b != ui::Button::OK || (!primeira && !a.value)) {
            B_CancelarClick();
            break;
        }
        if (a.value) {
            // The answer "ANA", line feed, "x1" gives user ANA and password x1. The second call
            // has no end index, so further line feeds stay part of the password.
            Usuario->setText(a.value->section(QLatin1Char('\n'), 0, 0));
            Senha->setText(a.value->section(QLatin1Char('\n'), 1));
        }
        B_OkClick();
        if (Conectou)
            break;
    }
    return result();
}

// Enter confirms only when both fields are filled; from the user field with an empty password it
// moves to the password, and otherwise it does nothing. Escape goes through the cancel button, and
// other keys keep QDialog's handling.
void TF_VerificaSenha::keyPressEvent(QKeyEvent *event)
{
    ui::guard([this, event] {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (!Usuario->text().trimmed().isEmpty() && !Senha->text().trimmed().isEmpty())
                B_Ok->click();
            else if (Usuario->hasFocus() && Senha->text().isEmpty())
                Senha->setFocus();
        } else if (event->key() == Qt::Key_Escape) {
            B_Cancelar->click();
        } else {
            QDialog::keyPressEvent(event);
        }
    });
}
