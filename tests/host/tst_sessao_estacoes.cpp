// Two weighing stations started together on one plant database, each by its own host: each
// reads only the session parameters its host wrote.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Creates a demo database, launches both hosts without waiting in between, then takes them in turn
// and searches what each wrote to stderr for the parameter line carrying its own language number.
class TstSessaoEstacoes : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void duasEstacoesJuntas()
    {
        const QString banco = dir.filePath(QStringLiteral("planta.db"));
        // Blocks until the database is ready, before either station opens it; a start failure (-2)
        // or a crash (-1) also fails the comparison.
        QCOMPARE(QProcess::execute(QStringLiteral(DRAVO_HOST), {QStringLiteral("--init"), banco, QStringLiteral("--demo")}), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dravo.pesagem.info=true"));
        // Both hosts get this same ClientName, so only user and language tell them apart.
        env.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO-PESAGEM"));
        env.insert(QStringLiteral("DRAVO_DIALOG_LOG"), dir.filePath(QStringLiteral("dialogos.log")));
        // The languages must differ: OPERADOR_A has to log "idioma 2", so picking up the other's 3
        // fails.
        const QList<std::pair<QString, int>> estacoes{{QStringLiteral("OPERADOR_A"), 2}, {QStringLiteral("OPERADOR_B"), 3}};
        std::vector<std::unique_ptr<QProcess>> hosts;
        for (const auto &[usuario, idioma] : estacoes) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), banco, QStringLiteral("--user"), usuario,
                                                  QStringLiteral("--language"), QString::number(idioma),
                                                  QStringLiteral("--auto-close"), QStringLiteral("200")});
            hosts.push_back(std::move(p));
        }
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            QProcess &p = *hosts[i];
            // The second host's 120 s begin after the first has ended; a failure returns, and
            // destroying `hosts` kills whatever still runs.
            QVERIFY(p.waitForFinished(120000));
            // Reading empties the buffer, so the text is kept for both checks below.
            const QString erros = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(erros));
            // Its own four rows, no other host's, and its own language.
            QVERIFY2(erros.contains(QStringLiteral("parametros SERVER NAME,USER NAME,LANGUAGE,DEFAULT COMPANY idioma %1")
                                        .arg(estacoes[i].second)),
                     qPrintable(erros));
        }
    }
};

QTEST_MAIN(TstSessaoEstacoes)
#include "tst_sessao_estacoes.moc"
