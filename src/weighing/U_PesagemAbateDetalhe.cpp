/*
 * Builds the weighing form of one lot and governs its life from construction to close. The
 * ancestor constructor lays out the widgets. The form constructor then adds ports, queries,
 * shortcuts and signal wiring, and FormShowDetalhe loads the parameters of the company, the
 * workstation and the lot. Scale data comes in through ComPort or ssClientBalanca, and d->entrada
 * reports on those connections to the form; reader codes come from ComPortLeitor or as keystrokes
 * gathered in d->vCodigoBarraUSB. The state these steps share lives in d. On closing, the watch
 * and the requester have to stop before the ports are closed.
 */
#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "PesoDecimal.h"
#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/io/Sound.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>
#include <stdexcept>

// Starts null, and neither the constructor nor the destructor below touches it, so keeping it in
// step with the form's life is up to the code that creates the form.
TF_PesagemAbateDetalhe *F_PesagemAbateDetalhe = nullptr;

namespace {

// The parent owns the label and deletes it, so callers may drop the returned pointer, as the
// caption labels do. The object name makes the label reachable through findChild and style sheets.
QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

// Starts disabled, so a choice cannot be made until other code enables the box. The parent owns
// it, as with rotulo.
QComboBox *combo(QWidget *pai, const char *nome)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->setEnabled(false);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents); // the longest choice reads whole
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Visual ancestor

TCF_PesagemAbateDetalhe::TCF_PesagemAbateDetalhe(QWidget *parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_PesagemAbateDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes da Pesagem da Carcaça "));

    SpeedButton1 = AdicionaBotao(QStringLiteral("SpeedButton1"), QStringLiteral("&Abrir Pesagem"),
                                 QStringLiteral("Abrir a pesagem do lote"));
    // The key shown in the caption is only text. The form's constructor binds F9, F12, F10 and F11
    // to the same methods as separate actions, so a changed key has to be changed in both places.
    B_SelecionaLote = AdicionaBotao(QStringLiteral("B_SelecionaLote"), QStringLiteral("<F9> S&eleciona Lote"), QString());
    B_DigitarLote = AdicionaBotao(QStringLiteral("B_DigitarLote"), QStringLiteral("<F12> &Digitar Lote"), QString());
    B_ProximoLote = AdicionaBotao(QStringLiteral("B_ProximoLote"), QStringLiteral("<F10> &Próximo Lote"), QString());
    B_SegundaVia = AdicionaBotao(QStringLiteral("B_SegundaVia"), QStringLiteral("<F11> Segunda &Via"), QString());
    B_Estornar = AdicionaBotao(QStringLiteral("B_Estornar"), QStringLiteral("&Estornar"), QString());
    B_Graxaria = AdicionaBotao(QStringLiteral("B_Graxaria"), QStringLiteral("Gra&xaria"), QString());
    SpeedButton4 = AdicionaBotao(QStringLiteral("SpeedButton4"), QStringLiteral("&Totalizar Lote"),
                                 QStringLiteral("Totaliza o lote"));
    SpeedButton11 = AdicionaBotao(QStringLiteral("SpeedButton11"), QStringLiteral("&Imprimir Romaneio"), QString());
    SpeedButton3 = AdicionaBotao(QStringLiteral("SpeedButton3"), QStringLiteral("&Configurar Balança"), QString());
    SpeedButton6 = AdicionaBotao(QStringLiteral("SpeedButton6"), QStringLiteral("&Configurar &Leitor"), QString());
    btnCarregarGRF = AdicionaBotao(QStringLiteral("btnCarregarGRF"), QStringLiteral("&Carregar GRF"), QStringLiteral("Carregar GRF"));
    // Hidden rather than deleted, so the inherited pointers stay valid for the base class.
    B_Novo->setVisible(false);
    B_Grava->setVisible(false);

    auto *raiz = new QVBoxLayout(Client);

    // Lot and scale display.
    auto *topo = new QGridLayout;
    raiz->addLayout(topo);
    topo->addWidget(rotulo(Client, "LabelCaptionLote", QStringLiteral("Lote")), 0, 0);
    LabelLoteId = rotulo(Client, "LabelLoteId", QString());
    LabelNumeroLote = rotulo(Client, "LabelNumeroLote", QString());
    // Both lot labels sit in the same grid cell. FormShowDetalhe shows exactly one of them:
    // LabelLoteId when a scale file is configured, LabelNumeroLote otherwise. Showing both would
    // draw one over the other.
    topo->addWidget(LabelLoteId, 1, 0);
    topo->addWidget(LabelNumeroLote, 1, 0);
    topo->addWidget(rotulo(Client, "LabelCaptionBruto", QStringLiteral("Bruto")), 0, 1);
    topo->addWidget(rotulo(Client, "LabelCaptionTara", QStringLiteral("Tara")), 0, 2);
    topo->addWidget(rotulo(Client, "LabelCaptionLiquido", QStringLiteral("Líquido")), 0, 3);
    Label8 = rotulo(Client, "Label8", QStringLiteral("0.0"));
    Label19 = rotulo(Client, "Label19", QString());
    Label22 = rotulo(Client, "Label22", QStringLiteral("0.0"));
    // Three times the label's default size, so a 9-point font becomes 27 points. The same font is
    // used again for the two band weights further down.
    QFont grande = Label22->font();
    grande.setPointSize(grande.pointSize() * 3);
    grande.setBold(true);
    for (QLabel *l : {Label8, Label19, Label22})
        l->setFont(grande);
    topo->addWidget(Label8, 1, 1);
    topo->addWidget(Label19, 1, 2);
    topo->addWidget(Label22, 1, 3);
    LedConfirma = rotulo(Client, "LedConfirma", QStringLiteral("●"));
    // The lit state is kept on the label itself as a dynamic property and begins unlit.
    LedConfirma->setProperty("aceso", false);
    topo->addWidget(LedConfirma, 1, 4);
    LabelFatorDeducao = rotulo(Client, "LabelFatorDeducao", QString());
    LabelFatorDeducao->setVisible(false);
    topo->addWidget(LabelFatorDeducao, 2, 1, 1, 2);
    LabelIndicadorFator = rotulo(Client, "LabelIndicadorFator", QString());
    LabelIndicadorFator->setVisible(false);
    topo->addWidget(LabelIndicadorFator, 2, 3);
    topo->addWidget(rotulo(Client, "LabelCaptionTaraParam", QStringLiteral("Tara Padrão")), 0, 5);
    dbTara = rotulo(Client, "dbTara", QString());
    topo->addWidget(dbTara, 1, 5);

    LabelStatusBalanca = rotulo(Client, "LabelStatusBalanca", QString());
    LabelStatusBalanca->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // A hidden widget takes no room in the layout, so the grid keeps that height until there is a
    // message. The word wrap stops a long message from widening the window.
    LabelStatusBalanca->setVisible(false);
    LabelStatusBalanca->setWordWrap(true);
    raiz->addWidget(LabelStatusBalanca);
    LabelAguardaServico = rotulo(Client, "LabelAguardaServico", QString());
    LabelAguardaServico->setStyleSheet(QStringLiteral("background: #fff3b0; font-weight: bold; padding: 4px"));
    LabelAguardaServico->setVisible(false);
    raiz->addWidget(LabelAguardaServico);

    // Mode, weight-file switch, subtotal.
    auto *linhaModo = new QHBoxLayout;
    raiz->addLayout(linhaModo);
    CheckBox2 = new QCheckBox(QStringLiteral("&Pesagem Automática"), Client);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // Set before the form's constructor connects toggled, so this first check does not run the
    // handler that opens a new weighing.
    CheckBox2->setChecked(true);
    linhaModo->addWidget(CheckBox2);
    PanelLiga = new QWidget(Client);
    PanelLiga->setObjectName(QStringLiteral("PanelLiga"));
    auto *ligaLayout = new QHBoxLayout(PanelLiga);
    ligaLayout->setContentsMargins(0, 0, 0, 0);
    b_Liga = new QCheckBox(QStringLiteral("Ler arquivo da balança"), PanelLiga);
    b_Liga->setObjectName(QStringLiteral("b_Liga"));
    ligaLayout->addWidget(b_Liga);
    linhaModo->addWidget(PanelLiga);
    CheckBoxSubtotal = new QCheckBox(QStringLiteral("Subtotalizar a cada"), Client);
    CheckBoxSubtotal->setObjectName(QStringLiteral("CheckBoxSubtotal"));
    SpinEdit1 = new QSpinBox(Client);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    linhaModo->addWidget(CheckBoxSubtotal);
    linhaModo->addWidget(SpinEdit1);
    // Not added to any layout, hidden and disabled. FormShowDetalhe writes the standard tare into
    // it as text, while dbTara shows the operator the same value.
    NumEdit1 = new QLineEdit(Client);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setVisible(false);
    NumEdit1->setEnabled(false);
    LabelProximaSequencia = rotulo(Client, "LabelProximaSequencia", QString());
    linhaModo->addWidget(LabelProximaSequencia);
    linhaModo->addStretch(1);

    // Band pages.
    PageControlBandas = new QTabWidget(Client);
    PageControlBandas->setObjectName(QStringLiteral("PageControlBandas"));
    // The pages are created without a parent; addTab gives them to the tab widget, which then
    // deletes them.
    TabCarcaca1 = new QWidget;
    TabCarcaca1->setObjectName(QStringLiteral("TabCarcaca1"));
    TabCarcaca2 = new QWidget;
    TabCarcaca2->setObjectName(QStringLiteral("TabCarcaca2"));
    PageControlBandas->addTab(TabCarcaca1, QStringLiteral("Carcaça #1"));
    PageControlBandas->addTab(TabCarcaca2, QStringLiteral("Carcaça #2"));
    raiz->addWidget(PageControlBandas);
    auto *banda = new QGridLayout(TabCarcaca1);
    // The titles pair with the list of boxes below by position, so the two must keep the same
    // order and length. The number in a box's name is not its column: DBLookupComboBox5 stands
    // fourth, under Tipificação.
    const QStringList titulos{QStringLiteral("Gênero"), QStringLiteral("Destino"), QStringLiteral("Qualidade"),
                              QStringLiteral("Tipificação"), QStringLiteral("Endereçamento")};
    DBLookupComboBox1 = combo(TabCarcaca1, "DBLookupComboBox1");
    DBLookupComboBox2 = combo(TabCarcaca1, "DBLookupComboBox2");
    DBLookupComboBox3 = combo(TabCarcaca1, "DBLookupComboBox3");
    DBLookupComboBox5 = combo(TabCarcaca1, "DBLookupComboBox5");
    DBLookupComboBoxEndereco = combo(TabCarcaca1, "DBLookupComboBoxEndereco");
    const QList<QComboBox *> escolhas{DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3, DBLookupComboBox5,
                                      DBLookupComboBoxEndereco};
    for (int i = 0; i < escolhas.size(); ++i) {
        banda->addWidget(new QLabel(titulos.at(i), TabCarcaca1), 0, i);
        banda->addWidget(escolhas.at(i), 1, i);
    }
    banda->addWidget(new QLabel(QStringLiteral("Peso 1"), TabCarcaca1), 2, 0);
    banda->addWidget(new QLabel(QStringLiteral("Peso 2"), TabCarcaca1), 2, 1);
    DBEdit2 = new QLineEdit(TabCarcaca1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit4 = new QLineEdit(TabCarcaca1);
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    // Read-only and disabled at first, so no weight can be typed. Their text is written by
    // mostraPesos in the form's constructor from the current record.
    for (QLineEdit *e : {DBEdit2, DBEdit4}) {
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setFont(grande);
    }
    banda->addWidget(DBEdit2, 3, 0);
    banda->addWidget(DBEdit4, 3, 1);
    CheckBoxMesmaClassificacao =
        new QCheckBox(QStringLiteral("&Mesma Classificação para Carcaça #2 (ALT+M)"), TabCarcaca1);
    CheckBoxMesmaClassificacao->setObjectName(QStringLiteral("CheckBoxMesmaClassificacao"));
    banda->addWidget(CheckBoxMesmaClassificacao, 4, 0, 1, 3);

    PanelRastreabilidade = new QWidget(Client);
    PanelRastreabilidade->setObjectName(QStringLiteral("PanelRastreabilidade"));
    auto *rastr = new QHBoxLayout(PanelRastreabilidade);
    DBLookupComboBoxRaca = combo(PanelRastreabilidade, "DBLookupComboBoxRaca");
    DBLookupComboBoxIdade = combo(PanelRastreabilidade, "DBLookupComboBoxIdade");
    DBLookupComboBoxMercado = combo(PanelRastreabilidade, "DBLookupComboBoxMercado");
    DBLookupComboBoxOcorrencia = combo(PanelRastreabilidade, "DBLookupComboBoxOcorrencia");
    const QStringList rotulosRastr{QStringLiteral("Raça"), QStringLiteral("Idade"), QStringLiteral("Mercado"),
                                   QStringLiteral("Ocorrência")};
    const QList<QComboBox *> rastrCombos{DBLookupComboBoxRaca, DBLookupComboBoxIdade, DBLookupComboBoxMercado,
                                         DBLookupComboBoxOcorrencia};
    // Paired by position like the band page: each title is added just before its box, so the row
    // reads title, box, title, box.
    for (int i = 0; i < rastrCombos.size(); ++i) {
        rastr->addWidget(new QLabel(rotulosRastr.at(i), PanelRastreabilidade));
        rastr->addWidget(rastrCombos.at(i));
    }
    raiz->addWidget(PanelRastreabilidade);
    PanelImpressaoSimultanea = new QWidget(Client);
    PanelImpressaoSimultanea->setObjectName(QStringLiteral("PanelImpressaoSimultanea"));
    // FormShowDetalhe hides this panel again at each showing and calls
    // MostrarPortasImpressaoSimultanea only when ImprimirEtiquetaRastreadaSimultanea() is true.
    PanelImpressaoSimultanea->setVisible(false);
    {
        auto *portas = new QHBoxLayout(PanelImpressaoSimultanea);
        CbImpressora1 = new QComboBox(PanelImpressaoSimultanea);
        CbImpressora1->setObjectName(QStringLiteral("CbImpressora1"));
        CbImpressora2 = new QComboBox(PanelImpressaoSimultanea);
        CbImpressora2->setObjectName(QStringLiteral("CbImpressora2"));
        portas->addWidget(new QLabel(QStringLiteral("Impressora #1"), PanelImpressaoSimultanea));
        portas->addWidget(CbImpressora1);
        portas->addWidget(new QLabel(QStringLiteral("Impressora #2"), PanelImpressaoSimultanea));
        portas->addWidget(CbImpressora2);
    }
    raiz->addWidget(PanelImpressaoSimultanea);

    DBGridPrincipal = new ui::DBGrid(Client);
    DBGridPrincipal->setObjectName(QStringLiteral("DBGridPrincipal"));
    // The stretch of 1 gives the grid all spare height, as the other rows of this layout have
    // none.
    raiz->addWidget(DBGridPrincipal, 1);
}

// ---------------------------------------------------------------------------------------
// The form

TF_PesagemAbateDetalhe::TF_PesagemAbateDetalhe(TF_PesagemAbate *lista, QWidget *parent)
    : TCF_PesagemAbateDetalhe(parent), Lista(lista), d(std::make_unique<TF_PesagemAbateDetalheEstado>())
{
    // The devices and queries are children of the form, so Qt deletes them after the destructor
    // body has run and after the member d is gone. That is why the destructor stops d->entrada
    // itself while the ports still exist.
    ComPort = new io::SerialPort(QStringLiteral("ComPort"), this);
    ComPort->settings.baudRate = 2400;
    ComDataPacketBalanca = new io::DataPacket(this);
    ComDataPacketBalanca->includeStrings = true;
    ComDataPacketBalanca->maxBufferSize = 512;
    ComDataPacketBalanca->latestOnly = true;
    ComDataPacketBalanca->setPort(ComPort);
    ssClientBalanca = new io::ClientSocket(QStringLiteral("ssClientBalanca"), this);
    ComPortLeitor = new io::SerialPort(QStringLiteral("ComPortLeitor"), this);
    ComDataPacket1 = new io::DataPacket(this);
    ComDataPacket1->includeStrings = false;
    ComDataPacket1->setPort(ComPortLeitor);
    // Only configured here: it has a one-second interval and a handler connected below, but it is
    // not started.
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);

    d->Q_Parametro = new db::Query(NomeDataBase, this);
    d->Q_Parametro->setObjectName(QStringLiteral("Q_Parametro"));
    // The LEFT JOIN keeps the company's row when no label layout is set; an inner join would then
    // return nothing and lose every parameter. In that case NVL turns the missing ATIVO into 0, so
    // LAYOUT_ATIVO reads as inactive and not as null.
    d->Q_Parametro->setSql(QStringLiteral(R"(SELECT P.EXIBIR_MEDIA_PESAGEM_CARCACA "Media",
       P.TARA_PESAGEM_CARCACA, P.CODIGO_ALMOXARIFADO_PADRAO, P.CODIGO_TIPO_MOVIMENTACAO,
       P.UTILIZA_END_CLASS_FINAL, P.GRAVA_DADOS_PORTA, P.IMPRIME_ROMANEIO_FINAL, P.AGUARDA_ESTABILIZACAO,
       P.ETQ_ABATE_SEM_RASTREABILIDADE, P.PORTA_IMPRESSAO_ETQ_ABATE, P.ID_LAYOUT_ETQ_ABATE,
       P.QUANDO_IMP_ETQ_CARCACA_ABATE, P.PERC_DESCONTO_ACERTO_PRECO, P.UTILIZA_DESCONTO_DEFAULT_PRECO,
       P.MODO_CLASSIFICACAO_FINAL, P.EXIBIR_RESUMO_ABATE_DESTINO, P.EXIBIR_RESUMO_ABATE_SEXO,
       P.EXIBIR_RESUMO_ABATE_PESO, P.EXIBIR_RESUMO_ABATE_ESPECIE, P.EXIBIR_RESUMO_ABATE_CLASSIF,
       P.LOCAL_IMP_ETQ_RASTREABILIDADE, P.LAYOUT_ETIQUETA_CLASSIFICACAO, P.UTILIZA_ETIQUETAS_SIMULTANEAS,
       P.IMPRIMIR_P1_TRASEIRO, P.IMPRIMIR_P2_TRASEIRO, P.IMPRIMIR_P1_PONTA_AGULHA, P.IMPRIMIR_P2_PONTA_AGULHA,
       P.IMPRIMIR_P1_DIANTEIRO, P.IMPRIMIR_P2_DIANTEIRO, NVL(L.ATIVO, 0) LAYOUT_ATIVO,
       NVL(P.UTILIZA_CLASS_AUTO_CARCACA, 0) UTILIZA_CLASS_AUTO_CARCACA, P.UTILIZA_DESCLASSIFICACAO_BANDA,
       P.VALIDA_CLASSIF_FINAL_BANDA, P.EXIBIR_CARCACA_FORA_SEQUENCIA
  FROM DRAVO_PEC.PARAMETROS P
  LEFT JOIN DRAVO_VEN.LAYOUT_EXP L ON L.ID_LAYOUT_EXP = P.LAYOUT_ETIQUETA_CLASSIFICACAO
 WHERE P.CODIGO_EMPRESA = :codigo_empresa)"));

    d->Q_Veri_Permissao = new db::Query(NomeDataBase, this);
    d->Q_Veri_Permissao->setObjectName(QStringLiteral("Q_Veri_Permissao"));
    // USER is the name of the connected database session, so no parameter is needed. The result is
    // empty when no employee row carries that name, and both readers of this query test for that:
    // FormShowDetalhe then takes 0, and FormCloseDetalhe does not offer the totals.
    d->Q_Veri_Permissao->setSql(QStringLiteral(
        R"(SELECT F.IMPRIMIR_PESAGEM_CARCACA, F.PERMITE_ACOMPANHAR_PESO_ABATE FROM DRAVO_RH.FUNCIONARIO F WHERE F.USERNAME = USER)"));

    d->Q_TestaMetodo = new db::Query(NomeDataBase, this);
    d->Q_TestaMetodo->setObjectName(QStringLiteral("Q_TestaMetodo"));
    d->Q_TestaMetodo->setSql(QStringLiteral(
        R"(SELECT ID_INTEGRACAO_API FROM DRAVO_MAT.INTEGRACAO_API WHERE NOME = 'ECOTRACE')"));

    d->Q_Balanca = new db::Query(NomeDataBase, this);
    d->Q_Balanca->setObjectName(QStringLiteral("Q_Balanca"));
    d->Q_Balanca->setSql(QStringLiteral(R"(SELECT BALANCA FROM DRAVO_PEC.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa)"));

    d->Q_Especie = new db::Query(NomeDataBase, this);
    d->Q_Especie->setObjectName(QStringLiteral("Q_Especie"));
    // Lists active species only. The handler of DBLookupComboBox1 locates rows here by
    // ID_ESPECIE_GADO, so that column has to stay in the select.
    d->Q_Especie->setSql(QStringLiteral(
        R"(SELECT E.ID_ESPECIE_GADO, E.DESCRICAO, E.PESAGEM, E.SEXO, E.ID_GRUPO_ESPECIE, E.PESO_MINIMO
  FROM DRAVO_PEC.ESPECIE_GADO E
 WHERE E.ATIVO = 1
 ORDER BY E.DESCRICAO)"));

    // Has to run before the next line, which hands d->Q_Principal to the grid, and before the
    // dataset signals are connected near the end of this constructor.
    CriarRegistroCarcaca();
    DBGridPrincipal->setDataSet(d->Q_Principal);
    CriarControlesClassificacao();
    CriarTotais();
    CriarSequencia();

    d->Q_LogBalanca = new db::Query(NomeDataBase, this);
    d->Q_LogBalanca->setObjectName(QStringLiteral("Q_LogBalanca"));
    // Appends to the log row or creates it, in one call. The UPDATE joins the new text to the
    // stored one; only when it matches no row does the INSERT run. With id 7, a first call with
    // "A" inserts the row, and a second with "B" leaves "AB". The carcass id and the band are used
    // by the INSERT alone, so later calls for the same id do not change them.
    d->Q_LogBalanca->setSql(QStringLiteral(R"(BEGIN
  UPDATE dravo_pec.carcaca_pesagem_log_balanca
     SET string_balanca = string_balanca || :p_log
   WHERE id_carcaca_pesagem_log_balanca = :p_id_carcaca_pesagem_log_balanca;
  IF SQL%NOTFOUND THEN
    INSERT INTO dravo_pec.carcaca_pesagem_log_balanca
      (id_carcaca_pesagem_log_balanca, id_carcaca_pesagem, string_balanca, banda)
    VALUES (:p_id_carcaca_pesagem_log_balanca, :p_id_carcaca_pesagem, :p_log, :p_banda);
  END IF;
END;)"));

    d->Q_ClassificacaoPesagem = new db::Query(NomeDataBase, this);
    d->Q_ClassificacaoPesagem->setObjectName(QStringLiteral("Q_ClassificacaoPesagem"));
    // MIN without GROUP BY returns one row in any case. When the species has no active
    // classification, that row holds a null PESO_INICIAL, so testing for an empty result would not
    // reveal it. The company comes from the database session through the package function, not
    // from a parameter.
    d->Q_ClassificacaoPesagem->setSql(QStringLiteral(R"(SELECT MIN(C.PESO_INICIAL) PESO_INICIAL
  FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM C
 WHERE C.ATIVO = 1
   AND C.CODIGO_EMPRESA = DRAVO.PKG_DRAVO.GET_EMPRESA
   AND C.ID_ESPECIE_GADO = :id_especie_gado)"));

    // Keyboard shortcuts of the form's menu. None changes the weight factor or puts a weight no
    // scale delivered into a band: factors are set in the plant database, where they are visible.
    auto atalho = [this](const char *nome, const QString &texto, const QKeySequence &tecla, auto acao) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        a->setShortcut(tecla);
        // The key works while any control of this window has the focus, and not in other windows
        // of the program.
        a->setShortcutContext(Qt::WindowShortcut);
        PopupMenu1->addAction(a);
        // Adding the action to the form as well keeps its key active while the popup menu is
        // closed.
        addAction(a);
        ui::connectGuarded(a, &QAction::triggered, this, acao);
        return a;
    };
    atalho("SelecionaLote1", QStringLiteral("S&eleciona Lote"), QKeySequence(Qt::Key_F9), [this] { SelecionaLote(); });
    atalho("ProximoLote1", QStringLiteral("&Próximo Lote"), QKeySequence(Qt::Key_F10), [this] { ProximoLote(); });
    atalho("SegundaVia1", QStringLiteral("Segunda Via"), QKeySequence(Qt::Key_F11), [this] { SegundaVia(); });
    atalho("DigitarLote1", QStringLiteral("Digitar Lote"), QKeySequence(Qt::Key_F12), [this] { DigitarLote(); });
    // One row per box that a key can focus, with up to two keys. The last four use ALT with F6 to
    // F9 because plain F6 to F9 already belong to Peso1, Peso2, Enderecamento1 and SelecionaLote1.
    const struct {
        const char *nome;
        const char *texto;
        QKeySequence teclas[2];
        // A pointer to member, so the table names the control without needing an object; the loop
        // below applies it to this form.
        QComboBox *TCF_PesagemAbateDetalhe::*alvo;
    } focos[] = {
        {"Genero1", "&Gênero", {QKeySequence(Qt::Key_F2), QKeySequence(Qt::ALT | Qt::Key_G)}, &TCF_PesagemAbateDetalhe::DBLookupComboBox1},
        {"Destino1", "&Destino", {QKeySequence(Qt::Key_F3), QKeySequence(Qt::ALT | Qt::Key_D)}, &TCF_PesagemAbateDetalhe::DBLookupComboBox2},
        {"Tipificacao1", "&Tipificação", {QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_T)}, &TCF_PesagemAbateDetalhe::DBLookupComboBox5},
        {"Qualidade1", "&Qualidade", {QKeySequence(Qt::Key_F5), QKeySequence(Qt::ALT | Qt::Key_Q)}, &TCF_PesagemAbateDetalhe::DBLookupComboBox3},
        {"Enderecamento1", "&Endereçamento", {QKeySequence(Qt::Key_F8), QKeySequence(Qt::ALT | Qt::Key_E)}, &TCF_PesagemAbateDetalhe::DBLookupComboBoxEndereco},
        {"Raca1", "Raça", {QKeySequence(Qt::ALT | Qt::Key_F6), QKeySequence()}, &TCF_PesagemAbateDetalhe::DBLookupComboBoxRaca},
        {"Idade1", "Idade", {QKeySequence(Qt::ALT | Qt::Key_F7), QKeySequence()}, &TCF_PesagemAbateDetalhe::DBLookupComboBoxIdade},
        {"Mercado1", "Mercado", {QKeySequence(Qt::ALT | Qt::Key_F8), QKeySequence()}, &TCF_PesagemAbateDetalhe::DBLookupComboBoxMercado},
        {"Ocorrencia1", "Ocorrencia", {QKeySequence(Qt::ALT | Qt::Key_F9), QKeySequence()}, &TCF_PesagemAbateDetalhe::DBLookupComboBoxOcorrencia},
    };
    for (const auto &f : focos) {
        // Resolved here so that the lambda holds the box itself and not a reference to a row of
        // this local table, which is gone when the constructor ends.
        QComboBox *alvo = this->*(f.alvo);
        QAction *a = atalho(f.nome, QString::fromUtf8(f.texto), f.teclas[0], [this, alvo] { Foca(alvo); });
        // setShortcuts replaces the whole list, so the first key has to be passed again. For
        // Genero1, passing only ALT+G would drop F2.
        if (!f.teclas[1].isEmpty())
            a->setShortcuts({f.teclas[0], f.teclas[1]});
    }
    atalho("Peso1", QStringLiteral("Peso1"), QKeySequence(Qt::Key_F6), [this] { Foca(DBEdit2); });
    atalho("Peso2", QStringLiteral("Peso2"), QKeySequence(Qt::Key_F7), [this] { Foca(DBEdit4); });

    // Events.
    OnShow = [this] { FormShowDetalhe(); };
    // The form's own key preview (the keyboard reader) in place of the base one.
    delete Preview;
    // The old preview is deleted first, otherwise two would handle the same keys. The base
    // handling is not lost: FormKeyPressDetalhe ends by calling FormKeyPress for the keys it does
    // not take.
    Preview = new ui::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPressDetalhe(e); });
    // Cuts the connections from this button's click to the form made by the base class. If they
    // stayed, one click would run the inherited exit as well as B_SairClickDetalhe.
    disconnect(B_Sair, &QToolButton::clicked, this, nullptr);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::B_SairClickDetalhe);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton1Click);
    ui::connectGuarded(SpeedButton3, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton3Click);
    ui::connectGuarded(SpeedButton6, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton6Click);
    ui::connectGuarded(SpeedButton11, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::SpeedButton11Click);
    ui::connectGuarded(B_SelecionaLote, &QToolButton::clicked, this, [this] { SelecionaLote(); });
    ui::connectGuarded(B_DigitarLote, &QToolButton::clicked, this, [this] { DigitarLote(); });
    ui::connectGuarded(B_ProximoLote, &QToolButton::clicked, this, [this] { ProximoLote(); });
    ui::connectGuarded(B_SegundaVia, &QToolButton::clicked, this, [this] { SegundaVia(); });
    ui::connectGuarded(btnCarregarGRF, &QToolButton::clicked, this, &TF_PesagemAbateDetalhe::btnCarregarGRFClick);
    ui::connectGuarded(ComDataPacketBalanca, &io::DataPacket::packet, this,
                       &TF_PesagemAbateDetalhe::ComDataPacketBalancaPacket);
    // Emitted before the port opens, so the handler can still act on its settings.
    ui::connectGuarded(ComPort, &io::SerialPort::aboutToOpen, this, &TF_PesagemAbateDetalhe::ComPortBeforeOpen);
    // The scale input watches the connections; the form shows what it reports.
    d->entrada.usarPortas(ComPort, ComDataPacketBalanca, ssClientBalanca);
    // The reading is put off to the next pass of the event loop, outside the signal that announced
    // it. The result of ultimo() is taken now, so the delayed call works on what was last when the
    // signal came, even if more has arrived since. With the form as context, the call is dropped
    // if the form is destroyed first.
    ui::connectGuarded(&d->entrada, &TEntradaBalanca::naoLido, this, [this] {
        QTimer::singleShot(0, this, [this, q = d->entrada.ultimo()] { LeUltimoQuadro(q); });
    });
    ui::connectGuarded(&d->entrada, &TEntradaBalanca::conexaoPerdida, this, &TF_PesagemAbateDetalhe::PerdaBalanca);
    // An empty text stands for "no problem" and goes to the same StatusBalanca that shows the
    // warnings connected on the next line.
    ui::connectGuarded(&d->entrada, &TEntradaBalanca::recuperada, this, [this] { StatusBalanca(QString()); });
    ui::connectGuarded(&d->entrada, &TEntradaBalanca::aviso, this, &TF_PesagemAbateDetalhe::StatusBalanca);
    ui::connectGuarded(ssClientBalanca, &QTcpSocket::readyRead, this, &TF_PesagemAbateDetalhe::ssClientBalancaRead);
    ui::connectGuarded(ComPortLeitor, &io::SerialPort::aboutToOpen, this,
                       &TF_PesagemAbateDetalhe::ComPortLeitorBeforeOpen);
    ui::connectGuarded(ComDataPacket1, &io::DataPacket::packet, this, &TF_PesagemAbateDetalhe::ComDataPacket1Packet);
    // Code that changes the box takes this path too: when FormCloseDetalhe unchecks it, b_LigaOff
    // runs from here.
    ui::connectGuarded(b_Liga, &QCheckBox::toggled, this, [this](bool ligado) { ligado ? b_LigaOn() : b_LigaOff(); });
    ui::connectGuarded(Timer2, &QTimer::timeout, this, &TF_PesagemAbateDetalhe::Timer2Timer);
    // Only the change to automatic acts: it opens a new weighing and marks band 1 as not read.
    // Unchecking the box does nothing here, so a weighing under way keeps its state.
    ui::connectGuarded(CheckBox2, &QCheckBox::toggled, this, [this](bool automatico) {
        if (automatico) {
            d->entrada.abrirNovaPesagem();
            d->definirPesoLido(1, false);
        }
    });
    // activated is emitted when the user picks an entry, not when code sets the index, so filling
    // or moving the list does not recompute the parameters. The entry's data is the species id. If
    // the query is closed or the id is not found, nothing changes.
    ui::connectGuarded(DBLookupComboBox1, &QComboBox::activated, this, [this](int i) {
        if (d->Q_Especie->active() && d->Q_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {DBLookupComboBox1->itemData(i)}))
            AtualizaParametrosPesagem(false);
    });
    // Copies both band weights from the current record into the edits. With the dataset closed or
    // empty the edits go blank, which keeps "no record" apart from a weight of zero, shown with
    // one decimal.
    auto mostraPesos = [this] {
        const bool aberto = d->Q_Principal->active() && !d->Q_Principal->isEmpty();
        DBEdit2->setText(aberto ? rtl::FormatFloat(QStringLiteral("##,###,##0.0"), d->Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat()) : QString());
        DBEdit4->setText(aberto ? rtl::FormatFloat(QStringLiteral("##,###,##0.0"), d->Q_Principal->fieldByName(QStringLiteral("Peso2")).asFloat()) : QString());
    };
    // All three signals are needed: one for changed values, one for changes of the dataset's
    // state, and one for moving to another record. Without the last, the edits would keep the
    // weights of the row just left.
    connect(d->Q_Principal, &db::DataSet::dataChanged, this, mostraPesos);
    connect(d->Q_Principal, &db::DataSet::stateChanged, this, mostraPesos);
    connect(d->Q_Principal, &db::DataSet::scrolled, this, mostraPesos);
    // Entering and leaving the band edits; Enter in them (manual weighing).
    Foco->setEnter(DBEdit2, [this](QWidget *) { DBEdit2Enter(); });
    Foco->setEnter(DBEdit4, [this](QWidget *) { DBEdit4Enter(); });
    Foco->setExit(DBEdit2, [this](QWidget *) { DBEdit2Exit(); });
    Foco->setExit(DBEdit4, [this](QWidget *) { DBEdit4Exit(); });
    // Picking another entry usually changes both index and text, so ConfigurarImpressaoSimultanea
    // can run twice for one choice and has to bear repetition. Code that fills these boxes can
    // trigger it as well.
    for (QComboBox *cb : {CbImpressora1, CbImpressora2}) {
        ui::connectGuarded(cb, &QComboBox::currentIndexChanged, this, [this] { ConfigurarImpressaoSimultanea(); });
        ui::connectGuarded(cb, &QComboBox::currentTextChanged, this, [this] { ConfigurarImpressaoSimultanea(); });
    }

    CriarAcoesEstorno();
    CriarMarcasPendentes();
    // Comes last, so that whatever CriarObjetosPesagem reaches, such as devices, queries and
    // connections, already exists.
    FormCreateDetalhe();
}

// Stops the watch and the requester first, so that neither acts on a connection while it is being
// closed. This also covers a form destroyed without passing through closeEvent.
TF_PesagemAbateDetalhe::~TF_PesagemAbateDetalhe()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program. It is
    // logged instead.
    try {
        d->entrada.pararVigia();
        d->entrada.pararTruTest();
        ComPort->close();
        ComPortLeitor->close();
        ssClientBalanca->abort();
    } catch (const std::exception &e) {
        qCWarning(lcPesagem) << "ao liberar o formulário de pesagem:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------
// Life cycle

void TF_PesagemAbateDetalhe::FormCreateDetalhe()
{
    d->entrada.limparLog();
    d->integracaoEcotrece = 0;
    setarDecimaisGlobal();
    CriarObjetosPesagem();
    d->entrada.ignorarQuadros(5);
}

// Repeats at each activation what FormCreateDetalhe did once, as a global setting may have been
// changed while another window was active.
void TF_PesagemAbateDetalhe::FormActivateDetalhe() { setarDecimaisGlobal(); }

// Reloads whatever depends on company, workstation and lot, so a second showing starts from
// current values. The order matters: the inherited FormShow goes first, the parameter query is
// open before the tare and the panels read it, and the factors are loaded before
// AtualizaIndicadorFator is called.
void TF_PesagemAbateDetalhe::FormShowDetalhe()
{
    FormShow();
    // Closed before the parameter changes, so that open() runs the query again for the present
    // company and does not leave the rows of an earlier showing in place.
    d->Q_Parametro->close();
    d->Q_Parametro->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    d->Q_Parametro->open();
    d->Q_TestaMetodo->close();
    d->Q_TestaMetodo->open();
    d->ativarBalanca = true;
    d->v_gerar_abate_estoque = ValorConfiguracao(QStringLiteral("gerar_estoque_abate"), NomeDataBase).toString();
    // Fills d->parametroPeriferico, which the lines below and the choice of configuration buttons
    // depend on. It therefore has to come before the scale is configured.
    LeParametrizacaoPeriferico(Empresa(), Estacao(), d->parametroPeriferico);
    VerificaTerminalDIF = d->parametroPeriferico.terminalDIF == 1;
    if (d->parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        ConfigurarBalancaGenerica();
    // Called directly although it is also connected to aboutToOpen, so its work is done at this
    // point and does not wait for the port to be opened.
    ComPortBeforeOpen();
    d->entrada.abrirNovaPesagem();
    // Reading is paused at once because the tare, the factors, the lists and the next record are
    // only set up further down.
    d->entrada.pausarLeitura();
    d->arquivo_balanca = ValorConfiguracao(QStringLiteral("arquivo_balanca"), NomeDataBase).toString();
    d->layout_pesagem = ValorConfiguracao(QStringLiteral("layout_pesagem_carcaca"), NomeDataBase).toString();
    d->fator = ValorParametroPesagem(QStringLiteral("Fator"), 1).toInt();
    d->tipo_fator = ValorParametroPesagem(QStringLiteral("Tipo_Fator"), 1).toString();
    d->k = ValorParametroPesagem(QStringLiteral("k"), 1).toDouble();
    d->fator_macho = ValorParametroPesagem(QStringLiteral("fator_macho"), 1).toDouble();
    d->fator_femea = ValorParametroPesagem(QStringLiteral("fator_femea"), 1).toDouble();
    d->qde_cabeca = 0;
    B_SelecionaLote->setEnabled(false);
    B_DigitarLote->setEnabled(false);
    B_ProximoLote->setEnabled(false);
    // Either the role or the DRAVO user itself counts as administrator; the upper-casing makes the
    // user name match in any case. The scale button also appears for others when the workstation's
    // communication is "I", the reader button does not. An ordinary user on such a station sees
    // SpeedButton3 but not SpeedButton6.
    const bool admin = UsuarioPossuiPapel(QStringLiteral("DRAVO_ADMIN")) ||
                       UsuarioBanco(NomeDataBase).toUpper() == QLatin1String("DRAVO");
    SpeedButton3->setVisible(admin || d->parametroPeriferico.balancaComunicacao == QLatin1String("I"));
    SpeedButton6->setVisible(admin);
    // The sounds are looked up when played; a missing file beeps.
    const bool comArquivo = !d->arquivo_balanca.isEmpty();
    b_Liga->setVisible(comArquivo);
    LabelLoteId->setVisible(comArquivo);
    LabelLoteId->setText(Lote(QStringLiteral("Lote")).toString());
    LabelNumeroLote->setVisible(!comArquivo);
    LabelNumeroLote->setText(Lote(QStringLiteral("NUMERO_LOTE")).toString());
    // The panel is visible either way; without a scale file it is merely empty, since b_Liga
    // inside it is hidden.
    PanelLiga->setVisible(true);
    B_SegundaVia->setVisible(d->Q_Parametro->fieldByName(QStringLiteral("ETQ_ABATE_SEM_RASTREABILIDADE")).asInteger() == 1);
    d->valorTara = d->Q_Parametro->fieldByName(QStringLiteral("TARA_PESAGEM_CARCACA")).asFloat();
    NumEdit1->setText(rtl::FloatToStr(d->valorTara));
    NumEdit1->setEnabled(false);
    dbTara->setText(rtl::FloatToStr(d->valorTara));
    d->taraInformada = 0;
    ConfigurarEnderecamento();
    d->Q_Veri_Permissao->close();
    d->Q_Veri_Permissao->open();
    // No employee row means no permission: 0 is used and no field is read from an empty result.
    d->permite_peso = d->Q_Veri_Permissao->isEmpty()
                       ? 0
                       : int(d->Q_Veri_Permissao->fieldByName(QStringLiteral("PERMITE_ACOMPANHAR_PESO_ABATE")).asInteger());
    d->Ticket.MostraFormulario();
    Label8->setText(QStringLiteral("0.0"));
    // Shown as a deduction between gross and net: a tare of 2.5 reads -2.5. The value in
    // d->valorTara itself stays positive.
    Label19->setText(QStringLiteral("-") + rtl::FormatFloat(QStringLiteral("0.0"), d->valorTara));
    Label22->setText(QStringLiteral("0.0"));
    CorLiquido(Qt::red);
    // Lets the zeroed display paint before the slower loading that follows. Other waiting events
    // are handled here too, so handlers may run while the form is only partly set up.
    ui::processMessages();
    SpeedButton11->setEnabled(false);
    SpeedButton4->setEnabled(false);
    atualiza_especie_combo();
    AbrirListasClassificacao();
    // Locked again at each showing, because an earlier one may have left them enabled.
    for (QComboBox *c : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox5, DBLookupComboBox3,
                         DBLookupComboBoxEndereco})
        c->setEnabled(false);
    DBEdit2->clear();
    DBEdit4->clear();
    Foca(SpinEdit1);
    B_Estornar->setEnabled(false);
    B_Graxaria->setEnabled(false);
    d->Ticket.ReiniciaPar();
    d->nSequencia1 = 0;
    d->nSequencia2 = 0;
    d->Q_Balanca->close();
    d->Q_Balanca->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
    d->Q_Balanca->open();
    ConfigurarPortasComunicacao();
    AbreLeitorComParametros();
    AtualizaIndicadorFator();
    // Mode 0 shows the next sequence number and mode 1 the traceability boxes. With any other
    // value neither is visible.
    const qint64 modo = d->Q_Parametro->fieldByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).asInteger();
    LabelProximaSequencia->setVisible(modo == 0);
    PanelRastreabilidade->setVisible(modo == 1);
    ConfigurarPaineisResumo();
    // Hidden first and shown only under the condition, so a panel left open by an earlier showing
    // does not remain when the parameter has since been switched off.
    // ConfigurarImpressaoSimultanea runs in both cases.
    PanelImpressaoSimultanea->setVisible(false);
    if (ImprimirEtiquetaRastreadaSimultanea())
        MostrarPortasImpressaoSimultanea();
    ConfigurarImpressaoSimultanea();
    AbrirProximoRegistroAbate();
    AbrirPacotesGRF();
    // The first page is made current before the second may be hidden, so the page being hidden is
    // not the one in use.
    PageControlBandas->setCurrentIndex(0);
    // The second page needs all three parameters at 1. If, for example, the final classification
    // mode is 0, the page and the "same classification" box are hidden and the first tab reads
    // "Carcaça #1/#2", as it then serves both bands.
    const bool segunda = d->Q_Parametro->fieldByName(QStringLiteral("ETQ_ABATE_SEM_RASTREABILIDADE")).asInteger() == 1 &&
                         d->Q_Parametro->fieldByName(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")).asInteger() == 1 &&
                         modo == 1;
    // Hiding keeps the page and its index, so index 1 still means band 2 afterwards.
    PageControlBandas->setTabVisible(1, segunda);
    CheckBoxMesmaClassificacao->setVisible(segunda);
    PageControlBandas->setTabText(0, segunda ? QStringLiteral("Carcaça #1") : QStringLiteral("Carcaça #1/#2"));
    // The band-2 lists with the others; the grid captions with the summary panels.
    d->atualizar_parametros_pesagem = 1;
}

// Recognises codes from a reader that types like a keyboard; returning true means the key was
// consumed. An "x" opens the buffer, later keys are added without reaching any control, and Enter
// delivers the code: x, 1, 2, 3, Enter passes "X123". Outside a code, keys go first to the focused
// band edit and then to the base handling.
bool TF_PesagemAbateDetalhe::FormKeyPressDetalhe(QKeyEvent *e)
{
    const QString t = e->text();
    bool engolida = false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Tested before the buffer is looked at, so an "x" in the middle restarts the code: x, 1, x,
    // 2, Enter delivers "X2".
    if (t == QLatin1String("x") || t == QLatin1String("X")) {
        d->vCodigoBarraUSB = t;
        engolida = true;
    } else if (!d->vCodigoBarraUSB.isEmpty() && !enter) {
        // Keys without text, such as Shift, add nothing to the code but are still consumed.
        if (!t.isEmpty())
            d->vCodigoBarraUSB += t;
        engolida = true;
    } else if (!d->vCodigoBarraUSB.isEmpty() && enter) {
        const QString codigo = d->vCodigoBarraUSB.toUpper();
        // Emptied before the code is processed, so that if processing fails or handles further
        // keys, the next code does not begin with the remains of this one.
        d->vCodigoBarraUSB.clear();
        ProcessarCodigoLeitor(codigo);
        return true;
    }
    if (engolida)
        return true;
    // The band edits see their keys before Enter moves on as Tab.
    if (FocoEm(DBEdit2) && DBEdit2KeyDown(e))
        return true;
    if (FocoEm(DBEdit4) && DBEdit4KeyDown(e))
        return true;
    return FormKeyPress(e);
}

// Offers to close and total the lot, then releases reader and scale, and stores the pending print
// marks last, after any totals have been printed.
void TF_PesagemAbateDetalhe::FormCloseDetalhe()
{
    d->Q_TestaMetodo->close();
    const bool imprime = d->Q_Veri_Permissao->active() && !d->Q_Veri_Permissao->isEmpty() &&
                         d->Q_Veri_Permissao->fieldByName(QStringLiteral("IMPRIMIR_PESAGEM_CARCACA")).asInteger() == 1;
    // The question appears only to a user allowed to print, for a lot not yet totalled in this
    // form, with a layout other than LAYOUT_F, with IMPRIME_ROMANEIO_FINAL at 0 and with
    // d->ativarBalanca still set. If any of these fails, the lot's data_fim is left untouched
    // here.
    if (imprime && !d->Ticket.totalizou_lote && d->layout_pesagem != QLatin1String("LAYOUT_F") && d->Q_Parametro->active() &&
        d->Q_Parametro->fieldByName(QStringLiteral("IMPRIME_ROMANEIO_FINAL")).asInteger() == 0 && d->ativarBalanca) {
        if (ui::Dialogs::messageDlg(QStringLiteral("Deseja Totalizar o Lote?"), ui::DialogType::Confirmation,
                                    ui::Button::Yes | ui::Button::No) == ui::Button::Yes) {
            db::Query q(NomeDataBase);
            q.setSql(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE \n"
                                    "    set data_fim = :data_fim \n"
                                    "  where id_lote_abate = :id_lote_abate "));
            // The database server's clock is used, so the end time does not depend on the
            // workstation's clock. fromDays converts the day count into a date and time.
            q.paramByName(QStringLiteral("data_fim")).setValue(rtl::fromDays(DataHoraServidor(NomeDataBase)));
            q.paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
            q.execSQL();
            // The totals are printed after the lot row is marked; a printing failure is
            // reported and the ports still close.
            ui::guard([this] { ImprimirTotalizacaoLote(); });
            ComPort->close();
            ssClientBalanca->abort();
        }
    }
    // Unchecking emits toggled, which runs b_LigaOff. If the box was already unchecked there is no
    // signal and nothing happens.
    if (!d->arquivo_balanca.isEmpty())
        b_Liga->setChecked(false);
    // The reader's settings are written to PORT.INI only if its port was open; otherwise the file
    // stays as it was.
    if (ComPortLeitor->isOpen()) {
        ComPortLeitor->close();
        SalvaConfiguracaoPorta(ComPortLeitor, io::workingFolder(), QStringLiteral("PORT.INI"));
    }
    // Reading and watch end before the connections do, so this intended close is not taken for a
    // lost scale. The tests below skip what FormCloseQuery or the totals step has already closed.
    d->entrada.pausarLeitura();
    d->entrada.pararVigia();
    if (ComPort->isOpen())
        ComPort->close();
    if (ssClientBalanca->state() != QAbstractSocket::UnconnectedState)
        ssClientBalanca->abort();
    GravaPendenciasImpressao();
}

void TF_PesagemAbateDetalhe::FormCloseQuery()
{
    d->entrada.pararVigia();
    // The requester stops before the port it writes to closes.
    d->entrada.pararTruTest();
    if (ComPort->isOpen()) {
        // Drops bytes still waiting in the port, so leftovers of this weighing are not read as new
        // data.
        ComPort->clearBuffers();
        ComPort->close();
    }
}

// FormClose may refuse, and then the event is ignored with nothing released and the form still
// usable. Otherwise the devices are released under a guard, so a failure there is reported and
// does not keep the window open.
void TF_PesagemAbateDetalhe::closeEvent(QCloseEvent *e)
{
    if (!FormClose()) {
        e->ignore();
        return;
    }
    ui::guard([this] {
        FormCloseQuery();
        FormCloseDetalhe();
    });
    // Goes straight to QDialog's handler, as FormClose has already been called above.
    QDialog::closeEvent(e);
}

// The base class handles the event first and its result is returned unchanged; activation only
// adds the decimal setup afterwards.
bool TF_PesagemAbateDetalhe::event(QEvent *e)
{
    const bool r = TCF_PesagemAbateDetalhe::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivateDetalhe();
    return r;
}

void TF_PesagemAbateDetalhe::B_SairClickDetalhe()
{
    // Paused before close(), so that a weight arriving while the closing questions are on screen
    // is not taken into the lot.
    d->entrada.pausarLeitura();
    close();
}
