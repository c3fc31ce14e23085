/*
 * Prints a label through a layout stored as field rows. ImprimirLayoutFixo drives the work: it
 * opens the data query first, because column types are taken from its result, turns the field rows
 * into select items and runs them over the same data query with the same parameter values. The
 * column aliases carry the layout line's order, and a change of alias group breaks the text into
 * lines. Plain labels pass through a temporary file and the caller's enviarArquivo callback, while
 * a single "U" field sends the label straight to the port. For ZPL layouts only the parameters are
 * gathered here; ImprimirEtiquetaZPL does the rest.
 */
#include "U_EtiquetaLayoutFixo.h"

#include "U_EtiquetaZPL.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using db::FieldType;
using db::Query;

namespace {

const QChar CR(u'\r');

} // namespace

// Control characters count as blanks here, but a non-breaking space (U+00A0) stays, which
// QString::trimmed would remove. " AB" followed by a tab gives b = 1 and e = 3, so "AB"; a text of
// blanks alone stops with b = e and gives an empty string.
QString AparaEtiqueta(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] <= QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] <= QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString LiteralSqlEtiqueta(const QString &s)
{
    QString t = s;
    // Quotes are doubled before the outer pair is added, or the delimiters would be doubled too:
    // O'BRA becomes 'O''BRA'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// "X2" and "X2_1" both belong to group "X2", so they share a printed line; "X2UNICODE" is a group
// of its own.
QString GrupoColunaEtiqueta(const QString &coluna)
{
    const qsizetype p = coluna.indexOf(QLatin1Char('_'));
    return p < 0 ? coluna : coluna.left(p);
}

FieldType TipoColunaEtiqueta(db::DataSet &dados, const QString &nome)
{
    db::Field &f = dados.fieldByName(nome);
    if (f.dataType() != FieldType::Unknown)
        return f.dataType();
    // Reads the rows by index, so the query's cursor does not move. The first row with a
    // recognised value type decides; with no such row the type stays Unknown and MontaColunaLayout
    // yields no item for the column.
    for (int r = 0; r < dados.recordCount(); ++r) {
        const QVariant v = dados.rowValue(r, f.index());
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            return FieldType::Integer;
        case QMetaType::Double:
            return FieldType::Float;
        case QMetaType::QDateTime: case QMetaType::QDate:
            return FieldType::DateTime;
        case QMetaType::QString:
            return FieldType::String;
        default:
            break;
        }
    }
    return FieldType::Unknown;
}

namespace {

constexpr auto apara = &AparaEtiqueta;
constexpr auto literal = &LiteralSqlEtiqueta;
constexpr auto grupo = &GrupoColunaEtiqueta;
constexpr auto tipoColuna = &TipoColunaEtiqueta;

// Only for the parameter list in MensagemEtiquetaSemLinhas: null gives empty text, and date-times
// and doubles take the rtl formats instead of QVariant's own.
QString textoValor(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return rtl::DateTimeToStr(rtl::toDays(v.toDateTime()));
    if (v.typeId() == QMetaType::Double)
        return rtl::FloatToStr(v.toDouble());
    return v.toString();
}

} // namespace

void AbreLayoutEtiqueta(Query &layout, double chave)
{
    // ImprimirLayoutFixo and MensagemErroEtiqueta read SQL, ATIVO, ID_LAYOUT_EXP and DESCRICAO
    // from this row by name, so those columns must stay in the select.
    layout.setSql(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO, L.TIPO, L.ID_IDIOMA,"),
        QStringLiteral("       L.SQL, L.ATIVO, NVL(L.NOVO_LAYOUT, 0) AS NOVO_LAYOUT"),
        QStringLiteral("  FROM DRAVO_VEN.LAYOUT_EXP L"),
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT")});
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(chave);
    layout.open();
}

TTipoLayoutEtiqueta TipoLayoutEtiqueta(db::DataSet &layout)
{
    if (layout.isEmpty())
        return TTipoLayoutEtiqueta::LayoutFixo;
    return layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1 ? TTipoLayoutEtiqueta::ZPL
                                                                             : TTipoLayoutEtiqueta::LayoutFixo;
}

QString MontaColunaLayout(const TCampoLayoutEtiqueta &c, FieldType tipoColuna, bool &unicode)
{
    const QString R = c.ordemRegistro;
    const bool valor = c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U");
    if (!valor) {
        const QString Q = literal(c.conteudo);
        if (c.eliminaEspaco)
            return QStringLiteral(" TRIM(") + Q + QStringLiteral(") AS X") + R;
        // RPAD cuts as well as pads: 'CAIXA' with size 3 comes out as CAI.
        if (c.fixo)
            return QStringLiteral(" RPAD(") + Q + QStringLiteral(", ") + c.tamanho + QStringLiteral(") AS X") + R;
        return Q + QStringLiteral(" AS X") + R;
    }
    QString S;
    if (c.tipo == QLatin1String("U")) {
        // Only ever set, not cleared, so one "U" field switches the whole label to direct sending.
        // The caller must start with false.
        unicode = true;
        S = QStringLiteral("UNICODE");
    }
    // Inside double quotes Oracle compares names with their letter case, so CONTEUDO has to spell
    // the column exactly as the data query returns it.
    const QString C = QLatin1Char('"') + c.conteudo + QLatin1Char('"');
    const QString F = literal(c.formato);
    const QString T = c.tamanho;
    const QString alias = QStringLiteral(" AS X") + R + S;
    QString expr;
    switch (tipoColuna) {
    case FieldType::Integer:
    case FieldType::Float:
        // Fixes the comma as decimal sign and the point as group separator whatever the session
        // uses, for the D and G marks of the format. The quotes are doubled because the setting is
        // itself an SQL literal.
        expr = QStringLiteral("TO_CHAR(") + C + QStringLiteral(", ") + F + QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')");
        // TO_CHAR leaves a leading blank for the sign of a number, so the text is trimmed before
        // padding. Without that the number would start one place to the right and lose one place
        // of its width.
        if (c.fixo)
            return c.eliminaEspaco ? QStringLiteral(" TRIM(") + expr + QLatin1Char(')') + alias
                                   : QStringLiteral(" RPAD(TRIM(") + expr + QStringLiteral("), ") + T + QLatin1Char(')') + alias;
        return c.eliminaEspaco ? QStringLiteral(" TRIM( ") + expr + QLatin1Char(')') + alias : QLatin1Char(' ') + expr + alias;
    case FieldType::DateTime:
        expr = QStringLiteral("TO_CHAR(") + C + QStringLiteral(" , ") + F + QLatin1Char(')');
        if (c.fixo)
            return c.eliminaEspaco ? QStringLiteral(" TRIM(") + expr + QLatin1Char(')') + alias
                                   : QStringLiteral(" RPAD(") + expr + QStringLiteral(", ") + T + QLatin1Char(')') + alias;
        return c.eliminaEspaco ? QStringLiteral(" TRIM( ") + expr + QLatin1Char(')') + alias : QLatin1Char(' ') + expr + alias;
    case FieldType::String:
        if (c.eliminaEspaco)
            return QStringLiteral(" TRIM(") + C + QLatin1Char(')') + alias;
        if (c.fixo)
            return QStringLiteral(" RPAD(") + C + QStringLiteral(", ") + T + QLatin1Char(')') + alias;
        return QLatin1Char(' ') + C + alias;
    // The empty item is skipped by MontaSqlEtiqueta, so a field of another or unknown type adds no
    // column to the label.
    default:
        return QString();
    }
}

QString MontaSqlEtiqueta(const QStringList &itens, const QString &sqlDados)
{
    QString sql;
    for (const QString &item : itens) {
        // Skipped before the separator is chosen, so an empty item leaves no stray comma, even in
        // first place: "", "A", "B" give SELECT A, B.
        if (apara(item).isEmpty())
            continue;
        sql += sql.isEmpty() ? QStringLiteral("SELECT ") + item : QStringLiteral(", ") + CR + item;
    }
    // Without a usable item the query still returns one null column per data row, so a label with
    // data does not look like one without rows.
    if (sql.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + sqlDados + QLatin1Char(')');
    // The data query becomes a subquery, so its text must be valid between parentheses (no closing
    // semicolon), and its bind parameters reappear in the label query.
    return sql + QStringLiteral("   FROM (") + sqlDados + QLatin1Char(')');
}

TArquivoEtiqueta::TArquivoEtiqueta(const QString &numeroCaixa)
{
    QString pasta;
    try {
        pasta = io::privateTempFolder(QStringLiteral("DRAVO"), QStringLiteral("os arquivos de etiqueta"));
    } catch (const io::FolderError &e) {
        throw EEtiqueta(e.message());
    }
    const QString base = QStringLiteral("etiqueta_") + numeroCaixa;
    // Eleven candidates in order of preference: for box 77, etiqueta_77, then the same name
    // followed directly by date and time, then that one with _1 to _9.
    QStringList nomes{base};
    const QString hora = base + rtl::FormatDateTime(QStringLiteral("DDMMYY_HH_NN_SS"), rtl::now());
    nomes << hora;
    for (int i = 1; i <= 9; ++i)
        nomes << hora + QLatin1Char('_') + QString::number(i);
    // Created atomically and never through a link: two printers never write one file, and a
    // name someone planted is skipped like any name in use.
    for (const QString &nome : nomes) {
        const QByteArray caminho = QFile::encodeName(pasta + nome);
        // Mode 0600 keeps the file to its owner, and O_CLOEXEC keeps child processes from
        // inheriting the handle.
        const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Saved at once, because building the message below can change errno.
            const int erro = errno;
            // Only a name already in use is worth another try; other errors are reported at once.
            if (erro == EEXIST)
                continue;
            if (erro == EROFS || erro == EACCES || erro == EPERM)
                throw EEtiqueta(QStringLiteral("A pasta temporária das etiquetas \"") + QDir::toNativeSeparators(pasta) +
                                QStringLiteral("\" não permite gravação (somente leitura). A etiqueta não foi impressa."));
            throw EEtiqueta(QStringLiteral("Não foi possível criar o arquivo temporário da etiqueta \"") +
                            QDir::toNativeSeparators(pasta + nome) + QStringLiteral("\": ") +
                            QString::fromLocal8Bit(std::strerror(erro)));
        }
        // From here the QFile owns the descriptor. If it does not take it, descriptor and file are
        // released by hand, since the destructor does not run for an object whose constructor
        // throws.
        if (!m_arquivo.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(caminho.constData());
            throw EEtiqueta(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + pasta + nome +
                            QStringLiteral("\"!"));
        }
        m_nome = pasta + nome;
        return;
    }
    throw EEtiqueta(QStringLiteral("Não foi possível criar o arquivo temporário da etiqueta: os nomes \"") + base +
                    QStringLiteral("\" em ") + QDir::toNativeSeparators(pasta) + QStringLiteral(" estão todos em uso."));
}

TArquivoEtiqueta::~TArquivoEtiqueta()
{
    m_arquivo.close();
    // Removes the name only (a link put in its place is removed, never followed).
    ::unlink(QFile::encodeName(m_nome).constData());
}

// Meant for one call per object: writing starts at offset 0 and does not shorten the file. The
// flush is part of the test because QFile buffers, and a full disk may show only then.
bool TArquivoEtiqueta::grava(const QByteArray &bytes)
{
    return m_arquivo.seek(0) && m_arquivo.write(bytes) == bytes.size() && m_arquivo.flush();
}

bool TArquivoEtiqueta::le(QByteArray &bytes)
{
    bytes.clear();
    // After grava the handle stands at the end of the file, so reading has to go back to the
    // start.
    if (!m_arquivo.seek(0))
        return false;
    bytes = m_arquivo.readAll();
    // readAll returns what it got even when it fails, so only the error state tells a full read
    // from a partial one.
    return m_arquivo.error() == QFileDevice::NoError;
}

// A line is closed when the group changes. With `anterior` = "X1" and columns X1 = "A", X1_1 =
// "B", X2 = "C", the first two join as "AB", X2 closes that line and starts "C", and the result is
// "AB", "C".
QStringList LinhasRegistroEtiqueta(db::DataSet &etiqueta, QString &anterior)
{
    QStringList linhas;
    QString linha;
    for (int c = 0; c < etiqueta.fieldCount(); ++c) {
        const db::Field &f = etiqueta.field(c);
        const QString g = grupo(f.fieldName());
        if (g != anterior) {
            linhas << apara(linha);
            linha = f.asString();
        } else {
            linha += f.asString();
        }
        anterior = g;
    }
    // No later column closes the last group, so it is added here.
    linhas << apara(linha);
    return linhas;
}

QStringList LinhasEtiqueta(db::DataSet &etiqueta)
{
    QStringList linhas;
    for (etiqueta.first(); !etiqueta.eof(); etiqueta.next()) {
        if (etiqueta.fieldCount() == 0)
            continue;
        // Each label starts in the group of its first column.
        QString anterior = grupo(etiqueta.field(0).fieldName());
        linhas << LinhasRegistroEtiqueta(etiqueta, anterior);
    }
    return linhas;
}

// Groups are ignored and nothing is trimmed, so blanks inside values reach the printer: "AB " and
// "C" give "AB C".
QString TextoUnicodeEtiqueta(db::DataSet &etiqueta)
{
    QString texto;
    for (etiqueta.first(); !etiqueta.eof(); etiqueta.next())
        for (int c = 0; c < etiqueta.fieldCount(); ++c) {
            const db::Field &f = etiqueta.field(c);
            texto += f.fieldName().contains(QLatin1String("UNICODE")) ? HexParaTexto(rtl::toCp1252(f.asString()))
                                                                       : f.asString();
        }
    return texto;
}

QString MensagemEtiquetaSemLinhas(double chave, Query &dados)
{
    QString texto = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") + rtl::FloatToStr(chave) +
                    QStringLiteral(") ! Parametros: ");
    // Parameters the label could not fill were cleared by ImprimirLayoutFixo, so they show here
    // with nothing after the equals sign.
    for (const db::Param &p : dados.params())
        texto += p.name() + QStringLiteral(" = ") + textoValor(p.value()) + CR;
    return texto + QStringLiteral("Total parametros: ") + QString::number(dados.paramCount());
}

QString MensagemErroEtiqueta(Query &layout, const QString &mensagem)
{
    // This runs while another error is being reported, so the row is read only if there is one;
    // otherwise the original message goes out alone.
    if (!layout.active() || layout.isEmpty())
        return mensagem;
    return QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !") + CR +
           layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asString() + QStringLiteral(" - ") +
           layout.fieldByName(QStringLiteral("DESCRICAO")).asString() + QLatin1Char('!') + CR + CR + mensagem;
}

TEnvioArquivo EnviarArquivoEtiqueta(TArquivoEtiqueta *arquivo, const QString &porta)
{
    TEnvioArquivo r;
    if (!arquivo) {
        r.falha = TFalhaEnvioArquivo::ArquivoAusente;
        return r;
    }
    QByteArray bytes;
    // The failure is noted but the work goes on; because `falha` is then set, `enviado` stays
    // false even if the port accepts the text.
    if (!arquivo->le(bytes))
        r.falha = TFalhaEnvioArquivo::LerArquivo;
    // Line by line, joined without separators.
    QString texto = rtl::fromCp1252(bytes);
    // Undoes the line breaks ImprimirLayoutFixo wrote: "AB", CR LF, "CD", CR LF becomes "ABCD",
    // and one CR LF is added when sending.
    texto.remove(QLatin1Char('\n'));
    texto.remove(CR);
    // An empty file ends with `enviado` false and no failure of its own, which callers can tell
    // apart from a refused port.
    if (texto.isEmpty())
        return r;
    try {
        EnviarTextoLayoutFixo(texto + QStringLiteral("\r\n"), porta);
        r.enviado = r.falha == TFalhaEnvioArquivo::Nenhuma;
    } catch (const io::PrinterError &e) {
        r.causa = QString::fromUtf8(e.what());
        // A GENERIC job goes through the spooler, not a port, so its stage is not looked at. For
        // ports, every stage other than Write and Close is reported as a failed opening.
        if (porta.toUpper() == QLatin1String("GENERIC"))
            r.falha = TFalhaEnvioArquivo::Spooler;
        else if (e.stage() == io::PrinterError::Write)
            r.falha = TFalhaEnvioArquivo::Escrever;
        else if (e.stage() == io::PrinterError::Close)
            r.falha = TFalhaEnvioArquivo::Fechar;
        else
            r.falha = TFalhaEnvioArquivo::AbrirPorta;
    }
    return r;
}

// `completo` says the label was built, `gravacaoFalhou` that the file may hold only part of it,
// `resultado` what the caller gets. Step errors go to avisos.erro and end in false, but an
// exception from enviarArquivo leaves this function. An inactive layout or an empty query still
// reaches enviarArquivo, with a file nothing was written to, and `completo` keeps the result
// false.
bool ImprimirLayoutFixo(const TEtiqueta &etq, Query &layout, double chave, const QString &databaseName,
                        bool &Impressaodll, const TAvisosLayoutFixo &avisos)
{
    Impressaodll = false;
    std::unique_ptr<TArquivoEtiqueta> arquivo;
    bool completo = false;
    bool gravacaoFalhou = false;
    bool resultado = false;
    {
        // The three queries live only in this block, so they are gone before the layout is stamped
        // and the file is sent.
        Query dados(databaseName);
        Query campos(databaseName);
        Query etiqueta(databaseName);
        try {
            arquivo = std::make_unique<TArquivoEtiqueta>(etq.numeroCaixa);
            // A null ATIVO counts as active; only an explicit 0 stops the print.
            if (layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0 &&
                !layout.fieldByName(QStringLiteral("ATIVO")).isNull()) {
                avisos.inativo(QStringLiteral("O Layout Informado(") + rtl::FloatToStr(chave) +
                               QStringLiteral(") encontra-se inativo! Por favor, verifique!"));
            } else {
                // A fixed query carried by the label replaces the layout's own; the field rows
                // still come from the layout.
                const QString fixa = apara(etq.sqlFixaImpressao);
                const QString sqlDados = fixa.isEmpty() ? layout.fieldByName(QStringLiteral("SQL")).asString() : fixa;
                dados.setSql(sqlDados);
                QStringList nomes;
                for (const db::Param &p : dados.params())
                    nomes << p.name();
                for (db::Param &p : dados.params())
                    p.clear(); // a parameter the label does not know stays without value
                for (const TValorParametroEtiqueta &v : ValoresParametrosEtiqueta(etq, nomes, true, databaseName))
                    dados.paramByName(v.nome).setValue(ValorParametroEtiqueta(v.tipo, v.valor));
                dados.open();

                // The order by line and then by field keeps the columns of one line side by side,
                // which LinhasRegistroEtiqueta needs to join them.
                campos.setSql(QStringList{
                    QStringLiteral("SELECT /*PRG #8214*/ r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO,"),
                    QStringLiteral("       l.ORDEM, l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
                    QStringLiteral("  FROM DRAVO_VEN.LAYOUT_EXP_CAMPO l"),
                    QStringLiteral("  JOIN DRAVO_VEN.LAYOUT_EXP_REGISTRO r ON r.ID_LAYOUT_EXP_REGISTRO = l.ID_LAYOUT_EXP_REGISTRO"),
                    QStringLiteral(" WHERE r.id_layout_exp = :id_layout_exp"),
                    QStringLiteral(" ORDER BY r.ordem, l.ordem")});
                campos.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(chave);
                campos.open();
                QStringList itens;
                for (campos.first(); !campos.eof(); campos.next()) {
                    TCampoLayoutEtiqueta c;
                    c.ordemRegistro = campos.fieldByName(QStringLiteral("ORDEM_REGISTRO")).asString();
                    c.fixo = campos.fieldByName(QStringLiteral("FIXO")).asInteger() == 1;
                    c.tipo = campos.fieldByName(QStringLiteral("TIPO")).asString();
                    c.formato = campos.fieldByName(QStringLiteral("FORMATO")).asString();
                    c.tamanho = campos.fieldByName(QStringLiteral("TAMANHO")).asString();
                    c.conteudo = campos.fieldByName(QStringLiteral("CONTEUDO")).asString();
                    c.eliminaEspaco = campos.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asInteger() == 1;
                    // Only "V" and "U" fields name a data column; the content of a constant is
                    // printed text and must not be looked up as one.
                    const bool valor = c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U");
                    itens << MontaColunaLayout(c, valor ? tipoColuna(dados, c.conteudo) : FieldType::Unknown, Impressaodll);
                }
                etiqueta.setSql(MontaSqlEtiqueta(itens, sqlDados));
                // The data query sits inside the label query, so both must run with the same
                // values.
                for (db::Param &p : etiqueta.params())
                    if (db::Param *origem = dados.findParam(p.name()))
                        p.setValue(origem->value());
                etiqueta.open();

                if (etiqueta.isEmpty()) {
                    avisos.semLinhas(MensagemEtiquetaSemLinhas(chave, dados));
                } else if (Impressaodll) {
                    // Set before sending; if the port refuses, the exception handler below takes
                    // it back.
                    completo = true;
                    resultado = EnviarEtiquetaPorta(TextoUnicodeEtiqueta(etiqueta), etq.portaImpressora);
                } else {
                    QByteArray bytes;
                    for (const QString &linha : LinhasEtiqueta(etiqueta))
                        bytes += rtl::toCp1252(linha) + "\r\n";
                    if (!arquivo->grava(bytes)) {
                        // Set before the throw, because the handler cannot tell a cut file from
                        // other errors, and this flag alone keeps the file from being sent.
                        gravacaoFalhou = true;
                        throw EEtiqueta(QStringLiteral("Problemas ao gravar o arquivo de impressão \"") + arquivo->nome() +
                                        QStringLiteral("\"!"));
                    }
                    completo = true;
                }
            }
        } catch (const std::exception &e) {
            completo = false;
            resultado = false;
            avisos.erro(MensagemErroEtiqueta(layout, QString::fromUtf8(e.what())));
        }
    }

    // Runs on return and also when enviarArquivo throws, so the file is removed either way.
    // Impressaodll is cleared only after the test below has used it.
    struct Limpeza {
        std::unique_ptr<TArquivoEtiqueta> &arquivo;
        bool &unicode;
        ~Limpeza()
        {
            arquivo.reset(); // closed and removed
            unicode = false;
        }
    } limpeza{arquivo, Impressaodll};

    if (chave != 0)
        CarimbaUsoLayout(databaseName, chave);
    // A label file cut short (a full disk) would print a truncated label: it is not sent.
    if (!Impressaodll && arquivo && !gravacaoFalhou) {
        const bool enviado = avisos.enviarArquivo(*arquivo);
        resultado = completo && enviado;
    }
    return resultado;
}

void ImprimirLayoutZPL(const TEtiqueta &etq, double chave, const QString &databaseName)
{
    Query layout(databaseName);
    layout.setSql(QStringLiteral("SELECT L.SQL FROM DRAVO_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(chave);
    layout.open();
    Query consulta(databaseName); // only to learn the query's bind parameters
    // For an unknown key the text is empty and gives no names; ImprimirEtiquetaZPL then reports
    // the missing layout.
    consulta.setSql(layout.isEmpty() ? QString() : layout.field(0).asString());
    QStringList nomes;
    for (const db::Param &p : consulta.params())
        nomes << p.name();
    TParametrosEtiquetaList lista;
    for (const TValorParametroEtiqueta &v : ValoresParametrosEtiqueta(etq, nomes, false, databaseName))
        lista.Add(new TParametrosEtiqueta{v.nome, v.valor, v.tipo});
    // The empty resolution makes ImprimirEtiquetaZPL take the one set for this station.
    ImprimirEtiquetaZPL(lista, etq.portaImpressora, etq.sqlFixaImpressao, chave, QString(), databaseName);
}
