/*
 * Attaches the weighing library to the host's open database and shows its form there.
 * CarregaBiblioteca masks floating-point traps, then creates the shared objects, keeping the text
 * of a failure for VerificaCarga to raise. DBSync adopts the host's connection by name, loads the
 * session parameters and sets the language from them. LibExit frees the shared objects, and from
 * then on VerificaCarga rejects DBSync and Ex_F_PesagemAbate.
 */
#include "U_PatchPesagem.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_DataModule_Library.h"
#include "framework/U_Erro.h"
#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LibraryRoot.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "weighing/U_PesagemAbate.h"

#include <QPointer>
#include <cfenv>
#include <stdexcept>
#include <xmmintrin.h>

TF_PesagemAbate *F_PesagemAbate = nullptr;

namespace {

int contadorCarga = 0;
QString erroCarga;

// Floating-point faults yield infinities and NaNs instead of traps, once per load.
void MascaraExcecoesPontoFlutuante()
{
    // The first call sees 0 and goes on; later calls see 1 or more and return.
    if (contadorCarga++ > 0)
        return;
    fedisableexcept(FE_ALL_EXCEPT);
    // The OR only sets mask bits, so the rounding mode and the rest of the register stay as they
    // were.
    _mm_setcsr(_mm_getcsr() | 0x1F80); // all six SSE exception masks, denormal included
}

void VerificaCarga()
{
    // The load error goes first: DataModule_Library is created near the end of the load, so an
    // earlier failure leaves it null and would otherwise be reported as a LibExit.
    if (!erroCarga.isEmpty())
        throw db::DbError(erroCarga);
    // After LibExit nothing of the library is left to work with.
    if (!DataModule_Library)
        throw db::DbError(QStringLiteral("A biblioteca de pesagem foi finalizada (LibExit); "
                                         "carregue-a novamente antes de usá-la."));
}

} // namespace

namespace pesagem {

void CarregaBiblioteca()
{
    MascaraExcecoesPontoFlutuante();
    try {
        ui::LibraryRoot *dono = ui::libraryRoot();
        F_PesquisaGlobal = dono->adopt(new TF_PesquisaGlobal);
        F_PesquisaGlobal2 = dono->adopt(new TF_PesquisaGlobal2);
        F_PesquisaGlobal5 = dono->adopt(new TF_PesquisaGlobal5);
        F_PesquisaGlobal5Report = dono->adopt(new TF_PesquisaGlobal5Report);
        F_Erro = dono->adopt(new TF_Erro);
        DataModule_Library = new TDataModule_Library(dono);
        rtl::formatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    } catch (const std::exception &e) {
        erroCarga = QString::fromUtf8(e.what());
        qCWarning(lcPesagem) << "falha ao carregar a biblioteca:" << erroCarga;
    }
}

void DBSync(const QString &conexaoHost)
{
    VerificaCarga();
    ui::libraryMainWindow(); // lets library forms be shown modally inside the host
    InstalaTratadorErros();
    db::Database *d = DataModule_Library->Database1;
    // Datasets and connection are closed before adopting, so a repeated call starts from a closed
    // database.
    d->closeDataSets();
    d->close();
    d->adopt(conexaoHost);
    const QString linhas = LeParametrosSessao();
    // The connection is let go while the parameters are replaced, then adopted again with the new
    // ones in place.
    d->release();
    d->params() = linhas.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    d->adopt(conexaoHost);
    bool ok = false;
    const int idioma = d->param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    // LANGUAGE=2 selects 2; an empty or non-numeric value fails toInt and selects 1. Zero does
    // convert, so it is passed on as 0.
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(ok ? idioma : 1);
    QStringList nomes;
    for (const QString &l : d->params())
        nomes << l.section(QLatin1Char('='), 0, 0);
    qCInfo(lcPesagem).noquote() << "DBSync: parametros" << nomes.join(QLatin1Char(','))
                                << "idioma" << DataModule_Library->siLangDispatcher_Main->activeLanguage();
}

void Ex_F_PesagemAbate(bool modal)
{
    VerificaCarga();
    F_PesagemAbate = new TF_PesagemAbate(ui::libraryMainWindow());
    ExibeFormPesagemAbate(F_PesagemAbate, modal);
}

void ExibeFormPesagemAbate(TF_PesagemAbate *form, bool modal)
{
    QPointer<TF_PesagemAbate> guardado(form);
    // If the form was already destroyed, guardado is null and the delete does nothing. The raw
    // address is captured for the comparison because guardado is null by then; a newer form in the
    // global is left alone.
    const auto libera = [&guardado, form] {
        delete guardado.data();
        if (F_PesagemAbate == form)
            F_PesagemAbate = nullptr;
    };
    if (!ExibeFormVerificandoRelogio(form, modal, [] { return DataHoraServidor(NomeDataBase); }, libera))
        qCInfo(lcPesagem) << "relogio recusado";
}

void LibExit()
{
    // A label still printing ends first: it may use what is freed below, and its code goes
    // when the host unloads the library.
    ui::libraryRoot()->stopThreads();
    // The report search dialog stays with the library root.
    LiberaGlobal(F_PesquisaGlobal);
    LiberaGlobal(F_PesquisaGlobal2);
    LiberaGlobal(F_PesquisaGlobal5);
    LiberaGlobal(F_Erro);
    // VerificaCarga tests this pointer to recognise a finished library.
    LiberaGlobal(DataModule_Library);
    qCInfo(lcPesagem) << "LibExit: objetos liberados";
}

} // namespace pesagem
