/*
 * Creates the library's database object and prepares each session it opens. The constructor hooks
 * afterConnect on Database1, and that hook runs ExecutaAposConectar: role first, then NLS
 * parameters, then company. An exception at one step leaves the later ones undone. SetEmpresa
 * switches the company afterwards through the same DefineEmpresaSessao that the hook ends with.
 */
#include "U_DataModule_Library.h"
#include "U_Log.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

TDataModule_Library *DataModule_Library = nullptr;

namespace {

// Read from the deployment, never from the source: the value the database role expects.
QString senhaPapel()
{
    const QString senha = qEnvironmentVariable("DRAVO_ROLE_PASSWORD");
    static const QRegularExpression valida(QStringLiteral("^[A-Z0-9]{1,30}$"));
    if (senha.isEmpty())
        throw db::DbError(QStringLiteral("Senha do papel DRAVO_USER não configurada (variável DRAVO_ROLE_PASSWORD)."));
    // The value is concatenated into the SET ROLE text, not bound, so a quote, a space or a
    // semicolon in it is refused here.
    if (!valida.match(senha).hasMatch())
        throw db::DbError(QStringLiteral(
            "Senha do papel DRAVO_USER inválida: use de 1 a 30 letras maiúsculas e dígitos (variável DRAVO_ROLE_PASSWORD)."));
    return senha;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1 = new db::Database(NomeDataBase, this);
    Database1->afterConnect = [this](db::Database &d) { Database1AfterConnect(d); };
    siLangDispatcher_Main = new ui::LangDispatcher(this);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() = default;

QString TDataModule_Library::PastaPrograma()
{
    return QCoreApplication::applicationDirPath();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString arquivo = PastaPrograma() + QStringLiteral("/traducaodevexpress.ini");
    // Without the translation file the localizer keeps its initial state and start-up goes on
    // silently.
    if (!QFileInfo::exists(arquivo))
        return;
    cxLocalizer.loadFromFile(arquivo);
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::Database &database) { ExecutaAposConectar(database, 1); }

void ExecutaAposConectar(db::Database &database, double empresaPadrao)
{
    db::Query q(database.databaseName());
    // Read before the first statement, so a missing or malformed password throws with nothing yet
    // executed on the session.
    const QString senha = senhaPapel();
    try {
        q.setSql(QStringLiteral("SET ROLE DRAVO_USER IDENTIFIED BY ") + senha);
        q.execSQL();
    } catch (const db::DbError &e) {
        // The database's text may echo the statement: never let the password reach a message.
        QString texto = e.message();
        texto.replace(senha, QStringLiteral("********"));
        throw db::DbError(texto);
    }
    q.setSql(QStringLiteral("BEGIN DRAVO.SET_NLS_PARAMETERS; END;"));
    q.execSQL();
    q.close();
    bool ok = false;
    double empresa = database.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok)
        empresa = empresaPadrao;
    DefineEmpresaSessao(database.databaseName(), empresa);
}

void TDataModule_Library::SetEmpresa(double empresa) { DefineEmpresaSessao(Database1->databaseName(), empresa); }

void DefineEmpresaSessao(const QString &banco, double empresa)
{
    db::Query q(banco);
    q.setSql(QStringLiteral("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.execSQL();
}
