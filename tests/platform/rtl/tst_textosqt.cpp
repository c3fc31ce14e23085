// Qt's English error texts as the operator reads them.

#include "platform/rtl/TextosQt.h"

#include <QAbstractSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Checks that rtl::textoErroQt turns Qt's English error texts into the Portuguese ones the
// operator reads. A table of text pairs is compared exactly, one run of traducao for each row.
// textosReais then provokes two real network errors over the loopback interface, so that the
// wording under test comes from the Qt in use and not from a copy in the table.
class TstTextosQt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void traducao_data()
    {
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QString>("portugues");
        QTest::newRow("recusada") << "Connection refused" << "Conexão recusada";
        QTest::newRow("fechada") << "The remote host closed the connection" << "O computador remoto fechou a conexão";
        QTest::newRow("abortada") << "Operation aborted" << "Operação interrompida";
        QTest::newRow("cancelada") << "Operation canceled" << "Operação cancelada";
        QTest::newRow("tempo") << "Socket operation timed out" << "Tempo da operação de rede esgotado";
        // The name between the fixed words is carried over as it is, and only the words around it
        // change.
        QTest::newRow("servidor com nome") << "Host balanca.local not found" << "Servidor balanca.local não encontrado";
        // Both variable parts are kept as received, so the server's own "Not Found" stays in
        // English.
        QTest::newRow("dois argumentos") << "Error transferring http://x/a - server replied: Not Found"
                                         << "Erro ao transferir http://x/a - o servidor respondeu: Not Found";
        // The part after the colon is itself a known text and is translated too, not copied like
        // the server's reply above.
        QTest::newRow("argumento traduzido") << "SSL handshake failed: Connection refused"
                                             << "Falha no acordo de segurança (SSL): Conexão recusada";
        QTest::newRow("dispositivo") << "Input/output error" << "Erro de entrada e saída";
        QTest::newRow("porta sumiu") << "Device disappeared from the system" << "O dispositivo deixou de existir no sistema";
        QTest::newRow("arquivo") << "No such file or directory" << "Arquivo ou dispositivo inexistente";
        QTest::newRow("não é serial") << "Inappropriate ioctl for device" << "O dispositivo não é uma porta serial";
        // Letter case and outer blanks do not affect the match, and the blanks are not in the
        // result.
        QTest::newRow("maiúsculas e brancos") << " connection REFUSED " << "Conexão recusada";
        // A text without a translation comes back unchanged, so the operator still gets the
        // original message.
        QTest::newRow("desconhecido fica") << "Something new from Qt" << "Something new from Qt";
        QTest::newRow("já em português") << "Conexão recusada" << "Conexão recusada";
        QTest::newRow("vazio") << "" << "";
    }
    void traducao()
    {
        QFETCH(QString, qt);
        QFETCH(QString, portugues);
        QCOMPARE(rtl::textoErroQt(qt), portugues);
    }

    // The texts Qt really gives for a refused and a closed connection are in the table.
    void textosReais()
    {
        QTcpServer servidor;
        // Port 0 lets the system pick a free port. Its number is kept in a variable because it is
        // needed again after the server has closed.
        QVERIFY(servidor.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = servidor.serverPort();
        QTcpSocket fechado;
        fechado.connectToHost(QHostAddress::LocalHost, porta);
        QTRY_VERIFY_WITH_TIMEOUT(servidor.hasPendingConnections(), 10000);
        // Deleting the server's end of the connection closes it, which the client sees as a close
        // by the remote host.
        delete servidor.nextPendingConnection();
        QTRY_COMPARE_WITH_TIMEOUT(fechado.error(), QAbstractSocket::RemoteHostClosedError, 10000);
        QCOMPARE(rtl::textoErroQt(fechado.errorString()), QStringLiteral("O computador remoto fechou a conexão"));

        // With the listener gone nobody accepts on that port, so the next connection to the same
        // number is refused.
        servidor.close();
        QTcpSocket recusado;
        recusado.connectToHost(QHostAddress::LocalHost, porta);
        QTRY_COMPARE_WITH_TIMEOUT(recusado.error(), QAbstractSocket::ConnectionRefusedError, 10000);
        QCOMPARE(rtl::textoErroQt(recusado.errorString()), QStringLiteral("Conexão recusada"));
    }
};

QTEST_GUILESS_MAIN(TstTextosQt)
#include "tst_textosqt.moc"
