/*
 * Prints the labels of a badge on the configured printers and records in the database that they
 * came out. imprimirEtiquetas reads the layout and hands each Config entry to one of two paths:
 * ZPL layouts go to the ZPL unit, while fixed layouts are turned into a SELECT that formats the
 * fields, read as text lines and sent in one write. Building that SELECT relies on FTempSQL and
 * FCampo, shared between the methods. The count of labels sent and the list of finished ports
 * survive a failure, so marks and debts can follow what really happened.
 */
#include "U_ImprimeEtqClass7.h"
#include "U_DRAVO7.h"
#include "U_EtiquetaZPLD7.h"
#include "U_EtiquetasDevidas.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"

#include "labels/U_EtiquetaLayoutFixo.h"
#include "labels/U_EtiquetaZPL.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/Numbers.h"

#include <QLabel>
#include <QProgressBar>

namespace classificacao {

namespace {

const QString kSelectItem = QStringLiteral("SELECT ");

QString textoNumero(double v) { return rtl::FloatToStr(v); }

} // namespace

// Reads the current row, so the caller must have positioned the data set. The record order becomes
// the number in the column alias, which ties the fields of one record together.
TCampoEtiqueta7 LeCampoEtiqueta7(db::DataSet &campos)
{
    TCampoEtiqueta7 c;
    c.tipo = campos.fieldByName(QStringLiteral("TIPO")).asString();
    c.formato = campos.fieldByName(QStringLiteral("FORMATO")).asString();
    c.tamanho = campos.fieldByName(QStringLiteral("TAMANHO")).asString();
    c.conteudo = campos.fieldByName(QStringLiteral("CONTEUDO")).asString();
    c.ordemRegistro = campos.fieldByName(QStringLiteral("ORDEM_REGISTRO")).asString();
    return c;
}

// Appends one item to the SELECT being built. A text column NOME of size 10 in record 2, coming
// after other items, adds: , RPAD("NOME", 10) AS X2.
void MontaColunaEtiqueta7(QString &sql, const TCampoEtiqueta7 &c, int tipoColuna, double contador)
{
    // An empty text means the first item, which opens the SELECT. The text must therefore be
    // emptied between two labels' queries.
    const bool primeiro = sql.isEmpty();
    const QString inicio = primeiro ? kSelectItem : QStringLiteral(", ");
    // Quoted names are case-sensitive in Oracle, so the content must match the query's column name
    // exactly.
    const QString C = QLatin1Char('"') + c.conteudo + QLatin1Char('"');
    const QString F = LiteralSqlEtiqueta(c.formato);
    const QString T = c.tamanho;
    const QString R = c.ordemRegistro;
    // Constant text is padded with blanks to the field's size; RPAD also cuts a longer text to
    // that size.
    if (c.tipo != QLatin1String("V")) {
        sql += (primeiro ? QString() : QStringLiteral("\r")) + inicio + QStringLiteral("RPAD(") +
               LiteralSqlEtiqueta(c.conteudo) + QStringLiteral(", ") + T + QStringLiteral(") AS X") + R;
        return;
    }
    switch (db::FieldType(tipoColuna)) {
    case db::FieldType::Integer:
    // The fixed setting makes the comma the decimal mark and the dot the group mark, whatever the
    // session uses. TRIM removes the blank that TO_CHAR leaves for the sign, so the padding starts
    // from the digits.
    case db::FieldType::Float:
        sql += inicio + QStringLiteral("RPAD(TRIM(TO_CHAR(") + C + QStringLiteral(", ") + F +
               QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')), ") + T + QStringLiteral(") AS X") + R;
        return;
    case db::FieldType::DateTime:
        // A further date column takes the running count as its alias: a line group of its own.
        sql += inicio + QStringLiteral("RPAD(TO_CHAR(") + C + QStringLiteral(" , ") + F + QStringLiteral("), ") + T +
               QStringLiteral(") AS X") + (primeiro ? R : textoNumero(contador));
        return;
    case db::FieldType::String:
        sql += inicio + QStringLiteral("RPAD(") + C + QStringLiteral(", ") + T + QStringLiteral(") AS X") + R;
        return;
    // A column of another type adds nothing: the field is left out of the label without an error.
    default:
        return;
    }
}

QString SqlEtiqueta7(const QString &itens, const QString &sqlDados)
{
    // A layout that produced no items still gives a valid statement, with one null column for each
    // row of data.
    if (itens.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + sqlDados + QLatin1Char(')');
    return itens + QStringLiteral("   FROM (") + sqlDados + QLatin1Char(')');
}

QStringList LinhasEtiqueta7(db::Query &etiqueta, const std::function<void()> &porLinha)
{
    QStringList linhas;
    // Checked before field(0) is read, which needs at least one column.
    if (etiqueta.fieldCount() == 0)
        return linhas;
    // Carried over from one row to the next: a label whose first group differs from the last
    // group of the label before starts with an empty line.
    QString anterior = etiqueta.field(0).fieldName();
    // Starts from the first row at each call, which lets the callers print several copies from one
    // open query.
    for (etiqueta.first(); !etiqueta.eof(); etiqueta.next()) {
        linhas << LinhasRegistroEtiqueta(etiqueta, anterior);
        if (porLinha)
            porLinha();
    }
    return linhas;
}

TImprimeEtqClass::TImprimeEtqClass()
    : q_SQL(std::make_unique<db::Query>(NomeDBXConnection)), q_campos(std::make_unique<db::Query>(NomeDBXConnection))
{
    // The text is set once and only the layout number changes per print. The ordering decides the
    // sequence of the SELECT items, and with it the order of the printed fields.
    q_campos->setSql(QStringLiteral(
        "SELECT R.ORDEM ORDEM_REGISTRO, L.ID_LAYOUT_EXP_CAMPO, L.ID_LAYOUT_EXP_REGISTRO, L.ORDEM, L.TIPO, L.FORMATO, "
        "L.TAMANHO, L.CONTEUDO, L.NOME FROM DRAVO_VEN.LAYOUT_EXP_CAMPO L, DRAVO_VEN.LAYOUT_EXP_REGISTRO R WHERE "
        "L.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO AND R.ID_LAYOUT_EXP = :ID_LAYOUT_EXP ORDER BY R.ORDEM, "
        "L.ORDEM"));
    Config.resize(2);
}

TImprimeEtqClass::~TImprimeEtqClass() = default;

// Needed after each setSql on the label query and before it is opened. CRACHA, DATA_ABATE and
// EMPRESA are bound unconditionally, while BANDA is bound only if the layout uses it.
void TImprimeEtqClass::Vincula(db::Query &q, const QString &cracha, const QString &banda)
{
    q.paramByName(QStringLiteral("CRACHA")).setAsString(cracha.trimmed());
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(BuscaEmpresa().toDouble());
    if (db::Param *p = q.findParam(QStringLiteral("BANDA")))
        p->setAsString(banda);
}

// Needs q_SQL open on the layout's own columns, for their types, and q_campos on the field to add.
void TImprimeEtqClass::MontaColunaEtiqueta()
{
    const TCampoEtiqueta7 c = LeCampoEtiqueta7(*q_campos);
    const int tipo = c.tipo == QLatin1String("V") ? int(TipoColunaEtiqueta(*q_SQL, c.conteudo))
                                                  : int(db::FieldType::Unknown);
    MontaColunaEtiqueta7(FTempSQL, c, tipo, FCampo);
}

void TImprimeEtqClass::imprimirEtiquetas(QProgressBar *pGauge, QLabel *pLblEtiquetas, const QString &pBanda,
                                         const QString &pPorta, bool pSegundaVia, bool pUltima,
                                         const QString &pCodigoBarras)
{
    // Reset for each call, so labels from an earlier print cannot cause a mark for this one.
    m_enviadas = 0;
    const int copias = pUltima ? 1 : QtdeEtiqueta;
    QString sqlLayout;
    TTipoLayoutEtiqueta tipo = TTipoLayoutEtiqueta::LayoutFixo;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral("select sql ,novo_layout from dravo_ven.layout_exp l where l.id_layout_exp = "
                                ":id_layout_exp and l.ativo = 1"));
        q.paramByName(QStringLiteral("id_layout_exp")).setAsInteger(IDLayout);
        q.open();
        if (!q.isEmpty())
            sqlLayout = q.field(0).asString();
        // The layout kind is read from the same row as the SQL, while the query is still open.
        tipo = TipoLayoutEtiqueta(q);
    }
    const QString banda = pBanda.trimmed().isEmpty() ? QStringLiteral("AB") : pBanda;

    // The marks say what came out: labels a printer took before another one failed are marked
    // too, and the failure still reaches the caller. Labels that went out are never a failed
    // print: a mark the database refuses now is owed and written later.
    auto marca = [&] {
        if (!ExecRegistraImpressao || m_enviadas == 0)
            return;
        const double empresa = BuscaEmpresa().toDouble();
        try {
            MarcaImpressaoEtiqueta(pCodigoBarras, pSegundaVia, empresa, DataAbate);
        } catch (const std::exception &e) {
            qCWarning(lcClassificacao) << "marca de impressão devida:" << pCodigoBarras << e.what();
            EtiquetaDevida devida;
            devida.cracha = pCodigoBarras;
            devida.banda = banda;
            devida.dataAbate = DataAbate;
            devida.empresa = empresa;
            devida.soMarca = true;
            devida.segundaVia = pSegundaVia;
            DeveEtiqueta(devida);
        }
    };
    // The list then holds the ports finished by this print, which the caller reads after a failure
    // to decide which printers still owe labels.
    m_portasImpressas.clear();
    try {
        imprimeEntradas(pGauge, pLblEtiquetas, pPorta, copias, sqlLayout, tipo, banda, pCodigoBarras);
    } catch (...) {
        marca();
        throw;
    }
    marca(); // nothing sent, nothing marked
}

void TImprimeEtqClass::imprimeEntradas(QProgressBar *pGauge, QLabel *pLblEtiquetas, const QString &pPorta, int copias,
                                       const QString &sqlLayout, TTipoLayoutEtiqueta tipo, const QString &banda,
                                       const QString &pCodigoBarras)
{
    for (const TLayoutEtq &entrada : std::as_const(Config)) {
        // Without a requested port, each entry that has one is used; otherwise the name must match
        // exactly. An entry that is skipped is not an error.
        if (pPorta.isEmpty() ? entrada.Porta.isEmpty() : pPorta != entrada.Porta)
            continue;
        // Without pieces the filter below would read IN (), which is not valid SQL.
        if (entrada.Pecas.isEmpty())
            continue;
        // The layout's query becomes a subquery and has to return a column ORIGEM. Pecas is
        // inserted as it stands, so it must already be a valid SQL list.
        const QString envolvida = QStringLiteral("SELECT T.*                                          FROM (") +
                                  sqlLayout + QStringLiteral(" ) T           ") + QStringLiteral(" WHERE ORIGEM IN (") +
                                  entrada.Pecas + QStringLiteral(")      ");
        q_SQL->close();
        q_SQL->setSql(envolvida);
        Vincula(*q_SQL, pCodigoBarras, banda);

        if (tipo == TTipoLayoutEtiqueta::ZPL) {
            int enviadas = 0;
            struct Soma {
                int &total;
                int &parcial;
                ~Soma() { total += parcial; } // also the labels sent before a failure
            } soma{m_enviadas, enviadas};
            // q_SQL is not opened here; it passes on the bound parameters, while the wrapped text
            // goes along as the fixed SQL. That call also stamps the layout's use, so this path
            // does not.
            ImprimirEtiquetaZPLQuery(pGauge, *q_SQL, entrada.Porta, IDLayout, envolvida, &enviadas);
            // Added only when the call returns. A port that fails halfway stays off the list,
            // although the labels it took are still counted.
            m_portasImpressas << entrada.Porta;
            continue;
        }

        // Empties the item text when this entry ends, even by an exception, so that the next entry
        // begins a new SELECT.
        struct Fim {
            TImprimeEtqClass &p;
            ~Fim() { p.FTempSQL.clear(); }
        } fim{*this};
        // The unformatted query is opened first because MontaColunaEtiqueta reads the column types
        // from it.
        q_SQL->open();
        q_campos->close();
        q_campos->paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsInteger(IDLayout);
        q_campos->open();
        for (q_campos->first(); !q_campos->eof(); q_campos->next()) {
            try {
                MontaColunaEtiqueta();
            } catch (const std::exception &e) {
                throw EEtiqueta(QStringLiteral("Atenção erro ao formatar etiqueta ") + QString::fromUtf8(e.what()));
            }
            // Not reset between entries or prints, so the aliases taken from it keep rising.
            FCampo += 1;
        }
        q_SQL->close();
        // The formatted SELECT replaces the text in the same query object, so the parameters are
        // bound a second time.
        q_SQL->setSql(SqlEtiqueta7(FTempSQL, envolvida));
        Vincula(*q_SQL, pCodigoBarras, banda);
        q_SQL->open();

        if (pGauge) {
            pGauge->setValue(0);
            pGauge->setMaximum(std::max(1, copias));
            pGauge->show();
        }
        if (pLblEtiquetas)
            pLblEtiquetas->show();
        QString saida;
        int linhasEntrada = 0;
        for (int copia = 0; copia < copias; ++copia) {
            const QStringList linhas = LinhasEtiqueta7(*q_SQL, [&] {
                ++linhasEntrada;
                if (pGauge) {
                    // The maximum counts copies but the steps count rows, so it is raised as
                    // needed; QProgressBar would ignore a value above it.
                    if (pGauge->value() + 1 > pGauge->maximum())
                        pGauge->setMaximum(pGauge->value() + 1);
                    pGauge->setValue(pGauge->value() + 1);
                }
            });
            for (const QString &l : linhas)
                saida += l + QStringLiteral("\r\n");
        }
        // The whole printout in one write: a port that is a file is rewritten once.
        try {
            EnviarTextoLayoutFixo(saida, entrada.Porta);
        } catch (const io::PrinterError &e) {
            qCWarning(lcClassificacao).noquote() << "porta" << entrada.Porta << e.what();
            // Port errors are logged and turned into a label error with a message for the
            // operator. Entries after this one are not tried.
            throw EEtiqueta(MensagemConexaoPorta(entrada.Porta, QString::fromUtf8(e.what())));
        }
        // Rows are counted once per copy: 2 copies of 3 rows add 6. If the write fails, this entry
        // adds nothing.
        m_enviadas += linhasEntrada; // counted once the port took them
        m_portasImpressas << entrada.Porta;
        if (pGauge)
            pGauge->hide();
        if (pLblEtiquetas)
            pLblEtiquetas->hide();
        if (ExecLayoutImpressaoDataUtilizacao)
            SetarDataUtilizacaoLayout(IDLayout);
    }
}

void MarcaImpressaoEtiqueta(const QString &cracha, bool segundaVia, double empresa, const QDate &dataAbate)
{
    db::Query q(NomeDBXConnection);
    // A first print sets IMPRIMIU and copies the final origin of both halves into the print
    // columns, keeping what was valid at that moment.
    if (!segundaVia) {
        q.setSql(QStringLiteral(R"SQL(UPDATE DRAVO_PEC.REGISTRO_ABATE
   SET IMPRIMIU = 1,
       PROCEDENCIA_IMPRESSAO = PROCEDENCIA_FINAL,
       PROCEDENCIA_IMPRESSAO_B = PROCEDENCIA_FINAL_B
 WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)
   AND DATA_ABATE = :DATA_ABATE
   AND CODIGO_EMPRESA = :CODIGO_EMPRESA)SQL"));
    } else {
        // The block first updates a carcass already marked as printed, with null counting as not
        // printed. If no row matched, SQL%NOTFOUND leads to the second update, which sets the
        // first-print and second-copy marks together. The test must directly follow the first
        // update, because it reports on the latest statement.
        q.setSql(QStringLiteral(R"SQL(BEGIN
  UPDATE DRAVO_PEC.REGISTRO_ABATE
     SET SEGUNDA_VIA = 1,
         USUARIO_SEGUNDA_VIA = TRIM(USER),
         PROCEDENCIA_IMP_SEGUNDA_VIA = PROCEDENCIA_FINAL,
         PROCEDENCIA_IMP_SEGUNDA_VIA_B = PROCEDENCIA_FINAL_B,
         DATA_IMP_SEGUNDA_VIA = SYSDATE
   WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)
     AND DATA_ABATE = :DATA_ABATE
     AND CODIGO_EMPRESA = :CODIGO_EMPRESA
     AND NVL(IMPRIMIU,0) = 1;
  IF SQL%NOTFOUND THEN
    UPDATE DRAVO_PEC.REGISTRO_ABATE
       SET IMPRIMIU = 1,
           PROCEDENCIA_IMPRESSAO = PROCEDENCIA_FINAL,
           PROCEDENCIA_IMPRESSAO_B = PROCEDENCIA_FINAL_B,
           SEGUNDA_VIA = 1,
           USUARIO_SEGUNDA_VIA = TRIM(USER),
           PROCEDENCIA_IMP_SEGUNDA_VIA = PROCEDENCIA_FINAL,
           PROCEDENCIA_IMP_SEGUNDA_VIA_B = PROCEDENCIA_FINAL_B,
           DATA_IMP_SEGUNDA_VIA = SYSDATE
     WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)
       AND DATA_ABATE = :DATA_ABATE
       AND CODIGO_EMPRESA = :CODIGO_EMPRESA;
  END IF;
END;)SQL"));
    }
    // The badge is passed whole, and the statement compares its first four characters, so one mark
    // covers the carcass and not a single half.
    q.paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    // A refusal by the database leaves as an exception. imprimirEtiquetas turns it into a debt,
    // and PagaMarcasDevidas keeps the mark for another attempt.
    q.execSQL();
}

} // namespace classificacao
