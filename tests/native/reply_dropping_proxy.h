#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback relay to a Redis server. Armed, it lets the next link that sends a given command
// through, swallows what the server answers and then cuts that link: the command took effect,
// and its sender never heard so. It can also hold every answer back a while (a Redis that lags),
// and cut every link and refuse new ones until it is restored (a network that went away).
class ReplyDroppingProxy {
 public:
  explicit ReplyDroppingProxy(int targetPort) : targetPort_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
      return;
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~ReplyDroppingProxy() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : relays_) t.join();
  }
  ReplyDroppingProxy(const ReplyDroppingProxy&) = delete;
  ReplyDroppingProxy& operator=(const ReplyDroppingProxy&) = delete;

  int port() const { return port_; }
  // The next command of this name (as the client spells it) has its reply dropped.
  void arm(const std::string& commandName) {
    std::lock_guard lock(mutex_);
    armedFor_ = "\r\n" + commandName + "\r\n";
    armed_ = true;
  }
  int dropped() const { return dropped_; }
  // Each answer from the server reaches its client this much later.
  void delayReplies(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }
  // Cuts every link; new ones are taken and closed at once until restore().
  void cut() {
    refusing_ = true;
    ++cuts_;
  }
  void restore() { refusing_ = false; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }

  void acceptLoop() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      if (refusing_) {
        ::close(client);
        continue;
      }
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in target = loopback(targetPort_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      std::lock_guard lock(mutex_);
      relays_.emplace_back([this, client, server] { relay(client, server); });
    }
  }

  // Whether this chunk from the client carries the armed command; disarms when it does.
  bool takesTheDrop(const std::string& chunk) {
    std::lock_guard lock(mutex_);
    if (!armed_ || chunk.find(armedFor_) == std::string::npos) return false;
    armed_ = false;
    return true;
  }

  void relay(int client, int server) {
    bool dropping = false;
    const int cuts = cuts_;
    std::vector<char> buffer(1 << 16);
    while (!stopping_ && cuts_ == cuts) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 100) < 0) break;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(client, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (!dropping) dropping = takesTheDrop(std::string(buffer.data(), n));
        if (::send(server, buffer.data(), n, MSG_NOSIGNAL) != n) break;
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(server, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (dropping) {
          ++dropped_;
          break;
        }
        if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        if (::send(client, buffer.data(), n, MSG_NOSIGNAL) != n) break;
      }
    }
    ::close(client);
    ::close(server);
  }

  int targetPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> dropped_{0};
  std::atomic<int> delayMs_{0};
  std::atomic<bool> refusing_{false};
  std::atomic<int> cuts_{0};
  std::mutex mutex_;
  bool armed_ = false;
  std::string armedFor_;
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};
