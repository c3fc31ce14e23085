#pragma once
// Unit U_DRAVO7: the classification library's database routines. Each runs one statement on
// DBXConnection through a query of its own; most are the weighing library's routines run on
// this connection.

#include <QString>
#include <QVariant>

class QWidget;

QString BuscaUsuario();
// The first column of the first row, read as text (a string variant); null when no row. The
// key is bound with its own type.
QVariant BuscaValor(const QString &tabela, const QString &campo, const QString &campoChave, const QString &condicao,
                    const QVariant &valorChave);
QVariant BuscaConfiguracao(const QString &coluna);
QVariant BuscaEmpresa();
double BuscaDataServidor();
void LimpaClausulaIn(int chave);
void GravaClausulaIn(int chave, const QVariant &valor);
QString BuscaNomeEstacao();
// The layout's date of use; never fails the print it follows (see CarimbaUsoLayout).
void SetarDataUtilizacaoLayout(double idLayout);
// Brings the window to the front (restoring it when minimised); whether it is the active
// window afterwards.
bool ForcaPrimeiroPlano(QWidget *janela);

// Load counter of the unit (its only initialisation).
extern int ContadorCargaDRAVO7;
