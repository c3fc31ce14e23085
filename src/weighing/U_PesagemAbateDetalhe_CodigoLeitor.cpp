// Reader command codes of the weighing form: "X", a command naming a choice and the id of
// the wanted row, from a keyboard-wedge reader. A code selects only the row whose id it
// carries exactly; anything else is refused with the error sound and a message, so a reader
// can never pick a wrong destination or quality by a partial match.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QTabWidget>

#include <algorithm>

namespace {

struct ComandoLeitor {
    const char *comando;
    QComboBox *TCF_PesagemAbateDetalhe::*banda1;
    const char *banda2; // the band-2 choice, found by its name
    const char *escolha; // what the operator reads in a refusal
};

// Five-character commands first: "ALTF6" must not be read as an unknown two-character one.
const ComandoLeitor kComandos[] = {
    {"ALTF6", &TCF_PesagemAbateDetalhe::DBLookupComboBoxRaca, "cmbRacaB", "Raça"},
    {"ALTF7", &TCF_PesagemAbateDetalhe::DBLookupComboBoxIdade, "cmbIdadeB", "Idade"},
    {"ALTF8", &TCF_PesagemAbateDetalhe::DBLookupComboBoxMercado, "cmbMercadoB", "Mercado"},
    {"ALTF9", &TCF_PesagemAbateDetalhe::DBLookupComboBoxOcorrencia, "cmbOcorrenciaB", "Ocorrência"},
    {"F2", &TCF_PesagemAbateDetalhe::DBLookupComboBox1, "cmbGeneroB", "Gênero"},
    {"F3", &TCF_PesagemAbateDetalhe::DBLookupComboBox2, "cmbDestinoB", "Destino"},
    {"F4", &TCF_PesagemAbateDetalhe::DBLookupComboBox5, "cmbTipificacaoB", "Tipificação"},
    {"F5", &TCF_PesagemAbateDetalhe::DBLookupComboBox3, "cmbQualidadeB", "Qualidade"},
};

// The row whose id is exactly `id` (a whole number), -1 when none.
int linhaDoId(const QComboBox *c, const QString &id)
{
    bool ok = false;
    const qlonglong procurado = id.toLongLong(&ok);
    if (!ok || id.isEmpty() || !std::all_of(id.cbegin(), id.cend(), [](QChar ch) { return ch.isDigit(); }))
        return -1;
    for (int i = 0; i < c->count(); ++i) {
        bool okItem = false;
        const double v = c->itemData(i).toDouble(&okItem);
        if (okItem && v == double(procurado))
            return i;
    }
    return -1;
}

bool podeTerFoco(const QWidget *w)
{
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

} // namespace

void TF_PesagemAbateDetalhe::ProcessarCodigoLeitor(const QString &codigo)
{
    d->vCodigoBarraUSB.clear();
    const QString c = codigo.toUpper();
    const int aba = PageControlBandas->currentIndex();
    // The band-2 choices answer only while their page is shown.
    if (aba == 1 && !PageControlBandas->isTabVisible(1))
        return;
    auto recusa = [this](const QString &texto) {
        SomErro();
        ui::Dialogs::messageDlg(texto, ui::DialogType::Error, ui::Button::OK);
    };
    const ComandoLeitor *cmd = nullptr;
    for (const ComandoLeitor &opcao : kComandos) {
        if (c.mid(1, int(qstrlen(opcao.comando))) == QLatin1String(opcao.comando)) {
            cmd = &opcao;
            break;
        }
    }
    if (!c.startsWith(QLatin1Char('X')) || !cmd) {
        recusa(QStringLiteral("Código de leitura não reconhecido: %1").arg(c));
        return;
    }
    QComboBox *lista = aba == 1 ? findChild<QComboBox *>(QLatin1String(cmd->banda2)) : this->*(cmd->banda1);
    if (lista)
        lista->setVisible(true);
    const QString escolha = QString::fromUtf8(cmd->escolha) + (aba == 1 ? QStringLiteral(" (Carcaça #2)") : QString());
    if (!podeTerFoco(lista)) {
        recusa(QStringLiteral("%1 não disponível para o código de leitura %2").arg(escolha, c));
        return;
    }
    lista->setFocus(Qt::OtherFocusReason);
    QString id = c.mid(1 + int(qstrlen(cmd->comando)));
    id.remove(QLatin1Char('X'));
    id.remove(QStringLiteral("\r\n"));
    const int indice = linhaDoId(lista, id);
    if (indice < 0) {
        recusa(QStringLiteral("Nenhum(a) %1 com o código %2!").arg(escolha, id));
        return;
    }
    lista->setCurrentIndex(indice);
    // Band 2's market and occurrence follow band 1's.
    if (aba == 0) {
        const char *segue = lista == DBLookupComboBoxMercado      ? "cmbMercadoB"
                            : lista == DBLookupComboBoxOcorrencia ? "cmbOcorrenciaB"
                                                                  : nullptr;
        if (auto *b = segue ? findChild<QComboBox *>(QLatin1String(segue)) : nullptr) {
            const int i = linhaDoId(b, id);
            if (i >= 0)
                b->setCurrentIndex(i);
        }
    }
}
