#pragma once

#include <QProcess>

#include <csignal>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal that a process is started on as from a person's shell: its controlling
// terminal, with the process's group in the foreground and the terminal as its standard input.
class ControllingTerminal
{
public:
    ControllingTerminal()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        // Kept by the test alone: a process that held the far end as well would keep the
        // terminal from hanging up.
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    }
    ~ControllingTerminal()
    {
        hangUp();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    ControllingTerminal(const ControllingTerminal &) = delete;
    ControllingTerminal &operator=(const ControllingTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }

    // `stty tostop`: a process of a background group that writes to the terminal is stopped.
    bool stopBackgroundWriters() const
    {
        termios modes{};
        if (::tcgetattr(m_slave, &modes) != 0)
            return false;
        modes.c_lflag |= TOSTOP;
        return ::tcsetattr(m_slave, TCSANOW, &modes) == 0;
    }

    // `process`, when started, leads a session whose controlling terminal this is.
    void attach(QProcess &process) const
    {
        const int slave = m_slave;
        process.setChildProcessModifier([slave] {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
        });
    }

    // Closes the terminal as a terminal window closes: the kernel hangs up the session on it.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};
