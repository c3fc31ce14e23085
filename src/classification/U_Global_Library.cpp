/*
 * Sets up the library's database connections and offers a daily text log. The constructor creates
 * both connections as children of the module and registers the step that runs after DBXConnection
 * connects. Queries reach that connection through NomeDBXConnection.
 */
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"

#include "framework/U_DataModule_Library.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

TGlobal_Library *Global_Library = nullptr;

TGlobal_Library::TGlobal_Library(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Global_Library"));
    DBXConnection = new db::Database(NomeDBXConnection, this);
    DBXConnection->afterConnect = [this](db::Database &d) { DBXConnectionAfterConnect(d); };
    SQLconectionThreads = new db::Database(QStringLiteral("SQLconectionThreads"), this);
    // Must come after both connections are created, because FormCreate closes SQLconectionThreads
    // through its pointer.
    FormCreate();
}

// The connection goes with the data module: its functions live in this library's code.
TGlobal_Library::~TGlobal_Library() = default;

void TGlobal_Library::FormCreate() { SQLconectionThreads->close(); }

void TGlobal_Library::DBXConnectionAfterConnect(db::Database &database)
{
    // A missing or non-numeric company is 0 here.
    ExecutaAposConectar(database, 0);
}

void TGlobal_Library::SetEmpresa(double empresa) { DefineEmpresaSessao(NomeDBXConnection, empresa); }

void TGlobal_Library::SaveLog(const QString &mensagem, const QString &nome)
{
    const QString pasta = QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV");
    QDir().mkpath(pasta);
    // The date is part of the name, so each day gets its own file. An empty name gives
    // "Notificacoes_" followed by the date.
    const QString arquivo = pasta + QLatin1Char('/') + (nome.isEmpty() ? QStringLiteral("Notificacoes_") : nome) +
                            QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
    QFile f(arquivo);
    // A log that cannot be written only leaves a warning; the caller is not told.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) || f.write(mensagem.toUtf8() + '\n') < 0)
        qCWarning(lcClassificacao) << "log não gravado em" << arquivo << f.errorString();
}
