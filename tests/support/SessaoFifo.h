// A printer port played by a FIFO: each writer's session read whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// One session on a FIFO: everything written until every writer has closed it.
inline QByteArray leSessao(const QString &fifo)
{
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDONLY); // waits for a writer
    QByteArray dados;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        dados.append(buf, n);
    ::close(fd);
    return dados;
}
