// The one mapping from the Windows names the stations use to this machine's devices, printers
// and folders. Everything that opens a serial port, writes to a printer port or reads a file
// of C:\Work asks here; tests point every name at temporary files and pseudo-terminals.
//
// The mapping file is an ini file (see IniFile) named by the environment variable
// DRAVO_IO_MAP, else "dravo-io.ini" beside the program. It is read at every call (it is small,
// and a station reads it only when it opens a port or plays a sound). Sections:
//
//   [serial]    COM3=/dev/ttyUSB0             serial port name -> device
//               (default: COMn -> /dev/ttySn-1; a name starting with '/' is a device already)
//   [printers]  LPT1=file:/var/spool/lpt1.prn printer port -> file:PATH, device:PATH or
//               TSPRN=cups:                     cups:QUEUE (empty queue: the default destination)
//               \\SERVER\ZEBRA=cups:zebra
//               (defaults: LPTn -> device:/dev/usb/lpn-1; PRN, TSPRN -> the default CUPS
//               destination; GENERIC -> cups:Generic; \\host\share -> cups:share; a name
//               starting with '/' -> that file; any other name -> the CUPS queue of that name)
//   [folders]   C:\Work=/srv/dravo/work       a Windows folder -> a local folder; the longest
//               working=/srv/dravo            matching prefix wins, letters compared without
//               temp=/var/tmp/dravo            case. "working" is ".\" (default: the process's
//                                              current folder), "temp" the system temporary
//                                              folder (default: QDir::tempPath(), which follows
//                                              TMPDIR), C:\Work defaults to "work" in the
//                                              working folder. Other unmapped drive paths land
//                                              under the working folder: X:\a\b -> working/x/a/b.
//   [scale]     silence_ms=5000               a scale that sends nothing for this long is lost
//               unanswered=5                  a polled scale: requests left unanswered before
//                                              it is lost
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace io {

// The mapping file in use (it need not exist).
QString mappingFile();

// The lines of the mapping file that say nothing the stations understand (no "=", a key or a
// section the mapping does not have, a key before any section), each as "FILE, linha N: TEXT
// (why)". The file is looked at once per process; that first look writes each line to the log
// (category dravo.io.mapa), so a station calls it as it starts.
QStringList mappingProblems();
// A station's status text `texto` with the mapping problems before it (empty when both are).
QString withMappingProblems(const QString &texto);

// Serial port name ("COM3", "com3") -> device path.
QString serialDevice(const QString &portName);

struct PrinterTarget {
    enum Kind { File, Device, Cups };
    Kind kind = Cups;
    QString target; // a path, or a CUPS queue (empty: the default destination)
};
// Printer port name ("LPT1", "PRN", "TSPRN", "GENERIC", "\\host\share", ...) -> target.
PrinterTarget printerTarget(const QString &portName);

// A printer port whose paper other workstations print on too: `PORT=1` in [shared].
bool printerShared(const QString &portName);

// How long a scale may stay silent before it is taken as lost: `silence_ms` of [scale]
// (default 5000, at least 500); for a scale that answers requests sent every `intervalMs`,
// that many times `unanswered` (default 5, at least 2).
int scaleSilenceMs();
int scaleSilenceMsPolled(int intervalMs);
// `on_change` of [scale] is 1: the scale sends a frame only when its weight changes, so its
// silence says nothing and its last frame stays its reading.
bool scaleSendsOnChange();

// The working folder (".\"), the temporary folder and any Windows path, as local paths.
// Folders end with '/'.
QString workingFolder();
QString tempFolder();
QString localPath(const QString &windowsPath);

// A private folder cannot be used (someone else's, not a folder, not creatable).
class FolderError : public std::runtime_error {
public:
    explicit FolderError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The folder `name` under the temporary folder, created (with its parents) at every call and
// private to the user (0700). The temporary folder is shared, so an entry or a folder that
// belongs to another user raises FolderError, as does one that cannot be created; `purpose`
// ("as configurações das portas seriais") completes the messages. Ends with '/'.
QString privateTempFolder(const QString &name, const QString &purpose);

// The existing file whose path equals `path` without regard to the letter case of its last
// component (the original's file system ignores case); empty when there is none.
QString findFileNoCase(const QString &path);

} // namespace io
