/* The least a client of the command socket can be: connect to argv[1], send the request line
 * argv[2] with its line feed, copy the answer to standard output until the end of the stream. */
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 64;
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0 || connect(descriptor, (struct sockaddr *) &address, sizeof address) != 0)
        return 69;
    size_t length = strlen(argv[2]);
    if (write(descriptor, argv[2], length) != (ssize_t) length || write(descriptor, "\n", 1) != 1)
        return 74;
    char buffer[16384];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0) {
        if (write(STDOUT_FILENO, buffer, (size_t) count) != count)
            return 74;
    }
    close(descriptor);
    return count == 0 ? 0 : 74;
}
