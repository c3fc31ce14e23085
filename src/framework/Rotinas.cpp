/*
 * Reads a weighing station's peripheral parameters from the database, turns them into serial or
 * socket settings, and opens and closes the device. LeParametrizacaoPeriferico fills the structure
 * from one SELECT assembled out of the column tables; AbrePeriferico takes that structure, closes
 * the device and then goes by its runtime type. A serial port's outcome is the return value,
 * whereas a socket connects later and is asked about through SocketConectado. Closing an open
 * serial port writes its settings to PORT.INI. The remaining code pads and filters texts and lets
 * the operator edit serial settings.
 */
#include "Rotinas.h"
#include "framework/U_DataModule_Library.h"

#include "platform/db/Query.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/Printers.h"
#include "platform/io/SerialPort.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcRotinas, "dravo.pesagem.rotinas")

namespace {

const QString kPortIni = QStringLiteral("PORT.INI");

void advertencia(const QString &texto)
{
    ui::Dialogs::message(ui::DialogType::Warning, io::tituloAdvertencia(), texto);
}

// The port only reports a lost peer; the operator is told here, once per loss however often
// the port is reopened.
void avisaPerdaDaPorta(io::SerialPort *porta)
{
    // The mark is a dynamic property of the port itself, so it lasts exactly as long as the
    // connection made below; a second connection would show the warning twice for one loss.
    static const char *const kAvisando = "dravoAvisaPerda";
    if (porta->property(kAvisando).toBool())
        return;
    porta->setProperty(kAvisando, true);
    QObject::connect(porta, &io::SerialPort::connectionLost, porta, [](const QString &texto) { advertencia(texto); });
}

QString portaIndisponivel(const QString &porta)
{
    return QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.").arg(porta);
}

// Columns as the query names them: the scale item's value, else the station's.
const char *const kItemOuEstacao[] = {
    "ARMAZENA_BUFFER", "PORTA", "SLEEP", "CARACTER_ESTAB", "CARACTER_ZERADA", "MASCARA_STRING_PESO",
    "UTILIZA_ESTABILIZACAO_BALANCA", "TAMANHO_STRING", "NUMERO_DECIMAIS", "INICIO_STRING", "FIM_STRING",
    "POSICOES_PESO", "POSICOES_ESTAB", "QUANTIDADE_VERIFICACAO_PESO", "VARIACAO_VERIFICACAO_PESO",
    "BITS_SEGUNDOS", "BITS_DADOS", "BITS_PARADA", "PARIDADE", "CONTROLE_FLUXO", "INTERVALO_PESO",
    "CASAS_DECIMAIS_ARREDONDA_PESO"};
// The scale item's value, else the scale model's.
const char *const kItemOuModelo[] = {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM", "TAMANHO_SEQ_PESAGEM"};
// The scale item's own.
const char *const kItem[] = {"COMANDO_LEITURA_BALANCA", "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO", "IP", "IP_PORTA",
                             "DETECTAR_PORTA_SERIAL", "ID_PARAMETRO_BALANCA_ITEM"};
// The station's own.
const char *const kEstacao[] = {
    "UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR", "STRING_INICIO_LEITOR", "STRING_FIM_LEITOR",
    "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR", "BITS_PARADA_LEITOR", "PARIDADE_LEITOR", "CONTROLE_FLUXO_LEITOR",
    "ENVIAR_FEEDBACK_LEITOR_SERIAL", "ATIVA_LEITOR_2", "PORTA_LEITOR_2", "TIPO_LEITOR_2", "STRING_INICIO_LEITOR_2",
    "STRING_FIM_LEITOR_2", "BITS_SEGUNDOS_LEITOR_2", "BITS_DADOS_LEITOR_2", "BITS_PARADA_LEITOR_2",
    "PARIDADE_LEITOR_2", "CONTROLE_FLUXO_LEITOR_2", "ENV_FEEDBACK_LEITOR_SERIAL_2", "TAMANHO_STRING_LEITOR_2",
    "PORTA_LEITOR_PH", "TIPO_LEITOR_PH", "BITS_SEGUNDOS_LEITOR_PH", "BITS_DADOS_LEITOR_PH",
    "BITS_PARADA_LEITOR_PH", "PARIDADE_LEITOR_PH", "CONTROLE_FLUXO_LEITOR_PH", "UTILIZA_LEITOR_PH",
    "STRING_INICIO_LEITOR_PH", "STRING_FIM_LEITOR_PH", "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH",
    "NUMERO_DECIMAIS_MEDICAO_PH", "TAMANHO_STRING_LEITOR_PH", "USA_SPOOL_IMPRESSAO_ETIQUETA",
    "TERMINAL_SEM_PORTA_SERIAL", "UTILIZA_RFID", "EQUIP_CLAS_UTILIZA", "EQUIP_CLAS_CONFIRMACAO_AUTO",
    "EQUIP_CLAS_CARC_INI_STR", "EQUIP_CLAS_CARC_FIM_STR", "EQUIP_CLAS_PORTA", "EQUIP_CLAS_BITS_SEGUNDOS",
    "EQUIP_CLAS_BITS_DADOS", "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE", "EQUIP_CLAS_CONTROLE_FLUXO",
    "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO", "EQUIP_CLAS_INICIO_LOMBO",
    "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM", "EQUIP_CLAS_TAMANHO_PCM", "TROCAR_PROD_BALANCA_ZERADA",
    "PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2", "TERMINAL_DIF", "ID_PARAMETRO_BALANCA"};

// Builds the SELECT from the tables above. Column names come only from those constants, while
// station, company and item are bound as parameters. Each expression is given the bare column
// name, so PORTA becomes NVL(PBI.PORTA, P.PORTA) PORTA and is read back as PORTA.
QStringList sqlParametrizacao(bool itemInformado)
{
    QStringList colunas{QStringLiteral("NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA"),
                        QStringLiteral("NVL(B.ROTINA, 'G') ROTINA"),
                        QStringLiteral("NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER")};
    for (const char *c : kItemOuEstacao)
        colunas << QStringLiteral("NVL(PBI.%1, P.%1) %1").arg(QLatin1String(c));
    for (const char *c : kItemOuModelo)
        colunas << QStringLiteral("NVL(PBI.%1, B.%1) %1").arg(QLatin1String(c));
    for (const char *c : kItem)
        colunas << QStringLiteral("PBI.%1").arg(QLatin1String(c));
    for (const char *c : kEstacao)
        colunas << QStringLiteral("P.%1").arg(QLatin1String(c));

    QStringList sql{QStringLiteral("SELECT /*ROTINASBALANCA*/")};
    // A comma follows each column but the last, which must stand directly before FROM.
    for (int i = 0; i < colunas.size(); ++i)
        sql << QStringLiteral("       ") + colunas[i] + (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    // The outer joins keep a station that has no scale item; its item columns are then null and
    // NVL falls back to the station's or the model's value.
    sql << QStringLiteral("  FROM DRAVO_PCP.PARAMETRO_BALANCA P")
        << QStringLiteral("  LEFT JOIN DRAVO_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA")
        << QStringLiteral("  LEFT JOIN DRAVO_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA")
        << QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO")
        << QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    // With an item given, the test on PBI drops rows without one. Otherwise a null PADRAO counts
    // as 1, which also keeps a station with no item. The comparison of :ITEM_BALANCA with itself
    // is true for the 0 bound there and keeps the parameter in the statement, so the caller binds
    // the same three names in both cases.
    if (itemInformado)
        sql << QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    else
        sql << QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1")
            << QStringLiteral("   AND :ITEM_BALANCA = :ITEM_BALANCA");
    return sql;
}

// Waits `ms` milliseconds while the message loop runs.
void aguarda(int ms)
{
    // Clicks, timers and socket signals are handled during the wait, so the caller can be entered
    // again before this returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The exact comparisons are sound because 1 and 1.5 have exact binary forms. Any other number, 0
// as well as 2, gives two stop bits.
io::StopBits bitsParada(double valor)
{
    if (valor == 1)
        return io::StopBits::One;
    if (valor == 1.5)
        return io::StopBits::OneAndHalf;
    return io::StopBits::Two;
}

io::Parity paridadePorta(TParidadePeriferico p)
{
    switch (p) {
    case ppNenhum: return io::Parity::None;
    case ppPar: return io::Parity::Even;
    case ppImpar: return io::Parity::Odd;
    case ppMarca: return io::Parity::Mark;
    // Takes ppEspaco, which is also what ParidadePeriferico returns for a text it does not know.
    default: return io::Parity::Space;
    }
}

io::FlowControl fluxoPorta(TControleFluxo f)
{
    switch (f) {
    case cfHardware: return io::FlowControl::Hardware;
    case cfSoftware: return io::FlowControl::Software;
    default: return io::FlowControl::None;
    }
}

namespace colunas {
// Whole numbers are read as an integer field reads a number: rounded, halves to even.
int inteiro(db::DataSet &q, const char *campo)
{
    // For example 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(rtl::Round(q.fieldByName(QLatin1String(campo)).asFloat()));
}
// Keeps the low 16 bits, so a value above 32767 turns negative. An IP_PORTA of 40000 becomes
// -25536, and the cast to quint16 in AbrePeriferico makes it 40000 again.
qint16 curto(db::DataSet &q, const char *campo) { return static_cast<qint16>(inteiro(q, campo)); }
double real(db::DataSet &q, const char *campo) { return q.fieldByName(QLatin1String(campo)).asFloat(); }
QString texto(db::DataSet &q, const char *campo) { return q.fieldByName(QLatin1String(campo)).asString(); }
QString maiusculo(db::DataSet &q, const char *campo) { return texto(q, campo).toUpper(); }
bool um(db::DataSet &q, const char *campo) { return inteiro(q, campo) == 1; }
TParidadePeriferico paridade(db::DataSet &q, const char *campo) { return ParidadePeriferico(texto(q, campo)); }
TControleFluxo fluxo(db::DataSet &q, const char *campo) { return ControleFluxoPeriferico(texto(q, campo)); }
} // namespace colunas

// Case is ignored. A text outside the four names, the empty one included, gives ppEspaco.
TParidadePeriferico ParidadePeriferico(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("NENHUM"))
        return ppNenhum;
    if (t == QLatin1String("PAR"))
        return ppPar;
    // The accented letter needs QStringLiteral; QLatin1String would take the bytes of a UTF-8
    // source as separate characters and never match.
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QLatin1String("MARCA"))
        return ppMarca;
    return ppEspaco;
}

// An unknown or empty text returns atual, so a caller can pass its present setting to keep it.
TControleFluxo ControleFluxoPeriferico(const QString &texto, TControleFluxo atual)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("NENHUM"))
        return cfNenhum;
    if (t == QLatin1String("HARDWARE"))
        return cfHardware;
    if (t == QLatin1String("SOFTWARE"))
        return cfSoftware;
    return atual;
}

void LeParametrizacaoPeriferico(int empresa, const QString &estacao, TParametrizacaoPeriferico &parametros)
{
    // Item 0 stands for no item given and selects the station's default one.
    LeParametrizacaoPeriferico(empresa, estacao, 0, parametros);
}

void LeParametrizacaoPeriferico(int empresa, const QString &estacao, int itemBalanca,
                                TParametrizacaoPeriferico &p)
{
    // Cleared before the query, so a station without a row leaves the defaults rather than the
    // values of an earlier read.
    p = TParametrizacaoPeriferico{};

    db::Query q(NomeDataBase);
    q.setSql(sqlParametrizacao(itemBalanca != 0));
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setAsInteger(itemBalanca);
    q.open();
    if (q.eof())
        return;

    using namespace colunas;
    PreencheParametrizacaoComum(q, p);
    p.Balanca = maiusculo(q, "NOME_MODELO_BALANCA");
    p.TipoRotinaBalanca = maiusculo(q, "ROTINA");
    p.TamanhoBuffer = inteiro(q, "TAMANHO_BUFFER");
    p.IntervaloPeso = inteiro(q, "INTERVALO_PESO");
    p.FormaEnvioPeso = inteiro(q, "FORMA_ENVIO_PESO");
    p.PosicaoInicioIndicadorPesagem = inteiro(q, "POSICAO_INICIO_SEQ_PESAGEM");
    p.TamanhoIndicadorPesagem = inteiro(q, "TAMANHO_SEQ_PESAGEM");
    p.utilizaRFID = inteiro(q, "UTILIZA_RFID");
    p.EquipClasConfirmacaoAuto = um(q, "EQUIP_CLAS_CONFIRMACAO_AUTO");
    p.EquipClasCarcIniStr = texto(q, "EQUIP_CLAS_CARC_INI_STR");
    p.EquipClasCarcFimStr = texto(q, "EQUIP_CLAS_CARC_FIM_STR");
    p.EquipClasPortaComunicacao = maiusculo(q, "EQUIP_CLAS_PORTA");
    p.EquipClasBitsSegundos = inteiro(q, "EQUIP_CLAS_BITS_SEGUNDOS");
    p.EquipClasBitsDados = inteiro(q, "EQUIP_CLAS_BITS_DADOS");
    p.EquipClasBitsParada = inteiro(q, "EQUIP_CLAS_BITS_PARADA");
    p.EquipClasParidade = paridade(q, "EQUIP_CLAS_PARIDADE");
    p.EquipClasControleFluxo = fluxo(q, "EQUIP_CLAS_CONTROLE_FLUXO");
    p.PosicaoInicialToucinho = curto(q, "EQUIP_CLAS_INICIO_TOUCINHO");
    p.TamanhoToucinho = curto(q, "EQUIP_CLAS_TAMANHO_TOUCINHO");
    p.PosicaoInicialLombo = curto(q, "EQUIP_CLAS_INICIO_LOMBO");
    p.TamanhoLombo = curto(q, "EQUIP_CLAS_TAMANHO_LOMBO");
    p.PosicaoCarneMagra = curto(q, "EQUIP_CLAS_INICIO_PCM");
    p.TamanhoCarneMagra = curto(q, "EQUIP_CLAS_TAMANHO_PCM");
    p.ComandoLeituraPrix = curto(q, "COMANDO_LEITURA_BALANCA");
    // The same column also fills protocoloCapturaPeso below, so both fields agree after a read.
    p.protocoloBalancaPrix = curto(q, "PROTOCOLO_CAPTURA_PESO");
    p.trocarProdBalancaZerada = curto(q, "TROCAR_PROD_BALANCA_ZERADA");
    p.protocoloCapturaPeso = curto(q, "PROTOCOLO_CAPTURA_PESO");
    p.portaImpressora1 = texto(q, "PORTA_IMPRESSORA_1");
    p.portaImpressora2 = texto(q, "PORTA_IMPRESSORA_2");
    p.balancaComunicacao = texto(q, "COMUNICACAO");
    p.balancaIP = texto(q, "IP");
    p.balancaIpPorta = curto(q, "IP_PORTA");
    p.detectar_porta_serial = curto(q, "DETECTAR_PORTA_SERIAL");
    // Read as a double because inteiro would limit it to the int range; a double holds whole
    // numbers exactly up to 2^53.
    p.id_parametro_balanca_item = real(q, "ID_PARAMETRO_BALANCA_ITEM");
    p.id_parametro_balanca = real(q, "ID_PARAMETRO_BALANCA");
}

// True means a serial port was opened and is ready. For a socket the result is false even when the
// connection is under way, so callers must not take it as a failure there. A null componente
// matches neither type and ends in the unknown-device warning.
bool AbrePeriferico(QObject *componente, const TParametrizacaoPeriferico &parametros)
{
    const QString pasta = DiretorioTrabalho();
    // Must come before the settings change: closing stores the settings the port was using, which
    // would otherwise be overwritten first.
    FechaPeriferico(componente);

    if (auto *porta = qobject_cast<io::SerialPort *>(componente)) {
        // A reference, so ConfiguraPortaSerial writes straight into the port that is opened below.
        io::SerialSettings &s = porta->settings;
        QString nome;
        if (!parametros.Parametrizado) {
            porta->loadSettings(pasta + kPortIni);
        } else {
            nome = parametros.PortaComunicacao;
            static const int velocidades[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                              19200, 38400, 56000, 57600, 115200, 128000, 256000};
            ConfiguraPortaSerial(s, nome, parametros.BitsSegundos, velocidades, parametros.BitsDados,
                                 parametros.BitsParada, parametros.Paridade, parametros.ControleFluxo);
        }
        if (nome.isEmpty())
            return false;
        // Tested before opening so that a missing port is named to the operator; most failures of
        // the opening itself go only to the log.
        if (!PortaExiste(nome)) {
            AvisaPortaIndisponivel(nome);
            return false;
        }
        try {
            porta->open();
            // Drops bytes left in the buffers, so that the first reading does not begin with old
            // data.
            porta->clearBuffers();
            avisaPerdaDaPorta(porta);
            return true;
        } catch (const io::PortError &e) {
            // A setting the port does not support is shown, since the operator's parameters have
            // to change; other errors are logged. Both return false.
            if (e.unsupportedSetting())
                advertencia(e.message()); // nothing is silently changed
            else
                qCWarning(lcRotinas) << e.message();
            return false;
        }
    }

    if (auto *socket = qobject_cast<io::ClientSocket *>(componente)) {
        // Connection errors arrive later; the caller asks SocketConectado.
        socket->disconnectFromHost();
        // disconnectFromHost lets pending data go out first, while abort drops the connection at
        // once, so the socket is free for a new host. The 250 ms pause blocks this thread, and no
        // events are handled meanwhile.
        socket->abort();
        QThread::msleep(250);
        socket->host = parametros.balancaIP;
        socket->port = static_cast<quint16>(parametros.balancaIpPorta);
        socket->open();
        return false;
    }

    AvisaDispositivoDesconhecido();
    return false;
}

// Does nothing for a device that is already closed or of another type, so AbrePeriferico can call
// it without checking.
void FechaPeriferico(QObject *componente)
{
    if (auto *porta = qobject_cast<io::SerialPort *>(componente)) {
        if (!porta->isOpen())
            return;
        // Stored before closing, in the work folder because the folder is empty. A failed write is
        // only logged and does not keep the port open.
        SalvaConfiguracaoPorta(porta, QString(), kPortIni);
        porta->clearBuffers();
        porta->close();
    } else if (auto *socket = qobject_cast<io::ClientSocket *>(componente)) {
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->disconnectFromHost();
            socket->close();
        }
    }
}

void SalvaConfiguracaoPorta(QObject *porta, const QString &pasta, const QString &arquivo)
{
    auto *serial = qobject_cast<io::SerialPort *>(porta);
    if (!serial)
        return;
    // A blank folder means the work folder. The slash is added only when absent, so a folder
    // ending in "dados" and one ending in "dados/" both lead to "dados/PORT.INI".
    QString destino = pasta.trimmed().isEmpty() ? DiretorioTrabalho() : io::localPath(pasta);
    if (!destino.endsWith(QLatin1Char('/')))
        destino += QLatin1Char('/');
    if (!serial->storeSettings(destino + arquivo))
        qCWarning(lcRotinas) << "configuração da porta não gravada em" << destino + arquivo;
}

bool PortaExiste(const QString &porta) { return io::portExists(porta); }

void ConfiguraPortaSerial(io::SerialSettings &s, const QString &porta, int bitsSegundos,
                          std::span<const int> velocidades, int bitsDados, double bitsParada,
                          TParidadePeriferico paridade, TControleFluxo controleFluxo)
{
    s.port = porta;
    // A rate outside the caller's list is ignored and the previous one stays: with the list of
    // AbrePeriferico 9600 is taken and 9601 is not. Data bits outside 5 to 8 are treated likewise,
    // whereas stop bits, parity and flow control are replaced on every call.
    if (std::find(velocidades.begin(), velocidades.end(), bitsSegundos) != velocidades.end())
        s.baudRate = bitsSegundos;
    if (bitsDados >= 5 && bitsDados <= 8)
        s.dataBits = bitsDados;
    // The :: is needed because the parameter bitsParada hides the function of the same name.
    s.stopBits = ::bitsParada(bitsParada);
    s.parity = paridadePorta(paridade);
    s.flowControl = fluxoPorta(controleFluxo);
}

void AvisaPortaIndisponivel(const QString &porta) { advertencia(portaIndisponivel(porta)); }

void AvisaDispositivoDesconhecido()
{
    advertencia(QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
}

// Meant to follow AbrePeriferico, which only starts the connection. The two waits add up to 600 ms
// even if the socket connects sooner, and they run the event loop because the connection could not
// complete its signals during a plain sleep.
bool SocketConectado(io::ClientSocket *socket)
{
    aguarda(300);
    aguarda(300);
    if (socket->active())
        return true;
    advertencia(portaIndisponivel(socket->host + QLatin1Char(':') + QString::number(socket->port)));
    return false;
}

QString DiretorioTrabalho() { return io::serialSettingsFolder(); }

// Returns an empty text after warning the operator, so the caller still has to handle having no
// printer.
QString PortaImpressoraPadrao()
{
    const QString impressora = io::defaultPrinter();
    if (impressora.isEmpty())
        ui::Dialogs::messageDlg(
            QStringLiteral("Atenção! Impressora padrão não localizada, verifique se a impressora está instalada!"),
            ui::DialogType::Warning, ui::Button::OK);
    return impressora;
}

// Keeps ASCII digits only, so "12.345-6" gives "123456"; signs and decimal marks are lost.
// QChar::isDigit would also let in digits of other scripts.
QString SomenteNumeros(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// Zero and negative counts give an empty text, and the padding functions below rely on it when the
// text is already long enough.
QString ReplicaCaractere(QChar caractere, int quantidade)
{
    return quantidade <= 0 ? QString() : QString(quantidade, caractere);
}

QString Espacos(int quantidade) { return ReplicaCaractere(QLatin1Char(' '), quantidade); }

namespace {
// Blanks (U+0020) only; tabs and other white space stay.
QString aparaBrancos(const QString &t)
{
    // The second loop stops at a, so a text of blanks alone gives an empty result instead of
    // crossing the bounds.
    qsizetype a = 0, b = t.size();
    while (a < b && t[a] == QLatin1Char(' '))
        ++a;
    while (b > a && t[b - 1] == QLatin1Char(' '))
        --b;
    return t.mid(a, b - a);
}
} // namespace

// Pads on the left but cuts on the right: " 42 " to 5 gives "   42", and "123456" to 4 gives
// "1234". A negative length is raised to 0 because left() returns the whole text for a negative
// count.
QString CompletaEsquerda(const QString &texto, int tamanho)
{
    const QString t = aparaBrancos(texto);
    return t.size() > tamanho ? t.left(qMax(tamanho, 0)) : Espacos(tamanho - t.size()) + t;
}

// Same trimming and cutting as CompletaEsquerda with the blanks on the right, so "42" to 5 gives
// "42   ".
QString CompletaDireita(const QString &texto, int tamanho)
{
    const QString t = aparaBrancos(texto);
    return t.size() > tamanho ? t.left(qMax(tamanho, 0)) : t + Espacos(tamanho - t.size());
}

// Unlike CompletaEsquerda it does not cut: "123456" to 4 stays whole, so the result can be longer
// than tamanho.
QString AlinhaDireita(const QString &texto, int tamanho)
{
    const QString t = aparaBrancos(texto);
    return Espacos(tamanho - t.size()) + t;
}

// Shows s for editing and writes to it only after OK; on cancel it returns false and s is
// unchanged.
bool DialogoPortaSerial(QWidget *pai, const QString &titulo, io::SerialSettings &s)
{
    QDialog dlg(pai);
    dlg.setObjectName(QStringLiteral("DialogoPortaSerial"));
    dlg.setWindowTitle(titulo);
    auto *f = new QFormLayout(&dlg);
    auto *nome = new QLineEdit(s.port, &dlg);
    nome->setObjectName(QStringLiteral("edtPorta"));
    // Builds a combo box that carries each value as item data, so the captions can change without
    // affecting what is stored. findData gives -1 for a value not in the list, and the first item
    // is then selected.
    auto lista = [&dlg](const char *objeto, const QList<std::pair<QString, int>> &itens, int atual) {
        auto *c = new QComboBox(&dlg);
        c->setObjectName(QLatin1String(objeto));
        for (const auto &[texto, valor] : itens)
            c->addItem(texto, valor);
        c->setCurrentIndex(std::max(0, c->findData(atual)));
        return c;
    };
    QList<std::pair<QString, int>> velocidades, dados, paradas, paridades, fluxos;
    // The same rates as in AbrePeriferico. A rate added only here could be chosen but would be
    // ignored when a parametrised port is opened.
    for (int v : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000})
        velocidades.append({QString::number(v), v});
    for (int v = 5; v <= 8; ++v)
        dados.append({QString::number(v), v});
    // Enumerations travel as int in the item data and are cast back after OK.
    for (io::StopBits b : {io::StopBits::One, io::StopBits::OneAndHalf, io::StopBits::Two})
        paradas.append({io::stopBitsText(b), int(b)});
    for (io::Parity p : {io::Parity::None, io::Parity::Odd, io::Parity::Even, io::Parity::Mark, io::Parity::Space})
        paridades.append({io::parityCaption(p), int(p)});
    for (io::FlowControl c : {io::FlowControl::None, io::FlowControl::Hardware, io::FlowControl::Software})
        fluxos.append({io::flowControlCaption(c), int(c)});
    QComboBox *velocidade = lista("cbVelocidade", velocidades, s.baudRate);
    QComboBox *bits = lista("cbBitsDados", dados, s.dataBits);
    QComboBox *parada = lista("cbBitsParada", paradas, int(s.stopBits));
    QComboBox *paridade = lista("cbParidade", paridades, int(s.parity));
    QComboBox *fluxo = lista("cbControleFluxo", fluxos, int(s.flowControl));
    f->addRow(QStringLiteral("Porta"), nome);
    f->addRow(QStringLiteral("Velocidade"), velocidade);
    f->addRow(QStringLiteral("Bits de dados"), bits);
    f->addRow(QStringLiteral("Bits de parada"), parada);
    f->addRow(QStringLiteral("Paridade"), paridade);
    f->addRow(QStringLiteral("Controle de fluxo"), fluxo);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    ui::portugueseButtons(botoes);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    f->addRow(botoes);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // A blank name keeps the previous port, while the other fields are taken over in any case.
    if (!nome->text().trimmed().isEmpty())
        s.port = nome->text().trimmed();
    s.baudRate = velocidade->currentData().toInt();
    s.dataBits = bits->currentData().toInt();
    s.stopBits = io::StopBits(parada->currentData().toInt());
    s.parity = io::Parity(paridade->currentData().toInt());
    s.flowControl = io::FlowControl(fluxo->currentData().toInt());
    return true;
}

