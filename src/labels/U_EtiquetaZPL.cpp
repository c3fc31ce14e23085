/*
 * Prints ZPL labels by filling a layout's template with each row of its query, and holds the
 * sending functions the fixed-width layouts use too. ImprimirEtiquetaZPL reads query and template,
 * checks and sets the bind parameters and opens the query, all before the first label goes out, so
 * a setup problem throws with nothing printed. Then it fills, sends and stamps row by row.
 */
#include "U_EtiquetaZPL.h"

#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/Numbers.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcEtiquetas, "dravo.etiquetas")

void CarimbaUsoLayout(const QString &databaseName, double idLayout)
{
    // A failed stamp is only logged: if it were thrown, it would stop the remaining rows of a ZPL
    // print or keep a finished fixed-width file from being sent.
    try {
        MarcaUsoLayoutExportacao(databaseName, idLayout);
    } catch (const std::exception &e) {
        qCWarning(lcEtiquetas).noquote() << "data de uso do layout" << idLayout << "não registrada:" << e.what();
    }
}

using db::Query;

namespace {

QString textoId(double idLayout) { return rtl::FloatToStr(idLayout); }

// The name of a bind parameter as the query text writes it (letter case included).
QString nomeComoEscrito(const QString &sql, const QString &nome)
{
    // The closing word boundary keeps :ID from matching inside :ID_LAYOUT, since the underscore
    // counts as a word character. The capture leaves out the colon.
    const QRegularExpression re(QStringLiteral(":(") + QRegularExpression::escape(nome) + QStringLiteral(")\\b"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : nome;
}

QString resolucaoDaEstacao(const QString &databaseName)
{
    Query q(databaseName);
    q.setSql(QStringList{QStringLiteral("SELECT B.RESOLUCAO_IMPRESSORA_ZEBRA"),
                         QStringLiteral("  FROM DRAVO_PCP.PARAMETRO_BALANCA B"),
                         QStringLiteral(" WHERE B.CODIGO_EMPRESA = :codigo_empresa"),
                         QStringLiteral("   AND B.ESTACAO = :estacao")});
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(EmpresaAtual(databaseName).toLongLong());
    q.paramByName(QStringLiteral("estacao")).setAsString(NomeTerminal());
    q.open();
    // A station without a row prints with resolution 1; an empty value is passed on and becomes 1
    // in LeLayoutZPL.
    if (q.isEmpty())
        return QStringLiteral("1");
    return q.field(0).asString();
}

} // namespace

QString MensagemConexaoPorta(const QString &porta, const QString &causa)
{
    const QString texto = QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !");
    return causa.isEmpty() ? texto : texto + QStringLiteral(" (") + causa + QLatin1Char(')');
}

void EnviarEtiquetaSpoolerRaw(const QString &nomeImpressora, const QByteArray &dados)
{
    const QString impressora = io::printerContaining(nomeImpressora);
    // With no match the CUPS scheduler is asked for a problem first, so the message can tell a
    // spooler fault from a printer name that does not exist.
    if (impressora.isEmpty()) {
        const QString causa = io::cupsSchedulerProblem();
        throw io::PrinterError(causa.isEmpty() ? QStringLiteral("nenhuma impressora com \"%1\" no nome").arg(nomeImpressora)
                                               : causa);
    }
    io::sendRawJob(impressora, dados, QStringLiteral("Spooler Document Name"));
}

// The spooler gets UTF-8 and a port Windows-1252. The caller supplies the line end, and
// PrinterError passes through because EnviarArquivoEtiqueta reads its stage.
void EnviarTextoLayoutFixo(const QString &texto, const QString &porta)
{
    if (porta.toUpper() == QLatin1String("GENERIC"))
        EnviarEtiquetaSpoolerRaw(porta, texto.toUtf8());
    else
        io::sendToPort(porta, rtl::toCp1252(texto));
}

bool EnviarTextoEtiqueta(const QString &texto, const QString &porta, TGenericEtiqueta generic)
{
    // Trimmed only for this test: blank text sends nothing and returns false, while other text
    // goes out with its blanks.
    if (texto.trimmed().isEmpty())
        return false;
    try {
        // The spooler document carries the text alone; a port gets it as one line.
        if (generic == TGenericEtiqueta::Spooler && porta.toUpper() == QLatin1String("GENERIC"))
            EnviarEtiquetaSpoolerRaw(QStringLiteral("Generic"), texto.toUtf8());
        else
            io::sendToPort(porta, texto.toUtf8() + "\r\n");
    } catch (const std::exception &e) {
        // Whatever failed, callers see an EEtiqueta naming the port, with the cause in
        // parentheses.
        throw EEtiqueta(MensagemConexaoPorta(porta, QString::fromUtf8(e.what())));
    }
    return true;
}

bool EnviarEtiquetaPorta(const QString &texto, const QString &porta)
{
    return EnviarTextoEtiqueta(texto, porta, TGenericEtiqueta::Spooler);
}

// The resolution doubles as a column index: column 0 is the SQL and columns 1 to 3 are the
// templates, so "2" reads LAYOUT_ETIQUETA_300dpi and names "300" in the message. The select order
// and the dpi table must change together.
TLayoutZPL LeLayoutZPL(double idLayout, const QString &resolucao, const QString &databaseName)
{
    const QString id = textoId(idLayout);
    QString res = resolucao.trimmed();
    if (res.isEmpty())
        res = QStringLiteral("1");
    // An unknown setting would print blank labels and report success: refuse it.
    if (res != QLatin1String("1") && res != QLatin1String("2") && res != QLatin1String("3"))
        throw EEtiqueta(QStringLiteral("Resolução da impressora (") + res +
                        QStringLiteral(") inválida para o Layout Etiqueta (") + id +
                        QStringLiteral("). Informe 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi) nos parâmetros da estação de trabalho."));

    Query layout(databaseName);
    // The NOVO_LAYOUT filter makes the key of a fixed-width layout end as "não localizado" instead
    // of printing from an empty template.
    layout.setSql(QStringList{QStringLiteral("SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi"),
                              QStringLiteral("  FROM DRAVO_VEN.LAYOUT_EXP L"),
                              QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP"),
                              QStringLiteral("   AND L.NOVO_LAYOUT = 1")});
    layout.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    layout.open();
    if (layout.isEmpty())
        throw EEtiqueta(QStringLiteral("Layout Etiqueta (") + id + QStringLiteral(") não localizado. Por favor verifique."));
    // Required even when the caller brings a fixed query, because this check runs before that
    // choice is made.
    if (layout.field(0).asString().trimmed().isEmpty())
        throw EEtiqueta(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + id +
                        QStringLiteral(") está vazio. Por favor verifique."));
    const int coluna = res.toInt(); // 1, 2 or 3
    TLayoutZPL r{layout.field(0).asString(), layout.field(coluna).asString()};
    static const char *const dpi[] = {"", "203", "300", "600"};
    if (r.modelo.trimmed().isEmpty())
        throw EEtiqueta(QStringLiteral("O campo Código ZPL ") + QLatin1String(dpi[coluna]) +
                        QStringLiteral(" dpi do Layout Etiqueta (") + id + QStringLiteral(") está vazio. Por favor verifique."));
    return r;
}

// Must run before the values are set: ImprimirEtiquetaZPL uses the item found for each name
// without testing it. Names are looked up in upper case, and the first one not in the list throws.
void VerificaParametrosZPL(const TParametrosEtiquetaList &lista, Query &dados, double idLayout)
{
    for (const db::Param &p : dados.params())
        if (!lista.GetParam(p.name().toUpper()))
            throw EEtiqueta(QStringLiteral("Parâmetro (") + nomeComoEscrito(dados.sqlText(), p.name()) +
                            QStringLiteral(") informado no SQL do Layout de Etiqueta (") + textoId(idLayout) +
                            QStringLiteral(") não previsto na Rotina de Impressão"));
}

// Each character is replaced by one blank, so the length stays the same: "A^B~1" becomes "A B 1".
QString ValorModeloZPL(QString valor)
{
    // A value is data: a "^" or "~" in it would start a printer command (a forged label, a
    // cancelled queue), and could not print as itself anyway.
    valor.replace(QLatin1Char('^'), QLatin1Char(' '));
    valor.replace(QLatin1Char('~'), QLatin1Char(' '));
    return valor;
}

// Works on a copy, so each row starts from the untouched template. With PESO = "12,5",
// ^FD<<PESO>>^FS becomes ^FD12,5^FS; a mark without a matching column stays as it is.
QString PreencheModeloZPL(const QString &modelo, db::DataSet &dados)
{
    QString texto = modelo;
    for (int c = 0; c < dados.fieldCount(); ++c) {
        const db::Field &f = dados.field(c);
        const QString simples = QStringLiteral("<<") + f.fieldName() + QStringLiteral(">>");
        if (texto.contains(simples))
            texto.replace(simples, ValorModeloZPL(f.asString()), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + f.fieldName() + QStringLiteral(">>");
        // The command characters are replaced after decoding, because the encoded text would not
        // show them.
        if (texto.contains(unicode))
            texto.replace(unicode, ValorModeloZPL(HexParaTexto(rtl::toCp1252(f.asString()))), Qt::CaseInsensitive);
    }
    return texto;
}

bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList &lista, const QString &porta, const QString &sqlFixa,
                         double idLayout, const QString &resolucao, const QString &databaseName)
{
    const TLayoutZPL layout =
        LeLayoutZPL(idLayout, resolucao.isEmpty() ? resolucaoDaEstacao(databaseName) : resolucao, databaseName);

    // Only the query is replaced by a fixed one; the template still comes from the layout.
    const QString sql = sqlFixa.isEmpty() ? layout.sql : sqlFixa;
    Query dados(databaseName);
    dados.setSql(sql);
    VerificaParametrosZPL(lista, dados, idLayout);
    for (db::Param &p : dados.params()) {
        const PParametrosEtiqueta item = lista.GetParam(p.name().toUpper());
        try {
            p.setValue(ValorParametroEtiqueta(item->tipoDados, item->valor));
        } catch (const std::exception &) {
            // The conversion error is replaced by one that names the parameter, its value and its
            // type, so the wrong input can be found.
            throw EEtiqueta(QStringLiteral("Atenção Problemas no parâmetro ") + nomeComoEscrito(sql, p.name()) +
                            QStringLiteral(" com valor ") + item->valor.toString() +
                            QStringLiteral(" e tipo de dados ") + QString::number(int(item->tipoDados)));
        }
    }

    dados.open();
    // One label per row. If the third of five rows fails, two labels are already printed and
    // stamped, and the exception ends the run. A query without rows sends nothing and still
    // returns true, since failures are told only by exceptions.
    for (dados.first(); !dados.eof(); dados.next()) {
        EnviarEtiquetaPorta(PreencheModeloZPL(layout.modelo, dados), porta);
        CarimbaUsoLayout(databaseName, idLayout);
    }
    return true;
}
