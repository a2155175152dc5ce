/* The least a Unix-socket server can do for one request: accept, read one line, write it back,
 * close. bench_CommandServer measures the command server against it. Plain C with blocking calls
 * on one thread, so that nothing but the kernel's own work is counted.
 *
 *   bench_echo_server SOCKET_PATH    prints "ready" once it listens; runs until killed
 */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static void sendAll(int descriptor, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = send(descriptor, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= (size_t)written;
    }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s SOCKET_PATH\n", argv[0]);
        return 2;
    }
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(argv[1]) >= sizeof address.sun_path) {
        fprintf(stderr, "socket path too long\n");
        return 2;
    }
    strcpy(address.sun_path, argv[1]);
    unlink(argv[1]);

    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, (const struct sockaddr *)&address, sizeof address) != 0
        || listen(listener, 8) != 0) {
        perror("echo server");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char buffer[16384];
    for (;;) {
        const int connection = accept(listener, NULL, NULL);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            perror("accept");
            return 1;
        }
        size_t used = 0;
        while (used < sizeof buffer) {
            const ssize_t received = recv(connection, buffer + used, sizeof buffer - used, 0);
            if (received < 0 && errno == EINTR)
                continue;
            if (received <= 0)
                break;
            used += (size_t)received;
            if (memchr(buffer + used - (size_t)received, '\n', (size_t)received))
                break;
        }
        sendAll(connection, buffer, used);
        close(connection);
    }
}
