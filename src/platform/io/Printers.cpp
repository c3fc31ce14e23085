#include "Printers.h"

#include <cups/cups.h>

namespace io {

QString defaultPrinter()
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    if (cups_dest_t *dest = cupsGetDest(nullptr, nullptr, count, dests))
        name = QString::fromUtf8(dest->name);
    cupsFreeDests(count, dests);
    return name;
}

} // namespace io
