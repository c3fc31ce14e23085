// The system's Oracle SQL on the SQLite stand-in: statements and their results, refusals,
// the translation of the constructs that matter, column names and kinds, dates, sequences.

#include "OracleTestDb.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using oracle::ColumnKind;

namespace {

QString show(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<NULL>");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

double localDays()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

QVariant firstValue(const QSqlDatabase &db, const QString &sql, QVariantMap binds = {})
{
    QSqlQuery q = oracle::execute(db, sql, binds);
    if (!q.next())
        return QStringLiteral("<sem linha>");
    return q.value(0);
}

QString errorOf(const QSqlDatabase &db, const QString &sql, QVariantMap binds = {})
{
    try {
        QSqlQuery q = oracle::execute(db, sql, binds);
        while (q.next()) {
        }
    } catch (const oracle::OracleError &e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

QVariantMap b(std::initializer_list<std::pair<QString, QVariant>> l)
{
    QVariantMap m;
    for (const auto &p : l)
        m.insert(p.first, p.second);
    return m;
}

const char *const UsuarioPossuiPapelSql = "SELECT name USERNAME, user# USER_ID\n"
                                          "    FROM sys.user$\n"
                                          "    WHERE exists (select * from sys.sysauth$ privs, sys.user$ role\n"
                                          "                          where privs.grantee# = user$.user#\n"
                                          "                            and privs.privilege# = role.user#\n"
                                          "                            and role.name = :ROLE)\n"
                                          "      AND name = USER";

} // namespace

class TstOracleSql : public QObject {
    Q_OBJECT

    std::unique_ptr<OracleTestDb> m_db;
    QSqlDatabase db() const { return m_db->db(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<OracleTestDb>();
    }
    void cleanupTestCase() { m_db.reset(); }

    void statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("binds");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;

        // as the system sends them
        QTest::newRow("UsuarioBanco") << "select user \"USER\" from dual" << none << "DRAVO";
        QTest::newRow("EmpresaAtual") << "select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual" << none << "1";
        QTest::newRow("NomeEmpresa") << "select RAZAO_SOCIAL NOME from DRAVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"
                                     << b({{"EMPRESA", 1.0}}) << "FRIGORIFICO MODELO LTDA";
        QTest::newRow("LogotipoEmpresa") << "SELECT LOGOTIPO FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = DRAVO.PKG_DRAVO.GET_EMPRESA"
                                         << none << "<NULL>";
        QTest::newRow("ValorConfiguracao") << "SELECT layout_pesagem_carcaca FROM DRAVO.CONFIG_DRAVO" << none << "LAYOUT_A";
        QTest::newRow("BuscaValorCampo") << "SELECT RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1\nAND (NOME_FANTASIA IS NOT NULL)"
                                         << b({{"1", "1"}}) << "FRIGORIFICO MODELO LTDA";
        QTest::newRow("permissões") << "SELECT NVL(dravo.pkg_dravo.get_NO_INSERT,0) NO_INSERT, NVL(dravo.pkg_dravo.get_NO_UPDATE,0) NO_UPDATE, NVL(dravo.pkg_dravo.get_NO_DELETE,0) NO_DELETE from DUAL"
                                    << none << "0";
        QTest::newRow("mensagem_erro usuário") << "select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual"
                                               << b({{"1", "ORA-20001: Lote já encerrado\nORA-06512: em line 12"}}) << "Lote já encerrado";
        QTest::newRow("mensagem_erro chave") << "select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual"
                                             << b({{"1", "UNIQUE constraint failed: DRAVO_FIS.EMPRESA.CODIGO_EMPRESA"}})
                                             << "Registro já cadastrado: já existe um registro com esta chave.";
        QTest::newRow("mensagem_erro outra") << "select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual"
                                             << b({{"1", "Falha qualquer"}}) << "Falha qualquer";
        QTest::newRow("ArredondarPeso intervalo 2") << "select ROUND(:peso, :decimais) + MOD(ROUND(:peso, :decimais), :fator_intervalo) from dual"
                                                    << b({{"PESO", 123.45}, {"DECIMAIS", 1}, {"FATOR_INTERVALO", 0.2}}) << "123.6";
        QTest::newRow("peso ligado") << "select :peso as weight from dual" << b({{"PESO", 250.5}}) << "250.5";

        // '' is NULL
        QTest::newRow("NVL vazio") << "SELECT NVL('', 'x') FROM DUAL" << none << "x";
        QTest::newRow("'' IS NULL") << "SELECT CASE WHEN '' IS NULL THEN 'nulo' END FROM DUAL" << none << "nulo";
        QTest::newRow("bind vazio") << "SELECT NVL(:v, 'x') FROM DUAL" << b({{"V", QString()}}) << "x";
        QTest::newRow("LENGTH vazio") << "SELECT LENGTH('') FROM DUAL" << none << "<NULL>";
        QTest::newRow("SUBSTR vazio") << "SELECT NVL(SUBSTR('ABC', 5), 'nada') FROM DUAL" << none << "nada";
        QTest::newRow("REPLACE por ''") << "SELECT REPLACE('12/7', '/'||7, '') FROM DUAL" << none << "12";
        QTest::newRow("NVL2") << "SELECT NVL2('a', 'b', 'c') FROM DUAL" << none << "b";
        QTest::newRow("|| com NULL") << "SELECT 'A' || NULL || 'B' FROM DUAL" << none << "AB";
        QTest::newRow("|| número") << "SELECT 7 || ' - ' || 'BOI' || 0.5 FROM DUAL" << none << "7 - BOI.5";
        QTest::newRow("|| com aritmética") << "SELECT 'T' || (1 + 2) * 2 || 'x' FROM DUAL" << none << "T6x";

        // DECODE
        QTest::newRow("DECODE") << "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro') FROM DUAL" << none << "dois";
        QTest::newRow("DECODE padrão") << "SELECT DECODE(3, 1, 'um', 'outro') FROM DUAL" << none << "outro";
        QTest::newRow("DECODE NULL") << "SELECT DECODE(NULL, NULL, 'nulo', 'x') FROM DUAL" << none << "nulo";
        QTest::newRow("DECODE banda") << "SELECT DECODE(:BANDA, 'A', 1, 'AB', 2, 0) FROM DUAL" << b({{"BANDA", "AB"}}) << "2";
        QTest::newRow("DECODE ativo 0") << "SELECT DECODE(:ativo, 0, 'todos', :ativo) FROM DUAL" << b({{"ATIVO", 0.0}}) << "todos";

        // numbers: decimal ROUND / TRUNC / MOD, division
        QTest::newRow("ROUND 2.675") << "SELECT ROUND(2.675, 2) FROM DUAL" << none << "2.68";
        QTest::newRow("ROUND 1.005") << "SELECT ROUND(1.005, 2) FROM DUAL" << none << "1.01";
        QTest::newRow("ROUND 0.285") << "SELECT ROUND(0.285, 2) FROM DUAL" << none << "0.29";
        QTest::newRow("ROUND 2.5") << "SELECT ROUND(2.5) FROM DUAL" << none << "3";
        QTest::newRow("ROUND -2.5") << "SELECT ROUND(-2.5) FROM DUAL" << none << "-3";
        QTest::newRow("ROUND -1") << "SELECT ROUND(125, -1) FROM DUAL" << none << "130";
        QTest::newRow("ROUND bind") << "SELECT ROUND(:p, 1) FROM DUAL" << b({{"P", 123.45}}) << "123.5";
        QTest::newRow("TRUNC 2") << "SELECT TRUNC(2.679, 2) FROM DUAL" << none << "2.67";
        QTest::newRow("TRUNC -2.5") << "SELECT TRUNC(-2.5) FROM DUAL" << none << "-2";
        QTest::newRow("MOD") << "SELECT MOD(10, 3) FROM DUAL" << none << "1";
        QTest::newRow("MOD negativo") << "SELECT MOD(-11, 4) FROM DUAL" << none << "-3";
        QTest::newRow("MOD decimal") << "SELECT MOD(123.5, 0.2) FROM DUAL" << none << "0.1";
        QTest::newRow("MOD 0") << "SELECT MOD(5, 0) FROM DUAL" << none << "5";
        QTest::newRow("divisão") << "SELECT 7 / 2 FROM DUAL" << none << "3.5";
        QTest::newRow("média arroba") << "SELECT ROUND((:total / :qtde) / 15, 2) FROM DUAL"
                                      << b({{"TOTAL", 1000}, {"QTDE", 3}}) << "22.22";

        // TO_CHAR number models
        QTest::newRow("9990.0") << "SELECT TO_CHAR(1234.5, '9990.0') FROM DUAL" << none << " 1234.5";
        QTest::newRow("9990.0 pequeno") << "SELECT TO_CHAR(5, '9990.0') FROM DUAL" << none << "    5.0";
        QTest::newRow("9990.0 arredonda") << "SELECT TO_CHAR(2.25, '9990.0') FROM DUAL" << none << "    2.3";
        QTest::newRow("0000") << "SELECT TO_CHAR(7, '0000') FROM DUAL" << none << " 0007";
        QTest::newRow("0000 negativo") << "SELECT TO_CHAR(-7, '0000') FROM DUAL" << none << "-0007";
        QTest::newRow("FM NLS") << "SELECT TO_CHAR(1234.56, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') FROM DUAL"
                                << none << "1.234,56";
        QTest::newRow("layout TRIM NLS") << "SELECT TRIM(TO_CHAR(:p, '9990D0', 'NLS_NUMERIC_CHARACTERS='',.''')) FROM DUAL"
                                         << b({{"P", 98.76}}) << "98,8";
        QTest::newRow("FM 999.009") << "SELECT TO_CHAR(123.45, 'FM999.009') FROM DUAL" << none << "123.45";
        QTest::newRow("FM 99.99") << "SELECT TO_CHAR(5, 'FM99.99') FROM DUAL" << none << "5.";
        QTest::newRow("zero 99.99") << "SELECT TO_CHAR(0, '99.99') FROM DUAL" << none << "   .00";
        QTest::newRow("zero 9999") << "SELECT TO_CHAR(0, '9999') FROM DUAL" << none << "    0";
        QTest::newRow("-0.2 99.99") << "SELECT TO_CHAR(-0.2, '99.99') FROM DUAL" << none << "  -.20";
        QTest::newRow("G") << "SELECT TO_CHAR(1234567, '9,999,999') FROM DUAL" << none << " 1,234,567";
        QTest::newRow("estouro") << "SELECT TO_CHAR(1000, '999') FROM DUAL" << none << "####";
        QTest::newRow("S final") << "SELECT TO_CHAR(1234567890, '9999999999S') FROM DUAL" << none << "1234567890+";
        QTest::newRow("TO_CHAR sem modelo") << "SELECT TO_CHAR(0.5) FROM DUAL" << none << ".5";

        // dates: TO_DATE / TO_CHAR / month arithmetic
        QTest::newRow("data ida e volta") << "SELECT TO_CHAR(TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS') FROM DUAL"
                                          << none << "05/03/2024 14:07:09";
        QTest::newRow("data por extenso") << "SELECT TO_CHAR(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 'FMDD \"de\" Month \"de\" YYYY, DY') FROM DUAL"
                                          << none << "5 de Março de 2024, TER";
        QTest::newRow("TO_DATE padrão") << "SELECT TO_CHAR(TO_DATE('31/12/2023'), 'YYYYMMDD') FROM DUAL" << none << "20231231";
        QTest::newRow("DATE literal") << "SELECT TO_CHAR(DATE '2024-02-29' + 1, 'DD/MM') FROM DUAL" << none << "01/03";
        QTest::newRow("ADD_MONTHS fim de mês") << "SELECT TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY') FROM DUAL"
                                               << none << "29/02/2024";
        QTest::newRow("MONTHS_BETWEEN") << "SELECT MONTHS_BETWEEN(TO_DATE('15/03/2024','DD/MM/YYYY'), TO_DATE('15/01/2024','DD/MM/YYYY')) FROM DUAL"
                                        << none << "2";
        QTest::newRow("MONTHS_BETWEEN fração") << "SELECT ROUND(MONTHS_BETWEEN(TO_DATE('16/03/2024','DD/MM/YYYY'), TO_DATE('15/01/2024','DD/MM/YYYY')), 4) FROM DUAL"
                                               << none << "2.0323";
        QTest::newRow("TRUNC MM") << "SELECT TO_CHAR(TRUNC(TO_DATE('17/05/2024 10:00', 'DD/MM/YYYY HH24:MI'), 'MM'), 'DD/MM/YYYY HH24:MI') FROM DUAL"
                                  << none << "01/05/2024 00:00";
        QTest::newRow("data - data") << "SELECT TO_DATE('10/01/2024','DD/MM/YYYY') - TO_DATE('01/01/2024','DD/MM/YYYY') FROM DUAL"
                                     << none << "9";
        QTest::newRow("EXTRACT") << "SELECT EXTRACT(YEAR FROM TO_DATE('05/03/2024','DD/MM/YYYY')) FROM DUAL" << none << "2024";
        QTest::newRow("TO_NUMBER NLS") << "SELECT TO_NUMBER('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS='',.''') FROM DUAL"
                                       << none << "1234.5";

        // texts
        QTest::newRow("RPAD trunca") << "SELECT RPAD('ABCDEF', 3) FROM DUAL" << none << "ABC";
        QTest::newRow("RPAD completa") << "SELECT RPAD('AB', 5, '*') FROM DUAL" << none << "AB***";
        QTest::newRow("RPAD número") << "SELECT RPAD(12.5, 6) || '|' FROM DUAL" << none << "12.5  |";
        QTest::newRow("LPAD zeros") << "SELECT LPAD('7', 4, '0') FROM DUAL" << none << "0007";
        QTest::newRow("LPAD trunca") << "SELECT LPAD('ABCDEF', 3) FROM DUAL" << none << "ABC";
        QTest::newRow("RPAD 0") << "SELECT RPAD('x', 0) FROM DUAL" << none << "<NULL>";
        QTest::newRow("SUBSTR 0") << "SELECT SUBSTR('ABCDEF', 0, 2) FROM DUAL" << none << "AB";
        QTest::newRow("SUBSTR negativo") << "SELECT SUBSTR('ABCDEF', -3) FROM DUAL" << none << "DEF";
        QTest::newRow("crachá") << "SELECT SUBSTR(:CRACHA, 1, LENGTH(:CRACHA)) FROM DUAL" << b({{"CRACHA", "12345"}}) << "12345";
        QTest::newRow("INSTR ocorrência") << "SELECT INSTR('ABCABC', 'B', 1, 2) FROM DUAL" << none << "5";
        QTest::newRow("INSTR de trás") << "SELECT INSTR('ABCABC', 'B', -1) FROM DUAL" << none << "5";
        QTest::newRow("GREATEST") << "SELECT GREATEST(3, 10, 7) FROM DUAL" << none << "10";
        QTest::newRow("LEAST texto") << "SELECT LEAST('b', 'a') FROM DUAL" << none << "a";
        QTest::newRow("GREATEST NULL") << "SELECT GREATEST(1, NULL) FROM DUAL" << none << "<NULL>";
        QTest::newRow("TRIM") << "SELECT '[' || TRIM('  a  ') || ']' FROM DUAL" << none << "[a]";
        QTest::newRow("TRIM LEADING") << "SELECT TRIM(LEADING '0' FROM '007') FROM DUAL" << none << "7";
        QTest::newRow("LTRIM conjunto") << "SELECT LTRIM('xxa', 'x') FROM DUAL" << none << "a";
        QTest::newRow("UPPER acentos") << "SELECT UPPER('ação') FROM DUAL" << none << "AÇÃO";
        QTest::newRow("LIKE sensível") << "SELECT COUNT(*) FROM DUAL WHERE 'Abc' LIKE 'a%'" << none << "0";
        QTest::newRow("MINUS") << "SELECT COUNT(*) FROM (SELECT 1 FROM DUAL MINUS SELECT 1 FROM DUAL)" << none << "0";
        QTest::newRow("!=") << "SELECT COUNT(*) FROM DUAL WHERE 1 != 2" << none << "1";
        QTest::newRow("comentários e literais") << "SELECT /* (+) :x */ 'it''s (+) :y' -- ROWNUM\n FROM DUAL" << none << "it's (+) :y";
    }

    void statements()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, binds);
        QFETCH(QString, expected);
        try {
            QCOMPARE(show(firstValue(db(), sql, binds)), expected);
        } catch (const oracle::OracleError &e) {
            QFAIL(e.what());
        }
    }

    void refused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("(+)") << "SELECT * FROM DRAVO_FIS.EMPRESA E, DRAVO.CONFIG_DRAVO C WHERE E.CODIGO_EMPRESA = C.ATIVA_LOG_AUDITORIA(+)"
                             << "(+)";
        QTest::newRow("ROWNUM") << "SELECT * FROM DRAVO_FIS.EMPRESA WHERE ROWNUM = 1" << "ROWNUM";
        QTest::newRow("CONNECT BY") << "SELECT 1 FROM DUAL CONNECT BY LEVEL < 3" << "CONNECT BY";
        QTest::newRow("FETCH FIRST") << "SELECT CHAVE FROM DRAVO.CLAUSULA_IN ORDER BY CHAVE FETCH FIRST 1 ROWS ONLY"
                                     << "FETCH FIRST";
        QTest::newRow("OFFSET") << "SELECT CHAVE FROM DRAVO.CLAUSULA_IN ORDER BY CHAVE OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY"
                                << "OFFSET";
        QTest::newRow("caractere nulo") << QString(QStringLiteral("SELECT 1 FROM DUAL") + QChar(0) + QStringLiteral("; DELETE DRAVO.CLAUSULA_IN"))
                                        << "caractere nulo";
        QTest::newRow("texto em NUMBER") << "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (601, 'doze')"
                                         << "ORA-01722: número inválido: a coluna DRAVO.CLAUSULA_IN.NUMERO só aceita números";
        QTest::newRow("MERGE") << "MERGE INTO DRAVO.CONFIG_DRAVO C USING DUAL ON (1 = 1) WHEN MATCHED THEN UPDATE SET C.ATIVA_LOG_AUDITORIA = 0"
                               << "MERGE";
        QTest::newRow("IF") << "BEGIN IF 1 = 1 THEN NULL; END IF; END;" << "IF";
        QTest::newRow("DECLARE") << "DECLARE n NUMBER; BEGIN NULL; END;" << "DECLARE";
        QTest::newRow("exceção nomeada")
            << "begin\n begin\n  insert into DRAVO.LOG_DRAVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
               "    values (USER, sysdate, 'f', 'a', 'o' ); \n  commit;\n EXCEPTION WHEN dup_val_on_index THEN\n"
               "   null;\n end;\nend;"
            << "WHEN dup_val_on_index";
        QTest::newRow("LOOP") << "BEGIN LOOP NULL; END LOOP; END;" << "LOOP";
        QTest::newRow("=>") << "BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(p_empresa => 1); END;" << "=>";
        QTest::newRow("pacote inexistente") << "BEGIN DRAVO.PKG_NAO_EXISTE.FAZ; END;" << "PLS-00201";
        QTest::newRow("argumentos") << "BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(1, 2); END;" << "PLS-00306";
        QTest::newRow("aspas duplas não são texto") << "SELECT \"nao existe\" FROM DUAL" << "no such column";
        QTest::newRow("parâmetro sem valor") << "SELECT :X FROM DUAL" << "Parâmetro :X sem valor";
        QTest::newRow("sequência inexistente") << "SELECT DRAVO.SEQ_NAO_EXISTE.NEXTVAL SEQUENCIAL FROM DUAL" << "ORA-02289";
        QTest::newRow("número inválido") << "SELECT TO_NUMBER('12a') FROM DUAL" << "ORA-01722";
        QTest::newRow("data inválida") << "SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL" << "ORA-01847";
    }

    void refused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        const QString err = errorOf(db(), sql);
        QVERIFY2(err.contains(message), qPrintable(QStringLiteral("erro: '%1'").arg(err)));
    }

    // Bind names that SQLite reads differently from the translator or from Qt (its TCL-style
    // `:a(b)` and `:a::b` names, anonymous `?`, `$a`, `@a`, letters outside ASCII) are refused
    // before the driver sees them: Qt's SQLite driver crashes when its own placeholder list and
    // the statement's disagree.
    void oddBindNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("binds");
        QTest::addColumn<QString>("result"); // the first value, or the error's start
        const QVariantMap o = b({{"O", 1}});
        QTest::newRow("TCL ( colado") << "select:o(:o)" << o << "ERRO ORA-01036";
        QTest::newRow("TCL ( com FROM") << "select :o(:o) from dual" << o << "ERRO ORA-01036";
        QTest::newRow("TCL ::") << "select :o::x from dual" << b({{"O", 1}, {"X", 2}}) << "ERRO ORA-01036";
        QTest::newRow("anônimo") << "select ? from dual" << o << "ERRO ORA-01036";
        QTest::newRow("dólar") << "select $o from dual" << o << "ERRO ORA-01036";
        QTest::newRow("arroba") << "select @o from dual" << o << "ERRO ORA-01036";
        QTest::newRow("letra não ASCII") << "SELECT 1 FROM DUAL WHERE :A = :A AND 1 = :Bç"
                                         << b({{"A", 1}, {"B", 1}, {"BÇ", 1}}) << "ERRO ORA-01036";
        QTest::newRow("numérico") << "select :1 from dual" << b({{"1", 5}}) << "5";
        QTest::newRow("repetido") << "select :o + :O from dual" << o << "2";
        QTest::newRow("colado ao SELECT") << "select:o from dual" << o << "1";
    }

    void oddBindNames()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, binds);
        QFETCH(QString, result);
        QString got;
        try {
            got = show(firstValue(db(), sql, binds));
        } catch (const oracle::OracleError &e) {
            got = QStringLiteral("ERRO ") + QString::fromStdString(e.what());
        }
        QVERIFY2(got.startsWith(result), qPrintable(got));
    }

    // A NUMBER column takes numbers and numeric text, and refuses other text on every path.
    void numberColumns_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored"); // empty: refused with ORA-01722
        const QString insert = QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (602, :V)");
        const QString update = QStringLiteral("UPDATE DRAVO.CLAUSULA_IN SET NUMERO = :V WHERE CHAVE = 603");
        const QString insertKey = QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (:V)");
        QTest::newRow("bind texto") << insert << QVariant(QStringLiteral("12a")) << QString();
        QTest::newRow("bind vírgula") << insert << QVariant(QStringLiteral("12,5")) << QString();
        QTest::newRow("bind texto numérico") << insert << QVariant(QStringLiteral("12.5")) << "12.5";
        QTest::newRow("bind número") << insert << QVariant(7.25) << "7.25";
        QTest::newRow("bind vazio") << insert << QVariant(QString()) << "<NULL>";
        QTest::newRow("UPDATE bind texto") << update << QVariant(QStringLiteral("abc")) << QString();
        QTest::newRow("UPDATE bind número") << update << QVariant(3) << "3";
        QTest::newRow("chave NUMBER(10) texto") << insertKey << QVariant(QStringLiteral("x1")) << QString();
    }

    void numberColumns()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        QVariantMap none;
        oracle::execute(db(), QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE BETWEEN 600 AND 699"), none);
        oracle::execute(db(), QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (603, 1)"), none);
        const QString err = errorOf(db(), sql, b({{"V", value}}));
        if (stored.isEmpty()) {
            QVERIFY2(err.startsWith(QLatin1String("ORA-01722")), qPrintable(err));
            QCOMPARE(show(firstValue(db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE BETWEEN 600 AND 699 "
                                                          "AND NUMERO <> 1"))),
                     QStringLiteral("0"));
        } else {
            QVERIFY2(err.isEmpty(), qPrintable(err));
            QCOMPARE(show(firstValue(db(), QStringLiteral("SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE IN (602, 603) "
                                                          "AND NVL(NUMERO, -1) <> 1"))),
                     stored);
        }
        oracle::execute(db(), QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE BETWEEN 600 AND 699"), none);
    }

    void translations_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("USER, DUAL") << "select user \"USER\" from dual" << "SELECT ORA_USER() \"USER\" FROM \"SYS.DUAL\" AS \"DUAL\"";
        QTest::newRow("DELETE sem FROM") << "DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = :Chave"
                                         << "DELETE FROM \"DRAVO.CLAUSULA_IN\" AS \"CLAUSULA_IN\" WHERE CHAVE = :CHAVE";
        QTest::newRow("pacote sem argumentos") << "select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual"
                                               << "SELECT \"DRAVO.PKG_DRAVO.GET_EMPRESA\"() EMPRESA FROM \"SYS.DUAL\" AS \"DUAL\"";
        QTest::newRow("NEXTVAL") << "SELECT dravo.seq_teste.NEXTVAL SEQUENCIAL FROM DUAL"
                                 << "SELECT ORA_NEXTVAL('DRAVO.SEQ_TESTE') SEQUENCIAL FROM \"SYS.DUAL\" AS \"DUAL\"";
        QTest::newRow("esquema.tabela.coluna") << "SELECT dravo_fis.empresa.razao_social FROM dravo_fis.empresa"
                                               << "SELECT \"EMPRESA\".RAZAO_SOCIAL FROM \"DRAVO_FIS.EMPRESA\" AS \"EMPRESA\"";
        QTest::newRow("alias igual a sinônimo") << "SELECT dual.x, d.dual FROM t d"
                                                << "SELECT DUAL.X, D.DUAL FROM T D";
        QTest::newRow("UPDATE com alias") << "UPDATE dravo_ven.layout_exp l SET l.ativo = 1"
                                          << "UPDATE \"DRAVO_VEN.LAYOUT_EXP\" AS L SET L.ATIVO = 1";
        QTest::newRow("literal vazio") << "SELECT NVL('', 'x') X FROM DUAL" << "SELECT NVL(NULL, 'x') X FROM \"SYS.DUAL\" AS \"DUAL\"";
        QTest::newRow("nome Oracle de expressão") << "select sysdate, count(*), 7 / 2, s.nextval, t.a, UNIQUE_X from dual"
                                                  << "SELECT ORA_SYSDATE() AS \"SYSDATE\", COUNT(*) AS \"COUNT(*)\", 7 * 1.0 / 2 AS \"7/2\", "
                                                     "ORA_NEXTVAL('S') AS \"NEXTVAL\", T.A, UNIQUE_X FROM \"SYS.DUAL\" AS \"DUAL\"";
        QTest::newRow("SELECT UNIQUE") << "select unique a from t" << "SELECT DISTINCT A FROM T";
        QTest::newRow("DDL") << "CREATE TABLE dravo_pec.x (id NUMBER(10) PRIMARY KEY, data DATE DEFAULT SYSDATE, "
                                "pai NUMBER(10) REFERENCES dravo_pec.y (id) ON DELETE CASCADE)"
                             << "CREATE TABLE \"DRAVO_PEC.X\" (ID NUMBER(10) PRIMARY KEY, DATA DATE DEFAULT (ORA_SYSDATE()), "
                                "PAI NUMBER(10) REFERENCES \"DRAVO_PEC.Y\" (ID) ON DELETE CASCADE, "
                                "CONSTRAINT \"NUMBER:DRAVO_PEC.X.ID\" CHECK (TYPEOF(ID) NOT IN ('text', 'blob')), "
                                "CONSTRAINT \"NUMBER:DRAVO_PEC.X.PAI\" CHECK (TYPEOF(PAI) NOT IN ('text', 'blob')))";
        QTest::newRow("concatenação") << "SELECT a || ' - ' || NVL(b, 'x') NOME FROM t"
                                      << "SELECT ORA_CONCAT(A, ' - ', NVL(B, 'x')) NOME FROM T";
    }

    void translations()
    {
        QFETCH(QString, oracle);
        QFETCH(QString, sqlite);
        QCOMPARE(oracle::translate(oracle)->sql, sqlite);
    }

    // Oracle puts NULLs last ascending and first descending unless the key says otherwise.
    // Rows of CHAVE 800 (CARACTER: NUMERO, DATA): a (1, 45001), b (2, 45000), c (NULL, 45000),
    // n (NULL, NULL).
    void nullOrder_data()
    {
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sem direção") << "ORDER BY NUMERO, CARACTER" << "a,b,c,n";
        QTest::newRow("ASC") << "ORDER BY NUMERO ASC, CARACTER" << "a,b,c,n";
        QTest::newRow("DESC") << "ORDER BY NUMERO DESC, CARACTER" << "c,n,b,a";
        QTest::newRow("data DESC (bloqueio sem data primeiro)") << "ORDER BY DATA DESC, NUMERO" << "n,a,b,c";
        QTest::newRow("NULLS FIRST explícito") << "ORDER BY NUMERO NULLS FIRST, CARACTER" << "c,n,a,b";
        QTest::newRow("DESC NULLS LAST explícito") << "ORDER BY NUMERO DESC NULLS LAST, CARACTER DESC" << "b,a,n,c";
        QTest::newRow("posição") << "ORDER BY 2 DESC, 1" << "c,n,b,a";
        QTest::newRow("expressão com parênteses") << "ORDER BY NVL(NUMERO, DATA) DESC" << "n,c,b,a";
        QTest::newRow("janela") << "ORDER BY ROW_NUMBER() OVER (ORDER BY NUMERO DESC, CARACTER DESC)" << "n,c,b,a";
        QTest::newRow("FOR UPDATE") << "ORDER BY NUMERO, CARACTER FOR UPDATE" << "a,b,c,n";
    }

    void nullOrder()
    {
        QFETCH(QString, orderBy);
        QFETCH(QString, expected);
        QVariantMap none;
        oracle::execute(db(), QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = 800"), none);
        for (const auto &[c, n, d] : {std::tuple{"a", QVariant(1), QVariant(45001)}, std::tuple{"b", QVariant(2), QVariant(45000)},
                                      std::tuple{"c", QVariant(), QVariant(45000)}, std::tuple{"n", QVariant(), QVariant()}}) {
            QVariantMap binds{{QStringLiteral("C"), QString::fromLatin1(c)}, {QStringLiteral("N"), n}, {QStringLiteral("D"), d}};
            oracle::execute(db(), QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (800, :N, :D, :C)"),
                            binds);
        }
        QSqlQuery q = oracle::execute(db(), QStringLiteral("SELECT CARACTER, NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 800 ") + orderBy,
                                      none);
        QStringList order;
        while (q.next())
            order << q.value(0).toString();
        oracle::execute(db(), QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = 800"), none);
        QCOMPARE(order.join(QLatin1Char(',')), expected);
    }

    void translationKinds()
    {
        using K = oracle::Translation::Kind;
        QCOMPARE(oracle::translate(QStringLiteral("SET ROLE DRAVO_USER IDENTIFIED BY ABC123"))->kind, K::NoOp);
        const auto blk = oracle::translate(QStringLiteral("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;"));
        QCOMPARE(blk->kind, K::Block);
        QCOMPARE(blk->binds, QStringList{QStringLiteral("EMPRESA")});
        // the UsuarioPossuiPapel statement: the unaliased SYS.USER$ stays usable as user$
        const QString sql = oracle::translate(QString::fromLatin1(UsuarioPossuiPapelSql))->sql;
        QVERIFY2(sql.contains(QLatin1String("FROM \"SYS.USER$\" AS \"USER$\"")), qPrintable(sql));
        QVERIFY2(sql.contains(QLatin1String("\"USER$\".\"USER#\"")), qPrintable(sql));
        QVERIFY2(sql.contains(QLatin1String("\"SYS.USER$\" ROLE")), qPrintable(sql));
        // the same text comes from the cache
        QCOMPARE(oracle::translate(QString::fromLatin1(UsuarioPossuiPapelSql)).get(),
                 oracle::translate(QString::fromLatin1(UsuarioPossuiPapelSql)).get());
    }

    // Public synonyms resolve the same way in SQL and in blocks.
    void synonymsInSqlAndBlocks()
    {
        const QSqlDatabase c = db();
        QVariantMap binds{{QStringLiteral("E"), 2}};
        oracle::execute(c, QStringLiteral("BEGIN pkg_dravo.set_empresa(:e); END;"), binds);
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT pkg_dravo.get_empresa FROM dual"))), QStringLiteral("2"));
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT dravo.pkg_dravo.get_empresa() FROM dual"))), QStringLiteral("2"));
        binds = {{QStringLiteral("E"), 1}};
        oracle::execute(c, QStringLiteral("BEGIN PKG_DRAVO.SET_EMPRESA(:E); END;"), binds);
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT pkg_erro.mensagem_erro('ORA-20001: x') FROM dual"))), QStringLiteral("x"));
        // a lone name is a function only through a synonym: NVL stays the built-in
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT NVL(NULL, 3) FROM dual"))), QStringLiteral("3"));
        QVERIFY(errorOf(c, QStringLiteral("BEGIN pkg_nao_existe.faz; END;")).contains(QLatin1String("PLS-00201")));
    }

    void bindNames()
    {
        QCOMPARE(oracle::bindNames(QStringLiteral("select :a, :B, :a, ':c' \"x:y\" from dual /* :d */ -- :e\n where 1 = :1")),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")}));
        // bind keys in another letter case are accepted
        QVariantMap binds{{QStringLiteral("empresa"), 1}};
        QCOMPARE(show(firstValue(db(), QStringLiteral("SELECT :Empresa FROM DUAL"), binds)), QStringLiteral("1"));
    }

    void columnNamesAndKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("SYSDATE \"Data\"") << "SELECT SYSDATE \"Data\" FROM DUAL" << "Data" << int(ColumnKind::Date);
        QTest::newRow("TRUNC(SYSDATE) - 30") << "SELECT TRUNC(SYSDATE) - 30 D FROM DUAL" << "D" << int(ColumnKind::Date);
        QTest::newRow("data - data") << "SELECT SYSDATE - TO_DATE('01/01/2024') N FROM DUAL" << "N" << int(ColumnKind::Unknown);
        QTest::newRow("minúsculas") << "select razao_social from dravo_fis.empresa" << "RAZAO_SOCIAL" << int(ColumnKind::Text);
        QTest::newRow("BLOB") << "select logotipo from dravo_fis.empresa" << "LOGOTIPO" << int(ColumnKind::Blob);
        QTest::newRow("NUMBER(10)") << "select codigo_empresa from dravo_fis.empresa" << "CODIGO_EMPRESA" << int(ColumnKind::Integer);
        QTest::newRow("NUMBER") << "select numero, data from dravo.clausula_in" << "NUMERO" << int(ColumnKind::Float);
        QTest::newRow("DATE") << "select data from dravo.clausula_in" << "DATA" << int(ColumnKind::Date);
        QTest::newRow("# e $") << "select user# from sys.user$" << "USER#" << int(ColumnKind::Integer);
    }

    void columnNamesAndKinds()
    {
        QFETCH(QString, sql);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QVariantMap none;
        QVector<ColumnKind> kinds;
        QSqlQuery q = oracle::execute(db(), sql, none, &kinds);
        QCOMPARE(q.record().fieldName(0), name);
        QVERIFY(!kinds.isEmpty());
        QCOMPARE(int(kinds[0]), kind);
    }

    void sysdate()
    {
        qunsetenv("DRAVO_DB_CLOCK_OFFSET");
        QVariantMap none;
        const double before = localDays();
        QSqlQuery q = oracle::execute(db(), QStringLiteral("SELECT SYSDATE \"Data\", SYSDATE - 1 ONTEM, TRUNC(SYSDATE) HOJE, "
                                                           "SYSDATE - (SYSDATE - 1) UM FROM DUAL"),
                                      none);
        const double after = localDays();
        QVERIFY(q.next());
        const double days = q.value(0).toDouble();
        const double second = 1.0 / 86400.0;
        QVERIFY2(days >= before - second && days <= after + second, qPrintable(QString::number(days, 'f', 8)));
        QCOMPARE(q.value(1).toDouble(), days - 1);
        QCOMPARE(q.value(2).toDouble(), std::floor(days));
        QCOMPARE(q.value(3).toDouble(), 1.0);
    }

    void clockOffset()
    {
        // DRAVO_DB_CLOCK_OFFSET stands for a database server whose clock is 2 hours ahead
        qputenv("DRAVO_DB_CLOCK_OFFSET", "7200");
        const double server = firstValue(db(), QStringLiteral("SELECT SYSDATE FROM DUAL")).toDouble();
        const double local = localDays();
        qunsetenv("DRAVO_DB_CLOCK_OFFSET");
        const double diffHours = (server - local) * 24.0;
        QVERIFY2(std::fabs(diffHours - 2.0) < 0.001, qPrintable(QString::number(diffHours)));
    }

    void dateBinds()
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
        QVariantMap binds{{QStringLiteral("CHAVE"), 501}, {QStringLiteral("DADOS"), when}};
        oracle::execute(db(), QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :CHAVE , :DADOS )"), binds);
        QVariantMap sel{{QStringLiteral("CHAVE"), 501}, {QStringLiteral("DIA"), QDate(2024, 3, 5)}};
        QVector<ColumnKind> kinds;
        QSqlQuery q = oracle::execute(db(), QStringLiteral("SELECT DATA, TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS') TEXTO FROM DRAVO.CLAUSULA_IN "
                                                           "WHERE CHAVE = :CHAVE AND TRUNC(DATA) = :DIA AND DATA > :DIA"),
                                      sel, &kinds);
        QVERIFY(q.next());
        QCOMPARE(kinds.value(0), ColumnKind::Date);
        QCOMPARE(q.value(1).toString(), QStringLiteral("05/03/2024 14:07:09"));
        QVariantMap del{{QStringLiteral("CHAVE"), 501}};
        oracle::execute(db(), QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = :Chave"), del);
        QCOMPARE(show(firstValue(db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 501"))), QStringLiteral("0"));
    }

    void sequences()
    {
        // ProximoSequencial: "SELECT " + name + ".NEXTVAL SEQUENCIAL FROM DUAL"
        OracleTestDb fresh;
        const QSqlDatabase c = fresh.db();
        const QString next = QStringLiteral("SELECT DRAVO.SEQ_TESTE.NEXTVAL SEQUENCIAL FROM DUAL");
        QVERIFY(errorOf(c, QStringLiteral("SELECT DRAVO.SEQ_TESTE.CURRVAL FROM DUAL")).contains(QLatin1String("ORA-08002")));
        QCOMPARE(show(firstValue(c, next)), QStringLiteral("1"));
        QCOMPARE(show(firstValue(c, next)), QStringLiteral("2"));
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT dravo.seq_teste.currval FROM dual"))), QStringLiteral("2"));
        QVERIFY(!oracle::inTransaction(c)); // the query's own write transaction is over
        // another session: the sequence goes on, CURRVAL is its own
        const QSqlDatabase other = fresh.open();
        QVERIFY(errorOf(other, QStringLiteral("SELECT DRAVO.SEQ_TESTE.CURRVAL FROM DUAL")).contains(QLatin1String("ORA-08002")));
        QVariantMap binds;
        oracle::execute(other, QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (77, DRAVO.SEQ_TESTE.NEXTVAL)"), binds);
        QCOMPARE(show(firstValue(other, QStringLiteral("SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 77"))), QStringLiteral("3"));
        QCOMPARE(show(firstValue(c, QStringLiteral("SELECT DRAVO.SEQ_TESTE.CURRVAL FROM DUAL"))), QStringLiteral("2"));
    }

    void sessionRows()
    {
        // LeParametrosSessao
        for (const auto &[name, n, value] : {std::tuple{"*BDE*USER NAME", 1, "X"}, std::tuple{"*BDE*LANGUAGE", 2, "3"},
                                             std::tuple{"OUTRA", 3, "y"}}) {
            QVariantMap binds{{QStringLiteral("N"), QString::fromLatin1(name)}, {QStringLiteral("V"), n},
                              {QStringLiteral("C"), QString::fromLatin1(value)}};
            oracle::execute(db(), QStringLiteral("INSERT INTO DRAVO.DRAVO_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:N, :V, :C)"), binds);
        }
        QVariantMap none;
        QSqlQuery q = oracle::execute(db(), QStringLiteral("select * from dravo.dravo_session where name like '*BDE*%' order by n_value"), none);
        QStringList lines;
        while (q.next())
            lines << q.value(QStringLiteral("NAME")).toString().remove(QStringLiteral("*BDE*")) + QLatin1Char('=') +
                         q.value(QStringLiteral("C_VALUE")).toString();
        QCOMPARE(lines, (QStringList{QStringLiteral("USER NAME=X"), QStringLiteral("LANGUAGE=3")}));
        oracle::execute(db(), QStringLiteral("delete dravo.dravo_session where name like '*BDE*%'"), none);
        QCOMPARE(show(firstValue(db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.DRAVO_SESSION"))), QStringLiteral("1"));
    }

    void usuarioPossuiPapel_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("granted");
        QTest::newRow("OPERADOR tem DRAVO_USER") << "OPERADOR" << "DRAVO_USER" << true;
        QTest::newRow("DRAVO não tem") << "DRAVO" << "DRAVO_USER" << false;
        QTest::newRow("papel inexistente") << "OPERADOR" << "OUTRO" << false;
        QTest::newRow("usuário inexistente") << "FULANO" << "DRAVO_USER" << false;
    }

    void usuarioPossuiPapel()
    {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(bool, granted);
        OracleTestDb fresh;
        oracle::setSessionUser(fresh.db(), user);
        QVariantMap binds{{QStringLiteral("ROLE"), role}};
        QSqlQuery q = oracle::execute(fresh.db(), QString::fromLatin1(UsuarioPossuiPapelSql), binds);
        QCOMPARE(q.next(), granted);
        if (granted) {
            QCOMPARE(q.value(QStringLiteral("USERNAME")).toString(), user);
            QCOMPARE(q.record().fieldName(1), QStringLiteral("USER_ID"));
        }
    }
};

QTEST_GUILESS_MAIN(TstOracleSql)
#include "tst_oracle_sql.moc"
