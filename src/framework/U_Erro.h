#pragma once
// The error dialog: every exception that escapes a handler of the library's forms ends in
// TF_Erro::Translate. Accounting-integration errors open the list of accounting
// inconsistencies; any other error is shown in the host's wording, with the message as
// raised kept as technical information the operator can copy.

#include "C_Single_Form5.h"

#include <QDialog>
#include <exception>

class QLabel;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPrinter;

namespace db {
class Query;
}
namespace ui {
class DBGrid;
}

class TF_Erro : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    QLabel *Label_Titulo;
    QPlainTextEdit *Memo1;
    QToolButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *CopiarInformacoesTecnicas1;
    QAction *Fechar1;
    QString sMensagemTecnica;

    // The library's exception handler. Never throws.
    void Translate(QObject *Sender, const std::exception &E);

    // The text copied by "Copiar informações técnicas".
    QString InformacoesTecnicas() const;
    void CopiarInformacoesTecnicas1Click();
    void SpeedButton1Click();
    void Fechar1Click();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // The ordinary road; `falhas` are failures met on the way, kept as technical information.
    void MostraMensagem(const QString &mensagem, const QStringList &falhas);
    void ProcessaInconsistenciaContabil(const QString &mensagem);
    void Exibe();
};

extern TF_Erro *F_Erro;

// Installs F_Erro->Translate as the library's exception handler.
void InstalaTratadorErros();

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);

    QToolButton *B_Imprime;
    db::Query *Q_Inconsistencia;
    ui::DBGrid *DBGrid1;
    QLabel *Label_Total;
    QString sEmpresaContabil;
    QString sPeriodoContabil;
    // Header labels of the report.
    QString pplbEmpresa;
    QString pplbPeriodo;

    void FormCreate();
    void FormShow();
    void B_ImprimeClick();
    void RelatorioBeforePrint();
    // Paints the A4 report on `printer` (a PDF file in tests).
    void Relatorio(QPrinter &printer);

private:
    void AtualizaTotal();
};
