// What the relay of a provisioned session adds to an action's way into the log, on loopback:
// the time from a member's call that stores an action to a reader's blocking read answering it,
// straight (the append function) and through the relay (the member's inbox, then the relay's
// move). Starts a redis-server of its own.
//
//   bench_relay_latency [samples]
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "redis_link.h"
#include "session_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

// The zeroed address asks for port 0, for which the kernel picks a free port, and getsockname
// tells which one. The socket is closed again so that redis-server can bind that port itself.
int freePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// The server may not accept connections yet when its start command returns, so this tries up to
// 100 times, 50 ms apart, about 5 s in all, then gives null. A failed attempt still yields a
// context, which has to be freed.
redisContext* linkTo(int port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    redisContext* c = redisConnect("127.0.0.1", port);
    if (c && !c->err) return c;
    redisFree(c);
    usleep(50000);
  }
  return nullptr;
}

std::string run(redisContext* c, const std::vector<std::string>& args) {
  dorvak::Reply r = dorvak::command(c, args);
  return r ? dorvak::str(r.get()) + std::to_string(r->integer) : "no reply";
}

// Microseconds from each store call's start to the reader's XREAD answering its entry.
std::vector<double> measure(redisContext* writer, redisContext* reader, int samples, bool relayed) {
  std::vector<double> out;
  const std::string log = "wb:{b}:log";
  // "$" asks for entries added after the read begins. Later rounds pass the id of the last entry
  // seen.
  std::string last = "$";
  for (int i = 1; i <= samples; ++i) {
    // The first sample sends 1 with predecessor 0, the second 2 with 1, and so on. Both runs count
    // from 1 and differ in the "r" or "d" sent ahead of the number.
    const std::string seq = std::to_string(i), prev = std::to_string(i - 1);
    // The number after the function's name tells FCALL how many of the following words are keys,
    // so it must change along with the key list.
    std::vector<std::string> call =
        relayed ? std::vector<std::string>{"FCALL", "dorvak_submit_1", "2", "wb:{b}:m:1:inbox",
                                           "wb:{b}:m:1:seq"}
                : std::vector<std::string>{"FCALL", "dorvak_append_1", "3",
                                           log,     "wb:{b}:m:1",      "wb:{b}:m:1:seq"};
    call.insert(call.end(), {relayed ? "r" : "d", seq, prev, "8", "k", "action", "u", "1", "c", "x",
                             "d", std::string(4300, 'a')});
    dorvak::appendArgv(reader, {"XREAD", "BLOCK", "5000", "STREAMS", log, last});
    // The read is only written out here, without waiting for its answer, since waiting would block
    // this thread before it could make the store call.
    int done = 0;
    while (!done && redisBufferWrite(reader, &done) == REDIS_OK) {
    }
    usleep(2000);  // the reader is blocked before the call starts
    const auto start = Clock::now();
    // This waits for the writer's own reply before the reader's is fetched, so the measured time
    // ends when both are in.
    dorvak::command(writer, call);
    dorvak::Reply r = dorvak::nextReply(reader);
    const auto end = Clock::now();
    // A read that times out after 5 s answers nil instead of an array. That ends the run, and the
    // samples taken so far are kept.
    if (!r || r->type != REDIS_REPLY_ARRAY) break;
    // The path leads through the first stream, its list of entries and the first entry to that
    // entry's id.
    last = dorvak::str(r->element[0]->element[1]->element[0]->element[0]);
    out.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Expects ascending values, as measure returns them. A quantile takes the sample at the
// rounded-down index: for 500 samples p99 is 0.99 * 499 = 494.01, so index 494. The empty case
// leaves first because size() - 1 would wrap around.
void print(const char* name, const std::vector<double>& us) {
  if (us.empty()) return (void)std::printf("%s: no samples\n", name);
  auto at = [&](double q) { return us[static_cast<size_t>(q * (us.size() - 1))]; };
  std::printf("%-8s p50 %7.0f us  p90 %7.0f us  p99 %7.0f us  (%zu samples)\n", name, at(0.5),
              at(0.9), at(0.99), us.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 500;
  const int port = freePort();
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char dir[] = "/tmp/bench-relay-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string start = "redis-server --port " + std::to_string(port) +
                            " --bind 127.0.0.1 --save '' --appendonly no --daemonize yes --dir " +
                            dir + " --pidfile " + dir + "/pid --logfile " + dir + "/log";
  if (std::system(start.c_str()) != 0) return 1;
  // Two connections are needed because the reader's is held by its blocking XREAD while the writer
  // makes the store call.
  redisContext* writer = linkTo(port);
  redisContext* reader = linkTo(port);
  if (!writer || !reader) return 1;
  const std::string here = __FILE__;
  std::ifstream file(here.substr(0, here.rfind("bench/")) + "native/src/session_functions.lua");
  std::stringstream functions;
  functions << file.rdbuf();
  run(writer, {"FUNCTION", "LOAD", "REPLACE", functions.str()});
  run(writer, {"SADD", "wb:{b}:relay", "1"});
  print("direct", measure(writer, reader, samples, false));
  {
    // The relay lives only in this block, so the direct run is measured without it, and it is gone
    // before the server is shut down.
    dorvak::RedisUrl url;
    url.host = "127.0.0.1";
    url.port = port;
    dorvak::SessionRelay relay(url, "b");
    print("relayed", measure(writer, reader, samples, true));
  }
  run(writer, {"SHUTDOWN", "NOSAVE"});
  return 0;
}
