#pragma once
// A TCP relay on 127.0.0.1 for tests of a link to the loopback server: it
// accepts connections on a port of its own and forwards each to the target
// port, until it is cut (every relayed connection dropped) or stalled (the
// connections stay open but nothing more is forwarded either way, as on a
// link that stops answering).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TcpRelay
{
public:
    explicit TcpRelay(int targetPort) : m_targetPort(targetPort)
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listen, 4);
        socklen_t length = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_threads.emplace_back([this] { AcceptLoop(); });
    }
    ~TcpRelay()
    {
        Cut();
        for (std::thread& t : m_threads)
            t.join();
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const { return m_port; }
    // Drops every relayed connection and stops listening.
    void Cut()
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        m_stop = true;
        for (int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
        shutdown(m_listen, SHUT_RDWR);
    }
    // Stops forwarding: bytes already sent arrive, nothing after them; the
    // connections stay open until Cut.
    void Stall() { m_stalled.store(true); }

private:
    void AcceptLoop()
    {
        while (true) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0)
                break;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_targetPort));
            connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                close(client);
                close(server);
                break;
            }
            m_sockets.push_back(client);
            m_sockets.push_back(server);
            m_threads.emplace_back([this, client, server] { Pump(client, server); });
        }
        close(m_listen);
    }
    void Pump(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[65536];
        while (poll(fds, 2, 50) >= 0) {
            if (m_stalled.load()) {
                // Read nothing more; Cut shuts the sockets down, which ends the wait.
                bool stopped = false;
                while (!stopped) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    std::lock_guard lock(m_mutex);
                    stopped = m_stop;
                }
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0 || write(fds[1 - i].fd, buffer, static_cast<size_t>(n)) != n) {
                    close(a);
                    close(b);
                    return;
                }
            }
        }
        close(a);
        close(b);
    }

    int m_targetPort;
    int m_listen = -1;
    int m_port = 0;
    std::mutex m_mutex;
    bool m_stop = false;
    std::atomic<bool> m_stalled{false};
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
};
