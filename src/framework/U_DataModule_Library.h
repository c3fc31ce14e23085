#pragma once
// The weighing library's one data module: the database on the host's connection, the
// language dispatcher and the grid-text localizer.

#include "platform/db/Database.h"
#include "platform/ui/Translation.h"

#include <QObject>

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
