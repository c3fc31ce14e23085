// Linked into every test program: run by hand, without ctest's environment, a test still finds
// a platform plugin on a machine with no display. A static initializer runs before main, so
// before the test's QApplication picks its platform; a Qt start-up routine would come after.
// A platform the caller chose (QT_QPA_PLATFORM=xcb to watch a test) is kept.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool plataformaEscolhida = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();
}
