// Sessions of four members over the Redis backend, each member sending stroke-sized actions
// (about 4.3 KB, as a 200-point stroke) ten times a second, the members spread over four
// processes (member k of every session in process k). Prints, per row, the delivery latency
// (send call to the receiver's port, across processes on one clock) at p50 and p99; the
// deliveries lost (missing once every receiver has all, or 30 s after every process stopped
// sending: slowed senders end at different times), late (after 20 s, or through a catch-up after
// a cut link) and doubled; the sends the library slowed or refused, and how long sending took.
// On one Redis and on a three-master cluster.
//
//   bench_mars_redis [seconds of sending per row, default 10] [sessions per row..., default
//   200 500 1000]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "author_check.h"
#include "mars_client.h"
#include "model/json_limits.h"
#include "shared_writer.h"
#include "tests/native/redis_cluster_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMembers = 4;
constexpr int kRate = 10;          // actions a second per member
constexpr int kLateSeconds = 20;   // a delivery later than this counts as late
constexpr int kDrainSeconds = 30;  // how long receivers wait after the last send
constexpr auto kSlowSend = std::chrono::milliseconds(10);  // a send call held this long: slowed

// The rest of a stroke action after the bench's own head: its author (the sender, which the
// receivers check) and 200 points, about 4.4 KB in all.
std::string strokeBody(const std::string& author) {
  std::string body = R"("id":"a_bench","type":1,"state":2,"a_u_info":{"id":")" + author +
                     R"(","nickName":"bench","roleType":2,"isRemoteMode":true,)"
                     R"("isCacheMsg":false}},"g":{"gid":"g_bench","pc":4294967295,"ps":3,"pl":[)";
  for (int k = 0; k < 200; ++k) {
    char point[48];
    std::snprintf(point, sizeof point, "%s[%.4f,%.4f,%d]", k ? "," : "", 0.25 + k * 0.0011,
                  0.5 - k * 0.0007, 16 * k);
    body += point;
  }
  return body + R"(]},"ts":1,"a_cp_id":"p1"})";
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// ---- one process: member `index` of every session

struct Receipts {
  std::mutex mutex;
  std::vector<float> latenciesMs;
  std::vector<std::vector<uint8_t>> seen;  // per session: (sender, n) counts
  std::atomic<int> joined{0};
  int count = 0;
  std::atomic<int64_t> unique{0};
  std::atomic<int64_t> doubled{0};
  int64_t late = 0;    // delivered after kLateSeconds, or through a catch-up
  int64_t slowed = 0;  // sends the library held (back-pressure)
  // What the library told the boards while sending: refused (failed) and cut links. Saturation
  // shows here and in the latency, apart from what was lost.
  std::atomic<int64_t> failed{0};
  std::atomic<int64_t> cut{0};
  std::atomic<bool> sending{false};
};

Receipts* gReceipts = nullptr;

// One action as a receiver got it, live or in a history record.
void receive(int64_t port, const char* content, int64_t arrived, bool caughtUp) {
  int n = 0, sender = 0;
  int64_t sent = 0;
  if (std::sscanf(content, R"({"a":{"n":%d,"s":%d,"t":%)" SCNd64, &n, &sender, &sent) != 3) return;
  Receipts& r = *gReceipts;
  if (sender < 0 || sender >= kMembers || n < 0 || n >= r.count || port < 1 ||
      port > int64_t(r.seen.size()))
    return;
  std::lock_guard lock(r.mutex);
  uint8_t& times = r.seen[port - 1][sender * r.count + n];
  if (++times == 1) {
    ++r.unique;
    const auto ms = static_cast<float>((arrived - sent) / 1e6);
    if (caughtUp || ms > kLateSeconds * 1000) ++r.late;
    r.latenciesMs.push_back(ms);
  } else {
    ++r.doubled;
  }
}

bool onCommand(int64_t port, const char* command, const char* content, bool) {
  const int64_t arrived = nowNs();
  if (std::string_view(command) == "syncActionData") receive(port, content, arrived, false);
  return true;
}

bool onInteger(int64_t, int64_t code) {
  Receipts& r = *gReceipts;
  if (code == DORVAK_EVENT_DATA_DEALT) ++r.joined;
  if (!r.sending) return true;
  if (code == DORVAK_EVENT_FAILED) ++r.failed;
  if (code == DORVAK_EVENT_DISCONNECTED) ++r.cut;
  return true;
}

// A history record: after a cut link, the increment holds what the member missed.
bool onBytes(int64_t port, const uint8_t* bytes, size_t size) {
  const int64_t arrived = nowNs();
  DorvakHistoryRecord record{};
  if (size != sizeof record) return true;
  std::memcpy(&record, bytes, sizeof record);
  const auto* texts = reinterpret_cast<const char* const*>(record.syncContents);
  for (int64_t i = 0; texts && i < record.syncCount; ++i) receive(port, texts[i], arrived, true);
  return true;
}

const DorvakPortApi kApi{DORVAK_PORT_API_VERSION, &onCommand, &onInteger, &onBytes};

int runWorker(const std::string& url, int index, int sessions, int seconds, const std::string& tag,
              const std::string& samplesPath) {
  Receipts receipts;
  receipts.count = seconds * kRate;
  receipts.seen.assign(sessions, std::vector<uint8_t>(kMembers * receipts.count));
  gReceipts = &receipts;
  const std::string number = std::to_string(1001 * (index + 1));
  std::vector<std::unique_ptr<dorvak::MarsClient>> clients;
  for (int s = 0; s < sessions; ++s) {
    auto c = std::make_unique<dorvak::MarsClient>();
    c->setPortApi(&kApi);
    c->registerPort(s + 1);  // 0 is no port
    const std::string session = tag + "-" + std::to_string(s);
    c->setInfo("bench", number.c_str(), index == 0 ? 0 : 1, session.c_str(), "1001", url.c_str());
    c->setMoreInfo(200, 0);
    c->start();
    clients.push_back(std::move(c));
  }
  const auto joinDeadline = Clock::now() + std::chrono::seconds(120);
  while (receipts.joined < sessions && Clock::now() < joinDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("ready %d\n", receipts.joined.load());
  std::fflush(stdout);
  std::string go;
  if (!std::getline(std::cin, go)) return 1;

  const std::string body = strokeBody(number);
  receipts.sending = true;
  const auto start = Clock::now();
  const auto interval = std::chrono::nanoseconds(1'000'000'000 / kRate);
  for (int n = 0; n < receipts.count; ++n) {
    for (int s = 0; s < sessions; ++s) {
      // Members spread their sends over the interval, as independent boards would.
      std::this_thread::sleep_until(start + n * interval + interval * s / sessions);
      char head[96];
      std::snprintf(head, sizeof head, R"({"a":{"n":%d,"s":%d,"t":%)" PRId64 ",", n, index,
                    nowNs());
      const std::string json = head + body;
      const auto called = Clock::now();
      clients[s]->send(dorvak::EntryKind::action, json.c_str());
      if (Clock::now() - called >= kSlowSend) ++receipts.slowed;
    }
  }
  // Slowed senders end at different times: the drain starts once every process has sent all.
  std::printf("sent %.1f\n", std::chrono::duration<double>(Clock::now() - start).count());
  std::fflush(stdout);
  if (!std::getline(std::cin, go)) return 1;
  const int64_t expected = int64_t(sessions) * (kMembers - 1) * receipts.count;
  const auto drainDeadline = Clock::now() + std::chrono::seconds(kDrainSeconds);
  while (receipts.unique < expected && Clock::now() < drainDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (auto& c : clients) c->end();
  std::lock_guard lock(receipts.mutex);
  std::ofstream samples(samplesPath, std::ios::binary);
  samples.write(reinterpret_cast<const char*>(receipts.latenciesMs.data()),
                std::streamsize(receipts.latenciesMs.size() * sizeof(float)));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  receipts.sending = false;
  const dorvak::PacingCounts held = dorvak::pacingCounts();
  std::printf("done %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %.1f %" PRId64 " %" PRId64
              " %" PRId64 " %" PRIu64 " %" PRIu64 "\n",
              expected, receipts.unique.load(), receipts.doubled.load(), receipts.late, cpu,
              receipts.failed.load(), receipts.cut.load(), receipts.slowed, held.slowed,
              held.waitedOut);
  std::fflush(stdout);
  return 0;
}

// ---- the coordinator

// What the receivers' author check costs per action, against the full parse it stands for.
void printAuthorCheckCost() {
  const std::string action = R"({"a":{"n":1,"s":0,"t":1,)" + strokeBody("1001");
  auto perAction = [&](auto&& check) {
    constexpr int kRounds = 2000;
    size_t named = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) named += check(action).has_value();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return named == kRounds ? us / kRounds : -1.0;
  };
  const double fast = perAction([](const std::string& t) { return dorvak::namedAuthor(t); });
  const double full = perAction([](const std::string& t) {
    const std::optional<Json> message = parseBoundedJson(t);
    return message ? std::optional<int>(1) : std::nullopt;
  });
  std::printf("author check %.1f us per action (a full parse: %.1f us)\n", fast, full);
}

// Seconds of CPU the server has used so far.
double serverCpu(RedisServer& server) {
  const std::string info = server.command({"INFO", "CPU"});
  auto field = [&](const std::string& name) {
    const auto at = info.find(name + ":");
    return at == std::string::npos ? 0.0 : std::atof(info.c_str() + at + name.size() + 1);
  };
  return field("used_cpu_user") + field("used_cpu_sys");
}

// The machine is shared: the servers get ahead of the other work, so that a row measures where
// Redis saturates rather than where it is starved (allowed to root only; said when refused).
void giveCpu(RedisServer& server) {
  const std::string info = server.command({"INFO", "SERVER"});
  const auto at = info.find("process_id:");
  if (at == std::string::npos) return;
  const int pid = std::atoi(info.c_str() + at + 11);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), -10) != 0)
    std::printf("(redis-server %d keeps its priority)\n", pid);
}

// Redis's own time per entry sent, by command, summed over the servers since their last reset:
// where a node's core goes.
std::string commandCosts(const std::vector<RedisServer*>& servers, int64_t entriesSent) {
  std::vector<std::pair<std::string, double>> usec;  // command, microseconds
  for (auto* s : servers) {
    const std::string info = s->command({"INFO", "COMMANDSTATS"});
    size_t at = 0;
    while ((at = info.find("cmdstat_", at)) != std::string::npos) {
      const size_t colon = info.find(':', at);
      const size_t field = info.find("usec=", colon);
      if (colon == std::string::npos || field == std::string::npos) break;
      const std::string name = info.substr(at + 8, colon - at - 8);
      const double us = std::atof(info.c_str() + field + 5);
      auto it = std::find_if(usec.begin(), usec.end(), [&](auto& p) { return p.first == name; });
      if (it == usec.end())
        usec.emplace_back(name, us);
      else
        it->second += us;
      at = colon;
    }
  }
  std::sort(usec.begin(), usec.end(), [](auto& a, auto& b) { return a.second > b.second; });
  std::string text;
  for (size_t i = 0; i < usec.size() && i < 4; ++i) {
    char part[64];
    std::snprintf(part, sizeof part, "%s%s %.1f", i ? ", " : "", usec[i].first.c_str(),
                  usec[i].second / double(std::max<int64_t>(entriesSent, 1)));
    text += part;
  }
  return text;
}

void runRow(const char* label, const std::string& url, std::vector<RedisServer*> servers,
            int sessions, int seconds) {
  static int round = 0;
  const std::string tag = "bench" + std::to_string(++round);
  QTemporaryDir dir;
  std::vector<std::unique_ptr<QProcess>> workers;
  for (int k = 0; k < kMembers; ++k) {
    auto w = std::make_unique<QProcess>();
    w->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    w->start(
        QCoreApplication::applicationFilePath(),
        {"--worker", QString::fromStdString(url), QString::number(k), QString::number(sessions),
         QString::number(seconds), QString::fromStdString(tag), dir.filePath(QString::number(k))});
    workers.push_back(std::move(w));
  }
  auto line = [](QProcess& w, int timeoutMs) {
    while (!w.canReadLine() && w.waitForReadyRead(timeoutMs)) {
    }
    return w.readLine().trimmed().toStdString();
  };
  int joined = 0;
  for (auto& w : workers) joined += std::atoi(line(*w, 180000).substr(6).c_str());
  std::vector<double> cpuBefore;
  for (auto* s : servers) {
    giveCpu(*s);
    s->command({"CONFIG", "RESETSTAT"});
    cpuBefore.push_back(serverCpu(*s));
  }
  const auto start = Clock::now();
  for (auto& w : workers) {
    w->write("go\n");
    w->waitForBytesWritten(10000);  // QProcess writes only while it is waited on
  }
  // Sending takes longer than planned when the library slows it.
  double sentFirst = 1e9, sentLast = 0;
  for (auto& w : workers) {
    const std::string sent = line(*w, (seconds + 600) * 1000);
    const double in = sent.starts_with("sent ") ? std::atof(sent.c_str() + 5) : 0.0;
    sentFirst = std::min(sentFirst, in);
    sentLast = std::max(sentLast, in);
  }
  for (auto& w : workers) {
    w->write("drain\n");
    w->waitForBytesWritten(10000);
  }
  int64_t expected = 0, unique = 0, doubled = 0, late = 0, failed = 0, cut = 0, slowed = 0;
  uint64_t held = 0, heldLongest = 0;
  double workerCpu = 0;
  int silent = 0;  // workers that never reported: all they were to receive counts as lost
  for (auto& w : workers) {
    int64_t e = 0, u = 0, d = 0, l = 0, f = 0, x = 0, z = 0;
    uint64_t h = 0, hl = 0;
    double cpuSeconds = 0;
    // A worker drains for 30 s after its last send, which a loaded machine may delay.
    if (std::sscanf(line(*w, (seconds + kDrainSeconds + 240) * 1000).c_str(),
                    "done %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %lf %" SCNd64 " %" SCNd64
                    " %" SCNd64 " %" SCNu64 " %" SCNu64,
                    &e, &u, &d, &l, &cpuSeconds, &f, &x, &z, &h, &hl) != 10)
      ++silent;
    expected += int64_t(sessions) * (kMembers - 1) * seconds * kRate;
    unique += u;
    doubled += d;
    late += l;
    failed += f;
    cut += x;
    slowed += z;
    held += h;
    heldLongest += hl;
    workerCpu += cpuSeconds;
    w->waitForFinished(60000);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::string cpu;
  for (size_t i = 0; i < servers.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.0f%%", i ? "/" : "",
                  100 * (serverCpu(*servers[i]) - cpuBefore[i]) / wall);
    cpu += text;
  }
  std::vector<float> all;
  for (int k = 0; k < kMembers; ++k) {
    std::ifstream in(dir.filePath(QString::number(k)).toStdString(),
                     std::ios::binary | std::ios::ate);
    // A worker that died before writing left no file: it adds no latencies.
    const std::streamoff end = in ? std::streamoff(in.tellg()) : 0;
    const auto bytes = static_cast<size_t>(std::max<std::streamoff>(end, 0));
    std::vector<float> part(bytes / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(part.data()), std::streamsize(part.size() * sizeof(float)));
    all.insert(all.end(), part.begin(), part.end());
  }
  const std::string costs = commandCosts(servers, int64_t(sessions) * kMembers * seconds * kRate);
  std::sort(all.begin(), all.end());
  auto at = [&](double q) { return all.empty() ? 0.0 : all[size_t(q * (all.size() - 1))]; };
  // Each row starts from empty servers: the streams of a row are gigabytes.
  for (auto* s : servers) s->command({"FLUSHALL"});
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  // Lost: never delivered, live or through a catch-up, by the end of the drain.
  std::printf("%-14s %5d x %d  joined %5d  p50 %8.1f ms  p99 %8.1f ms  lost %8" PRId64
              "  late %8" PRId64 "  doubled %6" PRId64
              "  Redis CPU %s  bench CPU %.0f%%  load %.0f%s\n",
              label, sessions, kMembers, joined, at(0.5), at(0.99), expected - unique, late,
              doubled, cpu.c_str(), 100 * workerCpu / wall, load,
              silent ? ("  workers silent " + std::to_string(silent)).c_str() : "");
  std::printf("  sends slowed %" PRId64 " (held by the library %" PRIu64 ", %" PRIu64
              " of them the longest allowed)  refused (failed events) %" PRId64
              "  links cut %" PRId64 "  sending took %.1f-%.1f s  Redis us per entry sent: %s\n",
              slowed, held, heldLongest, failed, cut, sentFirst, sentLast, costs.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--worker")
    return runWorker(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6],
                     argv[7]);
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::vector<int> rows;
  for (int i = 2; i < argc; ++i) rows.push_back(std::max(1, std::atoi(argv[i])));
  if (rows.empty()) rows = {200, 500, 1000};
  printAuthorCheckCost();
  std::printf(
      "Sessions of %d members, %d actions/s each, %zu-byte actions, %d s of sending per "
      "row, members in %d processes\n",
      kMembers, kRate, strokeBody("1001").size() + 40, seconds, kMembers);
  {
    RedisServer server({"--maxclients", "20000"});
    if (!server.ready()) {
      std::fprintf(stderr, "bench_mars_redis: redis-server did not start\n");
      return 1;
    }
    for (int sessions : rows) runRow("one Redis", server.url(), {&server}, sessions, seconds);
  }
  RedisCluster cluster;
  if (!cluster.ready()) {
    std::fprintf(stderr, "bench_mars_redis: the cluster did not start\n");
    return 1;
  }
  for (int sessions : rows)
    runRow("3-node cluster", cluster.url(0), {&cluster.node(0), &cluster.node(1), &cluster.node(2)},
           sessions, seconds);
  return 0;
}
