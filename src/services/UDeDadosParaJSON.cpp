/*
 * Turns dataset rows into the JSON text sent to the service. LinhaParaJSON walks a mapping list
 * over the current row, valorDoCampo converts each field or supplies a default, and the object
 * keeps the order of the list. DataSetParaJSON writes one row and DataSetParaJSONArray all of
 * them, both through EscreverJSON, whose own escaping takes the place of the library's for texts.
 * Only the array form moves the cursor, so the single-row form depends on where the caller left
 * it.
 */
#include "UDeDadosParaJSON.h"

#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

using nlohmann::ordered_json;

namespace {

using T = TJSONTipoCampo;

// The order of the entries is kept and becomes the order of the members on the wire. The literals
// are read as UTF-8.
TListaMapeamento montar(std::initializer_list<std::tuple<const char *, const char *, TJSONTipoCampo>> itens)
{
    TListaMapeamento l;
    for (const auto &[coluna, membro, tipo] : itens)
        l.push_back(TDeDadosParaJSON(QString::fromUtf8(coluna), QString::fromUtf8(membro), tipo));
    return l;
}

// The JSON library keeps its texts as UTF-8; escrever converts them back with fromStdString before
// escaping.
std::string utf8(const QString &s)
{
    return s.toStdString();
}

void escreverTexto(const QString &s, QString &out)
{
    out += QLatin1Char('"');
    // Starts as the null character, so a slash at the very beginning of a text is not escaped.
    QChar anterior;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@' || u == '!' ||
            u == '$' || u == '\'' || u == '(' || u == ')' || u == '*' || u == '-' || u == '.' || u == '_') {
            out += c;
        } else if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '/') {
            // Only the pair "</" is changed, to "<\/"; the test needs the previous character as it
            // was in the input, not as it was written.
            if (anterior == QLatin1Char('<'))
                out += QLatin1Char('\\');
            out += c;
        } else if (u == '\b') {
            out += QLatin1String("\\b");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\f') {
            out += QLatin1String("\\f");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else {
            out += QLatin1String("\\u") + QString::number(uint(u), 16).rightJustified(4, QLatin1Char('0')).toUpper();
        }
        anterior = c;
    }
    out += QLatin1Char('"');
}

// Calls itself for nested values and appends to one shared buffer. Member names pass through the
// same escaping as texts, and no blanks are put between tokens.
void escrever(const ordered_json &v, QString &out)
{
    switch (v.type()) {
    case ordered_json::value_t::object: {
        out += QLatin1Char('{');
        bool primeiro = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!primeiro)
                out += QLatin1Char(',');
            primeiro = false;
            escreverTexto(QString::fromStdString(it.key()), out);
            out += QLatin1Char(':');
            escrever(it.value(), out);
        }
        out += QLatin1Char('}');
        break;
    }
    case ordered_json::value_t::array: {
        out += QLatin1Char('[');
        bool primeiro = true;
        for (const auto &e : v) {
            if (!primeiro)
                out += QLatin1Char(',');
            primeiro = false;
            escrever(e, out);
        }
        out += QLatin1Char(']');
        break;
    }
    case ordered_json::value_t::string:
        escreverTexto(QString::fromStdString(v.get<std::string>()), out);
        break;
    default: // numbers, booleans, null
        // These kinds contain no text to escape, so the library's own form is used as it is.
        out += QString::fromStdString(v.dump());
        break;
    }
}

// A null result is no error here: valorDoCampo turns it into the default of the member's type.
// Blank names are caught before the search, which is how the " " entries of the lists get their
// defaults.
db::Field *acharCampo(db::DataSet &ds, const QString &coluna)
{
    if (coluna.trimmed().isEmpty())
        return nullptr;
    return ds.findField(coluna); // letter case ignored
}

// The kind of the result depends on the field as well as on the declared type: a tpNumeric member
// is a JSON number for an integer or absent column, but a text for other columns.
ordered_json valorDoCampo(db::Field *f, TJSONTipoCampo tipo)
{
    // No column: texts become "", booleans false, both number types 0, and dates null, so the
    // member is still present in the object.
    if (!f) {
        switch (tipo) {
        case T::tpString: return "";
        case T::tpBoolean: return false;
        case T::tpNumeric:
        case T::tpInteger: return 0;
        default: return nullptr;
        }
    }
    switch (tipo) {
    case T::tpString:
        return utf8(f->asString());
    case T::tpNumeric:
        // Whole numbers go out as JSON numbers, without decimals.
        if (f->dataType() == db::FieldType::Integer)
            return f->asInteger();
        {
            // Other numeric columns go out as text with two decimals and a point whatever the
            // regional settings are: 12.5 becomes "12.50".
            rtl::FormatSettings fs;
            fs.DecimalSeparator = u'.';
            fs.ThousandSeparator = u',';
            return utf8(rtl::FormatFloat(QStringLiteral("0.00"), rtl::RoundTo(f->asFloat(), -2), fs));
        }
    case T::tpInteger:
        return f->asInteger();
    case T::tpBoolean:
        return f->asBoolean();
    case T::tpDate:
        // A null or blank date becomes JSON null rather than a text, the same result as for an
        // absent column.
        if (f->isNull() || f->asString().trimmed().isEmpty())
            return nullptr;
        return utf8(f->asDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    case T::tpDateTime:
        if (f->isNull() || f->asString().trimmed().isEmpty())
            return nullptr;
        // Milliseconds are written with three digits and no time zone is added, as in
        // 2024-03-05T14:07:09.000.
        return utf8(f->asDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    case T::tpMoney:
        break;
    }
    return nullptr;
}

} // namespace

// Feeds the kill schedule objects. DataSetParaJSON appends "notas_fiscais" after these members, so
// that name must not be used in the list: the later assignment would replace its value.
const TListaMapeamento &ListaEscalaAbate()
{
    static const TListaMapeamento l = montar({
        {"NUMERO_ORDEM_PRODUCAO", "nr_op", T::tpString},
        {"DATA_ABATE", "dt_abate", T::tpDate},
        {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", T::tpString},
        {"PROPRIEDADE_RURAL", "faz_nome", T::tpString},
        {"NUMERO_CAR", "faz_num_car", T::tpString},
        {"INCRA", "faz_num_incra", T::tpString},
        {" ", "faz_num_lar_lau", T::tpString},
        {" ", "faz_num_licenca_ambiental", T::tpString},
        {" ", "faz_num_licenca_operacao", T::tpString},
        {"NIRF", "faz_num_nirf", T::tpString},
        {" ", "faz_num_sisbov", T::tpString},
        {"PROPRIEDADE_ENDERECO", "faz_endereco", T::tpString},
        {"PROPRIEDADE_CIDADE", "faz_cidade", T::tpString},
        {"PROPRIEDADE_ESTADO", "faz_estado", T::tpString},
        {"PROPRIEDADE_CEP", "faz_cep", T::tpString},
        {"ID_LOTE_ECOTRACE", "nr_lote_abate", T::tpString},
        {"SEQUENCIA", "nr_escala_abate", T::tpString},
        {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", T::tpString},
        {"CURRAIS", "nr_currais", T::tpString},
        {"SIGLA", "mercado", T::tpString},
        {"QUANTIDADE", "qtde", T::tpInteger},
        {"ESPECIE", "tipo_animal", T::tpString},
        {"GTAS", "gtas", T::tpString},
        {"NOME_PRODUTOR", "prod_nome_razaosocial", T::tpString},
        {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", T::tpString},
        {"INSCRICAO_PRODUTOR", "prod_num_ie", T::tpString},
        {"NUMERO_RG", "prod_rg", T::tpString},
        {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", T::tpString},
        {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", T::tpDate},
        {"ENDERECO", "prod_endereco", T::tpString},
        {"CIDADE", "prod_cidade", T::tpString},
        {"UF", "prod_estado", T::tpString},
        {"CEP", "prod_cep", T::tpString},
        {"E_MAIL", "prod_email", T::tpString},
        {" ", "dt_alteracao_escala", T::tpDate},
        {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", T::tpString},
    });
    return l;
}

// Describes the elements of the nested "notas_fiscais" array, not a body of its own.
const TListaMapeamento &ListaNotasFiscais()
{
    static const TListaMapeamento l = montar({
        {"CHAVE_ACESSO", "chave", T::tpString},
        {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", T::tpString},
        {"SERIE", "serie", T::tpString},
    });
    return l;
}

// One body per row. The two tpNumeric members, in_id_destino_mercado and in_peso, change kind with
// the column: an integer 3 goes out as 3, a decimal 3 as "3.00".
const TListaMapeamento &ListaClassificacaoAbate()
{
    static const TListaMapeamento l = montar({
        {"id_acabamento", "in_id_acabamento", T::tpInteger},
        {"id_conformacao", "in_id_conformacao", T::tpInteger},
        {"id_contusao", "in_flag_contusao", T::tpInteger},
        {"data_abate", "in_dt_abate", T::tpDate},
        {"id_destino_abate", "in_id_destino_abate", T::tpInteger},
        {"id_destino_mercado", "in_id_destino_mercado", T::tpNumeric},
        {"st_genero_animal", "in_st_genero_animal", T::tpString},
        {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", T::tpString},
        {"id_escala_abate", "in_nr_escala_abate", T::tpInteger},
        {"id_empresa_abate", "in_id_empresa_abate", T::tpString},
        {"st_forn_ie", "in_st_forn_ie", T::tpString},
        {"id_status_integracao", "in_id_status_integracao", T::tpInteger},
        {"nr_banda", "in_nr_banda", T::tpInteger},
        {"id_maturidade", "in_id_maturidade", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"id_raca", "in_id_raca", T::tpInteger},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "in_nr_sequencial_final", T::tpInteger},
        {"st_sisbov", "in_st_sisbov", T::tpString},
        {"st_chip", "in_st_chip", T::tpString},
        {"peso", "in_peso", T::tpNumeric},
        {"in_dif", "in_dif", T::tpString},
        {"cod_barra_ind", "in_cod_barra_ind", T::tpString},
    });
    return l;
}

// The same members as ListaAtualizaPeso plus the lot; a change to the shared part has to be made
// in both lists.
const TListaMapeamento &ListaPesoResgate()
{
    static const TListaMapeamento l = montar({
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"PESO", "in_peso", T::tpNumeric},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    });
    return l;
}

const TListaMapeamento &ListaAtualizaPeso()
{
    static const TListaMapeamento l = montar({
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"PESO", "in_peso", T::tpNumeric},
    });
    return l;
}

// Identifies the weighing to cancel by date, sequence, side and lot; no weight is sent.
const TListaMapeamento &ListaCancelaPeso()
{
    static const TListaMapeamento l = montar({
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    });
    return l;
}

// The member names start with "v_" here, not "in_". The invoices come from one text column and go
// out as one text, not as an array.
const TListaMapeamento &ListaCorrelacionamento()
{
    static const TListaMapeamento l = montar({
        {"data_abate", "v_dt_abate", T::tpDate},
        {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", T::tpString},
        {"st_forn_ie", "v_forn_ie", T::tpString},
        {"forn_nfs", "v_forn_nfes", T::tpString},
        {"nr_lote_abate", "v_nr_lote_abate", T::tpString},
        {"nr_sequencial", "v_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "v_nr_sequencial_final", T::tpInteger},
        {"id_escala_abate", "v_nr_escala_abate", T::tpInteger},
    });
    return l;
}

// Not sent as a body: SolicitaCodigoBarrasEcotraceMETODO reads these four members by name to build
// a query string, so renaming one here means changing it there too.
const TListaMapeamento &ListaCodigoBarras()
{
    static const TListaMapeamento l = montar({
        {"dt_abate", "in_dt_abate", T::tpDate},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"nr_lado", "in_nr_lado", T::tpInteger},
    });
    return l;
}

// Gives a complete object even for an empty dataset, with each member at its default; callers that
// must not send such a row have to check for it first.
ordered_json LinhaParaJSON(db::DataSet &ADataSet, const TListaMapeamento &ALista)
{
    ordered_json obj = ordered_json::object();
    for (const TDeDadosParaJSON &item : ALista) {
        // A money entry is left out of the object altogether, not written as null.
        if (item.TipoDoCampoJSON() == T::tpMoney)
            continue;
        db::Field *f = ADataSet.isEmpty() ? nullptr : acharCampo(ADataSet, item.NomeColunaDataSet());
        obj[utf8(item.NomeColunaAPI())] = valorDoCampo(f, item.TipoDoCampoJSON());
    }
    return obj;
}

// AJSON is emptied before AJSONArray is read, so the two must not be the same string.
void DataSetParaJSON(db::DataSet *ADataSet, const TListaMapeamento &ALista, QString &AJSON, const QString &AJSONArray,
                     bool ANinhar)
{
    AJSON.clear();
    if (!ADataSet)
        return;
    ordered_json obj = LinhaParaJSON(*ADataSet, ALista);
    // Parsing raises on invalid text, and empty text is invalid: a caller without invoices has to
    // pass "[]". AJSON is still empty when that happens.
    if (ANinhar)
        obj["notas_fiscais"] = ordered_json::parse(AJSONArray.toStdString());
    AJSON = EscreverJSON(obj);
}

void DataSetParaJSONArray(db::DataSet *ADataSet, const TListaMapeamento &ALista, QString &AJSON)
{
    // Cleared first so that a null dataset leaves empty text. A dataset without rows gives "[]"
    // instead, and callers can tell the two apart.
    AJSON.clear();
    if (!ADataSet)
        return;
    ordered_json arr = ordered_json::array();
    for (ADataSet->first(); !ADataSet->eof(); ADataSet->next())
        arr.push_back(LinhaParaJSON(*ADataSet, ALista));
    AJSON = EscreverJSON(arr);
}

// The result holds 7-bit characters only, since everything else in a text is escaped.
QString EscreverJSON(const ordered_json &valor)
{
    QString out;
    escrever(valor, out);
    return out;
}
