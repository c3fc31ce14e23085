#include "Oracle.h"
#include "Block.h"
#include "Columns.h"
#include "Functions.h"
#include "RawStatement.h"
#include "Session.h"
#include "Translator.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QThread>

#include <sqlite3.h>

#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initSchemaResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(dravo_oracle_schema); });
}

namespace oracle {

using namespace detail;

namespace {

// A write waits this long (ms) for another station's transaction (its commits take
// milliseconds), so an operator whose database is held longer is told at once instead of
// watching a frozen window.
constexpr int EsperaTrava = 2000;

// The mark of a prepared connection is the session table itself: it is created last, so a
// connection that has it has everything. Any copy of this code (the host's, a plug-in's)
// checks it first and leaves a prepared connection alone.
bool isPrepared(sqlite3 *h)
{
    RawStatement st(h, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = 'ORA_SESSION'"));
    return st.step();
}

// The query's error, to be thrown once the caller has cleaned up.
std::exception_ptr queryError(const QSqlQuery &q)
{
    const QSqlError err = q.lastError();
    const QString msg = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    try {
        throwError(msg, err.nativeErrorCode().toInt());
    } catch (...) {
        return std::current_exception();
    }
}

void rollbackQuietly(sqlite3 *h)
{
    detail::rollback(h);
}

// The parameters SQLite found in the prepared statement must be the translator's binds, by
// name, and names Qt reads the same way: SQLite's tokenizer also takes `:a(b)` and `:a::b` (TCL
// names), `?`, `$a`, `@a` and non-ASCII letters in names, and Qt's driver, which keeps a
// placeholder list of its own, crashes on exec when the two disagree. Empty when they agree, else the first name SQLite reads differently.
QString foreignParameter(const QSqlQuery &q, const QStringList &binds)
{
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return QString();
    sqlite3_stmt *st = *static_cast<sqlite3_stmt *const *>(v.constData());
    if (!st)
        return QString();
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char *name = sqlite3_bind_parameter_name(st, i);
        if (!name)
            return QStringLiteral("?");
        const QString text = QString::fromUtf8(name);
        if (!text.startsWith(QLatin1Char(':')) || !binds.contains(text.mid(1)))
            return text;
        // Qt's placeholder names are ASCII letters, digits and '_'; SQLite's take any letter.
        for (qsizetype k = 1; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
                return text;
        }
    }
    return n == binds.size() ? QString() : QStringLiteral("?");
}

QStringList splitScript(const QString &text)
{
    const QVector<Token> toks = lex(text);
    QStringList stmts;
    int start = -1, depth = 0;
    for (int k = 0; k < toks.size(); ++k) {
        if (start < 0) {
            if (toks[k].isOp(";"))
                continue;
            start = k;
        }
        if (toks[k].isOp("("))
            ++depth;
        else if (toks[k].isOp(")"))
            --depth;
        if (depth == 0 && toks[k].isOp(";")) {
            stmts << text.mid(toks[start].pos, toks[k - 1].end - toks[start].pos);
            start = -1;
        }
    }
    if (start >= 0)
        stmts << text.mid(toks[start].pos, toks.last().end - toks[start].pos);
    return stmts;
}

const QStringList &schemaFiles();

// The schema's global temporary tables, as SQLite statements: a connection creates its own
// copy of each (see createTemporaryTable).
const QList<QByteArray> &temporaryTables()
{
    static const QList<QByteArray> tables = [] {
        initSchemaResources();
        QList<QByteArray> sql;
        for (const QString &name : schemaFiles()) {
            if (name.endsWith(QLatin1String("_triggers.sql")))
                continue;
            QFile f(QStringLiteral(":/oracle/schema/%1").arg(name));
            if (!f.open(QIODevice::ReadOnly))
                continue; // runScripts reports it
            for (const QString &stmt : splitScript(QString::fromUtf8(f.readAll()))) {
                const QVector<Token> toks = lex(stmt);
                if (toks.size() > 3 && toks[0].isWord("CREATE") && toks[1].isWord("GLOBAL") && toks[2].isWord("TEMPORARY"))
                    sql << translate(stmt)->sql.toUtf8();
            }
        }
        return sql;
    }();
    return tables;
}

// Runs schema files in one write transaction: all of them or nothing.
void runScripts(const QSqlDatabase &db, const QStringList &files)
{
    setupConnection(db);
    initSchemaResources();
    sqlite3 *h = handleOf(db);
    if (!sqlite3_get_autocommit(h))
        throw OracleError("Os esquemas não podem ser criados dentro de uma transação aberta");
    detail::begin(h);
    try {
        for (const QString &name : files) {
            QFile f(QStringLiteral(":/oracle/schema/%1").arg(name));
            if (!f.open(QIODevice::ReadOnly))
                throw OracleError(QStringLiteral("Arquivo de esquema %1 não encontrado").arg(name).toStdString());
            const QString text = QString::fromUtf8(f.readAll());
            // The host database's triggers are written for the stand-in itself: run as they stand.
            if (name.endsWith(QLatin1String("_triggers.sql"))) {
                rawExec(h, text.toUtf8().constData());
                continue;
            }
            for (const QString &stmt : splitScript(text)) {
                QVariantMap none;
                try {
                    execute(db, stmt, none);
                } catch (const OracleError &e) {
                    throw OracleError(QStringLiteral("%1: %2\n%3")
                                          .arg(name, QString::fromStdString(e.what()), stmt.left(300))
                                          .toStdString());
                }
            }
        }
        detail::commit(h);
    } catch (...) {
        rollbackQuietly(h);
        throw;
    }
}

} // namespace

namespace detail {

QSqlQuery runEntry(const QSqlDatabase &db, const Entry &e, const QVariantMap &binds)
{
    QSqlQuery q(db);
    runEntry(db, e, binds, q);
    return q;
}

void runEntry(const QSqlDatabase &db, const Entry &e, const QVariantMap &binds, QSqlQuery &q)
{
    sqlite3 *h = handleOf(db);
    // A query that writes (NEXTVAL) must not upgrade a read snapshot to a write: it takes the
    // write lock first and reads all its rows before committing.
    const bool wrap = e.selectWrites && sqlite3_get_autocommit(h);
    if (wrap)
        detail::begin(h);
    // A statement already prepared in `q` for this text and connection is only bound again.
    if (wrap || !q.isForwardOnly() || q.driver() != db.driver() || q.lastQuery() != e.t.sql) {
        q = QSqlQuery(db);
        q.setForwardOnly(!wrap);
        if (!q.prepare(e.t.sql)) {
            const std::exception_ptr err = queryError(q);
            q = QSqlQuery(); // not to be taken for a prepared one by the next run
            if (wrap)
                rollbackQuietly(h);
            std::rethrow_exception(err);
        }
        const QString foreign = foreignParameter(q, e.t.binds);
        if (!foreign.isEmpty()) {
            q = QSqlQuery();
            if (wrap)
                rollbackQuietly(h);
            throw OracleError(QStringLiteral("ORA-01036: nome de variável inválido: %1").arg(foreign).toStdString());
        }
    }
    for (const QString &name : e.t.binds) {
        auto it = binds.constFind(name);
        if (it == binds.cend()) {
            if (wrap)
                rollbackQuietly(h);
            throw OracleError(QStringLiteral("Parâmetro :%1 sem valor").arg(name).toStdString());
        }
        q.bindValue(QLatin1Char(':') + name, toSqlValue(*it));
    }
    if (!q.exec()) {
        const std::exception_ptr err = queryError(q);
        if (wrap)
            rollbackQuietly(h);
        std::rethrow_exception(err);
    }
    if (wrap) {
        while (q.next()) {
        }
        if (q.lastError().isValid()) {
            const std::exception_ptr err = queryError(q);
            rollbackQuietly(h);
            std::rethrow_exception(err);
        }
        detail::commit(h);
        q.seek(QSql::BeforeFirstRow);
    }
}

} // namespace detail

bool isStandIn(const QSqlDatabase &db)
{
    return db.isValid() && db.driverName() == QLatin1String("QSQLITE");
}

void setupConnection(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    if (isPrepared(h))
        return;
    // A double-quoted name is always an identifier: a wrong one is an error, not a string.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Two stations write one file: a write waits for the other's transaction, not longer.
    sqlite3_busy_timeout(h, EsperaTrava);
    rawExec(h, "PRAGMA journal_mode = WAL");
    // A committed band must survive a power loss: the log is synced at every commit,
    // whatever the library was built to do in WAL mode.
    rawExec(h, "PRAGMA synchronous = FULL");
    rawExec(h, "PRAGMA foreign_keys = ON");
    rawExec(h, "PRAGMA case_sensitive_like = ON"); // Oracle's LIKE tells letter case apart
    registerOracleFunctions(h);
    for (const QByteArray &table : temporaryTables())
        rawExec(h, table.constData());
    rawExec(h, "CREATE TEMP TABLE IF NOT EXISTS ORA_SESSION (NAME TEXT PRIMARY KEY, VALUE)");
    rawExec(h, "CREATE TEMP TABLE IF NOT EXISTS ORA_AUTONOMOUS (TABELA TEXT, LINHA INTEGER)");
}

void setSessionUser(const QSqlDatabase &db, const QString &user)
{
    setupConnection(db);
    writeState(handleOf(db), userKey(), user.trimmed().toUpper());
}

namespace {
constexpr int kRodadasSenha = 20000;

// PBKDF2-HMAC-SHA256, one block of 32 bytes.
QByteArray pbkdf2(const QByteArray &senha, const QByteArray &salt)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, senha);
    mac.addData(salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < kRodadasSenha; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t;
}
} // namespace

QString passwordVerifier(const QString &password, const QByteArray &salt)
{
    return QStringLiteral("P:") + QString::fromLatin1(salt.toHex().toUpper()) + QStringLiteral(":") +
           QString::fromLatin1(pbkdf2(password.toUtf8(), salt).toHex().toUpper());
}

bool logon(const QSqlDatabase &db, const QString &user, const QString &password)
{
    setupConnection(db);
    if (user.isEmpty() || password.isEmpty())
        return false;
    RawStatement st(handleOf(db), QStringLiteral("SELECT SPARE4 FROM \"SYS.USER$\" WHERE NAME = ?1 AND \"TYPE#\" = 1"));
    st.bind(1, user);
    if (!st.step())
        return false;
    const QStringList partes = st.value(0).toString().split(QLatin1Char(':'));
    if (partes.size() != 3 || partes.at(0) != QLatin1String("P"))
        return false;
    const QString esperado = passwordVerifier(password, QByteArray::fromHex(partes.at(1).toLatin1()));
    // Same time whatever the first differing character.
    const QByteArray a = esperado.toLatin1();
    const QByteArray b = st.value(0).toString().toLatin1();
    if (a.size() != b.size())
        return false;
    char diferenca = 0;
    for (int i = 0; i < a.size(); ++i)
        diferenca = char(diferenca | (a[i] ^ b[i]));
    return diferenca == 0;
}

QVariantMap sessionState(const QSqlDatabase &db)
{
    setupConnection(db);
    RawStatement st(handleOf(db), QStringLiteral("SELECT NAME, VALUE FROM temp.ORA_SESSION"));
    QVariantMap state;
    while (st.step()) {
        const QString name = st.value(0).toString();
        if (!name.startsWith(currvalKey(QString())))
            state.insert(name, st.value(1));
    }
    return state;
}

void restoreSessionState(const QSqlDatabase &db, const QVariantMap &state)
{
    setupConnection(db);
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        writeState(handleOf(db), it.key(), it.value());
}

namespace {

const QStringList &schemaFiles()
{
    static const QStringList files{QStringLiteral("SYS.sql"),      QStringLiteral("DRAVO.sql"),     QStringLiteral("DRAVO_FIS.sql"),
                                   QStringLiteral("DRAVO_FIN.sql"), QStringLiteral("DRAVO_MAT.sql"), QStringLiteral("DRAVO_PCP.sql"),
                                   QStringLiteral("DRAVO_PEC.sql"), QStringLiteral("DRAVO_RH.sql"),  QStringLiteral("DRAVO_VEN.sql"),
                                   QStringLiteral("host_triggers.sql")};
    return files;
}

// "DRVO": the file is a plant database (SQLite's application_id).
constexpr qint32 kPlantApplicationId = 0x4452564F;

} // namespace

int schemaVersion()
{
    // Declared in SYS.sql and raised by hand: only a change that old files cannot serve makes
    // a new version, so editing a comment or a trigger never turns a plant's file away.
    static const int version = [] {
        initSchemaResources();
        QFile f(QStringLiteral(":/oracle/schema/SYS.sql"));
        const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        static const QRegularExpression declaracao(QStringLiteral("^-- SCHEMA VERSION (\\d+)\\s*$"),
                                                   QRegularExpression::MultilineOption);
        const int v = declaracao.match(texto).captured(1).toInt();
        if (v <= 0)
            qFatal("SYS.sql declares no schema version");
        return v;
    }();
    return version;
}

void createSchema(const QSqlDatabase &db)
{
    runScripts(db, schemaFiles());
    sqlite3 *h = handleOf(db);
    rawExec(h, QStringLiteral("PRAGMA application_id = %1").arg(kPlantApplicationId).toUtf8().constData());
    rawExec(h, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion()).toUtf8().constData());
}

namespace {

// Whether the process may write `path` (a file, or a folder to add files to), as the kernel
// would answer an open for writing: permission bits, a read-only mount and the immutable
// attribute alike. Asks without opening, so nothing is created or touched.
bool podeGravar(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

QString pastaDe(const QString &file) { return QFileInfo(file).absolutePath(); }

// The folder of a database must take new files beside it: the write-ahead log and its index
// ("-wal", "-shm") live there while a station has the file open.
QString recusaPasta(const QString &file)
{
    const QString pasta = pastaDe(file);
    if (!QFileInfo(pasta).isDir())
        return QStringLiteral("A pasta %1 do banco de dados %2 não existe.").arg(pasta, file);
    if (!podeGravar(pasta))
        return QStringLiteral("A pasta %1 do banco de dados %2 não permite gravação (somente leitura): o banco de "
                              "dados grava ao lado do arquivo os seus arquivos -wal e -shm. Libere a gravação na pasta "
                              "ou use o banco de dados em uma pasta gravável.")
            .arg(pasta, file);
    return QString();
}

struct Marca {
    bool sqlite = false;
    qint32 aplicacao = 0;
    qint32 versao = 0;
};

// The file's header as it lies on disk: read without the engine, which would create the
// write-ahead log's files beside a file it only reads. Both marks are written once, when the
// file is made, so another station writing meanwhile never changes them.
Marca marcaDoArquivo(const QString &file)
{
    Marca m;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return m;
    auto inteiro = [&h](int at) {
        return qint32((quint32(uchar(h[at])) << 24) | (quint32(uchar(h[at + 1])) << 16) |
                      (quint32(uchar(h[at + 2])) << 8) | quint32(uchar(h[at + 3])));
    };
    m.sqlite = true;
    m.versao = inteiro(60);
    m.aplicacao = inteiro(68);
    return m;
}

} // namespace

QString checkNewDatabase(const QString &file)
{
    const QFileInfo fi(file);
    if (fi.isDir())
        return QStringLiteral("%1 é uma pasta: informe o nome do arquivo do banco de dados novo dentro dela.").arg(file);
    if (fi.exists() || fi.isSymLink())
        return QStringLiteral("o banco de dados %1 já existe").arg(file);
    const QString pasta = pastaDe(file);
    if (!QFileInfo(pasta).isDir())
        return QStringLiteral("A pasta %1 não existe: crie-a antes de criar o banco de dados %2 nela.").arg(pasta, file);
    if (!podeGravar(pasta))
        return QStringLiteral("A pasta %1 não permite gravação (somente leitura): o banco de dados %2 não pode ser "
                              "criado nela.")
            .arg(pasta, file);
    return QString();
}

QString checkPlantDatabase(const QString &file)
{
    const QFileInfo fi(file);
    if (fi.isDir())
        return QStringLiteral("%1 é uma pasta, não um arquivo de banco de dados: informe o arquivo com --db ARQUIVO.")
            .arg(file);
    if (!fi.exists()) {
        if (!QFileInfo(pastaDe(file)).isDir())
            return QStringLiteral("banco de dados não encontrado: %1 (a pasta %2 não existe)").arg(file, pastaDe(file));
        return QStringLiteral("banco de dados não encontrado: %1").arg(file);
    }
    if (!fi.isFile())
        return QStringLiteral("%1 não é um arquivo comum e não pode ser um banco de dados da planta.").arg(file);
    if (::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("O banco de dados %1 não pode ser lido: sem permissão de leitura.").arg(file);

    // Only a file that is no plant database at all is answered with a new one: a plant's file
    // of another version, or one that cannot be written, keeps the plant's data.
    const Marca marca = marcaDoArquivo(file);
    if (!marca.sqlite || marca.aplicacao != kPlantApplicationId)
        return QStringLiteral("O arquivo %1 não é um banco de dados da planta. Crie um banco de dados novo com: "
                              "dravo-host --init ARQUIVO_NOVO --demo")
            .arg(file);
    if (marca.versao != schemaVersion())
        return QStringLiteral("O banco de dados %1 é da versão %2 do esquema; este programa usa a versão %3. Os dados da "
                              "planta estão nele: abra-o com o programa da versão %2 do esquema.")
            .arg(file)
            .arg(marca.versao)
            .arg(schemaVersion());
    if (!podeGravar(file))
        return QStringLiteral("O banco de dados %1 é somente leitura: a estação grava nele. Libere a gravação no arquivo "
                              "(permissões, atributo imutável ou disco somente leitura) e abra de novo.")
            .arg(file);
    if (const QString pasta = recusaPasta(file); !pasta.isEmpty())
        return pasta;

    // Another station opening or writing the file at the same moment may hold it for an
    // instant (its log's recovery, a write): that is waited for, as a write waits, and never
    // taken for a file that is not the plant's. The log's files this read makes are the ones the
    // station's own connection uses and removes when it closes.
    auto ocupado = [](int rc) {
        const int primario = rc & 0xff;
        return primario == SQLITE_BUSY || primario == SQLITE_LOCKED || primario == SQLITE_PROTOCOL;
    };
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        sqlite3 *h = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(h, 2000);
            sqlite3_stmt *st = nullptr;
            rc = sqlite3_prepare_v2(h, "PRAGMA application_id", -1, &st, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(st);
            sqlite3_finalize(st);
        }
        const int primario = rc & 0xff;
        const QString motivo = primario == SQLITE_NOTADB || primario == SQLITE_CORRUPT
                                   ? QStringLiteral("arquivo danificado")
                                   : QStringLiteral("erro %1 do banco de dados").arg(rc);
        sqlite3_close(h);
        if (rc == SQLITE_ROW)
            return QString();
        if (!ocupado(rc))
            return QStringLiteral("O banco de dados %1 não pôde ser lido (%2).").arg(file, motivo);
        if (espera.elapsed() > 3000)
            return QStringLiteral("O banco de dados %1 está em uso por outra estação e não pôde ser lido agora. "
                                  "Tente de novo em alguns segundos.")
                .arg(file);
        QThread::msleep(50);
    }
}

void loadDemoSeed(const QSqlDatabase &db)
{
    runScripts(db, {QStringLiteral("demo_seed.sql")});
}

QStringList bindNames(const QString &oracleSql)
{
    try {
        const QVector<Token> toks = lex(oracleSql);
        return bindsOf(toks, 0, int(toks.size()));
    } catch (const OracleError &) {
        return {}; // execute() reports the malformed text
    }
}

void normaliseBinds(const QStringList &names, QVariantMap &binds)
{
    for (const QString &n : names) {
        if (binds.contains(n))
            continue;
        bool found = false;
        for (auto it = binds.cbegin(); it != binds.cend(); ++it) {
            const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key();
            if (key.compare(n, Qt::CaseInsensitive) == 0) {
                binds.insert(n, it.value());
                found = true;
                break;
            }
        }
        if (!found)
            throw OracleError(QStringLiteral("Parâmetro :%1 sem valor").arg(n).toStdString());
    }
}

QStringList bindPlaceholders(const QString &oracleSql)
{
    const QVector<Token> toks = lex(oracleSql);
    QStringList written;
    for (const Token &t : toks) {
        const QString p = oracleSql.mid(t.pos, t.end - t.pos);
        if (t.kind == Tk::Bind && !written.contains(p))
            written << p;
    }
    return written;
}

QSqlQuery execute(const QSqlDatabase &db, const QString &oracleSql, QVariantMap &binds, QVector<ColumnKind> *kinds)
{
    QSqlQuery q(db);
    execute(db, oracleSql, binds, q, kinds);
    return q;
}

void execute(const QSqlDatabase &db, const QString &oracleSql, QVariantMap &binds, QSqlQuery &kept,
             QVector<ColumnKind> *kinds)
{
    const std::shared_ptr<const Entry> held = translateEntry(oracleSql);
    const Entry &e = *held;
    if (kinds)
        kinds->clear();
    normaliseBinds(e.t.binds, binds);
    switch (e.t.kind) {
    case Translation::Kind::NoOp:
        handleOf(db); // still only on the stand-in's connections
        kept = QSqlQuery(db);
        return;
    case Translation::Kind::Block:
        runBlock(db, *e.block, binds);
        kept = QSqlQuery(db);
        return;
    case Translation::Kind::Sql:
        break;
    }
    runEntry(db, e, binds, kept);
    if (kinds)
        *kinds = columnKinds(kept, e.exprKinds);
}

void beginTransaction(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    if (!sqlite3_get_autocommit(h))
        throw OracleError("Já existe uma transação aberta nesta conexão");
    detail::begin(h);
}

void commit(const QSqlDatabase &db)
{
    detail::commit(handleOf(db));
}

void rollback(const QSqlDatabase &db)
{
    detail::rollback(handleOf(db));
}

void setLockWait(const QSqlDatabase &db, int ms)
{
    sqlite3_busy_timeout(handleOf(db), ms < 0 ? EsperaTrava : ms);
}

bool inTransaction(const QSqlDatabase &db)
{
    return !sqlite3_get_autocommit(handleOf(db));
}

bool writeLockFree(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    if (!sqlite3_get_autocommit(h))
        return true; // this connection holds it
    sqlite3_busy_timeout(h, 0);
    const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(h, EsperaTrava);
    if (rc == SQLITE_OK) {
        rawExec(h, "ROLLBACK");
        return true;
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return false;
    throwLastError(h);
}

QVariant dataVersion(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    if (!sqlite3_get_autocommit(h))
        return {};
    // Straight on the handle: a caller may ask after every step (the reader fuzzer does).
    try {
        detail::RawStatement st(h, QStringLiteral("PRAGMA data_version"));
        if (!st.step())
            return {};
        return QVariantList{qint64(sqlite3_total_changes64(h)), st.value(0)};
    } catch (const std::exception &) {
        return {};
    }
}

std::shared_ptr<const Translation> translate(const QString &oracleSql)
{
    std::shared_ptr<const Entry> e = translateEntry(oracleSql);
    return std::shared_ptr<const Translation>(e, &e->t);
}

} // namespace oracle
