// TNumEdit: a one-line edit for numbers with a fixed number of decimals. While focused the
// operator types a plain number (digits, one decimal separator, a leading minus that toggles);
// unfocused it paints the value formatted (thousands separators when ShowSeparator), aligned as
// configured. With a range (MinValue/MaxValue not both 0) it keeps the focus while the value
// lies outside it. Separators are those of rtl::formatSettings() at the moment of use.
//
// The range check runs as the control's exit handler in the form's ui::FocusRouter, so a
// message box is not an exit and a refused exit fires nothing. A form that wants its own exit
// handler for a TNumEdit sets OnExit (not FocusRouter::setExit, which would replace the check).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TNumEdit(QWidget *parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int d);
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool s);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }

    double GetValue() const;
    void SetValue(double x);

    // Called (sender: the control) when the focus would leave with the value out of range;
    // without it the control beeps.
    std::function<void(QObject *sender)> OnOutOfRange;
    // The form's exit handler; runs only when the exit is accepted.
    std::function<void(QWidget *sender)> OnExit;

    // What the control paints when it does not have the focus.
    QString TextoExibido() const;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void ligaRoteador();
    bool SaidaPermitida();
    QString TextoFixo(double x) const;
    void Recusa();
    bool TudoSelecionado() const;

    TAlignment FAlignment = taRightJustify;
    int FDecimals = 2;
    bool FShowSeparator = true;
    double FMinValue = 0;
    double FMaxValue = 0;
    QPointer<QWidget> m_formRoteado;
};
