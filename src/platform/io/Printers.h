// The printers of this machine as the stations see them.
#pragma once

#include <QString>

namespace io {

// The default CUPS destination (the queue raw print jobs go to when a station names the
// Windows default printer); empty when there is none or CUPS does not answer.
QString defaultPrinter();

} // namespace io
