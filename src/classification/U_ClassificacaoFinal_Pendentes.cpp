// Badges read while another connection held the database: the save could not start, nothing
// was written, and the carcass has moved on. The station keeps each badge with the choices it
// was read under and saves it as soon as the database frees; one that waits too long goes on a
// list the operator sees, until it is saved or he dismisses it. Another station that saved the
// carcass meanwhile leaves nothing to save here.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_Gravacao.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {

QString NomePendente(const ClassificacaoFinalEstado::CrachaPendente &p)
{
    return p.banda == QStringLiteral("AB") ? p.cracha : p.cracha + p.banda;
}

} // namespace

// The choices as the save reads them: the edits' texts.
QStringList TF_ClassificacaoFinal::TextosEscolha() const
{
    return {DBEditEspecie->text(),   DBEditTipificacao->text(), DBEditTipificacaoCarcaca->text(),
            DBEditQualidade->text(), DBEditEndereco->text(),    DBEditIdade->text()};
}

void TF_ClassificacaoFinal::PoeTextosEscolha(const QStringList &textos)
{
    QLineEdit *const edits[] = {DBEditEspecie,   DBEditTipificacao, DBEditTipificacaoCarcaca,
                                DBEditQualidade, DBEditEndereco,    DBEditIdade};
    for (int i = 0; i < int(std::size(edits)) && i < textos.size(); ++i)
        edits[i]->setText(textos.at(i));
}

// The badge of a save that found the database busy; kept once, since the first time.
void TF_ClassificacaoFinal::GuardaPendente(const QString &texto, const QStringList &escolhas)
{
    const classificacao::Cracha lido = LeCracha(texto);
    for (const ClassificacaoFinalEstado::CrachaPendente &p : std::as_const(d->pendentes))
        if (p.cracha == lido.codigo && p.banda == lido.banda)
            return;
    d->pendentes.append({texto, lido.codigo, lido.banda, escolhas, QDateTime::currentDateTime()});
    qCInfo(lcClassificacao).noquote() << "crachá guardado até o banco de dados liberar:" << texto;
    MostraPendentes();
    TimerPendentes->start();
}

void TF_ClassificacaoFinal::TimerPendentesTimer()
{
    MostraPendentes();
    if (d->pendentes.isEmpty()) {
        TimerPendentes->stop();
        return;
    }
    // Never in the middle of the operator's work: a badge being identified or saved, input
    // waiting, a message open, a record read and not saved yet.
    if (d->trabalhosEmCurso > 0 || !d->entradasRetidas.isEmpty() || QApplication::activeModalWidget() ||
        (cds_Registro->active() && cds_Registro->state() == db::DataSetState::Edit))
        return;
    // Asked without waiting: the station stays responsive while the database is held.
    if (!Global_Library->DBXConnection->writeLockFree())
        return;
    GravaPendente();
}

// The first badge kept, saved under the choices it was read with; the operator's current
// choices are back afterwards.
void TF_ClassificacaoFinal::GravaPendente()
{
    const ClassificacaoFinalEstado::CrachaPendente p = d->pendentes.first();
    const TrabalhoClassificacao trabalho(*this);
    const QStringList atuais = TextosEscolha();
    struct Volta {
        TF_ClassificacaoFinal &f;
        const QStringList &atuais;
        ~Volta()
        {
            f.PoeTextosEscolha(atuais);
            f.MostraPendentes();
        }
    } volta{*this, atuais};
    EditCracha->setText(p.texto);
    d->vBanda = p.banda;
    bool aberto = false;
    try {
        // Not found: the carcass was classified meanwhile (by another station too).
        aberto = AbreRegistro(p.cracha);
        if (aberto) {
            cds_Registro->edit();
            PoeTextosEscolha(p.escolhas);
            d->gravacao->Grava();
        }
    } catch (...) {
        d->pendentes.removeFirst();
        EditCracha->clear();
        throw;
    }
    if (aberto && d->gravacao->FicouPendente())
        return;
    if (!aberto) {
        qCInfo(lcClassificacao).noquote() << "crachá guardado já classificado:" << p.texto;
        EditCracha->clear();
    }
    for (qsizetype i = 0; i < d->pendentes.size(); ++i)
        if (d->pendentes.at(i).cracha == p.cracha && d->pendentes.at(i).banda == p.banda) {
            d->pendentes.removeAt(i);
            break;
        }
}

void TF_ClassificacaoFinal::MostraPendentes()
{
    const QDateTime agora = QDateTime::currentDateTime();
    QStringList aguardando, antigos;
    for (const ClassificacaoFinalEstado::CrachaPendente &p : std::as_const(d->pendentes)) {
        if (p.desde.msecsTo(agora) < d->esperaPendenteMs)
            aguardando << NomePendente(p);
        else
            antigos << QStringLiteral("Crachá %1 não gravado: banco de dados em uso desde %2")
                           .arg(NomePendente(p), p.desde.toString(QStringLiteral("HH:mm:ss")));
    }
    lblPendentes->setText(QStringLiteral("Aguardando o banco de dados para gravar o crachá: ") +
                          aguardando.join(QStringLiteral(", ")));
    lblPendentes->setVisible(!aguardando.isEmpty());
    // Rebuilt only when it changed: the operator's selection stays.
    QStringList naLista;
    for (int i = 0; i < lstPendentes->count(); ++i)
        naLista << lstPendentes->item(i)->text();
    if (naLista != antigos) {
        const int linha = lstPendentes->currentRow();
        lstPendentes->clear();
        lstPendentes->addItems(antigos);
        lstPendentes->setCurrentRow(std::min(linha, int(lstPendentes->count()) - 1));
    }
    pnlPendentes->setVisible(!antigos.isEmpty());
}

// The operator gives up the selected badge of the list (the first when none is selected).
void TF_ClassificacaoFinal::btnDescartaPendenteClick()
{
    if (lstPendentes->count() == 0)
        return;
    const QString escolhido = lstPendentes->item(std::max(lstPendentes->currentRow(), 0))->text();
    const QDateTime agora = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < d->pendentes.size(); ++i) {
        const ClassificacaoFinalEstado::CrachaPendente &p = d->pendentes.at(i);
        if (p.desde.msecsTo(agora) >= d->esperaPendenteMs &&
            escolhido.startsWith(QStringLiteral("Crachá %1 ").arg(NomePendente(p)))) {
            qCInfo(lcClassificacao).noquote() << "crachá guardado descartado pelo operador:" << p.texto;
            d->pendentes.removeAt(i);
            break;
        }
    }
    MostraPendentes();
}
