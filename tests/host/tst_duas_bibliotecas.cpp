// Both station libraries in one host process, one after the other, through a real dlopen:
// each attaches, shows its station, releases what it created and unloads.

#include "support/TestDatabase.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QWidget>
#include <QtTest>

#include <dlfcn.h>

namespace {

QStringList janelasVisiveis()
{
    QStringList t;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            t << w->windowTitle();
    return t;
}

template <class F>
F simbolo(void *h, const char *nome)
{
    return reinterpret_cast<F>(dlsym(h, nome));
}

} // namespace

class TstDuasBibliotecas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The library's exports after LibExit: each refuses with a clear error (the host goes on).
    template <class F>
    static QString erroDe(F chamada)
    {
        try {
            chamada();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<sem erro>");
    }

    void pesagem(const TestDatabase &tdb)
    {
        void *h = dlopen(PATCH_PESAGEM, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        auto dbSync = simbolo<void (*)(void *, const char *, void *)>(h, "DBSync");
        auto exibe = simbolo<void (*)(void *, bool)>(h, "Ex_F_PesagemAbate");
        auto libExit = simbolo<void (*)()>(h, "LibExit");
        QVERIFY(dbSync && exibe && libExit && !dlsym(h, "DBSyncXE"));
        dbSync(nullptr, tdb.connectionName().toUtf8().constData(), nullptr);
        exibe(nullptr, false);
        QVERIFY(janelasVisiveis().contains(QStringLiteral("Pesagem da Carcaça")));
        libExit();
        // Called again after LibExit, each export refuses with a clear error.
        for (const QString &erro : {erroDe([&] { dbSync(nullptr, tdb.connectionName().toUtf8().constData(), nullptr); }),
                                    erroDe([&] { exibe(nullptr, false); })})
            QVERIFY2(erro.contains(QStringLiteral("LibExit")), qPrintable(erro));
        QCOMPARE(dlclose(h), 0);
        QVERIFY(janelasVisiveis().isEmpty()); // the station's window went with the library
    }

    void classificacao(const TestDatabase &tdb)
    {
        void *h = dlopen(PATCH_CLASSIFICACAO, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        auto dbSyncXE = simbolo<void (*)(void *, void *, const char *)>(h, "DBSyncXE");
        auto setEmpresa = simbolo<void (*)(double)>(h, "SetEmpresa");
        auto exibe = simbolo<void (*)(void *, bool)>(h, "Ex_F_ClassificacaoFinal");
        auto libExit = simbolo<void (*)()>(h, "LibExit");
        QVERIFY(dbSyncXE && setEmpresa && exibe && libExit && !dlsym(h, "DBSync"));
        const int conexoes = QSqlDatabase::connectionNames().size();
        const QByteArray texto = QStringLiteral("SERVER NAME=%1\nUSER NAME=CLASSIF\nPASSWORD=\nDEFAULT COMPANY=1\n")
                                     .arg(tdb.path()).toUtf8();
        dbSyncXE(nullptr, nullptr, texto.constData());
        QCOMPARE(QSqlDatabase::connectionNames().size(), conexoes + 1);
        setEmpresa(2);
        exibe(nullptr, false);
        QVERIFY(janelasVisiveis().contains(QStringLiteral("Classificação Final")));
        libExit();
        for (const QString &erro : {erroDe([&] { dbSyncXE(nullptr, nullptr, texto.constData()); }),
                                    erroDe([&] { setEmpresa(2); }), erroDe([&] { exibe(nullptr, false); })})
            QVERIFY2(erro.contains(QStringLiteral("LibExit")), qPrintable(erro));
        // Its own connection is gone before the code of its functions is.
        QCOMPARE(QSqlDatabase::connectionNames().size(), conexoes);
        QCOMPARE(dlclose(h), 0);
        QVERIFY(janelasVisiveis().isEmpty());
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        qputenv("ClientName", "DEMO-PESAGEM"); // the demo's weighing workstation
        qputenv("DRAVO_DIALOG_LOG", dir.filePath("dialogos.log").toLocal8Bit());
    }

    void umaDepoisDaOutra()
    {
        TestDatabase tdb(true);
        pesagem(tdb);
        classificacao(tdb);
        pesagem(tdb);
        classificacao(tdb);
        QVERIFY(tdb.connection().isOpen());
        // Company 2 has no printer row for the workstation: the classification form says so
        // each time it opens, and nothing else is asked.
        QFile log(dir.filePath("dialogos.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 2);
        for (const QString &l : linhas)
            QVERIFY2(l.endsWith(QStringLiteral("Estação de trabalho não cadastrada. DEMO-PESAGEM")), qPrintable(l));
    }
};

QTEST_MAIN(TstDuasBibliotecas)
#include "tst_duas_bibliotecas.moc"
