// Fixed-width layouts: the label query built from the field rows, the temporary label files
// (private folder, one handle, never sent unless written whole), the bytes that reach the port
// (Windows-1252, trimmed lines joined, one CR LF) and UNICODE mode.
#include "CarcacasEtiqueta.h"
#include "CupsPrivado.h" // comandoExterno
#include "FixtureEtiqueta.h"
#include "labels/U_EtiquetaLayoutFixo.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QtTest>

#include <atomic>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

using db::FieldType;

namespace {

// A small tmpfs on a folder for the length of a test.
struct Tmpfs {
    // An empty pasta means the mount was refused: the destructor then has nothing to unmount, and
    // the test skips with erro as the reason.
    QString pasta;
    QString erro;
    // The folder must exist already. Whatever it held is hidden while the tmpfs lies over it and
    // is back after the unmount.
    explicit Tmpfs(const QString &p) : pasta(p)
    {
        if (!comandoExterno(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=64k,mode=0755"), QStringLiteral("tmpfs"), pasta},
                     &erro))
            pasta.clear();
    }
    ~Tmpfs()
    {
        // The -l detaches the mount at once even if some handle in it is still open, so a test
        // that fails early does not leave the fixture's folder mounted.
        if (!pasta.isEmpty())
            comandoExterno(QStringLiteral("umount"), {QStringLiteral("-l"), pasta});
    }
    bool somenteLeitura()
    {
        // A remount keeps the contents, so a DRAVO folder made before this call is still there,
        // only no longer writable.
        return comandoExterno(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), pasta}, &erro);
    }
    // Fills it until one page (4 KiB) is left: a larger file stops part-way.
    void enche()
    {
        QFile f(pasta + QStringLiteral("/enchimento"));
        f.open(QIODevice::WriteOnly);
        const QByteArray bloco(4096, 'x');
        // Each block is flushed on its own because QFile would otherwise hold it in its buffer and
        // report success. The loop ends at the first block the disk does not take, and escritos
        // counts only blocks written whole.
        qint64 escritos = 0;
        while (f.write(bloco) == bloco.size() && f.flush())
            escritos += bloco.size();
        f.resize(escritos - 4096);
    }
};

// Another local user's watcher: every new label file is moved aside and a link to `alvo`
// takes its name.
struct Trocador {
    int fd = -1;
    // Set by the destructor and read by the thread, hence atomic; trocas goes the other way,
    // counted by the thread while the test's loop reads it.
    std::atomic<bool> fim{false};
    std::atomic<int> trocas{0};
    std::thread t;
    // The folder must exist and pasta must end in a slash, because file names are appended to it
    // directly.
    Trocador(const QString &pasta, const QString &alvo)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Only creations are watched. The rename below raises no such event, but the symlink does,
        // which is why the thread has to recognise its own links. The watch is in place before the
        // thread starts, so files created in between wait in the queue.
        inotify_add_watch(fd, QFile::encodeName(pasta).constData(), IN_CREATE);
        // Both strings are captured by value: the constructor's reference parameters may be gone
        // while the thread still runs.
        t = std::thread([this, pasta, alvo] {
            std::multiset<QString> proprios; // the links it made itself, each seen once more
            // The buffer is read as inotify_event records, so it needs their alignment; a plain
            // char array does not guarantee it.
            alignas(inotify_event) char buf[4096];
            while (!fim) {
                // The 20 ms limit lets the loop look at fim again when no event comes; without it
                // the destructor's join could wait forever.
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                // One read can return several events. A failed read gives -1 and the loop body
                // does not run.
                for (ssize_t i = 0; i < n;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
                    const QString nome = e->len ? QString::fromLocal8Bit(e->name) : QString();
                    // Records vary in length: e->len counts the name with its padding, so header
                    // plus len leads to the next one. The step comes before the checks below,
                    // since their continue would otherwise stay on the same record.
                    i += ssize_t(sizeof(inotify_event) + e->len);
                    if (!nome.startsWith(QLatin1String("etiqueta_")) || nome.endsWith(QLatin1String(".orig")))
                        continue;
                    // Erasing through the iterator drops one entry only; erasing by name would
                    // drop all equal ones, and a name can come back when the next label reuses it.
                    if (const auto p = proprios.find(nome); p != proprios.end()) {
                        proprios.erase(p);
                        continue;
                    }
                    const QByteArray c = QFile::encodeName(pasta + nome);
                    // The rename frees the name for the link, while a handle already open keeps
                    // pointing at the moved file. If the name is taken again in between, symlink
                    // fails and the swap is not counted.
                    if (::rename(c.constData(), (c + ".orig").constData()) == 0 &&
                        ::symlink(QFile::encodeName(alvo).constData(), c.constData()) == 0) {
                        // Recording the link after making it is soon enough, because its event is
                        // read by this same thread on a later pass.
                        proprios.insert(nome);
                        ++trocas;
                    }
                }
            }
        });
    }
    ~Trocador()
    {
        // The order matters: the thread must have ended before the descriptor is closed, or it
        // could poll a closed or reused number.
        fim = true;
        t.join();
        ::close(fd);
    }
};

} // namespace

// Each test gets its own fixture from init(), with the carcass rows loaded, and loses it in
// cleanup(), so port output, messages and marks never carry over. The tests compare what
// fx->porta() returns; "<nada>" is the expected value where nothing may have been sent.
class TstEtiquetaFixa : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    static TEtiqueta etiqueta(double layout) { return etiquetaCarcaca(layout, QStringLiteral("1234A"), QStringLiteral("LPT1")); }
    // Ten rows that serve as a multiplier in cross joins: two copies make 100 rows out of one,
    // five copies make 100,000.
    void criaDez()
    {
        fx->tdb->exec(QStringLiteral("CREATE TABLE DRAVO_PEC.DEZ (N NUMBER(3))"));
        for (int i = 1; i <= 10; ++i)
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.DEZ VALUES (%1)").arg(i));
    }
    // Counts the carcasses marked as printed: 0 is expected after a refusal, 2 after labels for
    // 1234A and 1234B went out.
    int marcados()
    {
        return fx->tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE IMPRIMIU = 1")).toInt();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureEtiqueta>();
        criaCarcacasEtiqueta(*fx->tdb);
    }
    void cleanup() { fx.reset(); }

    void montaColuna_data()
    {
        QTest::addColumn<bool>("fixo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("tipoColuna");
        QTest::addColumn<bool>("elimina");
        QTest::addColumn<QString>("item");
        // The test data carries field types as int, and montaColuna() casts them back to
        // FieldType; constants pass 0 because their type plays no part in the expected text.
        const int N = int(FieldType::Float), I = int(FieldType::Integer), D = int(FieldType::DateTime),
                  S = int(FieldType::String), B = int(FieldType::Blob);
        // As SQL text the doubled quotes stand for single ones, so Oracle receives ',.' inside the
        // setting: comma for decimals, point for thousands.
        const QString nls = u"'NLS_NUMERIC_CHARACTERS='',.'''"_s;
        // The name holds a quote on purpose. As a constant it is doubled inside single quotes,
        // 'D''Avila'; as a column it stands unchanged inside double quotes, "D'Avila". The
        // expected texts are compared exactly, leading blanks included.
        QTest::newRow("fixa constante") << true << u"C"_s << 0 << false << u" RPAD('D''Avila', 8) AS X3"_s;
        // Trimming wins over the fixed width: the RPAD disappears although the layout is fixed.
        QTest::newRow("fixa constante aparada") << true << u"C"_s << 0 << true << u" TRIM('D''Avila') AS X3"_s;
        QTest::newRow("fixa numero") << true << u"V"_s << N << false
                                     << u" RPAD(TRIM(TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")), 8) AS X3"_s;
        // An Integer column takes the same numeric form as a Float one, with the format mask and
        // the NLS setting.
        QTest::newRow("fixa numero aparado") << true << u"V"_s << I << true
                                             << u" TRIM(TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")) AS X3"_s;
        QTest::newRow("fixa data") << true << u"V"_s << D << false << u" RPAD(TO_CHAR(\"D'Avila\" , '9G990D00'), 8) AS X3"_s;
        QTest::newRow("fixa data aparada") << true << u"V"_s << D << true << u" TRIM(TO_CHAR(\"D'Avila\" , '9G990D00')) AS X3"_s;
        QTest::newRow("fixa texto") << true << u"V"_s << S << false << u" RPAD(\"D'Avila\", 8) AS X3"_s;
        QTest::newRow("fixa texto aparado") << true << u"V"_s << S << true << u" TRIM(\"D'Avila\") AS X3"_s;
        QTest::newRow("livre constante") << false << u"C"_s << 0 << false << u"'D''Avila' AS X3"_s;
        QTest::newRow("livre constante aparada") << false << u"C"_s << 0 << true << u" TRIM('D''Avila') AS X3"_s;
        QTest::newRow("livre numero") << false << u"V"_s << N << false << u" TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u") AS X3"_s;
        QTest::newRow("livre numero aparado") << false << u"V"_s << N << true
                                              << u" TRIM( TO_CHAR(\"D'Avila\", '9G990D00', "_s + nls + u")) AS X3"_s;
        QTest::newRow("livre data") << false << u"V"_s << D << false << u" TO_CHAR(\"D'Avila\" , '9G990D00') AS X3"_s;
        QTest::newRow("livre data aparada") << false << u"V"_s << D << true << u" TRIM( TO_CHAR(\"D'Avila\" , '9G990D00')) AS X3"_s;
        QTest::newRow("livre texto") << false << u"V"_s << S << false << u" \"D'Avila\" AS X3"_s;
        QTest::newRow("livre texto aparado") << false << u"V"_s << S << true << u" TRIM(\"D'Avila\") AS X3"_s;
        // Type U builds the same expression as a text column; what differs is the UNICODE suffix
        // on the alias and the flag returned through unicode.
        QTest::newRow("unicode") << true << u"U"_s << S << false << u" RPAD(\"D'Avila\", 8) AS X3UNICODE"_s;
        // A Blob column has no text form and yields an empty item, which MontaSqlEtiqueta() leaves
        // out of the list.
        QTest::newRow("tipo sem forma") << true << u"V"_s << B << false << u""_s;
    }
    void montaColuna()
    {
        QFETCH(bool, fixo);
        QFETCH(QString, tipo);
        QFETCH(int, tipoColuna);
        QFETCH(bool, elimina);
        QFETCH(QString, item);
        TCampoLayoutEtiqueta c{QStringLiteral("3"), fixo, tipo, QStringLiteral("9G990D00"), QStringLiteral("8"),
                               QStringLiteral("D'Avila"), elimina};
        // Starts false, so the check below proves that only type U raises it.
        bool unicode = false;
        QCOMPARE(MontaColunaLayout(c, FieldType(tipoColuna), unicode), item);
        QCOMPARE(unicode, tipo == QLatin1String("U"));
    }

    void montaSql()
    {
        // The blank second item vanishes together with its separator, so no stray comma is left
        // between X1 and X2.
        QCOMPARE(MontaSqlEtiqueta({QStringLiteral(" A AS X1"), QStringLiteral("  "), QStringLiteral("'b' AS X2")},
                                  QStringLiteral("SELECT 1 FROM DUAL")),
                 QStringLiteral("SELECT  A AS X1, \r'b' AS X2   FROM (SELECT 1 FROM DUAL)"));
        // With no usable item the query still needs a column, so it selects NULL as LINHA and
        // remains valid SQL.
        QCOMPARE(MontaSqlEtiqueta({QString()}, QStringLiteral("Q")), QStringLiteral("SELECT NULL LINHA FROM (Q)"));
    }

    // The lines of one query row: columns of one group joined into a trimmed line; a row that
    // starts in another group than its first column's opens with an empty line.
    void linhasRegistro_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("mesmo grupo") << u"L1"_s << QStringList{u"a b"_s, u"c"_s};
        QTest::newRow("outro grupo") << u"L9"_s << QStringList{QString(), u"a b"_s, u"c"_s};
    }
    void linhasRegistro()
    {
        QFETCH(QString, inicio);
        QFETCH(QStringList, linhas);
        db::Query q(u"Data_Base"_s);
        // L1_A and L1_B share the part before the underscore and form one line: ' a ' and 'b '
        // join to ' a b ', trimmed to 'a b'. L2 starts the next line, 'c'.
        q.setSql(u"SELECT ' a ' L1_A, 'b ' L1_B, ' c' L2 FROM DUAL"_s);
        q.open();
        // Goes in as the group of the previous row and comes out as the last group of this one,
        // L2, ready to be passed on with the next row. With L9 the first column changes group and
        // an empty line comes first.
        QString anterior = inicio;
        QCOMPARE(LinhasRegistroEtiqueta(q, anterior), linhas);
        QCOMPARE(anterior, u"L2"_s);
    }

    // Two labels, three lines each: one file line per layout line, trimmed at both ends, in
    // Windows-1252, joined and sent with one CR LF; no temporary file is left.
    void bytesNaPorta()
    {
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(20)));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), ETIQUETA_20);
        QCOMPARE(fx->temporarios(), QStringList());
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // A UNICODE field: the whole label goes out as one UTF-8 text, decoded, without breaks.
    void modoUnicode()
    {
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(21)));
        // The literals are split after \x89 because a hex escape takes every hex digit that
        // follows, and 1234A would be swallowed. The two labels follow each other directly, with
        // the only CR LF at the end.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("A\xc3\x89" "1234AA\xc3\x89" "1234B\r\n"));
        QCOMPARE(fx->temporarios(), QStringList());
        QVERIFY(!impressora.Impressaodll);
    }

    // A temporary name in use never makes two labels share one file.
    void arquivosTemporarios()
    {
        // Both objects must be alive at once, so that the second finds the plain name taken and
        // has to choose another one with the same beginning.
        const TArquivoEtiqueta arquivoA(QStringLiteral("ISENTO"));
        const TArquivoEtiqueta arquivoB(QStringLiteral("ISENTO"));
        const QString a = arquivoA.nome(), b = arquivoB.nome();
        QVERIFY(a.endsWith(QLatin1String("/tmp/DRAVO/etiqueta_ISENTO")));
        QVERIFY(b != a && QFileInfo(b).fileName().startsWith(QLatin1String("etiqueta_ISENTO")));
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(impressora.imprimirEtiqueta(etiqueta(20)));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), ETIQUETA_20);
        QCOMPARE(fx->temporarios().size(), 2); // the two made above, untouched
    }

    // A label file not written whole (a full disk) is not sent and marks nothing; a read-only
    // temporary folder is reported as such. On a real, nearly full tmpfs.
    void arquivoNaoGravadoInteiro_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("disco cheio") << "cheio" << "Problemas ao gravar o arquivo de impressão";
        QTest::newRow("somente leitura") << "ro" << "não permite gravação (somente leitura)";
        QTest::newRow("somente leitura, sem a pasta DRAVO") << "ro-sem-pasta" << "não permite gravação (somente leitura)";
    }
    void arquivoNaoGravadoInteiro()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        // Declared first, so it is unmounted after the other local objects are gone and before
        // cleanup() drops the fixture that owns the folder.
        Tmpfs tmp(fx->caminho(QStringLiteral("tmp")));
        if (tmp.pasta.isEmpty())
            QSKIP(qPrintable(QStringLiteral("mount tmpfs recusado: ") + tmp.erro));
        // The folder has to be made while the disk is still writable and has room. In the
        // ro-sem-pasta case it is left out, so creating the folder is itself what fails.
        if (caso != QLatin1String("ro-sem-pasta"))
            TArquivoEtiqueta(QStringLiteral("preparo")); // makes the DRAVO folder
        if (caso == QLatin1String("cheio"))
            tmp.enche();
        else
            QVERIFY2(tmp.somenteLeitura(), qPrintable(tmp.erro));
        // A hundred labels of layout 20, about 5 KiB: more than the page left.
        criaDez();
        TEtiqueta e = etiqueta(20);
        // One carcass times 10 times 10 gives the hundred labels; CRACHA and DATA_ABATE are still
        // bound from the label.
        e.sqlFixaImpressao = QStringLiteral(
            "SELECT R.CRACHA, R.DATA_ABATE, C.PESO1 FROM DRAVO_PEC.REGISTRO_ABATE R "
            "JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
            "CROSS JOIN DRAVO_PEC.DEZ A CROSS JOIN DRAVO_PEC.DEZ B WHERE R.CRACHA = :CRACHA AND R.DATA_ABATE = :DATA_ABATE");
        // With this set a print marks its carcasses, as the count of 2 in linkPlantado() shows;
        // without it the count of 0 below would prove little.
        e.setaImpressaoClassificacaoFinalRastreabilidade = true;
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        QVERIFY(!impressora.imprimirEtiqueta(e));
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
        QCOMPARE(marcados(), 0);
        QCOMPARE(fx->mensagens().size(), 1);
        QVERIFY2(fx->mensagens().first().contains(mensagem), qPrintable(fx->mensagens().first()));
        QCOMPARE(fx->temporarios(), QStringList());
    }

    // Another user's link never receives the label nor gives its contents to the printer: the
    // label goes through the handle that created its file. A DRAVO folder that is not ours is
    // refused before anything is written.
    void linkPlantado_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("arquivo trocado por link") << "arquivo";
        QTest::newRow("pasta de outro usuário") << "pasta";
        QTest::newRow("pasta é link para a de outro") << "link";
    }
    void linkPlantado()
    {
        QFETCH(QString, caso);
        if (caso != QLatin1String("arquivo") && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QString segredo = fx->caminho(QStringLiteral("segredo"));
        {
            // The inner block closes the file, so its contents are on disk before any link can
            // point to it.
            QFile f(segredo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("SEGREDO\r\n");
        }
        QFile::setPermissions(segredo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString dravo = fx->caminho(QStringLiteral("tmp/DRAVO"));
        TEtiqueta e = etiqueta(20);
        e.setaImpressaoClassificacaoFinalRastreabilidade = true;
        TImprimeEtqClass impressora(QStringLiteral("Data_Base"));
        if (caso == QLatin1String("arquivo")) {
            // Layout 20's label, from a query slow enough to give the watcher its moment.
            criaDez();
            // The subselect counts 10^5 = 100,000 rows and is always true, so it costs time
            // without filtering anything. Comparing the first four characters, 1234, selects both
            // 1234A and 1234B, which gives the same bytes as layout 20.
            e.sqlFixaImpressao = QStringLiteral(
                "SELECT R.CRACHA, R.DATA_ABATE, C.PESO1 FROM DRAVO_PEC.REGISTRO_ABATE R "
                "JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                "WHERE SUBSTR(R.CRACHA, 1, 4) = SUBSTR(:CRACHA, 1, 4) AND R.DATA_ABATE = :DATA_ABATE "
                "AND (SELECT COUNT(*) FROM DRAVO_PEC.DEZ A, DRAVO_PEC.DEZ B, DRAVO_PEC.DEZ C, DRAVO_PEC.DEZ D, "
                "DRAVO_PEC.DEZ E) > 0 ORDER BY R.CRACHA");
            // The folder must exist before the watcher starts, since a watch cannot be set on a
            // missing path.
            QVERIFY(QDir().mkpath(dravo));
            Trocador trocador(dravo + QLatin1Char('/'), segredo);
            // Each print is one chance for the watcher; it must win at least once.
            for (int i = 0; i < 20 && trocador.trocas == 0; ++i) {
                // Removing the earlier output makes each round compare only its own bytes, so one
                // round cannot pass on what another sent.
                QFile::remove(fx->caminho(QStringLiteral("lpt1.prn")));
                QVERIFY(impressora.imprimirEtiqueta(e));
                QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), ETIQUETA_20);
            }
            QVERIFY(trocador.trocas > 0);
            // Still 2 however many rounds ran, because the same two rows are marked each time.
            QCOMPARE(marcados(), 2);
        } else {
            const QString alheia = caso == QLatin1String("link") ? fx->caminho(QStringLiteral("alheia")) : dravo;
            QVERIFY(QDir().mkpath(alheia));
            QVERIFY(::chown(QFile::encodeName(alheia).constData(), 65534, 65534) == 0);
            // The link is made by the test's own user and only its target belongs to another, so
            // looking at the link's owner alone would not lead to the refusal.
            if (caso == QLatin1String("link"))
                QVERIFY(QFile::link(alheia, dravo));
            QVERIFY(!impressora.imprimirEtiqueta(e));
            QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")), QByteArray("<nada>"));
            QCOMPARE(marcados(), 0);
            QCOMPARE(fx->mensagens().size(), 1);
            QVERIFY2(fx->mensagens().first().contains(QStringLiteral("pertence a outro usuário")),
                     qPrintable(fx->mensagens().first()));
            QCOMPARE(QDir(alheia).entryList(QDir::Files), QStringList());
        }
        QFile f(segredo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("SEGREDO\r\n"));
    }

    // Reading a label file: lines joined without separators, Windows-1252 kept.
    void envioDeArquivo()
    {
        TArquivoEtiqueta f(QStringLiteral("ISENTO"));
        // Mixed line ends on purpose: CR LF and a bare LF both disappear, while the blank after ab
        // stays, giving "ab \xe7dx" and one CR LF. Sending a file does not trim its lines.
        QVERIFY(f.grava("ab \r\n\xe7" "d\nx\r\n"));
        const TEnvioArquivo r = EnviarArquivoEtiqueta(&f, QStringLiteral("LPT2"));
        QVERIFY(r.enviado);
        QCOMPARE(fx->porta(QStringLiteral("lpt2.prn")), QByteArray("ab \xe7" "dx\r\n"));
        // A null file is reported as missing instead of being dereferenced; a port that cannot be
        // opened has a failure code of its own.
        QCOMPARE(int(EnviarArquivoEtiqueta(nullptr, QStringLiteral("LPT2")).falha), int(TFalhaEnvioArquivo::ArquivoAusente));
        QCOMPARE(int(EnviarArquivoEtiqueta(&f, QStringLiteral("LPT3")).falha), int(TFalhaEnvioArquivo::AbrirPorta));
    }
};

QTEST_MAIN(TstEtiquetaFixa)
#include "tst_etiquetafixa.moc"
