// The classification station's badge reader on whatever a reader can send: the serial
// reader's bytes through the form's own packet framer (badges, and commands with an "A" or
// "B"), or the keys a keyboard-wedge reader types ("X" + a command, or a badge, then Enter).
// The form runs headless on the demo plant, whose day is moved to 02/03/2026 so the badges of
// the corpus ("0001" + "02032026") find their animals. Each input gets a fresh form; the
// database keeps what earlier inputs saved (a badge read again: "Crachá inexistente ou Já foi Lido !").
//
// Input: the first byte picks the reader (even: serial, odd: keyboard), the rest is what it sends.

#include "BancoDemo.h"

#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_ClassificacaoFinal_Comandos.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/io/SerialPort.h"
#include "platform/oracle/Oracle.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QDate DiaAbate(2026, 3, 2);
// Enough for any badge or command; longer inputs only repeat the same paths slower.
constexpr size_t MaximoTeclas = 96;

struct Estacao {
    int argc = 1;
    char nome[16] = "fuzz_leitor";
    char *argv[2] = {nome, nullptr};
    QApplication *app; // lives until the process ends: Qt's own globals go before it would
    QTemporaryDir pasta;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;

    Estacao()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The station's messages and warnings, thousands a minute here, only slow the run.
        qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext &, const QString &texto) {
            if (tipo == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(texto));
                std::abort();
            }
        });
        app = new QApplication(argc, argv);
        // Labels go to files of a private folder; no serial port is opened.
        QFile mapa(pasta.filePath(QStringLiteral("dravo-io.ini")));
        if (!mapa.open(QIODevice::WriteOnly))
            qFatal("mapa de portas não criado");
        mapa.write(QStringLiteral("[printers]\nLPT1=file:%1/lpt1.prn\nLPT2=file:%1/lpt2.prn\n"
                                  "[folders]\ntemp=%1\nworking=%1\n")
                       .arg(pasta.path())
                       .toUtf8());
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        qputenv("DRAVO_ROLE_PASSWORD", "FUZZ2026");
        qputenv("ClientName", "DEMO-CLASSIFICACAO");

        const QString conexao = QStringLiteral("fuzz-leitor");
        const QString caminho = fuzz::bancoDemo(conexao);
        QVariantMap nada;
        const QSqlDatabase db = QSqlDatabase::database(conexao, false);
        for (const char *sql : {
                 "UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ID_PARAMETRO_BALANCA = 2",
                 "UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0",
                 "UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET DATA_ABATE = DATE '2026-03-02' WHERE DATA_ABATE = TRUNC(SYSDATE)",
                 "UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_ABATE = DATE '2026-03-02' WHERE DATA_ABATE = TRUNC(SYSDATE)"})
            oracle::execute(db, QString::fromLatin1(sql), nada);

        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        classificacao::CarregaBiblioteca();
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(caminho).toUtf8());
    }
};

// The key a keyboard-wedge reader sends for one character.
void tecla(uint8_t c)
{
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo)
        return;
    int k;
    QString texto = QString(QChar(char16_t(c)));
    if (c == '\r' || c == '\n') {
        k = Qt::Key_Return;
        texto = QStringLiteral("\r");
    } else if (c >= 'a' && c <= 'z') {
        k = Qt::Key_A + (c - 'a');
    } else {
        k = c; // Qt's key codes of Latin-1 characters are their upper-case code points
    }
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &press);
    if (QWidget *depois = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, texto);
        QApplication::sendEvent(depois, &release);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Estacao estacao;
    if (size == 0)
        return 0;
    const bool teclado = data[0] & 1;
    const QByteArray lido(reinterpret_cast<const char *>(data + 1), qsizetype(std::min(size - 1, MaximoTeclas)));

    estacao.dialogos->clear();
    auto form = std::make_unique<TF_ClassificacaoFinal>();
    form->show();
    form->activateWindow();
    form->cxDateEditDataAbate->setDate(DiaAbate);
    classificacao::RecarregaDataAbate(*form);
    form->EditCracha->setFocus();
    QApplication::processEvents();

    if (teclado) {
        for (char c : lido)
            tecla(uint8_t(c));
        tecla('\r');
    } else {
        // The stop character the station sets when it opens the reader's port.
        if (form->DataPacketLeitor->stopString.isEmpty())
            form->DataPacketLeitor->stopString = QStringLiteral("\r");
        form->DataPacketLeitor->feed(lido + '\r');
    }
    QApplication::processEvents();
    form.reset();
    return 0;
}
