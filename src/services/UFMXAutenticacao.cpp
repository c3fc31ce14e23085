/*
 * Loads the login, URL and tax number of a service for one company, and splits the URL into host
 * and port. Both constructors run the same two queries in Carregar and differ in whether a blank
 * URL raises. An object works either by database name or by connection, and the two setters keep
 * that choice exclusive.
 */
#include "UFMXAutenticacao.h"

#include "EIntegracao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

TFMXAutenticacao::TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI)
{
    Carregar(ADBNAME, ACodigoEmpresa, ANomeAPI, AIDAPI, true);
    FDBNAME = ADBNAME;
    FSQLConnection = nullptr;
    FIsDBX = false;
}

TFMXAutenticacao::TFMXAutenticacao(db::Database *ASQLConnection, int ACodigoEmpresa, const QString &ANomeAPI,
                                   int AIDAPI)
{
    // The connection is used at once for its database name, so it must not be null.
    Carregar(ASQLConnection->databaseName(), ACodigoEmpresa, ANomeAPI, AIDAPI, false);
    FDBNAME.clear();
    FSQLConnection = ASQLConnection;
    FIsDBX = true;
}

void TFMXAutenticacao::Carregar(const QString &databaseName, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI,
                                bool verificaUrl)
{
    db::Query q(databaseName);
    q.setSql(QStringLiteral("SELECT CGC FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(ACodigoEmpresa);
    q.open();
    // An unknown company leaves the tax number empty without raising. Otherwise only the
    // punctuation goes: 12.345.678/0001-00 becomes 12345678000100.
    QString cnpj = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("CGC")).asString();
    cnpj.remove(QLatin1Char('/'));
    cnpj.remove(QLatin1Char('-'));
    cnpj.remove(QLatin1Char('.'));
    FCNPJ = cnpj;
    q.close();

    // Id 0 picks the service by name; any other id picks that row whatever its name.
    q.setSql(QStringList{
        QStringLiteral("SELECT USUARIO, SENHA, URL, ID_INTEGRACAO_API FROM DRAVO_MAT.INTEGRACAO_API"),
        QStringLiteral(" WHERE UPPER(NOME) = :NOME AND :ID_INTEGRACAO_API = 0"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT USUARIO, SENHA, URL, ID_INTEGRACAO_API FROM DRAVO_MAT.INTEGRACAO_API"),
        QStringLiteral(" WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"),
        QStringLiteral("ORDER BY 4"),
    });
    // Only the column is upper-cased in the query, so the name has to arrive in capitals.
    q.paramByName(QStringLiteral("NOME")).setAsString(ANomeAPI);
    q.paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsInteger(AIDAPI);
    q.open();
    // With several matches the lowest id wins, through ORDER BY 4. No match leaves the fields
    // empty, which the URL check below reports when it is on.
    if (!q.isEmpty()) {
        FEMAIL = q.fieldByName(QStringLiteral("USUARIO")).asString();
        FSENHA = q.fieldByName(QStringLiteral("SENHA")).asString();
        FBASEURL = q.fieldByName(QStringLiteral("URL")).asString();
    }
    q.close();

    if (verificaUrl && FBASEURL.trimmed().isEmpty())
        throw EIntegracao(QStringLiteral("Atenção! URL não informada na API ECOTRACE"));

    const int barras = int(FBASEURL.indexOf(QLatin1String("//")));
    const QString resto = barras >= 0 ? FBASEURL.mid(barras + 2) : FBASEURL.mid(1);
    const int doisPontos = int(resto.indexOf(QLatin1Char(':')));
    // If "host:8080/api" follows the slashes, the host is "host" and the port text "8080/api", cut
    // at ten characters. Without a colon the host keeps any path.
    if (doisPontos >= 0) {
        FHOST = resto.left(doisPontos);
        FPORTA = resto.mid(doisPontos + 1, 10);
    } else {
        FHOST = resto;
        FPORTA.clear();
    }
}

void TFMXAutenticacao::setDBNAME(const QString &v)
{
    if (v == FDBNAME)
        return;
    // Choosing a name drops the connection. Login, URL and tax number stay as loaded.
    FSQLConnection = nullptr;
    FIsDBX = false;
    FDBNAME = v;
}

void TFMXAutenticacao::setSQLCONNECTION(db::Database *v)
{
    if (v == FSQLConnection)
        return;
    FSQLConnection = v;
    FIsDBX = true;
    FDBNAME.clear();
}
