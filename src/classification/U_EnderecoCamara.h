#pragma once
// Storage address and chamber of the classification form: the address list, the chamber
// panel and the address guards of the save.

#include <QString>
#include <QVariant>

class TF_ClassificacaoFinal;

namespace classificacao {

// The address list's query (parameters CODIGO_EMPRESA and DATA_ABATE).
QString SqlListaEnderecos();
// Opens the address list for the company and slaughter date.
void AbreListaEnderecos(TF_ClassificacaoFinal &f);
// The address list reopened for the company and day, the chamber panel left as it is.
void ReabreListaEnderecos(TF_ClassificacaoFinal &f);
// Reopens the chamber panel for the address list's current address. Returns the room left
// (capacity − addressed); 0 without a row.
double AtualizaPainelCamara(TF_ClassificacaoFinal &f);
// After a save: the panel closes and reopens when the address edit shows an address.
void ReabrePainelCamara(TF_ClassificacaoFinal &f);
// Leaving the address edit or the age edit refreshes the panel while the address list is open.
void LigaPainelCamara(TF_ClassificacaoFinal &f);

bool F_ValidaEnderecamentoBloqueado(TF_ClassificacaoFinal &f, const QVariant &endereco);
bool F_ValidaEndereco(TF_ClassificacaoFinal &f, const QVariant &especie, const QVariant &endereco);
bool PosicoesCamara(TF_ClassificacaoFinal &f, const QVariant &endereco);
// "Capacidade da Câmara Esgotada! " when the chamber of the chosen address is full.
bool CapacidadeCamara(TF_ClassificacaoFinal &f);

// Chamber destination check. A product below (or above) the destination of the other products
// of its chamber is downgraded only when the operator confirms and gives a motive. The
// questions are asked before the save's transaction, from the edited record going to
// `endereco` (false: declined, nothing to write); inside the transaction, after the apply,
// GravaDestinoCamara checks again without asking and writes the motives (false: the chamber
// changed meanwhile, the save is refused).
bool VerificaDestinoCamara(TF_ClassificacaoFinal &f, const QVariant &endereco);
bool GravaDestinoCamara(TF_ClassificacaoFinal &f);

} // namespace classificacao
