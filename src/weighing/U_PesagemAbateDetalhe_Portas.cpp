// The weighing form's connections: the scale on a serial port or a socket, the weight file,
// the Tru-Test requester, the data frame written back to the scale, the code reader and the
// two port set-up buttons.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"

#include "PesoDecimal.h"
#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Query.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/io/WindowsNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Spaces around the stored text are removed before it is converted, first to the peripheral's
// parity and then to the port's.
io::Parity paridade(const QString &texto) { return paridadePorta(ParidadePeriferico(texto.trimmed())); }

// Only the three known texts change the flow control.
io::FlowControl fluxo(const QString &texto, io::FlowControl atual)
{
    // cfNenhum is both the answer for "NENHUM" and the fallback for unknown text, so the second
    // test tells them apart. " nenhum " turns flow control off, while an empty or unknown text
    // keeps the current setting.
    const TControleFluxo f = ControleFluxoPeriferico(texto.trimmed(), cfNenhum);
    if (f == cfNenhum && texto.trimmed().toUpper() != QLatin1String("NENHUM"))
        return atual;
    return fluxoPorta(f);
}

// The first line of the weight file, read without blocking: only a regular file, and only its
// first few characters (a line holds a dozen). Anything else (a pipe, a device, a folder, a
// line without end within the limit) is an unreadable reading.
QByteArray primeiraLinhaArquivoPeso(const QString &arquivo)
{
    // The buffer is one byte larger than the limit, so a read of 65 bytes shows that the content
    // goes past 64 without reading the rest.
    constexpr int Limite = 64;
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer, O_NOCTTY keeps a terminal
    // from becoming the process's controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started by this process.
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("arquivo de peso não pôde ser aberto");
    // Closes the descriptor on every way out, including the throws below.
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    // The check is made on the open descriptor and not on the path, so it concerns the very file
    // that is read next, even if the path is replaced in between.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("o arquivo de peso não é um arquivo comum");
    char buf[Limite + 1];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0)
        throw std::runtime_error("arquivo de peso não pôde ser lido");
    const QByteArray lido(buf, qsizetype(n));
    // A line that ends is returned with its newline and whatever follows it is ignored. Content of
    // up to 64 bytes without a newline is taken whole, which includes an empty file.
    const qsizetype fim = lido.indexOf('\n');
    if (fim >= 0)
        return lido.left(fim + 1);
    if (n > Limite)
        throw std::runtime_error("linha do arquivo de peso longa demais");
    return lido;
}

// Reading history of the weight file compared in tenths of a kilogram.
qint64 decimos(double kg) { return qint64(pesagem::arredondaLonge(pesagem::PesoDecimal::deDouble(kg), 1).escala(1).m); }

} // namespace

// ---------------------------------------------------------------------------------------
// Set-up from the workstation's parameters

void TF_PesagemAbateDetalhe::ConfigurarBalancaGenerica() { d->entrada.configurarGenerica(); }

// An empty text clears the connection message, but the label stays visible while the ports file
// has problems to report. The log receives just the text passed in, so the repeated mapping lines
// do not fill it.
void TF_PesagemAbateDetalhe::StatusBalanca(const QString &texto)
{
    // Lines of the ports file the station ignores stay said while the form is open.
    const QString status = io::withMappingProblems(texto);
    LabelStatusBalanca->setText(status);
    LabelStatusBalanca->setVisible(!status.isEmpty());
    if (!texto.isEmpty())
        qCWarning(lcPesagem).noquote() << texto;
}

void TF_PesagemAbateDetalhe::ComPortBeforeOpen()
{
    // Code 0 means no delimiter and must become an empty string; QChar(0) would instead make a
    // one-character delimiter that the packet waits for.
    auto caractere = [](int codigo) { return codigo == 0 ? QString() : QString(QChar(codigo)); };
    ComDataPacketBalanca->startString = caractere(d->parametroPeriferico.CaracterInicio);
    ComDataPacketBalanca->stopString = caractere(d->parametroPeriferico.CaracterFim);
}

// Copies the station's port parameters into s, where sufixo picks the set of columns: empty reads
// BITS_SEGUNDOS, "_LEITOR" reads BITS_SEGUNDOS_LEITOR. Speed, data bits and flow control keep
// their current value when the parameter is missing or not accepted.
void TF_PesagemAbateDetalhe::ConfiguraPorta(io::SerialSettings &s, const QString &sufixo,
                                            std::initializer_list<int> velocidades) const
{
    auto coluna = [&](const char *nome) { return QLatin1String(nome) + sufixo; };
    const int bps = int(LerParametroBalancaF(coluna("BITS_SEGUNDOS")));
    // The accepted speeds come from the caller. 1200 is taken for the scale but not for the
    // reader, whose port then keeps the speed it had.
    if (std::find(velocidades.begin(), velocidades.end(), bps) != velocidades.end())
        s.baudRate = bps;
    const int dados = int(LerParametroBalancaF(coluna("BITS_DADOS")));
    if (dados >= 5 && dados <= 8)
        s.dataBits = dados;
    s.stopBits = bitsParada(LerParametroBalancaF(coluna("BITS_PARADA")));
    s.parity = paridade(ParametroBalanca(coluna("PARIDADE")).toString());
    s.flowControl = fluxo(ParametroBalanca(coluna("CONTROLE_FLUXO")).toString(), s.flowControl);
}

void TF_PesagemAbateDetalhe::ConfigurarPortasComunicacao()
{
    // Clears the message of the previous attempt, since this method also runs again when the
    // operator retries a network scale.
    StatusBalanca(QString());
    if (d->parametroPeriferico.balancaComunicacao != QLatin1String("S")) {
        // A network scale; the connection result arrives as a signal and shows on the form.
        ssClientBalanca->abort();
        ssClientBalanca->host = d->parametroPeriferico.balancaIP;
        ssClientBalanca->port = quint16(d->parametroPeriferico.balancaIpPorta);
        // Port 0 counts as missing, so either half of the address being absent stops the
        // connection before it starts.
        if (ssClientBalanca->host.isEmpty() || ssClientBalanca->port == 0)
            StatusBalanca(QStringLiteral("Balança em rede sem endereço nos parâmetros da estação %1.").arg(Estacao()));
        else
            ssClientBalanca->open();
    } else {
        const QString porta = ParametroBalanca(QStringLiteral("PORTA")).toString().trimmed();
        // Our own open port would look busy to the check below.
        ComPort->close();
        // The tests go from the most specific cause to the least: no port, not a serial device,
        // then absent or busy. In another order the operator would get a vaguer message.
        if (porta.isEmpty()) {
            StatusBalanca(QStringLiteral("Porta da balança não informada nos parâmetros da estação %1.").arg(Estacao()));
        } else if (!io::isSerialDevice(porta)) {
            StatusBalanca(QStringLiteral("Porta da balança \"%1\" (%2) não é uma porta serial.")
                              .arg(porta, io::serialDevice(porta)));
        } else if (!PortaExiste(porta)) {
            StatusBalanca(QStringLiteral("Porta da balança \"%1\" (%2) não existe ou está em uso.")
                              .arg(porta, io::serialDevice(porta)));
        } else {
            // A reference to the port's own settings, so they have to be complete before open() is
            // called.
            io::SerialSettings &s = ComPort->settings;
            s.port = porta;
            ConfiguraPorta(s, QString(),
                           {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000});
            try {
                // The buffers are emptied right after opening so that bytes from before are not
                // taken for a weight. A PortError ends as a status message and does not leave the
                // method, because the code reader still has to be set up.
                ComPort->open();
                ComPort->clearBuffers();
            } catch (const io::PortError &e) {
                StatusBalanca(e.message());
            }
        }
    }
    // The code reader.
    const QString portaLeitor = ParametroBalanca(QStringLiteral("PORTA_LEITOR")).toString().trimmed();
    const bool leitorSerial =
        !portaLeitor.isEmpty() && ParametroBalanca(QStringLiteral("TIPO_LEITOR")).toString() == QLatin1String("S");
    // Closed before PortaExiste for the same reason as the scale's port: our own open port would
    // look busy.
    if (leitorSerial)
        ComPortLeitor->close();
    if (leitorSerial && PortaExiste(portaLeitor)) {
        io::SerialSettings &s = ComPortLeitor->settings;
        s.port = portaLeitor;
        ConfiguraPorta(s, QStringLiteral("_LEITOR"), {2400, 4800, 9600, 14400, 19200, 38400});
        try {
            ComPortLeitor->open();
            ComPortLeitor->clearBuffers();
        } catch (const io::PortError &e) {
            StatusBalanca(e.message());
        }
    }
}

// Opens the reader again with the reader's own fields of the peripheral settings.
void TF_PesagemAbateDetalhe::AbreLeitorComParametros()
{
    const TParametrizacaoPeriferico &p = d->parametroPeriferico;
    if (p.TipoLeitor != QLatin1String("S") || p.PortaComunicacaoLeitor.isEmpty() || !PortaExiste(p.PortaComunicacaoLeitor))
        return;
    FechaPeriferico(ComPortLeitor);
    // AbrePeriferico is given the general port fields, so the reader's values are moved into them
    // on a copy. Writing them into d->parametroPeriferico would change the settings the scale
    // uses.
    TParametrizacaoPeriferico leitor = p;
    leitor.Parametrizado = true;
    leitor.PortaComunicacao = p.PortaComunicacaoLeitor;
    leitor.BitsSegundos = p.BitsSegundosLeitor;
    leitor.BitsDados = p.BitsDadosLeitor;
    leitor.BitsParada = p.BitsParadaLeitor;
    leitor.Paridade = p.ParidadeLeitor;
    leitor.ControleFluxo = p.ControleFluxoLeitor;
    // A false result alone is not reported; the message appears when the port is also not open.
    if (!AbrePeriferico(ComPortLeitor, leitor) && !ComPortLeitor->isOpen())
        StatusBalanca(QStringLiteral("Leitor de código na porta \"%1\" (%2) não foi aberto.")
                          .arg(p.PortaComunicacaoLeitor, io::serialDevice(p.PortaComunicacaoLeitor)));
}

// ---------------------------------------------------------------------------------------
// Losing the scale

void TF_PesagemAbateDetalhe::PerdaBalanca(const QString &motivo)
{
    // With a weight file the weights come from the file, not from this connection.
    if (!d->arquivo_balanca.isEmpty()) {
        // The reason is still shown, but the readings are kept and the scale is not marked as
        // lost, so ExigeBalancaAtiva does not stop a save on this account.
        StatusBalanca(motivo);
        return;
    }
    // Marks the connection as lost before the readings are dropped. ExigeBalancaAtiva and
    // LeUltimoQuadro both test this mark.
    d->entrada.perder();
    StatusBalanca(motivo + QStringLiteral(" Sem peso da balança: nenhuma banda é preenchida ou gravada até chegar "
                                          "uma leitura nova."));
    DescartaLeituras();
}

// A scale lost while a save waited (on a service, a message) leaves no weight to store.
void TF_PesagemAbateDetalhe::ExigeBalancaAtiva()
{
    // Works by exception, so the caller's save is abandoned at this point. It has to be called
    // after the last wait of the save and before the weight is stored.
    if (d->entrada.perdida())
        throw std::runtime_error(QStringLiteral("A balança ficou sem comunicação durante a gravação: o peso não foi gravado. "
                                                "Aguarde a balança voltar e enviar um peso novo.")
                                     .toStdString());
}

// The station takes weights again: what the scale sent while it could not is stale, so only
// frames received from now on fill a band.
void TF_PesagemAbateDetalhe::LiberaLeituraBalanca()
{
    // Read before liberarLeitura, which ends the pause; afterwards it could no longer be known
    // that there had been one.
    const bool pausada = d->entrada.leituraPausada();
    d->entrada.liberarLeitura(!d->arquivo_balanca.isEmpty());
    // A scale that sends only on change does not repeat its reading: its newest frame is still
    // what it weighs (the carcass of a failed save is still on the hook).
    const QByteArray ultimo = d->entrada.ultimo();
    // The frame is read from the event loop, after the current handler has finished. The timer
    // carries a copy, which LeUltimoQuadro compares with the newest frame to see whether it has
    // been replaced.
    if (pausada && d->entrada.soNaMudanca() && !ultimo.isEmpty())
        QTimer::singleShot(0, this, [this, ultimo] { LeUltimoQuadro(ultimo); });
}

void TF_PesagemAbateDetalhe::LeUltimoQuadro(const QByteArray &quadro)
{
    // Paused again, lost, or a newer frame came: nothing to read again.
    if (d->entrada.leituraPausada() || d->entrada.perdida() || quadro != d->entrada.ultimo())
        return;
    // Not inside the handling of another frame (a save started from a frame ends inside it).
    if (d->entrada.emTratamento()) {
        // Tries again every 50 ms until the other frame is done. The tests above are repeated each
        // time, so a pause, a loss or a newer frame ends the retries.
        QTimer::singleShot(50, this, [this, quadro] { LeUltimoQuadro(quadro); });
        return;
    }
    // Goes straight to the processing without aceitaPacote, because this frame was already
    // received once.
    ProcessarStringBalanca(quadro);
}

// ---------------------------------------------------------------------------------------
// Scale input

void TF_PesagemAbateDetalhe::ComDataPacketBalancaPacket(const QString &str)
{
    // Latin-1 turns each character up to code 255 into one byte, so the frame has the bytes the
    // scale sent. A packet that entrada refuses is dropped here.
    if (d->entrada.aceitaPacote(str.toLatin1()))
        ProcessarStringBalanca(str.toLatin1());
}

void TF_PesagemAbateDetalhe::ssClientBalancaRead()
{
    // An empty result means there is no frame to process for this read.
    const QByteArray frame = d->entrada.quadroDoSocket();
    if (!frame.isEmpty())
        ProcessarStringBalanca(frame);
}

// ---------------------------------------------------------------------------------------
// Weight file

void TF_PesagemAbateDetalhe::ExcluiArquivoPeso()
{
    const QString arquivo = io::localPath(d->arquivo_balanca);
    // At most three attempts, ending as soon as the file is gone. A file that cannot be removed is
    // logged and left, so it may be read again on the next tick.
    for (int i = 0; i < 3 && QFile::exists(arquivo); ++i)
        if (!QFile::remove(arquivo))
            qCWarning(lcPesagem) << "arquivo de peso não excluído:" << arquivo;
}

// Starts weighing from the file. With ligou at 1, Timer2Timer counts the weight as 0 until it has
// seen a reading no heavier than the smallest class, and the repetition starts empty so that no
// earlier weight can pair with a new one.
void TF_PesagemAbateDetalhe::b_LigaOn()
{
    Timer2->start();
    d->ligou = 1;
    d->entrada.repeticaoPeso.reinicia();
    // A carcass in edit with the first band weighed and the second at 0 is resumed at the second
    // band: Peso 120.5 and Peso2 0 put the focus on DBEdit4. In the other cases weighing starts at
    // the first band, in DBEdit2.
    if (d->Q_Principal->active() && d->Q_Principal->state() == db::DataSetState::Edit &&
        d->Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat() > 0 &&
        d->Q_Principal->fieldByName(QStringLiteral("Peso2")).asFloat() == 0) {
        d->ligarArquivoPeso(true);
        Foca(DBEdit4);
    } else {
        d->ligarArquivoPeso(false);
        Foca(DBEdit2);
    }
    d->arquivoCarcacaPorGravar();
    // Both buttons stay off while weighing is on; b_LigaOff decides from the operator's permission
    // whether they come back.
    SpeedButton4->setEnabled(false);
    SpeedButton11->setEnabled(false);
    d->entrada.abrirNovaPesagem();
    // A file left from before would otherwise be taken as the first reading at the next tick.
    ExcluiArquivoPeso();
}

void TF_PesagemAbateDetalhe::b_LigaOff()
{
    Timer2->stop();
    // Shows the net of an empty scale, the tare with a minus sign: a tare of 2.5 gives "-2.5".
    Label22->setText(QStringLiteral("-") + rtl::FormatFloat(QStringLiteral("0.0"), d->valorTara));
    CorLiquido(Qt::red);
    AcendeLed(false);
    Foca(DBLookupComboBox1);
    d->entrada.fecharNovaPesagem();
    // A closed or empty permission query counts as no permission, and both buttons then stay
    // disabled.
    const bool imprime = d->Q_Veri_Permissao->active() && !d->Q_Veri_Permissao->isEmpty() &&
                         d->Q_Veri_Permissao->fieldByName(QStringLiteral("IMPRIMIR_PESAGEM_CARCACA")).asInteger() == 1;
    if (imprime) {
        // Besides the permission, this button needs IMPRIME_ROMANEIO_FINAL to be 0. With the
        // parameters closed it stays disabled.
        SpeedButton4->setEnabled(d->Q_Parametro->active() &&
                                 d->Q_Parametro->fieldByName(QStringLiteral("IMPRIME_ROMANEIO_FINAL")).asInteger() == 0);
        SpeedButton11->setEnabled(true);
    } else {
        SpeedButton4->setEnabled(false);
        SpeedButton11->setEnabled(false);
    }
}

// One tick of the weight file: read the line, take off the factor, round, compare with the weight
// before, fill a band when two agree, and delete the file. The deletion marks the reading as used.
void TF_PesagemAbateDetalhe::Timer2Timer()
{
    // For a species weighed as "U" the second band waits for no file. It is filled as soon as its
    // field has the focus, and the tick ends there.
    if (FocoEm(DBEdit4) && especiePesagem() == QLatin1String("U")) {
        d->entrada.repeticaoPeso.segundoVazio();
        d->arquivoBandaLida(2);
        PreencherBandaArquivo();
        return;
    }
    const QString arquivo = io::localPath(d->arquivo_balanca);
    // No file means no new reading yet; the display and the stored repetition stay as they are
    // until the next tick.
    if (!QFile::exists(arquivo))
        return;
    try {
        const QByteArray primeira = primeiraLinhaArquivoPeso(arquivo);
        // Opened again at each reading, so a change of species takes effect at once. Its first
        // field is the limit below which the scale counts as empty.
        d->Q_ClassificacaoPesagem->close();
        d->Q_ClassificacaoPesagem->paramByName(QStringLiteral("id_especie_gado")).setValue(DBLookupComboBox1->currentData());
        d->Q_ClassificacaoPesagem->open();
        const double menorClasse = d->Q_ClassificacaoPesagem->field(0).asFloat();

        // The weight is kept in whole tenths of a kilogram to stay exact: 2450 is 245.0 kg, and
        // PesoDecimal{2450, 1} is the same value.
        const qint64 r = DecimosArquivoPeso(primeira);
        const double lido = double(r) / 10;
        double w = lido;
        const double tara = d->valorTara;
        // The test on K comes first and saves a query at each reading. For the other types the
        // deduction needs an enabled row with ATIVO equal to 1.
        const bool ativo = d->tipo_fator != QLatin1String("K") &&
                           ValorParametroPesagem(QStringLiteral("ATIVO"), 1).toInt() == 1;
        const pesagem::PesoDecimal pd = pesagem::PesoDecimal{r, 1};
        // Type K takes off a fixed number of kilograms: 245.0 with fator 3 gives 242.0.
        if (d->tipo_fator == QLatin1String("K")) {
            w = (pd - pesagem::PesoDecimal::deInteiro(d->fator)).paraDouble();
        } else if (d->tipo_fator == QLatin1String("P") && ativo) {
            // Type P takes off a percentage scaled by k. Two more decimal places divide by 100
            // without leaving decimal arithmetic: 245.0 with fator 2 and k 1 gives 490.0, then
            // 4.900, and the weight becomes 240.1.
            pesagem::PesoDecimal desconto = pd * pesagem::PesoDecimal::deInteiro(d->fator) * pesagem::PesoDecimal::deDouble(d->k);
            desconto.casas += 2;
            w = (pd - desconto).paraDouble();
        } else if (d->tipo_fator == QLatin1String("A") && ativo) {
            // Type A has one percentage for "M" and another for any other sex. Percent times
            // kilograms gives hundredths of a kilogram, rounded to a whole number: 1.25 times
            // 245.0 is 306.25, taken as 306, so 3.06 kg come off and 241.94 remain.
            const double p = especieSexo() == QLatin1String("M") ? d->fator_macho : d->fator_femea;
            const pesagem::PesoDecimal cent = pesagem::arredondaPar(pesagem::PesoDecimal::deDouble(p) * pd, 0).escala(0);
            w = (pd - pesagem::PesoDecimal{cent.m, 2}).paraDouble();
        }
        // Type K skips this rounding. The other types and a weight with no factor follow the
        // scale's decimals and interval.
        if (d->tipo_fator != QLatin1String("K"))
            w = ArredondarPeso(int(LerParametroBalancaF(QStringLiteral("NUMERO_DECIMAIS"))),
                               int(LerParametroBalancaF(QStringLiteral("INTERVALO_PESO"))), w);
        // Until the scale has been seen empty once, a carcass already on it counts as 0.
        if (d->ligou == 1) {
            // With a smallest class of 50.0, a first reading of 240.0 counts as 0. A later reading
            // of 50.0 or less clears ligou, and from then on weights count as read.
            if (decimos(w) <= decimos(menorClasse))
                d->ligou = 0;
            else
                w = 0;
        }
        // A weight below the smallest class is an empty scale. The repetition restarts, so the
        // carcasses before and after it cannot be paired; a weight equal to the limit is still
        // registered.
        if (decimos(w) < decimos(menorClasse)) {
            CorLiquido(Qt::red);
            AcendeLed(false);
            d->entrada.repeticaoPeso.reinicia();
            d->arquivoBalancaVazia();
        } else {
            CorLiquido(Qt::red);
            AcendeLed(false);
            d->entrada.repeticaoPeso.registra(w, JanelaArquivoPeso);
        }
        // The three labels show different stages: the reading as it came, the tare, and the weight
        // after factor and rounding less the tare. A weight of 0 or less shows just the negative
        // tare.
        Label8->setText(rtl::FormatFloat(QStringLiteral("0000.0"), lido));
        Label19->setText(QStringLiteral("-") + rtl::FormatFloat(QStringLiteral("0.0"), tara));
        Label22->setText(rtl::FormatFloat(QStringLiteral("0000.0"), w <= 0 ? -tara : (pesagem::PesoDecimal::deDouble(w) -
                                                                                        pesagem::PesoDecimal::deDouble(tara)).paraDouble()));
        // Shows how much the factor and the rounding took off: a reading of 245.0 that became
        // 240.1 shows 4.9. When nothing came off, the weight was rounded up, or it counts as 0, it
        // shows 0.
        ExibeFator((pesagem::PesoDecimal{r, 1} - pesagem::PesoDecimal::deDouble(w)).paraDouble() > 0 && w > 0
                       ? (pesagem::PesoDecimal{r, 1} - pesagem::PesoDecimal::deDouble(w)).paraDouble()
                       : 0);
        // The weight file's two last weights within 0.2 kg.
        if (qAbs(decimos(d->entrada.repeticaoPeso.peso1()) - decimos(d->entrada.repeticaoPeso.peso2())) <= 2) {
            // Green needs a band already marked as read. Otherwise the led alone tells the
            // operator that the weight has settled.
            if (d->xleu_peso1 || d->xleu_peso2)
                CorLiquido(Qt::green);
            AcendeLed(true);
            // The filling takes peso2() from the repetition, so the restart has to come after it.
            // Without the restart the same pair could go on to fill the other band.
            PreencherBandaArquivo();
            d->entrada.repeticaoPeso.reinicia();
        }
        ExcluiArquivoPeso();
    } catch (const std::exception &e) {
        // An unreadable file is deleted as well, or the same error would come back at every tick.
        qCWarning(lcPesagem) << "arquivo de peso descartado:" << e.what();
        ExcluiArquivoPeso();
    }
}

void TF_PesagemAbateDetalhe::PreencherBandaArquivo()
{
    // A dataset outside edit or insert cannot take a value, so the weight is dropped here.
    if (!Editando())
        return;
    db::Field &p1 = d->Q_Principal->fieldByName(QStringLiteral("Peso"));
    db::Field &p2 = d->Q_Principal->fieldByName(QStringLiteral("Peso2"));
    // With both bands weighed nothing is overwritten.
    if (p1.asFloat() != 0 && p2.asFloat() != 0)
        return;
    // The net weight is subtracted in decimal, so the stored value carries no binary remainder:
    // 240.1 less 2.5 gives 237.6.
    const double v = (pesagem::PesoDecimal::deDouble(d->entrada.repeticaoPeso.peso2()) - pesagem::PesoDecimal::deDouble(d->valorTara)).paraDouble();
    const bool automatico = CheckBox2->isChecked();
    // The first band's value decides the target: once it holds a weight, the next one goes to the
    // second. The xleu flags block a band already marked as read, in which case neither branch
    // writes anything.
    if (p1.asFloat() != 0 && !d->xleu_peso2) {
        p2.setAsFloat(v);
        // Keeps the factor in force when this band was weighed, since it can change before the
        // other band is done.
        d->nSequencia2 = d->fator;
        // Paints at once, so the operator sees the weight before the change of focus runs its own
        // handlers.
        repaint();
        if (automatico)
            Foca(DBEdit2);
    } else if (p1.asFloat() == 0 && !d->xleu_peso1) {
        p1.setAsFloat(v);
        // The species' way of weighing is stored with the first band, so it is on the record
        // before a second band exists.
        d->Q_Principal->fieldByName(QStringLiteral("PESAGEM_UNICA")).setAsString(especiePesagem());
        d->nSequencia1 = d->fator;
        repaint();
        if (automatico)
            Foca(DBEdit4);
        // Marks the first band as read, after its weight and factor are in place. On the "U" path
        // the second band is marked by Timer2Timer.
        d->arquivoBandaLida(1);
    }
}

// ---------------------------------------------------------------------------------------
// Data frame back to the scale

void TF_PesagemAbateDetalhe::EnviaDados() { EnviaDados(QuadroDadosBalanca()); }

void TF_PesagemAbateDetalhe::EnviaDados(const QByteArray &quadro)
{
    // A closed serial port drops the frame without an error, so a station whose scale is on the
    // network sends nothing here.
    if (ComPort->isOpen())
        ComPort->write(quadro);
}

// The data frame of the band being saved (`peso`) on the carcass row as it stands.
QByteArray TF_PesagemAbateDetalhe::QuadroDadosBalanca()
{
    // The band comes from d->peso, where any value but 1 means the second. The frame has to be
    // built while the current row is still the carcass being saved.
    const double pesoBanda = d->Q_Principal->fieldByName(d->peso == 1 ? QStringLiteral("Peso") : QStringLiteral("Peso2")).asFloat();
    QString quadro;
    // With weight 120.5, tare 2.5 and lot 1234 the frame is character 2, " 120.5", a space, "
    // 2.5", a space, "00001234", "2" and character 3: 25 bytes. The fields have a fixed width, so
    // a change of format moves everything after it.
    quadro += QChar(2);
    quadro += AlinhaDireita(rtl::FormatFloat(QStringLiteral("0.0"), pesoBanda), 6);
    quadro += QLatin1Char(' ');
    quadro += AlinhaDireita(rtl::FormatFloat(QStringLiteral("0.0"), d->valorTara), 6);
    quadro += QLatin1Char(' ');
    quadro += rtl::FormatFloat(QStringLiteral("00000000"), Lote(QStringLiteral("Lote")).toDouble());
    quadro += QLatin1Char('2');
    quadro += QChar(3);
    return quadro.toLatin1();
}

// ---------------------------------------------------------------------------------------
// Code reader

void TF_PesagemAbateDetalhe::ComPortLeitorBeforeOpen()
{
    ComDataPacket1->stopString = ParametroBalanca(QStringLiteral("STRING_FIM_LEITOR")).toString().trimmed();
}

void TF_PesagemAbateDetalhe::ComDataPacket1Packet(const QString &str)
{
    // Null characters are removed as well as spaces, because they would count in the length tested
    // below.
    QString codigo = str.trimmed();
    codigo.remove(QChar(0));
    const int tamanho = ParametroBalanca(QStringLiteral("STRING_FIM_LEITOR")).toString().trimmed().toInt();
    if (!codigo.isEmpty() && codigo.size() == tamanho) {
        bool ok = false;
        // The key is the four characters from the third on: "1x0034" gives 34. Text that is not a
        // number clears ok, and nothing is selected.
        const int chave = codigo.mid(2, 4).toInt(&ok);
        QComboBox *alvo = nullptr;
        switch (codigo.at(0).unicode()) {
        case u'1': alvo = DBLookupComboBox1; break;
        case u'2': alvo = DBLookupComboBox2; break;
        // A disabled combo box must not be changed by the reader, so the code is then ignored.
        case u'3': alvo = DBLookupComboBox3->isEnabled() ? DBLookupComboBox3 : nullptr; break;
        case u'4': alvo = DBLookupComboBox5; break;
        default: break;
        }
        if (alvo && ok) {
            const int i = alvo->findData(chave);
            // A key that is not in the list leaves the current choice as it was.
            if (i >= 0) {
                alvo->setCurrentIndex(i);
                // Changing the index from code does not emit activated, which Qt reserves for the
                // user's choice. It is emitted by hand so that the handlers run as if the operator
                // had chosen the item.
                Q_EMIT alvo->activated(i);
            }
        }
        // Lets the events queued by the selection run before the focus moves. They may also close
        // the port, hence the isOpen test that follows.
        ui::processMessages();
        Foca(DBEdit2);
    }
    if (ComPortLeitor->isOpen())
        ComPortLeitor->clearBuffers();
    // Runs for refused codes too, so the remains of a bad reading do not join the next one.
    ComDataPacket1->resetBuffer();
}

// ---------------------------------------------------------------------------------------
// Port set-up buttons

QString TF_PesagemAbateDetalhe::ArquivoPortaPesagem() const { return io::localPath(QStringLiteral(".\\PORT_PESAGEM.INI")); }

QString TF_PesagemAbateDetalhe::ArquivoPortaLeitor() const
{
    // The reader's settings file is looked up in the working folder, so the folder has to be the
    // same when they are stored and when they are read.
    return QDir(io::workingFolder()).filePath(QStringLiteral("PORT_LEITOR.INI"));
}

bool TF_PesagemAbateDetalhe::DialogoConfiguracaoPorta(io::SerialPort *porta)
{
    // The dialog works on the port's own settings, so what the operator accepts is already in the
    // port when this returns.
    return DialogoPortaSerial(this, QStringLiteral("Configuração da porta"), porta->settings);
}

void TF_PesagemAbateDetalhe::SpeedButton3Click()
{
    // A network scale has no serial settings to edit; the button tries the connection again
    // instead.
    if (d->parametroPeriferico.balancaComunicacao != QLatin1String("S")) {
        ConfigurarPortasComunicacao();
        return;
    }
    DialogoConfiguracaoPorta(ComPort);
    // The file is written just for a station without parameters of its own. With no list form
    // nothing is stored.
    if (Lista && !Lista->parametrizado)
        ComPort->storeSettings(ArquivoPortaPesagem());
    // Weights are refused from here until LiberaLeituraBalanca, because what arrives around a
    // change of settings may be garbled.
    d->entrada.pausarLeitura();
}

void TF_PesagemAbateDetalhe::SpeedButton6Click()
{
    // Closed before the dialog, so that the open below applies the new settings.
    ComPortLeitor->close();
    DialogoConfiguracaoPorta(ComPortLeitor);
    // Stored before the port is tried, so the operator's choice is kept even when opening fails.
    ComPortLeitor->storeSettings(ArquivoPortaLeitor());
    try {
        ComPortLeitor->open();
        ComPortLeitor->clearBuffers();
    } catch (const io::PortError &e) {
        // The detail goes to the log and the operator sees the port's name. The reader stays
        // closed until the set-up is repeated.
        qCWarning(lcPesagem).noquote() << e.message();
        ui::Dialogs::messageDlg(QStringLiteral("Não foi possível abrir a porta de comunicação: ") + ComPortLeitor->settings.port,
                                ui::DialogType::Error, ui::Button::OK);
    }
}
