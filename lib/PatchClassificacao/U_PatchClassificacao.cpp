/*
 * Carries the classification library from load to release on behalf of the host. CarregaBiblioteca
 * creates the shared objects and keeps the text of a failure in erroCarga instead of throwing.
 * DBSyncXE, SetEmpresa and Ex_F_ClassificacaoFinal begin with VerificaCarga, which raises that
 * text, or another error once Global_Library is gone. DBSyncXE turns the host's text into
 * parameters for the library's own connection and opens it, while LibExit stops the threads and
 * frees the shared objects.
 */
#include "U_PatchClassificacao.h"
#include "classification/C_PesquisaGlobal7.h"
#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_DRAVO7.h"
#include "classification/U_Global_Library.h"
#include "classification/U_LogClassificacao.h"

#include "framework/U_FuncoesBanco.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/ui/LibraryRoot.h"
#include "platform/rtl/FormatSettings.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Nothing clears this text, so after a failed load each VerificaCarga call raises it.
QString erroCarga;

void VerificaCarga()
{
    // Tested first because a load that failed early can leave Global_Library null too, and the
    // LibExit message would then hide the real cause.
    if (!erroCarga.isEmpty())
        throw db::DbError(erroCarga);
    // After LibExit nothing of the library is left to work with.
    if (!Global_Library)
        throw db::DbError(QStringLiteral("A biblioteca de classificação foi finalizada (LibExit); "
                                         "carregue-a novamente antes de usá-la."));
}

// The value of the first line "name=value" whose name matches (any letter case); empty when
// there is none.
QString Valor(const QStringList &linhas, const QString &nome)
{
    for (const QString &l : linhas) {
        // Only the first '=' splits the line, so PASSWORD=a=b yields a=b. Names are not trimmed,
        // and a line with no '=' or with nothing before it is skipped.
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).compare(nome, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

} // namespace

namespace classificacao {

void CarregaBiblioteca()
{
    ++ContadorCargaDRAVO7;
    // Reached from a static constructor, where an escaping exception would end in std::terminate,
    // so the text is stored for later.
    try {
        ui::LibraryRoot *dono = ui::libraryRoot();
        Global_Library = new TGlobal_Library(dono);
        F_PesquisaGlobal7 = dono->adopt(new TF_PesquisaGlobal7);
        F_PesquisaGlobal7Report = dono->adopt(new TF_PesquisaGlobal7Report);
        rtl::formatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    } catch (const std::exception &e) {
        erroCarga = QString::fromUtf8(e.what());
        qCWarning(lcClassificacao) << "falha ao carregar a biblioteca:" << erroCarga;
    }
}

void DBSyncXE(const QByteArray &parametros)
{
    VerificaCarga();
    ui::libraryMainWindow(); // lets library forms be shown modally inside the host
    // This machine's 8-bit texts are UTF-8 (the database path among them).
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    const QStringList linhas = QString::fromUtf8(parametros).split(quebra, Qt::SkipEmptyParts);
    db::Database *conexao = Global_Library->DBXConnection;
    const QString arquivo = Valor(linhas, QStringLiteral("SERVER NAME"));
    // A name the host left out still gets a line, with an empty value; names other than these four
    // do not reach the connection.
    conexao->params() = QStringList{QStringLiteral("SERVER NAME=") + arquivo,
                                    QStringLiteral("USER NAME=") + Valor(linhas, QStringLiteral("USER NAME")),
                                    QStringLiteral("PASSWORD=") + Valor(linhas, QStringLiteral("PASSWORD")),
                                    QStringLiteral("DEFAULT COMPANY=") + Valor(linhas, QStringLiteral("DEFAULT COMPANY"))};
    QStringList nomes;
    // Only the text before the first '=' is logged, so PASSWORD=abc shows as PASSWORD.
    for (const QString &l : linhas)
        nomes << l.section(QLatin1Char('='), 0, 0);
    qCInfo(lcClassificacao).noquote() << "DBSyncXE: parametros" << nomes.join(QLatin1Char(','));
    // While the connection is open, a further call replaces the parameters but skips the file
    // checks and open(). An empty SERVER NAME skips the checks too, yet open() is still called.
    if (!conexao->connected()) {
        // A missing file must not become a new, empty database.
        if (!arquivo.isEmpty() && !QFileInfo(arquivo).isFile())
            throw db::DbError(QStringLiteral("Banco de dados não encontrado: %1").arg(arquivo));
        if (!arquivo.isEmpty() && !QFileInfo(arquivo).isReadable())
            throw db::DbError(QStringLiteral("Banco de dados sem permissão de leitura: %1").arg(arquivo));
        conexao->open();
    }
    qCInfo(lcClassificacao) << "DBSyncXE: conectado, empresa" << BuscaEmpresa().toString();
}

void SetEmpresa(double empresa)
{
    // Covers the load only; it does not require DBSyncXE to have run.
    VerificaCarga();
    Global_Library->SetEmpresa(empresa);
}

void Ex_F_ClassificacaoFinal(bool modal)
{
    VerificaCarga();
    F_ClassificacaoFinal = new TF_ClassificacaoFinal(ui::libraryMainWindow());
    QPointer<TF_ClassificacaoFinal> form(F_ClassificacaoFinal);
    const auto libera = [&form] {
        if (F_ClassificacaoFinal == form)
            F_ClassificacaoFinal = nullptr;
        delete form.data();
    };
    if (!ExibeFormVerificandoRelogio(form, modal, BuscaDataServidor, libera))
        qCInfo(lcClassificacao) << "relogio recusado";
}

void LibExit()
{
    // Nothing the library started runs on once its objects are freed.
    ui::libraryRoot()->stopThreads();
    LiberaGlobal(F_PesquisaGlobal7);
    LiberaGlobal(F_PesquisaGlobal7Report);
    LiberaGlobal(Global_Library); // closes the library's own connection
    qCInfo(lcClassificacao) << "LibExit: objetos liberados";
}

} // namespace classificacao
