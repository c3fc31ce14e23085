// The one helper long work uses to let the message loop run (the original's
// Application.ProcessMessages). It is plain QCoreApplication::processEvents: user input is
// let through, as in the original; re-entry is prevented by each form's own flags.
#pragma once

namespace ui {

void processMessages();

} // namespace ui
