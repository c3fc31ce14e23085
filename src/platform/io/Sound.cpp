/*
 * Resolves a Windows sound name to a local file and hands it to a libcanberra context made at
 * first use. When no file is found or the play request is refused, beep() sounds instead, and the
 * result tells which case it was.
 */
#include "Sound.h"

#include "WindowsNames.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>

#include <canberra.h>
#include <memory>

Q_LOGGING_CATEGORY(lcSound, "dravo.io.sound")

namespace io {

namespace {

struct ContextDeleter {
    void operator()(ca_context *c) const { ca_context_destroy(c); }
};

// One context per library: playback is asynchronous and ends when its context is destroyed.
ca_context *context()
{
    static std::unique_ptr<ca_context, ContextDeleter> ctx = [] {
        ca_context *c = nullptr;
        if (ca_context_create(&c) < 0)
            c = nullptr;
        // A failed creation is kept as well: later calls get null without another try.
        return std::unique_ptr<ca_context, ContextDeleter>(c);
    }();
    return ctx.get();
}

} // namespace

void beep()
{
    // Without a widgets application the cast gives null and nothing sounds.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

SoundResult playSound(const QString &windowsPath)
{
    const QString file = findFileNoCase(localPath(windowsPath));
    if (file.isEmpty()) {
        beep();
        return SoundResult::BeepNoFile;
    }
    ca_context *c = context();
    // Success means the request was accepted, not that the sound has ended.
    const int rc = c ? ca_context_play(c, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(file).constData(), nullptr) : CA_ERROR_NOTAVAILABLE;
    if (rc < 0) {
        qCInfo(lcSound) << "sem som para" << file << ":" << ca_strerror(rc);
        beep();
        return SoundResult::BeepNoDevice;
    }
    return SoundResult::Played;
}

} // namespace io
