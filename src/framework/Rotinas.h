// Unit Rotinas: the workstation's peripheral settings, opening and closing its scale port or
// socket, the work folder with the serial settings, the default printer, and the fixed-width
// text routines of the text reports.
#pragma once

#include "platform/db/DataSet.h"

#include <QChar>
#include <QObject>
#include <QWidget>
#include <span>
#include <QString>
#include <QVariant>

namespace io {
class ClientSocket;
struct SerialSettings;
enum class StopBits;
enum class Parity;
enum class FlowControl;
}

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    int TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    int UtilizaEstabilizacaoBalanca = 1;
    int UtilizaEstabilizacaoBalancao = 1;
    int TamanhoBuffer = 0;
    int TamanhoString = 0;
    int NumeroDecimais = 0;
    int CaracterInicio = 0;
    int CaracterFim = 0;
    int PosicoesInicioPeso = 0;
    int PosicoesInicioEstab = 0;
    int QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    int BitsSegundos = 0;
    int BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    int BitsSegundosLeitor = 0;
    int BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int EnviarFeedBackLeitorSerial = 0;
    int FormaEnvioPeso = 0;
    int PosicaoInicioIndicadorPesagem = 0;
    int TamanhoIndicadorPesagem = 0;
    int AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    int BitsSegundosLeitor2 = 0;
    int BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    int BitsSegundosLeitorPH = 0;
    int BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    int TamanhoMedicaoPH = 0;
    int PosicaoInicioMedicaoPH = 0;
    int NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    int TerminalSemPortaSerial = 0;
    int utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    int EquipClasBitsSegundos = 0;
    int EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;
    QString balancaIP;
    qint16 balancaIpPorta = 0;
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    QVariant id_parametro_balanca_item = 0;
    QVariant id_parametro_balanca = 0;
};

// Text of the parameter tables -> enumeration (upper-cased first, so "ímpar" is odd parity).
// An unknown parity text is space parity; an unknown flow text leaves `atual`.
TParidadePeriferico ParidadePeriferico(const QString &texto);
TControleFluxo ControleFluxoPeriferico(const QString &texto, TControleFluxo atual = cfNenhum);

// Readers of the settings' columns, with the loaders' conversions: whole numbers rounded,
// texts as read, the parity and flow-control texts mapped.
namespace colunas {
int inteiro(db::DataSet &q, const char *campo);
qint16 curto(db::DataSet &q, const char *campo);
double real(db::DataSet &q, const char *campo);
QString texto(db::DataSet &q, const char *campo);
QString maiusculo(db::DataSet &q, const char *campo);
bool um(db::DataSet &q, const char *campo);
TParidadePeriferico paridade(db::DataSet &q, const char *campo);
TControleFluxo fluxo(db::DataSet &q, const char *campo);
} // namespace colunas

// The fields both stations' settings rows share, read from the columns of the same names.
inline void PreencheParametrizacaoComum(db::DataSet &q, TParametrizacaoPeriferico &p)
{
    using namespace colunas;
    p.Parametrizado = true;
    p.ArmazenaBuffer = um(q, "ARMAZENA_BUFFER");
    p.PortaComunicacao = maiusculo(q, "PORTA");
    p.TempoEspera = inteiro(q, "SLEEP");
    p.CaracterEstab = texto(q, "CARACTER_ESTAB").left(1);
    p.CaracterOsc = texto(q, "CARACTER_ZERADA").left(1);
    p.MascaraStringPeso = texto(q, "MASCARA_STRING_PESO");
    p.UtilizaEstabilizacaoBalanca = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCAO");
    p.TamanhoString = inteiro(q, "TAMANHO_STRING");
    p.NumeroDecimais = inteiro(q, "NUMERO_DECIMAIS");
    p.CaracterInicio = inteiro(q, "INICIO_STRING");
    p.CaracterFim = inteiro(q, "FIM_STRING");
    p.PosicoesInicioPeso = inteiro(q, "POSICOES_PESO");
    p.PosicoesInicioEstab = inteiro(q, "POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = inteiro(q, "QUANTIDADE_VERIFICACAO_PESO");
    p.VariacaoVerificacaoPeso = inteiro(q, "VARIACAO_VERIFICACAO_PESO");
    p.BitsSegundos = inteiro(q, "BITS_SEGUNDOS");
    p.BitsDados = inteiro(q, "BITS_DADOS");
    p.BitsParada = real(q, "BITS_PARADA");
    p.Paridade = paridade(q, "PARIDADE");
    p.ControleFluxo = fluxo(q, "CONTROLE_FLUXO");
    p.PortaComunicacaoLeitor = maiusculo(q, "PORTA_LEITOR");
    p.TipoLeitor = texto(q, "TIPO_LEITOR");
    p.StringInicioLeitor = texto(q, "STRING_INICIO_LEITOR");
    p.StringFimLeitor = texto(q, "STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = inteiro(q, "BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = inteiro(q, "BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = real(q, "BITS_PARADA_LEITOR");
    p.ParidadeLeitor = paridade(q, "PARIDADE_LEITOR");
    p.ControleFluxoLeitor = fluxo(q, "CONTROLE_FLUXO_LEITOR");
    p.EnviarFeedBackLeitorSerial = inteiro(q, "ENVIAR_FEEDBACK_LEITOR_SERIAL");
    p.AtivaLeitor2 = inteiro(q, "ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = maiusculo(q, "PORTA_LEITOR_2");
    p.TipoLeitor2 = texto(q, "TIPO_LEITOR_2");
    p.StringInicioLeitor2 = texto(q, "STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = texto(q, "STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = inteiro(q, "BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = inteiro(q, "BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = real(q, "BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = paridade(q, "PARIDADE_LEITOR_2");
    p.ControleFluxoLeitor2 = fluxo(q, "CONTROLE_FLUXO_LEITOR_2");
    p.EnviarFeedBackLeitorSerial2 = inteiro(q, "ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = maiusculo(q, "PORTA_LEITOR_PH");
    p.TipoLeitorPH = texto(q, "TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = inteiro(q, "BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = inteiro(q, "BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = real(q, "BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = paridade(q, "PARIDADE_LEITOR_PH");
    p.ControleFluxoLeitorPH = fluxo(q, "CONTROLE_FLUXO_LEITOR_PH");
    p.TerminalPossuiLeitorPH = inteiro(q, "UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = texto(q, "STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = texto(q, "STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = inteiro(q, "TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = inteiro(q, "POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = inteiro(q, "NUMERO_DECIMAIS_MEDICAO_PH");
    p.UsaSpoolImpressaoEtiqueta = um(q, "USA_SPOOL_IMPRESSAO_ETIQUETA");
    p.TerminalSemPortaSerial = inteiro(q, "TERMINAL_SEM_PORTA_SERIAL");
    p.terminalDIF = curto(q, "TERMINAL_DIF");
}

// Settings of the workstation for the company; item 0 is the station's default scale item.
// Database errors propagate; `parametros` then holds the reset values and what was read.
void LeParametrizacaoPeriferico(int empresa, const QString &estacao, int itemBalanca,
                                TParametrizacaoPeriferico &parametros);
void LeParametrizacaoPeriferico(int empresa, const QString &estacao, TParametrizacaoPeriferico &parametros);

// Settings of the parameter tables -> the port's: 1 and 1.5 stop bits, anything else two.
io::StopBits bitsParada(double valor);
io::Parity paridadePorta(TParidadePeriferico p);
io::FlowControl fluxoPorta(TControleFluxo f);

// `componente`: an io::SerialPort or an io::ClientSocket. True when a serial port was opened.
bool AbrePeriferico(QObject *componente, const TParametrizacaoPeriferico &parametros);
void FechaPeriferico(QObject *componente);
void SalvaConfiguracaoPorta(QObject *porta, const QString &pasta, const QString &arquivo);
bool PortaExiste(const QString &porta);

// Sets a serial port's settings from a settings record's values: the rate only when it is one
// of `velocidades`, the data bits only from 5 to 8 (else both stay as they are); stop bits
// 1, 1.5, else 2; parity and flow control mapped.
void ConfiguraPortaSerial(io::SerialSettings &s, const QString &porta, int bitsSegundos,
                          std::span<const int> velocidades, int bitsDados, double bitsParada,
                          TParidadePeriferico paridade, TControleFluxo controleFluxo);
// The serial port set-up dialog of both stations (port, rate, data and stop bits, parity, flow
// control); false when cancelled, `s` then unchanged.
bool DialogoPortaSerial(QWidget *pai, const QString &titulo, io::SerialSettings &s);
// The stations' port warnings (".:: Advertência ::.", warning icon).
void AvisaPortaIndisponivel(const QString &porta);
void AvisaDispositivoDesconhecido();
bool SocketConectado(io::ClientSocket *socket);
QString DiretorioTrabalho();
QString PortaImpressoraPadrao();

QString SomenteNumeros(const QString &texto);
QString ReplicaCaractere(QChar caractere, int quantidade);
QString Espacos(int quantidade);
QString CompletaEsquerda(const QString &texto, int tamanho);
QString CompletaDireita(const QString &texto, int tamanho);
QString AlinhaDireita(const QString &texto, int tamanho);
