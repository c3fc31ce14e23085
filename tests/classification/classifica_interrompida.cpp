// A classification station that saves one badge and, inside the save's transaction (the
// chamber check runs after every write), either waits to be killed ("espera") or goes on
// ("segue"). With "concorre" it reads the badge, says "LIDO", waits for a line on its input,
// says "GRAVANDO", saves and says "CONCLUIDA 1" (committed) or "CONCLUIDA 0". With "guarda"
// (another connection holds the database) it reads the badge, says "GUARDADO" once the badge
// waits for the database, and closes the station when a line comes on its input.
// Arguments: database file, badge code, espera|segue|concorre|guarda.

#include "classification/U_ClassificacaoFinal.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The chamber and address checks pass; the last one, inside the transaction, may wait to be killed.
class Estacao : public TF_ClassificacaoFinal {
public:
    explicit Estacao(bool espera) : m_espera(espera) {}
    bool F_ValidaEnderecamentoBloqueado(const QVariant &) override { return true; }
    bool PosicoesCamara(const QVariant &) override { return true; }
    bool F_ValidaEndereco(const QVariant &, const QVariant &) override { return true; }
    bool CapacidadeCamara() override { return true; }
    bool VerificaDestinoCamara(const QVariant &) override { return true; }
    bool GravaDestinoCamara() override
    {
        if (m_espera) {
            std::fputs("DENTRO\n", stdout);
            std::fflush(stdout);
            QThread::sleep(120);
        }
        return true;
    }

private:
    bool m_espera;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
    qputenv("ClientName", "DEMO-CLASSIFICACAO");
    ui::ScriptedAnswerer respostas;
    const bool espera = a.at(3) == QStringLiteral("espera");
    classificacao::CarregaBiblioteca();
    classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(a.at(1)).toUtf8());
    {
        Estacao form(espera);
        form.show();
        form.DBEditEndereco->setText(QStringLiteral("CAMARA 1 - TRILHO 3"));
        form.EditCracha->setFocus();
        if (a.at(3) == QStringLiteral("concorre")) {
            form.CheckBoxEtiqueta->setChecked(false); // the read only opens the record
            QObject::connect(&form, &TF_ClassificacaoFinal::gravacaoConcluida, [](bool confirmada) {
                std::printf("CONCLUIDA %d\n", confirmada ? 1 : 0);
                std::fflush(stdout);
            });
            form.DataPacketLeitorPacket(a.at(2));
            std::puts("LIDO");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            std::puts("GRAVANDO");
            std::fflush(stdout);
            form.B_GravaClick();
        } else if (a.at(3) == QStringLiteral("guarda")) {
            form.DataPacketLeitorPacket(a.at(2));
            std::puts(form.lblPendentes->isVisible() ? "GUARDADO" : "NAO GUARDADO");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            form.close();
        } else
            form.DataPacketLeitorPacket(a.at(2));
        for (const ui::DialogRequest &r : respostas.requests())
            std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
    }
    classificacao::LibExit();
    return 0;
}
