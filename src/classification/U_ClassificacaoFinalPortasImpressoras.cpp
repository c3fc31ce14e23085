/*
 * Lets the operator choose between both label ports and one port of the list, and runs such
 * dialogs without a window. TGrupoImprimir keeps the choice in its radio buttons and combo box:
 * clicks and Escolhe() set it, Porta() reads it back as a text. The dialog around it only closes
 * as accepted, by F9 or its button, so the caller reads the choice afterwards. ExecSemJanela7
 * knows nothing of ports: three callbacks offer a value, apply the answer and confirm.
 */
#include "U_ClassificacaoFinalPortasImpressoras.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TGrupoImprimir::TGrupoImprimir(QWidget *parent) : QGroupBox(QStringLiteral("Imprimir"), parent)
{
    setObjectName(QStringLiteral("GroupBox1"));
    rdbTodas = new QRadioButton(QStringLiteral("Ambas as Portas"), this);
    rdbTodas->setObjectName(QStringLiteral("rdbTodas"));
    rdbPorta = new QRadioButton(QStringLiteral("Porta"), this);
    rdbPorta->setObjectName(QStringLiteral("rdbPorta"));
    cmbPortas = new QComboBox(this);
    cmbPortas->setObjectName(QStringLiteral("cmbPortas"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(rdbTodas);
    l->addWidget(rdbPorta);
    l->addWidget(cmbPortas);
    ui::connectGuarded(rdbTodas, &QRadioButton::clicked, this, &TGrupoImprimir::rdbTodasClick);
    ui::connectGuarded(rdbPorta, &QRadioButton::clicked, this, &TGrupoImprimir::rdbPortaClick);
}

void TGrupoImprimir::rdbTodasClick()
{
    // Escolhe() also calls this without a click. setChecked() emits toggled(), not clicked(), so
    // the slot does not call itself.
    rdbTodas->setChecked(true);
    cmbPortas->setCurrentIndex(-1);
    cmbPortas->setEnabled(false);
}

void TGrupoImprimir::rdbPortaClick()
{
    rdbPorta->setChecked(true);
    cmbPortas->setCurrentIndex(0);
    cmbPortas->setEnabled(true);
}

QString TGrupoImprimir::Porta() const { return rdbPorta->isChecked() ? cmbPortas->currentText() : QString(); }

bool TGrupoImprimir::Escolhe(const QString &porta)
{
    if (porta.trimmed().isEmpty()) {
        rdbTodasClick();
        return true;
    }
    // findText() matches the whole text and its case, so only the spaces around the answer are
    // forgiven; on a miss the earlier choice stays.
    const int i = cmbPortas->findText(porta.trimmed());
    if (i < 0)
        return false;
    // rdbPortaClick() selects entry 0, so the found index has to be set after it.
    rdbPortaClick();
    cmbPortas->setCurrentIndex(i);
    return true;
}

TF_ClassificacaoFinalPortasImpressoras::TF_ClassificacaoFinalPortasImpressoras(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinalPortasImpressoras"));
    setWindowTitle(QStringLiteral("Classificação Final Portas Impressoras"));
    B_Imprime = AdicionaBotao(QStringLiteral("B_Imprime"), QStringLiteral("<F9> &Imprime"), QString());
    GroupBox1 = new TGrupoImprimir(Client);
    rdbTodas = GroupBox1->rdbTodas;
    rdbPorta = GroupBox1->rdbPorta;
    cmbPortas = GroupBox1->cmbPortas;
    auto *l = new QVBoxLayout(Client);
    l->addWidget(GroupBox1);
    l->addStretch();
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_ClassificacaoFinalPortasImpressoras::B_ImprimeClick);
}

void TF_ClassificacaoFinalPortasImpressoras::B_ImprimeClick() { done(QDialog::Accepted); }

bool TF_ClassificacaoFinalPortasImpressoras::FormKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F9) {
        B_Imprime->click();
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(e);
}

int TF_ClassificacaoFinalPortasImpressoras::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return TCF_Single_Form7::exec();
    return ExecSemJanela7(
        *this, QStringLiteral("Porta (vazio: Ambas as Portas)"), [this] { return GroupBox1->Porta(); },
        [this](const QString &v) { return GroupBox1->Escolhe(v); }, [this] { B_ImprimeClick(); });
}

int ExecSemJanela7(QDialog &dialogo, const QString &texto, const std::function<QString()> &valor,
                   const std::function<bool(const QString &)> &aplica, const std::function<void()> &confirma)
{
    // A result left from an earlier run must not pass for this one.
    dialogo.setResult(QDialog::Rejected);
    for (bool primeira = true;; primeira = false) {
        ui::DialogRequest r;
        r.kind = ui::DialogRequest::Kind::Input;
        r.caption = dialogo.windowTitle();
        r.text = texto;
        r.buttons = ui::Button::OK | ui::Button::Cancel;
        r.value = valor();
        const ui::Answer a = ui::Dialogs::request(r);
        const ui::Button b = a.button == ui::Button::None ? r.effectiveDefault() : a.button;
        // A repeated request left as it was would only repeat the refusal.
        if (b != ui::Button::OK || (!primeira && !a.value))
            break;
        // A refused value asks again without confirming; the next request then needs a value, or
        // the loop ends.
        if (a.value && !aplica(*a.value))
            continue;
        bool concluido = false;
        // done() emits finished() even for a dialog that was never shown, so this flag, not
        // result(), tells a close from a press that left the dialog open; a close may itself be
        // Rejected.
        auto c = QObject::connect(&dialogo, &QDialog::finished, &dialogo, [&concluido] { concluido = true; });
        confirma();
        // Dropped before the next turn, since the lambda holds a reference to a local of this one.
        QObject::disconnect(c);
        if (concluido)
            return dialogo.result();
        if (!a.value)
            break; // nothing changed to try again with
    }
    dialogo.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}
