// The classification station through dravo-host on the demo plant: a badge reader on a
// pseudo-terminal (COM5 of the demo workstation) sends the badges of today's records; each
// is classified and becomes what the weighing station waits for.

#include "OperadorHost.h"
#include "platform/io/PtyPair.h"
#include "platform/oracle/Oracle.h"
#include "support/ViradaDoDia.h"

#include <QDate>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TstClassificacaoLeitor : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QVariant consulta(const QString &banco, const QString &sql)
    {
        QVariant v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verifica"));
            db.setDatabaseName(banco);
            db.open();
            oracle::setupConnection(db);
            QVariantMap b;
            QSqlQuery q = oracle::execute(db, sql, b);
            if (q.next())
                v = q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("verifica"));
        return v;
    }

    // A demo database without storage addresses at classification, and the I/O map with the
    // reader (COM5) on `dispositivo`.
    QString preparaDemo(const QString &dispositivo)
    {
        const QString banco = dir.filePath(QStringLiteral("demo.db"));
        QFile::remove(banco);
        esperaForaDaVirada(120);
        if (QProcess::execute(QStringLiteral(DRAVO_HOST), {QStringLiteral("--init"), banco, QStringLiteral("--demo")}) != 0)
            return QString();
        consulta(banco, QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // The demo's services listen on fixed ports that another run on this machine may hold (and
        // hold the saves in its calls): here they go to a port nobody listens on, refused at once.
        quint16 fechada = 0;
        {
            QTcpServer s;
            if (!s.listen(QHostAddress::LocalHost, 0))
                return QString();
            fechada = s.serverPort();
        }
        consulta(banco, QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = 'http://127.0.0.1:%1'").arg(fechada));
        consulta(banco, QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = "
                                       "REPLACE(STORED_PROCEDURE, 'http://127.0.0.1:8081', 'http://127.0.0.1:%1')")
                            .arg(fechada));
        QFile f(dir.filePath(QStringLiteral("dravo-io.ini")));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(QStringLiteral("[serial]\nCOM5=%1\n[folders]\ntemp=%2\n").arg(dispositivo, dir.path()).toUtf8());
        return banco;
    }
    QProcessEnvironment ambiente() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.classificacao.info=true"));
        e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), dir.filePath(QStringLiteral("dialogos.log")));
        e.insert(QStringLiteral("DRAVO_IO_MAP"), dir.filePath(QStringLiteral("dravo-io.ini")));
        e.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("SENHAPAPEL2026"));
        e.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO-CLASSIFICACAO"));
        return e;
    }
    // Reads the station's log until it holds `texto` `vezes` times (or the station ends).
    static bool aguardaLog(QProcess &host, QString &log, const QString &texto, int vezes = 1)
    {
        QDeadlineTimer limite(120000);
        while (log.count(texto) < vezes && !limite.hasExpired() && host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(100);
            log += QString::fromUtf8(host.readAllStandardError());
        }
        return log.count(texto) >= vezes;
    }

private Q_SLOTS:
    void badgesDoDia()
    {
        PtyPair leitor;
        QVERIFY(leitor.ok());
        const QString banco = preparaDemo(leitor.slave());
        QVERIFY(!banco.isEmpty());
        QProcess host;
        const QProcessEnvironment e = ambiente();
        const QString aguardando = QStringLiteral(
            "SELECT count(*) classificados FROM DRAVO_PEC.REGISTRO_ABATE r, "
            "DRAVO_PEC.LOTE_ABATE l, DRAVO_PEC.ORDEM_COMPRA_GADO o "
            "WHERE l.id_lote_abate = r.id_lote_abate AND o.id_ordem_compra_gado = l.id_ordem_compra_gado "
            "AND r.data_abate = TRUNC(SYSDATE) AND o.codigo_empresa = 1 "
            "AND r.id_carcaca_pesagem is null AND r.classificado = 1 "
            "AND nvl(r.classificado_dif,0) = 0");
        const int antes = consulta(banco, aguardando).toInt();
        host.setProcessEnvironment(e);
        // Closed by the operator's command once the three are stored: a timer would close a slow
        // machine's station before its work was done.
        host.start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), banco, QStringLiteral("--station"),
                                                QStringLiteral("classificacao"), QStringLiteral("--control")});
        QString erros;
        QVERIFY2(aguardaLog(host, erros, QStringLiteral("leitor serial aberto: COM5")), qPrintable(erros));
        // The reader: badge, date of today, carriage return; noise around a code is dropped.
        const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toLatin1();
        for (const QByteArray &cracha : {QByteArray("0001"), QByteArray("0002"), QByteArray("0003")})
            QVERIFY(leitor.write("\x02" + cracha + hoje + "\r"));
        aguardaLog(host, erros, QStringLiteral("classificação gravada:"), 3);
        host.write("close\n");
        QVERIFY(host.waitForFinished(60000));
        erros += QString::fromUtf8(host.readAllStandardError());
        QCOMPARE(host.exitCode(), 0);
        QCOMPARE(erros.count(QStringLiteral("classificação gravada:")), 3);
        // What the weighing station's wait counts: classified, not weighed, of the day and company
        // (besides the records of line 1 the demo day already has classified).
        QCOMPARE(consulta(banco, aguardando).toInt(), antes + 3);
        QCOMPARE(consulta(banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 201 "
                                                "AND DATA_ABATE = TRUNC(SYSDATE) AND ID_TIPIFICACAO = 1 AND ID_QUALIDADE = 1 "
                                                "AND ID_TIPIFICACAO_CARCACA = 1 AND ID_ESPECIE = 3"))
                     .toInt(),
                 3);
        // The weighing form's pre-fill of the next carcass reads the classification by lot.
        QCOMPARE(consulta(banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE RA "
                                                "JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = RA.ID_ESPECIE "
                                                "WHERE RA.ID_LOTE_ABATE = 201 AND RA.DATA_ABATE = TRUNC(SYSDATE) AND RA.CLASSIFICADO = 1 "
                                                "AND RA.ID_CARCACA_PESAGEM IS NULL AND NVL(RA.CLASSIFICADO_DIF, 0) = 0 "
                                                "AND RA.ID_QUALIDADE = 1 AND NVL(RA.ID_TIPIFICACAO_B, RA.ID_TIPIFICACAO) = 1"))
                     .toInt(),
                 3);
    }

    // The reader's adapter is unplugged and plugged again behind the same name (a link re-pointed
    // to a new pseudo-terminal): the form says the reader is away, tries again by itself, and the
    // next badge is classified without anyone touching "&Configurar".
    void leitorReplugado()
    {
        const QString link = dir.filePath(QStringLiteral("leitor"));
        auto primeiro = std::make_unique<PtyPair>();
        QVERIFY(primeiro->ok());
        QFile::remove(link);
        QVERIFY(QFile::link(primeiro->slave(), link));
        const QString banco = preparaDemo(link);
        QVERIFY(!banco.isEmpty());
        QProcess host;
        host.setProcessEnvironment(ambiente());
        host.start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), banco, QStringLiteral("--station"),
                                                QStringLiteral("classificacao"), QStringLiteral("--control")});
        QString log;
        QVERIFY2(aguardaLog(host, log, QStringLiteral("leitor serial aberto: COM5")), qPrintable(log));
        const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toLatin1();
        QVERIFY(primeiro->write("0001" + hoje + "\r"));
        QVERIFY2(aguardaLog(host, log, QStringLiteral("classificação gravada:")), qPrintable(log));
        // Unplugged: the port fails under the station.
        primeiro->closeMaster();
        QVERIFY2(aguardaLog(host, log, QStringLiteral("foi interrompida")), qPrintable(log));
        QVERIFY(operador::rotuloAparece(host, QStringLiteral("Leitor sem comunicação")));
        // Plugged again: a new device behind the same name.
        PtyPair segundo;
        QVERIFY(segundo.ok());
        QFile::remove(link);
        QVERIFY(QFile::link(segundo.slave(), link));
        QVERIFY2(aguardaLog(host, log, QStringLiteral("leitor serial reaberto: COM5")), qPrintable(log));
        QVERIFY(segundo.write("0002" + hoje + "\r"));
        QVERIFY2(aguardaLog(host, log, QStringLiteral("classificação gravada:"), 2), qPrintable(log));
        // The red line is gone once the port is back.
        host.readAllStandardOutput();
        host.write("labels\n");
        QByteArray rotulos;
        QDeadlineTimer limite(60000);
        while (!rotulos.contains("fim\n") && !limite.hasExpired() && host.state() == QProcess::Running) {
            host.waitForReadyRead(200);
            rotulos += host.readAllStandardOutput();
        }
        QVERIFY(rotulos.contains("fim\n"));
        QVERIFY2(!QString::fromUtf8(rotulos).contains(QStringLiteral("Leitor sem comunicação")), rotulos.constData());
        host.write("close\n");
        QVERIFY(host.waitForFinished(60000));
        log += QString::fromUtf8(host.readAllStandardError());
        QCOMPARE(host.exitCode(), 0);
        QCOMPARE(consulta(banco, QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 201 "
                                                "AND DATA_ABATE = TRUNC(SYSDATE) AND CLASSIFICADO = 1"))
                     .toInt(),
                 2);
        primeiro.reset();
    }
};

QTEST_MAIN(TstClassificacaoLeitor)
#include "tst_classificacao_leitor.moc"
