#pragma once
// Small database routines every part of the weighing library calls. Each one runs one
// statement on "Data_Base" through a query of its own and keeps no state.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

namespace db {
class DataSet;
class Query;
}

double DataHoraServidor();
QString UsuarioBanco();
QVariant EmpresaAtual();
QString NomeEmpresa(double empresa);
QImage LogotipoEmpresa(); // null image: no logo
QVariant ValorConfiguracao(const QString &coluna);
QVariant BuscaValorCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                         const QString &condicao, const QVariant &valorChave);
double ProximoSequencial(const QString &sequence);
bool UsuarioPossuiPapel(const QString &papel);
void InsereClausulaIn(int chave, const QVariant &valor);
void ExcluiClausulaIn(int chave);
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

// The library's audit switch; nothing in this library turns it on.
extern bool AuditoriaLigada;
