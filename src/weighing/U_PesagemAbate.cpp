/*
 * Lists the slaughter lots of one date and production line, opens the weighing form on the current
 * lot, and closes or releases lots. B_LocalizaClick is the centre: a change of line or date, and
 * the end of each weighing, close or release, runs it again to reload the list and the button
 * states. The company comes from the current row of Q_Empresa, so that row must follow the line
 * combo. Closing and releasing both pass through Integrando, which surrounds a rolled-back trial,
 * the call to the outside service and a short committed transaction, in that order.
 */
#include "U_PesagemAbate.h"
#include "framework/U_DataModule_Library.h"
#include "U_PesagemAbateDetalhe.h"
#include "U_TicketPesagem.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "services/UFMXAutenticacao.h"
#include "services/UMetodosECOTRACE.h"
#include "services/U_TalvorenAPI.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The legend labels and DBGrid1DrawColumnCell both read these constants, so the key and the rows
// change together. Lots not yet started have no constant: their legend is black and the grid keeps
// its default text colour.
const QColor TF_PesagemAbate::CorAbatido = QColor(Qt::blue);
const QColor TF_PesagemAbate::CorIniciado = QColor(Qt::red);
const QColor TF_PesagemAbate::CorEncerrado = QColor(0, 128, 0);

namespace {

QLabel *legenda(QWidget *pai, const QString &nome, const QString &texto, const QColor &cor)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

// Lets Integrando tell an abort, which must travel on with its type intact, from an error it may
// wrap in a DbError with more text. The pointer form of the cast gives null instead of throwing
// when the type does not match.
bool ehAbortoSilencioso(const std::exception &e)
{
    return dynamic_cast<const ui::SilentAbort *>(&e) != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------

TCF_PesagemAbate::TCF_PesagemAbate(QWidget *parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesagemAbate"));
    setWindowTitle(QStringLiteral("Pesagem da Carcaça"));
    resize(1000, 600);
    b_imprime->hide();
    SpeedButton1 = AdicionaBotao(QStringLiteral("SpeedButton1"), QString::fromUtf8(TF_PesagemAbate::CaptionEncerrar),
                                 QStringLiteral("Encerra a pessagem"));

    auto *layout = new QVBoxLayout(Client);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *filtro = new QHBoxLayout;
    Label_Linha = new QLabel(QStringLiteral("Linha Produção"), Client);
    DBLookupComboBox2 = new QComboBox(Client);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setMinimumWidth(260);
    Label_Linha->setBuddy(DBLookupComboBox2);
    Label_Data = new QLabel(QStringLiteral("Data Abate"), Client);
    AdrockDateTimeEdit1 = new QDateEdit(Client);
    AdrockDateTimeEdit1->setObjectName(QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    AdrockDateTimeEdit1->setCalendarPopup(true);
    // Starting at the minimum makes the later setDate(today) in FormShow a real change. QDateEdit
    // emits dateChanged only when the date differs, and that signal is what loads the list the
    // first time. The handler is connected later, in the derived constructor, so this line itself
    // loads nothing.
    AdrockDateTimeEdit1->setDate(AdrockDateTimeEdit1->minimumDate());
    Label_Data->setBuddy(AdrockDateTimeEdit1);
    lblNomeEstacao = new QLabel(Client);
    lblNomeEstacao->setObjectName(QStringLiteral("lblNomeEstacao"));
    QFont f = lblNomeEstacao->font();
    f.setBold(true);
    lblNomeEstacao->setFont(f);
    filtro->addWidget(Label_Linha);
    filtro->addWidget(DBLookupComboBox2);
    filtro->addSpacing(12);
    filtro->addWidget(Label_Data);
    filtro->addWidget(AdrockDateTimeEdit1);
    filtro->addStretch(1);
    filtro->addWidget(lblNomeEstacao);
    layout->addLayout(filtro);

    DBGrid1 = new ui::DBGrid(Client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    layout->addWidget(DBGrid1, 1);

    auto *legendas = new QHBoxLayout;
    Label_Abatidos = legenda(Client, QStringLiteral("Label_Abatidos"), QStringLiteral("Lotes Abatidos"),
                             TF_PesagemAbate::CorAbatido);
    Label_NaoAbatidos = legenda(Client, QStringLiteral("Label_NaoAbatidos"), QStringLiteral("Lotes não Abatidos"),
                                QColor(Qt::black));
    Label_Iniciados = legenda(Client, QStringLiteral("Label_Iniciados"), QStringLiteral("Lotes Iniciados"),
                              TF_PesagemAbate::CorIniciado);
    Label_Encerrados = legenda(Client, QStringLiteral("Label_Encerrados"), QStringLiteral("Lotes Encerrados"),
                               TF_PesagemAbate::CorEncerrado);
    for (QLabel *l : {Label_Abatidos, Label_NaoAbatidos, Label_Iniciados, Label_Encerrados})
        legendas->addWidget(l);
    legendas->addStretch(1);
    layout->addLayout(legendas);
}

// ---------------------------------------------------------------------------------------

TF_PesagemAbate::TF_PesagemAbate(QWidget *parent) : TCF_PesagemAbate(parent)
{
    io::mappingProblems(); // the ports file's ignored lines reach the log as the station starts
    Q_Empresa = new db::Query(NomeDataBase, this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    // Only active lines of companies the database user is permitted in are returned. The DECODE
    // sorts the session's own company first, and FormShow selects the first row, so the order also
    // decides which line is chosen at the start.
    Q_Empresa->setSql(QStringList{
        QStringLiteral("SELECT LP.ID_LINHA_PRODUCAO, LP.CODIGO_EMPRESA, LP.DESCRICAO, LP.CODIGO_ALMOXARIFADO_PRODUCAO,"),
        QStringLiteral("       LP.ID_ENDERECO_ALMOXARIFADO, LP.UTILIZA_PLANO_ARMAZENAGEM"),
        QStringLiteral("  FROM DRAVO_PCP.LINHA_PRODUCAO LP"),
        QStringLiteral(" WHERE LP.ATIVA = 1"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM DRAVO.PERMISSAO_EMPRESA PE"),
        QStringLiteral("                WHERE PE.CODIGO_EMPRESA = LP.CODIGO_EMPRESA"),
        QStringLiteral("                  AND PE.USUARIO = USER"),
        QStringLiteral("                  AND PE.PERMISSAO = 1)"),
        QStringLiteral(" ORDER BY DECODE(LP.CODIGO_EMPRESA, DRAVO.PKG_DRAVO.Get_Empresa, 0, 1), LP.DESCRICAO"),
    });

    Q_PesagemCarcaca = new db::Query(NomeDataBase, this);
    Q_PesagemCarcaca->setObjectName(QStringLiteral("Q_PesagemCarcaca"));
    // The field "Lote" holds the lot's id, while NUMERO_LOTE is the number people see. A line
    // parameter of 0 switches the line filter off. Where FECHAMENTO_ESCALA_ABATE is 1, a lot stays
    // out of the list until DATA_FECHAMENTO is filled; a company without a parameter row counts as
    // 0 and shows all its lots. ACERTO_ENCERRADO is reduced to 0 or 1: three settlements in
    // situation 'E' give 1, none gives 0.
    Q_PesagemCarcaca->setSql(QStringList{
        QStringLiteral("SELECT LA.ID_LOTE_ABATE \"Lote\","),
        QStringLiteral("       LA.NUMERO_LOTE NUMERO_LOTE,"),
        QStringLiteral("       (SELECT MAX(LC.NUMERO_CURRAL) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC"),
        QStringLiteral("         WHERE LC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) \"Curral\","),
        QStringLiteral("       OC.ID_ORDEM_COMPRA_GADO \"Ordem Compra\","),
        QStringLiteral("       ASS.NOME \"Assessor_Pecuario\","),
        QStringLiteral("       PEC.NOME \"Pecuarista\","),
        QStringLiteral("       ESP.DESCRICAO \"Espécie\","),
        QStringLiteral("       NVL((SELECT SUM(LC.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC"),
        QStringLiteral("             WHERE LC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE), 0) \"Cabeças\","),
        QStringLiteral("       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM CP"),
        QStringLiteral("         WHERE CP.ID_LOTE_ABATE = LA.ID_LOTE_ABATE) \"Pesadas\","),
        QStringLiteral("       LA.SEQUENCIA \"Sequência\","),
        QStringLiteral("       LA.DATA DATA_ABATE,"),
        QStringLiteral("       NVL(LA.QTDE_GRAXA_BOI, 0) QTDE_GRAXA_BOI,"),
        QStringLiteral("       NVL(LA.QTDE_GRAXA_VACA, 0) QTDE_GRAXA_VACA,"),
        QStringLiteral("       LA.ID_ESPECIE_GRAXA_MACHO ID_ESPECIE_GRAXA_MACHO,"),
        QStringLiteral("       LA.ID_ESPECIE_GRAXA_FEMEA ID_ESPECIE_GRAXA_FEMEA,"),
        QStringLiteral("       LA.DATA_ENCERRAMENTO DATA_ENCERRAMENTO,"),
        QStringLiteral("       DECODE((SELECT COUNT(*) FROM DRAVO_PEC.ACERTO_GADO_LOTE AL"),
        QStringLiteral("                 JOIN DRAVO_PEC.ACERTO_GADO AG ON AG.ID_ACERTO_GADO = AL.ID_ACERTO_GADO"),
        QStringLiteral("                WHERE AL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE"),
        QStringLiteral("                  AND AG.SITUACAO = 'E'), 0, 0, 1) ACERTO_ENCERRADO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE RA"),
        QStringLiteral("         WHERE RA.ID_LOTE_ABATE = LA.ID_LOTE_ABATE"),
        QStringLiteral("           AND RA.DATA_ABATE = LA.DATA) LIDOS_RASTREABILIDADE,"),
        QStringLiteral("       NVL(LA.RASTREADO, 0) RASTREADO,"),
        QStringLiteral("       OC.OBSERVACAO OBSERVACAO_OC,"),
        QStringLiteral("       OC.ID_ENTIDADE_ACESSOR ID_ENTIDADE_ACESSOR,"),
        QStringLiteral("       LA.ID_LOTE_ABATE ID_LOTE_ABATE,"),
        QStringLiteral("       LA.ID_ORDEM_COMPRA_GADO ID_ORDEM_COMPRA_GADO,"),
        QStringLiteral("       LA.ID_ESPECIE_GADO ID_ESPECIE_GADO,"),
        QStringLiteral("       OC.CODIGO_EMPRESA CODIGO_EMPRESA,"),
        QStringLiteral("       OC.ID_LINHA_PRODUCAO ID_LINHA_PRODUCAO"),
        QStringLiteral("  FROM DRAVO_PEC.LOTE_ABATE LA"),
        QStringLiteral("  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("  LEFT JOIN DRAVO_VEN.ENTIDADE PEC ON PEC.ID_ENTIDADE = OC.ID_ENTIDADE_PECUARISTA"),
        QStringLiteral("  LEFT JOIN DRAVO_VEN.ENTIDADE ASS ON ASS.ID_ENTIDADE = OC.ID_ENTIDADE_ACESSOR"),
        QStringLiteral("  LEFT JOIN DRAVO_PEC.ESPECIE_GADO ESP ON ESP.ID_ESPECIE_GADO = LA.ID_ESPECIE_GADO"),
        QStringLiteral("  LEFT JOIN DRAVO_PEC.PARAMETROS PAR ON PAR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA"),
        QStringLiteral(" WHERE LA.DATA = :DATA_ABATE"),
        QStringLiteral("   AND OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND (:ID_LINHA_PRODUCAO = 0 OR OC.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO)"),
        QStringLiteral("   AND (NVL(PAR.FECHAMENTO_ESCALA_ABATE, 0) <> 1 OR LA.DATA_FECHAMENTO IS NOT NULL)"),
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral(" ORDER BY LA.SEQUENCIA, LA.ID_LOTE_ABATE"),
    });
    Q_PesagemCarcaca->setCachedUpdates(true);
    UpdateSQL_PesagemCarcaca = new db::UpdateSQL(NomeDataBase, this);
    // Only the four grease columns are written back, and the row is found by the id it had when
    // read. Another column edited in this dataset would not reach the table through this
    // statement.
    UpdateSQL_PesagemCarcaca->modifySQL = QStringLiteral(
        "UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = :QTDE_GRAXA_BOI, QTDE_GRAXA_VACA = :QTDE_GRAXA_VACA,"
        " ID_ESPECIE_GRAXA_MACHO = :ID_ESPECIE_GRAXA_MACHO, ID_ESPECIE_GRAXA_FEMEA = :ID_ESPECIE_GRAXA_FEMEA"
        " WHERE ID_LOTE_ABATE = :OLD_ID_LOTE_ABATE");
    Q_PesagemCarcaca->setUpdateObject(UpdateSQL_PesagemCarcaca);
    // The detail button and the close/release button depend on the current lot, so they are worked
    // out again whenever the current row moves.
    Q_PesagemCarcaca->afterScroll = [this](db::DataSet &) { Q_PesagemCarcacaAfterScroll(); };

    Q_Funcionario = new db::Query(NomeDataBase, this);
    Q_Funcionario->setObjectName(QStringLiteral("Q_Funcionario"));
    Q_Funcionario->setSql(QStringLiteral("SELECT * FROM DRAVO_RH.FUNCIONARIO WHERE USERNAME = USER"));

    Q_Parametro_Balanca = new db::Query(NomeDataBase, this);
    Q_Parametro_Balanca->setObjectName(QStringLiteral("Q_Parametro_Balanca"));
    // The station name is matched without regard to case or outer spaces, so " pesagem1 " finds
    // "PESAGEM1". The LEFT JOIN keeps the station's row even when its scale model has no entry in
    // BALANCA; ROTINA is then null.
    Q_Parametro_Balanca->setSql(QStringList{
        QStringLiteral("SELECT P.*, B.NOME_MODELO_BALANCA, B.ROTINA"),
        QStringLiteral("  FROM DRAVO_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral("  LEFT JOIN DRAVO_PCP.BALANCA B ON B.NOME_MODELO_BALANCA = P.BALANCA"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND UPPER(TRIM(P.ESTACAO)) = UPPER(TRIM(:ESTACAO))"),
    });

    Q_Parametro = new db::Query(NomeDataBase, this);
    Q_Parametro->setObjectName(QStringLiteral("Q_Parametro"));
    Q_Parametro->setSql(QStringList{
        QStringLiteral("SELECT exibir_media_pesagem_carcaca Media, tara_pesagem_carcaca, codigo_almoxarifado_padrao,"),
        QStringLiteral("       codigo_tipo_movimentacao, utiliza_end_class_final, grava_dados_porta,"),
        QStringLiteral("       imprime_romaneio_final, aguarda_estabilizacao, etq_abate_sem_rastreabilidade,"),
        QStringLiteral("       porta_impressao_etq_abate, id_layout_etq_abate, porta_impressao_romaneio_abate,"),
        QStringLiteral("       utiliza_desclassificacao_banda, valida_classif_final_banda"),
        QStringLiteral("  FROM dravo_pec.parametros"),
        QStringLiteral(" WHERE codigo_empresa = :codigo_empresa"),
    });

    Q_TestaMetodo = new db::Query(NomeDataBase, this);
    Q_TestaMetodo->setObjectName(QStringLiteral("Q_TestaMetodo"));
    // Only whether a row comes back matters: Encerrando asks for the barcodes when there is one
    // and skips that step when there is none.
    Q_TestaMetodo->setSql(
        QStringLiteral("SELECT ID_INTEGRACAO_API FROM DRAVO_MAT.INTEGRACAO_API WHERE NOME = 'ECOTRACE'"));

    Q_SolicitaCodigoBarras = new db::Query(NomeDataBase, this);
    Q_SolicitaCodigoBarras->setObjectName(QStringLiteral("Q_SolicitaCodigoBarras"));
    // Each slaughter record comes out twice, once as side 1 and once as side 2, because the two
    // halves of the union differ only in nr_lado. Ordering by columns 2 and 4 puts the sides of an
    // animal together: 7/1, 7/2, 8/1, 8/2. Both lot parameters must receive the same lot.
    Q_SolicitaCodigoBarras->setSql(QStringList{
        QStringLiteral("SELECT RA.DATA_ABATE dt_abate, RA.SEQUENCIA_ABATE nr_sequencial, LA.NUMERO_LOTE nr_lote_abate,"),
        QStringLiteral("       1 nr_lado, RA.ID_REGISTRO_ABATE id_registro_abate, RA.ID_CARCACA_PESAGEM id_carcaca_pesagem"),
        QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE RA"),
        QStringLiteral("  JOIN DRAVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"),
        QStringLiteral(" WHERE RA.ID_LOTE_ABATE = :id_lote_abate_1"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT RA.DATA_ABATE dt_abate, RA.SEQUENCIA_ABATE nr_sequencial, LA.NUMERO_LOTE nr_lote_abate,"),
        QStringLiteral("       2 nr_lado, RA.ID_REGISTRO_ABATE id_registro_abate, RA.ID_CARCACA_PESAGEM id_carcaca_pesagem"),
        QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE RA"),
        QStringLiteral("  JOIN DRAVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"),
        QStringLiteral(" WHERE RA.ID_LOTE_ABATE = :id_lote_abate_2"),
        QStringLiteral(" ORDER BY 2, 4"),
    });

    // Commits with the station's own transaction: no COMMIT inside the block.
    Q_LiberaPesagem = new db::Query(NomeDataBase, this);
    Q_LiberaPesagem->setObjectName(QStringLiteral("Q_LiberaPesagem"));
    Q_LiberaPesagem->setSql(QStringList{
        QStringLiteral("BEGIN"),
        QStringLiteral("  dravo_pec.pkg_lote_abate.liberar_pesagem(:p_id_lote_abate, :p_codigo_empresa);"),
        QStringLiteral("END;"),
    });

    DBGrid1->setDataSet(Q_PesagemCarcaca);
    // The column titled "Lote" shows NUMERO_LOTE, not the field named "Lote", which is the id used
    // for lookups and updates. The field names must match the query's aliases, accents included.
    DBGrid1->setColumns({
        {QStringLiteral("NUMERO_LOTE"), QStringLiteral("Lote"), {}},
        {QStringLiteral("Curral"), QStringLiteral("Local"), {}},
        {QStringLiteral("Ordem Compra"), QStringLiteral("O. Compra"), {}},
        {QStringLiteral("Assessor_Pecuario"), QStringLiteral("Assessor Pecuário"), {}},
        {QStringLiteral("Pecuarista"), QStringLiteral("Pecuarista"), {}},
        {QStringLiteral("Espécie"), QStringLiteral("Espécie"), {}},
        {QStringLiteral("Cabeças"), QStringLiteral("Cabeças"), {}},
        {QStringLiteral("Pesadas"), QStringLiteral("Pesadas"), {}},
        {QStringLiteral("Sequência"), QStringLiteral("Sequência"), {}},
        {QStringLiteral("OBSERVACAO_OC"), QStringLiteral("Observação O.C"), {}},
    });
    // The grid asks this hook for each cell's colours; an invalid QVariant from it means there is
    // nothing to override.
    DBGrid1->dataSetModel()->extraData = [this](int row, int column, int role) {
        return DBGrid1DrawColumnCell(row, column, role);
    };
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    // The base search handler runs first, from inside ours.
    disconnect(B_Localiza, &QToolButton::clicked, this, nullptr);
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesagemAbate::B_LocalizaClick);
    ui::connectGuarded(b_detalhe, &QToolButton::clicked, this, &TF_PesagemAbate::b_detalheClick);
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, &TF_PesagemAbate::b_detalheClick);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_PesagemAbate::SpeedButton1Click);
    // QComboBox emits activated only for a choice made by the user, so filling the combo and
    // setting its index in FormShow do not start a search.
    ui::connectGuarded(DBLookupComboBox2, &QComboBox::activated, this, &TF_PesagemAbate::DBLookupComboBox2CloseUp);
    ui::connectGuarded(AdrockDateTimeEdit1, &QDateEdit::dateChanged, this, &TF_PesagemAbate::AdrockDateTimeEdit1Change);
    ui::connectGuarded(DBGrid1, &ui::DBGrid::titleClick, this, &TF_PesagemAbate::DBGrid1TitleClick);

    FormCreate();
}

TF_PesagemAbate::~TF_PesagemAbate()
{
    FormDestroy();
}

int TF_PesagemAbate::VerificaEstacaoDIF() const
{
    // Reads the row that B_LocalizaClick opened for this station and company, so a search must
    // have run first.
    return int(Q_Parametro_Balanca->fieldByName(QStringLiteral("TERMINAL_DIF")).asInteger());
}

int TF_PesagemAbate::LinhaProducao() const
{
    // With no line selected the result is 0, which the list query takes as "all lines of the
    // company".
    return DBLookupComboBox2->currentIndex() < 0 ? 0 : DBLookupComboBox2->currentData().toInt();
}

int TF_PesagemAbate::EmpresaLinha() const
{
    // The company is taken from the query's current row and not from the combo, so whoever changes
    // the selected line must also move Q_Empresa, as DBLookupComboBox2CloseUp does. Without any
    // permitted line the result is 0.
    if (!Q_Empresa->active() || Q_Empresa->isEmpty())
        return 0;
    return int(Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
}

QDate TF_PesagemAbate::DataAbate() const
{
    return AdrockDateTimeEdit1->date();
}

// ---------------------------------------------------------------------------------------
// Life cycle

void TF_PesagemAbate::FormCreate()
{
    talvorenAPI = std::make_unique<tTalvorenApi>(&db::Database::byName(NomeDataBase));
}

void TF_PesagemAbate::showEvent(QShowEvent *e)
{
    TF_Global_Form5::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not reload everything. The flag is set before FormShow, so a FormShow
    // that aborts is not tried again on the next show.
    if (!e->spontaneous() && !m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TF_PesagemAbate::FormShow()
{
    TF_Single_Form5::FormShow();
    // Must be known before the first search, which looks up the scale parameters by this name and
    // shows it as the station.
    ComputerName = NomeTerminal();
    Q_TestaMetodo->close();
    Q_TestaMetodo->open();
    Q_Empresa->close();
    Q_Empresa->open();
    DBLookupComboBox2->clear();
    for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
        DBLookupComboBox2->addItem(Q_Empresa->fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                   Q_Empresa->fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).value());
    // The loop leaves the query past its last row. Going back to the first one matches index 0
    // selected next, so EmpresaLinha answers for the line the combo shows.
    Q_Empresa->first();
    DBLookupComboBox2->setCurrentIndex(DBLookupComboBox2->count() > 0 ? 0 : -1);
    // The date edit's change handler loads the list.
    if (AdrockDateTimeEdit1->date() == QDate::currentDate())
        B_Localiza->click();
    else
        AdrockDateTimeEdit1->setDate(QDate::currentDate());

    Q_Parametro->close();
    Q_Parametro->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(EmpresaLinha());
    Q_Parametro->open();
    // The two settings exclude each other: declassifying by band while the whole-animal guarantee
    // is off would stop here, whereas 1 with 1, or 0 with either value, goes on. The test uses the
    // company of the line selected at the start.
    if (Q_Parametro->fieldByName(QStringLiteral("utiliza_desclassificacao_banda")).asInteger() == 1 &&
        Q_Parametro->fieldByName(QStringLiteral("valida_classif_final_banda")).asInteger() == 0) {
        ui::Dialogs::messageDlg(
            QStringLiteral("Operação não permitida! O sistema está configurado para utilizar Desclassificação de "
                           "Animais por Banda e o Parâmetro \"Garantir a Classificação do Animal como um Todo\" "
                           "está desativado!"),
            ui::DialogType::Information, ui::Button::OK);
        // FormShow still runs inside the show event, so the close is queued and happens once
        // control is back in the event loop. The abort then leaves FormShow without a further
        // message.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        ui::Abort();
    }
}

void TF_PesagemAbate::closeEvent(QCloseEvent *e)
{
    FormClose();
    TCF_PesagemAbate::closeEvent(e);
}

void TF_PesagemAbate::FormClose()
{
    // Encerrando checks whether this query is active and reopens it if needed, so closing it here
    // does not bar a later close of a lot.
    Q_TestaMetodo->close();
}

void TF_PesagemAbate::FormDestroy()
{
    talvorenAPI.reset();
}

// ---------------------------------------------------------------------------------------
// List

void TF_PesagemAbate::DBLookupComboBox2CloseUp()
{
    // Moves the company row to the chosen line before the search, since B_LocalizaClick takes the
    // company from that row. In the other order the list would be filtered by the new line and the
    // previous line's company, and could come back empty.
    if (Q_Empresa->active())
        Q_Empresa->locate(QStringLiteral("ID_LINHA_PRODUCAO"), {DBLookupComboBox2->currentData()});
    B_Localiza->click();
}

void TF_PesagemAbate::AdrockDateTimeEdit1Change()
{
    B_Localiza->click();
}

void TF_PesagemAbate::DBGrid1TitleClick(int column)
{
    CliqueTitulo(DBGrid1, column);
}

void TF_PesagemAbate::B_LocalizaClick()
{
    TCF_PesagemAbate::B_LocalizaClick();
    // Remembers the current lot by id so a reload does not move the operator to another one. It
    // stays null when the list was closed or empty, and the locate below is then skipped.
    QVariant loteAtual;
    if (Q_PesagemCarcaca->active() && !Q_PesagemCarcaca->isEmpty())
        loteAtual = Q_PesagemCarcaca->fieldByName(QStringLiteral("Lote")).value();
    Q_PesagemCarcaca->close();
    Q_PesagemCarcaca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(EmpresaLinha());
    Q_PesagemCarcaca->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    Q_PesagemCarcaca->paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsInteger(LinhaProducao());
    Q_PesagemCarcaca->open();
    if (!loteAtual.isNull())
        Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {loteAtual});

    b_detalhe->setEnabled(RegraDetalhe());

    Q_Funcionario->close();
    Q_Funcionario->open();
    // The caption is also the button's mode: SpeedButton1Click compares the text to decide between
    // closing and releasing, so the texts must come from these two constants. A closed lot offers
    // the release, enabled only while ACERTO_ENCERRADO is 0. An empty list falls to the closing
    // caption, and the click handler deals with the missing lot.
    if (!Q_PesagemCarcaca->isEmpty() && !Q_PesagemCarcaca->fieldByName(QStringLiteral("DATA_ENCERRAMENTO")).isNull()) {
        SpeedButton1->setText(QString::fromUtf8(CaptionLiberar));
        SpeedButton1->setEnabled(Q_PesagemCarcaca->fieldByName(QStringLiteral("ACERTO_ENCERRADO")).asInteger() == 0);
    } else {
        SpeedButton1->setText(QString::fromUtf8(CaptionEncerrar));
        SpeedButton1->setEnabled(true);
    }

    // Cleared before the query is reopened, so an exception in between leaves the station marked
    // as not set up instead of keeping the answer of an earlier search.
    parametrizado = false;
    lblNomeEstacao->setText(ComputerName);
    Q_Parametro_Balanca->close();
    Q_Parametro_Balanca->paramByName(QStringLiteral("ESTACAO")).setAsString(ComputerName);
    Q_Parametro_Balanca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(EmpresaLinha());
    Q_Parametro_Balanca->open();
    parametrizado = !Q_Parametro_Balanca->isEmpty();

    // The loop reads by row number and does not call next(), so the lot located above stays
    // current.
    QStringList lotes;
    for (int r = 0; r < Q_PesagemCarcaca->recordCount(); ++r)
        lotes << Q_PesagemCarcaca->rowValue(r, Q_PesagemCarcaca->fieldByName(QStringLiteral("NUMERO_LOTE")).index())
                     .toString();
    qCInfo(lcPesagem).noquote() << "lotes da linha" << LinhaProducao() << "em" << DataAbate().toString(Qt::ISODate)
                                << ":" << lotes.join(QLatin1Char(','));
}

bool TF_PesagemAbate::RegraDetalhe() const
{
    // Decides whether the current lot may be opened for weighing. The tests go from the cheapest
    // to the configured one: no lot or a closed lot refuses at once, and only then is
    // UTILIZA_RASTREABILIDADE read. A missing setting also refuses.
    if (!Q_PesagemCarcaca->active() || Q_PesagemCarcaca->isEmpty())
        return false;
    if (!Q_PesagemCarcaca->fieldByName(QStringLiteral("DATA_ENCERRAMENTO")).isNull())
        return false;
    const QVariant c = ValorConfiguracao(QStringLiteral("UTILIZA_RASTREABILIDADE"), NomeDataBase);
    if (c.isNull())
        return false;
    const double rastreabilidade = db::Field::variantToFloat(c);
    if (rastreabilidade == 0)
        return true;
    // With tracing on, a tracked lot needs at least one record read for its slaughter date:
    // RASTREADO 1 with 0 reads is refused, and with 1 read it opens. A lot with RASTREADO 0 opens
    // regardless. A setting other than 0 or 1 falls through to the refusal.
    if (rastreabilidade == 1)
        return Q_PesagemCarcaca->fieldByName(QStringLiteral("LIDOS_RASTREABILIDADE")).asInteger() > 0 ||
               Q_PesagemCarcaca->fieldByName(QStringLiteral("RASTREADO")).asInteger() == 0;
    return false;
}

void TF_PesagemAbate::AplicaRegraBotoes()
{
    // Runs on each scroll and judges the lot by RegraDetalhe, so the caption here follows whether
    // the lot can be opened.
    const bool detalhe = RegraDetalhe();
    b_detalhe->setEnabled(detalhe);
    if (detalhe) {
        SpeedButton1->setText(QString::fromUtf8(CaptionEncerrar));
        SpeedButton1->setEnabled(true);
    } else {
        SpeedButton1->setText(QString::fromUtf8(CaptionLiberar));
        // The emptiness test comes first so that no field is read from a list without rows; the
        // button is then disabled.
        SpeedButton1->setEnabled(!Q_PesagemCarcaca->isEmpty() &&
                                 Q_PesagemCarcaca->fieldByName(QStringLiteral("ACERTO_ENCERRADO")).asInteger() == 0);
    }
}

void TF_PesagemAbate::Q_PesagemCarcacaAfterScroll()
{
    AplicaRegraBotoes();
}

QVariant TF_PesagemAbate::DBGrid1DrawColumnCell(int row, int column, int role) const
{
    // Only the "Sequência" column gets a background of its own; the other columns keep the grid's.
    if (role == Qt::BackgroundRole) {
        if (DBGrid1->fieldName(column) == QStringLiteral("Sequência"))
            return QColor(255, 255, 225);
        return {};
    }
    if (role != Qt::ForegroundRole)
        return {};
    // Reads from the row being painted and not from the current one. Painting must not move the
    // dataset, as a scroll would change the buttons.
    auto valor = [&](const char *campo) {
        return db::Field::variantToFloat(
            Q_PesagemCarcaca->rowValue(row, Q_PesagemCarcaca->fieldByName(QString::fromUtf8(campo)).index()));
    };
    // A closed lot is settled before its counts are looked at, so it keeps its colour even when
    // fewer head were weighed than planned.
    if (!Q_PesagemCarcaca->rowValue(row, Q_PesagemCarcaca->fieldByName(QStringLiteral("DATA_ENCERRAMENTO")).index())
             .isNull())
        return CorEncerrado;
    const double pesadas = valor("Pesadas");
    // Head sent to grease count as done although they are never weighed here: 37 weighed plus 2
    // and 1 to grease make 40, and with 40 head the lot is shown as slaughtered. With 36 weighed
    // the sum is 39 and the lot is only started. A lot with 0 head already satisfies 0 >= 0.
    const double feitas = pesadas + valor("QTDE_GRAXA_BOI") + valor("QTDE_GRAXA_VACA");
    const double cabecas = valor("Cabeças");
    if (feitas >= cabecas)
        return CorAbatido;
    // Only weighed carcasses mark a lot as started. With 0 weighed and 2 to grease out of 40, the
    // row keeps the default colour.
    if (pesadas > 0)
        return CorIniciado;
    return {};
}

// ---------------------------------------------------------------------------------------
// Opening a lot

void TF_PesagemAbate::b_detalheClick()
{
    // A double click on the grid arrives here too and does not look at the button by itself, so
    // the rule held in its enabled state is checked again.
    if (!b_detalhe->isEnabled())
        return;
    // The weighing form belongs to the application; it is released when its modal loop ends,
    // also after a refused check.
    std::unique_ptr<TF_PesagemAbateDetalhe> detalhe(new TF_PesagemAbateDetalhe(this));
    F_PesagemAbateDetalhe = detalhe.get();
    // The global pointer is cleared before the form is destroyed, so it never points at a dead
    // form. The list is reloaded last, as the weighing changes the counts and colours. Both the
    // normal end and the catch below use this.
    auto libera = [&] {
        F_PesagemAbateDetalhe = nullptr;
        detalhe.reset();
        B_Localiza->click();
    };
    try {
        detalhe->setWindowState(Qt::WindowMaximized);
        // Where no window manager maximises it (a bare X server), the screen's area is its size.
        if (QScreen *tela = detalhe->screen())
            detalhe->setGeometry(tela->availableGeometry());
        // These values must be set before exec(), which does not return until the form is closed.
        detalhe->VerificaTerminalDIF = VerificaEstacaoDIF() == 1;
        detalhe->DataAbateEcoTrace = DataAbate();
        // Read again because the line, and with it the company, may have changed since FormShow
        // opened this query.
        Q_Parametro->close();
        Q_Parametro->paramByName(QStringLiteral("codigo_empresa")).setAsInteger(EmpresaLinha());
        Q_Parametro->open();
        // The error is reported first and the abort then unwinds to the catch below, which frees
        // the form that was already created.
        if (Q_Empresa->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).isNull()) {
            ui::handleException(db::DbError(QStringLiteral(
                "É necessário informar o Almoxarifado de Produção no Cadastro de Linha de Produção! ")));
            ui::Abort();
        }
        // The addressing is looked up only when the setting is 0; with another value the && stops
        // before ExisteEnderecamento is called. The check needs the warehouse code, which the test
        // above has shown to be filled.
        if (Q_Parametro->fieldByName(QStringLiteral("UTILIZA_END_CLASS_FINAL")).asInteger() == 0 &&
            !detalhe->ExisteEnderecamento(Q_Empresa->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).value(),
                                          DataAbate())) {
            ui::Dialogs::messageDlg(QStringLiteral("É necessário cadastrar o Endereçamento para o Almoxarifado ") +
                                        Q_Empresa->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).asString() +
                                        QStringLiteral(" e informar a Capacidade para cada Câmara pertencente ao Endereço!"),
                                    ui::DialogType::Warning, ui::Button::OK);
            ui::Abort();
        }
        detalhe->exec();
    } catch (...) {
        // The form is released before the exception goes on, and the bare throw keeps its type, so
        // an abort remains an abort for the guarded click.
        libera();
        throw;
    }
    libera();
}

// ---------------------------------------------------------------------------------------
// Closing and releasing

void TF_PesagemAbate::SpeedButton1Click()
{
    // Taken once for the whole handler. The lot id is 0 when there is no lot, which lets the audit
    // text be built in that case too.
    const bool vazio = !Q_PesagemCarcaca->active() || Q_PesagemCarcaca->isEmpty();
    const double idLote = vazio ? 0 : Q_PesagemCarcaca->fieldByName(QStringLiteral("Lote")).asFloat();
    Log_Dravo = QStringLiteral("(") + SpeedButton1->text() + QStringLiteral(") - ") + QStringLiteral("Lote: ") +
                rtl::FloatToStr(idLote) + QStringLiteral(" - Usuário: ") + UsuarioBanco(NomeDataBase) +
                QStringLiteral(" - Data: ") + rtl::DateTimeToStr(DataHoraServidor(NomeDataBase));
    // Written before any question or check, so the audit log also holds attempts that the operator
    // cancels or that are refused further down.
    GravaLogAuditoria(Log_Dravo, QStringLiteral("update"), QStringLiteral("F_PesagemCarcaca"));

    if (SpeedButton1->text() == QString::fromUtf8(CaptionEncerrar)) {
        if (ui::Dialogs::messageDlg(QStringLiteral("Deseja Encerrar o Lote?"), ui::DialogType::Confirmation,
                                    ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
            return;
        if (vazio) {
            ui::Dialogs::messageDlg(QStringLiteral("Verifique se a Grid Existe Dados, e Encerre o Lote Novamente"),
                                    ui::DialogType::Warning, ui::Button::OK);
            return;
        }
        // A half carcass left in the lot can no longer take its band 2 once the lot is closed.
        const QStringList meias = MeiasCarcacas(idLote);
        // The operator accepts exactly this list of half carcasses. It is handed to Encerra, which
        // reads the lot again and stops if a carcass not shown here has appeared meanwhile.
        if (!meias.isEmpty() &&
            ui::Dialogs::messageDlg(QStringLiteral("Atenção! O lote tem carcaças com só a primeira banda pesada:\r") +
                                        meias.join(u'\r') +
                                        QStringLiteral("\rDepois do encerramento a segunda banda delas não poderá mais ser "
                                                       "pesada. Deseja encerrar o lote assim mesmo?"),
                                    ui::DialogType::Warning, ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
            return;
        // The last question before anything is changed: a false answer leaves the lot as it is.
        if (!ConfirmaImpressaoPendenteLote(idLote))
            return;
        Encerra(idLote, meias);
        B_Localiza->click();
        return;
    }

    if (vazio)
        return;
    // Uses the employee row of the database user, reopened by each search. A user without such a
    // row is refused just like one whose permission is not 1.
    if (Q_Funcionario->isEmpty() ||
        Q_Funcionario->fieldByName(QStringLiteral("PERMITE_LIBERAR_PES_CARCACA")).asInteger() != 1) {
        ui::Dialogs::messageDlg(QStringLiteral("Usuário não tem permissão para liberação de pesagem!"),
                                ui::DialogType::Information, ui::Button::OK);
        return;
    }
    {
        // The list does not carry this date, so it is read directly from the lot at the moment of
        // the click. A lot already released for invoicing must not be reopened.
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT data_liberacao_fat FROM dravo_pec.lote_abate WHERE id_lote_abate = :id_lote_abate"));
        q.paramByName(QStringLiteral("id_lote_abate")).setAsFloat(idLote);
        q.open();
        if (!q.isEmpty() && !q.fieldByName(QStringLiteral("data_liberacao_fat")).isNull()) {
            ui::Dialogs::message(ui::DialogType::Warning, QStringLiteral("Atenção"),
                                 QStringLiteral("Atenção!\rEste Lote já foi liberado para o Faturamento, portanto não "
                                                "pode ser alterado.\rPara alterá-lo, é preciso Desfazer a Liberação "
                                                "da Ordem de Compra para o Faturamento."));
            return;
        }
    }
    if (ui::Dialogs::messageDlg(QStringLiteral("Deseja liberar essa pesagem?"), ui::DialogType::Confirmation,
                                ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return;
    // This call only checks: it aborts for a lot that came from the integration and otherwise
    // returns without a change. It has to stand before Libera, which calls the outside service.
    ReabrirLote(idLote);
    Libera(idLote);
    B_Localiza->click();
}

void TF_PesagemAbate::Transacao(const std::function<void()> &trabalho, bool desfazer)
{
    // Runs the work in one transaction. With desfazer true it is a trial: the statements are
    // really executed, so their errors and results show, and then all are rolled back. With false
    // the work is committed.
    db::Database &base = db::Database::byName(Q_PesagemCarcaca->databaseName());
    base.startTransaction();
    try {
        trabalho();
    } catch (...) {
        // The work may have ended the transaction before it failed, so the rollback is made only
        // if one is still open. The original exception goes on to the caller either way.
        if (base.inTransaction())
            base.rollback();
        throw;
    }
    // Work that already ended the transaction itself leaves nothing to commit or undo.
    if (!base.inTransaction())
        return;
    if (desfazer)
        base.rollback();
    else
        base.commit();
}

void TF_PesagemAbate::Integrando(const QString &falha, const std::function<void(const QDate &)> &trabalho)
{
    // Common frame for closing and releasing: it requires a connection without an open
    // transaction, hands the work the lot's slaughter date and puts the caller's text in front of
    // an error. With the prefix "O lote 12 não foi encerrado: " the operator sees both which lot
    // failed and why.
    db::Database &base = db::Database::byName(Q_PesagemCarcaca->databaseName());
    // Undoing a trial run would undo someone else's open work with it.
    if (base.inTransaction())
        throw db::DbError(falha + QStringLiteral("há uma transação aberta nesta conexão."));
    // Read from the list's current row before the work starts, so the row must still be the lot
    // being closed or released.
    const QDate data = Q_PesagemCarcaca->fieldByName(QStringLiteral("DATA_ABATE")).asDateTime().date();
    // The barcodes pass from the request to the final transaction through this member. It is
    // emptied before the work, after a failure and after success, so codes received for one lot
    // cannot be stored with the next.
    m_codigosBarras.clear();
    try {
        trabalho(data);
    } catch (const std::exception &e) {
        // The integration log keeps its rows: the database writes them outside this work.
        m_codigosBarras.clear();
        // An abort means that the operator was already told or chose to stop, so it passes
        // unchanged; wrapping it in a DbError would make it appear as an error.
        if (ehAbortoSilencioso(e))
            throw;
        throw db::DbError(falha + QString::fromUtf8(e.what()));
    }
    m_codigosBarras.clear();
}

// The outside services are called while no write transaction is open, so the other station
// keeps writing meanwhile; the lot's own changes are applied afterwards in one short
// transaction. A refusal leaves the lot as it was; a failed commit after Talvoren accepted is
// safe to repeat, as its call carries the lot's full data.
QStringList TF_PesagemAbate::MeiasCarcacas(double idLote)
{
    // A half carcass has a first weight above 0 and a second that is null or 0: 120.5 with null is
    // listed, 120.5 with 118 is not. Species with PESAGEM 'U' are left out, as a missing second
    // weight is normal for them. An unknown species or an empty PESAGEM counts as 'B' and stays
    // in.
    db::Query q(Q_PesagemCarcaca->databaseName());
    q.setSql(QStringLiteral(R"(SELECT C.CARCACA1, C.NOME_TERMINAL
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(C.PESO1, 0) > 0
   AND NVL(C.PESO2, 0) = 0
   AND NVL(E.PESAGEM, 'B') <> 'U'
 ORDER BY C.CARCACA1)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    QStringList meias;
    // These texts are shown to the operator and also compared by Encerra to find new half
    // carcasses. They must therefore come out the same for the same carcass on each reading and
    // differ between carcasses.
    for (q.first(); !q.eof(); q.next())
        meias << QStringLiteral("Carcaça %1 (estação %2)").arg(q.field(0).asString(), q.field(1).asString());
    return meias;
}

void TF_PesagemAbate::Encerra(double idLote, const QStringList &meias)
{
    // Works in three steps: a short transaction stores the mark that stops new weights, Encerrando
    // makes the calls and the close, and the mark is taken away. The mark has to be committed
    // before the calls, since other stations cannot see it until then.
    const QString banco = Q_PesagemCarcaca->databaseName();
    // The lot stops taking weights at the operator's confirmation, before the calls: a carcass
    // another station stored meanwhile would be missing from what the close sends. The mark is
    // stored, so every station's band save sees it; the close takes it away, done or failed.
    auto marca = [&](bool encerrando) {
        // Opens no transaction of its own, so each caller decides where the change belongs: alone
        // when the mark is set or cleaned up, or together with the close itself.
        db::Query q(banco);
        q.setSql(encerrando ? QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET DATA_INICIO_ENCERRAMENTO = SYSDATE "
                                             " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE")
                            : QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET DATA_INICIO_ENCERRAMENTO = NULL "
                                             " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
        q.execSQL();
    };
    Transacao([&] {
        // The mark and the new reading share one transaction. If the check below throws, the
        // rollback takes the mark away with it and the lot goes on accepting weights.
        marca(true);
        // A band 1 stored since the operator was asked: asked again with it.
        const QStringList agora = MeiasCarcacas(idLote);
        // Only additions stop the close. If carcass 12 was accepted and the lot now has 12 and 15,
        // 15 is new and the close is refused. If 12 has received its second band meanwhile, the
        // list is empty and the close goes on.
        if (std::any_of(agora.cbegin(), agora.cend(), [&](const QString &m) { return !meias.contains(m); }))
            throw db::DbError(QStringLiteral("O lote %1 não foi encerrado: outra estação pesou a primeira banda de uma "
                                             "carcaça enquanto o encerramento era confirmado. Encerre o lote de novo.")
                                  .arg(rtl::FloatToStr(idLote)));
    }, false);
    try {
        // Removing the mark is passed in as a function so that it is committed in the same
        // transaction as the close: no station can see the lot unmarked but still open.
        Encerrando(idLote, [&] { marca(false); });
    } catch (...) {
        // On failure the mark was committed earlier and survives the rollback, so it needs a
        // transaction of its own to go away. The guard keeps an error in this cleanup from
        // replacing the one that made the close fail, which is rethrown next.
        ui::guard([&] { Transacao([&] { marca(false); }, false); });
        throw;
    }
}

void TF_PesagemAbate::Encerrando(double idLote, const std::function<void()> &desmarca)
{
    const QString banco = Q_PesagemCarcaca->databaseName();
    // The same block runs twice, once in the trial and once for good, so what the service was told
    // and what is stored come from the same procedure and parameters.
    auto encerra = [&] {
        db::Query q(banco);
        q.setSql(QStringList{
            QStringLiteral("BEGIN"),
            QStringLiteral("  dravo_pec.pkg_lote_abate.encerrar_pesagem(:p_id_lote_abate, :p_codigo_empresa);"),
            QStringLiteral("END;"),
        });
        q.paramByName(QStringLiteral("p_id_lote_abate")).setAsFloat(idLote);
        q.paramByName(QStringLiteral("p_codigo_empresa")).setAsInteger(EmpresaLinha());
        q.execSQL();
    };
    Integrando(QStringLiteral("O lote %1 não foi encerrado: ").arg(rtl::FloatToStr(idLote)), [&](const QDate &data) {
        // The query may have been closed with the form, and its emptiness cannot be tested while
        // it is inactive.
        if (!Q_TestaMetodo->active())
            Q_TestaMetodo->open();
        // The barcodes are requested first, outside any transaction, and only kept in memory. If
        // the request fails, neither the trial nor the call to Talvoren takes place.
        if (!Q_TestaMetodo->isEmpty())
            SolicitarCodigoBarrasEcoTrace();
        // Talvoren receives the lot as it is once closed: a trial close builds the body and is
        // undone before the call.
        Transacao([&] {
            encerra();
            // Must follow encerra() inside the trial: the body is built from the lot as closed,
            // which only this connection can see before the rollback. What is prepared stays in
            // talvorenAPI after the rollback, ready to be sent.
            talvorenAPI->prepararPesagensAbate(idLote, data, tOperacao::tInsere);
        }, true);
        // Placed between the two transactions, so a slow answer holds no locks. An exception here
        // skips the final transaction, and the lot stays open.
        talvorenAPI->enviarPreparado();
        // The close, the removal of the mark and the received barcodes are committed together; if
        // one of them fails, none is kept.
        Transacao([&] {
            encerra();
            desmarca();
            TFMXEcoTrace::GravarCodigosBarras(banco, m_codigosBarras);
        }, false);
    });
}

void TF_PesagemAbate::Libera(double idLote)
{
    // Follows the order of the close, without the mark or the barcodes: trial release, call, real
    // release. The lot stays closed in the database until the last transaction commits, which is
    // what the failure text tells the operator.
    Integrando(QStringLiteral("A pesagem do lote %1 não foi liberada; o lote continua encerrado: ")
                   .arg(rtl::FloatToStr(idLote)),
               [&](const QDate &data) {
                   // Used by both the trial and the real release. It sets both parameters each
                   // time, because the query object is shared and lives as long as the form.
                   auto libera = [&] {
                       Q_LiberaPesagem->paramByName(QStringLiteral("p_id_lote_abate")).setAsFloat(idLote);
                       Q_LiberaPesagem->paramByName(QStringLiteral("p_codigo_empresa")).setAsInteger(EmpresaLinha());
                       Q_LiberaPesagem->execSQL();
                   };
                   // A release the database would refuse is found before Talvoren is told.
                   Transacao([&] {
                       libera();
                       // Prepares the removal of the lot's weighings from Talvoren, after the
                       // trial release, so a lot the database refuses to release never gets this
                       // far.
                       talvorenAPI->prepararPesagensAbate(idLote, data, tOperacao::tDelete);
                   }, true);
                   // Sent with no transaction open. If it throws, the real release below is not
                   // reached.
                   talvorenAPI->enviarPreparado();
                   Transacao(libera, false);
               });
}

void TF_PesagemAbate::ReabrirLote(double idLote)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT ID_LOTE_ABATE_INTEGRA FROM DRAVO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    // A lot without an integration id, or one no longer found, may be reopened. With an id the
    // message is shown and the abort ends the click before Libera is reached.
    if (q.isEmpty() || q.fieldByName(QStringLiteral("ID_LOTE_ABATE_INTEGRA")).isNull())
        return;
    ui::handleException(db::DbError(
        QStringLiteral("Atenção! Não é possível reabrir o Lote pois o mesmo foi originado da API de Integração.")));
    ui::Abort();
}

void TF_PesagemAbate::SolicitarCodigoBarrasEcoTrace()
{
    // Asks Ecotrace for the barcodes of both sides of the lot's animals and leaves them in
    // m_codigosBarras. The address and port come from the credentials stored for the line's
    // company.
    const QString banco = Q_PesagemCarcaca->databaseName();
    TFMXAutenticacao credenciais(banco, EmpresaLinha(), QStringLiteral("ECOTRACE"), 0);
    TFMXEcoTrace cliente(credenciais.HOST(), QString::number(rtl::StrToInt(credenciais.PORTA())));
    cliente.setDataBaseNameLog(banco);
    cliente.setCodigoEmpresaAutenticacao(EmpresaLinha());
    // Makes the client keep the codes instead of storing them as they arrive. GravarCodigosBarras
    // writes them later in the closing transaction, so a close that fails leaves no barcodes
    // behind.
    cliente.setAdiaGravacaoCodigoBarras(true);
    // The lot is taken from the list's current row and not from a parameter, so the list must not
    // be reloaded or scrolled between the operator's confirmation and this point.
    const QVariant lote = Q_PesagemCarcaca->fieldByName(QStringLiteral("Lote")).value();
    Q_SolicitaCodigoBarras->close();
    // Each half of the union has its own parameter; with different values the two sides would
    // belong to different lots.
    Q_SolicitaCodigoBarras->paramByName(QStringLiteral("id_lote_abate_1")).setValue(lote);
    Q_SolicitaCodigoBarras->paramByName(QStringLiteral("id_lote_abate_2")).setValue(lote);
    Q_SolicitaCodigoBarras->open();
    cliente.SolicitaCodigoBarrasEcotraceMETODO(Q_SolicitaCodigoBarras);
    // Stored by the close, with the lot's own changes.
    m_codigosBarras = cliente.CodigosBarrasRecebidos();
}
