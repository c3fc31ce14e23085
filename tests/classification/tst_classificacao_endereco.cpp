// Storage addresses of the classification: the position rules of an address, its block and
// the product mixing, the chamber panel and its capacity.

#include "FixtureClassificacao.h"
#include "platform/db/Query.h"
#include "classification/U_EnderecoCamara.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The form with its labels and outside services doing nothing.
struct FormSemServicos : TF_ClassificacaoFinal {
    // gravacaoComDestinoCamara opens the form through this type. It compares the whole list of
    // messages, and a label port or service that failed during the save could add one of its own.
    void ImprimeEtiquetas(const QString &, const QString &) override {}
    void EnviaClassificacaoEcotrace(const QString &) override {}
    void AtualizaPesoResgateEcotrace(double, double) override {}
    void EnviaCarcacaRedsoft(double, double) override {}
};

} // namespace

// Each slot starts from a new database holding chamber 9 and address 77, shapes it with SQL and
// then opens the form. Rows written after the opening play the other station, because the form has
// already drawn its panel by then.
class TstClassificacaoEndereco : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    // Declared after fx, so that the members' own destruction also takes the form down before the
    // database it works on.
    std::unique_ptr<TF_ClassificacaoFinal> form;

    void exec(const QString &sql) { fx->tdb->exec(sql); }
    // Chamber 9 (capacity 4) of the demo's store 10 with address 77; lot 203 slaughtered 40 days ago.
    void camara()
    {
        // Two limits are kept apart on purpose: the chamber takes 4 carcasses, its address 77 has
        // 3 positions. PosicoesCamara is tested against the 3, CapacidadeCamara and the panel
        // against the 4.
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.CAMARA (ID_CAMARA, CODIGO_ALMOXARIFADO, NUMERO_CAMARA, DESCRICAO, CAPACIDADE, ATIVO) "
                            "VALUES (9, 10, '01', 'RESFRIAMENTO', 4, 1)"));
        // Collective type with 3 positions and storage mode 'C' is the starting point. The rows of
        // posicoesCamara change it through their SET clause, so a change here shifts every
        // expected count there.
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO, "
                            "ATIVO, ID_CAMARA, SEQUENCIA_ARMAZENAGEM, TIPO_ENDERECO, NUMERO_POSICOES, MODO_ARMAZENAGEM) "
                            "VALUES (77, 10, 'TRILHO 3', 1, 9, 1, 'C', 3, 'C')"));
        // The update below gives a species the product with its own number: species 1 stores
        // product 100, species 2 product 200. The mixing checks rest on this pairing.
        exec(QStringLiteral("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '100', 'CARCACA BOI')"));
        exec(QStringLiteral("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (2, '200', 'CARCACA VACA')"));
        exec(QStringLiteral("UPDATE DRAVO_PEC.ESPECIE_GADO SET SEQUENCIAL_PRODUTO = ID_ESPECIE_GADO WHERE ID_ESPECIE_GADO IN (1, 2)"));
        // Species 3 without product; the demo's own chambers out of the way.
        exec(QStringLiteral("UPDATE DRAVO_PEC.ESPECIE_GADO SET SEQUENCIAL_PRODUTO = NULL WHERE ID_ESPECIE_GADO = 3"));
        // With a single active chamber the form opens on TRILHO 3, which several slots compare
        // before they do anything else.
        exec(QStringLiteral("UPDATE DRAVO_MAT.CAMARA SET ATIVO = 0 WHERE ID_CAMARA <> 9"));
        // Forty days puts this lot outside the 30 days that the count after weighing looks back.
        // enderecados() hangs its first weighed carcass on it.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO, DATA, NUMERO_LOTE) "
                            "VALUES (203, 1, 7003, TRUNC(SYSDATE) - 40, '0203')"));
    }
    // `n` records of today classified at address 77 (half B in band mode when `b`).
    void enderecados(int n, bool b = false, bool pesados = false, int inicio = 0)
    {
        // `inicio` lets a later call go on where an earlier one ended: after enderecados(3), the
        // call with inicio = 3 adds record 2003 and does not collide with 2000 to 2002.
        for (int i = inicio; i < inicio + n; ++i) {
            const int id = 2000 + i;
            // In band mode the odd records go to the half B column and the even ones to half A.
            // For i = 3 the row is id 2003, sequence 103, badge 9103, addressed in
            // ID_ENDERECO_ALMOXARIFADO_B. Both halves are flagged as classified either way, so the
            // address column is what tells them apart.
            exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                                "SEQUENCIA_ABATE, CRACHA, ID_ESPECIE, CLASSIFICADO, CLASSIFICADO_BANDA_B, %1, ID_CARCACA_PESAGEM) "
                                "VALUES (%2, 1, 201, TRUNC(SYSDATE), %3, '9%3', 2, 1, 1, 77, %4)")
                     .arg(b && i % 2 ? QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B") : QStringLiteral("ID_ENDERECO_ALMOXARIFADO"))
                     .arg(id)
                     .arg(100 + i)
                     .arg(pesados ? QString::number(700 + i) : QStringLiteral("NULL")));
            // Its weighed carcass in position: the first slaughtered over 30 days ago (a lot of
            // then), the second written off.
            if (pesados)
                exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, CARCACA1, PESO1, "
                                    "DATA_BAIXA) VALUES (%1, %2, %1, 120.5, %3)")
                         .arg(700 + i)
                         .arg(i == 0 ? 203 : 201)
                         .arg(i == 1 ? QStringLiteral("SYSDATE") : QStringLiteral("NULL")));
        }
    }
    // Destinations UE (priority 1) and MI (2).
    void destinos()
    {
        // The lower number ranks higher, so a carcass for MI pulls a UE chamber down. The records
        // point here through PROCEDENCIA_CLASSFINAL, which the slots set to 1 or 2.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, TIPO_DESTINO, PRIORIDADE) "
                            "VALUES (1, 'UNIAO EUROPEIA', 'UE', 'P', 1)"));
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, TIPO_DESTINO, PRIORIDADE) "
                            "VALUES (2, 'MERCADO INTERNO', 'MI', 'P', 2)"));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        camara();
    }
    void cleanup()
    {
        // The form goes first, while the database it was opened on still exists.
        form.reset();
        fx.reset();
    }

    void posicoesCamara_data()
    {
        // A SET clause applied to address 77 before the form opens; empty leaves the address as
        // camara() made it.
        QTest::addColumn<QString>("ajuste");
        // The sign carries a second meaning: a negative number asks for that many records with
        // weighed carcasses, so -5 is five records with a weighing.
        QTest::addColumn<int>("registros");
        QTest::addColumn<int>("modo");      // MODO_CLASSIFICACAO_FINAL
        QTest::addColumn<int>("banda");     // UTILIZA_DESCLASSIFICACAO_BANDA
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        QTest::addColumn<QString>("forma");    // where the message box shows it
        // The %1 is the count found at the address. The capacity of 3 is fixed in the text because
        // the rows that use it keep the 3 positions.
        const QString coletivo = QStringLiteral("Operação não permitida! O Endereço \"TRILHO 3\" é do tipo Coletivo com "
                                                "Capacidade para 3 Peças, e já existem %1 Peças endereçadas!");
        QTest::newRow("sem linha: inativo") << "ATIVO = 0" << 0 << 0 << 0
                                            << "Operação não permitida! Endereço não localizado ou não disponível!" << "painel";
        QTest::newRow("pallets") << "MODO_ARMAZENAGEM = 'P'" << 0 << 0 << 0
                                 << "Não é permitido endereçar Peças em Endereços configurados\r para Armazenar Pallets! "
                                    "Por favor, verifique!" << "rótulo";
        QTest::newRow("único com uma peça") << "TIPO_ENDERECO = 'U'" << 1 << 0 << 0
                                            << "Operação não permitida! O Endereço \"TRILHO 3\" é do tipo Único e já existe "
                                               "um Peças endereçado!" << "rótulo";
        // An address of the single type can be refused without a piece on it: the ALOCADO flag is
        // enough. The row above is refused by the piece itself, with another text and another
        // place on the message box.
        QTest::newRow("único alocado") << "TIPO_ENDERECO = 'U', ALOCADO = 1" << 0 << 0 << 0
                                       << "Operação não permitida! Endereço já alocado!" << "painel";
        QTest::newRow("único livre") << "TIPO_ENDERECO = 'U'" << 0 << 0 << 0 << QString() << QString();
        QTest::newRow("coletivo cheio") << QString() << 3 << 0 << 0 << coletivo.arg(3) << "rótulo";
        QTest::newRow("coletivo com vaga") << QString() << 2 << 0 << 0 << QString() << QString();
        // Five records are halves 0, 2, 4 on A and 1, 3 on B. That is less than three carcasses,
        // so the address still takes one; the sixth half in the next row completes the third.
        QTest::newRow("modo banda conta pares") << QString() << 5 << 0 << 1 << QString() << QString();
        QTest::newRow("modo banda cheio") << QString() << 6 << 0 << 1 << coletivo.arg(3) << "rótulo";
        // After weighing: only pieces still in position in the last 30 days count (3 of 5).
        QTest::newRow("após a pesagem, em posição") << QString() << -5 << 2 << 0 << coletivo.arg(3) << "rótulo";
        // Of four weighed carcasses the first is too old and the second written off, which leaves
        // 2 for 3 positions.
        QTest::newRow("após a pesagem, com vaga") << QString() << -4 << 2 << 0 << QString() << QString();
        // A null number of positions counts as zero, so even an empty address is refused: 0 pieces
        // already reach a capacity of 0.
        QTest::newRow("sem posições informadas") << "NUMERO_POSICOES = NULL" << 0 << 0 << 0
                                                 << QStringLiteral("Operação não permitida! O Endereço \"TRILHO 3\" é do tipo "
                                                                   "Coletivo com Capacidade para 0 Peças, e já existem 0 Peças "
                                                                   "endereçadas!") << "rótulo";
    }
    void posicoesCamara()
    {
        QFETCH(QString, ajuste);
        QFETCH(int, registros);
        QFETCH(int, modo);
        QFETCH(int, banda);
        QFETCH(QString, mensagem);
        QFETCH(QString, forma);
        if (!ajuste.isEmpty())
            exec(QStringLiteral("UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET %1 WHERE ID_ENDERECO_ALMOXARIFADO = 77").arg(ajuste));
        // Both meanings of the number are taken apart here: its size is the number of records, its
        // sign asks for the weighed carcasses.
        enderecados(std::abs(registros), banda == 1, registros < 0);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = %1, UTILIZA_DESCLASSIFICACAO_BANDA = %2")
                 .arg(modo)
                 .arg(banda));
        // The parameters are written before this point so that the form opens with the mode and
        // the band setting of the row.
        fx->abreForm(form, EsperaForm::Exposta);
        // It has to exist before the call, since it notes where each message box shows its text
        // while the box is up.
        FormaDasMensagens formas(form.get());
        QCOMPARE(classificacao::PosicoesCamara(*form, 77), mensagem.isEmpty());
        // The whole list is compared, so an accepted address must also have shown nothing, and a
        // refused one exactly one message.
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(formas.formas, forma.isEmpty() ? QStringList() : QStringList{forma});
    }

    // A blocked address names its motive; species without product and product mixing refuse.
    void bloqueioEMistura()
    {
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(classificacao::F_ValidaEnderecamentoBloqueado(*form, 77));
        // A motive and a history line do not block by themselves. The check looks at SITUACAO of
        // the address, and the history then supplies the motive named in the message.
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.MOTIVO_BLOQUEIO_ENDERECO VALUES (1, 'LIMPEZA')"));
        exec(QStringLiteral("INSERT INTO DRAVO_MAT.HISTORICO_BLOQUEIO_ENDERECO VALUES (1, 77, 1, SYSDATE, 'B')"));
        QVERIFY(classificacao::F_ValidaEnderecamentoBloqueado(*form, 77)); // the address itself is not blocked
        exec(QStringLiteral("UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET SITUACAO = 'B' WHERE ID_ENDERECO_ALMOXARIFADO = 77"));
        QVERIFY(!classificacao::F_ValidaEnderecamentoBloqueado(*form, 77));

        // The second argument is the species and the third the address. Species 3 lost its product
        // in camara(), so it is refused before the question of mixing arises.
        QVERIFY(!classificacao::F_ValidaEndereco(*form, 3, 77));
        // Both records are of species 2, hence product 200, which is why species 1 is the one
        // refused once mixing is switched off.
        enderecados(2);
        QVERIFY(classificacao::F_ValidaEndereco(*form, 1, 77)); // mixing allowed
        exec(QStringLiteral("UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET PERMITE_MISTURAR_PRODUTOS = 0 WHERE ID_ENDERECO_ALMOXARIFADO = 77"));
        QVERIFY(classificacao::F_ValidaEndereco(*form, 2, 77)); // the same product
        QVERIFY(!classificacao::F_ValidaEndereco(*form, 1, 77));
        // Four of the calls above passed and three refused. The exact list proves that the passing
        // ones stayed silent and that the refusals came in this order.
        QCOMPARE(fx->mensagens(),
                 (QStringList{QStringLiteral("Endereço não pode ser utilizado porque ele está bloqueado \rpelo Motivo: \"LIMPEZA\" !"),
                              QStringLiteral("Produto não parametrizado na Espécie de Gado 3 - NOVILHA\r! Por favor, verifique!"),
                              QStringLiteral("Já existem 2 Peças do Produto 200 - CARCACA VACA\r  endereçadas neste endereço, e não é "
                                             "permitido misturar Produtos! Por favor, verifique!")}));
    }

    // The panel counts the chamber's records of the day; a full chamber refuses the save.
    void capacidade()
    {
        // Addressing at this station is switched on by this parameter, and it is written before
        // the form opens.
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1"));
        enderecados(3);
        fx->abreForm(form, EsperaForm::Exposta);
        form->AbreEndereco();
        QCOMPARE(form->DBEditEndereco->text(), QStringLiteral("TRILHO 3"));
        QCOMPARE(form->pnlCamara->text(), QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: 3   Restante: 1"));
        // CapacidadeCamara takes the form alone, so the address to be judged has to be put into it
        // first.
        AcessoTesteClassificacao::endereco(*form, 77);
        QVERIFY(classificacao::CapacidadeCamara(*form));
        // The fourth record uses up the last of the 4 places. Three of four passed just before, so
        // the refusal starts when the count equals the capacity and not one later.
        enderecados(1, false, false, 3);
        QVERIFY(!classificacao::CapacidadeCamara(*form));
        QCOMPARE(fx->mensagens(), QStringList{QStringLiteral("Capacidade da Câmara Esgotada! ")});
    }

    // The chamber panel follows what the other station addressed since it was drawn: F11 and its
    // command redraw it when the edit showed an address before the list was reopened (an address
    // gone from the list empties it; none shown leaves it as it was), as does a badge identified
    // from the keyboard; in band mode a half counts as half a carcass.
    void painelDaCamara_data()
    {
        QTest::addColumn<int>("banda");      // UTILIZA_DESCLASSIFICACAO_BANDA
        QTest::addColumn<int>("registros");  // addressed by the other station (halves in band mode)
        QTest::addColumn<bool>("ativo");     // the address still in the list
        QTest::addColumn<bool>("mostrado");  // the edit shows the address before the key
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("painel");
        // The figures go in as text so that the band row can give them with a decimal comma.
        const QString painel = QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: %1   Restante: %2");
        const QString antes = QStringLiteral("Câmara: antes");
        QTest::newRow("F11") << 0 << 3 << true << true << "F11" << painel.arg(3).arg(1);
        // Five halves are 2,5 carcasses, and 4 less 2,5 leaves 1,5.
        QTest::newRow("F11, modo banda: metades") << 1 << 5 << true << true << "F11" << painel.arg(QStringLiteral("2,5"), "1,5");
        // The address was on screen before the key but is no longer in the reopened list, so the
        // panel keeps its bare caption and no figures.
        QTest::newRow("F11, endereço saiu da lista: painel vazio") << 0 << 3 << false << true << "F11" << "Câmara:";
        QTest::newRow("XF11, endereço saiu da lista: painel vazio") << 0 << 3 << false << true << "XF11" << "Câmara:";
        // With no address shown beforehand the panel is not redrawn at all, which is why the
        // placeholder text has to survive.
        QTest::newRow("F11 sem endereço mostrado antes: como estava") << 0 << 3 << true << false << "F11" << antes;
        QTest::newRow("crachá pelo teclado") << 0 << 3 << true << true << "teclado" << painel.arg(3).arg(1);
    }
    void painelDaCamara()
    {
        QFETCH(int, banda);
        QFETCH(int, registros);
        QFETCH(bool, ativo);
        QFETCH(bool, mostrado);
        QFETCH(QString, acao);
        QFETCH(QString, painel);
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1, UTILIZA_DESCLASSIFICACAO_BANDA = %1")
                 .arg(banda));
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->DBEditEndereco->text(), QStringLiteral("TRILHO 3"));
        form->CheckBoxEtiqueta->setChecked(false); // an identified badge waits for F9
        // A text the form would not draw by itself tells a panel that was redrawn from one that
        // was left alone.
        form->pnlCamara->setText(QStringLiteral("Câmara: antes"));
        // Written after the opening, so the form cannot know of these records until it reads the
        // chamber again.
        enderecados(registros, banda == 1);
        if (!ativo)
            exec(QStringLiteral("UPDATE DRAVO_MAT.ENDERECO_ALMOXARIFADO SET ATIVO = 0 WHERE ID_ENDERECO_ALMOXARIFADO = 77"));
        if (!mostrado) {
            // The edit shows a field of this dataset, and closing the dataset empties it. The
            // comparison below makes sure that the row really starts without an address.
            form->cds_Endereco->close();
            QCOMPARE(form->DBEditEndereco->text(), QString());
        }
        form->EditCracha->setFocus();
        if (acao == QLatin1String("F11")) {
            QTest::keyClick(form->EditCracha, Qt::Key_F11);
        } else {
            // The command is typed as text and ended with Return, unlike the key above. The badge
            // is 0001 and today's date, 12 characters without a half, so it stands for the whole
            // carcass.
            const QString texto = acao == QLatin1String("XF11")
                                      ? acao
                                      : QStringLiteral("0001") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
            QTest::keyClicks(form->EditCracha, texto);
            QTest::keyClick(form->EditCracha, Qt::Key_Return);
        }
        QCOMPARE(form->pnlCamara->text(), painel);
        // None of these paths may open a message, not even the one whose address left the list.
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // Leaving the address edit or the age edit shows what the other station addressed meanwhile.
    void painelAoSair_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("endereço") << "DBEditEndereco";
        QTest::newRow("idade") << "DBEditIdade";
    }
    void painelAoSair()
    {
        QFETCH(QString, edit);
        // The second parameter is for the DBEditIdade row, in which the age edit must be able to
        // take the focus.
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1, INFORMAR_IDADE_CLASSIF_FINAL = 1"));
        enderecados(1);
        fx->abreForm(form, EsperaForm::Exposta);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->pnlCamara->text(), QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: 1   Restante: 3"));
        // The lookup goes by object name, so the edits must keep names equal to the ones in the
        // data table.
        auto *e = form->findChild<QLineEdit *>(edit);
        QVERIFY(e);
        e->setFocus();
        // Waiting for the focus matters: an edit that was not entered cannot be left, and the
        // panel would then have no reason to change.
        QTRY_COMPARE(QApplication::focusWidget(), e);
        // These are records 1 and 2, next to record 0 from before the opening. The panel must go
        // from 1 to 3 by the change of focus alone.
        enderecados(2, false, false, 1);
        form->EditCracha->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->EditCracha);
        QCOMPARE(form->pnlCamara->text(), QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: 3   Restante: 1"));
    }

    // A product whose destination ranks below the chamber's asks before the downgrade; alone at
    // its address nothing is asked. Declined, or confirmed with no motive recorded, the save does
    // not go on.
    void destinoCamara_data()
    {
        QTest::addColumn<bool>("outro");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QStringList>("mensagens");
        const QString pergunta = QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( "
                                                "UNIAO EUROPEIA  ). \rTodos os produtos endereçados nesta câmara serão "
                                                "desclassificados ( MERCADO INTERNO ),\r deseja continuar?");
        // Record 1001 is itself at the address in each row; its own presence does not count as
        // another product there, so the destination is not asked about.
        QTest::newRow("sozinho no endereço") << false << true << true << QStringList();
        QTest::newRow("recusado") << true << false << false << QStringList{pergunta};
        // No motive is queued, so after the question the motive input is followed by an entry
        // without text and by the same input once more before the check gives up.
        QTest::newRow("confirmado, sem motivo") << true << true << false
                                                << QStringList{pergunta, QStringLiteral("Motivo de Desclassificação"), QString(),
                                                               QStringLiteral("Motivo de Desclassificação")};
    }
    void destinoCamara()
    {
        QFETCH(bool, outro);
        QFETCH(bool, confirma);
        QFETCH(bool, aceito);
        QFETCH(QStringList, mensagens);
        destinos();
        // Badge 0001 gets destination 2 while 1002, when present, gets destination 1. That makes
        // the chamber's destination the better of the two, which is what triggers the question.
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = 77, PROCEDENCIA_CLASSFINAL = 2 "
                            "WHERE ID_REGISTRO_ABATE = 1001"));
        if (outro)
            exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = 77, PROCEDENCIA_CLASSFINAL = 1 "
                                "WHERE ID_REGISTRO_ABATE = 1002"));
        fx->abreForm(form, EsperaForm::Exposta);
        form->EditCracha->setText(QStringLiteral("0001"));
        // The check works on the record open in the form, so the badge has to be found before it
        // runs.
        QVERIFY(form->AbreRegistro(QStringLiteral("0001")));
        fx->dialogos->answer(confirma ? ui::Button::OK : ui::Button::Cancel);
        QCOMPARE(classificacao::VerificaDestinoCamara(*form, 77), aceito);
        QCOMPARE(fx->mensagens(), mensagens);
    }

    // The whole save of badge 0001 to address 77, where record 1002 (UE) is stored and 1001 is
    // MI: the questions come before the write transaction, so the weighing station writes at
    // once (no busy wait) while any of them, or a refusal found inside the transaction, is on
    // screen. What the other station changes during the question is checked again inside the
    // transaction, without asking. After a commit the chamber panel shows the new counts. The
    // motives go to every band stored at the address once the record is applied, the saved
    // carcass's own band A among them, and to the carcass as saved (AB).
    void gravacaoComDestinoCamara_data()
    {
        // Given in the order the dialogs come up: first the answer to the question, then the one
        // to the motive input.
        QTest::addColumn<QStringList>("respostas"); // buttons, or the motives typed
        QTest::addColumn<QStringList>("outraEstacao"); // what it also writes during the first question
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<int>("classificado");
        QTest::addColumn<QStringList>("historico");
        QTest::addColumn<QString>("painel");
        const QString pergunta = QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( "
                                                "UNIAO EUROPEIA  ). \rTodos os produtos endereçados nesta câmara serão "
                                                "desclassificados ( MERCADO INTERNO ),\r deseja continuar?");
        const QString motivo = QStringLiteral("Motivo de Desclassificação");
        const QString alterada = QStringLiteral("A câmara deste endereço foi alterada por outro posto enquanto a classificação "
                                                "era confirmada. Classifique a carcaça novamente.");
        const QString painel = QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: %1   Restante: %2");
        const QString ok = QStringLiteral("OK"), cancela = QStringLiteral("Cancel"), ph = QStringLiteral("PH");
        // A refused question leaves the record unclassified and the panel as it was drawn at the
        // opening, with 1002 as the one carcass.
        QTest::newRow("não confirmado") << QStringList{cancela} << QStringList() << QStringList{pergunta} << 0
                                        << QStringList() << painel.arg(1).arg(3);
        QTest::newRow("motivo cancelado") << QStringList{ok, cancela} << QStringList() << QStringList{pergunta, motivo}
                                          << 0 << QStringList() << painel.arg(1).arg(3);
        // Three history lines come from two carcasses: band A of 1001 and of 1002 as bands stored
        // at the address, and 1001 once more as AB. The panel rises to 2 because 1001 has joined
        // 1002.
        QTest::newRow("confirmado com motivo")
            << QStringList{ok, ph} << QStringList() << QStringList{pergunta, motivo} << 1
            << QStringList{QStringLiteral("1001 A PH"), QStringLiteral("1001 AB PH"), QStringLiteral("1002 A PH")}
            << painel.arg(2).arg(2);
        // The operator agreed to downgrade a carcass that has since left. The check inside the
        // transaction finds another state than the one confirmed, so the save ends with a message,
        // and the panel shows the now empty chamber.
        QTest::newRow("a outra carcaça sai do endereço durante a pergunta")
            << QStringList{ok, ph}
            << QStringList{QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = NULL "
                                          "WHERE ID_REGISTRO_ABATE = 1002")}
            << QStringList{pergunta, motivo, alterada} << 0 << QStringList() << painel.arg(0).arg(4);
        // With 1002 already there, three more records bring the chamber to its 4 places while the
        // question is open.
        QStringList enchem;
        for (int i = 0; i < 3; ++i)
            enchem << QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
                                     "DATA_ABATE, SEQUENCIA_ABATE, CRACHA, ID_ESPECIE, ID_ENDERECO_ALMOXARIFADO) "
                                     "VALUES (%1, 1, 201, TRUNC(SYSDATE), %1, '9%1', 2, 77)")
                          .arg(2100 + i);
        // This refusal comes from the capacity check and ends in an abort that is shown as well.
        // The panel is left with its bare caption, unlike the row above, where it is drawn with
        // new figures.
        QTest::newRow("a câmara enche durante a pergunta")
            << QStringList{ok, ph} << enchem
            << QStringList{pergunta, motivo, QStringLiteral("Capacidade da Câmara Esgotada! "),
                           QStringLiteral("Operation aborted")}
            << 0 << QStringList() << QStringLiteral("Câmara:");
    }
    void gravacaoComDestinoCamara()
    {
        QFETCH(QStringList, respostas);
        QFETCH(QStringList, outraEstacao);
        QFETCH(QStringList, mensagens);
        QFETCH(int, classificado);
        QFETCH(QStringList, historico);
        QFETCH(QString, painel);
        destinos();
        // PH disqualifies for UE.
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO, ATIVO, VISIB_ENDERECAMENTO) "
                            "VALUES ('PH', 'PH FORA DA FAIXA', 1, 1)"));
        exec(QStringLiteral("INSERT INTO DRAVO_PEC.DESTINO_ABATE_MOTIVO VALUES (1, 'PH', 1)"));
        exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 1, VALIDA_DESTINO_CAMARA = 1"));
        // camara() took the product from species 3, and F_ValidaEndereco refuses a species without
        // one. With product 2 back in place that refusal cannot cut the save short of the
        // destination question.
        exec(QStringLiteral("UPDATE DRAVO_PEC.ESPECIE_GADO SET SEQUENCIAL_PRODUTO = 2 WHERE ID_ESPECIE_GADO = 3"));
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = 2 WHERE ID_REGISTRO_ABATE = 1001"));
        exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = 77, PROCEDENCIA_CLASSFINAL = 1 "
                            "WHERE ID_REGISTRO_ABATE = 1002"));
        // Outside services and labels are not what is looked at here.
        fx->abreForm<FormSemServicos>(form, EsperaForm::Exposta);
        // The save uses the address selected in the form, so the slot first makes sure that 77 is
        // selected and that the panel counts 1002.
        QCOMPARE(form->DBEditEndereco->text(), QStringLiteral("TRILHO 3"));
        QCOMPARE(form->pnlCamara->text(), QStringLiteral("Câmara: 01 - RESFRIAMENTO   Capacidade: 4   Endereçado: 1   Restante: 3"));
        // "OK" and "Cancel" become button presses, and another text is typed into an input. A
        // motive spelled like one of those words would be taken for a button.
        for (const QString &r : std::as_const(respostas)) {
            if (r == QStringLiteral("OK") || r == QStringLiteral("Cancel"))
                fx->dialogos->answer(r == QStringLiteral("OK") ? ui::Button::OK : ui::Button::Cancel);
            else
                fx->dialogos->answerInput(r);
        }
        // Every dialog of the save, the other station writes first.
        QStringList escritas;
        // setAnswerer hands back the answerer it replaces. Installing an empty one is the way to
        // get hold of the scripted one, which the wrapper below calls in the end.
        const ui::Dialogs::Answerer roteiro = ui::Dialogs::setAnswerer({});
        ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            // The other station writes while the dialog is open, before it is answered. The extra
            // statements go with the first dialog only, since the list is still empty then; the
            // counter on lot 203 is raised each time, so each dialog tests the write lock.
            escritas << fx->tdb->writeAsOtherStation(
                (escritas.isEmpty() ? outraEstacao : QStringList())
                << QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET QTDE_GRAXA_BOI = NVL(QTDE_GRAXA_BOI, 0) + 1 "
                                  "WHERE ID_LOTE_ABATE = 203"));
            return roteiro(r);
        });
        // The spy is in place before the packet because the save runs inside that call, with its
        // dialogs answered on the way.
        QSignalSpy fim(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        form->DataPacketLeitorPacket(QStringLiteral("0001") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        ui::Dialogs::setAnswerer(roteiro);
        QCOMPARE(fim.count(), 1);
        QCOMPARE(fx->mensagens(), mensagens);
        // One write for each message shown, each of them "ok". A write held up by an open
        // transaction of the form would show here as another result.
        QCOMPARE(escritas, QStringList(mensagens.size(), QStringLiteral("ok")));
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT NVL(CLASSIFICADO, 0) FROM DRAVO_PEC.REGISTRO_ABATE "
                                                "WHERE ID_REGISTRO_ABATE = 1001"))
                     .toInt(),
                 classificado);
        QStringList lido;
        // The text is sorted as a whole, and a blank sorts before a letter, so "1001 A PH" comes
        // ahead of "1001 AB PH" as in the expected list.
        for (const QVariantList &l : fx->linhas(QStringLiteral("SELECT ID_REGISTRO_ABATE || ' ' || BANDA || ' ' || "
                                                               "MOTIVO_DESCLASSIFICACAO FROM DRAVO_PEC.HISTORICO_ANOMALIA ORDER BY 1"),
                                                1))
            lido << l.value(0).toString();
        QCOMPARE(lido, historico);
        QCOMPARE(form->pnlCamara->text(), painel);
    }
};

QTEST_MAIN(TstClassificacaoEndereco)
#include "tst_classificacao_endereco.moc"
