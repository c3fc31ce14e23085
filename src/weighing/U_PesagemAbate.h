#pragma once

#include <functional>
// The station window the host opens: the slaughter lots of one production line and date,
// their weighing state by colour, closing and releasing a lot's weighing, and the
// workstation's scale parameters that the weighing form reads from here.

#include "framework/C_Consult_Form5.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QVariantMap>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class tTalvorenApi;

namespace db {
class Query;
class UpdateSQL;
}

// Visual ancestor: the controls of the lot list.
class TCF_PesagemAbate : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TCF_PesagemAbate(QWidget *parent = nullptr);

    QLabel *Label_Linha;
    QComboBox *DBLookupComboBox2;
    QLabel *Label_Data;
    QDateEdit *AdrockDateTimeEdit1;
    ui::DBGrid *DBGrid1;
    QToolButton *SpeedButton1;
    QLabel *lblNomeEstacao;
    QLabel *Label_Abatidos;
    QLabel *Label_NaoAbatidos;
    QLabel *Label_Iniciados;
    QLabel *Label_Encerrados;
};

class TF_PesagemAbate : public TCF_PesagemAbate {
    Q_OBJECT
public:
    explicit TF_PesagemAbate(QWidget *parent = nullptr);
    ~TF_PesagemAbate() override;

    static constexpr const char *CaptionEncerrar = "&Encerrar";
    static constexpr const char *CaptionLiberar = "Li&berar";

    // Row colours of the lot list.
    static const QColor CorAbatido;    // every head weighed or sent to rendering
    static const QColor CorIniciado;   // weighing started
    static const QColor CorEncerrado;  // weighing closed

    QString ComputerName;
    bool parametrizado = false;
    std::unique_ptr<tTalvorenApi> talvorenAPI;
    QString Log_Dravo;

    // TERMINAL_DIF of the workstation's scale parameters.
    int VerificaEstacaoDIF() const;

    db::Query *Q_Empresa;
    db::Query *Q_PesagemCarcaca;
    db::UpdateSQL *UpdateSQL_PesagemCarcaca;
    db::Query *Q_Funcionario;
    db::Query *Q_Parametro_Balanca;
    db::Query *Q_Parametro;
    db::Query *Q_TestaMetodo;
    db::Query *Q_SolicitaCodigoBarras;
    db::Query *Q_LiberaPesagem;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void B_LocalizaClick();
    void b_detalheClick();
    void SpeedButton1Click();
    void DBLookupComboBox2CloseUp();
    void AdrockDateTimeEdit1Change();
    void DBGrid1TitleClick(int column);
    // Colour of a row of the lot list (invalid: the grid's default).
    QVariant DBGrid1DrawColumnCell(int row, int column, int role) const;
    void Q_PesagemCarcacaAfterScroll();

    void SolicitarCodigoBarrasEcoTrace();
    void ReabrirLote(double idLote);

    // The chosen production line (0: none) and its company.
    int LinhaProducao() const;
    int EmpresaLinha() const;
    QDate DataAbate() const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool RegraDetalhe() const;
    void AplicaRegraBotoes();
    // A lot's close or release; any failure reaches the caller prefixed with falha.
    void Integrando(const QString &falha, const std::function<void(const QDate &)> &trabalho);
    // One short write transaction; desfazer: undone at the end (a trial run).
    void Transacao(const std::function<void()> &trabalho, bool desfazer);
    // meias: the half carcasses the operator was shown (MeiasCarcacas) and closes with.
    void Encerra(double idLote, const QStringList &meias = {});
    // The lot's carcasses with band 1 only (single-weighing species aside): "number (station)".
    QStringList MeiasCarcacas(double idLote);
    void Encerrando(double idLote, const std::function<void()> &desmarca);
    void Libera(double idLote);
    bool m_mostrado = false;
    QList<QVariantMap> m_codigosBarras; // ECOTRACE barcodes of the close in progress
};
