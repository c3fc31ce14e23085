// Both station libraries in one host process, one after the other, through a real dlopen:
// each attaches, shows its station, releases what it created and unloads.

#include "support/TestDatabase.h"
#include "platform/oracle/Oracle.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// The session rows a connection sees.
int linhasSessao(const QSqlDatabase &db)
{
    QVariantMap semBinds;
    QSqlQuery q = oracle::execute(db, QStringLiteral("SELECT COUNT(*) FROM DRAVO.DRAVO_SESSION"), semBinds);
    return q.next() ? q.value(0).toInt() : -1;
}

// What a host writes before attaching its station, on its own connection.
void gravaSessao(const TestDatabase &tdb)
{
    int ordem = 0;
    for (const auto &[nome, valor] : {std::pair{QStringLiteral("*BDE*USER NAME"), QStringLiteral("OPERADOR")},
                                      std::pair{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1")}}) {
        QVariantMap b{{QStringLiteral("NAME"), nome}, {QStringLiteral("N_VALUE"), ++ordem}, {QStringLiteral("C_VALUE"), valor}};
        oracle::execute(tdb.connection(),
                        QStringLiteral("insert into dravo.dravo_session (name, n_value, c_value) values (:name, :n_value, :c_value)"), b);
    }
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
        // The host's session rows, on its own connection: no other connection sees them; the
        // station reads them through the connection it is given and leaves none there.
        gravaSessao(tdb);
        QCOMPARE(linhasSessao(tdb.connection()), 2);
        {
            QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-conexao"));
            outra.setDatabaseName(tdb.path());
            QVERIFY(outra.open());
            oracle::setupConnection(outra);
            QCOMPARE(linhasSessao(outra), 0);
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra-conexao"));
        dbSync(nullptr, tdb.connectionName().toUtf8().constData(), nullptr);
        QCOMPARE(linhasSessao(tdb.connection()), 0);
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
        const QStringList antes = QSqlDatabase::connectionNames();
        const int conexoes = antes.size();
        const QByteArray texto = QStringLiteral("SERVER NAME=%1\nUSER NAME=CLASSIF\nPASSWORD=\nDEFAULT COMPANY=1\n")
                                     .arg(tdb.path()).toUtf8();
        // Rows a host left on its own connection never reach the station's connection.
        gravaSessao(tdb);
        dbSyncXE(nullptr, nullptr, texto.constData());
        QCOMPARE(QSqlDatabase::connectionNames().size(), conexoes + 1);
        for (const QString &nome : QSqlDatabase::connectionNames())
            if (!antes.contains(nome))
                QCOMPARE(linhasSessao(QSqlDatabase::database(nome, false)), 0);
        QCOMPARE(linhasSessao(tdb.connection()), 2);
        QVariantMap semBinds;
        oracle::execute(tdb.connection(), QStringLiteral("DELETE FROM DRAVO.DRAVO_SESSION"), semBinds);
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
