// The classification station through dravo-host on the demo plant: a badge reader on a
// pseudo-terminal (COM5 of the demo workstation) sends the badges of today's records; each
// is classified and becomes what the weighing station waits for.

#include "platform/io/PtyPair.h"
#include "platform/oracle/Oracle.h"

#include <QDate>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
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

private Q_SLOTS:
    void badgesDoDia()
    {
        const QString banco = dir.filePath(QStringLiteral("demo.db"));
        QCOMPARE(QProcess::execute(QStringLiteral(DRAVO_HOST), {QStringLiteral("--init"), banco, QStringLiteral("--demo")}), 0);
        // Storage addresses are not chosen at classification in this run.
        consulta(banco, QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        PtyPair leitor;
        QVERIFY(leitor.ok());
        const QString mapa = dir.filePath(QStringLiteral("dravo-io.ini"));
        {
            QFile f(mapa);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[serial]\nCOM5=%1\n[folders]\ntemp=%2\n").arg(leitor.slave(), dir.path()).toUtf8());
        }
        QProcess host;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.classificacao.info=true"));
        e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), dir.filePath(QStringLiteral("dialogos.log")));
        e.insert(QStringLiteral("DRAVO_IO_MAP"), mapa);
        e.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("SENHAPAPEL2026"));
        e.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO-CLASSIFICACAO"));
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
        QDeadlineTimer limite(120000);
        while (!erros.contains(QStringLiteral("leitor serial aberto: COM5")) && !limite.hasExpired() &&
               host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(100);
            erros += QString::fromUtf8(host.readAllStandardError());
        }
        QVERIFY2(erros.contains(QStringLiteral("leitor serial aberto: COM5")), qPrintable(erros));
        // The reader: badge, date of today, carriage return; noise around a code is dropped.
        const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toLatin1();
        for (const QByteArray &cracha : {QByteArray("0001"), QByteArray("0002"), QByteArray("0003")})
            QVERIFY(leitor.write("\x02" + cracha + hoje + "\r"));
        while (erros.count(QStringLiteral("classificação gravada:")) < 3 && !limite.hasExpired() &&
               host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(100);
            erros += QString::fromUtf8(host.readAllStandardError());
        }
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
};

QTEST_MAIN(TstClassificacaoLeitor)
#include "tst_classificacao_leitor.moc"
