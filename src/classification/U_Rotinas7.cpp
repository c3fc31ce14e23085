/*
 * Loads a station's peripheral settings and uses them to open, close and configure the serial port
 * of its reader. The loaded structure decides where the port settings come from: its own fields
 * when it is marked Parametrizado, otherwise PORT.INI. Opening first closes the port through
 * FechaPortaLeitor, which also saves its settings, and a false result means the port could not be
 * opened.
 */
#include "U_Rotinas7.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"

#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <utility>

void CarregaParametrizacaoPeriferico(int empresa, const QString &estacao, TParametrizacaoPeriferico &p)
{
    // Reset first, so a station without a row ends with the defaults instead of values left from
    // an earlier load.
    p = TParametrizacaoPeriferico{};
    db::Query q(NomeDBXConnection);
    q.setSql(QStringList{QStringLiteral("SELECT /*RotinasBalanca*/ p.*"),
                         QStringLiteral("  FROM dravo_pcp.parametro_balanca p"),
                         QStringLiteral(" WHERE p.estacao = :nomeEstacao"),
                         QStringLiteral("   AND p.codigo_empresa = :codigoEmpresa")});
    q.paramByName(QStringLiteral("nomeEstacao")).setAsString(estacao);
    q.paramByName(QStringLiteral("codigoEmpresa")).setAsInteger(empresa);
    q.open();
    if (q.eof())
        return;
    PreencheParametrizacaoComum(q, p);
    p.Balanca = colunas::maiusculo(q, "BALANCA");
}

bool ConfiguraPortaLeitor(QObject *componente, io::DataPacket *pacote, const TParametrizacaoPeriferico &p)
{
    const QString pasta = DiretorioTrabalho();
    // A null component or one of another type passes through this call without effect and is
    // reported just below.
    FechaPortaLeitor(componente);
    auto *porta = qobject_cast<io::SerialPort *>(componente);
    if (!porta) {
        AvisaDispositivoDesconhecido();
        return false;
    }
    if (!p.Parametrizado)
        porta->loadSettings(pasta + QStringLiteral("PORT.INI"));
    const QString nome = p.Parametrizado ? p.PortaComunicacaoLeitor : porta->settings.port;
    if (!PortaExiste(nome)) {
        AvisaPortaIndisponivel(nome);
        return false;
    }
    if (p.Parametrizado) {
        static const int velocidades[] = {2400, 4800, 9600, 14400, 19200, 38400};
        ConfiguraPortaSerial(porta->settings, nome, p.BitsSegundosLeitor, velocidades, p.BitsDadosLeitor,
                             p.BitsParadaLeitor, p.ParidadeLeitor, p.ControleFluxoLeitor);
    }
    try {
        // The packet is optional; its port and delimiters are set before the port opens, so the
        // first data already meets them.
        if (pacote) {
            pacote->setPort(porta);
            pacote->startString = p.StringInicioLeitor;
            pacote->stopString = p.StringFimLeitor;
        }
        porta->open();
        porta->clearBuffers();
        return true;
    } catch (const std::exception &e) {
        // The station goes on without its reader; the reason is kept in the log.
        qCWarning(lcClassificacao) << "porta do leitor não aberta:" << e.what();
        return false;
    }
}

void FechaPortaLeitor(QObject *componente)
{
    auto *porta = qobject_cast<io::SerialPort *>(componente);
    if (!porta || !porta->isOpen())
        return;
    // Reached only for an open port, so the settings of a port that is closed are not written.
    SalvaConfiguracaoPorta(porta, QString(), QStringLiteral("PORT.INI"));
    porta->clearBuffers();
    porta->close();
}

bool DialogoConfiguracaoPortaLeitor(QWidget *pai, io::SerialSettings &s)
{
    const QString titulo = QStringLiteral("Configuração da porta do leitor");
    if (ui::Dialogs::answeredWithoutWindow()) {
        QString porta = s.port;
        if (!ui::Dialogs::inputQuery(titulo, QStringLiteral("Porta:"), porta))
            return false;
        // A blank answer keeps the current port and still counts as accepted; surrounding blanks
        // are removed.
        if (!porta.trimmed().isEmpty())
            s.port = porta.trimmed();
        return true;
    }
    return DialogoPortaSerial(pai, titulo, s);
}
