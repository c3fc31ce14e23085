#pragma once
// The weighing library's outer shell: what runs at load, the three entry points the host
// calls, and what is freed before unloading.

#include <QString>

class QWidget;
class TF_PesagemAbate;

namespace pesagem {

// Load sequence; runs once per load, before the host can call anything. A failure is kept
// and raised by the first entry point the host calls.
void CarregaBiblioteca();

// DBSync: `conexaoHost` names the host's open Qt database connection.
void DBSync(const QString &conexaoHost);
void Ex_F_PesagemAbate(bool modal);
void ExibeFormPesagemAbate(TF_PesagemAbate *form, bool modal);
void LibExit();

} // namespace pesagem

// Library-wide reference of the station form.
extern TF_PesagemAbate *F_PesagemAbate;
