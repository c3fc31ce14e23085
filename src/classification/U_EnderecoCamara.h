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
// Reopens the chamber panel for the address list's current address. Returns the room left
// (capacity − addressed); 0 without a row.
double AtualizaPainelCamara(TF_ClassificacaoFinal &f);

bool F_ValidaEnderecamentoBloqueado(TF_ClassificacaoFinal &f, const QVariant &endereco);
bool F_ValidaEndereco(TF_ClassificacaoFinal &f, const QVariant &especie, const QVariant &endereco);
bool PosicoesCamara(TF_ClassificacaoFinal &f, const QVariant &endereco);
// "Capacidade da Câmara Esgotada! " when the chamber of the chosen address is full.
bool CapacidadeCamara(TF_ClassificacaoFinal &f);

// After the post, inside the save's transaction: a product below (or above) the destination of
// the other products of its chamber is downgraded only when the operator confirms.
bool VerificaDestinoCamara(TF_ClassificacaoFinal &f);

void InstalaGanchosEndereco();

} // namespace classificacao
