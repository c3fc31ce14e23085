/*
 * Connects a weighing library to its host: it loads the data module, takes over the host's
 * database connection, opens the slaughter weighing form and releases the data module at the end.
 * CarregaBiblioteca comes first; a standard exception there is kept as text, and DBSync and
 * Ex_F_PesagemAbate raise it as a DbError before doing anything else. The entry points share
 * DataModule_Library, the form pointer F_PesagemAbate and that stored text.
 */
#include "U_PatchPesagem.h"
#include "U_DataModule_Library.h"
#include "U_FuncoesBanco.h"
#include "U_Log.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LibraryRoot.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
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
    if (contadorCarga++ > 0)
        return;
    fedisableexcept(FE_ALL_EXCEPT);
    _mm_setcsr(_mm_getcsr() | 0x1F80); // all six SSE exception masks, denormal included
}

void VerificaCarga()
{
    if (!erroCarga.isEmpty())
        throw db::DbError(erroCarga);
}

} // namespace

namespace pesagem {

void CarregaBiblioteca()
{
    MascaraExcecoesPontoFlutuante();
    try {
        QObject *dono = ui::libraryRoot();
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
    ui::setExceptionHandler([](const std::exception &e) {
        ui::Dialogs::message(ui::DialogType::Error, QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    });
    db::Database *d = DataModule_Library->Database1;
    d->closeDataSets();
    d->close();
    // The session parameters are read over the host's own connection, so it is adopted once just
    // for that. It is released before the parameter list is replaced, then adopted again for
    // normal use.
    d->adopt(conexaoHost);
    const QString linhas = LeParametrosSessao();
    d->release();
    d->params() = linhas.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    d->adopt(conexaoHost);
    bool ok = false;
    // "LANGUAGE=2" selects 2; a missing or non-numeric value leaves ok false and selects 1.
    const int idioma = d->param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(ok ? idioma : 1);
    if (!ok)
        DataModule_Library->siLangDispatcher_Main->setActiveLanguage(1);
    // Only the part before '=' is collected, so the log shows parameter names without their
    // values.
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
    double servidor = 0;
    try {
        // Read before either way of showing the form: if it fails, the form is deleted and the
        // exception goes on to the caller.
        servidor = DataHoraServidor();
    } catch (...) {
        delete form;
        if (F_PesagemAbate == form)
            F_PesagemAbate = nullptr;
        throw;
    }
    const double local = rtl::now();
    // A non-modal form outlives this call, so it is neither deleted here nor cleared from
    // F_PesagemAbate.
    if (!modal) {
        form->show();
        return;
    }
    // Compared in whole milliseconds: exactly three hours apart is still accepted.
    const qint64 servidorMs = qRound64(servidor * 86400000.0);
    const qint64 localMs = qRound64(local * 86400000.0);
    const qint64 limite = 3LL * 3600 * 1000;
    // With the server at 12:00:00.000, a local 09:00:00.000 passes and 08:59:59.999 is refused.
    if (servidorMs - limite > localMs || servidorMs + limite < localMs) {
        ui::Dialogs::message(ui::DialogType::Warning, QString(),
                             QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        qCInfo(lcPesagem) << "relogio recusado";
    } else {
        form->exec();
    }
    // The guard is null if the form was already destroyed during exec, which avoids a second
    // delete.
    delete guardado.data();
    if (F_PesagemAbate == form)
        F_PesagemAbate = nullptr;
}

void LibExit()
{
    // The search dialogs and the error dialog join this list when they exist.
    TDataModule_Library *dm = DataModule_Library;
    // Cleared before the delete, so code run by the destructor finds null and not a half-destroyed
    // module.
    DataModule_Library = nullptr;
    delete dm;
    qCInfo(lcPesagem) << "LibExit: objetos liberados";
}

} // namespace pesagem
