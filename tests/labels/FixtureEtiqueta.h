// A plant database adopted as "Data_Base", printer ports and folders mapped into a temporary
// folder, and a scripted answerer for the dialogs: what every label test starts from.
#pragma once

#include "support/TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct FixtureEtiqueta {
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;

    // `impressoras`: extra lines of the [printers] section; "{dir}" stands for the fixture's folder.
    explicit FixtureEtiqueta(const QString &impressoras = QString())
    {
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        QFile mapa(dir.filePath(QStringLiteral("dravo-io.ini")));
        mapa.open(QIODevice::WriteOnly);
        mapa.write(QStringLiteral("[printers]\nLPT1=file:%1/lpt1.prn\nLPT2=file:%1/lpt2.prn\nLPT3=file:%1/sem-pasta/lpt3.prn\n%2\n"
                                  "[folders]\ntemp=%1/tmp\nworking=%1/work\n")
                       .arg(dir.path(), QString(impressoras).replace(QStringLiteral("{dir}"), dir.path()))
                       .toUtf8());
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        qputenv("ClientName", "ESTACAO-TESTE");
        tdb = std::make_unique<TestDatabase>(true);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
    }
    ~FixtureEtiqueta()
    {
        dialogos.reset();
        base.reset();
        tdb.reset();
        qunsetenv("DRAVO_IO_MAP");
        qunsetenv("ClientName");
    }

    QString caminho(const QString &nome) const { return dir.filePath(nome); }
    QByteArray porta(const QString &nome) const
    {
        QFile f(dir.filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nada>");
    }
    // Files left in the temporary DRAVO folder.
    QStringList temporarios() const
    {
        return QDir(dir.filePath(QStringLiteral("tmp/DRAVO"))).entryList(QDir::Files);
    }
    QStringList mensagens() const
    {
        QStringList m;
        for (const ui::DialogRequest &r : dialogos->requests())
            m << r.text;
        return m;
    }
};
