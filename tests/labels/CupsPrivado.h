// A CUPS scheduler of the test's own, on a private folder and a local socket, with raw queues
// whose device is socket://127.0.0.1:PORT (a listener of the test). libcups reads CUPS_SERVER
// once: construct it before the process makes its first CUPS call.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// Runs a command (waiting up to 60 s); true when it succeeded. Its output goes to `saida`.
inline bool comandoExterno(const QString &programa, const QStringList &args, QString *saida = nullptr)
{
    QProcess p;
    // Error output is merged in, so the caller's text also explains a failure.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    // False on a timeout and also when the program could not be started. In both cases the output
    // read so far is still handed over below.
    const bool fim = p.waitForFinished(60000);
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    // The exit code only means something after a normal exit, so a crashed program is ruled out
    // first.
    return fim && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class CupsPrivado {
public:
    CupsPrivado()
    {
        // Every failure in this constructor fills m_erro and returns without throwing, so callers
        // must check ok() before using the object.
        if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd"))) {
            m_erro = QStringLiteral("/usr/sbin/cupsd não está instalado (pacote cups-daemon)");
            return;
        }
        const QString d = m_dir.path();
        // A temporary folder starts out open to its owner only. The scheduler is configured below
        // to run its helpers as user lp, who must be able to enter and read it, hence mode 755.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
        for (const char *sub : {"spool", "cache", "state", "log", "ppd", "ssl"}) {
            QDir().mkpath(d + QLatin1Char('/') + QLatin1String(sub));
            QFile::setPermissions(d + QLatin1Char('/') + QLatin1String(sub), QFile::permissions(d));
        }
        m_socket = d + QStringLiteral("/cups.sock");
        // The policy asks for no login, so the lpadmin call in fila() does not stop at a password
        // prompt.
        escreve(QStringLiteral("cupsd.conf"),
                QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultShared No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                    .arg(m_socket));
        escreve(QStringLiteral("cups-files.conf"),
                QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                               "TempDir %1/spool\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                               "PageLog %1/log/page_log\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n"
                               "User lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\nFileDevice No\n")
                    .arg(d));
        // Set before any child process starts, because children inherit the environment: this is
        // how lpstat and lpadmin reach the private socket without a server argument.
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // With -f the scheduler stays in the foreground, so m_cupsd remains attached to the real
        // process and can stop it later.
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                       d + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted()) {
            m_erro = QStringLiteral("cupsd não iniciou: ") + m_cupsd.errorString();
            return;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            if (m_cupsd.state() != QProcess::Running) {
                m_erro = QStringLiteral("cupsd terminou: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + log();
                return;
            }
            // The socket file alone does not prove that the scheduler answers, so lpstat must
            // succeed too. Checking the file first avoids launching lpstat in vain.
            if (QFile::exists(m_socket) && comando(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
                return;
            QThread::msleep(100);
        }
        m_erro = QStringLiteral("cupsd não respondeu em 15 s: ") + log();
    }
    ~CupsPrivado()
    {
        // The process may never have started, or para() may have ended it already. Otherwise it
        // gets 10 s to close down before it is killed.
        if (m_cupsd.state() == QProcess::Running) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
        }
        qunsetenv("CUPS_SERVER");
    }

    // Stops the scheduler, as a machine whose print service is down.
    void para()
    {
        // CUPS_SERVER stays set, so later client calls still aim at the dead socket and not at the
        // machine's own scheduler. m_erro is untouched, so ok() keeps its earlier answer.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
    }

    bool ok() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }

    // Runs a CUPS client command against this scheduler; true when it succeeded.
    bool comando(const QString &programa, const QStringList &args, QString *saida = nullptr)
    {
        return comandoExterno(programa, args, saida);
    }
    // A raw queue sending to 127.0.0.1:porta.
    bool fila(const QString &nome, quint16 porta, QString *saida = nullptr)
    {
        return comando(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), nome, QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("socket://127.0.0.1:%1").arg(porta)},
                       saida);
    }
    QString log() const
    {
        // Only the last 2000 bytes are returned, enough for an error message. A log that cannot be
        // opened gives an empty string.
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

private:
    void escreve(const QString &nome, const QString &texto)
    {
        // The file is flushed and closed when f goes out of scope, so the configuration is on disk
        // before cupsd starts.
        QFile f(m_dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(texto.toUtf8());
    }

    // Declared before m_cupsd so that it is destroyed after it: the folder goes only once the
    // process object is gone.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
    QString m_erro;
};

// The printer behind a queue (socket://127.0.0.1:PORT): every connection is one job; its bytes
// are kept when it closes.
class Impressora : public QObject {
public:
    QTcpServer servidor;
    QList<QByteArray> trabalhos;

    Impressora()
    {
        // No port is given, so the system picks a free one. Read it from servidor.serverPort()
        // when creating the queue. Jobs arrive only while this thread's event loop runs.
        servidor.listen(QHostAddress::LocalHost);
        connect(&servidor, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket *s = servidor.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { m_dados[s] += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    // Joins the pieces gathered so far with bytes still unread at closing, and
                    // drops the hash entry. Jobs are thus listed in closing order, and a
                    // connection that sent nothing adds an empty one.
                    trabalhos << m_dados.take(s) + s->readAll();
                    // Deletion is deferred because the socket is still emitting the signal being
                    // handled.
                    s->deleteLater();
                });
            }
        });
    }

private:
    QHash<QTcpSocket *, QByteArray> m_dados;
};

