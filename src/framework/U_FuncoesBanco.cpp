/*
 * Reads settings, names, sequences and session data from an Oracle database, and gathers the plain
 * text, dataset and clock helpers that go with them. Database routines build a local query, bind
 * what can be bound, open or execute it and return a plain value, so the query is gone when they
 * return. Database errors mostly reach the caller; the logo lookup swallows them and the sequence
 * lookup rewords one of them. Table, column and sequence names are joined into the statement text
 * because SQL cannot bind identifiers. The modal form routine takes the database clock through a
 * callback and lets RelogioServidorAceito decide whether the form opens.
 */
#include "U_FuncoesBanco.h"
#include "framework/U_DataModule_Library.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QHostInfo>
#include <QSysInfo>

using db::DbError;
using db::Query;

bool AuditoriaLigada = false;

// The time comes from the clock of the database server, not of this computer. It is returned as a
// count of days with the time as the fraction, the unit RelogioServidorAceito compares.
double DataHoraServidor(const QString &banco)
{
    Query q(banco);
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDays();
}

QString UsuarioBanco(const QString &banco)
{
    Query q(banco);
    // USER is a reserved word in Oracle, so the alias has to stay in double quotes.
    q.setSql(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

// A null variant means that no company is set, which keeps that case apart from a company numbered
// 0.
QVariant EmpresaAtual(const QString &banco)
{
    Query q(banco);
    q.setSql(QStringLiteral("select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual"));
    q.open();
    const db::Field &f = q.fieldByName(QStringLiteral("EMPRESA"));
    if (q.isEmpty() || f.isNull())
        return QVariant();
    // The cast makes the variant hold an Int, a type InsereClausulaIn accepts; a 64-bit integer
    // would be refused there.
    return QVariant(int(f.asInteger()));
}

// Zero and negative codes stand for all companies and are answered without touching the database.
// A code that has no row gives an empty string, so the caller can tell the two cases apart.
QString NomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    Query q(NomeDataBase);
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from DRAVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
    if (q.isEmpty())
        return QString();
    return q.fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

QImage LogotipoEmpresa()
{
    try {
        Query q(NomeDataBase);
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM DRAVO_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = DRAVO.PKG_DRAVO.GET_EMPRESA")});
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull())
            return QImage();
        QImage img;
        // The image format is detected from the bytes themselves. Bytes that cannot be decoded
        // leave the image null, the same result as having no logo.
        img.loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes());
        return img;
    } catch (const std::exception &) {
        return QImage(); // a missing logo never stops a report
    }
}

// `coluna` becomes part of the SELECT and is then used again to find the field, so it must be a
// plain column name: an expression or an alias would not match in the second use. Without a
// configuration row the result is a null variant.
QVariant ValorConfiguracao(const QString &coluna, const QString &banco)
{
    Query q(banco);
    q.setSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM DRAVO.CONFIG_DRAVO"));
    q.open();
    if (q.isEmpty())
        return QVariant();
    return q.fieldByName(coluna.trimmed()).value();
}

// Reads the first column of the first row that matches; if several rows match, nothing here fixes
// which one comes first, so the key and condition should identify one row.
QVariant BuscaValorCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                         const QString &condicao, const QVariant &valorChave, const QString &banco)
{
    Query q(banco);
    MontaBuscaValorCampo(q, tabela, campo, campoChave, condicao);
    // The key is bound as text whatever type the caller passed, leaving the database to convert it
    // for the key column.
    q.paramByName(QStringLiteral("1")).setAsString(db::Field::variantToString(valorChave, db::FieldType::Unknown));
    q.open();
    if (q.isEmpty())
        return QVariant();
    return q.field(0).value();
}

void MontaBuscaValorCampo(db::Query &query, const QString &tabela, const QString &campo, const QString &campoChave,
                          const QString &condicao)
{
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from escaping the key test. With "A = 1 OR B
    // = 2" the filter is key = :1 AND (A = 1 OR B = 2); without them AND would bind first and rows
    // with B = 2 would match under any key.
    if (!condicao.isEmpty())
        sql << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    query.setSql(sql);
}

// Every successful call uses up a number, and Oracle does not give it back on rollback, so gaps
// are normal. The double holds whole numbers exactly up to 2^53.
double ProximoSequencial(const QString &sequence)
{
    const QString nome = sequence.trimmed();
    try {
        Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception &e) {
        // Only a missing sequence is reported as one; a busy or full database keeps its own
        // cause, or the operator looks for a sequence that is there.
        if (!QString::fromUtf8(e.what()).contains(QLatin1String("ORA-02289")))
            throw;
        throw DbError(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

// Looks for a direct grant of the role to the connected user. A role that is reached only through
// another role is not found, and the name is compared exactly, so it must be written as the
// dictionary stores it, normally in upper case.
bool UsuarioPossuiPapel(const QString &papel)
{
    Query q(NomeDataBase);
    q.setSql(QStringList{
        QStringLiteral("SELECT name USERNAME, user# USER_ID"),
        QStringLiteral("    FROM sys.user$"),
        QStringLiteral("    WHERE exists (select * from sys.sysauth$ privs, sys.user$ role"),
        QStringLiteral("                          where privs.grantee# = user$.user#"),
        QStringLiteral("                            and privs.privilege# = role.user#"),
        QStringLiteral("                            and role.name = :ROLE)"),
        QStringLiteral("      AND name = USER")});
    q.paramByName(QStringLiteral("ROLE")).setAsString(papel);
    q.open();
    return !q.isEmpty();
}

// Stores one value under `chave`, in the numeric, date or text column that suits its type. Calls
// with the same key add further rows, and ExcluiClausulaIn removes them all together.
void InsereClausulaIn(int chave, const QVariant &valor, const QString &banco, DadosClausulaIn dados)
{
    QString coluna;
    switch (valor.typeId()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Float: case QMetaType::Double: case QMetaType::UChar: case QMetaType::SChar:
    case QMetaType::Char:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case QMetaType::QDateTime: case QMetaType::QDate:
        coluna = QStringLiteral("DATA )");
        break;
    case QMetaType::QString: case QMetaType::QByteArray:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        // Null, Boolean, 64-bit integers and anything else have no column.
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    }
    // A variant can carry an accepted type and still be null, such as a typed null Int, so passing
    // the switch does not prove that there is a value.
    if (valor.isNull())
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    Query q(banco);
    q.setSql(QStringList{QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN ( CHAVE , "), coluna,
                         QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // Bytes become text one character per byte through Latin-1, to suit the text column chosen
    // above.
    QVariant ligado = valor.typeId() == QMetaType::QByteArray ? QVariant(QString::fromLatin1(valor.toByteArray())) : valor;
    // As text the database converts it for its column. A date keeps its type: the text form
    // would depend on the session's date format, and no caller passes one.
    if (dados == DadosClausulaIn::ComoTexto && coluna.startsWith(QLatin1String("NUMERO"))) {
        // The separator is set explicitly so that the regional settings of the computer have no
        // say: 12.5 is sent as "12.5", never as "12,5".
        rtl::FormatSettings fs;
        fs.DecimalSeparator = u'.';
        ligado = rtl::FloatToStr(valor.toDouble(), fs);
    }
    q.paramByName(QStringLiteral("DADOS")).setValue(ligado);
    q.execSQL();
}

void ExcluiClausulaIn(int chave, const QString &banco)
{
    Query q(banco);
    q.setSql(QStringLiteral("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSQL();
}

void GravaLogAuditoria(const QString &observacao, const QString &acao, const QString &form)
{
    const QVariant ativa = ValorConfiguracao(QStringLiteral("ativa_log_auditoria"), NomeDataBase);
    if (ativa.isNull() || db::Field::variantToFloat(ativa) != 0)
        return;
    if (UsuarioBanco(NomeDataBase) == QLatin1String("DRAVO"))
        return;
    if (!AuditoriaLigada)
        return;
    // The switch stays off in this library: no audit row is ever written from here.
    Q_UNUSED(observacao);
    Q_UNUSED(acao);
    Q_UNUSED(form);
}

// A procedure cannot be called from a SELECT, so the call is wrapped in an anonymous PL/SQL block.
void MarcaUsoLayoutExportacao(const QString &databaseName, double idLayout)
{
    Query q(databaseName);
    q.setSql(QStringList{QStringLiteral(" begin "),
                         QStringLiteral("   dravo_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "),
                         QStringLiteral(" end; ")});
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    q.execSQL();
}

// Reads the current row of the caller's dataset without moving it, so the dataset must be open and
// positioned. Values other than 1 count as no.
bool UtilizaIntegracaoApi(db::DataSet &query)
{
    return query.fieldByName(QStringLiteral("utiliza_integ_api_talvoren")).asInteger() == 1;
}

int ModoOperacaoIntegracao(db::DataSet &query)
{
    return int(query.fieldByName(QStringLiteral("modo_operacao_integracao")).asInteger());
}

// Hands over the session parameters once: the rows are read into "name=value" lines, ordered by
// n_value, and then deleted. A row named "*BDE*X" with value "5" gives the line "X=5". A second
// call returns an empty string until new rows are written.
QString LeParametrosSessao()
{
    static const QString prefixo = QStringLiteral("*BDE*");
    Query q(NomeDataBase);
    q.setSql(QStringLiteral("select * from dravo.dravo_session where name like '*BDE*%' order by n_value"));
    q.open();
    QString texto;
    for (q.first(); !q.eof(); q.next()) {
        // SubstituiTexto removes each occurrence of the marker, not just the one at the start of
        // the name.
        texto += SubstituiTexto(q.fieldByName(QStringLiteral("NAME")).asString(), prefixo, QString()) +
                 QLatin1Char('=') + q.fieldByName(QStringLiteral("C_VALUE")).asString() + QLatin1Char('\n');
    }
    // The same query object is reused for the delete, so the cursor is closed before its statement
    // changes.
    q.close();
    q.setSql(QStringLiteral("delete dravo.dravo_session where name like '*BDE*%'"));
    q.execSQL();
    return texto;
}

// The replacement works on one line of the statement at a time, so an `antigo` that spans a line
// break is not found.
void SubstituiTextoSQL(db::Query &query, const QString &antigo, const QString &novo)
{
    QStringList linhas = query.sql();
    for (QString &l : linhas)
        l = SubstituiTexto(l, antigo, novo);
    query.setSql(linhas);
}

// Replaces from left to right, respecting case, without scanning inserted text again. Replacing
// "aa" by "b" in "aaa" gives "ba", and a `novo` that contains `antigo` cannot make it loop.
QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo)
{
    // An empty search text is found at every position without moving `inicio` forward, so the loop
    // below would never end.
    if (antigo.isEmpty())
        return texto;
    QString resultado;
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype pos = texto.indexOf(antigo, inicio, Qt::CaseSensitive);
        if (pos < 0)
            break;
        resultado += QStringView(texto).mid(inicio, pos - inicio);
        resultado += novo;
        inicio = pos + antigo.size();
    }
    resultado += QStringView(texto).mid(inicio);
    return resultado;
}

// Tells whether the current record holds changes worth saving. A missing, closed or empty dataset
// counts as unchanged. Outside Edit and Insert, only a modified blob field can make the answer
// true.
bool DataSetAlterado(db::DataSet *query)
{
    if (!query || !query->active() || query->isEmpty())
        return false;
    const db::DataSetState estado = query->state();
    for (int i = 0; i < query->fieldCount(); ++i) {
        db::Field &f = query->field(i);
        if (f.isBlob()) {
            // Blobs rely on their modified flag, which avoids comparing whole contents.
            if (f.modified())
                return true;
        } else if (estado == db::DataSetState::Edit) {
            // Current and original values are compared in text form, so a field that was edited
            // and then set back to its old value does not count as changed.
            if (db::Field::variantToString(f.value(), f.dataType()) !=
                db::Field::variantToString(f.oldValue(), f.dataType()))
                return true;
        } else if (estado == db::DataSetState::Insert) {
            // A new record has no earlier values to compare with, so one filled field is enough,
            // even if a default filled it.
            if (!f.isNull())
                return true;
        }
    }
    return false;
}

// Prefers the ClientName environment variable and falls back to the host name when that value is
// blank, shorter than four characters, one of two fixed texts, or contains "?" or character 0xFF.
// The tests on length and fixed texts use the trimmed value, but an accepted name is returned with
// its spaces. A host "balanca-recepcao-02.local" becomes "BALANCA-RECEPCA".
QString NomeTerminal()
{
    const QString cliente = qEnvironmentVariable("ClientName");
    const QString aparado = cliente.trimmed();
    QString nome = cliente;
    if (aparado.isEmpty() || aparado == QLatin1String("Console") || aparado == QLatin1String("MS Sans Serif") ||
        aparado.size() < 4 || cliente.contains(QLatin1Char('?')) || cliente.contains(QChar(0x00FF))) {
        // The computer name as the workstation's short name (at most 15 characters).
        nome = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).left(15);
    }
    return nome.toUpper();
}

// Reads pairs of hex digits as bytes, and pairs of bytes as UTF-16 units with the low byte first:
// "41004200" gives "AB". An odd last digit or an odd last byte is dropped.
QString HexParaTexto(const QByteArray &hex)
{
    // The buffer starts zeroed, so after an invalid digit the remaining units come out as null
    // characters and the length of the text still follows the length of the input.
    QByteArray buffer(hex.size() / 2, '\0');
    auto digito = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < buffer.size(); ++i) {
        const int alto = digito(hex[2 * i]);
        const int baixo = digito(hex[2 * i + 1]);
        if (alto < 0 || baixo < 0)
            break; // the rest of the buffer stays as it was
        buffer[i] = char(alto * 16 + baixo);
    }
    QString texto;
    for (int i = 0; i + 1 < buffer.size(); i += 2)
        texto += QChar(char16_t(uchar(buffer[i]) | (uchar(buffer[i + 1]) << 8)));
    return texto;
}

bool RelogioServidorAceito(double servidor, double local)
{
    // Compared in whole milliseconds: exactly three hours apart is still accepted.
    const qint64 servidorMs = qRound64(servidor * 86400000.0);
    const qint64 localMs = qRound64(local * 86400000.0);
    const qint64 limite = 3LL * 3600 * 1000;
    // Three hours are 10,800,000 ms, or 0.125 day. With the server at 0.5 and the computer at
    // 0.625, 43,200,000 + 10,800,000 equals 54,000,000, which is not less, so the pair is
    // accepted; one millisecond more is refused.
    return !(servidorMs - limite > localMs || servidorMs + limite < localMs);
}

bool ExibeFormVerificandoRelogio(QDialog *form, bool modal, const std::function<double()> &dataServidor,
                                 const std::function<void()> &libera)
{
    double servidor = 0;
    try {
        servidor = dataServidor();
    } catch (...) {
        // The form is released before the exception goes on, because the release at the end of the
        // function is not reached on this path.
        libera();
        throw;
    }
    const double local = rtl::now();
    // show() returns while the window is still open, so releasing the form here would take it away
    // from the operator.
    if (!modal) {
        form->show();
        return true;
    }
    const bool aceito = RelogioServidorAceito(servidor, local);
    if (!aceito)
        ui::Dialogs::message(ui::DialogType::Warning, QString(),
                             QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    else
        form->exec();
    // Refused forms and forms already closed both arrive here. The form must not be used after
    // this call.
    libera();
    return aceito;
}
