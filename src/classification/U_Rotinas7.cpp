#include "U_Rotinas7.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"

#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>
#include <utility>

void CarregaParametrizacaoPeriferico(int empresa, const QString &estacao, classificacao::TParametrizacaoPeriferico &p)
{
    p = classificacao::TParametrizacaoPeriferico{};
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

bool ConfiguraPortaLeitor(QObject *componente, io::DataPacket *pacote, const classificacao::TParametrizacaoPeriferico &p)
{
    const QString pasta = DiretorioTrabalho();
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
        if (!porta.trimmed().isEmpty())
            s.port = porta.trimmed();
        return true;
    }
    QDialog d(pai);
    d.setWindowTitle(titulo);
    auto *layout = new QFormLayout(&d);
    auto *porta = new QLineEdit(s.port, &d);
    layout->addRow(QStringLiteral("Porta"), porta);
    // Each setting a list of (text, value), the current value chosen.
    auto lista = [&](const QString &rotulo, const QList<std::pair<QString, int>> &itens, int atual) {
        auto *c = new QComboBox(&d);
        for (const auto &[texto, valor] : itens)
            c->addItem(texto, valor);
        c->setCurrentIndex(std::max(0, c->findData(atual)));
        layout->addRow(rotulo, c);
        return c;
    };
    QList<std::pair<QString, int>> velocidades, dados;
    for (int v : {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200})
        velocidades.append({QString::number(v), v});
    for (int v = 5; v <= 8; ++v)
        dados.append({QString::number(v), v});
    QComboBox *velocidade = lista(QStringLiteral("Velocidade"), velocidades, s.baudRate);
    QComboBox *bits = lista(QStringLiteral("Bits de dados"), dados, s.dataBits);
    QComboBox *parada = lista(QStringLiteral("Bits de parada"),
                              {{io::stopBitsText(io::StopBits::One), int(io::StopBits::One)},
                               {io::stopBitsText(io::StopBits::OneAndHalf), int(io::StopBits::OneAndHalf)},
                               {io::stopBitsText(io::StopBits::Two), int(io::StopBits::Two)}},
                              int(s.stopBits));
    QList<std::pair<QString, int>> paridades, fluxos;
    for (io::Parity p : {io::Parity::None, io::Parity::Odd, io::Parity::Even, io::Parity::Mark, io::Parity::Space})
        paridades.append({io::parityText(p), int(p)});
    for (io::FlowControl f : {io::FlowControl::None, io::FlowControl::Hardware, io::FlowControl::Software})
        fluxos.append({io::flowControlText(f), int(f)});
    QComboBox *paridade = lista(QStringLiteral("Paridade"), paridades, int(s.parity));
    QComboBox *fluxo = lista(QStringLiteral("Controle de fluxo"), fluxos, int(s.flowControl));
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addRow(botoes);
    if (d.exec() != QDialog::Accepted)
        return false;
    if (!porta->text().trimmed().isEmpty())
        s.port = porta->text().trimmed();
    s.baudRate = velocidade->currentData().toInt();
    s.dataBits = bits->currentData().toInt();
    s.stopBits = io::StopBits(parada->currentData().toInt());
    s.parity = io::Parity(paridade->currentData().toInt());
    s.flowControl = io::FlowControl(fluxo->currentData().toInt());
    return true;
}
