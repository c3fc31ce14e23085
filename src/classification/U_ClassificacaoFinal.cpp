#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_Comandos.h"
#include "U_DRAVO7.h"
#include "U_EnderecoCamara.h"
#include "U_EtiquetasClassificacao.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"
#include "U_Mensagem7.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/io/Sound.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TF_ClassificacaoFinal *F_ClassificacaoFinal = nullptr;

namespace {

// The station has no printer row: shown, and start-up goes on without printer ports.
class TEstacaoNaoEncontrada : public db::DbError {
public:
    using db::DbError::DbError;
};

const QString kCrachaInexistente = QStringLiteral("Crachá inexistente ou Já foi Lido ! ");
const QString kMotivoDIA = QStringLiteral("I#D.I.A.");

bool vazioOuZero(const QVariant &v) { return v.isNull() || !v.isValid() || db::Field::variantToFloat(v) == 0; }

// Typed binds of a statement run once.
void executa(const QString &sql, const QVariantMap &binds)
{
    db::Query q(NomeDBXConnection);
    q.setSql(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.paramByName(it.key()).setValue(it.value());
    q.execSQL();
}

QString sqlRegistro()
{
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

TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinal"));
    setWindowTitle(QStringLiteral("Classificação Final"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    MontaTela();
    MontaDados();
    MontaPaineisDireita();
    classificacao::LigaBotoesEtiquetas(*this);
    classificacao::LigaComandos(*this);
    FormCreate();
}

TF_ClassificacaoFinal::~TF_ClassificacaoFinal()
{
    if (F_ClassificacaoFinal == this)
        F_ClassificacaoFinal = nullptr;
}

// ---------------------------------------------------------------- window

void TF_ClassificacaoFinal::MontaTela()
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

    auto *colunas = new QHBoxLayout(Client);
    auto *raiz = new QVBoxLayout;
    colunas->addLayout(raiz, 1);
    pnlDireita = new QWidget(Client); // filled by the right-hand column's unit
    pnlDireita->setObjectName(QStringLiteral("pnlDireita"));
    colunas->addWidget(pnlDireita);
    // Two rows: the day and the station on the first, the simultaneous printers on the
    // second, so the column beside them keeps its room on a 1024-pixel screen.
    auto *cabecalho = new QHBoxLayout;
    auto *impressoras = new QHBoxLayout;
    cabecalho->addWidget(new QLabel(QStringLiteral("Data do Abate"), Client));
    cxDateEditDataAbate = new QDateEdit(Client);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEditDataAbate->setReadOnly(true);
    cxDateEditDataAbate->setFocusPolicy(Qt::NoFocus);
    cabecalho->addWidget(cxDateEditDataAbate);
    CheckBoxEtiqueta = new QCheckBox(QStringLiteral("<F4> Impressão Automática"), Client);
    CheckBoxEtiqueta->setObjectName(QStringLiteral("CheckBoxEtiqueta"));
    CheckBoxEtiqueta->setChecked(true);
    cabecalho->addWidget(CheckBoxEtiqueta);
    lblImpressora = new QLabel(QStringLiteral("Impressão Simultânea"), Client);
    impressoras->addWidget(lblImpressora);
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

    auto *centro = new QGridLayout;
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

    auto escolha = [&](const QString &legenda, const char *nomeEdit, const char *nomeLookup, QLineEdit *&edit,
                       QComboBox *&lookup, QLabel **rotulo = nullptr) {
        auto *l = new QLabel(legenda, Client);
        if (rotulo)
            *rotulo = l;
        centro->addWidget(l, linha, 0);
        edit = new QLineEdit(Client);
        edit->setObjectName(QLatin1String(nomeEdit));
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
    for (QWidget *w : std::initializer_list<QWidget *>{lblEndereco, DBEditEndereco, pnlCamara})
        w->hide();
    raiz->addLayout(centro);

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
    lblGerandoEtiquetas = new QLabel(QStringLiteral("Gerando Etiquetas"), Client);
    lblGerandoEtiquetas->hide();
    Gauge = new QProgressBar(Client);
    Gauge->hide();
    raiz->addWidget(lblGerandoEtiquetas);
    raiz->addWidget(Gauge);
    pnlClassificados = new QWidget(Client);
    pnlClassificados->setObjectName(QStringLiteral("pnlClassificados"));
    pnlClassificados->setMinimumHeight(90);
    pnlClassificados->hide();
    raiz->addWidget(pnlClassificados);
    raiz->addStretch();

    ComPortLeitor = new io::SerialPort(QStringLiteral("ComPortLeitor"), this);
    ComPortLeitor->settings.port = QStringLiteral("COM1");
    ComPortLeitor->settings.baudRate = 9600;
    DataPacketLeitor = new io::DataPacket(this);
    connect(ComPortLeitor, &io::SerialPort::aboutToOpen, this,
            [this] { DataPacketLeitor->stopString = QStringLiteral("\r"); });
    connect(ComPortLeitor, &io::SerialPort::opened, this, [this] {
        ComPortLeitor->clearBuffers();
        lblLeitor->setToolTip(QStringLiteral("Leitor Ativado"));
    });
    connect(ComPortLeitor, &io::SerialPort::closed, this,
            [this] { lblLeitor->setToolTip(QStringLiteral("Leitor Desativado")); });
    ui::connectGuarded(DataPacketLeitor, &io::DataPacket::packet, this, &TF_ClassificacaoFinal::DataPacketLeitorPacket);

    auto timer = [this](const char *nome, int ms) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(nome));
        t->setInterval(ms);
        return t;
    };
    Timer2 = timer("Timer2", 2800);
    TimerLeitorUSB = timer("TimerLeitorUSB", 680);
    TimerFocoAutomatico = timer("TimerFocoAutomatico", 1000);
    TimerClassificados = timer("TimerClassificados", 5000);
    TimerLeitorUSB->setSingleShot(false);

    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_ClassificacaoFinal::B_GravaClick);
    ui::connectGuarded(B_Porta, &QToolButton::clicked, this, &TF_ClassificacaoFinal::B_PortaClick);
    ui::connectGuarded(TimerLeitorUSB, &QTimer::timeout, this, &TF_ClassificacaoFinal::TimerLeitorUSBTimer);
    ui::connectGuarded(TimerFocoAutomatico, &QTimer::timeout, this, [this] {
        if (QApplication::activeModalWidget() == nullptr)
            ForcaPrimeiroPlano(this);
    });
    ui::connectGuarded(chkManual, &QCheckBox::clicked, this, [this] {
        if (chkManual->isEnabled() && chkManual->isChecked() && solicita_senha_class_final == 1) {
            if (!AutorizaDigitacaoManual())
                chkManual->setChecked(false);
        }
        AjustaModoLeitura();
        EditCracha->setFocus();
    });
    ui::installGuardedEventFilter(EditCracha, [this](QObject *, QEvent *e) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (parametroPeriferico.TerminalSemPortaSerial == 0 || chkManual->isChecked())
                    IdentificaEtiquetaLida();
                return true;
            }
            if (k->matches(QKeySequence::Paste) && parametroPeriferico.TipoLeitor == QStringLiteral("L") &&
                !chkManual->isChecked()) {
                // A badge is read, never pasted: what was copied is dropped too.
                if (!QGuiApplication::clipboard()->text().isEmpty())
                    QGuiApplication::clipboard()->clear();
                return true;
            }
            const QString t = k->text();
            const bool passa = t.isEmpty() || k->key() == Qt::Key_Backspace || k->matches(QKeySequence::Copy) ||
                               k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Paste) ||
                               (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral("ABab").contains(t.at(0)))) ||
                               vCodigoBarraUSB.startsWith(QLatin1Char('X'));
            if (!passa)
                return true;
            if (!t.isEmpty() && !chkManual->isChecked() && !TimerLeitorUSB->isActive())
                TimerLeitorUSB->start();
        }
        return false;
    });
}

void TF_ClassificacaoFinal::LigaLista(db::Query *lista, QLineEdit *edit, QComboBox *lookup, const QString &chave)
{
    // The read-only edit shows the list's current description; the lookup moves the list.
    auto mostra = [lista, edit](db::DataSet &) {
        edit->setText(lista->isEmpty() ? QString() : lista->fieldByName(QStringLiteral("DESCRICAO")).asString());
    };
    lista->afterScroll = mostra;
    lista->afterClose = [edit](db::DataSet &) { edit->clear(); };
    lista->afterOpen = [lista, edit, lookup, chave](db::DataSet &) {
        const QSignalBlocker bloqueio(lookup);
        lookup->clear();
        for (int i = 0; i < lista->recordCount(); ++i)
            lookup->addItem(lista->rowValue(i, lista->fieldByName(QStringLiteral("DESCRICAO")).index()).toString(),
                            lista->rowValue(i, lista->fieldByName(chave).index()));
        if (lista->isEmpty())
            edit->clear();
    };
    ui::connectGuarded(lookup, &QComboBox::activated, this, [lista, lookup](int i) {
        if (lista->active() && i >= 0)
            lista->setRecNo(i + 1);
        lookup->hide();
    });
}

void TF_ClassificacaoFinal::MontaDados()
{
    auto consulta = [this](const char *nome) {
        auto *q = new db::Query(NomeDBXConnection, this);
        q->setObjectName(QLatin1String(nome));
        return q;
    };
    Q_Parametros = consulta("Q_Parametros");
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

    cdsParametroBalanca = consulta("cdsParametroBalanca");
    cdsParametroBalanca->setSql(QStringLiteral(R"SQL(SELECT QTDE_IMPRESSORAS_ESTACAO, PORTA_IMPRESSORA_1, PORTA_IMPRESSORA_2, ID_PARAMETRO_BALANCA
  FROM DRAVO_PCP.PARAMETRO_BALANCA
 WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND ESTACAO = :ESTACAO)SQL"));
    cdsParametroBalanca->setCachedUpdates(true);
    cdsParametroBalanca->afterOpen = [](db::DataSet &ds) {
        if (ds.isEmpty())
            return;
        SetFlagKey(ds, {QStringLiteral("ID_PARAMETRO_BALANCA")});
        SetFlagField(ds, {QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")},
                     db::pfInUpdate);
    };
    // Each post is written at once.
    cdsParametroBalanca->afterPost = [](db::DataSet &ds) {
        ds.applyUpdates();
        ds.commitUpdates();
    };
    cdsParametroBalanca->onUpdateRecord = [](db::DataSet &ds, db::UpdateKind, db::UpdateAction &acao) {
        TCF_Global_Form7::AplicaAlteracoes(ds, QStringLiteral("DRAVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"));
        acao = db::UpdateAction::Applied;
    };
    auto portaMudou = [this](QComboBox *combo, const char *campo) {
        ui::connectGuarded(combo, &QComboBox::activated, this, [this, combo, campo](int) {
            if (!cdsParametroBalanca->active() || cdsParametroBalanca->isEmpty())
                return;
            cdsParametroBalanca->edit();
            const QString t = combo->currentText();
            cdsParametroBalanca->fieldByName(QLatin1String(campo)).setValue(t.isEmpty() ? QVariant() : QVariant(t));
            cdsParametroBalanca->post();
            // The label configuration follows the ports (label unit).
        });
    };
    portaMudou(cmbPorta1, "PORTA_IMPRESSORA_1");
    portaMudou(cmbPorta2, "PORTA_IMPRESSORA_2");

    Q_Registro = consulta("Q_Registro");
    Q_Registro->setSql(sqlRegistro());
    cds_Registro = consulta("cds_Registro");
    cds_Registro->setCachedUpdates(true);
    cds_Registro->beforePost = [this](db::DataSet &) { cds_RegistroBeforePost(); };
    cds_Registro->afterPost = [this](db::DataSet &) { cds_RegistroAfterPost(); };
    cds_Registro->onUpdateRecord = [this](db::DataSet &ds, db::UpdateKind, db::UpdateAction &acao) {
        try {
            TCF_Global_Form7::AplicaAlteracoes(ds, QStringLiteral("DRAVO_PEC.REGISTRO_ABATE"), QStringLiteral("ID_REGISTRO_ABATE"));
            acao = db::UpdateAction::Applied;
        } catch (const std::exception &e) {
            // Every failed row is reported and the apply goes on (no error limit).
            cds_RegistroReconcileError(QString::fromUtf8(e.what()));
            acao = db::UpdateAction::Skip;
        }
    };

    cds_Especie = consulta("cds_Especie");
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
    cds_Idade = consulta("cds_Idade");
    cds_Idade->setSql(QStringLiteral(R"SQL(SELECT I.ID_IDADE, I.DESCRICAO, I.MESES_INICIO, I.MESES_FIM
  FROM DRAVO_PEC.IDADE I
 WHERE NOT EXISTS (SELECT 1 FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                    WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO AND G.GENERO = E.GENERO)
    OR I.ID_IDADE IN (SELECT G.ID_IDADE FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                       WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO AND G.GENERO = E.GENERO)
 ORDER BY I.MESES_INICIO, I.DESCRICAO)SQL"));
    cds_Tipificacao = consulta("cds_Tipificacao");
    cds_Tipificacao->setSql(QStringLiteral(R"SQL(SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA
  FROM DRAVO_PEC.TIPIFICACAO_GADO
 WHERE ATIVO = 1
 ORDER BY DESCRICAO)SQL"));
    cds_TipificacaoCarcaca = consulta("cds_TipificacaoCarcaca");
    cds_TipificacaoCarcaca->setSql(QStringLiteral(R"SQL(SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO
  FROM DRAVO_PEC.TIPIFICACAO_CARCACA
 WHERE ATIVO = 1
 ORDER BY DESCRICAO)SQL"));
    cds_Qualidade = consulta("cds_Qualidade");
    cds_Qualidade->setSql(QStringLiteral(R"SQL(SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO
  FROM DRAVO_PEC.QUALIDADE_CARCACA
 ORDER BY DESCRICAO)SQL"));
    cds_Endereco = consulta("cds_Endereco");
    cds_Endereco->setSql(classificacao::SqlListaEnderecos());
    LigaLista(cds_Endereco, DBEditEndereco, DBLookupEndereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    // Moving the address list follows with the chamber panel.
    auto mostraEndereco = cds_Endereco->afterScroll;
    cds_Endereco->afterScroll = [this, mostraEndereco](db::DataSet &ds) {
        mostraEndereco(ds);
        if (EnderecoVisivel())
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
    cds_Especie->afterScroll = [this, mostraEspecie](db::DataSet &ds) {
        mostraEspecie(ds);
        if (vAtualizarScroll && !ds.isEmpty())
            AbreIdade(ds.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value());
    };

    Q_TestaMetodo = consulta("Q_TestaMetodo");
    Q_TestaMetodo->setSql(
        QStringLiteral("select id_integracao_api from dravo_mat.integracao_api where nome = 'ECOTRACE'"));
    Q_TestaMetodoRedSoft = consulta("Q_TestaMetodoRedSoft");
    Q_TestaMetodoRedSoft->setSql(QStringLiteral(R"SQL(SELECT R.ID_INTEGRACAO_RECURSO
  FROM DRAVO_MAT.INTEGRACAO_API A, DRAVO_MAT.INTEGRACAO_RECURSO R
 WHERE UPPER(A.NOME) = 'REDSOFT'
   AND R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API
   AND R.NOME_RECURSO = 'CRIA_NOVA_CARCACA')SQL"));
    Q_LinhaProducao = consulta("Q_LinhaProducao");
    Q_LinhaProducao->setSql(QStringLiteral(R"SQL(SELECT NVL(LP.UTILIZA_PLANO_ARMAZENAGEM, 0) UTILIZA_PLANO_ARMAZENAGEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO
 WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.DATA_ABATE >= :DATA_ABATE - 10
 ORDER BY R.DATA_ABATE)SQL"));
}

bool TF_ClassificacaoFinal::FormKeyPress(QKeyEvent *e)
{
    if (classificacao::TeclaClassificacao(*this, e))
        return true;
    QWidget *foco = QApplication::focusWidget();
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && foco == EditCracha)
        return false;
    // A reader typing while another control has the focus still fills the badge edit.
    if (e->type() == QEvent::KeyPress && e->text().size() == 1 && e->text().at(0).isDigit() && foco != EditCracha &&
        foco && isAncestorOf(foco)) {
        EditCracha->setFocus();
        QKeyEvent copia(QEvent::KeyPress, e->key(), e->modifiers(), e->text());
        QCoreApplication::sendEvent(EditCracha, &copia);
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(e);
}

// ---------------------------------------------------------------- parameters

QVariant TF_ClassificacaoFinal::Parametro(const char *coluna) const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty())
        return QVariant();
    return Q_Parametros->fieldByName(QLatin1String(coluna)).value();
}

int TF_ClassificacaoFinal::ParametroInt(const char *coluna, int seNulo) const
{
    const QVariant v = Parametro(coluna);
    return v.isNull() || !v.isValid() ? seNulo : int(db::Field::variantToFloat(v));
}

QDate TF_ClassificacaoFinal::DataAbate() const { return cxDateEditDataAbate->date(); }
int TF_ClassificacaoFinal::Empresa() const { return int(db::Field::variantToFloat(v_DEFAULT_COMPANY)); }
bool TF_ClassificacaoFinal::MetodoC() const
{
    return Parametro("METODO_IDENTIFICA_ANIMAL_ABATE").toString() == QStringLiteral("C");
}
bool TF_ClassificacaoFinal::ModoBanda() const { return ParametroInt("UTILIZA_DESCLASSIFICACAO_BANDA") == 1; }
bool TF_ClassificacaoFinal::IdadeVisivel() const { return !pnlIdade->isHidden(); }
bool TF_ClassificacaoFinal::EnderecoVisivel() const { return !DBEditEndereco->isHidden(); }

classificacao::Cracha TF_ClassificacaoFinal::LeCracha(const QString &texto) const
{
    return classificacao::LeCracha({texto, MetodoC(), DataAbate(), cxDateEditDataAbate->text()});
}

// ---------------------------------------------------------------- creation, show, close

QString TF_ClassificacaoFinal::BuscaEstacaoTrabalho()
{
    if (estacaoTrabalho.isEmpty())
        estacaoTrabalho = BuscaNomeEstacao();
    return estacaoTrabalho;
}

bool TF_ClassificacaoFinal::VerificaTerminalDIF()
{
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return FVerificaTerminalDIF;
}

void TF_ClassificacaoFinal::FormCreate()
{
    estacaoTrabalho.clear();
    BuscaEstacaoTrabalho();
    v_DEFAULT_COMPANY = BuscaEmpresa();
    CarregaParametrizacaoPeriferico(Empresa(), estacaoTrabalho, parametroPeriferico);
    VerificaTerminalDIF();
    lblEstacaoTrabalhoDIF->setToolTip(QStringLiteral("Estação de Trabalho: ") + estacaoTrabalho);
    QPalette pal = lblEstacaoTrabalhoDIF->palette();
    if (FVerificaTerminalDIF) {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação DIF"));
        pal.setColor(QPalette::WindowText, Qt::red);
    } else {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação Final"));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    }
    lblEstacaoTrabalhoDIF->setPalette(pal);
}

void TF_ClassificacaoFinal::showEvent(QShowEvent *e)
{
    TCF_Single_Form7::showEvent(e);
    if (!e->spontaneous() && !m_mostrado) {
        m_mostrado = true;
        ui::guard([this] { FormShow(); });
    }
}

void TF_ClassificacaoFinal::closeEvent(QCloseEvent *e)
{
    ui::guard([this] { FormClose(); });
    TCF_Single_Form7::closeEvent(e);
}

void TF_ClassificacaoFinal::FormClose()
{
    Q_TestaMetodo->close();
    FechaPortaLeitor(ComPortLeitor); // stores the port's settings in PORT.INI
    for (QTimer *t : {Timer2, TimerLeitorUSB, TimerFocoAutomatico, TimerClassificados})
        t->stop();
}

void TF_ClassificacaoFinal::FormShow()
{
    try {
        // 1
        TimerClassificados->stop();
        vBanda = QStringLiteral("AB");
        vAtualizarScroll = false;
        Q_TestaMetodo->close();
        Q_TestaMetodo->open();
        Q_TestaMetodoRedSoft->close();
        Q_TestaMetodoRedSoft->open();
        vCodigoBarraUSB.clear();
        vEndereco = QVariant();
        // 2
        cxDateEditDataAbate->setDate(rtl::fromDays(BuscaDataServidor()).date());
        // 3
        Q_LinhaProducao->close();
        Q_LinhaProducao->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        Q_LinhaProducao->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
        Q_LinhaProducao->open();
        // 4
        vTipoSequenciaAbate = BuscaConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE"));
        if (vTipoSequenciaAbate.isNull() || vTipoSequenciaAbate.toString().isEmpty())
            throw db::DbError(QStringLiteral("Atenção! Parâmetro \"Tipo Sequência Abate\" não informado nas "
                                             "configurações globais do sistema"));
        // 5
        if (parametroPeriferico.TerminalSemPortaSerial != 0)
            B_Porta->setEnabled(false);
        else {
            B_Porta->setEnabled(true);
            ConfiguraLeitor();
        }
        AjustaModoLeitura();
        // 6
        Q_Parametros->close();
        Q_Parametros->paramByName(QStringLiteral("EMPRESA")).setAsString(QString::number(Empresa()));
        Q_Parametros->open();
        // 7, 8
        solicita_senha_class_final = ParametroInt("SOLICITA_SENHA_CLASS_FINAL", 1);
        if (ParametroInt("MANTER_FOCO_CLASS_FINAL", 1) == 1)
            TimerFocoAutomatico->start();
        else
            TimerFocoAutomatico->stop();
        // 10 (before 9: the age list is hidden with the others only when its panel shows)
        pnlIdade->setVisible(ParametroInt("INFORMAR_IDADE_CLASSIF_FINAL") == 1);
        // 9
        if (!CheckBoxEtiqueta->isChecked()) {
            for (QComboBox *c : {DBLookupEspecie, DBLookupTipificacao, DBLookupQualidade, DBLookupTipificacaoCarcaca})
                c->hide();
            if (IdadeVisivel())
                DBLookupIdade->hide();
        }
        // 11
        const bool plano = Q_LinhaProducao->isEmpty()
                               ? false
                               : Q_LinhaProducao->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 1;
        const bool endereco = ParametroInt("UTILIZA_END_CLASS_FINAL") == 1 && !plano;
        for (QWidget *w : std::initializer_list<QWidget *>{lblEndereco, DBEditEndereco, pnlCamara})
            w->setVisible(endereco);
        DBLookupEndereco->hide();
        int altura = endereco ? 616 : 524;
        if (IdadeVisivel())
            altura += pnlIdade->sizeHint().height() + 2;
        // 12
        if (BuscaConfiguracao(QStringLiteral("codigo_pais_empresa")).toString() == QStringLiteral("5860")) {
            pnlClassificados->show();
            altura += pnlClassificados->minimumHeight();
        }
        resize(1024, altura);
        // 13
        if (!InformaGenero())
            DBLookupEspecie->hide();
        // 14: printer row of the station
        auto *dlg = new TF_Mensagem7(this);
        try {
            dlg->ComboBox1->show();
            dlg->p_manutencao = false;
            dlg->p_AposPesagem = false;
            cdsParametroBalanca->close();
            cdsParametroBalanca->paramByName(QStringLiteral("ESTACAO")).setAsString(BuscaEstacaoTrabalho());
            cdsParametroBalanca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
            cdsParametroBalanca->open();
            lblImpressora->setText(QStringLiteral("Impressora"));
            if (cdsParametroBalanca->isEmpty())
                throw TEstacaoNaoEncontrada(QStringLiteral("Estação de trabalho não cadastrada. ") + BuscaEstacaoTrabalho());
            if (cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).isNull()) {
                dlg->Panel1->setText(QStringLiteral("Selecione a porta da Impressora                 "));
                dlg->exec();
                cdsParametroBalanca->edit();
                cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).setValue(dlg->ComboBox1->currentText());
                if (cdsParametroBalanca->fieldByName(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")).isNull())
                    cdsParametroBalanca->fieldByName(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")).setValue(1);
                cdsParametroBalanca->post();
            }
            cmbPorta1->setCurrentText(cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString());
            cmbPorta2->setCurrentText(cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_2")).asString());
            cmbPorta2->setVisible(!cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_2")).isNull());
            delete dlg;
        } catch (const TEstacaoNaoEncontrada &e) {
            cmbPorta2->hide();
            delete dlg;
            auto *aviso = new TF_Mensagem7(this);
            aviso->Panel1->setText(QString::fromUtf8(e.what()));
            aviso->exec();
            delete aviso;
        } catch (const std::exception &e) {
            cmbPorta2->hide();
            delete dlg;
            throw db::DbError(QString::fromUtf8(e.what()));
        }
        // 15: last badge
        const bool porEmpresa = vTipoSequenciaAbate.toString() == QStringLiteral("E");
        CarregaUltimoCracha();
        // 16: last classification
        {
            db::Query q(NomeDBXConnection);
            const QString empresaX = porEmpresa ? QStringLiteral(" AND X.CODIGO_EMPRESA = :CODIGO_EMPRESA") : QString();
            QStringList sql{
                QStringLiteral("SELECT R.ID_ESPECIE, R.ID_TIPIFICACAO_CARCACA, R.ID_TIPIFICACAO, R.ID_QUALIDADE,"),
                QStringLiteral("       R.ID_IDADE, R.ID_LOTE_ABATE"),
                QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE R"),
                QStringLiteral(" WHERE R.CLASSIFICADO = 1"),
                QStringLiteral("   AND R.DATA_ABATE = DECODE((SELECT COUNT(1) FROM DRAVO_PEC.REGISTRO_ABATE X"),
                QStringLiteral("                               WHERE X.DATA_ABATE = TRUNC(SYSDATE)") + empresaX,
                QStringLiteral("                                 AND X.CLASSIFICADO = 1),"),
                QStringLiteral("                             0, (TRUNC(SYSDATE) - 1), TRUNC(SYSDATE))")};
            if (porEmpresa)
                sql << QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA");
            sql << QStringLiteral(" ORDER BY R.SEQUENCIA_ABATE DESC");
            q.setSql(sql);
            if (porEmpresa)
                q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
            q.open();
            if (!q.isEmpty()) {
                AbreEspecie(q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(), 0, QStringLiteral("M"));
                AbreListasFixas();
                AbreIdade(q.fieldByName(QStringLiteral("ID_ESPECIE")).value());
                auto posiciona = [&q](db::Query *lista, const char *chave, const char *coluna) {
                    const QVariant v = q.fieldByName(QLatin1String(coluna)).value();
                    if (!v.isNull())
                        lista->locate(QLatin1String(chave), {v});
                };
                posiciona(cds_Especie, "ID_ESPECIE_GADO", "ID_ESPECIE");
                posiciona(cds_Tipificacao, "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO");
                posiciona(cds_Qualidade, "ID_QUALIDADE_CARCACA", "ID_QUALIDADE");
                posiciona(cds_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA", "ID_TIPIFICACAO_CARCACA");
                posiciona(cds_Idade, "ID_IDADE", "ID_IDADE");
                AbreEndereco();
            }
        }
        // 17
        AtualizaPaineisClassificados();
        ConfiguraPaineisDireita();
        // 18
        classificacao::CarregaConfiguracaoEtiqueta(*this);
        // 19
        const bool qualidadeManual = ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") == 0;
        DBLookupQualidade->setEnabled(qualidadeManual);
        DBEditQualidade->setEnabled(qualidadeManual);
        // 20
        TimerClassificados->start();
    } catch (const std::exception &e) {
        ExibeMensagem(QString::fromUtf8(e.what()), 12);
    }
    // 21: the OK sound is looked up when it plays (TocaSomOk).
}

void TF_ClassificacaoFinal::CarregaUltimoCracha()
{
    const bool porEmpresa = vTipoSequenciaAbate.toString() == QStringLiteral("E");
    db::Query q(NomeDBXConnection);
    QStringList sql{QStringLiteral("SELECT REPLACE(R.CRACHA, '/'||R.SEQUENCIA_ABATE, '') ULTIMO_CRACHA"),
                    QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE R"),
                    QStringLiteral(" WHERE R.DATA_ABATE = :DATA_ABATE"),
                    QStringLiteral("   AND NVL(R.CLASSIFICADO_DIF,0) = :CLASSIFICADO_DIF"),
                    QStringLiteral("   AND R.SEQUENCIA_ABATE = (SELECT MAX(X.SEQUENCIA_ABATE)"),
                    QStringLiteral("                              FROM DRAVO_PEC.REGISTRO_ABATE X"),
                    QStringLiteral("                             WHERE X.DATA_ABATE = :DATA_ABATE"),
                    QStringLiteral("                               AND X.DATA_CLASSIFICACAO IS NOT NULL"),
                    QStringLiteral("                               AND X.USUARIO_CLASSIFICACAO IS NOT NULL")};
    if (porEmpresa) {
        sql.insert(4, QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        sql << QStringLiteral("                               AND X.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    }
    sql << QStringLiteral("                           )");
    q.setSql(sql);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    q.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(FVerificaTerminalDIF ? 1 : 0);
    if (porEmpresa)
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    q.open();
    if (!q.isEmpty())
        vCracha = q.fieldByName(QStringLiteral("ULTIMO_CRACHA")).asString();
}

// ---------------------------------------------------------------- messages and sound

// No message waits on the operator while the save holds the write lock: the other station
// would be kept from writing. They are shown once the transaction has ended.
bool TF_ClassificacaoFinal::AdiaMensagem(const QString &texto, int tamanhoFonte, FormaMensagem forma)
{
    if (!m_dentroDaGravacao || !Global_Library->DBXConnection->inTransaction())
        return false;
    m_mensagensAdiadas.append({texto, tamanhoFonte, forma});
    return true;
}

void TF_ClassificacaoFinal::MostraMensagensAdiadas()
{
    const QList<MensagemAdiada> mensagens = std::exchange(m_mensagensAdiadas, {});
    for (const MensagemAdiada &m : mensagens) {
        switch (m.forma) {
        case FormaMensagem::Rotulo: ExibeMensagem(m.texto, m.tamanhoFonte); break;
        case FormaMensagem::AutoFechar: MensagemAutoFechar(m.texto, m.tamanhoFonte); break;
        case FormaMensagem::Painel: MensagemPainel(m.texto); break;
        }
    }
}

void TF_ClassificacaoFinal::MensagemPainel(const QString &texto)
{
    if (AdiaMensagem(texto, 0, FormaMensagem::Painel))
        return;
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto);
    f->exec();
    delete f;
}

void TF_ClassificacaoFinal::ExibeMensagem(const QString &texto, int tamanhoFonte)
{
    if (AdiaMensagem(texto, tamanhoFonte, FormaMensagem::Rotulo))
        return;
    Timer2->stop();
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto); // what an unattended run reports
    f->Panel1->hide();
    f->lblMensagem->setGeometry(0, 40, f->width(), 104);
    QFont fonte = f->lblMensagem->font();
    fonte.setPointSize(tamanhoFonte);
    f->lblMensagem->setFont(fonte);
    f->lblMensagem->setWordWrap(true);
    f->lblMensagem->setText(texto);
    f->lblMensagem->show();
    try {
        f->exec();
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "erro ao exibir a mensagem:" << e.what();
    }
    delete f;
}

void TF_ClassificacaoFinal::MensagemAutoFechar(const QString &texto, int tamanhoFonte)
{
    if (AdiaMensagem(texto, tamanhoFonte, FormaMensagem::AutoFechar))
        return;
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto);
    if (tamanhoFonte > 0) {
        QFont fonte = f->Panel1->font();
        fonte.setPointSize(tamanhoFonte);
        f->Panel1->setFont(fonte);
    }
    QPointer<TF_Mensagem7> dialogo(f);
    auto conexao = connect(Timer2, &QTimer::timeout, f, [this, dialogo] {
        if (dialogo && dialogo->isVisible())
            dialogo->SpeedButton1->click();
        Timer2->stop();
    });
    Timer2->start();
    f->exec();
    disconnect(conexao);
    delete f;
}

void TF_ClassificacaoFinal::TocaSomOk()
{
    try {
        io::playSound(QStringLiteral("C:\\Work\\Ok.wav")); // a beep when the file is missing
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "som não tocado:" << e.what();
    }
}

// ---------------------------------------------------------------- reading

void TF_ClassificacaoFinal::B_PortaClick()
{
    if (!B_Porta->isEnabled())
        return;
    // The settings chosen are the port's own; closing the form keeps them in PORT.INI.
    try {
        ComPortLeitor->close();
        DialogoConfiguracaoPortaLeitor(this, ComPortLeitor->settings);
        if (DataPacketLeitor->port() != ComPortLeitor)
            DataPacketLeitor->setPort(ComPortLeitor); // the port was missing at start-up
        ComPortLeitor->open();
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "porta do leitor não aberta após a configuração:" << e.what();
    }
}

void TF_ClassificacaoFinal::ConfiguraLeitor()
{
    if (parametroPeriferico.TipoLeitor == QStringLiteral("S")) {
        m_leitorSerial = ConfiguraPortaLeitor(ComPortLeitor, DataPacketLeitor, parametroPeriferico);
        if (DataPacketLeitor->stopString.isEmpty())
            DataPacketLeitor->stopString = QStringLiteral("\r");
        if (m_leitorSerial)
            qCInfo(lcClassificacao).noquote() << "leitor serial aberto:" << parametroPeriferico.PortaComunicacaoLeitor;
    }
    AjustaModoLeitura();
}

void TF_ClassificacaoFinal::AjustaModoLeitura()
{
    chkManual->setEnabled(true);
    QFont f = EditCracha->font();
    f.setPointSize(35);
    EditCracha->setFont(f);
    EditCracha->setStyleSheet(QString());
    B_Porta->setEnabled(false);
    if (parametroPeriferico.TerminalSemPortaSerial == 1 && !chkManual->isChecked()) {
        f.setPointSize(20);
        EditCracha->setFont(f);
        EditCracha->setStyleSheet(QStringLiteral("background-color: palette(button); color: red;"));
        EditCracha->setFixedHeight(62);
        EditCracha->setReadOnly(false);
        EditCracha->setText(QStringLiteral("Terminal sem porta Serial. Permitido apenas Leitura Manual."));
        return;
    }
    if (chkManual->isChecked()) {
        EditCracha->setReadOnly(false);
        EditCracha->clear();
        return;
    }
    EditCracha->setStyleSheet(QStringLiteral("background-color: palette(button);"));
    EditCracha->clear();
    if (parametroPeriferico.TipoLeitor != QStringLiteral("S")) {
        EditCracha->setReadOnly(false);
        EditCracha->setFocus();
        return;
    }
    EditCracha->setReadOnly(true);
    EditCracha->setFocus();
    B_Porta->setEnabled(true);
}

bool TF_ClassificacaoFinal::InformaGenero()
{
    const int informa = ParametroInt("INFORMA_GENERO_PRIMEIRO_PONTO");
    if (informa == 0 || (informa == 1 && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)) {
        lblGenero->setText(QStringLiteral("Gênero"));
        return false;
    }
    lblGenero->setText(QStringLiteral("<F5> Gênero"));
    return true;
}

void TF_ClassificacaoFinal::AbreEspecie(const QVariant &idLote, int confirmarGenero, const QString &sexo)
{
    vAtualizarScroll = false;
    cds_Especie->close();
    cds_Especie->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    cds_Especie->paramByName(QStringLiteral("CONFIRMAR_GENERO_CLAS_FINAL")).setAsInteger(confirmarGenero);
    cds_Especie->paramByName(QStringLiteral("SEXO")).setAsString(sexo);
    cds_Especie->open();
    vAtualizarScroll = true;
}

void TF_ClassificacaoFinal::AbreIdade(const QVariant &idEspecie)
{
    cds_Idade->close();
    cds_Idade->paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(idEspecie);
    cds_Idade->open();
}

void TF_ClassificacaoFinal::AbreListasFixas()
{
    for (db::Query *q : {cds_Qualidade, cds_Tipificacao, cds_TipificacaoCarcaca}) {
        q->close();
        q->open();
    }
}

void TF_ClassificacaoFinal::AbreEndereco()
{
    if (EnderecoVisivel())
        classificacao::AbreListaEnderecos(*this);
}

void TF_ClassificacaoFinal::FiltraEspecieRegistro()
{
    if (InformaGenero())
        return;
    AbreEspecie(cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(),
                ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL"), cds_Registro->fieldByName(QStringLiteral("SEXO")).asString());
    cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value()});
    ui::processMessages();
}

bool TF_ClassificacaoFinal::AbreRegistro(const QString &cracha)
{
    cds_Registro->close();
    cds_Registro->setSql(Q_Registro->sql());
    cds_Registro->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    cds_Registro->paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
    cds_Registro->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    cds_Registro->paramByName(QStringLiteral("BANDA")).setAsString(vBanda);
    cds_Registro->open();
    ReabreOcorrenciasEscolhidas();
    SetFlagKey(*cds_Registro, {QStringLiteral("ID_REGISTRO_ABATE")});
    QStringList fora{QStringLiteral("ID_LOTE_ABATE"),         QStringLiteral("NUMERO_LOTE"),
                     QStringLiteral("SEQUENCIA"),             QStringLiteral("SEQUENCIA_ABATE"),
                     QStringLiteral("DATA_ABATE"),            QStringLiteral("CRACHA"),
                     QStringLiteral("ID_DESTINO_ABATE"),      QStringLiteral("EXIGENCIA_CRONOLOGIA"),
                     QStringLiteral("MES_MININO_CRONOLOGIA"), QStringLiteral("MES_MAXIMO_CRONOLOGIA"),
                     QStringLiteral("MOTIVO_DESCLASS_CRONOLOGIA"), QStringLiteral("DESCRICAO_ESPECIE")};
    if (ParametroInt("INFORMAR_IDADE_CLASSIF_FINAL") != 1)
        fora << QStringLiteral("ID_IDADE");
    SetFlagField(*cds_Registro, fora, 0);
    MostraRegistro();
    if (cds_Registro->isEmpty())
        return false;
    FiltraEspecieRegistro();
    if (ParametroInt("INFORMA_GENERO_PRIMEIRO_PONTO") == 1 && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 1) {
        AbreEspecie(cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(), 1,
                    cds_Registro->fieldByName(QStringLiteral("SEXO")).asString());
        cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value()});
        AbreIdade(cds_Registro->fieldByName(QStringLiteral("ID_ESPECIE")).value());
    }
    PreencheQualidadeAutomatica();
    return true;
}

void TF_ClassificacaoFinal::MostraRegistro()
{
    const bool vazio = !cds_Registro->active() || cds_Registro->isEmpty();
    auto mostra = [&](QLabel *l, const char *campo) {
        l->setText(vazio ? QString() : cds_Registro->fieldByName(QLatin1String(campo)).asString());
    };
    mostra(lblSequenciaLote, "SEQUENCIA");
    mostra(lblNumeroLote, "NUMERO_LOTE");
    mostra(lblSequenciaAbate, "SEQUENCIA_ABATE");
}

void TF_ClassificacaoFinal::PreencheQualidadeAutomatica()
{
    const int modo = ParametroInt("UTILIZA_CLASS_AUTO_CARCACA");
    if (modo == 1) {
        if (!cds_Qualidade->active())
            AbreListasFixas();
        auto move = [this](const char *campo) {
            cds_Qualidade->locate(QStringLiteral("ID_QUALIDADE_CARCACA"),
                                  {cds_Registro->fieldByName(QLatin1String(campo)).value()});
            ui::processMessages();
        };
        if (!vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).value()) &&
            (vBanda == QStringLiteral("A") || vBanda == QStringLiteral("AB")))
            move("ID_QUALIDADE");
        if (!vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).value()) &&
            vBanda == QStringLiteral("B"))
            move("ID_QUALIDADE_B");
    } else if (modo == 2) {
        const int numeroBanda = vBanda == QStringLiteral("A") ? 1 : 2;
        const QString t = EditCracha->text().trimmed();
        vSequencia = MetodoC() ? t : t.left(4);
        ConsultaQualidadeAutomatica(vSequencia, numeroBanda, DataAbate());
        ui::processMessages();
    }
}

void TF_ClassificacaoFinal::DataPacketLeitorPacket(const QString &pacote)
{
    const QString codigo = classificacao::FiltraCodigoSerial(pacote);
    if (codigo.isEmpty())
        return;
    if (!codigo.at(0).isDigit()) {
        ExecutaComandoCodigoBarras(pacote.toUpper());
        return;
    }
    const classificacao::Cracha lido = LeCracha(codigo);
    if (lido.codigo.isEmpty())
        return;
    if (focusWidget() == EditCracha) {
        EditCracha->setText(codigo);
        vBanda = lido.banda;
        // The record is looked up before the day is judged, as the reader always did.
        const bool achou = AbreRegistro(lido.codigo);
        if (lido.erro == classificacao::ErroCracha::DataInvalida) {
            ExibeMensagem(QStringLiteral("Data inválida"), 18);
            return;
        }
        if (lido.erro == classificacao::ErroCracha::DataDeOutroDia) {
            MensagemAutoFechar(QStringLiteral("Data da Etiqueta Inválida: ") + lido.dataTexto);
            return;
        }
        if (!achou) {
            MensagemAutoFechar(kCrachaInexistente);
            EditCracha->setFocus();
            return;
        }
        cds_Registro->edit();
        if (!CheckBoxEtiqueta->isChecked()) {
            DBEditEspecie->setFocus();
            return;
        }
        if (ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            B_GravaClick();
    }
    if (codigo.size() == 6)
        AplicaCodigoEscolha(codigo);
}

void TF_ClassificacaoFinal::AplicaCodigoEscolha(const QString &codigo)
{
    if (codigo.size() != 6)
        return;
    const QChar tipo = codigo.at(0);
    const QString id = codigo.mid(2, 4);
    auto busca = [&id](const QString &tabela, const QString &chave) {
        return BuscaValor(tabela, QStringLiteral("DESCRICAO"), chave, QString(), rtl::StrToInt(id)).toString();
    };
    if (tipo == QLatin1Char('1'))
        DBEditEspecie->setText(busca(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO")));
    else if (tipo == QLatin1Char('2'))
        DBEditTipificacao->setText(busca(QStringLiteral("DRAVO_PEC.TIPIFICACAO_GADO"), QStringLiteral("ID_TIPIFICACAO_GADO")));
    else if (tipo == QLatin1Char('3'))
        DBEditQualidade->setText(busca(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA")));
    else if (tipo == QLatin1Char('4'))
        DBEditTipificacaoCarcaca->setText(
            busca(QStringLiteral("DRAVO_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA")));
    else if (tipo == QLatin1Char('9'))
        B_GravaClick();
}

void TF_ClassificacaoFinal::TimerLeitorUSBTimer()
{
    if (!chkManual->isChecked() && parametroPeriferico.TipoLeitor != QStringLiteral("S")) {
        if (ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            EditCracha->clear();
        TimerLeitorUSB->stop();
    }
}

void TF_ClassificacaoFinal::IdentificaEtiquetaLida()
{
    if (!MetodoC() && EditCracha->text().size() == 11)
        EditCracha->setText(QLatin1Char('0') + EditCracha->text());
    const classificacao::Cracha lido = LeCracha(EditCracha->text().trimmed());
    const QString cracha = lido.codigo;
    if (!cracha.isEmpty() || MetodoC())
        vBanda = lido.banda;
    if (cracha.isEmpty()) {
        EditCracha->setFocus();
        return;
    }
    // The date digits are not compared on this path.
    const QString chave = MetodoC() ? cracha : rtl::FormatFloat(QStringLiteral("0000"), rtl::StrToInt(cracha));
    if (AbreRegistro(chave)) {
        cds_Registro->edit();
        if (EnderecoVisivel() && !DBEditEndereco->text().isEmpty())
            classificacao::AtualizaPainelCamara(*this);
        if (CheckBoxEtiqueta->isChecked() && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 0)
            B_GravaClick();
    } else {
        RegistraLogAuditoria(EditCracha->text(), QString(), QString());
        MensagemAutoFechar(kCrachaInexistente);
    }
    EditCracha->setFocus();
}

// ---------------------------------------------------------------- saving

void TF_ClassificacaoFinal::RegistraLogAuditoria(const QString &cracha, const QString &lote, const QString &registro,
                                                 const QString &naoUsado)
{
    Q_UNUSED(naoUsado)
    const QVariant ativa = BuscaConfiguracao(QStringLiteral("ativa_log_auditoria"));
    if (ativa.isNull() || db::Field::variantToFloat(ativa) != 0)
        return;
    executa(QStringLiteral(R"SQL(BEGIN
  BEGIN
    INSERT INTO DRAVO.LOG_DRAVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)
    VALUES (USER, SYSDATE, 'F_ClassificacaoFinal', 'UPDATE', :OBSERVACAO);
    COMMIT;
  EXCEPTION
    WHEN others THEN
      null;
  END;
END;)SQL"),
            {{QStringLiteral("OBSERVACAO"), QStringLiteral("ID_LOTE_ABATE:") + lote + QStringLiteral("; ID_REGISTRO_ABATE:") +
                                                 registro + QStringLiteral("; Codigo de Barras:") + cracha}});
}

bool TF_ClassificacaoFinal::ValidaAlteracaoEspecie(const QVariant &especie, const QVariant &registro)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral(R"SQL(SELECT R.ID_ESPECIE, DECODE(R.CLASSIFICADO, 1, 'Banda A', 'Banda B') BANDA
  FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_PEC.PARAMETROS P
 WHERE P.CODIGO_EMPRESA = R.CODIGO_EMPRESA
   AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 1
   AND R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND (R.CLASSIFICADO = 1 OR R.CLASSIFICADO_BANDA_B = 1))SQL"));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
    q.open();
    if (!q.isEmpty() && q.fieldByName(QStringLiteral("ID_ESPECIE")).asFloat() != db::Field::variantToFloat(especie)) {
        MensagemAutoFechar(QStringLiteral("Atenção a espécie não pode ser alterada porque a ") +
                               q.fieldByName(QStringLiteral("BANDA")).asString() + QStringLiteral(" já foi classificada."),
                           12);
        return false;
    }
    return true;
}

void TF_ClassificacaoFinal::ValidaOrdemBandas()
{
    if (!ModoBanda() || ParametroInt("VALIDA_CLASSIF_FINAL_BANDA") != 1)
        return;
    const int dif = FVerificaTerminalDIF ? 1 : 0;
    // The newest classification still waiting for weighing, else the newest weighed one.
    AbreCarcacasClassificadas();
    db::DataSet &lista = *CDS_CarcacasClassificadas;
    db::Query pesada(NomeDBXConnection);
    db::DataSet *fonte = &lista;
    if (lista.isEmpty()) {
        pesada.setSql(QStringLiteral(R"SQL(SELECT * FROM (
SELECT R.SEQUENCIA_ABATE, DECODE(NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, 'A', 'AB') BANDA,
       R.DATA_CLASSIFICACAO DATA_ORDEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 INNER JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL
 WHERE R.DATA_ABATE = :DATA_ABATE AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.ID_CARCACA_PESAGEM IS NOT NULL
   AND R.CLASSIFICADO = 1 AND NVL(R.CLASSIFICADO_DIF, 0) = :CLASSIFICADO_DIF
UNION ALL
SELECT R.SEQUENCIA_ABATE, 'B' BANDA, R.DATA_CLASS_BANDA_B DATA_ORDEM
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 INNER JOIN DRAVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL_B
 WHERE R.DATA_ABATE = :DATA_ABATE AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND R.ID_CARCACA_PESAGEM IS NOT NULL
   AND NVL(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 AND NVL(R.CLASSIFICADO_BANDA_B, 0) = 1
) Z ORDER BY Z.DATA_ORDEM DESC, Z.SEQUENCIA_ABATE DESC)SQL"));
        pesada.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
        pesada.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        pesada.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(dif);
        pesada.open();
        fonte = &pesada;
    }
    const QString msgBandaA = QStringLiteral("Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate");
    if (fonte->isEmpty()) {
        if (vBanda == QStringLiteral("B"))
            throw db::DbError(msgBandaA);
        return;
    }
    const QString b = fonte->fieldByName(QStringLiteral("BANDA")).asString();
    const QVariant seq = fonte->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).value();
    if (b == QStringLiteral("A") &&
        db::Field::variantToFloat(seq) != cds_Registro->fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asFloat())
        throw db::DbError(QStringLiteral("Atenção! É necessário ler a Etiqueta Sequência ") + seq.toString() +
                          QStringLiteral(" Banda \"B\""));
    if (b != QStringLiteral("A") && vBanda == QStringLiteral("B"))
        throw db::DbError(msgBandaA);
}

void TF_ClassificacaoFinal::B_GravaClick()
{
    if (m_dentroDaGravacao)
        return; // a second F9 while the first save runs its dialogs
    vErro = false;
    const QString texto = EditCracha->text();
    const bool registroAberto = cds_Registro->active() && !cds_Registro->isEmpty() &&
                                cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO")).asInteger() == 0;
    if (texto.isEmpty() && !registroAberto)
        return;
    const classificacao::Cracha lido = LeCracha(texto.trimmed());
    vBanda = lido.banda;
    auto idsRegistro = [this](QString &lote, QString &registro) {
        const bool aberto = cds_Registro->active() && !cds_Registro->isEmpty();
        lote = aberto ? cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asString() : QString();
        registro = aberto ? cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString() : QString();
    };
    QString lote, registro;
    idsRegistro(lote, registro);
    if (ModoBanda() && vBanda == QStringLiteral("AB")) {
        RegistraLogAuditoria(texto, lote, registro);
        ExibeMensagem(QStringLiteral("É necessário que a ultima posição(13) do código de barras seja A ou B da banda! "), 12);
        EditCracha->setFocus();
        return;
    }
    if (!ModoBanda() && (vBanda == QStringLiteral("A") || vBanda == QStringLiteral("B"))) {
        RegistraLogAuditoria(texto, lote, registro);
        ExibeMensagem(QStringLiteral("Código de Barras Inválido!"), 12);
        EditCracha->setFocus();
        return;
    }
    if (cds_Registro->state() != db::DataSetState::Edit) {
        // Method "C" reopens by the whole code, as reading does.
        if (!AbreRegistro(lido.codigo)) {
            MensagemAutoFechar(kCrachaInexistente);
            EditCracha->setFocus();
            EditCracha->clear();
            return;
        }
        cds_Registro->edit();
    }
    idsRegistro(lote, registro);
    RegistraLogAuditoria(texto, lote, registro);
    vCracha = lido.codigo;
    if (lido.erro == classificacao::ErroCracha::DataInvalida) {
        ExibeMensagem(QStringLiteral("Data inválida"), 18);
        return;
    }
    if (lido.erro == classificacao::ErroCracha::DataDeOutroDia) {
        MensagemAutoFechar(QStringLiteral("Data Etiqueta Inválida :") + lido.dataTexto);
        EditCracha->clear();
        EditCracha->setFocus();
        return;
    }
    if (ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") == 1) {
        if (vBanda != QStringLiteral("B") &&
            vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).value())) {
            ExibeMensagem(QStringLiteral("Classificação automática da banda A não informada !"), 15);
            return;
        }
        if (vBanda == QStringLiteral("B") &&
            vazioOuZero(cds_Registro->fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).value())) {
            ExibeMensagem(QStringLiteral("Classificação automática da banda B não informada !"), 15);
            return;
        }
    }
    if (!FVerificaTerminalDIF)
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF")).setValue(0);
    else if (vBanda != QStringLiteral("B"))
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF")).setValue(1);
    else
        cds_Registro->fieldByName(QStringLiteral("CLASSIFICADO_DIF_BANDA_B")).setValue(1);

    // Address guards: the address edit's text names the address.
    const QVariant endereco = IdPorDescricao(QStringLiteral("DRAVO_MAT.ENDERECO_ALMOXARIFADO"),
                                             QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), DBEditEndereco->text());
    if (!endereco.isNull()) {
        if (!F_ValidaEnderecamentoBloqueado(endereco))
            return;
        if (cds_Especie->active() && !cds_Especie->isEmpty()) {
            const QVariant especie = IdPorDescricao(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"),
                                                    QStringLiteral("ID_ESPECIE_GADO"), DBEditEspecie->text(),
                                                    QStringLiteral("ATIVO = 1"));
            if (!especie.isNull()) {
                if (ParametroInt("UTILIZA_END_CLASS_FINAL") == 1 && !PosicoesCamara(endereco))
                    return;
                if (!F_ValidaEndereco(endereco, especie))
                    return;
            }
        }
    }
    if (InformaGenero() && ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL") == 1) {
        const QVariant especie = cds_Especie->active() && !cds_Especie->isEmpty()
                                     ? cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value()
                                     : QVariant();
        if (!ValidaAlteracaoEspecie(especie, cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value())) {
            vConfirmaTransacao = false;
            ui::Abort();
        }
    }

    // The chamber destination questions are asked before the write transaction opens.
    m_dentroDaGravacao = true;
    if (ParametroInt("VALIDA_DESTINO_CAMARA") == 1 && EnderecoVisivel()) {
        bool aceito = false;
        try {
            aceito = VerificaDestinoCamara(endereco);
        } catch (const std::exception &e) {
            ExibeMensagem(QString::fromUtf8(e.what()), 12);
        }
        if (!aceito) {
            // Nothing was written: the choices are dropped as after a rollback.
            m_dentroDaGravacao = false;
            vConfirmaTransacao = false;
            if (cds_Registro->active()) {
                cds_Registro->cancel();
                cds_Registro->cancelUpdates();
            }
            qCInfo(lcClassificacao).noquote() << "classificação não gravada:" << vCracha << vBanda;
            ResetaFormulario();
            Q_EMIT gravacaoConcluida(false);
            return;
        }
    }
    db::Database *base = Global_Library->DBXConnection;
    QString falha;
    try {
        base->startTransaction();
        try {
            ValidaOrdemBandas();
            vConfirmaTransacao = true;
            cds_Registro->post();
        } catch (const std::exception &e) {
            vConfirmaTransacao = false;
            falha = QString::fromUtf8(e.what());
        }
        // A failed reconcile is a failed save: nothing of it may stay.
        if (vErro)
            vConfirmaTransacao = false;
        if (vConfirmaTransacao) {
            try {
                cds_Registro->applyUpdates();
                if (vErro)
                    throw db::DbError(QStringLiteral("Falha ao gravar o registro de abate"));
                if (base->inTransaction())
                    base->commit();
            } catch (const std::exception &e) {
                vConfirmaTransacao = false;
                if (!vErro)
                    falha = QString::fromUtf8(e.what());
            }
        }
        if (!vConfirmaTransacao) {
            if (cds_Registro->active()) {
                cds_Registro->cancel();
                cds_Registro->cancelUpdates();
            }
            if (base->inTransaction())
                base->rollback();
        }
    } catch (const std::exception &e) {
        // The transaction could not start (another station holds the database too long).
        vConfirmaTransacao = false;
        falha = QString::fromUtf8(e.what());
    }
    m_dentroDaGravacao = false;
    if (std::exchange(m_paineisAposGravar, false))
        ui::guard([this] { AtualizaPaineisClassificados(); });
    if (!vConfirmaTransacao && EnderecoVisivel())
        classificacao::ReabrePainelCamara(*this);
    // Shown after the rollback, so the other station is not kept waiting on the operator.
    MostraMensagensAdiadas();
    if (!falha.isEmpty())
        ExibeMensagem(falha, 12);

    if (vConfirmaTransacao) {
        const double idReg = cds_Registro->active() && !cds_Registro->isEmpty()
                                 ? cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat()
                                 : 0;
        const double idLote = cds_Registro->active() && !cds_Registro->isEmpty()
                                  ? cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat()
                                  : 0;
        // The classification is stored: a failed outside service is logged and the labels still print.
        auto servico = [](const char *nome, const std::function<void()> &chamada) {
            try {
                chamada();
            } catch (const std::exception &e) {
                qCWarning(lcClassificacao).noquote() << "serviço externo" << nome << "falhou após a gravação:" << e.what();
            }
        };
        if (!Q_TestaMetodo->isEmpty()) {
            servico("ECOTRACE", [&] { EnviaClassificacaoEcotrace(vBanda); });
            servico("ECOTRACE", [&] { AtualizaPesoResgateEcotrace(idReg, idLote); });
        }
        if (!Q_TestaMetodoRedSoft->isEmpty())
            servico("REDSOFT", [&] { EnviaCarcacaRedsoft(idReg, idLote); });
        classificacao::ReabrePainelCamara(*this);
        nImprimiu = 0;
        if (!vErro && (ParametroInt("MODO_CLASSIFICACAO_FINAL") != 0 || ParametroInt("LOCAL_IMP_ETQ_RASTREABILIDADE") == 0)) {
            try {
                ImprimeEtiquetas(vBanda, vCracha);
            } catch (const std::exception &e) {
                ExibeMensagem(QString::fromUtf8(e.what()), 12);
            }
            if (PainelOcorrenciasVisivel())
                cds_OcorrenciaQualidade->close();
        }
    }
    const bool confirmada = vConfirmaTransacao;
    qCInfo(lcClassificacao).noquote() << (confirmada ? "classificação gravada:" : "classificação não gravada:") << vCracha
                                      << vBanda;
    ResetaFormulario();
    if (confirmada)
        TocaSomOk();
    Q_EMIT gravacaoConcluida(confirmada);
}

void TF_ClassificacaoFinal::ResetaFormulario()
{
    for (QComboBox *c : {DBLookupEspecie, DBLookupTipificacao, DBLookupQualidade, DBLookupTipificacaoCarcaca, DBLookupEndereco})
        c->hide();
    if (IdadeVisivel())
        DBLookupIdade->hide();
    EditCracha->clear();
    chkManual->setChecked(false);
    AjustaModoLeitura();
    EditCracha->setFocus();
}

void TF_ClassificacaoFinal::cds_RegistroAfterPost()
{
    vConfirmaTransacao = true;
    vCodigoBarraUSB.clear();
    cds_Registro->applyUpdates();
    if (!vErro)
        cds_Registro->commitUpdates(); // nothing is pending after a clean apply
    // After the apply: the chosen occurrences and the classified panels (their units).
    GravaOcorrencias();
    // Read-only: in the save they are refreshed after the transaction, not holding its lock.
    if (m_dentroDaGravacao)
        m_paineisAposGravar = true;
    else
        AtualizaPaineisClassificados();
    // The questions were answered before the transaction: here the check is only repeated.
    if (ParametroInt("VALIDA_DESTINO_CAMARA") == 1 && EnderecoVisivel()) {
        if (!GravaDestinoCamara())
            vConfirmaTransacao = false;
    }
}

void TF_ClassificacaoFinal::cds_RegistroReconcileError(const QString &mensagem)
{
    MensagemAutoFechar(mensagem, 10);
    vErro = true;
}

QVariant TF_ClassificacaoFinal::IdPorDescricao(const QString &tabela, const QString &campo, const QString &texto,
                                               const QString &condicao)
{
    return BuscaValor(tabela, campo, QStringLiteral("DESCRICAO"), condicao, texto);
}

void TF_ClassificacaoFinal::InsereAnomalia(const QVariant &registro, const QString &motivo)
{
    executa(QStringLiteral(R"SQL(BEGIN
  INSERT INTO DRAVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO,
                                            MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA)
  VALUES (DRAVO_PEC.SQ_HISTORICO_ANOMALIA.NEXTVAL, :ID_REGISTRO_ABATE, :RESULTADO_CLASSIFICACAO,
          :MOTIVO_DESCLASSIFICACAO, NVL(:PONTO_CONTROLE, 'CAL'), NVL(:BANDA, 'AB'));
END;)SQL"),
            {{QStringLiteral("ID_REGISTRO_ABATE"), registro},
             {QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("NE")},
             {QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivo},
             {QStringLiteral("PONTO_CONTROLE"), QStringLiteral("FIN")},
             {QStringLiteral("BANDA"), vBanda}});
}

bool TF_ClassificacaoFinal::RacaControlaClassificacao(const QVariant &raca)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral("SELECT CONTROLA_CLASSIFICACAO_RACA FROM DRAVO_PEC.RACA WHERE ID_RACA = :ID_RACA"));
    q.paramByName(QStringLiteral("ID_RACA")).setValue(raca);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}

// ---------------------------------------------------------------- rules at post

void TF_ClassificacaoFinal::cds_RegistroBeforePost()
{
    db::DataSet &r = *cds_Registro;
    auto campo = [&r](const char *nome) -> db::Field & { return r.fieldByName(QLatin1String(nome)); };
    const QVariant idRegistro = campo("ID_REGISTRO_ABATE").value();
    const bool bandaB = vBanda == QStringLiteral("B");

    // 1. The choices, read back from the edits' texts.
    QVariant qualidade;
    if (ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") != 1)
        qualidade = IdPorDescricao(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA"),
                                   DBEditQualidade->text());
    else
        qualidade = BuscaValor(QStringLiteral("DRAVO_PEC.QUALIDADE_CARCACA"), QStringLiteral("ID_QUALIDADE_CARCACA"),
                               QStringLiteral("ID_CLASSIFICACAO"), QString(),
                               campo(bandaB ? "ID_CLASSIFICACAO_AUTO_B" : "ID_CLASSIFICACAO_AUTO").value());
    QVariant especie = IdPorDescricao(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO"),
                                      DBEditEspecie->text(), QStringLiteral("ATIVO = 1"));
    const QVariant destino = IdPorDescricao(QStringLiteral("DRAVO_PEC.TIPIFICACAO_GADO"),
                                            QStringLiteral("ID_TIPIFICACAO_GADO"), DBEditTipificacao->text());
    const QVariant tipificacaoCarcaca =
        IdPorDescricao(QStringLiteral("DRAVO_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                       DBEditTipificacaoCarcaca->text(), QStringLiteral("ATIVO = 1"));
    vEndereco = IdPorDescricao(QStringLiteral("DRAVO_MAT.ENDERECO_ALMOXARIFADO"),
                               QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), DBEditEndereco->text());
    QVariant idade = IdPorDescricao(QStringLiteral("DRAVO_PEC.IDADE"), QStringLiteral("ID_IDADE"), DBEditIdade->text());

    // 2
    if (!vEndereco.isNull() && ParametroInt("UTILIZA_END_CLASS_FINAL") == 1) {
        if (!PosicoesCamara(vEndereco))
            ui::Abort();
    }
    // 3. No species chosen: the record's own, and the first age band of it.
    if (especie.isNull()) {
        AbreEspecie(campo("ID_LOTE_ABATE").value(), ParametroInt("CONFIRMAR_GENERO_CLAS_FINAL"), campo("SEXO").asString());
        cds_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {campo("ID_ESPECIE").value()});
        especie = cds_Especie->isEmpty() ? QVariant() : cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
        AbreIdade(especie);
        idade = cds_Idade->isEmpty() ? QVariant() : cds_Idade->fieldByName(QStringLiteral("ID_IDADE")).value();
    }
    // 4. Completeness.
    if (destino.isNull() || tipificacaoCarcaca.isNull() || qualidade.isNull() || (IdadeVisivel() && idade.isNull()) ||
        (EnderecoVisivel() && vEndereco.isNull())) {
        MensagemPainel(QStringLiteral("Informe Todas as Classificações !"));
        ui::Abort();
    }
    const bool idadeMudou =
        IdadeVisivel() && !idade.isNull() && db::Field::variantToFloat(idade) != campo("ID_IDADE").asFloat();
    auto motivoDesclassifica = [&campo](const QString &motivo) -> QVariant {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT DM.DESCLASSIFICA, DM.MOTIVO_DESCLASSIFICACAO, M.SIGLA
  FROM DRAVO_PEC.DESTINO_ABATE_MOTIVO DM, DRAVO_PEC.DESTINO_ABATE D, DRAVO_PEC.MOTIVO_DESCLASSIFICACAO M
 WHERE DM.MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO
   AND D.ID_DESTINO_ABATE = :ID_DESTINO_ABATE
   AND D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE
   AND M.SIGLA = DM.MOTIVO_DESCLASSIFICACAO
   AND NVL(M.ATIVO,1) = 1)SQL"));
        q.paramByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).setAsString(motivo);
        q.paramByName(QStringLiteral("ID_DESTINO_ABATE")).setValue(campo("ID_DESTINO_ABATE").value());
        q.open();
        return q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("DESCLASSIFICA")).value();
    };
    // 5. Age against the identification document.
    if (idadeMudou && !vazioOuZero(campo("ID_DIA").value())) {
        const QVariant desclassifica = motivoDesclassifica(kMotivoDIA);
        if (desclassifica.isNull() || db::Field::variantToFloat(desclassifica) == 0) {
            db::Query outras(NomeDBXConnection);
            outras.setSql(QStringLiteral(R"SQL(SELECT 1 FROM DRAVO_PEC.HISTORICO_ANOMALIA H
 WHERE H.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND NVL(H.MOTIVO_DESCLASSIFICACAO, ' ') <> 'I#D.I.A.')SQL"));
            outras.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
            outras.open();
            if (outras.isEmpty())
                campo("MOTIVO_DESCLASSIFICACAO").clear();
        } else {
            cds_Idade->locate(QStringLiteral("ID_IDADE"), {idade});
            db::Query dia(NomeDBXConnection);
            dia.setSql(QStringLiteral(R"SQL(SELECT D.ID_IDADE, MONTHS_BETWEEN(SYSDATE, D.DATA_NASCIMENTO) IDADE_MESES
  FROM DRAVO_PEC.DIA D
 WHERE D.ID_DIA = :ID_DIA)SQL"));
            dia.paramByName(QStringLiteral("ID_DIA")).setValue(campo("ID_DIA").value());
            dia.open();
            bool aceita;
            if (ParametroInt("UTILIZA_TOLERANCIA_DESCL_IDADE") != 0) {
                const double meses = dia.fieldByName(QStringLiteral("IDADE_MESES")).asFloat();
                const double tolerancia = db::Field::variantToFloat(Parametro("TOLERANCIA_MES"));
                aceita = !dia.isEmpty() &&
                         cds_Idade->fieldByName(QStringLiteral("MESES_INICIO")).asFloat() - tolerancia <= meses &&
                         meses <= cds_Idade->fieldByName(QStringLiteral("MESES_FIM")).asFloat() + tolerancia;
            } else {
                aceita = !dia.isEmpty() &&
                         dia.fieldByName(QStringLiteral("ID_IDADE")).asFloat() == db::Field::variantToFloat(idade);
            }
            if (!aceita)
                InsereAnomalia(idRegistro, kMotivoDIA);
        }
    }
    // 6. The age band must be allowed for the species' gender.
    {
        const QVariant especieLista =
            cds_Especie->active() && !cds_Especie->isEmpty() ? cds_Especie->fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value()
                                                             : especie;
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT DISTINCT E.GENERO
  FROM DRAVO_PEC.ESPECIE_GADO E
 WHERE (E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO OR :ID_ESPECIE_GADO = 0)
   AND (:ID_IDADE = 0
        OR NOT EXISTS (SELECT 1 FROM DRAVO_PEC.GENERO_IDADE G WHERE G.GENERO = E.GENERO)
        OR EXISTS (SELECT 1 FROM DRAVO_PEC.GENERO_IDADE G WHERE G.GENERO = E.GENERO AND G.ID_IDADE = :ID_IDADE)))SQL"));
        q.paramByName(QStringLiteral("ID_IDADE")).setAsFloat(db::Field::variantToFloat(idade));
        q.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(db::Field::variantToFloat(especieLista));
        q.open();
        if (q.isEmpty()) {
            MensagemAutoFechar(QStringLiteral("Idade não permitida para o Gênero Informado! "));
            r.close();
            ui::Abort();
        }
    }
    // 7. Chronology of the destination.
    const QString motivoCronologia = campo("MOTIVO_DESCLASS_CRONOLOGIA").asString();
    if (Parametro("PONTO_DESCLASS_CRONOLOGIA").toString() == QStringLiteral("FIN") &&
        campo("EXIGENCIA_CRONOLOGIA").asInteger() == 1 && !motivoCronologia.isEmpty() && idadeMudou) {
        cds_Idade->locate(QStringLiteral("ID_IDADE"), {idade});
        const double fim = cds_Idade->fieldByName(QStringLiteral("MESES_FIM")).asFloat();
        const bool fora = campo("MES_MININO_CRONOLOGIA").asFloat() > fim || campo("MES_MAXIMO_CRONOLOGIA").asFloat() < fim;
        const QVariant desclassifica = motivoDesclassifica(motivoCronologia);
        if (fora && !desclassifica.isNull() && db::Field::variantToFloat(desclassifica) == 1) {
            executa(QStringLiteral(R"SQL(DELETE FROM DRAVO_PEC.HISTORICO_ANOMALIA
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO)SQL"),
                    {{QStringLiteral("ID_REGISTRO_ABATE"), idRegistro},
                     {QStringLiteral("MOTIVO_DESCLASSIFICACAO"), motivoCronologia}});
            InsereAnomalia(idRegistro, motivoCronologia);
        }
    }
    // 8. The free weighing of the lot with the lowest id.
    QVariant classePesagem;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT C.ID_CARCACA_PESAGEM, C.ID_CLASSIFICACAO_PESAGEM, C.NOME_TERMINAL, C.PESO1, C.PESO2,
       NVL(P.TERMINAL_DIF,0) TERMINAL_DIF, C.ID_ENDERECO_ALMOXARIFADO, C.ID_ENDERECO_ALMOXARIFADO_B
  FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PCP.PARAMETRO_BALANCA P
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND C.NOME_TERMINAL = P.ESTACAO
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(C.LOCAL_PESAGEM_DIF, 'A') NOT IN ('D', 'B' )
   AND EXISTS (SELECT 1 FROM DRAVO_PCP.PARAMETRO_BALANCA E
                WHERE E.ESTACAO = :ESTACAO
                  AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA
                  AND NVL(E.TERMINAL_DIF,0) = NVL(P.TERMINAL_DIF,0))
   AND NOT EXISTS (SELECT 1 FROM DRAVO_PEC.REGISTRO_ABATE R
                    WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
                      AND ((:BANDA <> 'B') OR ((:BANDA = 'B') AND (NVL(R.CLASSIFICADO_BANDA_B,0) = 1))))
 ORDER BY C.ID_CARCACA_PESAGEM)SQL"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(campo("ID_LOTE_ABATE").value());
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        q.paramByName(QStringLiteral("ESTACAO")).setAsString(BuscaEstacaoTrabalho());
        q.paramByName(QStringLiteral("BANDA")).setAsString(vBanda);
        q.open();
        if (!q.isEmpty()) {
            if (q.fieldByName(QStringLiteral("TERMINAL_DIF")).asInteger() == 1 &&
                q.fieldByName(QStringLiteral("NOME_TERMINAL")).asString() != BuscaEstacaoTrabalho()) {
                MensagemAutoFechar(QStringLiteral("Atenção! A Classificação deve ser feita pelo DIF ! "));
                r.close();
                ui::Abort();
            }
            const double p1 = q.fieldByName(QStringLiteral("PESO1")).asFloat();
            const double p2 = q.fieldByName(QStringLiteral("PESO2")).asFloat();
            const bool pesada = vBanda == QStringLiteral("AB") ? (p1 > 0 && p2 > 0)
                                : vBanda == QStringLiteral("A") ? p1 > 0
                                                                 : p2 > 0;
            if (!pesada) {
                MensagemAutoFechar(QStringLiteral("Atenção! Aguarde a pesagem da segunda banda ! "));
                r.close();
                ui::Abort();
            }
            campo("ID_CARCACA_PESAGEM").setValue(q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
            classePesagem = q.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value();
            if (ParametroInt("UTILIZA_END_CLASS_FINAL") == 0) {
                const QVariant a = q.fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).value();
                const QVariant b = q.fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B")).value();
                if (!vazioOuZero(a) && !bandaB)
                    vEndereco = a;
                else if (!vazioOuZero(b))
                    vEndereco = b;
            }
        } else if (ParametroInt("MODO_CLASSIFICACAO_FINAL") == 2) {
            MensagemAutoFechar(QStringLiteral("Atenção! Aguarde a pesagem da carcaça ! "));
            r.close();
            ui::Abort();
        }
    }
    // 9
    campo("ID_ESPECIE").setValue(especie);
    campo("ID_TIPIFICACAO_CARCACA").setValue(tipificacaoCarcaca);
    const bool plano = !Q_LinhaProducao->active() || Q_LinhaProducao->isEmpty()
                           ? false
                           : Q_LinhaProducao->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 1;
    if (plano)
        vEndereco = QVariant();
    // 10. The band's columns.
    if (!bandaB) {
        campo("CLASSIFICADO").setValue(1);
        campo("USUARIO_CLASSIFICACAO").clear();
        campo("ID_TIPIFICACAO").setValue(destino);
        campo("ID_QUALIDADE").setValue(qualidade);
        campo("ID_ENDERECO_ALMOXARIFADO").setValue(vEndereco);
    } else {
        campo("CLASSIFICADO_BANDA_B").setValue(1);
        campo("USUARIO_CLASS_BANDA_B").setValue(BuscaUsuario());
        campo("DATA_CLASS_BANDA_B").setValue(rtl::fromDays(BuscaDataServidor()));
        campo("ID_TIPIFICACAO_B").setValue(destino);
        campo("ID_QUALIDADE_B").setValue(qualidade);
        campo("ID_ENDERECO_ALMOXARIFADO_B").setValue(vEndereco);
    }
    campo("ULTIMO_PONTO_ATUALIZADO").setValue(QStringLiteral("FIN"));
    campo("ULTIMA_BANDA_CLASSIFICADA").setValue(vBanda);
    if (!idade.isNull())
        campo("ID_IDADE").setValue(idade);
    // 11. Room in the chamber of the address.
    if (EnderecoVisivel()) {
        if (!CapacidadeCamara())
            ui::Abort();
    }
    // 12. The linked weighing row takes the classification and its weight class.
    if (!vazioOuZero(campo("ID_CARCACA_PESAGEM").value())) {
        const QVariant idCarcaca = campo("ID_CARCACA_PESAGEM").value();
        double pesoTotal = 0;
        {
            db::Query q(NomeDBXConnection);
            q.setSql(QStringLiteral(R"SQL(SELECT c.peso1+c.peso2 PESO_TOTAL FROM DRAVO_PEC.CARCACA_PESAGEM c
 WHERE c.id_carcaca_pesagem = :id_carcaca_pesagem)SQL"));
            q.paramByName(QStringLiteral("id_carcaca_pesagem")).setValue(idCarcaca);
            q.open();
            pesoTotal = q.isEmpty() ? 0 : q.field(0).asFloat();
        }
        double classe = 0;
        if (pesoTotal > 0) {
            db::Query q(NomeDBXConnection);
            q.setSql(QStringLiteral(R"SQL(SELECT c.id_classificacao_pesagem FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM c
 WHERE :peso_total between c.peso_inicial and c.peso_final
   AND c.ativo = 1
   AND c.id_especie_gado = :id_especie_gado
   AND c.codigo_empresa = :codigo_empresa)SQL"));
            q.paramByName(QStringLiteral("peso_total")).setAsFloat(pesoTotal);
            q.paramByName(QStringLiteral("id_especie_gado")).setValue(campo("ID_ESPECIE").value());
            q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(Empresa());
            q.open();
            classe = q.isEmpty() ? 0 : q.field(0).asFloat();
        }
        const bool ab = !bandaB;
        double codigoAlmoxarifado = 0;
        if (cds_Endereco->active() && !cds_Endereco->isEmpty() && cds_Endereco->findField(QStringLiteral("CODIGO_ALMOXARIFADO")))
            codigoAlmoxarifado = std::max(0.0, cds_Endereco->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asFloat());
        // Band "A" keeps the B half's address and destination; "AB" gives both halves the new
        // values; "B" writes the B columns from the B values.
        executa(QStringLiteral(R"SQL(BEGIN
  UPDATE DRAVO_PEC.CARCACA_PESAGEM
     SET ID_ESPECIE_GADO = :ID_ESPECIE_GADO,
         ID_TIPIFICACAO_GADO = DECODE( :BANDA , 'A', :ID_TIPIFICACAO_GADO , 'AB',:ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO  ),
         ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,
         ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA,
         ID_ENDERECO_ALMOXARIFADO = DECODE( :BANDA , 'A', :ID_ENDERECO_ALMOXARIFADO , 'AB',:ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO  ),
         ID_CLASSIFICACAO_PESAGEM = DECODE(:ID_CLASSIFICACAO,0,ID_CLASSIFICACAO_PESAGEM,:ID_CLASSIFICACAO),
         CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO ,0 ,CODIGO_ALMOXARIFADO ,:CODIGO_ALMOXARIFADO ),
         ID_IDADE = :ID_IDADE,
         ID_ENDERECO_ALMOXARIFADO_B = DECODE( :BANDA , 'B', :ID_ENDERECO_ALMOXARIFADO_B , 'AB', :ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B  ),
         ID_TIPIFICACAO_GADO_B = DECODE( :BANDA , 'B', :ID_TIPIFICACAO_GADO_B , 'AB', :ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B  )
   WHERE id_carcaca_pesagem = :id_carcaca_pesagem;
END;)SQL"),
                {{QStringLiteral("BANDA"), vBanda},
                 {QStringLiteral("ID_ESPECIE_GADO"), campo("ID_ESPECIE").value()},
                 {QStringLiteral("ID_TIPIFICACAO_GADO"), ab ? QVariant(campo("ID_TIPIFICACAO").asFloat()) : QVariant(0.0)},
                 {QStringLiteral("ID_TIPIFICACAO_CARCACA"), campo("ID_TIPIFICACAO_CARCACA").value()},
                 {QStringLiteral("ID_QUALIDADE_CARCACA"), campo(ab ? "ID_QUALIDADE" : "ID_QUALIDADE_B").value()},
                 // A record without an address leaves the weighing row without one (no id 0).
                 {QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), ab ? campo("ID_ENDERECO_ALMOXARIFADO").value() : QVariant(0.0)},
                 {QStringLiteral("ID_CLASSIFICACAO"), classe},
                 {QStringLiteral("CODIGO_ALMOXARIFADO"), codigoAlmoxarifado},
                 {QStringLiteral("ID_IDADE"), campo("ID_IDADE").value()},
                 {QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), ab ? QVariant(0.0) : campo("ID_ENDERECO_ALMOXARIFADO_B").value()},
                 {QStringLiteral("ID_TIPIFICACAO_GADO_B"), ab ? QVariant(0.0) : QVariant(campo("ID_TIPIFICACAO_B").asFloat())},
                 {QStringLiteral("id_carcaca_pesagem"), idCarcaca}});
        if (classe > 0)
            classePesagem = classe;
        if (RacaControlaClassificacao(campo("ID_RACA").value())) {
            db::Query q(NomeDBXConnection);
            q.setSql(QStringLiteral(R"SQL(SELECT N.ID_NOMENCLATURA_ABATE FROM DRAVO_PEC.NOMENCLATURA_ABATE N
 WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND N.ID_ESPECIE_GADO = :ID_ESPECIE_GADO
   AND N.ID_IDADE = :ID_IDADE
   AND N.ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA
   AND N.ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM)SQL"));
            q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
            q.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(campo("ID_ESPECIE").value());
            q.paramByName(QStringLiteral("ID_IDADE")).setValue(campo("ID_IDADE").value());
            q.paramByName(QStringLiteral("ID_QUALIDADE_CARCACA")).setValue(campo("ID_QUALIDADE").value());
            q.paramByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).setValue(classePesagem);
            q.open();
            if (!q.isEmpty())
                campo("ID_NOMENCLATURA_ABATE").setValue(q.field(0).value());
        }
    }
}
