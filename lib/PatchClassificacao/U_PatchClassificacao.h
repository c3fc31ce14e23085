#pragma once
// The classification library's outer shell: what runs at load, the four entry points the
// host calls, and what is freed before unloading.

#include <QByteArray>

namespace classificacao {

// Load sequence; runs once per load, before the host can call anything. A failure is kept
// and raised by the first entry point the host calls.
void CarregaBiblioteca();

// DBSyncXE: `parametros` is the host's 8-bit text of name=value lines.
void DBSyncXE(const QByteArray &parametros);
void SetEmpresa(double empresa);
void Ex_F_ClassificacaoFinal(bool modal);
void LibExit();

} // namespace classificacao
