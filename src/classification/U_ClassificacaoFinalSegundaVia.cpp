/*
 * Reprints the labels of a carcass already classified, from the badge the operator enters. F9 and
 * the button lead to B_ImprimeClick(), which finds the calling form by the name in Form, looks the
 * badge up among the classified records of that form's slaughter day, checks the date read from
 * the badge and hands the print to classificacao::SegundaVia(). The caller must therefore set Form
 * before the dialog runs. When ui::Dialogs answers without a window, exec() drives the same
 * handler.
 */
#include "U_ClassificacaoFinalSegundaVia.h"
#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinalPortasImpressoras.h"
#include "U_DRAVO7.h"
#include "U_EtiquetasClassificacao.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"

#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using ui::DialogType;
using ui::Dialogs;

namespace {

// The open form of that name: the dialog's owner when it is the one.
QWidget *formulario(QWidget *dialogo, const QString &nome)
{
    // The parent chain goes first, so the owner wins over another top-level window of the same
    // name.
    for (QWidget *w = dialogo->parentWidget(); w; w = w->parentWidget())
        if (w->objectName() == nome)
            return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == nome)
            return w;
    return nullptr;
}

} // namespace

TF_ClassificacaoFinalSegundaVia::TF_ClassificacaoFinalSegundaVia(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinalSegundaVia"));
    setWindowTitle(QStringLiteral("Classificação Final Segunda Via"));
    B_Imprime = AdicionaBotao(QStringLiteral("B_Imprime"), QStringLiteral("<F9> &Imprime"), QString());
    auto *l = new QVBoxLayout(Client);
    auto *campos = new QFormLayout;
    EditCracha = new QLineEdit(Client);
    EditCracha->setObjectName(QStringLiteral("EditCracha"));
    campos->addRow(QStringLiteral("Crachá Identificador"), EditCracha);
    l->addLayout(campos);
    pnlPortas = new QWidget(Client);
    pnlPortas->setObjectName(QStringLiteral("pnlPortas"));
    GroupBox1 = new TGrupoImprimir(pnlPortas);
    rdbTodas = GroupBox1->rdbTodas;
    rdbPorta = GroupBox1->rdbPorta;
    cmbPortas = GroupBox1->cmbPortas;
    auto *lp = new QVBoxLayout(pnlPortas);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(GroupBox1);
    // Hidden until the caller shows it; while hidden, the print gets an empty port.
    pnlPortas->hide();
    l->addWidget(pnlPortas);
    l->addStretch();

    Q_ValidaCracha = new db::Query(NomeDBXConnection, this);
    Q_ValidaCracha->setObjectName(QStringLiteral("Q_ValidaCracha"));
    // Compares as many leading characters as the parameter has: 12AB finds the badges of the day
    // that start with 12AB.
    Q_ValidaCracha->setSql(QStringLiteral(R"SQL(SELECT R.CRACHA
  FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.CLASSIFICADO = 1
   AND R.DATA_CLASSIFICACAO IS NOT NULL
   AND R.DATA_ABATE = :DATA_ABATE
   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND SUBSTR(R.CRACHA, 1, LENGTH(:CRACHA)) = :CRACHA)SQL"));

    // Upper case, whatever reaches the field by pasting.
    connect(EditCracha, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            // setText() moves the cursor to the end, so its place is put back; it does not emit
            // textEdited(), so this slot is not re-entered.
            const int cursor = EditCracha->cursorPosition();
            EditCracha->setText(t.toUpper());
            EditCracha->setCursorPosition(cursor);
        }
    });
    ui::installGuardedEventFilter(EditCracha, [](QObject *, QEvent *e) {
        return e->type() == QEvent::KeyPress && !EditCrachaKeyPress(*static_cast<QKeyEvent *>(e));
    });
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_ClassificacaoFinalSegundaVia::B_ImprimeClick);
}

bool TF_ClassificacaoFinalSegundaVia::EditCrachaKeyPress(const QKeyEvent &e)
{
    // Delete edits without typing a character, as the arrows do.
    if (e.key() == Qt::Key_Backspace || e.key() == Qt::Key_Delete || e.matches(QKeySequence::Copy) ||
        e.matches(QKeySequence::Cut) || e.matches(QKeySequence::Paste))
        return true;
    const QString t = e.text();
    if (t.isEmpty())
        return true; // navigation and modifier keys type nothing
    // Only capital A and B pass as letters; a small one typed here is refused before the
    // upper-casing could see it.
    return t.size() == 1 && (QStringLiteral("0123456789AB").contains(t.at(0)));
}

bool TF_ClassificacaoFinalSegundaVia::FormKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F9) {
        B_Imprime->click();
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(e);
}

void TF_ClassificacaoFinalSegundaVia::B_ImprimeClick()
{
    const QString cracha = EditCracha->text().trimmed();
    // The dialog stays open; without a window, ExecSemJanela7 then asks again if the answer
    // carried a value.
    if (cracha.isEmpty())
        return;
    auto *form = qobject_cast<TF_ClassificacaoFinal *>(formulario(this, Form));
    // Only the classification form prints second copies in this library.
    if (!form) {
        done(QDialog::Rejected); // closes, shown or not
        return;
    }
    const QDate dataAbate = form->DataAbate();
    Q_ValidaCracha->close();
    // The first four characters find the record; the full text is read for its date further down.
    Q_ValidaCracha->paramByName(QStringLiteral("CRACHA")).setAsString(cracha.left(4));
    Q_ValidaCracha->paramByName(QStringLiteral("DATA_ABATE")).setValue(dataAbate);
    Q_ValidaCracha->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(BuscaEmpresa());
    Q_ValidaCracha->open();
    if (Q_ValidaCracha->isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("Cracha não encontrado!"), DialogType::Error, ui::Button::OK);
        done(QDialog::Rejected);
        return;
    }
    // A second copy always reads the day from the code, whatever the plant's method.
    const classificacao::Cracha lido = classificacao::LeCracha({cracha, false, dataAbate, QString()});
    if (lido.erro == classificacao::ErroCracha::DataInvalida) {
        Dialogs::messageDlg(QStringLiteral("Data inválida"), DialogType::Warning, ui::Button::OK);
        return;
    }
    if (lido.erro == classificacao::ErroCracha::DataDeOutroDia) {
        Dialogs::messageDlg(QStringLiteral("Data Etiqueta Inválida :") + lido.dataTexto, DialogType::Error, ui::Button::OK);
        // The field is emptied for the next badge, whereas an invalid date leaves the text there
        // to be corrected.
        EditCracha->clear();
        EditCracha->setFocus();
        return;
    }
    // isHidden() tells whether the panel itself was hidden; isVisible() would be false in a run
    // without a window and lose the port.
    const QString porta = !pnlPortas->isHidden() ? GroupBox1->Porta() : QString();
    // Prints with the badge stored in the record, not the typed one; from the typed text only the
    // 13th character goes along, empty when there are 12 or fewer.
    classificacao::SegundaVia(*form, Q_ValidaCracha->fieldByName(QStringLiteral("CRACHA")).asString(), porta,
                              cracha.mid(12, 1));
    // Rejected after a print too: the result says only that the dialog closed.
    done(QDialog::Rejected);
}

int TF_ClassificacaoFinalSegundaVia::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return TCF_Single_Form7::exec();
    return ExecSemJanela7(
        *this, QStringLiteral("Crachá Identificador"),
        [this] { return EditCracha->text() + QLatin1Char('\n') + GroupBox1->Porta(); },
        [this](const QString &v) {
            // setText() passes neither the key filter nor textEdited(), so the case is raised
            // here. For "12ab", a line break and "P1", the badge becomes 12AB and P1 goes to
            // Escolhe(); without a second line Escolhe() gets an empty text and takes both ports.
            EditCracha->setText(v.section(QLatin1Char('\n'), 0, 0).toUpper());
            return pnlPortas->isHidden() || GroupBox1->Escolhe(v.section(QLatin1Char('\n'), 1));
        },
        [this] { B_ImprimeClick(); });
}
