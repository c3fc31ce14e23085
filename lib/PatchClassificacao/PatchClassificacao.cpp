// Export table of the classification library. DBSyncXE reads only its third argument: the
// host's connection parameters as a zero-terminated text of name=value lines.

#include "U_PatchClassificacao.h"
#include "platform/ui/LibraryRoot.h"

#define DRAVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Runs while the host's dlopen loads the library, before any export can be called.
struct Carga {
    Carga() { classificacao::CarregaBiblioteca(); }
    // Whatever the library object still owns goes with the library's code.
    ~Carga() { ui::destroyLibraryRoot(); }
} carga;
} // namespace

DRAVO_EXPORT void DBSyncXE(void * /*ignorado*/, void * /*ignorado*/, const char *parametros)
{
    classificacao::DBSyncXE(QByteArray(parametros ? parametros : ""));
}

DRAVO_EXPORT void SetEmpresa(double empresa)
{
    classificacao::SetEmpresa(empresa);
}

DRAVO_EXPORT void Ex_F_ClassificacaoFinal(void * /*ignorado*/, bool modal)
{
    classificacao::Ex_F_ClassificacaoFinal(modal);
}

DRAVO_EXPORT void LibExit()
{
    classificacao::LibExit();
}
