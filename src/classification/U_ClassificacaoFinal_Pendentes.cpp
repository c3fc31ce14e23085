// Badges read while another connection held the database: the save could not start, nothing
// was written, and the carcass has moved on. The station keeps each badge with the choices it
// was read under and saves it as soon as the database frees; one that waits too long goes on a
// list the operator sees, until it is saved or he dismisses it. Another station that saved the
// carcass meanwhile leaves nothing to save here. Each kept badge is in a file of the station's
// temporary folder as well, from the moment it starts waiting until it is saved or dismissed, so
// that closing or killing the station does not lose it: the next start takes it up again.

#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_Gravacao.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_EtiquetasDevidas.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {

using Pendente = ClassificacaoFinalEstado::CrachaPendente;

const QString kArquivoPendentes = QStringLiteral("crachas_pendentes.json");

QString NomePendente(const Pendente &p)
{
    return p.banda == QStringLiteral("AB") ? p.cracha : p.cracha + p.banda;
}

bool MesmoPendente(const Pendente &a, const Pendente &b)
{
    return a.cracha == b.cracha && a.banda == b.banda && a.dataAbate == b.dataAbate && a.empresa == b.empresa;
}

QList<Pendente> PendentesDoArquivo()
{
    QList<Pendente> lista;
    for (const QJsonValue &v : classificacao::LeArquivoDevido(kArquivoPendentes)) {
        const QJsonObject o = v.toObject();
        Pendente p;
        p.texto = o.value(QStringLiteral("texto")).toString();
        p.cracha = o.value(QStringLiteral("cracha")).toString();
        p.banda = o.value(QStringLiteral("banda")).toString();
        for (const QJsonValue &e : o.value(QStringLiteral("escolhas")).toArray())
            p.escolhas << e.toString();
        p.desde = QDateTime::fromString(o.value(QStringLiteral("desde")).toString(), Qt::ISODateWithMs);
        p.dataAbate = QDate::fromString(o.value(QStringLiteral("dataAbate")).toString(), Qt::ISODate);
        p.empresa = o.value(QStringLiteral("empresa")).toInt();
        if (!p.cracha.isEmpty() && p.desde.isValid() && p.dataAbate.isValid())
            lista << p;
    }
    return lista;
}

void GravaPendentesNoArquivo(const QList<Pendente> &lista)
{
    QJsonArray itens;
    for (const Pendente &p : lista)
        itens.append(QJsonObject{{QStringLiteral("texto"), p.texto},
                                 {QStringLiteral("cracha"), p.cracha},
                                 {QStringLiteral("banda"), p.banda},
                                 {QStringLiteral("escolhas"), QJsonArray::fromStringList(p.escolhas)},
                                 {QStringLiteral("desde"), p.desde.toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("dataAbate"), p.dataAbate.toString(Qt::ISODate)},
                                 {QStringLiteral("empresa"), p.empresa}});
    classificacao::GravaArquivoDevido(kArquivoPendentes, itens);
}

// `p` added to the file (`guarda`) or taken out of it.
void AtualizaArquivo(const Pendente &p, bool guarda)
{
    try {
        QList<Pendente> lista = PendentesDoArquivo();
        const qsizetype antes = lista.size();
        lista.removeIf([&](const Pendente &x) { return MesmoPendente(x, p); });
        if (guarda)
            lista << p;
        if (guarda || lista.size() != antes)
            GravaPendentesNoArquivo(lista);
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao).noquote() << "arquivo dos crachás guardados não atualizado:" << p.texto << e.what();
    }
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
    const Pendente novo{texto, lido.codigo, lido.banda, escolhas, QDateTime::currentDateTime(), DataAbate(), Empresa()};
    for (const Pendente &p : std::as_const(d->pendentes))
        if (MesmoPendente(p, novo))
            return;
    d->pendentes.append(novo);
    AtualizaArquivo(novo, true);
    qCInfo(lcClassificacao).noquote() << "crachá guardado até o banco de dados liberar:" << texto;
    MostraPendentes();
    TimerPendentes->start();
}

// The badges kept by an earlier run of the station (closed or killed while they waited) wait
// here again, since the time they were first kept.
void TF_ClassificacaoFinal::CarregaPendentes()
{
    try {
        for (const Pendente &p : PendentesDoArquivo()) {
            if (std::any_of(d->pendentes.cbegin(), d->pendentes.cend(), [&](const Pendente &x) { return MesmoPendente(x, p); }))
                continue;
            d->pendentes.append(p);
            qCInfo(lcClassificacao).noquote() << "crachá guardado antes, ainda não gravado:" << p.texto;
        }
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "crachás guardados não lidos:" << e.what();
    }
    MostraPendentes();
    if (!d->pendentes.isEmpty())
        TimerPendentes->start();
}

bool TF_ClassificacaoFinal::CaixaNaFrente() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window();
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
    if (d->trabalhosEmCurso > 0 || !d->entradasRetidas.isEmpty() || CaixaNaFrente() ||
        (cds_Registro->active() && cds_Registro->state() == db::DataSetState::Edit))
        return;
    // Asked without waiting: the station stays responsive while the database is held.
    if (!Global_Library->DBXConnection->writeLockFree())
        return;
    GravaPendente();
}

// The first badge kept of the station's slaughter day and company, saved under the choices it
// was read with; the operator's current choices are back afterwards. One of another day or
// company (kept before a restart) is never saved onto this day's carcass of the same badge: it
// stays on the list for the operator.
void TF_ClassificacaoFinal::GravaPendente()
{
    const QDate dia = DataAbate();
    const int empresa = Empresa();
    const auto daVez = std::find_if(d->pendentes.cbegin(), d->pendentes.cend(),
                                    [&](const Pendente &x) { return x.dataAbate == dia && x.empresa == empresa; });
    if (daVez == d->pendentes.cend())
        return;
    const Pendente p = *daVez;
    auto retira = [this, &p] {
        d->pendentes.removeIf([&](const Pendente &x) { return MesmoPendente(x, p); });
        AtualizaArquivo(p, false);
    };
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
        retira();
        EditCracha->clear();
        throw;
    }
    if (aberto && d->gravacao->FicouPendente())
        return;
    if (!aberto) {
        qCInfo(lcClassificacao).noquote() << "crachá guardado já classificado:" << p.texto;
        EditCracha->clear();
    }
    retira();
}

void TF_ClassificacaoFinal::MostraPendentes()
{
    const QDateTime agora = QDateTime::currentDateTime();
    QStringList aguardando, antigos;
    for (const Pendente &p : std::as_const(d->pendentes)) {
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
        const Pendente &p = d->pendentes.at(i);
        if (p.desde.msecsTo(agora) >= d->esperaPendenteMs &&
            escolhido.startsWith(QStringLiteral("Crachá %1 ").arg(NomePendente(p)))) {
            qCInfo(lcClassificacao).noquote() << "crachá guardado descartado pelo operador:" << p.texto;
            AtualizaArquivo(p, false);
            d->pendentes.removeAt(i);
            break;
        }
    }
    MostraPendentes();
}
