// The classification choices of the weighing form: the lists behind the choices of both bands,
// the rule that copies band 1 into band 2, the storage addresses with their chamber box, and
// the checks of an address before a new carcass is stored there.
//
// The address checks run inside the band save's write transaction (the carcass insert is posted
// there): two stations cannot both take the last place of an address.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusRouter.h"
#include "platform/ui/Guard.h"
#include "platform/rtl/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Fills the combos of both bands from queries that are kept with the form and reopened when a list
// must be fresh. The bands are tied by key, not by row: a band-1 choice is looked up by its key in
// the band-2 combo. CriarControlesClassificacao has to run first, because the other methods use
// the queries and band-2 widgets it makes, and the species list has to be loaded before the age
// list that depends on it. Storage addresses take their own path, from set-up flags to address
// lists to the chamber box, and the final checks refuse an address by throwing db::DbError.
db::Query *consulta(QObject *dono, const char *nome, const char *sql)
{
    auto *q = new db::Query(NomeDataBase, dono);
    q->setObjectName(QLatin1String(nome));
    q->setSql(QString::fromUtf8(sql));
    return q;
}

// The rows of `q` into `c`: the text is DESCRICAO, the data the key column.
void preenche(QComboBox *c, db::Query *q, const QString &chave)
{
    // The selected key is remembered before clear() drops it, so that a reload keeps the
    // operator's choice when the row is still offered. With nothing selected it stays invalid,
    // which below means the first row.
    const QVariant antes = c->currentIndex() >= 0 ? c->currentData() : QVariant();
    // Blocked signals keep the band-1 to band-2 links from firing on the half-filled list. It also
    // means that a refill never copies anything to band 2: the caller has to do that itself.
    const QSignalBlocker calado(c);
    c->clear();
    // The column positions are looked up once, outside the loop, and the rows are then read by
    // number.
    const int colTexto = q->fieldByName(QStringLiteral("DESCRICAO")).index();
    const int colChave = q->fieldByName(chave).index();
    for (int r = 0; r < q->recordCount(); ++r)
        c->addItem(q->rowValue(r, colTexto).toString(), q->rowValue(r, colChave));
    const int i = antes.isValid() ? c->findData(antes) : -1;
    // Order of preference: the old key, else the first row, else -1 for an empty list. With old
    // key 7 and new keys 3, 5 and 9, findData gives -1 and the row of key 3 is selected.
    c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
}

// Selects in `para` the row with the same key as in `de`. When `de` has no selection or its key is
// not in `para`, the index becomes -1, so the target is cleared rather than left with an old
// choice.
void copia(QComboBox *de, QComboBox *para)
{
    if (!de || !para)
        return;
    const int i = de->currentIndex() >= 0 ? para->findData(de->currentData()) : -1;
    para->setCurrentIndex(i);
}

// Carcasses counted at an address: band-1 positions of the last 30 days, neither cancelled
// nor released.
const char *const kContaEndereco = R"((SELECT COUNT(*)
           FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO.V_POSICAO_ETIQUETA P
          WHERE P.ID = C.ID_CARCACA_PESAGEM
            AND C.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
            AND P.TIPO = 'G'
            AND P.CANCELADO = 0
            AND P.LIBERADO_SAIDA = 0
            AND P.DATA_ABATE >= (TRUNC(SYSDATE) - 30)
            AND P.BANDA_CARCACA = 1))";

} // namespace

// Builds the queries, the chamber box and the whole band-2 page, then connects the rules between
// the bands. The queries are only prepared here; they are opened by the list and address methods
// further down.
void TF_PesagemAbateDetalhe::CriarControlesClassificacao()
{
    d->Q_SiglaTipificacao = consulta(this, "Q_SiglaTipificacao", R"(SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA, GRAXARIA
  FROM DRAVO_PEC.TIPIFICACAO_GADO
 WHERE ATIVO = 1
 ORDER BY PADRAO DESC, DESCRICAO)");
    // Band 2 has its own query object with the SQL text taken from band 1, so a change to the
    // band-1 statement reaches both lists.
    d->Q_SiglaTipificacaoBD2 = consulta(this, "Q_SiglaTipificacaoBD2", "");
    d->Q_SiglaTipificacaoBD2->setSql(d->Q_SiglaTipificacao->sql());
    d->Q_TipificacaoCarcaca = consulta(this, "Q_TipificacaoCarcaca", R"(SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO
  FROM DRAVO_PEC.TIPIFICACAO_CARCACA
 WHERE ATIVO = 1
 ORDER BY DESCRICAO)");
    d->Q_QualidadeCarcaca = consulta(this, "Q_QualidadeCarcaca", R"(SELECT ID_QUALIDADE_CARCACA, DESCRICAO
  FROM DRAVO_PEC.QUALIDADE_CARCACA
 ORDER BY DESCRICAO)");
    d->Q_QualidadeCarcacaBD2 = consulta(this, "Q_QualidadeCarcacaBD2", "");
    d->Q_QualidadeCarcacaBD2->setSql(d->Q_QualidadeCarcaca->sql());
    // With :utiliza_endereco_class_final = 0 an address is offered while the chamber capacity
    // exceeds the carcasses of the slaughter date at that address: 50 less 49 leaves 1 and it is
    // listed, 50 less 50 leaves 0 and it drops out. With 1 the carcasses are not subtracted; a
    // capacity above zero and a warehouse present in the view are enough. A null capacity counts
    // as 0 and excludes the address in both modes.
    const char *enderecos = R"(SELECT E.ID_ENDERECO_ALMOXARIFADO, E.CODIGO_ALMOXARIFADO, E.DESCRICAO, E.BUSCA
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E, DRAVO_MAT.CAMARA CA
 WHERE CA.ID_CAMARA = E.ID_CAMARA
   AND E.ATIVO = 1
   AND E.CODIGO_ALMOXARIFADO = :codigo_almoxarifado
   AND CA.TIPO_CAMARA IN ('C', 'S')
   AND ((:utiliza_endereco_class_final = 0
         AND NVL(CA.CAPACIDADE, 0) - (SELECT COUNT(*)
                                       FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PEC.LOTE_ABATE L
                                      WHERE L.ID_LOTE_ABATE = C.ID_LOTE_ABATE
                                        AND L.DATA = :data_abate
                                        AND C.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) > 0)
     OR (:utiliza_endereco_class_final = 1
         AND NVL(CA.CAPACIDADE, 0) > 0
         AND EXISTS (SELECT 1 FROM DRAVO_MAT.V_ALMOXARIFADO A WHERE A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO)))
 ORDER BY E.DESCRICAO, E.BUSCA)";
    d->Q_Enderecamento = consulta(this, "Q_Enderecamento", enderecos);
    d->Q_EnderecamentoBD2 = consulta(this, "Q_EnderecamentoBD2", enderecos);
    d->Q_Raca = consulta(this, "Q_Raca", "SELECT ID_RACA, DESCRICAO FROM DRAVO_PEC.RACA ORDER BY DESCRICAO");
    // If the gender of the species has ages linked to it, only those are listed. If it has none,
    // or no species is given, the NOT EXISTS branch is true and all ages come back.
    d->Q_Idade = consulta(this, "Q_Idade", R"(SELECT I.ID_IDADE, I.DESCRICAO
  FROM DRAVO_PEC.IDADE I
 WHERE NOT EXISTS (SELECT 1 FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                    WHERE G.GENERO = E.GENERO AND E.ID_ESPECIE_GADO = :id_especie_gado)
    OR EXISTS (SELECT 1 FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.GENERO_IDADE G
                WHERE G.GENERO = E.GENERO AND E.ID_ESPECIE_GADO = :id_especie_gado AND G.ID_IDADE = I.ID_IDADE)
 ORDER BY I.DESCRICAO)");
    // A null ATIVO counts as active, so only rows switched off explicitly are left out.
    d->Q_Mercado = consulta(this, "Q_Mercado", R"(SELECT ID_DESTINO_ABATE, DESCRICAO
  FROM DRAVO_PEC.DESTINO_ABATE
 WHERE TIPO_DESTINO = 'D'
   AND NVL(ATIVO, 1) = 1
 ORDER BY DESCRICAO)");
    d->Q_Ocorrencia = consulta(this, "Q_Ocorrencia",
                            "SELECT ID_OCORRENCIA_ABATE, DESCRICAO FROM DRAVO_PEC.OCORRENCIA_ABATE ORDER BY DESCRICAO");
    // Counts by slaughter date and address, as the address list does in mode 0, so both give the
    // same remainder. A null capacity is taken as 0 in RESTANTE, which then goes negative once
    // carcasses are stored: 0 less 3 is -3.
    d->Q_Camara = consulta(this, "Q_Camara", R"(SELECT CA.NUMERO_CAMARA || ' - ' || CA.DESCRICAO CAMARA, CA.CAPACIDADE,
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PEC.LOTE_ABATE L
         WHERE L.ID_LOTE_ABATE = C.ID_LOTE_ABATE AND L.DATA = :data_abate
           AND C.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) ENDERECADO,
       NVL(CA.CAPACIDADE, 0) - (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PEC.LOTE_ABATE L
         WHERE L.ID_LOTE_ABATE = C.ID_LOTE_ABATE AND L.DATA = :data_abate
           AND C.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) RESTANTE
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E, DRAVO_MAT.CAMARA CA
 WHERE CA.ID_CAMARA = E.ID_CAMARA
   AND E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado)");

    // The address label, combo and chamber box are hidden until the set-up shows them.
    for (QLabel *l : TabCarcaca1->findChildren<QLabel *>())
        if (l->text() == QLatin1String("Endereçamento")) {
            // The label is recognised by its exact text, so a new caption in the form layout must
            // be changed in this test too. Otherwise LabelEndereco is not set here.
            LabelEndereco = l;
            l->setText(QStringLiteral("Endereçamento <F8>"));
        }
    // One box serves both bands although it sits on the first page; AbrirCamara decides whose
    // address it describes.
    GroupBox1 = new QGroupBox(QStringLiteral("Câmara"), TabCarcaca1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *caixa = new QVBoxLayout(GroupBox1);
    LabelCamara = new QLabel(GroupBox1);
    LabelCamara->setObjectName(QStringLiteral("LabelCamara"));
    caixa->addWidget(LabelCamara);
    if (auto *g = qobject_cast<QGridLayout *>(TabCarcaca1->layout()))
        g->addWidget(GroupBox1, 2, 4, 2, 1);
    // The label depends on the text search above, hence the null test before each widget is
    // hidden.
    for (QWidget *w : {static_cast<QWidget *>(LabelEndereco), static_cast<QWidget *>(DBLookupComboBoxEndereco), GroupBox1})
        if (w)
            w->setVisible(false);
    // setChecked does not emit clicked, so this sets the starting state without running
    // chkManterMesmaClassificacaoClick.
    CheckBoxMesmaClassificacao->setChecked(true);

    // Band 2: the same choices on the second page.
    pnlClassificacaoB = new QWidget(TabCarcaca2);
    pnlClassificacaoB->setObjectName(QStringLiteral("pnlClassificacaoB"));
    auto *bandaB = new QGridLayout(TabCarcaca2);
    bandaB->addWidget(pnlClassificacaoB, 0, 0);
    auto *g2 = new QGridLayout(pnlClassificacaoB);
    // Creates a band-2 combo owned by the panel, with an object name equal to its member name.
    auto novo = [this](const char *nome) {
        auto *c = new QComboBox(pnlClassificacaoB);
        c->setObjectName(QLatin1String(nome));
        return c;
    };
    cmbGeneroB = novo("cmbGeneroB");
    cmbDestinoB = novo("cmbDestinoB");
    cmbTipificacaoB = novo("cmbTipificacaoB");
    cmbQualidadeB = novo("cmbQualidadeB");
    cmbRacaB = novo("cmbRacaB");
    cmbIdadeB = novo("cmbIdadeB");
    cmbMercadoB = novo("cmbMercadoB");
    cmbOcorrenciaB = novo("cmbOcorrenciaB");
    // Label and combo share a panel of their own, so that the band-2 address is shown or hidden
    // with one call.
    pnlEnderecoB = new QWidget(pnlClassificacaoB);
    pnlEnderecoB->setObjectName(QStringLiteral("pnlEnderecoB"));
    auto *le = new QVBoxLayout(pnlEnderecoB);
    le->setContentsMargins(0, 0, 0, 0);
    le->addWidget(new QLabel(QStringLiteral("Endereçamento"), pnlEnderecoB));
    cmdEnderecoBD2 = new QComboBox(pnlEnderecoB);
    cmdEnderecoBD2->setObjectName(QStringLiteral("cmdEnderecoBD2"));
    le->addWidget(cmdEnderecoBD2);
    pnlEnderecoB->setVisible(false);
    const QList<std::pair<QString, QComboBox *>> itens{
        {QStringLiteral("Gênero"), cmbGeneroB},       {QStringLiteral("Destino"), cmbDestinoB},
        {QStringLiteral("Tipificação"), cmbTipificacaoB}, {QStringLiteral("Qualidade"), cmbQualidadeB},
        {QStringLiteral("Raça"), cmbRacaB},             {QStringLiteral("Idade"), cmbIdadeB},
        {QStringLiteral("Mercado"), cmbMercadoB},       {QStringLiteral("Ocorrência"), cmbOcorrenciaB}};
    for (int i = 0; i < itens.size(); ++i) {
        // Four choices to a row, each with its label above the combo. For i = 5 the label goes to
        // row (5 / 4) * 2 = 2 and column 1, and the combo to row 3 of the same column.
        g2->addWidget(new QLabel(itens.at(i).first, pnlClassificacaoB), (i / 4) * 2, i % 4);
        g2->addWidget(itens.at(i).second, (i / 4) * 2 + 1, i % 4);
    }
    // The eight choices fill rows 0 to 3, so the address panel starts at row 4.
    g2->addWidget(pnlEnderecoB, 4, 0, 1, 2);
    // Gender, typification and the traceability choices follow band 1.
    for (QComboBox *c : {cmbGeneroB, cmbTipificacaoB, cmbRacaB, cmbIdadeB, cmbMercadoB, cmbOcorrenciaB})
        c->setEnabled(false);

    // The rule of the same classification where the choices are left or the pages change.
    for (QComboBox *c : {DBLookupComboBox2, DBLookupComboBox3, DBLookupComboBoxEndereco})
        Foco->setExit(c, [this](QWidget *) { AplicarMesmaClassificacao(); });
    Foco->setExit(DBLookupComboBox1, [this](QWidget *) { DBLookupComboBox1Exit(); });
    Foco->setExit(cmbGeneroB, [this](QWidget *) { DBLookupComboBox1Exit(); });
    // clicked comes from the operator's action and not from setChecked, so code that changes the
    // box has to call the handler itself if the combos are to be locked or freed.
    ui::connectGuarded(CheckBoxMesmaClassificacao, &QCheckBox::clicked, this,
                       &TF_PesagemAbateDetalhe::chkManterMesmaClassificacaoClick);
    ui::connectGuarded(PageControlBandas, &QTabWidget::currentChanged, this, &TF_PesagemAbateDetalhe::PageControl1Change);
    // activated is emitted for a choice made by the operator, not for setCurrentIndex. After a
    // reload of the address list the chamber box therefore needs its own call to AbrirCamara.
    ui::connectGuarded(DBLookupComboBoxEndereco, &QComboBox::activated, this, [this] { AbrirCamara(); });
    ui::connectGuarded(cmdEnderecoBD2, &QComboBox::activated, this, [this] { AbrirCamara(); });
    // The band-1 choice of gender, typification, breed and age goes to band 2 as it moves.
    const QList<std::pair<QComboBox *, QComboBox *>> seguem{{DBLookupComboBox1, cmbGeneroB},
                                                            {DBLookupComboBox5, cmbTipificacaoB},
                                                            {DBLookupComboBoxRaca, cmbRacaB},
                                                            {DBLookupComboBoxIdade, cmbIdadeB},
                                                            {DBLookupComboBoxMercado, cmbMercadoB},
                                                            {DBLookupComboBoxOcorrencia, cmbOcorrenciaB}};
    for (const auto &[a, b] : seguem)
        connect(a, &QComboBox::currentIndexChanged, this, [a, b] { copia(a, b); });
}

// ---------------------------------------------------------------------------------------
// Lists

void TF_PesagemAbateDetalhe::atualiza_especie_combo(int modo)
{
    if (modo == 0) {
        d->Q_Especie->close();
        // The company parameter decides which half of the UNION gives rows. With 1, all active
        // species are offered, those already in a slaughter record of the lot first (GRUPO 1) and
        // the rest after them (GRUPO 2). With 0 or null, only the active species received in the
        // pens of the lot are offered, and UNION merges a species that came in several pens into
        // one row.
        d->Q_Especie->setSql(QStringLiteral(R"(SELECT * FROM (
SELECT E.ID_ESPECIE_GADO, E.DESCRICAO, E.PESAGEM, E.SEXO, E.ID_GRUPO_ESPECIE, E.PESO_MINIMO, E.GENERO,
       NVL(P.ABATE_GENERO_NAO_NEGOCIADO, 0) ABATE_GENERO_NAO_NEGOCIADO,
       CASE WHEN EXISTS (SELECT 1 FROM DRAVO_PEC.REGISTRO_ABATE R
                          WHERE R.ID_LOTE_ABATE = :id_lote_abate AND R.ID_ESPECIE = E.ID_ESPECIE_GADO)
            THEN 1 ELSE 2 END GRUPO
  FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O, DRAVO_PEC.PARAMETROS P
 WHERE L.ID_LOTE_ABATE = :id_lote_abate
   AND O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
   AND NVL(P.ABATE_GENERO_NAO_NEGOCIADO, 0) = 1
   AND E.ATIVO = 1
UNION
SELECT E.ID_ESPECIE_GADO, E.DESCRICAO, E.PESAGEM, E.SEXO, E.ID_GRUPO_ESPECIE, E.PESO_MINIMO, E.GENERO,
       NVL(P.ABATE_GENERO_NAO_NEGOCIADO, 0) ABATE_GENERO_NAO_NEGOCIADO, 1 GRUPO
  FROM DRAVO_PEC.ESPECIE_GADO E, DRAVO_PEC.ITEM_RECEBIMENTO_GADO I, DRAVO_PEC.LOTE_ABATE_CURRAL LC,
       DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O, DRAVO_PEC.PARAMETROS P
 WHERE LC.ID_LOTE_ABATE = :id_lote_abate
   AND I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO
   AND E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO
   AND L.ID_LOTE_ABATE = LC.ID_LOTE_ABATE
   AND O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND P.CODIGO_EMPRESA = O.CODIGO_EMPRESA
   AND NVL(P.ABATE_GENERO_NAO_NEGOCIADO, 0) = 0
   AND E.ATIVO = 1
) T ORDER BY GRUPO, DESCRICAO)"));
        d->Q_Especie->paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
        d->Q_Especie->open();
        preenche(DBLookupComboBox1, d->Q_Especie, QStringLiteral("ID_ESPECIE_GADO"));
        preenche(cmbGeneroB, d->Q_Especie, QStringLiteral("ID_ESPECIE_GADO"));
        // The combo and the query have separate positions. preenche may have kept an earlier
        // choice, so the query is moved to that species before its other fields are read.
        if (!d->Q_Especie->isEmpty())
            d->Q_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {DBLookupComboBox1->currentData()});
        AtualizaParametrosPesagem(false);
        return;
    }
    // Nothing is proposed when the list is not loaded or is empty, or when the company accepts
    // species that were not negotiated; in that last case the choice stays with the operator.
    if (!d->Q_Especie->active() || d->Q_Especie->isEmpty() ||
        d->Q_Especie->fieldByName(QStringLiteral("ABATE_GENERO_NAO_NEGOCIADO")).asInteger() != 0)
        return;
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(
        "SELECT dravo_pec.pkg_carcaca_pesagem.atualiza_genero_abate(:p_id_lote_abate) prox_especie from dual"));
    q.paramByName(QStringLiteral("p_id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
    q.open();
    // A null answer, or a species that is not in the list, leaves the present selection alone.
    if (!q.isEmpty() && !q.field(0).isNull()) {
        const int i = DBLookupComboBox1->findData(q.field(0).value());
        if (i >= 0) {
            // Signals are not blocked here, so a changed index also moves cmbGeneroB through its
            // link. The locate that follows keeps the query on the same species.
            DBLookupComboBox1->setCurrentIndex(i);
            d->Q_Especie->locate(QStringLiteral("ID_ESPECIE_GADO"), {DBLookupComboBox1->currentData()});
        }
    }
}

// Reopens the classification lists and refills the combos of both bands. It expects
// atualiza_especie_combo(0) to have run, because the ages depend on the species selected in
// DBLookupComboBox1.
void TF_PesagemAbateDetalhe::AbrirListasClassificacao()
{
    // Each entry ties a query to its combos and its key column. Where one query feeds two combos,
    // both bands hold the same keys and copia finds its match; a new list needs only one more
    // entry.
    const struct {
        db::Query *q;
        QList<QComboBox *> combos;
        const char *chave;
    } listas[] = {
        {d->Q_SiglaTipificacao, {DBLookupComboBox2}, "ID_TIPIFICACAO_GADO"},
        {d->Q_SiglaTipificacaoBD2, {cmbDestinoB}, "ID_TIPIFICACAO_GADO"},
        {d->Q_TipificacaoCarcaca, {DBLookupComboBox5, cmbTipificacaoB}, "ID_TIPIFICACAO_CARCACA"},
        {d->Q_QualidadeCarcaca, {DBLookupComboBox3}, "ID_QUALIDADE_CARCACA"},
        {d->Q_QualidadeCarcacaBD2, {cmbQualidadeB}, "ID_QUALIDADE_CARCACA"},
        {d->Q_Raca, {DBLookupComboBoxRaca, cmbRacaB}, "ID_RACA"},
        {d->Q_Mercado, {DBLookupComboBoxMercado, cmbMercadoB}, "ID_DESTINO_ABATE"},
        {d->Q_Ocorrencia, {DBLookupComboBoxOcorrencia, cmbOcorrenciaB}, "ID_OCORRENCIA_ABATE"},
    };
    for (const auto &l : listas) {
        // An open query would keep its old rows, so it is closed first to read the table again.
        l.q->close();
        l.q->open();
        for (QComboBox *c : l.combos)
            preenche(c, l.q, QString::fromUtf8(l.chave));
    }
    // The age query stands outside the table because it needs the selected species as a parameter
    // before it is opened.
    d->Q_Idade->close();
    d->Q_Idade->paramByName(QStringLiteral("id_especie_gado")).setValue(DBLookupComboBox1->currentData());
    d->Q_Idade->open();
    preenche(DBLookupComboBoxIdade, d->Q_Idade, QStringLiteral("ID_IDADE"));
    preenche(cmbIdadeB, d->Q_Idade, QStringLiteral("ID_IDADE"));
    // The refills ran with signals blocked, so band 2 is brought in line here. With the box
    // visible and unchecked nothing is copied, and each band-2 combo keeps the key that preenche
    // restored.
    AplicarMesmaClassificacao();
}

// Runs when the focus leaves the gender of either band. It warns if the species has no weighing
// bracket and then reloads the ages that fit the species.
void TF_PesagemAbateDetalhe::DBLookupComboBox1Exit()
{
    // A disabled combo cannot be corrected by the operator, so the bracket check is skipped for
    // it.
    if (DBLookupComboBox1->isEnabled()) {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM WHERE ID_ESPECIE_GADO = :id_especie_gado"));
        q.paramByName(QStringLiteral("id_especie_gado")).setValue(DBLookupComboBox1->currentData());
        q.open();
        // COUNT(*) gives one row even when nothing matches, so the field can be read without an
        // isEmpty test.
        if (q.field(0).asFloat() == 0) {
            ui::Dialogs::messageDlg(QStringLiteral("Não existe faixa cadastrada para a espécie selecinada! Cadastre antes "
                                                   "de dar continuidade ao processo!"),
                                    ui::DialogType::Information, ui::Button::OK);
            // Focus goes back to the gender, but the method does not stop: the ages are still
            // reloaded for the species on display.
            Foca(DBLookupComboBox1);
        }
    }
    d->Q_Idade->close();
    d->Q_Idade->paramByName(QStringLiteral("id_especie_gado")).setValue(DBLookupComboBox1->currentData());
    d->Q_Idade->open();
    // The chosen age survives if the new species also has it; otherwise the first age of the new
    // list is selected. Both combos are filled from the same rows.
    preenche(DBLookupComboBoxIdade, d->Q_Idade, QStringLiteral("ID_IDADE"));
    preenche(cmbIdadeB, d->Q_Idade, QStringLiteral("ID_IDADE"));
}

// ---------------------------------------------------------------------------------------
// Band 2 follows band 1

void TF_PesagemAbateDetalhe::CopiarSelecaoBandaB()
{
    copia(DBLookupComboBox2, cmbDestinoB);
    copia(DBLookupComboBox3, cmbQualidadeB);
    copia(DBLookupComboBoxEndereco, cmdEnderecoBD2);
    copia(DBLookupComboBox1, cmbGeneroB);
    copia(DBLookupComboBox5, cmbTipificacaoB);
    copia(DBLookupComboBoxRaca, cmbRacaB);
    copia(DBLookupComboBoxIdade, cmbIdadeB);
    copia(DBLookupComboBoxMercado, cmbMercadoB);
    copia(DBLookupComboBoxOcorrencia, cmbOcorrenciaB);
}

void TF_PesagemAbateDetalhe::AplicarMesmaClassificacao()
{
    // A hidden check box means that the operator has no say, so the bands are kept equal. isHidden
    // looks at the box's own state; isVisible would also be false when just a parent widget is
    // hidden, and would force the copy then.
    if (CheckBoxMesmaClassificacao->isHidden() || CheckBoxMesmaClassificacao->isChecked())
        CopiarSelecaoBandaB();
}

void TF_PesagemAbateDetalhe::chkManterMesmaClassificacaoClick()
{
    // The copy comes before the lock, so a box just checked leaves band 2 disabled with the values
    // of band 1. When it is unchecked nothing is copied, and band 2 starts from the values it
    // already had.
    AplicarMesmaClassificacao();
    const bool livre = !CheckBoxMesmaClassificacao->isChecked();
    for (QComboBox *c : {cmbQualidadeB, cmbDestinoB, cmdEnderecoBD2}) {
        c->setEnabled(livre);
        c->setStyleSheet(livre ? QString() : QStringLiteral("background-color: palette(button)"));
    }
}

void TF_PesagemAbateDetalhe::PageControl1Change()
{
    // Without an open main query or a visible second page there is no band 2 to prepare.
    if (!d->Q_Principal->active() || !PageControlBandas->isTabVisible(1))
        return;
    if (PageControlBandas->currentIndex() == 1) {
        const bool semDestino = cmbDestinoB->currentIndex() < 0 || cmbDestinoB->currentData().toDouble() == 0;
        const bool semQualidade = cmbQualidadeB->currentIndex() < 0 || cmbQualidadeB->currentData().toDouble() == 0;
        if (semDestino || semQualidade)
            CopiarSelecaoBandaB();
    }
    AplicarMesmaClassificacao();
}

// ---------------------------------------------------------------------------------------
// Storage addresses

void TF_PesagemAbateDetalhe::Q_EnderecamentoBeforeOpen(db::Query *q)
{
    db::Param &p = q->paramByName(QStringLiteral("utiliza_endereco_class_final"));
    if (p.value().isNull())
        p.setAsInteger(d->utiliza_endereco_rastr ? 1 : 0);
}

// Reloads one address list for the current production warehouse and slaughter date and selects its
// first address. Without Lista the warehouse is null, nothing matches, and the combo ends empty.
void TF_PesagemAbateDetalhe::AbrirEnderecamento(db::Query *q, QComboBox *c)
{
    const QVariant almoxarifado =
        Lista ? Lista->Q_Empresa->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).value() : QVariant();
    q->close();
    q->paramByName(QStringLiteral("codigo_almoxarifado")).setValue(almoxarifado);
    q->paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    // The parameter keeps its value between openings, for instance the one set by
    // ExisteEnderecamento. It is nulled so that Q_EnderecamentoBeforeOpen takes the mode from the
    // current flag.
    q->paramByName(QStringLiteral("utiliza_endereco_class_final")).setValue(QVariant());
    Q_EnderecamentoBeforeOpen(q);
    q->open();
    const QSignalBlocker calado(c);
    // Clearing first leaves preenche no earlier key to restore. This is what makes a reload start
    // at the first address, unlike the classification lists.
    c->clear();
    preenche(c, q, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    // Keeps with the combo the warehouse that its rows were read for.
    c->setProperty("codigo_almoxarifado", almoxarifado);
    c->setCurrentIndex(c->count() > 0 ? 0 : -1);
}

// Tells whether any address is offered for this warehouse and date. It reopens the shared
// Q_Enderecamento without refilling the combo, so afterwards the query can hold other rows than
// those on display.
bool TF_PesagemAbateDetalhe::ExisteEnderecamento(const QVariant &codigoAlmoxarifado, const QDate &dataAbate)
{
    d->Q_Enderecamento->close();
    d->Q_Enderecamento->paramByName(QStringLiteral("codigo_almoxarifado")).setValue(codigoAlmoxarifado);
    d->Q_Enderecamento->paramByName(QStringLiteral("data_abate")).setAsDate(dataAbate);
    // The mode comes from UTILIZA_END_CLASS_FINAL alone, or is 0 while the parameters are not
    // open. utiliza_endereco_rastr also takes the storage plan of the company into account, so the
    // two can differ.
    d->Q_Enderecamento->paramByName(QStringLiteral("utiliza_endereco_class_final"))
        .setAsInteger(Lista && Lista->Q_Parametro->active()
                          ? int(Lista->Q_Parametro->fieldByName(QStringLiteral("UTILIZA_END_CLASS_FINAL")).asInteger())
                          : 0);
    d->Q_Enderecamento->open();
    return !d->Q_Enderecamento->isEmpty();
}

void TF_PesagemAbateDetalhe::AbrirCamara()
{
    // The box describes the address of the page in front. The tab must also be visible for band 2
    // to count.
    const bool segunda = PageControlBandas->isTabVisible(1) && PageControlBandas->currentIndex() == 1;
    QComboBox *c = segunda ? cmdEnderecoBD2 : DBLookupComboBoxEndereco;
    d->Q_Camara->close();
    d->Q_Camara->paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
    // Without a selected address the key is null, the query finds no row and the label is cleared
    // instead of showing the previous chamber.
    d->Q_Camara->paramByName(QStringLiteral("id_endereco_almoxarifado"))
        .setValue(c->currentIndex() >= 0 ? c->currentData() : QVariant());
    d->Q_Camara->open();
    if (d->Q_Camara->isEmpty()) {
        LabelCamara->clear();
        return;
    }
    LabelCamara->setText(QStringLiteral("%1\nCapacidade: %2  Endereçado: %3  Restante: %4")
                             .arg(d->Q_Camara->fieldByName(QStringLiteral("CAMARA")).asString())
                             .arg(d->Q_Camara->fieldByName(QStringLiteral("CAPACIDADE")).asInteger())
                             .arg(d->Q_Camara->fieldByName(QStringLiteral("ENDERECADO")).asInteger())
                             .arg(d->Q_Camara->fieldByName(QStringLiteral("RESTANTE")).asInteger()));
}

// Reopens the chamber query first, so the figure includes carcasses stored since the last display.
// With capacity 40 and 38 stored it returns 2; an address without a chamber row gives 0, the same
// as a full one.
double TF_PesagemAbateDetalhe::RestanteCamara()
{
    AbrirCamara();
    return d->Q_Camara->isEmpty() ? 0 : d->Q_Camara->fieldByName(QStringLiteral("RESTANTE")).asFloat();
}

// In mode 0 the reload drops addresses without a remainder, so the first one selected has room. In
// mode 1 the count plays no part, and the selection simply returns to the first address.
void TF_PesagemAbateDetalhe::MoverEnderecosCamaraEsgotada()
{
    AbrirEnderecamento(d->Q_Enderecamento, DBLookupComboBoxEndereco);
    AbrirEnderecamento(d->Q_EnderecamentoBD2, cmdEnderecoBD2);
    Foca(DBLookupComboBoxEndereco);
    // The reload does not emit activated, so the chamber box has to be refreshed by hand.
    AbrirCamara();
}

// Works out the storage flags from the stock-generation mode, then shows or hides the address
// controls and loads their lists. In a mode other than E, A, X or P neither the flags nor the
// controls are touched.
void TF_PesagemAbateDetalhe::ConfigurarEnderecamento()
{
    // The storage flags of the stock-generation mode.
    const QString modo = d->v_gerar_abate_estoque;
    const bool eax = modo == QLatin1String("E") || modo == QLatin1String("A") || modo == QLatin1String("X");
    const bool p = modo == QLatin1String("P");
    const QVariant almoxarifado =
        Lista ? Lista->Q_Empresa->fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).value() : QVariant();
    if (eax || p) {
        // E, A and X use addresses in any case; P does so only when the production line has a
        // warehouse.
        d->utiliza_endereco = eax || !almoxarifado.isNull();
        d->utiliza_endereco_rastr =
            Par("UTILIZA_END_CLASS_FINAL") == 1 ||
            (Lista && Lista->Q_Empresa->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 1);
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE "
                                " WHERE DATA_ABATE = :data_abate AND ID_LOTE_ABATE = :id_lote_abate"));
        q.paramByName(QStringLiteral("data_abate")).setAsDate(Lista ? Lista->DataAbate() : QDate());
        q.paramByName(QStringLiteral("id_lote_abate")).setValue(Lote(QStringLiteral("Lote")));
        q.open();
        // Slaughter records already present for this date and lot: with utiliza_endereco_rastr on,
        // they lead to the address controls being hidden.
        d->existe_registro_abate = q.field(0).asFloat() > 0;
    }

    const QList<QWidget *> enderecos{LabelEndereco, DBLookupComboBoxEndereco, GroupBox1};
    auto mostraEnderecos = [&](bool v) {
        for (QWidget *w : enderecos)
            if (w)
                w->setVisible(v);
        // The band-2 address also depends on its page, so it stays hidden while only one band is
        // weighed.
        pnlEnderecoB->setVisible(v && PageControlBandas->isTabVisible(1));
    };
    auto preseleciona = [&] {
        if (almoxarifado.isNull() || almoxarifado.toString().isEmpty()) {
            // The error is shown but not thrown, so the rest of the set-up goes on with the
            // address lists not loaded.
            ui::handleException(db::DbError(QStringLiteral(
                "É necessário informar o Almoxarifado de Produção no Cadastro de Linha de Produção! ")));
            return;
        }
        AbrirEnderecamento(d->Q_Enderecamento, DBLookupComboBoxEndereco);
        AbrirEnderecamento(d->Q_EnderecamentoBD2, cmdEnderecoBD2);
        if (!DBLookupComboBoxEndereco->currentText().isEmpty())
            AbrirCamara();
        // The message comes after both loads, because an empty result is the sign that no address
        // with usable capacity exists for the warehouse.
        if (d->Q_Enderecamento->isEmpty())
            ui::Dialogs::messageDlg(QStringLiteral("É necessário cadastrar o Endereçamento para o Almoxarifado ") +
                                        almoxarifado.toString() +
                                        QStringLiteral(" e informar a Capacidade para cada Câmara pertencente ao Endereço!"),
                                    ui::DialogType::Warning, ui::Button::OK);
    };
    // The four choices (gender, destination, typification, quality) are always on the form.
    if (eax) {
        if (d->utiliza_endereco) {
            mostraEnderecos(!(d->utiliza_endereco_rastr && d->existe_registro_abate));
            if (!(d->utiliza_endereco_rastr && d->existe_registro_abate))
                preseleciona();
        } else {
            mostraEnderecos(false);
        }
    } else if (p) {
        // Shown for the traceability mode while the lot has no slaughter record, or for plain
        // addressing when a warehouse is set.
        if ((d->utiliza_endereco_rastr && !d->existe_registro_abate) || (!d->utiliza_endereco_rastr && d->utiliza_endereco)) {
            mostraEnderecos(true);
            preseleciona();
        }
        // This test is not an else and has the last word. With no warehouse,
        // utiliza_endereco_rastr on and no slaughter record, the block above shows the controls
        // and reports the missing warehouse, and this one then hides them again.
        if (!d->utiliza_endereco || (d->utiliza_endereco_rastr && d->existe_registro_abate))
            mostraEnderecos(false);
    }
}

// Throws if the chamber type does not take carcasses or if the address is blocked, and returns
// silently otherwise.
void TF_PesagemAbateDetalhe::ValidarCamaraEndereco(double idEndereco)
{
    {
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral(R"(SELECT C.DESCRICAO, C.TIPO_CAMARA, C.ATIVO
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E, DRAVO_MAT.CAMARA C
 WHERE C.ID_CAMARA = E.ID_CAMARA
   AND E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado)"));
        q.paramByName(QStringLiteral("id_endereco_almoxarifado")).setAsFloat(idEndereco);
        q.open();
        const QString tipo = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("TIPO_CAMARA")).asString();
        // The same two types that the address list accepts. An address without a chamber row
        // passes here; ValidarEnderecoCarcaca itself refuses one that does not exist or is
        // inactive.
        if (!q.isEmpty() && tipo != QLatin1String("C") && tipo != QLatin1String("S"))
            throw db::DbError(QStringLiteral("O Endereçamento só pode ser Tipo de Câmara \"Carcaça\" ou \"Carcaça "
                                             "Sequestro\"! Por favor, verifique!"));
    }
    db::Query q(NomeDataBase);
    // Past blocks stay in the history, so the address must also be blocked now (SITUACAO = 'B').
    // The newest block sorts first, and its reason goes into the message.
    q.setSql(QStringLiteral(R"(SELECT * FROM (
SELECT H.TIPO, M.DESCRICAO
  FROM DRAVO_MAT.HISTORICO_BLOQUEIO_ENDERECO H, DRAVO_MAT.MOTIVO_BLOQUEIO_ENDERECO M, DRAVO_MAT.ENDERECO_ALMOXARIFADO E
 WHERE M.ID_MOTIVO_BLOQUEIO_ENDERECO = H.ID_MOTIVO_BLOQUEIO_ENDERECO
   AND E.ID_ENDERECO_ALMOXARIFADO = H.ID_ENDERECO_ALMOXARIFADO
   AND H.TIPO = 'B'
   AND E.SITUACAO = 'B'
   AND H.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado
 ORDER BY H.DATA DESC) T WHERE 1 = 1)"));
    q.paramByName(QStringLiteral("id_endereco_almoxarifado")).setAsFloat(idEndereco);
    q.open();
    if (!q.isEmpty() && q.fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("B"))
        throw db::DbError(QStringLiteral("Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: \"") +
                          q.fieldByName(QStringLiteral("DESCRICAO")).asString() + QStringLiteral("\" !"));
}

// Runs the checks from the chamber down to the product, and the first that fails throws with its
// own message. The result is therefore never false: a caller learns of a refusal through the
// exception.
bool TF_PesagemAbateDetalhe::ValidarEnderecoCarcaca(double idEspecie, double idEndereco)
{
    ValidarCamaraEndereco(idEndereco);
    db::Query e(NomeDataBase);
    // kContaEndereco refers to the alias E of the outer query, so that alias must stay. It counts
    // band 1 only, so a carcass takes one place and not two, and those slaughtered more than 30
    // days ago no longer take any. Null settings become carcass storage, mixing allowed and 0
    // positions.
    e.setSql(QStringLiteral(R"(SELECT E.ID_ENDERECO_ALMOXARIFADO, E.ID_CAMARA, E.DESCRICAO, E.ALOCADO, E.TIPO_ENDERECO,
       E.CODIGO_ALMOXARIFADO, E.NUMERO_POSICOES, NVL(E.MODO_ARMAZENAGEM, 'C') MODO_ARMAZENAGEM,
       NVL(E.PERMITE_MISTURAR_PRODUTOS, 1) PERMITE_MISTURAR_PRODUTOS,
       '(' || E.DESCRICAO || ')' ENDERECO,
       )") + QString::fromUtf8(kContaEndereco) + QStringLiteral(R"( QUANTIDADE_ENDERECADA,
       NVL(E.NUMERO_POSICOES, 0) - )") + QString::fromUtf8(kContaEndereco) + QStringLiteral(R"( NUMERO_POSICOES_DISPONIVEL
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E
 WHERE E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado
   AND E.ATIVO = 1)"));
    e.paramByName(QStringLiteral("id_endereco_almoxarifado")).setAsFloat(idEndereco);
    e.open();
    // An inactive address gives no row either, so it gets the same message as an unknown one.
    if (e.isEmpty())
        throw db::DbError(QStringLiteral("Operação não permitida! Endereço não encontrado ou não disponível!"));
    // Both helpers read from the current row of `e`, which has to stay open until the last check.
    auto s = [&](const char *c) { return e.fieldByName(QString::fromUtf8(c)).asString(); };
    auto n = [&](const char *c) { return e.fieldByName(QString::fromUtf8(c)).asFloat(); };
    if (s("MODO_ARMAZENAGEM") != QLatin1String("C"))
        throw db::DbError(QStringLiteral("Não é permitido endereçar Peças em Endereços configurados para Armazenar "
                                         "Pallets! Por favor, verifique!"));
    const QString tipo = s("TIPO_ENDERECO");
    // A single-place address is refused as soon as one carcass is counted; the next test also
    // refuses it when it is marked as allocated with none counted.
    if (tipo == QLatin1String("U") && n("QUANTIDADE_ENDERECADA") >= 1)
        throw db::DbError(QStringLiteral("Operação não permitida! O Endereço ") + s("ENDERECO") +
                          QStringLiteral(" é do tipo Único e já existe uma Carcaça endereçada!"));
    if (n("ALOCADO") == 1 && tipo == QLatin1String("U"))
        throw db::DbError(QStringLiteral("Operação não permitida! Endereço informado já alocado!"));
    // With 30 positions and 29 carcasses one place is left and the address passes; with 30
    // carcasses the remainder is 0 and it is refused. An address without a number of positions
    // counts as 0 and is refused too.
    if (tipo == QLatin1String("C") && n("NUMERO_POSICOES_DISPONIVEL") < 1)
        throw db::DbError(QStringLiteral("Operação não permitida! O Endereço ") + s("ENDERECO") +
                          QStringLiteral(" é do tipo Coletivo com Capacidade para ") + rtl::FloatToStr(n("NUMERO_POSICOES")) +
                          QStringLiteral(" Peças, e já existem ") + rtl::FloatToStr(n("QUANTIDADE_ENDERECADA")) +
                          QStringLiteral(" Peças endereçadas!"));
    db::Query p(NomeDataBase);
    p.setSql(QStringLiteral(R"(SELECT NVL(PR.SEQUENCIAL_PRODUTO, 0) SEQUENCIAL_PRODUTO,
       EG.ID_ESPECIE_GADO || ' - ' || EG.DESCRICAO DESCRICAO_ESPECIE_GADO
  FROM DRAVO_PEC.ESPECIE_GADO EG
  LEFT JOIN DRAVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
 WHERE EG.ID_ESPECIE_GADO = :id_especie_gado)"));
    p.paramByName(QStringLiteral("id_especie_gado")).setAsFloat(idEspecie);
    p.open();
    // The left join keeps the species when it has no product or the product row is gone, and NVL
    // turns both into 0. The product is needed for the mixing check below.
    if (!p.isEmpty() && p.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asFloat() == 0)
        throw db::DbError(QStringLiteral("Produto não parametrizado na Espécie de Gado ") +
                          p.fieldByName(QStringLiteral("DESCRICAO_ESPECIE_GADO")).asString() +
                          QStringLiteral("! Por favor, verifique!"));
    if (n("PERMITE_MISTURAR_PRODUTOS") == 0) {
        db::Query m(NomeDataBase);
        // Returns the products stored at the address that differ from the product of the new
        // carcass. If the species has product 10 and the address holds 3 carcasses of product 12,
        // one row with quantity 3 comes back and the save is refused; if it holds only product 10,
        // no row remains. A product whose carcasses are all cancelled, released or older than 30
        // days has quantity 0 and does not stand in the way.
        m.setSql(QStringLiteral(R"(SELECT * FROM (
SELECT P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO,
       (SELECT COUNT(*)
          FROM DRAVO_PEC.CARCACA_PESAGEM C2, DRAVO.V_POSICAO_ETIQUETA PO, DRAVO_PEC.ESPECIE_GADO EG2
         WHERE PO.ID = C2.ID_CARCACA_PESAGEM
           AND EG2.ID_ESPECIE_GADO = C2.ID_ESPECIE_GADO
           AND EG2.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
           AND C2.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
           AND PO.TIPO = 'G' AND PO.CANCELADO = 0 AND PO.LIBERADO_SAIDA = 0
           AND PO.DATA_ABATE >= (TRUNC(SYSDATE) - 30) AND PO.BANDA_CARCACA = 1) QUANTIDADE_ENDERECADA,
       NVL((SELECT EL.SEQUENCIAL_PRODUTO FROM DRAVO_PEC.ESPECIE_GADO EL WHERE EL.ID_ESPECIE_GADO = :id_especie_gado), 0)
         SEQUENCIAL_PRODUTO_LEITURA
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E, DRAVO_PEC.CARCACA_PESAGEM C, DRAVO_PEC.ESPECIE_GADO EG, DRAVO_VEN.PRODUTO P
 WHERE C.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
   AND EG.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
   AND P.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
   AND C.DATA_BAIXA IS NULL
   AND E.PERMITE_MISTURAR_PRODUTOS = 0
   AND E.ATIVO = 1
   AND E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado
 GROUP BY P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, E.ID_ENDERECO_ALMOXARIFADO
) T WHERE T.SEQUENCIAL_PRODUTO <> T.SEQUENCIAL_PRODUTO_LEITURA AND T.QUANTIDADE_ENDERECADA > 0)"));
        m.paramByName(QStringLiteral("id_especie_gado")).setAsFloat(idEspecie);
        m.paramByName(QStringLiteral("id_endereco_almoxarifado")).setAsFloat(idEndereco);
        m.open();
        // Several other products may be stored there; the message names the first row only.
        if (!m.isEmpty())
            throw db::DbError(QStringLiteral("Já existem ") +
                              rtl::FloatToStr(m.fieldByName(QStringLiteral("QUANTIDADE_ENDERECADA")).asFloat()) +
                              QStringLiteral(" Peças do Produto ") + m.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() +
                              QStringLiteral(" - ") + m.fieldByName(QStringLiteral("DESCRICAO")).asString() +
                              QStringLiteral("  endereçadas neste endereço, e não é permitido misturar Produtos! Por "
                                             "favor, verifique!"));
    }
    return true;
}
