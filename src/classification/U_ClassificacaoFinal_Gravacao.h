#pragma once
// The classification save (U_ClassificacaoFinal_Gravacao.cpp): what it writes to the slaughter
// record.

#include <QStringList>

namespace classificacao {

// The REGISTRO_ABATE columns of the form's record that a classification save writes when they
// changed; every other column of the record is read only. ID_IDADE only where the station asks
// for the age.
QStringList ColunasGravadasRegistro(bool informaIdade);

} // namespace classificacao
