/*
 * Processes pending Qt events, or does nothing when no application object exists.
 */
#include "ProcessMessages.h"

#include <QCoreApplication>

namespace ui {

void processMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace ui
