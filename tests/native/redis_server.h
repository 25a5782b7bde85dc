#pragma once

#include <hiredis/hiredis.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Runs one command on a link; answers the reply's text (status, string or error), or its number.
inline std::string redisReplyText(redisContext* link, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(
      redisCommandArgv(link, static_cast<int>(args.size()), argv.data(), lengths.data()));
  if (!r) return "no reply";
  std::string text = r->str ? std::string(r->str, r->len) : std::to_string(r->integer);
  freeReplyObject(r);
  return text;
}

// A redis-server of the test's own on a free loopback port, stopped by its pid.
class RedisServer {
 public:
  // Extra arguments go to redis-server; a cluster node also needs its bus port (port + 10000).
  explicit RedisServer(QStringList extraArgs = {}, bool clusterNode = false)
      : extraArgs_(std::move(extraArgs)), clusterNode_(clusterNode) {
    for (int attempt = 0; attempt < 10 && !ready_; ++attempt) {
      stop();
      port_ = freePort();
      if (port_ != 0) launch();
    }
    connectAdmin();
  }
  ~RedisServer() {
    redisFree(admin_);
    stop();
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  bool ready() const { return ready_; }
  // Stops the server until restart(), which starts it again on the same port.
  void halt() {
    redisFree(admin_);
    admin_ = nullptr;
    stop();
    ready_ = false;
  }
  // Stops the server and starts it again on the same port, with the same data directory.
  bool restart() {
    redisFree(admin_);
    admin_ = nullptr;
    stop();
    launch();
    connectAdmin();
    return ready_;
  }
  int port() const { return port_; }
  std::string url(const std::string& userInfo = "") const {
    return "redis://" + (userInfo.empty() ? "" : userInfo + "@") +
           "127.0.0.1:" + std::to_string(port_);
  }

  // Runs an administrator's command; answers the reply's text (status, string or error).
  std::string command(const std::vector<std::string>& args) { return redisReplyText(admin_, args); }

  // Waits until the stream holds `length` entries; a cluster node is asked with ASKING, so an
  // importing node answers for a slot it does not serve yet.
  bool waitForLength(const std::string& key, const std::string& length) {
    auto current = [&] {
      if (clusterNode_) command({"ASKING"});
      return command({"XLEN", key});
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (current() != length && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return current() == length;
  }

  // Cuts the links whose client name holds the fragment; answers how many.
  int killClients(const std::string& nameFragment) {
    int killed = 0;
    const std::string list = command({"CLIENT", "LIST"});
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find('\n', start);
      if (end == std::string::npos) end = list.size();
      const std::string line = list.substr(start, end - start);
      start = end + 1;
      if (line.find("name=" + nameFragment) == std::string::npos) continue;
      const size_t id = line.find("id=");
      const std::string number = line.substr(id + 3, line.find(' ', id) - id - 3);
      if (command({"CLIENT", "KILL", "ID", number}) == "1") ++killed;
    }
    return killed;
  }

 private:
  int freePort() const {
    for (int attempt = 0; attempt < 20; ++attempt) {
      QTcpServer probe;
      if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
      const int port = probe.serverPort();
      if (!clusterNode_) return port;
      QTcpServer bus;
      if (port < 55535 && bus.listen(QHostAddress::LocalHost, static_cast<quint16>(port + 10000)))
        return port;
    }
    return 0;
  }

  void connectAdmin() {
    if (!ready_) return;
    const timeval timeout{10, 0};
    admin_ = redisConnectWithTimeout("127.0.0.1", port_, timeout);
    if (!admin_ || admin_->err) ready_ = false;
  }

  void launch() {
    ready_ = false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args{"--port",       QString::number(port_),
                           "--bind",       "127.0.0.1",
                           "--save",       "",
                           "--appendonly", "no",
                           "--dir",        dir_.path(),
                           "--daemonize",  "no",
                           "--logfile",    ""};
    process_->start("redis-server", args + extraArgs_);
    if (!process_->waitForStarted(10000)) return;
    QByteArray output;
    // Ready once it says so; gone when the port was taken meanwhile.
    while (process_->state() == QProcess::Running && process_->waitForReadyRead(20000)) {
      output += process_->readAll();
      if (output.contains("Ready to accept connections")) {
        ready_ = true;
        return;
      }
    }
  }

  void stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
      process_->terminate();
      if (!process_->waitForFinished(10000)) process_->kill();
      process_->waitForFinished(10000);
    }
    process_.reset();
  }

  const QStringList extraArgs_;
  const bool clusterNode_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  bool ready_ = false;
  redisContext* admin_ = nullptr;
};
