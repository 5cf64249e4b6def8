// A network printer that takes everything and answers nothing: the loopback sink that the
// TCP write benchmarks of both the plain client and the library send to. It listens on
// 127.0.0.1 (a free port unless one is given), prints the port on standard output and
// drains every connection on a thread of its own until the connection ends. It runs
// until it is killed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
void Drain(int iConnection)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t r = recv(iConnection, buffer.data(), buffer.size(), 0);
        if (r == 0 || (r < 0 && errno != EINTR))
            break;
    }
    close(iConnection);
}
}  // namespace

int main(int argc, char** argv)
{
    const int iPort = argc > 1 ? atoi(argv[1]) : 0;
    const int iListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int iReuse = 1;
    setsockopt(iListener, SOL_SOCKET, SO_REUSEADDR, &iReuse, sizeof iReuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(iPort));
    socklen_t len = sizeof address;
    if (iListener < 0 || bind(iListener, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(iListener, 16) != 0 || getsockname(iListener, reinterpret_cast<struct sockaddr*>(&address), &len) != 0) {
        perror("tcp sink");
        return 1;
    }
    printf("%d\n", ntohs(address.sin_port));
    fflush(stdout);
    for (;;) {
        const int iConnection = accept4(iListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (iConnection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            perror("tcp sink: accept");
            return 1;
        }
        std::thread(Drain, iConnection).detach();
    }
}
