/* The client bench_PingRate drives both servers with, the same binary for each: for as long as it
 * is told, connect to the socket, send the request line with its line feed, read the answer to the
 * end of the stream, close; then print the number of round trips and the seconds they took.
 *
 *   bench_ping_client SOCKET_PATH REQUEST_LINE MILLISECONDS
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

static int roundTrip(const struct sockaddr_un *address, const char *line, size_t length)
{
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0)
        return 0;
    int answered = 0;
    if (connect(descriptor, (const struct sockaddr *)address, sizeof *address) == 0
        && write(descriptor, line, length) == (ssize_t)length) {
        char buffer[4096];
        ssize_t count;
        size_t total = 0;
        while ((count = read(descriptor, buffer, sizeof buffer)) > 0)
            total += (size_t)count;
        answered = count == 0 && total > 0;
    }
    close(descriptor);
    return answered;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s SOCKET_PATH REQUEST_LINE MILLISECONDS\n", argv[0]);
        return 64;
    }
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(argv[1]) >= sizeof address.sun_path)
        return 64;
    strcpy(address.sun_path, argv[1]);
    const size_t length = strlen(argv[2]) + 1;
    char *line = malloc(length + 1);
    if (!line)
        return 70;
    memcpy(line, argv[2], length - 1);
    line[length - 1] = '\n';
    const double duration = atof(argv[3]) / 1e3;
    const double began = now();
    long trips = 0;
    double elapsed = 0;
    while ((elapsed = now() - began) < duration) {
        if (!roundTrip(&address, line, length)) {
            fprintf(stderr, "a round trip failed after %ld\n", trips);
            return 1;
        }
        ++trips;
    }
    printf("%ld %.6f\n", trips, elapsed);
    free(line);
    return 0;
}
