#pragma once
// The weighing library's one data module: the database on the host's connection, the
// language dispatcher and the grid-text localizer.

#include "platform/db/Database.h"
#include "platform/ui/Translation.h"

#include <QObject>

// Name through which every query of the weighing library reaches Database1 (the classification
// library has its own, NomeDBXConnection). Queries and routines take it explicitly: no default.
inline constexpr QLatin1StringView NomeDataBase{"Data_Base"};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner);
    ~TDataModule_Library() override;

    db::Database *Database1;
    ui::LangDispatcher *siLangDispatcher_Main;
    ui::GridLocalizer cxLocalizer;

    void DataModuleCreate();
    void Database1AfterConnect(db::Database &database);
    void SetEmpresa(double empresa);

    // Folder of the running host program (not of the library).
    static QString PastaPrograma();
};

extern TDataModule_Library *DataModule_Library;

// What both libraries run on a connection they open themselves, in this order: the role
// (password from the deployment, never shown), the session's NLS parameters, the company of
// the "DEFAULT COMPANY" parameter (`empresaPadrao` when it is missing or not a number).
void ExecutaAposConectar(db::Database &database, double empresaPadrao);
// The session's working company on the named database.
void DefineEmpresaSessao(const QString &banco, double empresa);
