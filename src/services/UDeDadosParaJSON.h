#pragma once
// ECOTRACE bodies: each operation's mapping list says which dataset column feeds which JSON
// member, and as which JSON type. The converters walk a list over the current row (or all
// rows) of a dataset; a column the query lacks still yields its member, with a default.

#include <QString>
#include <QVector>
#include <nlohmann/json.hpp>

namespace db {
class DataSet;
}

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI), FTipoDoCampoJSON(ATipoDoCampoJSon)
    {
    }
    QString NomeColunaDataSet() const { return FNomeColunaDataSet; }
    QString NomeColunaAPI() const { return FNomeColunaAPI; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void setNomeColunaDataSet(const QString &v) { FNomeColunaDataSet = v; }
    void setNomeColunaAPI(const QString &v) { FNomeColunaAPI = v; }
    void setTipoDoCampoJSON(TJSONTipoCampo v) { FTipoDoCampoJSON = v; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// Members in order. A column of a single blank is one no query has: its member always carries
// the default of its type.
using TListaMapeamento = QVector<TDeDadosParaJSON>;

// The eight lists of the service's wire format; built once, never changed.
const TListaMapeamento &ListaEscalaAbate();
const TListaMapeamento &ListaNotasFiscais();
const TListaMapeamento &ListaClassificacaoAbate();
const TListaMapeamento &ListaPesoResgate();
const TListaMapeamento &ListaAtualizaPeso();
const TListaMapeamento &ListaCancelaPeso();
const TListaMapeamento &ListaCorrelacionamento();
const TListaMapeamento &ListaCodigoBarras();

// The current row as one object (member kinds from the columns' declared types).
nlohmann::ordered_json LinhaParaJSON(db::DataSet &ADataSet, const TListaMapeamento &ALista);

// The current row as one JSON object text; with ANinhar, AJSONArray is parsed and added as the
// last member "notas_fiscais". No dataset gives empty text.
void DataSetParaJSON(db::DataSet *ADataSet, const TListaMapeamento &ALista, QString &AJSON,
                     const QString &AJSONArray = QString(), bool ANinhar = false);
// Every row, from the first, as an array of objects; the dataset is left after its last row.
void DataSetParaJSONArray(db::DataSet *ADataSet, const TListaMapeamento &ALista, QString &AJSON);

// Compact JSON text with the service's escaping: letters, digits and @!$'()*-._ as they are,
// \" \\ \b \t \n \f \r, "/" escaped only after "<", everything else (blank included) as \uXXXX.
QString EscreverJSON(const nlohmann::ordered_json &valor);
