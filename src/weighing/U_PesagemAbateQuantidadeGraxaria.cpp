/*
 * Records the rendering-plant side of a slaughter lot: an editor for head count and species by
 * sex, and a dialog that turns a badge into a rendering-plant carcass. The editor reads a fresh
 * copy of the lot row, copies each change of its controls into that row, and saves through an
 * update that refuses to overwrite another station's entry. Its methods share MainTable, which
 * Editar points at its local query and sets back to null on leaving. The dialog sets up the badge
 * reader when shown, takes a badge from the port or the keyboard, and keeps the slaughter record
 * found in Q_Registro. Saving looks the badge up again, checks its lot and hands the record to the
 * weighing form.
 */
#include "U_PesagemAbateQuantidadeGraxaria.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"
#include "U_PesagemAbateDetalhe.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/Rotinas.h"
#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// Head-count editor

namespace {

// The order is part of the update below: index i fills parameters N<i> and O<i>, and the first two
// entries are the head counts, which applyRow treats apart. A field moved here must move in the
// SQL and in the i < 2 test too.
const char *const kCamposGraxaria[] = {"QTDE_GRAXA_BOI", "QTDE_GRAXA_VACA", "ID_ESPECIE_GRAXA_MACHO",
                                       "ID_ESPECIE_GRAXA_FEMEA"};

// The lot's rendering-plant row as it is in the database when the editor opens. Its save
// writes only the fields the operator changed, and each only while the database still holds
// the value read: another station's entry meanwhile is kept and the save refused.
class LoteGraxaria : public db::Query {
public:
    // The parent owns the query only if it outlives it; Editar keeps the object on its stack, so
    // it is destroyed there first.
    LoteGraxaria(QObject *parent) : db::Query(NomeDataBase, parent)
    {
        // The key is aliased "Lote", the name the lot list also uses, so the code can read either
        // row by the same field name. A null head count is read as 0, which is why the update
        // compares it through NVL as well.
        setSql(QStringLiteral(R"(SELECT L.ID_LOTE_ABATE "Lote", NVL(L.QTDE_GRAXA_BOI, 0) QTDE_GRAXA_BOI,
       NVL(L.QTDE_GRAXA_VACA, 0) QTDE_GRAXA_VACA, L.ID_ESPECIE_GRAXA_MACHO, L.ID_ESPECIE_GRAXA_FEMEA
  FROM DRAVO_PEC.LOTE_ABATE L
 WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    }

protected:
    // Builds the update by hand from the row as edited (values) and as first read (original), both
    // indexed by field position. Inserts and deletes are ignored: this editor changes an existing
    // lot and nothing else.
    void applyRow(db::UpdateKind kind, const QVector<QVariant> &values, const QVector<QVariant> &original) override
    {
        if (kind != db::UpdateKind::Modify)
            return;
        db::Query q(NomeDataBase);
        // N is the new value and O the value read. DECODE counts two nulls as equal, which a plain
        // = does not, so an empty species compares correctly. Example with 3 read: if the operator
        // types 5 and the column still holds 3, 5 is written; if it now holds 4, no row matches.
        // If the operator left 3 alone and the column now holds 4, the field passes the WHERE and
        // is set to itself, so the 4 stays. One refused field refuses the whole row.
        q.setSql(QStringLiteral(R"(UPDATE DRAVO_PEC.LOTE_ABATE
   SET QTDE_GRAXA_BOI = DECODE(:N0, :O0, QTDE_GRAXA_BOI, :N0),
       QTDE_GRAXA_VACA = DECODE(:N1, :O1, QTDE_GRAXA_VACA, :N1),
       ID_ESPECIE_GRAXA_MACHO = DECODE(:N2, :O2, ID_ESPECIE_GRAXA_MACHO, :N2),
       ID_ESPECIE_GRAXA_FEMEA = DECODE(:N3, :O3, ID_ESPECIE_GRAXA_FEMEA, :N3)
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND (DECODE(:N0, :O0, 1, 0) = 1 OR NVL(QTDE_GRAXA_BOI, 0) = :O0)
   AND (DECODE(:N1, :O1, 1, 0) = 1 OR NVL(QTDE_GRAXA_VACA, 0) = :O1)
   AND (DECODE(:N2, :O2, 1, 0) = 1 OR DECODE(ID_ESPECIE_GRAXA_MACHO, :O2, 1, 0) = 1)
   AND (DECODE(:N3, :O3, 1, 0) = 1 OR DECODE(ID_ESPECIE_GRAXA_FEMEA, :O3, 1, 0) = 1))"));
        const int lote = fieldByName(QStringLiteral("Lote")).index();
        // The key comes from the original values, so the update hits the row that was read.
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(original.value(lote));
        for (int i = 0; i < 4; ++i) {
            const int c = fieldByName(QString::fromLatin1(kCamposGraxaria[i])).index();
            // GravarCampos puts text in the row while the query read database values. Both sides
            // become doubles here, so a typed "5" equals a stored 5 and counts as unchanged. Blank
            // becomes null.
            auto numero = [](const QVariant &v) {
                return v.isNull() || v.toString().trimmed().isEmpty() ? QVariant() : QVariant(v.toString().trimmed().toDouble());
            };
            QVariant novo = numero(values.value(c)), lido = numero(original.value(c));
            // The head counts read as 0 when empty.
            if (i < 2) {
                // Clearing a head count that was read as 0 gives 0 on both sides, so it is no
                // change, and a null column stays null because it is set to itself. Clearing one
                // read as 3 writes 0.
                novo = novo.isNull() ? QVariant(0.0) : novo;
                lido = lido.isNull() ? QVariant(0.0) : lido;
            }
            q.paramByName(QStringLiteral("N%1").arg(i)).setValue(novo);
            q.paramByName(QStringLiteral("O%1").arg(i)).setValue(lido);
        }
        q.execSQL();
        // No row matched means that a changed field no longer holds the value read, or that the
        // lot is gone. The exception stops the save from passing as done.
        if (q.rowsAffected() != 1)
            throw db::DbError(QStringLiteral("Atenção! A graxaria deste lote foi alterada por outra estação enquanto esta "
                                             "tela estava aberta. Nada foi gravado: saia e abra a tela de novo para ver os "
                                             "valores atuais."));
    }
};

} // namespace

TF_PesagemAbateQuantidadeGraxaria::TF_PesagemAbateQuantidadeGraxaria(QWidget *parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_PesagemAbateQuantidadeGraxaria"));
    setWindowTitle(QStringLiteral("Quantidade Graxaria"));
    B_Novo->setVisible(false);
    auto *form = new QFormLayout(Client);
    // Builds one species row and hands its widgets back through the reference parameters, so the
    // same code fills the members for male and female.
    auto linhaEspecie = [&](const char *nome, QLineEdit *&edit, QToolButton *&botao, QLabel *&desc) {
        auto *linha = new QHBoxLayout;
        edit = new QLineEdit(Client);
        edit->setObjectName(QLatin1String(nome));
        botao = new QToolButton(Client);
        botao->setText(QStringLiteral("..."));
        desc = new QLabel(Client);
        linha->addWidget(edit);
        linha->addWidget(botao);
        linha->addWidget(desc, 1);
        return linha;
    };
    edtQuantidadeMacho = new QLineEdit(Client);
    edtQuantidadeMacho->setObjectName(QStringLiteral("edtQuantidadeMacho"));
    edtQuantidadeFemea = new QLineEdit(Client);
    edtQuantidadeFemea->setObjectName(QStringLiteral("edtQuantidadeFemea"));
    form->addRow(QStringLiteral("Quantidade Macho"), edtQuantidadeMacho);
    form->addRow(QStringLiteral("Quantidade Fêmea"), edtQuantidadeFemea);
    form->addRow(QStringLiteral("Espécie Macho"),
                 linhaEspecie("edtEspecieMacho", edtEspecieMacho, btnEspecieMacho, lblDescEspecieMacho));
    form->addRow(QStringLiteral("Espécie Fêmea"),
                 linhaEspecie("edtEspecieFemea", edtEspecieFemea, btnEspecieFemea, lblDescEspecieFemea));

    // textEdited fires on the user's typing but not on setText. CarregarCampos can therefore fill
    // the controls without putting the row in edit, while code that sets a text and wants it kept
    // must call GravarCampos itself.
    for (QLineEdit *e : {edtQuantidadeMacho, edtQuantidadeFemea, edtEspecieMacho, edtEspecieFemea})
        connect(e, &QLineEdit::textEdited, this, [this] { ui::guard([this] { GravarCampos(); }); });
    ui::connectGuarded(btnEspecieMacho, &QToolButton::clicked, this, &TF_PesagemAbateQuantidadeGraxaria::btnEspecieMachoClick);
    ui::connectGuarded(btnEspecieFemea, &QToolButton::clicked, this, &TF_PesagemAbateQuantidadeGraxaria::btnEspecieFemeaClick);
    // The description is looked up when the focus leaves the field, not at each keystroke, which
    // would query the database for half-typed codes.
    Foco->setExit(edtEspecieMacho, [this](QWidget *) { edtEspecieMachoExit(); });
    Foco->setExit(edtEspecieFemea, [this](QWidget *) { edtEspecieFemeaExit(); });
    OnCommit = [](bool) {};
}

// Edits the lot on which the list stands, working on a separate query so that the values compared
// at save are those of this moment and not those of an older list. Throws when the lot no longer
// exists. The id is copied first because the list is refreshed at the end.
void TF_PesagemAbateQuantidadeGraxaria::Editar(db::Query *lote)
{
    const QVariant id = lote->fieldByName(QStringLiteral("Lote")).value();
    LoteGraxaria atual(this);
    atual.setCachedUpdates(false);
    atual.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(id);
    atual.open();
    if (atual.isEmpty())
        throw db::DbError(QStringLiteral("Atenção! O lote %1 não foi encontrado.").arg(id.toString()));
    MainTable = &atual;
    // Restores the form on every way out, an exception included. It is declared after atual and so
    // destroyed before it: MainTable is null by the time the query it pointed to goes away. The
    // refresh can fail, and an exception leaving a destructor while another is unwinding would end
    // the program, hence the guard.
    struct Fim {
        TF_PesagemAbateQuantidadeGraxaria *f;
        db::Query *lista;
        QVariant id;
        ~Fim()
        {
            f->MainTable = nullptr;
            // The list shows the lot as the database holds it now.
            ui::guard([this] {
                lista->refresh();
                lista->locate(QStringLiteral("Lote"), {id});
            });
        }
    } fim{this, lote, id};
    CarregarCampos();
    // atual lives on this stack frame, so the editing has to be over when this call returns.
    AlteraRegistro(&atual);
}

// Fills the controls from the row, then the two descriptions, which are looked up from the texts
// just set and so must come last.
void TF_PesagemAbateQuantidadeGraxaria::CarregarCampos()
{
    auto texto = [this](const char *c) { return MainTable->fieldByName(QString::fromUtf8(c)).asString(); };
    edtQuantidadeMacho->setText(texto("QTDE_GRAXA_BOI"));
    edtQuantidadeFemea->setText(texto("QTDE_GRAXA_VACA"));
    edtEspecieMacho->setText(texto("ID_ESPECIE_GRAXA_MACHO"));
    edtEspecieFemea->setText(texto("ID_ESPECIE_GRAXA_FEMEA"));
    LerEspecie(true);
    LerEspecie(false);
}

// The editors write into the lot row as they change, as data-aware fields do.
void TF_PesagemAbateQuantidadeGraxaria::GravarCampos()
{
    // Typing may reach this slot while no lot is being edited; there is then no row to write to.
    if (!MainTable || !MainTable->active())
        return;
    // The first change puts the row in edit; later ones find it there already and only set the
    // values.
    if (MainTable->state() == db::DataSetState::Browse)
        MainTable->edit();
    // All four fields are written at each change, the untouched ones with the text they already
    // had. applyRow tells them apart by comparing with the values read. A blank goes in as null,
    // which the save turns into 0 for a head count and leaves null for a species.
    auto valor = [](QLineEdit *e) { return e->text().trimmed().isEmpty() ? QVariant() : QVariant(e->text().trimmed()); };
    MainTable->fieldByName(QStringLiteral("QTDE_GRAXA_BOI")).setValue(valor(edtQuantidadeMacho));
    MainTable->fieldByName(QStringLiteral("QTDE_GRAXA_VACA")).setValue(valor(edtQuantidadeFemea));
    MainTable->fieldByName(QStringLiteral("ID_ESPECIE_GRAXA_MACHO")).setValue(valor(edtEspecieMacho));
    MainTable->fieldByName(QStringLiteral("ID_ESPECIE_GRAXA_FEMEA")).setValue(valor(edtEspecieFemea));
}

// Offers the species of the given sex that were received under the lot's own purchase order, and
// puts the chosen code in the field. Needs MainTable, since the lot id goes into the query.
void TF_PesagemAbateQuantidadeGraxaria::PesquisarEspecie(bool macho)
{
    QLineEdit *edit = macho ? edtEspecieMacho : edtEspecieFemea;
    if (!(macho ? btnEspecieMacho : btnEspecieFemea)->isEnabled() || !F_PesquisaGlobal5 || !MainTable)
        return;
    edit->setFocus();
    // The id is passed as an integer because QString::arg prints a double with six significant
    // digits: 1234567 would become 1.23457e+06 in the SQL.
    const QString sql = QStringLiteral(R"(SELECT G.ID_ESPECIE_GADO "Código", G.DESCRICAO "Descrição"
  FROM DRAVO_PEC.ESPECIE_GADO G
 WHERE G.SEXO = '%1'
   AND EXISTS (SELECT 1
                 FROM DRAVO_PEC.ITEM_RECEBIMENTO_GADO I
                 JOIN DRAVO_PEC.RECEBIMENTO_GADO R ON R.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO
                 JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_ORDEM_COMPRA_GADO = R.ID_ORDEM_COMPRA_GADO
                WHERE L.ID_LOTE_ABATE = %2
                  AND I.ID_ESPECIE_GADO = G.ID_ESPECIE_GADO)
/* Clausula WHERE */
/* Clausula ORDER BY */)")
                            .arg(macho ? QStringLiteral("M") : QStringLiteral("F"))
                            .arg(qint64(MainTable->fieldByName(QStringLiteral("Lote")).asFloat()));
    // A null result means nothing was chosen, and the field keeps its code.
    const QVariant v = F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch);
    if (v.isNull())
        return;
    // setText does not fire textEdited, so without the explicit GravarCampos the code would show
    // on screen but never reach the row.
    edit->setText(v.toString());
    GravarCampos();
    LerEspecie(macho);
}

// Shows the description for the code in the field, looking only among species of that field's sex.
// It changes the label alone: the code stays in the row whatever the lookup returns.
void TF_PesagemAbateQuantidadeGraxaria::LerEspecie(bool macho)
{
    QLineEdit *edit = macho ? edtEspecieMacho : edtEspecieFemea;
    QLabel *desc = macho ? lblDescEspecieMacho : lblDescEspecieFemea;
    if (edit->text().trimmed().isEmpty()) {
        desc->clear();
        return;
    }
    desc->setText(BuscaValorCampo(QStringLiteral("DRAVO_PEC.ESPECIE_GADO"), QStringLiteral("Descricao"),
                                  QStringLiteral("ID_ESPECIE_GADO"),
                                  macho ? QStringLiteral("SEXO = 'M'") : QStringLiteral("SEXO = 'F' "),
                                  edit->text().trimmed(), NomeDataBase)
                      .toString());
}

void TF_PesagemAbateQuantidadeGraxaria::btnEspecieMachoClick() { PesquisarEspecie(true); }
void TF_PesagemAbateQuantidadeGraxaria::btnEspecieFemeaClick() { PesquisarEspecie(false); }
void TF_PesagemAbateQuantidadeGraxaria::edtEspecieMachoExit() { LerEspecie(true); }
void TF_PesagemAbateQuantidadeGraxaria::edtEspecieFemeaExit() { LerEspecie(false); }

// ---------------------------------------------------------------------------------------
// Badge dialog

TF_PesagemAbateDetalheGraxaria::TF_PesagemAbateDetalheGraxaria(TF_PesagemAbateDetalhe *pesagem, QWidget *parent)
    : ui::Guarded<QDialog>(parent), Pesagem(pesagem)
{
    setObjectName(QStringLiteral("F_PesagemAbateDetalheGraxaria"));
    setWindowTitle(QStringLiteral("Graxaria"));
    auto *raiz = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    B_Grava = new QToolButton(this);
    B_Grava->setObjectName(QStringLiteral("B_Grava"));
    B_Grava->setText(QStringLiteral("<F9> &Grava"));
    B_Sair = new QToolButton(this);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(QStringLiteral("<F12> &Sair"));
    barra->addWidget(B_Grava);
    barra->addWidget(B_Sair);
    barra->addStretch(1);
    raiz->addLayout(barra);
    raiz->addWidget(new QLabel(QStringLiteral("Crachá Identificador"), this));
    EditCracha = new QLineEdit(this);
    EditCracha->setObjectName(QStringLiteral("EditCracha"));
    raiz->addWidget(EditCracha);
    CheckBoxManual = new QCheckBox(QStringLiteral("<F2> Manual"), this);
    CheckBoxManual->setObjectName(QStringLiteral("CheckBoxManual"));
    raiz->addWidget(CheckBoxManual);

    // These settings stand until FormShow replaces them with the station's own. A packet ends at
    // CR LF, so a badge arriving in pieces is delivered whole.
    ComPort1 = new io::SerialPort(QStringLiteral("ComPort1"), this);
    ComPort1->settings.port = QStringLiteral("COM1");
    ComPort1->settings.baudRate = 9600;
    ComDataPacket1 = new io::DataPacket(this);
    ComDataPacket1->stopString = QStringLiteral("\r\n");
    ComDataPacket1->setPort(ComPort1);

    Q_ParametroLeitor = new db::Query(NomeDataBase, this);
    Q_ParametroLeitor->setSql(QStringLiteral(R"(SELECT /*PRG# 8023*/ TIPO_LEITOR, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR,
       BITS_DADOS_LEITOR, PARIDADE_LEITOR, BITS_PARADA_LEITOR, CONTROLE_FLUXO_LEITOR
  FROM DRAVO_PCP.PARAMETRO_BALANCA
 WHERE ESTACAO = :P_ESTACAO
   AND CODIGO_EMPRESA = :P_EMPRESA)"));
    Q_Registro = new db::Query(NomeDataBase, this);
    // A badge is matched on its first four characters, so "12345" and "1234" find the same record.
    // The null ID_CARCACA_PESAGEM limits the search to records without a weighed carcass, which is
    // how a badge already used stops being found.
    Q_Registro->setSql(QStringLiteral(R"(SELECT /*PRG# 8023*/ R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, L.SEQUENCIA, L.DATA
  FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_PEC.LOTE_ABATE L
 WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND R.DATA_ABATE = :DATA_ABATE
   AND SUBSTR(R.CRACHA, 1, 4) = SUBSTR(:CRACHA, 1, 4)
   AND R.ID_CARCACA_PESAGEM IS NULL)"));

    // The field starts closed to typing and is filled by the reader; CheckBoxManualClick opens it.
    // setText still works on a read-only field, so the reader can fill it in both modes.
    EditCracha->setReadOnly(true);
    ui::connectGuarded(ComDataPacket1, &io::DataPacket::packet, this, &TF_PesagemAbateDetalheGraxaria::ComDataPacket1Packet);
    ui::connectGuarded(EditCracha, &QLineEdit::returnPressed, this, &TF_PesagemAbateDetalheGraxaria::EditCrachaKeyDown);
    ui::connectGuarded(CheckBoxManual, &QCheckBox::clicked, this, &TF_PesagemAbateDetalheGraxaria::CheckBoxManualClick);
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_PesagemAbateDetalheGraxaria::B_GravaClick);
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::reject);
}

// Closes the port while the dialog is still whole. Its child objects, ComPort1 among them, are
// deleted later, by the base destructor.
TF_PesagemAbateDetalheGraxaria::~TF_PesagemAbateDetalheGraxaria() { ComPort1->close(); }

void TF_PesagemAbateDetalheGraxaria::showEvent(QShowEvent *e)
{
    ui::Guarded<QDialog>::showEvent(e);
    // Qt calls this handler, and exceptions must not travel through Qt's event code, so FormShow
    // runs under the guard.
    ui::guard([this] { FormShow(); });
}

QDate TF_PesagemAbateDetalheGraxaria::DataAbate() const { return Pesagem->Lista->DataAbate(); }

// Chooses the reader's settings, from this station's and company's row when TIPO_LEITOR is "S" and
// otherwise from the INI file, then opens the port and puts the focus on the badge field, without
// which packets are ignored.
void TF_PesagemAbateDetalheGraxaria::FormShow()
{
    Q_ParametroLeitor->close();
    Q_ParametroLeitor->paramByName(QStringLiteral("P_ESTACAO")).setAsString(NomeTerminal());
    Q_ParametroLeitor->paramByName(QStringLiteral("P_EMPRESA")).setAsInteger(Pesagem->Empresa());
    Q_ParametroLeitor->open();
    io::SerialSettings &s = ComPort1->settings;
    if (!Q_ParametroLeitor->isEmpty() && Q_ParametroLeitor->fieldByName(QStringLiteral("TIPO_LEITOR")).asString() == QLatin1String("S")) {
        auto f = [this](const char *c) { return Q_ParametroLeitor->fieldByName(QString::fromUtf8(c)); };
        s.port = f("PORTA_LEITOR").asString();
        const int bps = int(f("BITS_SEGUNDOS_LEITOR").asInteger());
        // A speed or data-bit count outside the accepted values leaves the current setting: a row
        // with 57600 keeps the 9600 set in the constructor at the first showing.
        if (QList<int>{2400, 4800, 9600, 14400, 19200, 38400}.contains(bps))
            s.baudRate = bps;
        const int dados = int(f("BITS_DADOS_LEITOR").asInteger());
        if (dados >= 5 && dados <= 8)
            s.dataBits = dados;
        const double parada = f("BITS_PARADA_LEITOR").asFloat();
        // Unlike the speed, this always assigns: whatever is neither 1 nor 1.5 becomes two stop
        // bits. Parity below works the same way, with Space for an unknown word, while an unknown
        // flow control leaves the setting as it was.
        s.stopBits = parada == 1 ? io::StopBits::One : parada == 1.5 ? io::StopBits::OneAndHalf : io::StopBits::Two;
        const QString par = f("PARIDADE_LEITOR").asString();
        s.parity = par == QLatin1String("Nenhum") ? io::Parity::None
                   : par == QLatin1String("Par")   ? io::Parity::Even
                   : par == QStringLiteral("Ímpar") ? io::Parity::Odd
                   : par == QLatin1String("Marca") ? io::Parity::Mark
                                                   : io::Parity::Space;
        const QString fluxo = f("CONTROLE_FLUXO_LEITOR").asString();
        if (fluxo == QLatin1String("Nenhum"))
            s.flowControl = io::FlowControl::None;
        else if (fluxo == QLatin1String("Hardware"))
            s.flowControl = io::FlowControl::Hardware;
        else if (fluxo == QLatin1String("Software"))
            s.flowControl = io::FlowControl::Software;
        // With no start string, a packet is delimited by its ending alone.
        ComDataPacket1->startString.clear();
    } else if (!ComPort1->loadSettings(QDir(io::workingFolder()).filePath(QStringLiteral("PORT_LEITOR.INI")))) {
        qCInfo(lcPesagem) << "leitor da graxaria sem configuração em PORT_LEITOR.INI";
    }
    ComDataPacket1->stopString = QStringLiteral("\r\n");
    // The badge can still be typed when the reader does not open.
    try {
        ComPort1->open();
        // Drops what was already waiting on the port, so that a badge passed earlier is not taken
        // as a new one.
        ComPort1->clearBuffers();
    } catch (const std::exception &e) {
        qCWarning(lcPesagem) << "leitor da graxaria não aberto:" << e.what();
    }
    EditCracha->setFocus();
}

// Looks up the badge for the slaughter date of the list. On success Q_Registro stays open on the
// record for B_GravaClick to read; otherwise the operator is told and the result is false.
bool TF_PesagemAbateDetalheGraxaria::AbrirRegistro(const QString &cracha)
{
    Q_Registro->close();
    Q_Registro->paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
    Q_Registro->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    Q_Registro->open();
    if (Q_Registro->isEmpty()) {
        ui::Dialogs::messageDlg(QStringLiteral("Crachá inexistente ou já lida!"), ui::DialogType::Error, ui::Button::OK);
        return false;
    }
    return true;
}

void TF_PesagemAbateDetalheGraxaria::ComDataPacket1Packet(const QString &str)
{
    const QString cracha = str.trimmed();
    // Packets count only while the badge field has the focus, so a reading that comes in with the
    // focus elsewhere does not replace the badge shown.
    if (cracha.isEmpty() || !EditCracha->hasFocus())
        return;
    EditCracha->setText(cracha);
    // This lookup only warns at once about a bad badge; nothing is saved until B_GravaClick.
    AbrirRegistro(cracha);
}

void TF_PesagemAbateDetalheGraxaria::EditCrachaKeyDown() { AbrirRegistro(EditCracha->text()); }

void TF_PesagemAbateDetalheGraxaria::CheckBoxManualClick()
{
    const bool manual = CheckBoxManual->isChecked();
    EditCracha->setReadOnly(!manual);
    EditCracha->setStyleSheet(manual ? QStringLiteral("background: white") : QStringLiteral("background: palette(button)"));
    // Switching to manual empties the field for a new badge. Switching back keeps what was typed,
    // which can still be saved.
    if (manual)
        EditCracha->clear();
    EditCracha->setFocus();
}

void TF_PesagemAbateDetalheGraxaria::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2) {
        // The keys click the controls instead of calling the slots, so they take the same guarded
        // path as the mouse and do nothing when the control is disabled. click() also toggles the
        // box before CheckBoxManualClick reads it.
        CheckBoxManual->click();
        return;
    }
    if (e->key() == Qt::Key_F9) {
        B_Grava->click();
        return;
    }
    if (e->key() == Qt::Key_F12) {
        reject();
        return;
    }
    ui::Guarded<QDialog>::keyPressEvent(e);
}

void TF_PesagemAbateDetalheGraxaria::B_GravaClick()
{
    // The badge is looked up again even if it was just read: another station may have weighed its
    // carcass since, and the record would then no longer be found.
    if (!AbrirRegistro(EditCracha->text().trimmed()))
        return;
    const QVariant lote = Pesagem->Lote(QStringLiteral("Lote"));
    // The lookup goes by date and badge, not by lot, so the badge may belong to another lot of the
    // same day. That one is refused by an exception naming its sequence and date, before anything
    // is generated.
    if (Q_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat() != db::Field::variantToFloat(lote))
        throw std::runtime_error((QStringLiteral("Operação não permitida! Crachá pertece ao Lote Sequencia ") +
                                  Q_Registro->fieldByName(QStringLiteral("SEQUENCIA")).asString() + QStringLiteral(" de ") +
                                  Q_Registro->fieldByName(QStringLiteral("DATA")).asDateTime().date().toString(
                                      QStringLiteral("dd/MM/yyyy")) +
                                  QStringLiteral("."))
                                     .toStdString());
    // Fresh numbers at this moment: a half-weighed carcass of another station never shares them.
    Pesagem->GerarCarcacaGraxaria(Q_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
    // Cleared only after the carcass was generated: a failure above leaves the badge in place for
    // another try, while a failure in the follow-up below finds the field already empty, so the
    // same badge is not sent again by mistake.
    EditCracha->clear();
    Pesagem->DepoisDaCarcacaGraxaria();
    EditCracha->setFocus();
}
