/*
 * Shows operator messages in a topmost dialog with red text and an optional error sound, and also
 * looks up the weights of a traced reception item. MostraMensagemPadrao builds the dialog, sets
 * its text, font, sound flag and visible buttons, and then runs it modally. Showing it triggers
 * showEvent, which plays the sound, and a click on a button ends it with that button's result
 * code. When dialogs are answered without a window, the message goes through ui::Dialogs instead.
 * BuscaRastreioOrigem is independent of the dialog and runs one query.
 */
#include "U_MensagemPadrao.h"
#include "framework/U_DataModule_Library.h"

#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LibraryRoot.h"
#include "platform/ui/ProcessMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// The window flags ask for a title bar without a close button, so the dialog is normally left
// through its buttons, although Escape still rejects it as in any QDialog. All three buttons are
// created here, and the code that shows the dialog hides those it does not want.
TF_MensagemPadrao::TF_MensagemPadrao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    PlayerErro = QStringLiteral("c:\\work\\Erro.wav");

    pnlMsg = new QWidget(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    QFont f(QStringLiteral("Verdana"));
    lblMsg->setFont(f);
    QPalette pal = lblMsg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(pal);

    btnOk = new QPushButton(QStringLiteral("Ok"), pnlMsg);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnSim = new QPushButton(QStringLiteral("&Sim"), pnlMsg);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("&Não"), pnlMsg);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    // Ok ends with the standard Accepted code, while Sim and Não return ui::Button values, so a
    // caller that offers them must compare the result of exec() with those.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(int(ui::Button::Yes)); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(int(ui::Button::No)); });

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    botoes->addStretch();
    auto *painel = new QVBoxLayout(pnlMsg);
    painel->addWidget(lblMsg, 1);
    painel->addLayout(botoes);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlMsg);
    resize(640, 320);
}

void TF_MensagemPadrao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Clears the result of an earlier showing, so that SomTocado stays empty when this showing
    // plays no sound.
    SomTocado.reset();
    if (DisparaSomErro)
        SomTocado = io::playSound(PlayerErro); // a beep when there is no file; never an error
    ui::processMessages();
}

// Blocks until the operator closes the message, except in the path without a window. The text is
// trimmed in both paths.
void MostraMensagemPadrao(const QString &texto, int tamanhoFonte, bool tocarSom)
{
    // This test comes before the form is built: with nobody there to click, exec() would wait
    // forever. The sound request is still honoured, since showEvent will not run.
    if (ui::Dialogs::answeredWithoutWindow()) { // tests and unattended runs
        if (tocarSom)
            io::playSound(QStringLiteral("c:\\work\\Erro.wav"));
        ui::Dialogs::message(ui::DialogType::Error, QStringLiteral("Mensagem"), texto.trimmed());
        return;
    }
    // The main window is the Qt parent, but the unique_ptr destroys the form when this function
    // ends. The QObject destructor removes it from its parent, so it is not deleted twice, and
    // messages do not pile up under the main window.
    auto form = std::make_unique<TF_MensagemPadrao>(ui::libraryMainWindow());
    QFont f = form->lblMsg->font();
    // A size of zero or less keeps the label's current size, because Qt requires a positive point
    // size.
    f.setPointSize(tamanhoFonte > 0 ? tamanhoFonte : f.pointSize());
    form->lblMsg->setFont(f);
    form->lblMsg->setText(texto.trimmed());
    // Must be set before exec(), since showEvent reads the flag while the dialog is opening.
    form->DisparaSomErro = tocarSom;
    form->btnSim->hide();
    form->btnNao->hide();
    form->btnOk->show();
    form->exec();
}

// Sums the lot weights linked to one traced item into received, produced and remaining totals,
// along with its reception order, date and unit.
TRastreioOrigem BuscaRastreioOrigem(double idRecepcaoItemRastreado)
{
    TRastreioOrigem r;
    db::Query q(NomeDataBase);
    // A lot with a reception item counts as received. A lot without one counts as produced if it
    // has id_tabela_pcp and no return lot; other lots add zero. Received lots of 300 and 200 with
    // a produced lot of 180 give 500, 180 and a balance of 320. The balance repeats both sums
    // because a column alias cannot be used within the same SELECT list, so a change to either
    // rule must be made in both places. It goes negative when more was produced than received.
    q.setSql(QStringList{
        QStringLiteral("SELECT i.id_recepcao_item_rastreado,"),
        QStringLiteral("       r.id_recepcao_produto id_ordemRecebimento,"),
        QStringLiteral("       r.data_recepcao,"),
        QStringLiteral("       pr.codigo_produto,"),
        QStringLiteral("       SUBSTR(pr.descricao, 1, 40) descricao,"),
        QStringLiteral("       i.sif,"),
        QStringLiteral("       NVL(i.tipo_documento, r.tipo_certificado) tipo_documento,"),
        QStringLiteral("       NVL(i.numero_documento, r.numero_certificado) numero_documento,"),
        QStringLiteral("       i.data_producao,"),
        QStringLiteral("       i.data_validade,"),
        QStringLiteral("       i.lote,"),
        QStringLiteral("       i.codigo_unidade_medida,"),
        QStringLiteral("       SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END) Recepcionado,"),
        QStringLiteral("       SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL"),
        QStringLiteral("                 AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END) Produzido,"),
        QStringLiteral("       SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END) -"),
        QStringLiteral("       SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL"),
        QStringLiteral("                 AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END) Saldo"),
        QStringLiteral("  FROM dravo_pcp.recepcao_item_rastreado i,"),
        QStringLiteral("       dravo_ven.recepcao_produto r,"),
        QStringLiteral("       dravo_ven.produto pr,"),
        QStringLiteral("       dravo_pcp.lote_entrada l"),
        QStringLiteral(" WHERE r.id_recepcao_produto = i.id_recepcao_produto"),
        QStringLiteral("   AND pr.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("   AND l.id_rastreio_origem = i.id_recepcao_item_rastreado"),
        QStringLiteral("   AND nvl(i.ignorar_recepcao,0) = 0"),
        QStringLiteral("   AND i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado"),
        QStringLiteral(" GROUP BY i.id_recepcao_item_rastreado, r.id_recepcao_produto, r.data_recepcao,"),
        QStringLiteral("          pr.codigo_produto, SUBSTR(pr.descricao, 1, 40), i.sif,"),
        QStringLiteral("          NVL(i.tipo_documento, r.tipo_certificado), NVL(i.numero_documento, r.numero_certificado),"),
        QStringLiteral("          i.data_producao, i.data_validade, i.lote, i.codigo_unidade_medida")});
    q.paramByName(QStringLiteral("id_recepcao_item_rastreado")).setAsFloat(idRecepcaoItemRastreado);
    q.open();
    // The joins are inner, so an item that has no lots yet gives no row, just like an unknown or
    // ignored item. In these cases the caller receives the structure as it was constructed.
    if (q.eof())
        return r;
    r.idOrdemRecebimento = q.fieldByName(QStringLiteral("id_ordemRecebimento")).asFloat();
    r.idRastreioOrigem = q.fieldByName(QStringLiteral("id_recepcao_item_rastreado")).asFloat();
    r.dataRecebimento = q.fieldByName(QStringLiteral("data_recepcao")).asDays();
    r.pesoRecepcionado = q.fieldByName(QStringLiteral("Recepcionado")).asFloat();
    r.pesoProduzido = q.fieldByName(QStringLiteral("Produzido")).asFloat();
    r.saldoProduzir = q.fieldByName(QStringLiteral("Saldo")).asFloat();
    r.unidadeMedida = q.fieldByName(QStringLiteral("codigo_unidade_medida")).asString();
    return r;
}
