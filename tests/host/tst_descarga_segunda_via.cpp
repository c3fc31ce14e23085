// A host that unloads the weighing library while a second copy of a carcass label is still
// printing, and then goes on, as the plant's ERP does: LibExit ends the label thread (the label
// printed, or its failure reported) before the library's code goes.

#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

template <class F>
F simbolo(void *h, const char *nome)
{
    return reinterpret_cast<F>(dlsym(h, nome));
}

QWidget *janela(const char *nome)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(nome))
            return w;
    return nullptr;
}

// Runs `acao` on the window `nome` once it is the active modal window, from inside its loop.
void quandoJanela(const char *nome, std::function<void(QWidget *)> acao)
{
    QTimer::singleShot(10, qApp, [nome, acao = std::move(acao)]() mutable {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String(nome) || !w->isVisible())
            return quandoJanela(nome, std::move(acao));
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w);
        acao(w);
    });
}

// The label threads of the process (Qt names a thread after its class).
QStringList threadsEtiqueta()
{
    QStringList t;
    const QDir tarefas(QStringLiteral("/proc/self/task"));
    for (const QString &id : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tarefas.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("TGeraEtiqueta"))
            t << tarefas.filePath(id);
    }
    return t;
}

// The one label thread is blocked writing to the printer.
bool escrevendo()
{
    const QStringList t = threadsEtiqueta();
    if (t.size() != 1)
        return false;
    QFile chamada(t.first() + QStringLiteral("/syscall"));
    return chamada.open(QIODevice::ReadOnly) && chamada.readAll().split(' ').first().toLong() == SYS_write;
}

QMutex travaAvisos; // the label thread warns too
QStringList avisos;
QStringList avisosAte(const QString &trecho)
{
    QMutexLocker l(&travaAvisos);
    return avisos.filter(trecho);
}
void guardaAvisos(QtMsgType tipo, const QMessageLogContext &, const QString &texto)
{
    if (tipo == QtWarningMsg) {
        QMutexLocker l(&travaAvisos);
        avisos << texto;
    }
    std::fprintf(stderr, "%s\n", qPrintable(texto));
}

} // namespace

class TstDescargaSegundaVia : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The weighing station with carcasses 50 and 51 weighed today (slaughter sequences 7 and 8),
    // their labels without traceability, LPT1 on `lpt1`.
    static void preparaBanco(TestDatabase &tdb)
    {
        tdb.exec(QStringLiteral("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0"));
        tdb.exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET ETQ_ABATE_SEM_RASTREABILIDADE = 1, LOCAL_IMP_ETQ_RASTREABILIDADE = 1"));
        tdb.exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO) VALUES (21, 'MERCADO INTERNO')"));
        tdb.exec(QStringLiteral("INSERT INTO DRAVO_PEC.TIPIFICACAO_CARCACA (ID_TIPIFICACAO_CARCACA, DESCRICAO) VALUES (31, 'TIPO A')"));
        tdb.exec(QStringLiteral("INSERT INTO DRAVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (41, 'PRIMEIRA')"));
        for (int i : {0, 1}) {
            const QVariantMap b{{QStringLiteral("C"), 50 + i}, {QStringLiteral("A"), 1 + 2 * i}, {QStringLiteral("B"), 2 + 2 * i},
                                {QStringLiteral("R"), 800 + i}, {QStringLiteral("S"), 7 + i}};
            tdb.exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                                    "CARCACA1, CARCACA2, PESO1, PESO2, NOME_TERMINAL, SEQUENCIAL_CONTA_CORRENTE1, "
                                    "SEQUENCIAL_CONTA_CORRENTE2, ID_CLASSIFICACAO_PESAGEM, ID_TIPIFICACAO_GADO, "
                                    "ID_TIPIFICACAO_CARCACA, ID_QUALIDADE_CARCACA) "
                                    "VALUES (:C, 101, 1, :A, :B, 150, 148, 'DEMO-PESAGEM', :A, :B, 2, 21, 31, 41)"),
                     b);
            tdb.exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                    "DATA_ABATE, SEQUENCIA_ABATE, ID_CARCACA_PESAGEM) VALUES (:R, 1, 101, TRUNC(SYSDATE), :S, :C)"),
                     b);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A printer that drops the connection fails the write; the test watches that failure.
        std::signal(SIGPIPE, SIG_IGN);
        qputenv("ClientName", "DEMO-PESAGEM");
        qputenv("DRAVO_DIALOG_LOG", dir.filePath("dialogos.log").toLocal8Bit());
        qInstallMessageHandler(guardaAvisos);
    }

    void descargaDuranteSegundaVia_data()
    {
        QTest::addColumn<bool>("impressoraLe");
        QTest::newRow("etiqueta impressa") << true;
        QTest::newRow("impressora fecha a conexão") << false;
    }

    // The operator confirms a second copy and closes the station at once; the label thread is
    // still on its way to the printer (a device that opens only once the printer reads) when the
    // host calls LibExit and unloads the library.
    void descargaDuranteSegundaVia()
    {
        QFETCH(bool, impressoraLe);
        {
            QMutexLocker l(&travaAvisos);
            avisos.clear();
        }
        const QString fifo = dir.filePath(QStringLiteral("lpt1-%1").arg(impressoraLe));
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QFile mapa(dir.filePath(QStringLiteral("dravo-io.ini")));
        QVERIFY(mapa.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mapa.write(QStringLiteral("[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\nCOM5=%1/sem-cracha\n[printers]\nLPT1=device:%2\n"
                                  "[folders]\nworking=%1\ntemp=%1\n")
                       .arg(dir.path(), fifo)
                       .toUtf8());
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        TestDatabase tdb(true);
        preparaBanco(tdb);
        // A printer that takes nothing more: its buffer is full, the label thread's write waits.
        int cheia = -1;
        if (!impressoraLe) {
            cheia = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(cheia >= 0);
            const QByteArray bloco(4096, '#');
            while (::write(cheia, bloco.constData(), size_t(bloco.size())) > 0) {
            }
        }

        void *h = dlopen(PATCH_PESAGEM, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        auto dbSync = simbolo<void (*)(void *, const char *, void *)>(h, "DBSync");
        auto exibe = simbolo<void (*)(void *, bool)>(h, "Ex_F_PesagemAbate");
        auto libExit = simbolo<void (*)()>(h, "LibExit");
        QVERIFY(dbSync && exibe && libExit);
        dbSync(nullptr, tdb.connectionName().toUtf8().constData(), nullptr);
        exibe(nullptr, false);
        QWidget *lista = janela("F_PesagemAbate");
        QVERIFY(lista);

        bool confirmada = false;
        quandoJanela("F_PesagemAbateDetalhe", [&](QWidget *pesagem) {
            quandoJanela("F_PesagemAbateDetalheSegundaVia", [&](QWidget *segundaVia) {
                auto *sequencia = segundaVia->findChild<QLineEdit *>(QStringLiteral("edtEtiqueta"));
                sequencia->setFocus();
                QTest::keyClicks(sequencia, QStringLiteral("7"));
                // Enter: the dialog's Enter-as-Tab takes the key itself, so the edit's signal.
                Q_EMIT sequencia->returnPressed();
                auto *ok = segundaVia->findChild<QAbstractButton *>(QStringLiteral("SpeedButton2"));
                confirmada = ok->isEnabled(); // the carcass was found
                ok->click();
                // The operator closes the weighing at once.
                QTimer::singleShot(0, pesagem, [pesagem] { pesagem->close(); });
            });
            pesagem->findChild<QAbstractButton *>(QStringLiteral("B_SegundaVia"))->click();
        });
        lista->findChild<QAbstractButton *>(QStringLiteral("b_detalhe"))->click();
        QVERIFY2(confirmada, "a segunda via não foi confirmada");
        // On its way to the printer (Qt names the thread as it starts).
        QVERIFY(QTest::qWaitFor([] { return threadsEtiqueta().size() == 1; }, 20000));
        lista->close();

        QByteArray impresso;
        std::thread impressora;
        if (impressoraLe) {
            // The printer comes on line while the host unloads, and reads the label.
            impressora = std::thread([&] {
                const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDONLY);
                char buf[4096];
                ssize_t n;
                while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
                    impresso.append(buf, n);
                if (fd >= 0)
                    ::close(fd);
            });
        } else {
            // The printer drops the connection while the label waits on it: the thread's error
            // message reaches a user-interface thread that is in LibExit, waiting for it.
            QVERIFY(QTest::qWaitFor(escrevendo, 20000));
            ::close(cheia);
        }
        libExit();
        if (impressora.joinable())
            impressora.join();
        // Nothing of the library runs any more: unloading it is safe.
        QCOMPARE(threadsEtiqueta().size(), 0);
        QCOMPARE(dlclose(h), 0);
        if (impressoraLe) {
            QCOMPARE(impresso.count("CARCACA"), 1);
        } else {
            const QStringList aviso = avisosAte(QStringLiteral("estação encerrada"));
            QVERIFY2(aviso.size() == 1, qPrintable(aviso.join(u'\n')));
        }

        // The host goes on: events left over run, and the station loads and shows again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        h = dlopen(PATCH_PESAGEM, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        simbolo<void (*)(void *, const char *, void *)>(h, "DBSync")(nullptr, tdb.connectionName().toUtf8().constData(), nullptr);
        simbolo<void (*)(void *, bool)>(h, "Ex_F_PesagemAbate")(nullptr, false);
        QVERIFY(janela("F_PesagemAbate"));
        simbolo<void (*)()>(h, "LibExit")();
        QCOMPARE(dlclose(h), 0);
        QVERIFY(!janela("F_PesagemAbate"));
    }
};

QTEST_MAIN(TstDescargaSegundaVia)
#include "tst_descarga_segunda_via.moc"
