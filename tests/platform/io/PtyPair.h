// A pseudo-terminal pair for serial-port tests: the test writes frames on the master, the port
// under test opens the slave device.
#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        // A station started by the test must not hold the master too: closing it here is the unplug.
        if (m_master >= 0)
            ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~PtyPair() { closeMaster(); }
    bool ok() const { return m_master >= 0 && !m_slave.isEmpty(); }
    QString slave() const { return m_slave; }
    bool write(const QByteArray &b) { return ::write(m_master, b.constData(), b.size()) == b.size(); }
    // Writes never wait for the reader: what does not fit is lost, as on a real line.
    void setNonBlocking()
    {
        if (m_master >= 0)
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    // What the other end wrote, waiting up to `ms` for the first bytes and then for a pause.
    QByteArray read(int ms)
    {
        QByteArray r;
        pollfd p{m_master, POLLIN, 0};
        while (::poll(&p, 1, r.isEmpty() ? ms : 100) > 0 && (p.revents & POLLIN)) {
            char b[256];
            const ssize_t n = ::read(m_master, b, sizeof b);
            if (n <= 0)
                break;
            r.append(b, n);
        }
        return r;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slave;
};
