// The classification form's window: the visual base's widgets and layout, and the form's data
// components (parameters, the record of the badge, the lists behind the choices).

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_EnderecoCamara.h"
#include "U_Global_Library.h"

#include "platform/db/Query.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A query on the library's connection, owned by the form.
db::Query *consulta(QObject *dono, const char *nome)
{
    auto *q = new db::Query(NomeDBXConnection, dono);
    q->setObjectName(QLatin1String(nome));
    return q;
}

// Each chronology column comes from the lot's destination and falls back to the one in
// PROCEDENCIA_FINAL only where that is Null, while ID_DESTINO_ABATE takes PROCEDENCIA_FINAL first.
QString sqlRegistro()
{
    // A badge is returned only while its half is unclassified, and "AB" needs both halves open.
    // The badge is compared over the length of the text given, so 1234 also finds 1234567. The
    // save's rules read these columns by name, so renaming an alias breaks them at run time.
    return QStringLiteral(R"SQL(SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, L.NUMERO_LOTE, L.SEQUENCIA, R.SEQUENCIA_ABATE,
       R.DATA_ABATE, R.CRACHA, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE, R.CLASSIFICADO,
       R.ID_TIPIFICACAO_CARCACA, R.SEQUENCIA_CLASSIFICACAO, R.ID_ENDERECO_ALMOXARIFADO, R.ID_CARCACA_PESAGEM,
       R.ID_IDADE, R.ID_NOMENCLATURA_ABATE, E.DESCRICAO DESCRICAO_ESPECIE, R.ID_RACA, R.USUARIO_CLASSIFICACAO,
       R.NUMERO_BRINCO, R.MOTIVO_DESCLASSIFICACAO, R.ID_DIA, R.CLASSIFICADO_DIF, R.CLASSIFICADO_DIF_BANDA_B,
       R.ULTIMO_PONTO_ATUALIZADO, NVL(R.PROCEDENCIA_FINAL, L.ID_DESTINO_ABATE) ID_DESTINO_ABATE,
       NVL(D.EXIGENCIA_CRONOLOGIA, DR.EXIGENCIA_CRONOLOGIA) EXIGENCIA_CRONOLOGIA,
       NVL(D.MES_MININO_CRONOLOGIA, DR.MES_MININO_CRONOLOGIA) MES_MININO_CRONOLOGIA,
       NVL(D.MES_MAXIMO_CRONOLOGIA, DR.MES_MAXIMO_CRONOLOGIA) MES_MAXIMO_CRONOLOGIA,
       NVL(D.MOTIVO_DESCLASS_CRONOLOGIA, DR.MOTIVO_DESCLASS_CRONOLOGIA) MOTIVO_DESCLASS_CRONOLOGIA,
       R.USUARIO_CLASS_BANDA_B, R.DATA_CLASS_BANDA_B, R.CLASSIFICADO_BANDA_B, R.ULTIMA_BANDA_CLASSIFICADA,
       R.ID_TIPIFICACAO_B, R.ID_QUALIDADE_B, R.ID_CLASSIFICACAO_AUTO, R.ID_CLASSIFICACAO_AUTO_B,
       R.PROCEDENCIA_CLASSFINAL, R.PROCEDENCIA_CLASSFINAL_B, R.ID_ENDERECO_ALMOXARIFADO_B, R.SEXO
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = R.ID_ESPECIE
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE DR ON DR.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND ((NVL(R.CLASSIFICADO,0) = 0 AND :BANDA = 'A')
     OR (NVL(R.CLASSIFICADO_BANDA_B,0) = 0 AND :BANDA = 'B')
     OR (NVL(R.CLASSIFICADO,0) = 0 AND NVL(R.CLASSIFICADO_BANDA_B,0) = 0 AND :BANDA = 'AB'))
   AND SUBSTR(R.CRACHA,1,LENGTH(:CRACHA)) = :CRACHA
   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA)SQL");
}

} // namespace

TCF_ClassificacaoFinal::TCF_ClassificacaoFinal(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    // These flags replace the default set, so naming the title, menu, close and minimise hints
    // gives a dialog without a maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    MontaTela();
}

void TCF_ClassificacaoFinal::MontaTela()
{
    B_Grava = AdicionaBotao(QStringLiteral("B_Grava"), QStringLiteral("<F9> &Grava e Imprime"),
                            QStringLiteral("Grava e Imprime"));
    B_Porta = AdicionaBotao(QStringLiteral("B_Porta"), QStringLiteral("&Configurar"),
                            QStringLiteral("Configurar Leitor Serial"));
    B_UltimaEtiqueta = AdicionaBotao(QStringLiteral("B_UltimaEtiqueta"), QStringLiteral("&Última Etiqueta"), QString());
    B_EtiquetaBranco = AdicionaBotao(QStringLiteral("B_EtiquetaBranco"), QStringLiteral("Etiqueta em &Branco"), QString());
    B_SegundaVia = AdicionaBotao(QStringLiteral("B_SegundaVia"), QStringLiteral("Segunda &Via"), QString());
    bEstorno = AdicionaBotao(QStringLiteral("bEstorno"), QStringLiteral("Estornar"),
                             QStringLiteral("Estornar a última classificação realizada!"));
    B_CarregarGRF = AdicionaBotao(QStringLiteral("B_CarregarGRF"), QStringLiteral("Carregar GRF"), QString());
    // Label buttons are wired by the label unit; the reversal is enabled by the classified lists.
    bEstorno->setEnabled(false);

    // Two columns: the left layout has stretch 1 and takes the spare width, while pnlDireita keeps
    // the width its content asks for.
    auto *colunas = new QHBoxLayout(Client);
    auto *raiz = new QVBoxLayout;
    colunas->addLayout(raiz, 1);
    pnlDireita = new QWidget(Client); // filled by the right-hand column's unit
    pnlDireita->setObjectName(QStringLiteral("pnlDireita"));
    colunas->addWidget(pnlDireita);
    // The three calls add to the same vertical layout, so their order is the order on the screen.
    // The stretch after them absorbs spare height and keeps the rows together at the top.
    MontaCabecalho(raiz);
    MontaEscolhas(raiz);
    MontaRodape(raiz);
    raiz->addStretch();
}

// Below the two rows come the messages about the reader, the service and the pending badges,
// created hidden. A hidden widget takes no room in a Qt layout, so the choices sit higher until
// there is something to tell.
void TCF_ClassificacaoFinal::MontaCabecalho(QVBoxLayout *raiz)
{
    // Two rows: the day and the station on the first, the simultaneous printers on the
    // second, so the column beside them keeps its room on a 1024-pixel screen.
    auto *cabecalho = new QHBoxLayout;
    auto *impressoras = new QHBoxLayout;
    cabecalho->addWidget(new QLabel(QStringLiteral("Data do Abate"), Client));
    cxDateEditDataAbate = new QDateEdit(Client);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Read-only and without a focus policy, the date is display only: neither Tab nor a click
    // moves the keyboard focus to it.
    cxDateEditDataAbate->setReadOnly(true);
    cxDateEditDataAbate->setFocusPolicy(Qt::NoFocus);
    cabecalho->addWidget(cxDateEditDataAbate);
    CheckBoxEtiqueta = new QCheckBox(QStringLiteral("<F4> Impressão Automática"), Client);
    CheckBoxEtiqueta->setObjectName(QStringLiteral("CheckBoxEtiqueta"));
    CheckBoxEtiqueta->setChecked(true);
    cabecalho->addWidget(CheckBoxEtiqueta);
    lblImpressora = new QLabel(QStringLiteral("Impressão Simultânea"), Client);
    impressoras->addWidget(lblImpressora);
    // The empty last entry lets the user choose no port; the handler in MontaParametros turns it
    // into Null.
    const QStringList portas{QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("LPT1"),
                             QStringLiteral("LPT2"), QStringLiteral("LPT3"),  QStringLiteral("COM1"),
                             QStringLiteral("COM2"), QStringLiteral("COM3"),  QString()};
    cmbPorta1 = new QComboBox(Client);
    cmbPorta1->setObjectName(QStringLiteral("cmbPorta1"));
    cmbPorta1->addItems(portas);
    cmbPorta2 = new QComboBox(Client);
    cmbPorta2->setObjectName(QStringLiteral("cmbPorta2"));
    cmbPorta2->addItems(portas);
    impressoras->addWidget(cmbPorta1);
    impressoras->addWidget(cmbPorta2);
    impressoras->addStretch(1);
    cabecalho->addStretch(1);
    lblEstacaoTrabalhoDIF = new QLabel(QStringLiteral("Classificação Final"), Client);
    lblEstacaoTrabalhoDIF->setObjectName(QStringLiteral("lblEstacaoTrabalhoDIF"));
    cabecalho->addWidget(lblEstacaoTrabalhoDIF);
    lblLeitor = new QLabel(QStringLiteral("●"), Client);
    lblLeitor->setObjectName(QStringLiteral("lblLeitor"));
    lblLeitor->setToolTip(QStringLiteral("Leitor Desativado"));
    cabecalho->addWidget(lblLeitor);
    raiz->addLayout(cabecalho);
    raiz->addLayout(impressoras);
    lblStatusLeitor = new QLabel(Client);
    lblStatusLeitor->setObjectName(QStringLiteral("lblStatusLeitor"));
    lblStatusLeitor->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblStatusLeitor->setWordWrap(true);
    lblStatusLeitor->setVisible(false);
    raiz->addWidget(lblStatusLeitor);
    lblAguardaServico = new QLabel(Client);
    lblAguardaServico->setObjectName(QStringLiteral("lblAguardaServico"));
    lblAguardaServico->setStyleSheet(QStringLiteral("background: #fff3b0; font-weight: bold; padding: 4px"));
    lblAguardaServico->setVisible(false);
    raiz->addWidget(lblAguardaServico);
    lblPendentes = new QLabel(Client);
    lblPendentes->setObjectName(QStringLiteral("lblPendentes"));
    lblPendentes->setStyleSheet(QStringLiteral("background: #ffd8a8; font-weight: bold; padding: 4px"));
    lblPendentes->setWordWrap(true);
    lblPendentes->setVisible(false);
    raiz->addWidget(lblPendentes);
    // The list and its discard button share one panel, so a single call shows or hides both.
    pnlPendentes = new QWidget(Client);
    pnlPendentes->setObjectName(QStringLiteral("pnlPendentes"));
    {
        auto *l = new QHBoxLayout(pnlPendentes);
        l->setContentsMargins(0, 0, 0, 0);
        lstPendentes = new QListWidget(pnlPendentes);
        lstPendentes->setObjectName(QStringLiteral("lstPendentes"));
        // The height limit stops a long list from pushing the choices down; further badges are
        // reached by scrolling.
        lstPendentes->setMaximumHeight(80);
        lstPendentes->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->addWidget(lstPendentes, 1);
        btnDescartaPendente = new QPushButton(QStringLiteral("Descartar"), pnlPendentes);
        btnDescartaPendente->setObjectName(QStringLiteral("btnDescartaPendente"));
        btnDescartaPendente->setToolTip(QStringLiteral("Descarta o crachá selecionado: ele não será gravado por esta estação"));
        l->addWidget(btnDescartaPendente);
    }
    pnlPendentes->setVisible(false);
    raiz->addWidget(pnlPendentes);
}

// The badge edit and one row per choice: its read-only edit and, hidden, its pick list.
void TCF_ClassificacaoFinal::MontaEscolhas(QVBoxLayout *raiz)
{
    auto *centro = new QGridLayout;
    // The escolha lambda shares this counter by reference. The last widget placed in a row
    // advances it, so a row can be inserted without renumbering the others.
    int linha = 0;
    centro->addWidget(new QLabel(QStringLiteral("<F3> Crachá Identificador"), Client), linha, 0);
    EditCracha = new QLineEdit(Client);
    EditCracha->setObjectName(QStringLiteral("EditCracha"));
    QFont grande = EditCracha->font();
    grande.setPointSize(35);
    EditCracha->setFont(grande);
    centro->addWidget(EditCracha, linha, 1);
    chkManual = new QCheckBox(QStringLiteral("<F2> Manual"), Client);
    chkManual->setObjectName(QStringLiteral("chkManual"));
    centro->addWidget(chkManual, linha++, 2);

    // The edit and the lookup are references to pointers, so each call stores the new widgets in
    // the form's members. A caller passes rotulo only where it keeps the caption, as for the
    // gender and the address.
    auto escolha = [&](const QString &legenda, const char *nomeEdit, const char *nomeLookup, QLineEdit *&edit,
                       QComboBox *&lookup, QLabel **rotulo = nullptr) {
        auto *l = new QLabel(legenda, Client);
        if (rotulo)
            *rotulo = l;
        centro->addWidget(l, linha, 0);
        edit = new QLineEdit(Client);
        edit->setObjectName(QLatin1String(nomeEdit));
        // LigaLista fills this edit from the current row of its list, and LeEscolhas later turns
        // the text back into an id. Typing here would separate the text from the row, hence
        // read-only.
        edit->setReadOnly(true);
        centro->addWidget(edit, linha, 1);
        lookup = new QComboBox(Client);
        lookup->setObjectName(QLatin1String(nomeLookup));
        lookup->hide();
        centro->addWidget(lookup, linha++, 2);
    };
    escolha(QStringLiteral("<F5> Gênero"), "DBEditEspecie", "DBLookupEspecie", DBEditEspecie, DBLookupEspecie, &lblGenero);
    escolha(QStringLiteral("<F6> Destino"), "DBEditTipificacao", "DBLookupTipificacao", DBEditTipificacao,
            DBLookupTipificacao);
    escolha(QStringLiteral("<F7> Tipificação"), "DBEditTipificacaoCarcaca", "DBLookupTipificacaoCarcaca",
            DBEditTipificacaoCarcaca, DBLookupTipificacaoCarcaca);
    escolha(QStringLiteral("<F8> Qualidade"), "DBEditQualidade", "DBLookupQualidade", DBEditQualidade, DBLookupQualidade);
    // The age has a panel of its own in place of a plain grid row, so its caption, edit and list
    // appear or disappear together.
    pnlIdade = new QWidget(Client);
    pnlIdade->setObjectName(QStringLiteral("pnlIdade"));
    {
        auto *l = new QHBoxLayout(pnlIdade);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("<F10> Idade Faixa"), pnlIdade));
        DBEditIdade = new QLineEdit(pnlIdade);
        DBEditIdade->setObjectName(QStringLiteral("DBEditIdade"));
        DBEditIdade->setReadOnly(true);
        l->addWidget(DBEditIdade);
        DBLookupIdade = new QComboBox(pnlIdade);
        DBLookupIdade->setObjectName(QStringLiteral("DBLookupIdade"));
        DBLookupIdade->hide();
        l->addWidget(DBLookupIdade);
    }
    pnlIdade->hide(); // shown by the company's parameters
    centro->addWidget(pnlIdade, linha++, 0, 1, 3);
    escolha(QStringLiteral("<F11> Endereçamento"), "DBEditEndereco", "DBLookupEndereco", DBEditEndereco,
            DBLookupEndereco, &lblEndereco);
    pnlCamara = new QLabel(QStringLiteral("Câmara:"), Client);
    pnlCamara->setObjectName(QStringLiteral("pnlCamara"));
    centro->addWidget(pnlCamara, linha++, 1);
    // The address row starts hidden; its lookup is not listed because escolha has already hidden
    // it. The element type is spelled out because the pointers are of different classes and C++
    // could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{lblEndereco, DBEditEndereco, pnlCamara})
        w->hide();
    raiz->addLayout(centro);
}

// The lot, the slaughter sequence, the last classified sequence and the label progress.
void TCF_ClassificacaoFinal::MontaRodape(QVBoxLayout *raiz)
{
    auto *grupos = new QHBoxLayout;
    auto *lote = new QGroupBox(QStringLiteral("Lote"), Client);
    auto *gl = new QGridLayout(lote);
    gl->addWidget(new QLabel(QStringLiteral("Sequência"), lote), 0, 0);
    lblSequenciaLote = new QLabel(lote);
    lblSequenciaLote->setObjectName(QStringLiteral("lblSequenciaLote"));
    gl->addWidget(lblSequenciaLote, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("Número"), lote), 1, 0);
    lblNumeroLote = new QLabel(lote);
    lblNumeroLote->setObjectName(QStringLiteral("lblNumeroLote"));
    gl->addWidget(lblNumeroLote, 1, 1);
    grupos->addWidget(lote);
    auto *seq = new QGroupBox(QStringLiteral("Sequencial Abate"), Client);
    auto *sl = new QVBoxLayout(seq);
    lblSequenciaAbate = new QLabel(seq);
    lblSequenciaAbate->setObjectName(QStringLiteral("lblSequenciaAbate"));
    sl->addWidget(lblSequenciaAbate);
    grupos->addWidget(seq);
    auto *ult = new QGroupBox(QStringLiteral("Última Sequência Classificada"), Client);
    auto *ul = new QVBoxLayout(ult);
    lblUltimaSequencia = new QLabel(ult);
    lblUltimaSequencia->setObjectName(QStringLiteral("lblUltimaSequencia"));
    ul->addWidget(lblUltimaSequencia);
    grupos->addWidget(ult);
    raiz->addLayout(grupos);
    // The label and the bar start hidden and stand in the main column, so when shown they appear
    // between the groups and the classified panel.
    lblGerandoEtiquetas = new QLabel(QStringLiteral("Gerando Etiquetas"), Client);
    lblGerandoEtiquetas->hide();
    Gauge = new QProgressBar(Client);
    Gauge->hide();
    raiz->addWidget(lblGerandoEtiquetas);
    raiz->addWidget(Gauge);
    // The panel is created empty and hidden; the minimum height gives it at least 90 pixels once
    // it is shown, however little it contains.
    pnlClassificados = new QWidget(Client);
    pnlClassificados->setObjectName(QStringLiteral("pnlClassificados"));
    pnlClassificados->setMinimumHeight(90);
    pnlClassificados->hide();
    raiz->addWidget(pnlClassificados);
}

// The key column named by chave becomes each item's data, and the list must also supply DESCRICAO.
// The three list events are assigned outright, so a handler set earlier is lost; further behaviour
// has to be wrapped around them after this call, as MontaListas does.
void TF_ClassificacaoFinal::LigaLista(db::Query *lista, QLineEdit *edit, QComboBox *lookup, const QString &chave)
{
    // The read-only edit shows the list's current description; the lookup moves the list.
    auto mostra = [lista, edit](db::DataSet &) {
        edit->setText(lista->isEmpty() ? QString() : lista->fieldByName(QStringLiteral("DESCRICAO")).asString());
    };
    lista->afterScroll = mostra;
    // A closed list has no row to show, so the edit is emptied; otherwise LeEscolhas could still
    // read the description of the previous animal.
    lista->afterClose = [edit](db::DataSet &) { edit->clear(); };
    lista->afterOpen = [lista, edit, lookup, chave](db::DataSet &) {
        // Signals stay blocked until the handler ends, so clearing and refilling the combo does
        // not look like a change of choice to whatever is connected to it.
        const QSignalBlocker bloqueio(lookup);
        lookup->clear();
        // Items are added in row order, so item i stands for record i + 1, the relation the pick
        // handler relies on. Reading by row index avoids stepping the list through its records.
        for (int i = 0; i < lista->recordCount(); ++i)
            lookup->addItem(lista->rowValue(i, lista->fieldByName(QStringLiteral("DESCRICAO")).index()).toString(),
                            lista->rowValue(i, lista->fieldByName(chave).index()));
        if (lista->isEmpty())
            edit->clear();
    };
    ui::connectGuarded(lookup, &QComboBox::activated, this, [lista, lookup](int i) {
        // Items count from 0 and records from 1: picking item 2 moves the list to record 3. The
        // move runs afterScroll, which updates the edit, so the pick sets no text itself.
        if (lista->active() && i >= 0)
            lista->setRecNo(i + 1);
        lookup->hide();
    });
}

// The handlers attached in these steps capture the edits and combos by pointer, so the window must
// have been built before this runs.
void TF_ClassificacaoFinal::MontaDados()
{
    MontaParametros();
    MontaRegistro();
    MontaListas();
    MontaConsultasApoio();
}

// The company's parameters and the station's printer row (written at once when a port changes).
void TF_ClassificacaoFinal::MontaParametros()
{
    Q_Parametros = consulta(this, "Q_Parametros");
    // The label layout is an inner join: a company whose LAYOUT_ETIQUETA_CLASSIFICACAO matches no
    // layout gets no parameters row at all, while the other two joins are optional. The save's
    // rules ask for parameters by these column names. Null gives 1 label and a tolerance of 0.
    Q_Parametros->setSql(QStringLiteral(R"SQL(SELECT P.LAYOUT_ETIQUETA_CLASSIFICACAO, NVL(P.QUANTIDADE_ETIQUETAS, 1) QUANTIDADE_ETIQUETAS,
       P.UTILIZA_END_CLASS_FINAL, P.INFORMA_GENERO_PRIMEIRO_PONTO, P.CONFIRMAR_GENERO_CLAS_FINAL,
       P.MODO_CLASSIFICACAO_FINAL, L.ATIVO LAYOUT_ATIVO, P.SOLICITA_SENHA_CLASS_FINAL, P.MANTER_FOCO_CLASS_FINAL,
       P.INFORMAR_IDADE_CLASSIF_FINAL, NVL(P.TOLERANCIA_MES, 0) TOLERANCIA_MES, P.UTILIZA_TOLERANCIA_DESCL_IDADE,
       P.LOCAL_IMP_ETQ_RASTREABILIDADE, P.UTILIZA_ETIQUETAS_SIMULTANEAS, P.IMPRIMIR_P1_TRASEIRO,
       P.IMPRIMIR_P1_DIANTEIRO, P.IMPRIMIR_P1_PONTA_AGULHA, P.IMPRIMIR_P2_TRASEIRO, P.IMPRIMIR_P2_DIANTEIRO,
       P.IMPRIMIR_P2_PONTA_AGULHA, P.UTILIZA_APONTAMENTO_OCORRENCIA, P.PONTO_DESCLASS_CRONOLOGIA,
       P.UTILIZA_DESCLASSIFICACAO_BANDA, P.VALIDA_DESTINO_CAMARA, P.VALIDA_CLASSIF_FINAL_BANDA,
       P.UTILIZA_CLASS_AUTO_CARCACA, P.ID_API_CLASS_AUTO_CARCACA, I.NOME DESC_API_CLASS_AUTO_CARCACA,
       P.METODO_IDENTIFICA_ANIMAL_ABATE, P.ID_QUALIDADE_CARCACA_IA, QM3.DESCRICAO DESCR_QUAL_PADRAO_CARCACA
  FROM DRAVO_PEC.PARAMETROS P
 INNER JOIN DRAVO_VEN.LAYOUT_EXP L ON L.ID_LAYOUT_EXP = P.LAYOUT_ETIQUETA_CLASSIFICACAO
  LEFT JOIN DRAVO_MAT.INTEGRACAO_API I ON I.ID_INTEGRACAO_API = P.ID_API_CLASS_AUTO_CARCACA
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA QM3 ON QM3.ID_QUALIDADE_CARCACA = P.ID_QUALIDADE_CARCACA_IA
 WHERE P.CODIGO_EMPRESA = :EMPRESA)SQL"));

    cdsParametroBalanca = consulta(this, "cdsParametroBalanca");
    cdsParametroBalanca->setSql(QStringLiteral(R"SQL(SELECT QTDE_IMPRESSORAS_ESTACAO, PORTA_IMPRESSORA_1, PORTA_IMPRESSORA_2, ID_PARAMETRO_BALANCA
  FROM DRAVO_PCP.PARAMETRO_BALANCA
 WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND ESTACAO = :ESTACAO)SQL"));
    // With cached updates a post changes only the copy in memory, which is why afterPost has to
    // apply it.
    cdsParametroBalanca->setCachedUpdates(true);
    cdsParametroBalanca->afterOpen = [](db::DataSet &ds) {
        // A station without a row has nothing to flag, and the port handler below returns early
        // for the same case.
        if (ds.isEmpty())
            return;
        SetFlagKey(ds, {QStringLiteral("ID_PARAMETRO_BALANCA")});
        SetFlagField(ds, {QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")},
                     db::pfInUpdate);
    };
    // Each post is written at once.
    cdsParametroBalanca->afterPost = [](db::DataSet &ds) {
        // The change is written first and marked as done afterwards; if the write throws,
        // commitUpdates is not reached.
        ds.applyUpdates();
        ds.commitUpdates();
    };
    cdsParametroBalanca->onUpdateRecord = [](db::DataSet &ds, db::UpdateKind, db::UpdateAction &acao) {
        TCF_Global_Form7::AplicaAlteracoes(ds, QStringLiteral("DRAVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"));
        acao = db::UpdateAction::Applied;
    };
    auto portaMudou = [this](QComboBox *combo, const char *campo) {
        // Qt emits activated only when the user picks an entry, so setting the combo from code
        // does not write to the row.
        ui::connectGuarded(combo, &QComboBox::activated, this, [this, combo, campo](int) {
            if (!cdsParametroBalanca->active() || cdsParametroBalanca->isEmpty())
                return;
            cdsParametroBalanca->edit();
            const QString t = combo->currentText();
            // The blank entry is stored as Null and other text as it stands: picking "LPT1" sets
            // LPT1.
            cdsParametroBalanca->fieldByName(QLatin1String(campo)).setValue(t.isEmpty() ? QVariant() : QVariant(t));
            cdsParametroBalanca->post();
            // The label configuration follows the ports (label unit).
        });
    };
    portaMudou(cmbPorta1, "PORTA_IMPRESSORA_1");
    portaMudou(cmbPorta2, "PORTA_IMPRESSORA_2");
}

// The record of the badge: read by the badge, written through the save's rules.
void TF_ClassificacaoFinal::MontaRegistro()
{
    Q_Registro = consulta(this, "Q_Registro");
    Q_Registro->setSql(sqlRegistro());
    cds_Registro = consulta(this, "cds_Registro");
    // A post only fills the cache, so the rules in cds_RegistroBeforePost run before the record's
    // own row is written; that happens when the updates are applied.
    cds_Registro->setCachedUpdates(true);
    cds_Registro->beforePost = [this](db::DataSet &) { cds_RegistroBeforePost(); };
    cds_Registro->afterPost = [this](db::DataSet &) { d->gravacao->AposPost(); };
    cds_Registro->onUpdateRecord = [this](db::DataSet &ds, db::UpdateKind, db::UpdateAction &acao) {
        try {
            TCF_Global_Form7::AplicaAlteracoes(ds, QStringLiteral("DRAVO_PEC.REGISTRO_ABATE"), QStringLiteral("ID_REGISTRO_ABATE"));
            acao = db::UpdateAction::Applied;
        } catch (const std::exception &e) {
            // Every failed row is reported and the apply goes on (no error limit).
            d->gravacao->ErroReconciliacao(QString::fromUtf8(e.what()));
            // Skip leaves the row unwritten without throwing, so the code applying the updates
            // learns of the failure through ErroReconciliacao. An exception not derived from
            // std::exception is not caught here and passes on.
            acao = db::UpdateAction::Skip;
        }
    };
}

// The lists behind the choices, each shown in its edit and moved by its pick list.
void TF_ClassificacaoFinal::MontaListas()
{
    cds_Especie = consulta(this, "cds_Especie");
    // With the gender parameter at 1 only species of the given sex are listed, with 0 both sexes.
    // Unless the lot's company allows genders that were not negotiated, the species must also
    // appear in a receipt of the lot's purchase order. MAX inside NVL yields 0 when no parameter
    // row matches, so the restriction then holds.
    cds_Especie->setSql(QStringLiteral(R"SQL(SELECT E.ID_ESPECIE_GADO, E.DESCRICAO, E.GENERO, E.SEXO
  FROM DRAVO_PEC.ESPECIE_GADO E
 WHERE E.ATIVO = 1
   AND ((:CONFIRMAR_GENERO_CLAS_FINAL = 0) OR ((:CONFIRMAR_GENERO_CLAS_FINAL = 1) AND (E.SEXO = :SEXO)))
   AND ((SELECT NVL(MAX(P.ABATE_GENERO_NAO_NEGOCIADO), 0)
           FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.PARAMETROS P
          WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE AND P.CODIGO_EMPRESA = L.CODIGO_EMPRESA) = 1
     OR E.ID_ESPECIE_GADO IN (SELECT I.ID_ESPECIE_GADO
                                FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.RECEBIMENTO_GADO RG,
                                     DRAVO_PEC.ITEM_RECEBIMENTO_GADO I
                               WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE
                                 AND RG.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                                 AND I.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO))
 ORDER BY E.DESCRICAO)SQL"));
    cds_Idade = consulta(this, "cds_Idade");
    // When the gender of the species has no rows in GENERO_IDADE, all ages are listed, otherwise
    // only those it names; VerificaIdadeGenero applies the same rule at the save. CompletaEspecie
    // takes the first row as the default age, so the order by MESES_INICIO matters.
    cds_Idade->setSql(QStringLiteral(R"SQL(SELECT I.ID_IDADE, I.DESCRICAO, I.MESES_INICIO, I.MESES_FIM
  FROM DRAVO_PEC.IDADE I
 WHERE NOT EXISTS (SELECT 1 FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                    WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO AND G.GENERO = E.GENERO)
    OR I.ID_IDADE IN (SELECT G.ID_IDADE FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                       WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO AND G.GENERO = E.GENERO)
 ORDER BY I.MESES_INICIO, I.DESCRICAO)SQL"));
    cds_Tipificacao = consulta(this, "cds_Tipificacao");
    cds_Tipificacao->setSql(QStringLiteral(R"SQL(SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA
  FROM DRAVO_PEC.TIPIFICACAO_GADO
 WHERE ATIVO = 1
 ORDER BY DESCRICAO)SQL"));
    cds_TipificacaoCarcaca = consulta(this, "cds_TipificacaoCarcaca");
    cds_TipificacaoCarcaca->setSql(QStringLiteral(R"SQL(SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO
  FROM DRAVO_PEC.TIPIFICACAO_CARCACA
 WHERE ATIVO = 1
 ORDER BY DESCRICAO)SQL"));
    cds_Qualidade = consulta(this, "cds_Qualidade");
    cds_Qualidade->setSql(QStringLiteral(R"SQL(SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO
  FROM DRAVO_PEC.QUALIDADE_CARCACA
 ORDER BY DESCRICAO)SQL"));
    cds_Endereco = consulta(this, "cds_Endereco");
    cds_Endereco->setSql(classificacao::SqlListaEnderecos());
    // This call must come before the wrapping below: it assigns afterScroll, which is then copied
    // and extended. In the opposite order the chamber panel would stop following the list.
    LigaLista(cds_Endereco, DBEditEndereco, DBLookupEndereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    // Moving the address list follows with the chamber panel.
    auto mostraEndereco = cds_Endereco->afterScroll;
    cds_Endereco->afterScroll = [this, mostraEndereco](db::DataSet &ds) {
        mostraEndereco(ds);
        // The panel is refreshed only while the address is on the screen and painelCamaraParado is
        // false, so setting that flag lets code move the list without a refresh for each move.
        if (EnderecoVisivel() && !d->painelCamaraParado)
            classificacao::AtualizaPainelCamara(*this);
    };
    classificacao::LigaPainelCamara(*this);
    LigaLista(cds_Especie, DBEditEspecie, DBLookupEspecie, QStringLiteral("ID_ESPECIE_GADO"));
    LigaLista(cds_Idade, DBEditIdade, DBLookupIdade, QStringLiteral("ID_IDADE"));
    LigaLista(cds_Tipificacao, DBEditTipificacao, DBLookupTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"));
    LigaLista(cds_TipificacaoCarcaca, DBEditTipificacaoCarcaca, DBLookupTipificacaoCarcaca,
              QStringLiteral("ID_TIPIFICACAO_CARCACA"));
    LigaLista(cds_Qualidade, DBEditQualidade, DBLookupQualidade, QStringLiteral("ID_QUALIDADE_CARCACA"));
    // Moving the species list follows with the age list.
    auto mostraEspecie = cds_Especie->afterScroll;
    // The captured copy is the handler that LigaLista set, not the new one, so calling it fills
    // the edit and does not recurse.
    cds_Especie->afterScroll = [this, mostraEspecie](db::DataSet &ds) {
        mostraEspecie(ds);
        // With vAtualizarScroll false the species list can move without reloading the ages.
        // Otherwise each move reopens the age list for the new species, which may also change the
        // age shown. An empty species list leaves the ages as they are.
        if (d->vAtualizarScroll && !ds.isEmpty())
            AbreIdade(ds.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value());
    };
}

// Whether the outside services are configured, and the production line of the day.
void TF_ClassificacaoFinal::MontaConsultasApoio()
{
    Q_TestaMetodo = consulta(this, "Q_TestaMetodo");
    // A row comes back only if an integration with exactly this name, capitals included, is
    // registered; the next query compares the name without regard to case.
    Q_TestaMetodo->setSql(
        QStringLiteral("select id_integracao_api from dravo_mat.integracao_api where nome = 'ECOTRACE'"));
    Q_TestaMetodoRedSoft = consulta(this, "Q_TestaMetodoRedSoft");
    // A registered integration is not enough here: it must also have the named resource, or the
    // result is empty.
    Q_TestaMetodoRedSoft->setSql(QStringLiteral(R"SQL(SELECT R.ID_INTEGRACAO_RECURSO
  FROM DRAVO_MAT.INTEGRACAO_API A, DRAVO_MAT.INTEGRACAO_RECURSO R
 WHERE UPPER(A.NOME) = 'REDSOFT'
   AND R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API
   AND R.NOME_RECURSO = 'CRIA_NOVA_CARCACA')SQL"));
    Q_LinhaProducao = consulta(this, "Q_LinhaProducao");
    // The inner joins require a purchase order with a production line; without one there is no
    // row, and GravaEscolhasBanda then assumes no storage plan. Records count from ten days before
    // the date given, so for the 20th from the 10th on, and the oldest comes first.
    Q_LinhaProducao->setSql(QStringLiteral(R"SQL(SELECT NVL(LP.UTILIZA_PLANO_ARMAZENAGEM, 0) UTILIZA_PLANO_ARMAZENAGEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO
 WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.DATA_ABATE >= :DATA_ABATE - 10
 ORDER BY R.DATA_ABATE)SQL"));
}
