/*
 * Runs the classification library's small lookups and updates on the single connection
 * NomeDBXConnection, so callers pass no connection. BuscaValor builds and opens its own query,
 * while the other database routines hand the work to shared functions; ForcaPrimeiroPlano deals
 * with window focus alone.
 */
#include "U_DRAVO7.h"
#include "U_Global_Library.h"

#include "framework/U_FuncoesBanco.h"
#include "labels/U_EtiquetaZPL.h"
#include "platform/db/Query.h"
#include "platform/ui/ProcessMessages.h"

#include <QWidget>

int ContadorCargaDRAVO7 = 0;

QString BuscaUsuario() { return UsuarioBanco(NomeDBXConnection); }

QVariant BuscaValor(const QString &tabela, const QString &campo, const QString &campoChave, const QString &condicao,
                    const QVariant &valorChave)
{
    db::Query q(NomeDBXConnection);
    MontaBuscaValorCampo(q, tabela, campo, campoChave, condicao);
    // The statement built by MontaBuscaValorCampo has to name its key parameter 1, because that is
    // the name bound here.
    q.paramByName(QStringLiteral("1")).setValue(valorChave);
    q.open();
    if (q.isEmpty())
        return QVariant();
    return QVariant(q.field(0).asString());
}

QVariant BuscaConfiguracao(const QString &coluna) { return ValorConfiguracao(coluna, NomeDBXConnection); }

QVariant BuscaEmpresa() { return EmpresaAtual(NomeDBXConnection); }

double BuscaDataServidor() { return DataHoraServidor(NomeDBXConnection); }

void LimpaClausulaIn(int chave) { ExcluiClausulaIn(chave, NomeDBXConnection); }

void GravaClausulaIn(int chave, const QVariant &valor)
{
    InsereClausulaIn(chave, valor, NomeDBXConnection, DadosClausulaIn::TipoProprio);
}

QString BuscaNomeEstacao() { return NomeTerminal(); }

void SetarDataUtilizacaoLayout(double idLayout) { CarimbaUsoLayout(QString(NomeDBXConnection), idLayout); }

bool ForcaPrimeiroPlano(QWidget *janela)
{
    if (!janela)
        return false;
    if (janela->isMinimized())
        janela->showNormal();
    if (janela->isActiveWindow())
        return true;
    // These calls only request the activation. The message pump below also delivers other pending
    // events, so handlers may run before this returns.
    janela->raise();
    janela->activateWindow();
    ui::processMessages(); // the window system reports the activation through the message loop
    return janela->isActiveWindow();
}
