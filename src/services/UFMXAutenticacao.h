#pragma once
// Credentials of one outside service for one company, read once at construction from
// DRAVO_MAT.INTEGRACAO_API and the company's tax number.

#include <QString>

namespace db {
class Database;
}

class TFMXAutenticacao {
public:
    // On the library's named database; a blank URL is an error.
    TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);
    // On a connection (classification station); the URL is not checked.
    TFMXAutenticacao(db::Database *ASQLConnection, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);

    QString CNPJ() const { return FCNPJ; }
    QString EMAIL() const { return FEMAIL; }
    QString SENHA() const { return FSENHA; }
    QString DBNAME() const { return FDBNAME; }
    QString HOST() const { return FHOST; }
    // Port text as split from the URL; it may hold the start of a path and is never converted.
    QString PORTA() const { return FPORTA; }
    QString BASEURL() const { return FBASEURL; }
    db::Database *SQLCONNECTION() const { return FSQLConnection; }
    bool IsDBX() const { return FIsDBX; }

    void setCNPJ(const QString &v) { FCNPJ = v; }
    void setEMAIL(const QString &v) { FEMAIL = v; }
    void setSENHA(const QString &v) { FSENHA = v; }
    void setDBNAME(const QString &v);
    void setHOST(const QString &v) { FHOST = v; }
    void setPORTA(const QString &v) { FPORTA = v; }
    void setBASEURL(const QString &v) { FBASEURL = v; }
    void setSQLCONNECTION(db::Database *v);

private:
    void Carregar(const QString &databaseName, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI,
                  bool verificaUrl);

    QString FEMAIL;
    QString FSENHA;
    QString FCNPJ;
    QString FDBNAME;
    QString FPORTA;
    QString FHOST;
    QString FBASEURL;
    db::Database *FSQLConnection = nullptr;
    bool FIsDBX = false;
};
