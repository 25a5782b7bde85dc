// wbhost: a host for the board, for people and for tests. It starts the board, joins it, selects
// the pen, prints every callback on standard output and sends the commands that it reads line by
// line from a script file and then from standard input ("<type> <message>").

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "plugins/host_channel_server.h"
#include "plugins/host_command_line.h"
#include "plugins/host_messenger.h"
#include "plugins/method_channel.h"
#include "plugins/pelorin_plugin.h"
#include "ui/host_command_reference.h"
#include "utils/private_runtime_dir.h"

namespace {

// Writes by length, so a zero byte does not cut the text short, and flushes each line, so that a
// program reading through a pipe sees it at once.
void printLine(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fputc('\n', to);
  std::fflush(to);
}

// Goes to standard error, so that the host's own words do not mix with the callbacks on standard
// output.
void note(const QString& text) { printLine(stderr, ("wbhost: " + text).toStdString()); }

// Takes one board process through its life. start() listens and launches the board; onJoined()
// takes its connection and sends the join, the pen and the script before it begins to read
// standard input. When the input has ended and no command is unanswered, the link is closed, and
// the end of the process then ends the event loop. Everything runs in that loop on one thread, so
// the buffers and counters need no lock.
class Host {
 public:
  Host(QString boardPath, QStringList launchArguments, Json join, QStringList script)
      : boardPath_(std::move(boardPath)),
        launchArguments_(std::move(launchArguments)),
        join_(std::move(join)) {
    // The script is only stored here, since there is no board to send it to before onJoined().
    for (const QString& line : script) pending_.push_back(line.toStdString());
    channel_.setMethodCallHandler([](const MethodCall& call) {
      // Dumped without indentation to keep a callback on one line. Invalid UTF-8 is replaced,
      // because the default handling would throw.
      printLine(stdout, call.method + " " +
                            call.arguments.dump(-1, ' ', false, Json::error_handler_t::replace));
      return MethodResult::success();
    });
    messenger_.onClosed = [this] { onBoardLinkClosed(); };
  }

  bool start() {
    // Must come before the launch, as the board is given the server's name as an argument and
    // connects to it.
    if (!server_.listen(HostChannelServer::uniqueName())) return false;
    server_.onConnected = [this](std::shared_ptr<LocalSocketHostTransport> t) { onJoined(t); };

    // The board's log passes through, its warnings about our commands said as ours.
    board_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The board gets an input pipe of its own, so it cannot take commands from the host's standard
    // input.
    board_.setInputChannelMode(QProcess::ManagedInputChannel);
    QObject::connect(&board_, &QProcess::readyReadStandardError, [this] { relayBoardLog(); });
    // Prints what is left of the log, with a last line that has no newline, before reporting the
    // end. A normal end passes the board's exit code on; a crash is reported as -1 and ends the
    // host with 1.
    QObject::connect(&board_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
      relayBoardLog();
      if (!boardLog_.empty()) relayBoardLine(boardLog_);
      boardLog_.clear();
      note(QStringLiteral("the board ended (%1)").arg(status == QProcess::NormalExit ? code : -1));
      QCoreApplication::exit(status == QProcess::NormalExit ? code : 1);
    });
    QObject::connect(&board_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
      // Only a failed start is handled here, because no finished signal follows it. After a crash
      // that signal does come, and the handler above ends the loop.
      if (error != QProcess::FailedToStart) return;
      note(QStringLiteral("cannot start %1: %2").arg(boardPath_, board_.errorString()));
      QCoreApplication::exit(1);
    });
    QStringList arguments = launchArguments_;
    arguments << QStringLiteral("--host-channel") << server_.fullServerName();
    board_.start(boardPath_, arguments);
    // True says that the server listens and the launch was asked for. Whether the board runs shows
    // later, in the handlers above.
    return true;
  }

 private:
  void onJoined(const std::shared_ptr<LocalSocketHostTransport>& transport) {
    server_.close();  // one board per host
    messenger_.setTransport(transport);
    note(
        QStringLiteral("board connected; type commands as <type> <message>, e.g. "
                       "tool_highlightpen {\"color\":\"#00BF50\",\"size\":\"m\"}"));
    // Sent before everything else, since the later commands are meant for a board that has joined.
    // Nothing waits for an answer in between; the order of sending is enough.
    send({"JoinWhiteBoard", join_.dump()});
    // After a join no tool is active; start with the pen so that the user can draw at once, in
    // a colour that shows on the board's default dark background.
    send({"tool_pen", R"({"color":"#FFFFFF","size":"sm","brush":"normal"})"});
    // The script goes out completely before standard input is watched, so its commands come first
    // even if input is already waiting.
    while (!pending_.empty()) {
      sendLine(pending_.front());
      pending_.pop_front();
    }
    stdin_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(stdin_.get(), &QSocketNotifier::activated, [this] { readInput(); });
  }

  // A read may end in the middle of a line or bring several. After "undo\nre" the first line is
  // sent and "re" stays in input_ until the rest arrives.
  void readInput() {
    char chunk[65536];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // 0 is the end of input; a read error is treated in the same way.
    if (n <= 0) {
      endOfInput();
      return;
    }
    input_.append(chunk, static_cast<size_t>(n));
    for (auto end = input_.find('\n'); end != std::string::npos; end = input_.find('\n')) {
      sendLine(input_.substr(0, end));
      input_.erase(0, end + 1);
    }
  }

  void endOfInput() {
    // At its end the input stays readable, so a notifier left in place would fire again and again.
    stdin_.reset();
    // A last line without a newline still counts as a command.
    if (!input_.empty()) sendLine(input_);
    input_.clear();
    inputEnded_ = true;
    // Called last: the line sent just above has already raised unanswered_, so its answer is
    // waited for too.
    closeWhenAnswered();
  }

  // After the last command has been answered: closing the link tells the board that its host
  // is gone, and it closes its window and ends.
  void closeWhenAnswered() {
    // Asked at the end of input and after each answer, and whichever comes last gets through.
    // closing_ makes sure that the link is closed and the timer set only once.
    if (!inputEnded_ || unanswered_ > 0 || closing_) return;
    closing_ = true;
    if (messenger_.transport()) messenger_.transport()->close();
    // A board that ends in time also ends the event loop, so the timer matters only for one that
    // hangs. Killing it counts as a crash, so the host then exits with 1.
    QTimer::singleShot(10000, &board_, [this] {
      note(QStringLiteral("the board did not end; stopping it"));
      board_.kill();
    });
  }

  void sendLine(const std::string& line) {
    // A line that the parser makes no command of is skipped without a word.
    if (const auto command = HostCommandLine::parse(line)) send(*command);
  }

  void send(const HostCommandLine& command) {
    // Counted before the call, so an answer that arrives during it cannot take the count below
    // zero.
    ++unanswered_;
    // The type is copied into the callback, because the command may be gone by the time its answer
    // comes.
    channel_.invokeMethod(
        "call", command.toArguments(), [this, type = command.type](const MethodResult& r) {
          --unanswered_;
          if (r.isError()) {
            note(QStringLiteral("%1 refused: %2 %3")
                     .arg(QString::fromStdString(type), QString::fromStdString(r.errorCode),
                          QString::fromStdString(r.errorMessage)));
          }
          closeWhenAnswered();
        });
  }

  // Cuts the log into lines as readInput() does for commands; an unfinished line waits in
  // boardLog_ for the next chunk or for the end of the process.
  void relayBoardLog() {
    const QByteArray chunk = board_.readAllStandardError();
    boardLog_.append(chunk.constData(), static_cast<size_t>(chunk.size()));
    for (auto end = boardLog_.find('\n'); end != std::string::npos; end = boardLog_.find('\n')) {
      relayBoardLine(boardLog_.substr(0, end));
      boardLog_.erase(0, end + 1);
    }
  }

  void relayBoardLine(const std::string& line) {
    // A warning about a refused command is reworded with the command's type and its reason, and
    // the raw line is then left out. Other lines pass unchanged.
    if (const auto refusal = PelorinPlugin::refusalOf(line)) {
      note(QStringLiteral("the board warns about %1: %2")
               .arg(QString::fromStdString(refusal->first),
                    QString::fromStdString(refusal->second)));
      return;
    }
    printLine(stderr, line);
  }

  void onBoardLinkClosed() {
    // With the link gone there is nobody to send to, so reading stops. The host itself goes on
    // until the process has ended.
    stdin_.reset();
    if (!closing_) note(QStringLiteral("the board closed the channel"));
  }

  QString boardPath_;
  QStringList launchArguments_;
  Json join_;
  std::deque<std::string> pending_;
  std::string input_;
  std::string boardLog_;  // the board's standard error up to its last full line
  int unanswered_ = 0;
  bool inputEnded_ = false;
  bool closing_ = false;
  // Must stay above channel_, which is built with a reference to it.
  HostMessenger messenger_;
  MethodChannel channel_{PelorinPlugin::kChannelName, messenger_};
  HostChannelServer server_;
  QProcess board_;
  std::unique_ptr<QSocketNotifier> stdin_;
};

}  // namespace

// Settles the launch arguments and the join from positional arguments, options and files, then
// runs the host. It returns 2 for launch arguments, a role or a file it cannot use, 1 when the
// channel cannot be opened, and otherwise what the event loop ends with.
int main(int argc, char** argv) {
  // Made here, the board shares it and it goes once the board has ended.
  const PrivateRuntimeDir runtimeDir;
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("wbhost"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Starts the whiteboard, joins it and sends it the commands read from a script and then "
      "from standard input, one per line: <type> <message>. Prints every callback."));
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption boardOption(
      QStringLiteral("board"),
      QStringLiteral("The board executable (default: whiteboard next to wbhost)."),
      QStringLiteral("path"));
  const QCommandLineOption scriptOption(
      QStringLiteral("script"), QStringLiteral("Commands to send before those of standard input."),
      QStringLiteral("file"));
  const QCommandLineOption infinityOption(QStringLiteral("infinity"),
                                          QStringLiteral("Join with an infinite canvas."));
  const QCommandLineOption marsHostOption(
      QStringLiteral("mars-host"),
      QStringLiteral("The long-link host to join through: redis://[user:password@]host[:port][/db] "
                     "for a session shared through Redis, empty or \"local\" for a board of its "
                     "own (default)."),
      QStringLiteral("url"));
  const QCommandLineOption marsHostFileOption(
      QStringLiteral("mars-host-file"),
      QStringLiteral(
          "Reads the long-link host from the file's first line, so that a password in "
          "it stays off the command line (scripts/provision-session writes such files)."),
      QStringLiteral("file"));
  const QCommandLineOption sessionOption(
      QStringLiteral("session"), QStringLiteral("The session id to join."), QStringLiteral("id"));
  const QCommandLineOption numberOption(QStringLiteral("number"),
                                        QStringLiteral("The joining user's number."),
                                        QStringLiteral("number"));
  const QCommandLineOption ownerOption(QStringLiteral("owner"),
                                       QStringLiteral("The session owner's number (default: the "
                                                      "user's own number when joining as owner)."),
                                       QStringLiteral("number"));
  const QCommandLineOption roleOption(QStringLiteral("role"),
                                      QStringLiteral("0 to join as the owner, 1 as a participant."),
                                      QStringLiteral("role"));
  const QCommandLineOption nickNameOption(QStringLiteral("nickname"),
                                          QStringLiteral("The name the peers see."),
                                          QStringLiteral("name"));
  parser.addOptions({boardOption, scriptOption, infinityOption, marsHostOption, marsHostFileOption,
                     sessionOption, numberOption, ownerOption, roleOption, nickNameOption});
  parser.addPositionalArgument(
      QStringLiteral("launch"),
      QStringLiteral("The board's six launch arguments: owner's number, session id, nickname, "
                     "user number, role (0 owner, 1 participant), one more; then, optionally, "
                     "the long-link host. Default: an owner on a board of its own. The options "
                     "above replace single items."),
      QStringLiteral("[ownerNumber sessionId nickName number role extra [marsHost]]"));
  // The help ends with the commands and their words.
  if (parser.parse(QCoreApplication::arguments()) && parser.isSet(helpOption)) {
    // Handled before process(), which would print its own help and exit without the command
    // reference.
    const std::string help = (parser.helpText() + QLatin1Char('\n')).toStdString();
    std::fputs((help + hostCommandReference()).c_str(), stdout);
    return 0;
  }
  // Reports an unknown option or a missing value and ends the program itself.
  parser.process(app);

  QStringList launch = parser.positionalArguments();
  QString marsHost;
  if (launch.isEmpty()) {
    launch = {QStringLiteral("10001"), QStringLiteral("123456"), QStringLiteral("Host"),
              QStringLiteral("10001"), QStringLiteral("0"),      QStringLiteral("0")};
  }
  // The code below reads and replaces items by position, so the count has to be right before any
  // option is applied.
  if (launch.size() < 6 || launch.size() > 7) {
    note(QStringLiteral("six launch arguments (and the long-link host) are needed, %1 given")
             .arg(launch.size()));
    return 2;
  }
  // Taken off the list, so the board is launched with six arguments whichever way the long-link
  // host was given.
  if (launch.size() == 7) marsHost = launch.takeLast();
  if (parser.isSet(marsHostOption)) marsHost = parser.value(marsHostOption);
  // The file is looked at last, so it wins over --mars-host, which in turn wins over the seventh
  // argument.
  if (parser.isSet(marsHostFileOption)) {
    QFile file(parser.value(marsHostFileOption));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      note(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
      return 2;
    }
    // Trimming removes the newline that readLine() keeps.
    marsHost = QString::fromUtf8(file.readLine()).trimmed();
  }
  if (parser.isSet(sessionOption)) launch[1] = parser.value(sessionOption);
  if (parser.isSet(nickNameOption)) launch[2] = parser.value(nickNameOption);
  if (parser.isSet(numberOption)) launch[3] = parser.value(numberOption);
  if (parser.isSet(roleOption)) launch[4] = parser.value(roleOption);
  // With the default launch, --number 20002 makes 20002 the owner as well, since the role is 0.
  // With --role 1 added the owner stays 10001, unless --owner names another.
  if (parser.isSet(ownerOption)) {
    launch[0] = parser.value(ownerOption);
  } else if (parser.isSet(numberOption) && launch[4] == QLatin1String("0")) {
    launch[0] = launch[3];  // an owner owns the session it joins
  }
  // The join below turns everything but "0" into 1, so without this check a role of 2 would
  // quietly join as a participant.
  if (launch[4] != QLatin1String("0") && launch[4] != QLatin1String("1")) {
    note(QStringLiteral("the role is 0 (owner) or 1 (participant), not %1").arg(launch[4]));
    return 2;
  }

  QStringList script;
  if (parser.isSet(scriptOption)) {
    QFile file(parser.value(scriptOption));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      note(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
      return 2;
    }
    script = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  }

  const QString boardPath =
      parser.isSet(boardOption)
          ? parser.value(boardOption)
          : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("whiteboard"));

  // Built from the settled launch list, so the board is told the same identity on its command line
  // and in the join. The long-link host is only in the join and not among the launch arguments.
  Json join = Json::object();
  join["number"] = launch[3].toStdString();
  join["role"] = launch[4] == QLatin1String("0") ? 0 : 1;
  join["nickName"] = launch[2].toStdString();
  join["sessionId"] = launch[1].toStdString();
  join["owerNumber"] = launch[0].toStdString();
  join["isInfinity"] = parser.isSet(infinityOption) ? 1 : 0;
  join["marsHost"] = marsHost.toStdString();

  // Made after the application object, which its process, sockets and timers need for their
  // events.
  Host host(boardPath, launch, join, script);
  if (!host.start()) return 1;
  return app.exec();
}
