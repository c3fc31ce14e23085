#pragma once
// Unit U_Rotinas7: the classification workstation's peripheral settings (the framework's
// TParametrizacaoPeriferico, read from the station's own row) and the badge reader's serial
// port. The work folder, the PORT.INI storage and the port test are the weighing library's
// routines, so both stations share one PORT.INI.

#include "framework/Rotinas.h"

#include <QString>

class QObject;
class QWidget;
namespace io {
class DataPacket;
struct SerialSettings;
}

// The station's own row for the company (no scale items, no scale model). Database errors
// propagate; `parametros` then holds the reset values and what was read.
void CarregaParametrizacaoPeriferico(int empresa, const QString &estacao, TParametrizacaoPeriferico &parametros);
// Opens the badge reader's port (`porta`: an io::SerialPort) and binds `pacote` to it with the
// reader's start and stop strings. Without a settings row the port's settings and name come
// from PORT.INI. True when the port was opened.
bool ConfiguraPortaLeitor(QObject *porta, io::DataPacket *pacote, const TParametrizacaoPeriferico &parametros);
// Stores an open port's settings in PORT.INI, then closes it.
void FechaPortaLeitor(QObject *porta);
// The reader port's set-up dialog over `settings`; true when the operator confirmed (the
// settings then hold the choice). Answered without a window (tests, unattended runs) it is an
// input query for the port name, the other settings kept.
bool DialogoConfiguracaoPortaLeitor(QWidget *pai, io::SerialSettings &settings);
