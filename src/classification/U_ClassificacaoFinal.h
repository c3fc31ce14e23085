#pragma once
// Unit U_ClassificacaoFinal: the classification station's working window. Only its shell is
// built so far: the window itself and the fields other units already set. Its start-up
// (station, company, peripheral settings, lists), badge reading and saving are not built:
// FormCreate is the seam that work fills.

#include "C_Single_Form7.h"

class QLabel;

class TF_ClassificacaoFinal : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinal(QWidget *parent = nullptr);

    // Printer port of the blank label (the large message dialog's port question sets it).
    QString porta;

    // The form's start-up: not built yet. It shows that the station cannot classify.
    void FormCreate();

private:
    QLabel *m_aviso = nullptr;
};

extern TF_ClassificacaoFinal *F_ClassificacaoFinal;
