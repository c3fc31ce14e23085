// A small plant for the ticket tests: one lot of a farmer with a two-band carcass (BOI, typified
// "TS") and a one-piece carcass (OVINO, typification "N"), printer ports mapped to files of a
// temporary folder, and a ticket as weighing opens.
#pragma once

#include "support/TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_TicketPesagem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Builds the plant whole in its constructor, in an order that matters: the port map and number
// separators first, then the database and the rows, and last the ticket, whose header is read for
// lot 101. A test then stores carcasses with carcaca() or hands the ready-made X() and Y() to the
// ticket, and reads what came out of a port with porta() or texto(). Ports, folders and database
// are the fixture's own, but the map variable and the separators belong to the whole process, so
// two fixtures alive together would share them.
struct FixtureTicket {
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> tdb;
    // Adopts the connection that tdb opened, so tdb has to exist before it and be released after
    // it.
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;
    TTicketPesagem ticket;

    // The text in impressoras lands at the end of the [printers] section, before [folders], so it
    // can hold further "PORT=file:..." lines.
    explicit FixtureTicket(const QString &impressoras = QString())
    {
        QFile mapa(dir.filePath(QStringLiteral("dravo-io.ini")));
        mapa.open(QIODevice::WriteOnly);
        // Both arguments are replaced in a single pass: each %1 becomes the folder, while a %1
        // inside impressoras would stay as written, so a caller's extra lines need their full
        // path.
        mapa.write(QStringLiteral("[printers]\nLPT1=file:%1/lpt1.prn\nLPT2=file:%1/lpt2.prn\nLPT3=file:%1/ticket.prn\n"
                                  "PRN=file:%1/romaneio.pdf\n%2\n[folders]\ntemp=%1\nworking=%1\n")
                       .arg(dir.path(), impressoras)
                       .toUtf8());
        // Closing flushes the text to disk; the variable set next points readers at a complete
        // map.
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        // Fixed separators keep a weight such as 280.5 written the same way whatever the settings
        // of the machine running the test.
        rtl::formatSettings().DecimalSeparator = QLatin1Char('.');
        rtl::formatSettings().ThousandSeparator = QLatin1Char(',');
        // Passes false where the weighing station's fixture passes true: what the tests rely on
        // here is the rows inserted below, with their fixed ids and dates.
        tdb = std::make_unique<TestDatabase>(false);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        // The rows hang together by id: lot 101 points to order 7001, which points to entities 501
        // and 601 and to property 1, whose CEP leads to the city. Each classification has the same
        // id as its species (1 and 2), and carcaca() depends on that.
        for (const char *sql : {
                 "INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'FRIGORÍFICO MODELO')",
                 "INSERT INTO DRAVO_PEC.PARAMETROS (CODIGO_EMPRESA) VALUES (1)",
                 "INSERT INTO DRAVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (501, 'JOAO CARLOS PEREIRA')",
                 "INSERT INTO DRAVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (601, 'ANTONIO ASSESSOR')",
                 "INSERT INTO DRAVO_FIN.CIDADE (CODIGO, DESCRICAO, UF) VALUES (1, 'CAMPO GRANDE', 'MS')",
                 "INSERT INTO DRAVO_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('79000-000', 1)",
                 "INSERT INTO DRAVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CEP) VALUES (1, 'FAZENDA SANTA RITA', '79000-000')",
                 "INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO) VALUES (1, 'MERCADO INTERNO')",
                 "INSERT INTO DRAVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE, ID_ENTIDADE_PECUARISTA,"
                 " ID_ENTIDADE_PROPRIETARIO, ID_ENTIDADE_ACESSOR, ID_PROPRIEDADE_RURAL, OBSERVACAO)"
                 " VALUES (7001, 1, TO_DATE('05/03/2026', 'DD/MM/YYYY'), 501, 501, 601, 1, 'GADO DE PASTO')",
                 "INSERT INTO DRAVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, NUMERO_LOTE,"
                 " ID_ESPECIE_GADO, ID_DESTINO_ABATE, DATA_INICIO)"
                 " VALUES (101, 1, 7001, TO_DATE('05/03/2026', 'DD/MM/YYYY'), 3, '0101', 1, 1,"
                 " TO_DATE('05/03/2026 07:30', 'DD/MM/YYYY HH24:MI'))",
                 "INSERT INTO DRAVO_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, QUANTIDADE) VALUES (1, 101, 4)",
                 "INSERT INTO DRAVO_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, PESAGEM) VALUES (1, 'BOI', 'B')",
                 "INSERT INTO DRAVO_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, PESAGEM) VALUES (2, 'OVINO', 'U')",
                 "INSERT INTO DRAVO_PEC.CLASSIFICACAO_PESAGEM (ID_CLASSIFICACAO_PESAGEM, CODIGO_EMPRESA, ID_ESPECIE_GADO, DESCRICAO)"
                 " VALUES (1, 1, 1, 'PESADO')",
                 "INSERT INTO DRAVO_PEC.CLASSIFICACAO_PESAGEM (ID_CLASSIFICACAO_PESAGEM, CODIGO_EMPRESA, ID_ESPECIE_GADO, DESCRICAO)"
                 " VALUES (2, 1, 2, 'UNICA')",
                 "INSERT INTO DRAVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'PRIME')",
                 "INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, SIGLA) VALUES (1, 'TOURO SUPERIOR', 'TS')",
                 "INSERT INTO DRAVO_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, SIGLA) VALUES (2, 'NAO TIPIFICADO', 'N')",
             })
            tdb->exec(QString::fromUtf8(sql));
        ticket.AbrePesagem();
        // The header is asked for by lot id, so this has to follow the inserts and the adoption of
        // the connection.
        ticket.cab = TCabecalhoLote::Ler(101, QStringLiteral("LINHA BOVINOS"));
        ticket.usuario = QStringLiteral("OPERADOR");
        ticket.imprimir = 1;
        ticket.estacao = QStringLiteral("PESAGEM-A");
        // LPT3 is mapped above to ticket.prn, the file texto() reads by default; change one and
        // the other must follow.
        ticket.ArqPrn.Atribui(QStringLiteral("LPT3"));
    }
    ~FixtureTicket()
    {
        // The reverse of construction: base lets go of the connection before tdb, which owns it,
        // is destroyed.
        dialogos.reset();
        base.reset();
        tdb.reset();
        // The temporary folder goes away with the fixture, so the variable must not keep pointing
        // a later test at its map.
        qunsetenv("DRAVO_IO_MAP");
    }

    // A stored carcass of lot 101.
    void carcaca(int id, int especie, int numero, double peso1, double peso2, int tipificacao = 1, int impresso = 1,
                 const QVariant &desconto = QVariant())
    {
        // ESP is bound once and used twice, as species and as classification, so especie must be 1
        // or 2. The second number follows from the first: numero 3 is stored as 3 and 4, even for
        // a one-piece carcass. A default desconto is an invalid QVariant, which is bound as NULL,
        // not as a discount of zero.
        tdb->exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO,"
                                 " CARCACA1, CARCACA2, PESO1, PESO2, ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA,"
                                 " ID_TIPIFICACAO_GADO, IMPRESSO, PERCENTUAL_DESCONTO_PESO)"
                                 " VALUES (:ID, 101, :ESP, :N1, :N2, :P1, :P2, :ESP, 1, :TIP, :IMP, :DESC)"),
                  {{QStringLiteral("ID"), id}, {QStringLiteral("ESP"), especie}, {QStringLiteral("N1"), numero},
                   {QStringLiteral("N2"), numero + 1}, {QStringLiteral("P1"), peso1}, {QStringLiteral("P2"), peso2},
                   {QStringLiteral("TIP"), tipificacao}, {QStringLiteral("IMP"), impresso}, {QStringLiteral("DESC"), desconto}});
    }

    // The two carcasses of the tables: X, two bands, typified; Y, one piece, typification "N".
    static TCarcacaTicket X()
    {
        TCarcacaTicket c;
        c.id = 1;
        c.numero1 = 1;
        c.numero2 = 2;
        c.peso1 = 141.5;
        c.peso2 = 139.0;
        // The total is written by hand, 141.5 + 139.0 = 280.5; a test that changes one weight has
        // to change it too.
        c.total = 280.5;
        c.especie = QStringLiteral("BOI");
        // Same letter as the PESAGEM column of the species row: 'B' for BOI here, 'U' for OVINO in
        // Y().
        c.pesagemUnica = QStringLiteral("B");
        c.tipificacao = QStringLiteral("TOURO SUPERIOR");
        c.qualidade = QStringLiteral("PRIME");
        c.classificacao = QStringLiteral("PESADO");
        c.idTipificacao = 1;
        return c;
    }
    // Has a second number but no second weight, so its total is peso1 alone. Like X(), it is only
    // a value in memory: nothing is stored unless the test also calls carcaca().
    static TCarcacaTicket Y()
    {
        TCarcacaTicket c;
        c.id = 2;
        c.numero1 = 3;
        c.numero2 = 4;
        c.peso1 = 30.2;
        c.total = 30.2;
        c.especie = QStringLiteral("OVINO");
        c.pesagemUnica = QStringLiteral("U");
        c.tipificacao = QStringLiteral("NAO TIPIFICADO");
        c.qualidade = QStringLiteral("PRIME");
        c.classificacao = QStringLiteral("UNICA");
        c.idTipificacao = 2;
        return c;
    }

    QByteArray porta(const QString &nome) const
    {
        // A port that was never written to has no file and gives an empty array, the same as an
        // empty file, so a test can compare with empty to check that nothing was printed.
        QFile f(dir.filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Latin-1 turns each byte into exactly one character, so printer control bytes survive and
    // positions in the text equal positions in the file.
    QString texto(const QString &nome = QStringLiteral("ticket.prn")) const { return QString::fromLatin1(porta(nome)); }
};
