// Sounds of the stations: the wav files of a mapped Windows folder, found without regard to
// letter case and played through the desktop's event-sound library. A missing file or no
// audio device gives the default beep; never an error.
#pragma once

#include <QString>

namespace io {

enum class SoundResult { Played, BeepNoFile, BeepNoDevice };

// `windowsPath` as the system names it ("c:\work\Erro.wav").
SoundResult playSound(const QString &windowsPath);
void beep();

} // namespace io
