// The classification form's outside-service calls against a local ECOTRACE double: the
// classification of each band, the rescue weights and the automated grading.

#include "FixtureClassificacao.h"
#include "classification/U_Global_Library.h"
#include "classification/U_ServicosClassificacao.h"
#include "platform/db/Query.h"
#include "services/ServicoFalso.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

Q_DECLARE_METATYPE(Resposta)

namespace {
const QByteArray Token = "{\"token\":\"tk-9\"}";
const QByteArray Sucesso = "{\"success\":true,\"msg\":\"ok\"}";
QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

class TstClassificacaoServicos : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    std::unique_ptr<ServicoFalso> eco;
    std::unique_ptr<TF_ClassificacaoFinal> form;

    QList<QVariantList> linhas(const QString &sql, int colunas)
    {
        db::Query q{QString(NomeDBXConnection)};
        q.setSql(sql);
        q.open();
        QList<QVariantList> r;
        for (q.first(); !q.eof(); q.next()) {
            QVariantList l;
            for (int i = 0; i < colunas; ++i)
                l << q.field(i).value();
            r << l;
        }
        return r;
    }
    QStringList corpos(const QByteArray &caminho)
    {
        QStringList r;
        for (const RequisicaoRecebida &req : eco->em(caminho))
            r << QString::fromUtf8(req.corpo);
        return r;
    }
    // Record 1001 of lot 201, classified, with its weighing, property and an occurrence of band B.
    void classificado(bool dif)
    {
        auto &t = *fx->tdb;
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                              "PESO1, PESO2, NOME_TERMINAL) VALUES (501, 201, 3, 120.5, 119.5, 'DEMO-PESAGEM')"));
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ_PROPRIEDADE) "
                              "VALUES (91, 'FAZENDA BOA ESPERANCA', '12.345.678/0001-90')"));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET ID_PROPRIEDADE_RURAL = 91 WHERE ID_ORDEM_COMPRA_GADO = 7003"));
        t.exec(QStringLiteral("UPDATE DRAVO_VEN.ENTIDADE SET CPF_CNPJ = '111.222.333-44', RG_INSCRICAO = 'IE-77' WHERE ID_ENTIDADE = 503"));
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                              "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (1, 1001, 4, 'B')"));
        if (dif)
            t.exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TERMINAL_DIF = 1 WHERE ID_PARAMETRO_BALANCA = 2"));
        abreForm();
        form->EditCracha->setText(QStringLiteral("0001"));
        QVERIFY(form->AbreRegistro(QStringLiteral("0001")));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, ID_QUALIDADE = 2, ID_TIPIFICACAO_CARCACA = 1, "
                              "ID_TIPIFICACAO = 1, PROCEDENCIA_CLASSFINAL = 4, PROCEDENCIA_CLASSFINAL_B = 5, ID_IDADE = 2, "
                              "ID_RACA = 3, NUMERO_BRINCO = '105330012345678', TAG_RFID = '982 000\"12', "
                              "ID_CARCACA_PESAGEM = 501 WHERE ID_REGISTRO_ABATE = 1001"));
    }
    void abreForm()
    {
        form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        eco = std::make_unique<ServicoFalso>();
        eco->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        eco->roteiro("/auth/get-token", {Resposta::json(Token)});
        eco->roteiro("/Ecotrace/EnviaClassificacaoAbate", {Resposta::json(Sucesso)});
        eco->roteiro("/Ecotrace/AtualizaPesoResgate", {Resposta::json(Sucesso)});
        // The demo's ECOTRACE row, pointed at the double.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
                      {{QStringLiteral("U"), eco->url()}});
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                                     "VALUES (2, 'CLASSIFICACAO IA', :u, 'ia@frigorifico.example', 'ia')"),
                      {{QStringLiteral("U"), eco->url()}});
        int id = 110;
        for (const char *n : {"EnviaClassificacaoAbate", "AtualizaPesoResgate"})
            fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (:i, 1, :n, :p)"),
                          {{QStringLiteral("I"), ++id},
                           {QStringLiteral("N"), QString::fromLatin1(n)},
                           {QStringLiteral("P"), eco->url() + QStringLiteral("/Ecotrace/") + QString::fromLatin1(n)}});
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (30, 2, 'ConsultaSequencial', '/ia/sequencia')"));
    }
    void cleanup()
    {
        form.reset();
        eco.reset();
        fx.reset();
    }

    // Band 1 goes on every save; band 2 follows for "B" and "AB". A DIF station sends the
    // weight -1 and "S".
    void classificacaoEcotrace_data()
    {
        QTest::addColumn<QString>("banda");
        QTest::addColumn<bool>("dif");
        QTest::addColumn<QStringList>("esperados");
        const QString base = QStringLiteral(
            "{\"in_id_acabamento\":2,\"in_id_conformacao\":1,\"in_flag_contusao\":%1,\"in_dt_abate\":\"%2\","
            "\"in_id_destino_abate\":1,\"in_id_destino_mercado\":\"%3\",\"in_st_genero_animal\":\"F\","
            "\"in_st_forn_cpf_cnpj\":\"12.345.678/0001-90\",\"in_nr_escala_abate\":6,\"in_id_empresa_abate\":\"1\","
            "\"in_st_forn_ie\":\"IE-77\",\"in_id_status_integracao\":0,\"in_nr_banda\":%4,\"in_id_maturidade\":2,"
            "\"in_nr_lote_abate\":\"7003-6\",\"in_id_raca\":3,\"in_nr_sequencial\":1,\"in_nr_sequencial_final\":3,"
            "\"in_st_sisbov\":\"105330012345678\",\"in_st_chip\":\"982\\u0020000\\\"12\",\"in_peso\":\"%5\",\"in_dif\":\"%6\","
            "\"in_cod_barra_ind\":\"R0000000001001\"}");
        const QString banda1 = base.arg(QStringLiteral("0"), hoje(), QStringLiteral("4.00"), QStringLiteral("1"),
                                        QStringLiteral("120.50"), QStringLiteral("N"));
        const QString banda2 = base.arg(QStringLiteral("1"), hoje(), QStringLiteral("5.00"), QStringLiteral("2"),
                                        QStringLiteral("119.50"), QStringLiteral("N"));
        QTest::newRow("banda A") << "A" << false << QStringList{banda1};
        QTest::newRow("banda B: a banda 1 de novo, depois a 2") << "B" << false << QStringList{banda1, banda2};
        QTest::newRow("carcaça inteira no DIF")
            << "AB" << true
            << QStringList{base.arg(QStringLiteral("0"), hoje(), QStringLiteral("4.00"), QStringLiteral("1"), QStringLiteral("-1.00"),
                                    QStringLiteral("S")),
                           base.arg(QStringLiteral("1"), hoje(), QStringLiteral("5.00"), QStringLiteral("2"), QStringLiteral("-1.00"),
                                    QStringLiteral("S"))};
    }
    void classificacaoEcotrace()
    {
        QFETCH(QString, banda);
        QFETCH(bool, dif);
        QFETCH(QStringList, esperados);
        classificado(dif);
        classificacao::EnviaClassificacaoEcotrace(*form, banda);
        QCOMPARE(corpos("/Ecotrace/EnviaClassificacaoAbate"), esperados);
        QStringList identificadores;
        for (const auto &l : linhas(QStringLiteral("SELECT IDENTIFICADOR FROM DRAVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"), 1))
            identificadores << l[0].toString();
        QCOMPARE(identificadores.first(), QStringLiteral("Lote 7003-6 - Sequêncial 1 - Banda 1"));
        QCOMPARE(identificadores.size(), esperados.size());
    }

    // The rescue weight of each band, one request each, only on a DIF station classifying after
    // the weighing.
    void pesoResgate_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("dif");
        QTest::addColumn<int>("envios");
        QTest::newRow("DIF após a pesagem") << 2 << true << 2;
        QTest::newRow("posto comum") << 2 << false << 0;
        QTest::newRow("classificação antes da pesagem") << 0 << true << 0;
    }
    void pesoResgate()
    {
        QFETCH(int, modo);
        QFETCH(bool, dif);
        QFETCH(int, envios);
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = :m"), {{QStringLiteral("M"), modo}});
        classificado(dif);
        classificacao::AtualizaPesoResgateEcotrace(*form, 1001, 201);
        const QStringList c = corpos("/Ecotrace/AtualizaPesoResgate");
        QCOMPARE(c.size(), envios);
        if (envios) {
            const QString d = hoje();
            QCOMPARE(c[0], QStringLiteral("{\"in_dt_abate\":\"%1\",\"in_nr_sequencial\":1,\"in_nr_banda\":1,\"in_peso\":\"120.50\","
                                          "\"in_nr_lote_abate\":\"7003-6\"}").arg(d));
            QCOMPARE(c[1], QStringLiteral("{\"in_dt_abate\":\"%1\",\"in_nr_sequencial\":1,\"in_nr_banda\":2,\"in_peso\":\"119.50\","
                                          "\"in_nr_lote_abate\":\"7003-6\"}").arg(d));
            QCOMPARE(linhas(QStringLiteral("SELECT IDENTIFICADOR FROM DRAVO_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE '%Banda 2%'"), 1)
                         .size(),
                     1);
        }
    }

    // The grading's answer presets the quality or refuses the identification.
    void qualidadeAutomatica_data()
    {
        QTest::addColumn<QVariant>("api");
        QTest::addColumn<QVariant>("padrao");
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<bool>("cancela");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("qualidade");
        const QString falha = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração 2 - "
                                             "CLASSIFICACAO IA");
        QTest::newRow("qualidade da classificação")
            << QVariant(2) << QVariant() << Resposta::json("{\"code\":false,\"data\":{\"gradingId\":2,\"gradingName\":\"P\"}}")
            << false << QString() << "PREMIUM";
        QTest::newRow("classificação sem qualidade")
            << QVariant(2) << QVariant() << Resposta::json("{\"code\":false,\"data\":{\"gradingId\":9,\"gradingName\":\"EXTRA\"}}")
            << true << "Atenção! Qualidade da carcaça não localizada! 9 - EXTRA" << QString();
        QTest::newRow("erro do serviço") << QVariant(2) << QVariant()
                                         << Resposta::json("{\"code\":true,\"message\":\"sem imagem\"}") << true
                                         << falha + " Erro: sem imagem" << QString();
        QTest::newRow("sem bloco data") << QVariant(2) << QVariant() << Resposta::json("{\"code\":false}") << true
                                        << falha + "Erro: Bloco Data não encontrado." << QString();
        QTest::newRow("fora do ar, com padrão") << QVariant(2) << QVariant(1) << Resposta::json("{}", 503) << false
                                                << QString() << "PADRAO";
        QTest::newRow("fora do ar, sem padrão") << QVariant(2) << QVariant() << Resposta::json("{}", 503) << true
                                                << falha + "Erro: Retorno vazio." << QString();
        QTest::newRow("sem api") << QVariant() << QVariant() << Resposta::json("{}") << false
                                 << "Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de "
                                    "Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle"
                                 << QString();
    }
    void qualidadeAutomatica()
    {
        QFETCH(QVariant, api);
        QFETCH(QVariant, padrao);
        QFETCH(Resposta, resposta);
        QFETCH(bool, cancela);
        QFETCH(QString, mensagem);
        QFETCH(QString, qualidade);
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = :a, ID_QUALIDADE_CARCACA_IA = :p"),
                      {{QStringLiteral("A"), api}, {QStringLiteral("P"), padrao}});
        eco->roteiro("/ia/sequencia", {resposta});
        abreForm();
        fx->dialogos->clear();
        bool cancelou = false;
        try {
            classificacao::ConsultaQualidadeAutomatica(*form, QStringLiteral("0001"), 2, QDate(2024, 3, 15));
        } catch (const ui::SilentAbort &) {
            cancelou = true;
        }
        QCOMPARE(cancelou, cancela);
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        if (!qualidade.isEmpty())
            QCOMPARE(form->DBEditQualidade->text(), qualidade);
        if (cancela)
            QVERIFY(!form->cds_Qualidade->active());
        if (api.isValid() && !api.isNull())
            QCOMPARE(eco->em("/ia/sequencia").first().query, QByteArray("sequenceNr=0001&sideNr=2&slaughterDt=2024-03-15"));
    }
};

QTEST_MAIN(TstClassificacaoServicos)
#include "tst_classificacao_servicos.moc"
