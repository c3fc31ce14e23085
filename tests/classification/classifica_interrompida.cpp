// A classification station that saves one badge and, inside the save's transaction (the
// chamber check runs after every write), either waits to be killed ("espera") or goes on
// ("segue"). Arguments: database file, badge code, espera|segue.

#include "classification/U_ClassificacaoFinal.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <cstdio>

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
    auto &g = classificacao::ganchos();
    g.F_ValidaEnderecamentoBloqueado = [](TF_ClassificacaoFinal &, const QVariant &) { return true; };
    g.PosicoesCamara = [](TF_ClassificacaoFinal &, const QVariant &) { return true; };
    g.F_ValidaEndereco = [](TF_ClassificacaoFinal &, const QVariant &, const QVariant &) { return true; };
    g.CapacidadeCamara = [](TF_ClassificacaoFinal &) { return true; };
    g.VerificaDestinoCamara = [](TF_ClassificacaoFinal &, const QVariant &) { return true; };
    g.GravaDestinoCamara = [espera](TF_ClassificacaoFinal &) {
        if (espera) {
            std::fputs("DENTRO\n", stdout);
            std::fflush(stdout);
            QThread::sleep(120);
        }
        return true;
    };
    classificacao::CarregaBiblioteca();
    classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(a.at(1)).toUtf8());
    {
        TF_ClassificacaoFinal form;
        form.show();
        form.DBEditEndereco->setText(QStringLiteral("CAMARA 1 - TRILHO 3"));
        form.EditCracha->setFocus();
        form.DataPacketLeitorPacket(a.at(2));
        for (const ui::DialogRequest &r : respostas.requests())
            std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
    }
    classificacao::LibExit();
    return 0;
}
