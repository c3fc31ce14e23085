#pragma once
// Unit U_Rotinas7: the classification workstation's peripheral settings and the badge
// reader's serial port. The work folder, the PORT.INI storage and the port test are the
// weighing library's routines, so both stations share one PORT.INI.

#include "framework/Rotinas.h"

#include <QString>

class QObject;
class QWidget;
namespace io {
class DataPacket;
struct SerialSettings;
}

namespace classificacao {

// The weighing record without its weighing-only fields, in the same order; terminalDIF last.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString PortaComunicacao;
    int TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    int UtilizaEstabilizacaoBalanca = 1;
    int UtilizaEstabilizacaoBalancao = 1;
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
    qint16 terminalDIF = 0;
};

} // namespace classificacao

// The station's own row for the company (no scale items, no scale model). Database errors
// propagate; `parametros` then holds the reset values and what was read.
void CarregaParametrizacaoPeriferico(int empresa, const QString &estacao, classificacao::TParametrizacaoPeriferico &parametros);
// Opens the badge reader's port (`porta`: an io::SerialPort) and binds `pacote` to it with the
// reader's start and stop strings. Without a settings row the port's settings and name come
// from PORT.INI. True when the port was opened.
bool ConfiguraPortaLeitor(QObject *porta, io::DataPacket *pacote, const classificacao::TParametrizacaoPeriferico &parametros);
// Stores an open port's settings in PORT.INI, then closes it.
void FechaPortaLeitor(QObject *porta);
// The reader port's set-up dialog over `settings`; true when the operator confirmed (the
// settings then hold the choice). Answered without a window (tests, unattended runs) it is an
// input query for the port name, the other settings kept.
bool DialogoConfiguracaoPortaLeitor(QWidget *pai, io::SerialSettings &settings);
