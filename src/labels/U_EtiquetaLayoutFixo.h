// Fixed-width label layouts: the steps the label generator and the carcass-label printer
// share. The layout's field rows become one Oracle query returning, per label, one column per
// field already formatted; its rows go to a temporary file, one trimmed line per layout line
// in Windows-1252, and the file goes to the printer port as one line.
#pragma once

#include "U_GeraEtiquetaProducao.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DataSet;
class Query;
enum class FieldType;
}

// The layout row (both kinds of layout): ID_LAYOUT_EXP, DESCRICAO, ..., SQL, ATIVO and
// NOVO_LAYOUT (0 when null), for key `chave`; opened.
void AbreLayoutEtiqueta(db::Query &layout, double chave);

// How a layout prints: a ZPL template, or fixed-width lines built column by column.
enum class TTipoLayoutEtiqueta { LayoutFixo, ZPL };
// The kind of the current row of a layout query (its NOVO_LAYOUT column: 1 is ZPL; anything
// else, null or no row included, fixed-width). Every printer of both stations asks this.
TTipoLayoutEtiqueta TipoLayoutEtiqueta(db::DataSet &layout);

// The run time's Trim: every character up to the blank goes at both ends.
QString AparaEtiqueta(const QString &s);
// `s` as an SQL string literal (quotes doubled).
QString LiteralSqlEtiqueta(const QString &s);
// The line group of a label-query column: its name up to the first "_" (the whole name without one).
QString GrupoColunaEtiqueta(const QString &coluna);
// The declared type of a data column; a column whose type the driver does not declare (an
// expression) takes the type of its first value.
db::FieldType TipoColunaEtiqueta(db::DataSet &dados, const QString &nome);

// One field row of a layout, as the field query reads it.
struct TCampoLayoutEtiqueta {
    QString ordemRegistro; // ORDEM_REGISTRO as text
    bool fixo = false;     // FIXO = 1
    QString tipo;          // "V", "U" or constant
    QString formato;
    QString tamanho;       // TAMANHO as text
    QString conteudo;
    bool eliminaEspaco = false; // ELIMINA_ESPACO_VAZIO = 1
};

// The select item of one field (empty when the column's type yields none). `tipoColuna` is
// the type of the data query's column CONTEUDO (V and U fields). Sets `unicode` for TIPO "U".
QString MontaColunaLayout(const TCampoLayoutEtiqueta &campo, db::FieldType tipoColuna, bool &unicode);
// The label query from the select items and the data query's text.
QString MontaSqlEtiqueta(const QStringList &itens, const QString &sqlDados);

// The temporary label file of one print. It is created exclusively (a name already taken, a
// planted link included, is never opened) in the DRAVO folder of the temporary folder, which is
// private and ownership-checked like the serial settings' folder; the label is then written and
// read only through the handle that created it, so nobody can swap the file by name in between.
// Closed and removed when the object goes.
class TArquivoEtiqueta {
public:
    // For box `numeroCaixa`. Every candidate name taken, a folder that cannot be used or
    // written, a file that cannot be created: EEtiqueta saying which.
    explicit TArquivoEtiqueta(const QString &numeroCaixa);
    ~TArquivoEtiqueta();
    TArquivoEtiqueta(const TArquivoEtiqueta &) = delete;
    TArquivoEtiqueta &operator=(const TArquivoEtiqueta &) = delete;

    QString nome() const { return m_nome; }
    // Writes the label; false unless every byte reached the file (a full disk stops part-way).
    bool grava(const QByteArray &bytes);
    // Everything written; false when reading failed (`bytes` then holds what was read).
    bool le(QByteArray &bytes);

private:
    QString m_nome;
    QFile m_arquivo;
};

// Line mode: the lines of every row of the label query, each trimmed.
QStringList LinhasEtiqueta(db::DataSet &etiqueta);
// The lines of the current row of a label query, in both stations: consecutive columns of one
// group (GrupoColunaEtiqueta) make one line, each line trimmed (AparaEtiqueta). `anterior` is
// the group the row starts in (a first column of another group closes an empty line first);
// it leaves with the group of the row's last column.
QStringList LinhasRegistroEtiqueta(db::DataSet &etiqueta, QString &anterior);
// UNICODE mode: every value of every row, UNICODE columns decoded, no breaks.
QString TextoUnicodeEtiqueta(db::DataSet &etiqueta);

QString MensagemEtiquetaSemLinhas(double chave, db::Query &dados);
QString MensagemErroEtiqueta(db::Query &layout, const QString &mensagem);

// Sending a label file: what went wrong, for the two reporting styles.
enum class TFalhaEnvioArquivo { Nenhuma, ArquivoAusente, AbrirArquivo, LerArquivo, AbrirPorta, Escrever, Fechar, Spooler };
struct TEnvioArquivo {
    TFalhaEnvioArquivo falha = TFalhaEnvioArquivo::Nenhuma;
    bool enviado = false; // bytes reached the port
    QString causa;        // why the port refused them, in the printer's words
};
// Reads the file's lines (Windows-1252), joins them and sends them with one CR LF
// (EnviarTextoLayoutFixo). Stops at the first failure, except a read failure, after which what
// was read is still sent. No file (null): nothing is sent.
TEnvioArquivo EnviarArquivoEtiqueta(TArquivoEtiqueta *arquivo, const QString &porta);

// How a printer reports the outcome of a fixed-width print.
struct TAvisosLayoutFixo {
    std::function<void(const QString &)> inativo;   // the layout is inactive
    std::function<void(const QString &)> semLinhas; // the label query returned no row
    std::function<void(const QString &)> erro;      // a step failed ("Erro ao Imprimir Etiqueta")
    // Sends the label file; true when the label went out. May throw.
    std::function<bool(TArquivoEtiqueta &arquivo)> enviarArquivo;
};

// Prints `etq` with the fixed-width layout whose row `layout` holds, on `databaseName`.
// True only when every step succeeded and the label reached the port. The layout's use is
// stamped whatever happened; a label file not written whole is not sent; the temporary file
// is always deleted.
bool ImprimirLayoutFixo(const TEtiqueta &etq, db::Query &layout, double chave, const QString &databaseName,
                        bool &Impressaodll, const TAvisosLayoutFixo &avisos);

// Prints `etq` with the new (ZPL) layout `chave`; failures throw.
void ImprimirLayoutZPL(const TEtiqueta &etq, double chave, const QString &databaseName);
