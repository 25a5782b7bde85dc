// Sends 10 000 actions through the Redis backend and receives them at a second member: the
// throughput and the delivery latency (send call to the receiver's port) of a burst and of a
// steady stream.
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "mars_client.h"
#include "tests/native/redis_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each action arrived; the action text is its index.
struct ArrivalPort {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Clock::time_point> arrivals;
  size_t received = 0;
  int joined = 0;

  static ArrivalPort*& current() {
    static ArrivalPort* p = nullptr;
    return p;
  }
  static bool postCommand(int64_t, const char* command, const char* content, bool) {
    const auto now = Clock::now();
    if (std::string_view(command) != "syncActionData") return true;
    ArrivalPort* self = current();
    std::lock_guard lock(self->mutex);
    const size_t index = std::strtoul(content, nullptr, 10);
    if (index < self->arrivals.size()) self->arrivals[index] = now;
    ++self->received;
    self->changed.notify_all();
    return true;
  }
  static bool postInteger(int64_t, int64_t code) {
    ArrivalPort* self = current();
    std::lock_guard lock(self->mutex);
    if (code == DORVAK_EVENT_DATA_DEALT) ++self->joined;
    self->changed.notify_all();
    return true;
  }
  static bool postBytes(int64_t, const uint8_t*, size_t) { return true; }
};

const DorvakPortApi kApi{DORVAK_PORT_API_VERSION, &ArrivalPort::postCommand,
                         &ArrivalPort::postInteger, &ArrivalPort::postBytes};

void run(const std::string& url, const char* label, int count, Clock::duration interval) {
  static int round = 0;
  const std::string session = "bench-" + std::to_string(++round);
  ArrivalPort port;
  port.arrivals.assign(count, Clock::time_point{});
  ArrivalPort::current() = &port;

  dorvak::MarsClient sender, receiver;
  sender.setPortApi(&kApi);
  sender.registerPort(1);
  sender.setInfo("sender", "1001", 0, session.c_str(), "1001", url.c_str());
  receiver.setPortApi(&kApi);
  receiver.registerPort(2);
  receiver.setInfo("receiver", "2002", 1, session.c_str(), "1001", url.c_str());
  sender.start();
  receiver.start();
  {
    std::unique_lock lock(port.mutex);
    if (!port.changed.wait_for(lock, std::chrono::seconds(30), [&] { return port.joined == 2; })) {
      std::fprintf(stderr, "bench_mars_redis: the members did not join\n");
      std::exit(1);
    }
  }
  const std::string padding(180, 'x');  // about the size of a short stroke message
  std::vector<Clock::time_point> sent(count);

  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (interval.count() > 0) std::this_thread::sleep_until(start + i * interval);
    const std::string json = std::to_string(i) + " " + padding;
    sent[i] = Clock::now();
    sender.send(dorvak::EntryKind::action, json.c_str());
  }
  std::unique_lock lock(port.mutex);
  const bool all = port.changed.wait_for(lock, std::chrono::seconds(120),
                                         [&] { return port.received >= size_t(count); });
  const auto end = Clock::now();
  std::vector<double> latencies;
  for (int i = 0; i < count; ++i)
    if (port.arrivals[i] != Clock::time_point{})
      latencies.push_back(
          std::chrono::duration<double, std::milli>(port.arrivals[i] - sent[i]).count());
  lock.unlock();
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0 : latencies[size_t(q * (latencies.size() - 1))];
  };
  const double seconds = std::chrono::duration<double>(end - start).count();
  std::printf(
      "%-28s %6d actions%s  %8.0f actions/s  latency p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n",
      label, int(latencies.size()), all ? "" : " (incomplete)", latencies.size() / seconds, at(0.5),
      at(0.99), latencies.empty() ? 0 : latencies.back());
  sender.end();
  receiver.end();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RedisServer server;
  if (!server.ready()) {
    std::fprintf(stderr, "bench_mars_redis: redis-server did not start\n");
    return 1;
  }
  std::printf("Redis backend, one sender and one receiver on 127.0.0.1\n");
  // Warm the server and the links first.
  run(server.url(), "warm-up", 500, {});
  run(server.url(), "burst", 10000, {});
  run(server.url(), "steady, 2000 actions/s", 10000, std::chrono::microseconds(500));
  return 0;
}
