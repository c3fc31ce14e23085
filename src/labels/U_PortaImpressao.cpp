/*
 * Stores the chosen print port in the first line of PORT.INI and offers the dialog to pick it. The
 * reading and writing functions share one line format, the mark [PORTA] followed by the port name,
 * so both must change together. The dialog loads the stored port when shown and writes it back on
 * OK; other code asks LePortaImpressao for it.
 */
#include "U_PortaImpressao.h"

#include "platform/io/WindowsNames.h"
#include "platform/rtl/TextosQt.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

QString arquivoPorta() { return io::localPath(QStringLiteral(".\\PORT.INI")); }

const QLatin1String MARCA("[PORTA]");

} // namespace

bool ExisteArquivoPorta() { return QFile::exists(arquivoPorta()); }

// An absent file, a first line without the mark and a blank name all give an empty string, so
// callers need one test for no port. Only a file that exists but cannot be opened throws.
QString LePortaImpressao()
{
    QFile f(arquivoPorta());
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Erro de E/S ao ler %1: %2").arg(f.fileName(), rtl::textoErroQt(f.errorString())).toStdString());
    QByteArray linha = f.readLine();
    f.close();
    while (linha.endsWith('\n') || linha.endsWith('\r'))
        linha.chop(1);
    // The serial-port settings stored in the same file carry no port line.
    if (!linha.startsWith(MARCA.data()))
        return QString();
    // 7 is the length of MARCA: "[PORTA] LPT1" leaves " LPT1", and trimming gives "LPT1". The two
    // must be kept in step.
    return QString::fromUtf8(linha.mid(7)).trimmed();
}

// Replaces the file as a whole, so afterwards it holds just the port line, without a line break.
void GravaPortaImpressao(const QString &porta)
{
    QFile f(arquivoPorta());
    if (f.exists() && !f.remove())
        throw std::runtime_error(QStringLiteral("Erro de E/S ao apagar %1: %2").arg(f.fileName(), rtl::textoErroQt(f.errorString())).toStdString());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Erro de E/S ao criar %1: %2").arg(f.fileName(), rtl::textoErroQt(f.errorString())).toStdString());
    const QByteArray linha = QByteArray("[PORTA] ") + porta.toUtf8();
    // The write is buffered, so a failure may show only at the flush. Both are checked before
    // closing, and a short write counts as a failure too.
    const bool ok = f.write(linha) == linha.size() && f.flush();
    f.close();
    if (!ok)
        throw std::runtime_error(QStringLiteral("Erro de E/S ao gravar %1: %2").arg(f.fileName(), rtl::textoErroQt(f.errorString())).toStdString());
}

QStringList PortasImpressao()
{
    return {QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("GENERIC"), QStringLiteral("LPT1"),
            QStringLiteral("LPT2"), QStringLiteral("LPT3"),  QStringLiteral("LPT4"),    QStringLiteral("COM1"),
            QStringLiteral("COM2"), QStringLiteral("COM3"),  QStringLiteral("COM4")};
}

// A stored port outside the list is added so that it can be selected. With an empty port nothing
// is added and, unless the box has an empty entry, the index becomes -1, no selection.
void EscolhePortaGravada(QComboBox *caixa, const QString &porta)
{
    if (!porta.isEmpty() && caixa->findText(porta) < 0)
        caixa->addItem(porta);
    caixa->setCurrentIndex(caixa->findText(porta));
}

TF_PortaImpressao::TF_PortaImpressao(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_PortaImpressao"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    b_OK = AdicionaBotao(QStringLiteral("b_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a Porta de Impressão"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), Client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    cbPorta = new QComboBox(GroupBox1);
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setEditable(true); // shows a stored port that is not in the list
    cbPorta->addItems(PortasImpressao());
    // Filling an empty combo box selects its first entry, which would offer PRN as if it had been
    // chosen. Index and text are cleared so that OK without a choice is rejected.
    cbPorta->setCurrentIndex(-1);
    cbPorta->setEditText(QString());
    auto *g = new QVBoxLayout(GroupBox1);
    g->addWidget(cbPorta);
    auto *l = new QVBoxLayout(Client);
    l->addWidget(GroupBox1);
    l->addStretch();
    ui::connectGuarded(b_OK, &QToolButton::clicked, this, &TF_PortaImpressao::b_OKClick);
}

void TF_PortaImpressao::showEvent(QShowEvent *e)
{
    TF_Global_Form5::showEvent(e);
    if (ExisteArquivoPorta())
        cbPorta->setEditText(LePortaImpressao());
}

// An empty text leaves the dialog open for another try. The port is saved before accept(), so if
// writing throws, the dialog is not closed as confirmed.
void TF_PortaImpressao::b_OKClick()
{
    if (cbPorta->currentText().isEmpty()) {
        ui::Dialogs::messageDlg(QStringLiteral("A porta de impressão não foi selecionada!"), ui::DialogType::Error,
                                ui::Button::OK);
        return;
    }
    GravaPortaImpressao(cbPorta->currentText());
    accept();
}
