// A ticket port mapped to a raw queue of a CUPS scheduler of the test's own: the bytes the
// printer's socket receives are the ticket's, escape sequences and Windows-1252 included.
#include "FixtureTicket.h"
#include "labels/CupsPrivado.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstTicketCups : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsPrivado> cups;

private Q_SLOTS:
    void initTestCase()
    {
        cups = std::make_unique<CupsPrivado>();
        if (!cups->ok())
            QSKIP(qPrintable(u"CUPS de teste indisponível, teste não executado: "_s + cups->erro()));
    }

    // The header of "LAYOUT_K" (title in escape sequences, the company's accented name) is one job.
    void cabecalhoNaFila()
    {
        Impressora impressora;
        QString saida;
        QVERIFY2(cups->fila(u"Ticket_Teste"_s, impressora.servidor.serverPort(), &saida), qPrintable(saida));
        FixtureTicket fx(u"LPT4=cups:Ticket_Teste"_s);
        fx.ticket.ArqPrn.Atribui(u"LPT4"_s);
        fx.ticket.layout = u"LAYOUT_K"_s;
        fx.ticket.ImprimeCabecalho();
        QTRY_COMPARE_WITH_TIMEOUT(impressora.trabalhos.size(), 1, 20000);
        const QByteArray job = impressora.trabalhos.first();
        QVERIFY2(job.startsWith("\x1b@\x1b" "a1\x1bW1\x1b!0FRIGOR\xcd" "FICO MODELO\x1bW0\x1b" "a0\r\n\r\nPECUARISTA : JOAO CARLOS PEREIRA"),
                 job.left(80).toHex().constData());
        QVERIFY(job.endsWith(QByteArray(74, '-') + "\r\n\r\n"));
        cups->comando(u"lpadmin"_s, {u"-x"_s, u"Ticket_Teste"_s});
    }
};

QTEST_MAIN(TstTicketCups)
#include "tst_ticketcups.moc"
