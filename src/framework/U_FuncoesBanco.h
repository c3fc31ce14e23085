#pragma once
// Small database routines both libraries call. Each one runs one statement through a query of
// its own and keeps no state; the ones that take `banco` run on the connection it names
// (NomeDataBase for weighing, NomeDBXConnection for classification), the others on the weighing
// library's.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>

class QDialog;

namespace db {
class DataSet;
class Query;
}

double DataHoraServidor(const QString &banco);
QString UsuarioBanco(const QString &banco);
QVariant EmpresaAtual(const QString &banco);
QString NomeEmpresa(double empresa);
QImage LogotipoEmpresa(); // null image: no logo
QVariant ValorConfiguracao(const QString &coluna, const QString &banco);
QVariant BuscaValorCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                         const QString &condicao, const QVariant &valorChave,
                         const QString &banco);
// The one-field lookup's statement (key bound as :1), for the routines that bind and read it
// in their own way.
void MontaBuscaValorCampo(db::Query &query, const QString &tabela, const QString &campo, const QString &campoChave,
                          const QString &condicao);
double ProximoSequencial(const QString &sequence);
bool UsuarioPossuiPapel(const QString &papel);
// `DADOS` reaches the database as text (numbers with "." as the decimal separator), or with the
// value's own type for the classification library's `GravaClausulaIn`.
enum class DadosClausulaIn { ComoTexto, TipoProprio };
void InsereClausulaIn(int chave, const QVariant &valor, const QString &banco,
                      DadosClausulaIn dados = DadosClausulaIn::ComoTexto);
void ExcluiClausulaIn(int chave, const QString &banco);
void GravaLogAuditoria(const QString &observacao, const QString &acao, const QString &form);
void MarcaUsoLayoutExportacao(const QString &databaseName, double idLayout);
bool UtilizaIntegracaoApi(db::DataSet &query);
int ModoOperacaoIntegracao(db::DataSet &query);
QString LeParametrosSessao();
void SubstituiTextoSQL(db::Query &query, const QString &antigo, const QString &novo);
QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo);
bool DataSetAlterado(db::DataSet *query);
QString NomeTerminal();
QString HexParaTexto(const QByteArray &hex);

// Whether the station may be shown modally with these clocks (days since 1899-12-30): at most
// three hours apart, exactly three hours included.
bool RelogioServidorAceito(double servidor, double local);
// Shows a station's form. Modal: refused with the clock warning when RelogioServidorAceito
// is false, else shown modally; `libera` frees it in both cases. Not modal: shown at once,
// no check, not freed. Both clocks are read first; a failure reading the database's frees the
// form and propagates. False when the clocks refused the form.
bool ExibeFormVerificandoRelogio(QDialog *form, bool modal, const std::function<double()> &dataServidor,
                                 const std::function<void()> &libera);

// LibExit's way to free a library global: cleared first, so nothing reaches the object through
// the global while it is being destroyed.
template <class T>
void LiberaGlobal(T *&referencia)
{
    T *objeto = referencia;
    referencia = nullptr;
    delete objeto;
}

// The library's audit switch; nothing in this library turns it on.
extern bool AuditoriaLigada;
