// Export table of the weighing library. The host passes the name of its open Qt database
// connection (a zero-terminated text) as DBSync's second argument.

#include "U_PatchPesagem.h"
#include "platform/ui/LibraryRoot.h"

#define DRAVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Runs while the host's dlopen loads the library, before any export can be called.
struct Carga {
    Carga() { pesagem::CarregaBiblioteca(); }
    // Whatever the library object still owns goes with the library's code.
    ~Carga() { ui::destroyLibraryRoot(); }
} carga;
} // namespace

DRAVO_EXPORT void DBSync(void * /*ignorado*/, const char *conexaoHost, void * /*ignorado*/)
{
    pesagem::DBSync(QString::fromUtf8(conexaoHost ? conexaoHost : ""));
}

DRAVO_EXPORT void Ex_F_PesagemAbate(void * /*ignorado*/, bool modal)
{
    pesagem::Ex_F_PesagemAbate(modal);
}

DRAVO_EXPORT void LibExit()
{
    pesagem::LibExit();
}
