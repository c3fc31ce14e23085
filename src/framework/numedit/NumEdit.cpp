/*
 * Edits a number as plain text while focused and paints it formatted otherwise. The text of the
 * line edit is the only store of the value: SetValue writes it through TextoFixo, GetValue parses
 * it back, and TextoExibido formats that result for painting. Key presses are filtered so that
 * typing keeps the sign, separator and decimals in shape, and the exit handler registered by
 * ligaRoteador holds the focus while the value is out of range.
 */
#include "NumEdit.h"

#include "platform/rtl/Numbers.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetValue(0);
}

void TNumEdit::SetAlignment(TAlignment a)
{
    FAlignment = a;
    const Qt::Alignment h = a == taLeftJustify ? Qt::AlignLeft : a == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
    setAlignment(h | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int d)
{
    // The value is rewritten with the new number of decimals, so lowering it loses digits for
    // good: 12.34 set to 0 decimals becomes 12 and stays 12 if the decimals are raised again.
    const double v = GetValue();
    FDecimals = qBound(0, d, 255);
    SetValue(v);
}

void TNumEdit::SetShowSeparator(bool s)
{
    FShowSeparator = s;
    update();
}

QString TNumEdit::TextoFixo(double x) const
{
    QString padrao = QStringLiteral("0");
    if (FDecimals > 0)
        padrao += QLatin1Char('.') + QString(FDecimals, QLatin1Char('0'));
    return rtl::FormatFloat(padrao, x);
}

double TNumEdit::GetValue() const
{
    const QString t = text();
    // A text equal to the control's object name counts as 0; otherwise a name such as "edt1" would
    // be read as 1.
    if (!objectName().isEmpty() && t == objectName())
        return 0;
    const QChar ds = rtl::formatSettings().DecimalSeparator;
    // The leading zero makes an empty text or a bare separator parse. With a comma as separator,
    // "-1.234,50" is collected as "01234,50" and then negated; characters other than ASCII digits
    // and the first separator are skipped.
    QString numero = QStringLiteral("0");
    bool temSeparador = false;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128)
            numero += c;
        else if (c == ds && !temSeparador) {
            numero += c;
            temSeparador = true;
        }
    }
    double v = rtl::StrToFloatDef(numero, 0);
    if (numero != QLatin1String("0") && t.startsWith(QLatin1Char('-')))
        v = -v;
    return v == 0 ? 0 : v; // no negative zero
}

void TNumEdit::SetValue(double x)
{
    setText(TextoFixo(x));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::TextoExibido() const
{
    QString padrao = FShowSeparator ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (FDecimals > 0)
        padrao += QLatin1Char('.') + QString(FDecimals, QLatin1Char('0'));
    return rtl::FormatFloat(padrao, GetValue());
}

void TNumEdit::showEvent(QShowEvent *e)
{
    QLineEdit::showEvent(e);
    ligaRoteador();
}

void TNumEdit::ligaRoteador()
{
    QWidget *form = window();
    // Registers once per window. The control is hooked on show and again on focus, so one moved to
    // another form is registered there too; a control that is its own window has no form to guard
    // it.
    if (!form || form == this || m_formRoteado == form)
        return;
    m_formRoteado = form;
    ui::FocusRouter::of(form)->setExit(this, [this](QWidget *sender) {
        if (!SaidaPermitida())
            ui::Abort(); // the focus stays; nothing is shown
        update();
        if (OnExit)
            OnExit(sender);
    });
}

bool TNumEdit::SaidaPermitida()
{
    // Both limits at 0 mean no range. Otherwise both ends are included: with 0 to 100, 100 may
    // leave and 100.01 may not.
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = GetValue();
    if (FMinValue <= v && v <= FMaxValue)
        return true;
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        QApplication::beep();
    // Selected whole, so the next digit typed replaces the refused value.
    selectAll();
    return false;
}

void TNumEdit::focusInEvent(QFocusEvent *e)
{
    ligaRoteador();
    // Brings the text back to the fixed form before editing starts: "5" becomes "5.00" with two
    // decimals and a point as separator.
    setText(TextoFixo(GetValue()));
    QLineEdit::focusInEvent(e);
    // After the mouse press that may have brought the focus, which would place the caret.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent *e)
{
    // The click that brings the focus is not passed on, so it selects the number instead of
    // placing the caret; later clicks place it as usual.
    if (!hasFocus() && e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        selectAll();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TNumEdit::Recusa() { QApplication::beep(); }

bool TNumEdit::TudoSelecionado() const { return hasSelectedText() && selectedText().size() == text().size(); }

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    const bool copiaCola = e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste) ||
                           e->matches(QKeySequence::Cut);
    const bool retrocesso = e->key() == Qt::Key_Backspace;
    const QString digitado = e->text();
    // Keys that type nothing (arrows, Delete, Enter, Tab, Esc ...) keep the edit box's own
    // behaviour and reach the form's key handling.
    if (!copiaCola && !retrocesso && (digitado.size() != 1 || !digitado[0].isPrint())) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Accepted before the checks, so a refused key only beeps and does not travel on to the form.
    e->accept();
    if (copiaCola) {
        QLineEdit::keyPressEvent(e);
        return;
    }

    const QChar ds = rtl::formatSettings().DecimalSeparator;
    QChar c = retrocesso ? QChar(u'\b') : digitado[0];
    // Either key types the configured separator, so the operator need not know which one is in
    // force.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = ds;

    const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digito && c != QLatin1Char('-') && c != ds && !retrocesso)
        return Recusa();
    QString t = text();
    int cursor = cursorPosition();
    // The caret stands before the minus, where a digit would give something like "5-12".
    if (t.startsWith(QLatin1Char('-')) && cursor == 0 && !hasSelectedText() && c != QLatin1Char('-'))
        return Recusa();
    if (c == ds && FDecimals == 0)
        return Recusa();

    // The caret moves with its digit: "12.50" with the caret at 2 becomes "-12.50" with the caret
    // at 3. A zero value stays as it is. With everything selected, the minus falls through to the
    // insert below and starts a new negative number.
    if (c == QLatin1Char('-') && !TudoSelecionado()) {
        const double v = GetValue();
        if (v > 0) {
            setText(QLatin1Char('-') + t);
            setCursorPosition(cursor + 1);
        } else if (v < 0 && t.startsWith(QLatin1Char('-'))) {
            setText(t.mid(1));
            setCursorPosition(qMax(0, cursor - 1));
        }
        return;
    }

    if (c == ds) {
        const qsizetype existente = t.indexOf(ds);
        // A number has one separator, so typing it again only moves the caret just behind the
        // existing one.
        if (existente >= 0 && !TudoSelecionado()) {
            deselect();
            setCursorPosition(int(existente + 1));
            return;
        }
        // Cuts what would become surplus decimals: "12345" with the caret at 1 and two decimals is
        // cut to "123", and the insert makes it "1.23".
        if (!TudoSelecionado() && t.size() - cursor > FDecimals) {
            setText(t.left(cursor + FDecimals));
            setCursorPosition(cursor);
        }
        insert(QString(ds));
        return;
    }

    // Digit or Backspace.
    const qsizetype sep = t.indexOf(ds);
    // With the decimals full, a digit typed among them pushes out the last one: "12.34" with the
    // caret at 3 and a typed 5 gives "12.53". At the end of the text a digit is refused, while
    // Backspace still deletes.
    if (sep >= 0 && cursor > sep && t.size() - sep - 1 >= FDecimals && !hasSelectedText()) {
        if (cursor < t.size()) {
            setText(t.left(t.size() - 1));
            setCursorPosition(cursor);
        } else if (!retrocesso) {
            return Recusa();
        }
    }
    if (retrocesso)
        backspace();
    else
        insert(QString(c));
}

void TNumEdit::paintEvent(QPaintEvent *e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // Only the frame and the formatted value are drawn here; text() keeps the plain number, so
    // thousands separators never enter the edited text.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment h = FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
    p.drawText(r, int(h | Qt::AlignVCenter), TextoExibido());
}
