/*
 * Plays the library's part by posting through the port's native function table and checks what the
 * listener gets. Posts may come from another thread, are queued, and reach the listener on the UI
 * thread once the event loop runs. Because the caller may free its memory as soon as a post
 * returns, the tests overwrite the texts afterwards. Full histories can instead be handed to a
 * reader in place, which must finish before the post returns.
 */
#include "mars/mars_receive_port.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstring>
#include <thread>

#include "dorvak_mars.h"

namespace {

const DorvakPortApi& api() {
  // nativeApi() hands out an untyped pointer, as the library's C interface takes it; the cast must
  // match the struct in the library's header.
  return *static_cast<const DorvakPortApi*>(MarsReceivePort::nativeApi());
}

struct Received {
  std::vector<MarsPortMessage> messages;
  bool onUiThread = true;
};

void listenInto(MarsReceivePort& port, Received& into) {
  port.listen([&into](const MarsPortMessage& m) {
    // Once one message arrives on another thread the flag stays false, whatever follows.
    into.onUiThread = into.onUiThread && QThread::currentThread() == qApp->thread();
    into.messages.push_back(m);
  });
}

TEST(MarsReceivePortTest, DeliversCopiesOnTheUiThreadInPostOrder) {
  MarsReceivePort port;
  Received got;
  listenInto(port, got);
  const qint64 id = port.nativePort();
  std::thread library([id] {
    for (int i = 0; i < 300; ++i) {
      std::string command = "cmd" + std::to_string(i);
      std::string content = "内容 " + std::to_string(i);
      api().postCommand(id, command.c_str(), content.c_str(), i % 2 == 0);
      // Assigning the same length rewrites the buffer in place, so a port that kept the pointer
      // would show x's in the checks below.
      command.assign(command.size(), 'x');  // freed by the library once the post returned
      content.assign(content.size(), 'x');
      api().postInteger(id, i);
    }
  });
  // The event loop is not running during the join, so a post that waited for the UI thread would
  // hang here.
  library.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.messages.size() == 600; }, 20000));
  EXPECT_TRUE(got.onUiThread);
  for (int i = 0; i < 300; ++i) {
    // Each round posts a command and then an integer, so round 3 fills entries 6 and 7.
    const auto& list = got.messages[2 * i];
    ASSERT_EQ(list.kind, MarsPortMessage::Kind::commandList);
    EXPECT_EQ(list.command, "cmd" + std::to_string(i));
    EXPECT_EQ(list.content, "内容 " + std::to_string(i));
    EXPECT_EQ(list.flag, i % 2 == 0);
    EXPECT_EQ(got.messages[2 * i + 1].value, i);
  }
}

TEST(MarsReceivePortTest, UnknownOrClosedPortsRefusePosts) {
  auto port = std::make_unique<MarsReceivePort>();
  Received got;
  listenInto(*port, got);
  const qint64 id = port->nativePort();
  // True means the post was accepted, not delivered: this message is still queued when the port
  // closes.
  EXPECT_TRUE(api().postInteger(id, 1));
  EXPECT_FALSE(api().postInteger(id + 1000, 1));
  port->close();
  EXPECT_FALSE(api().postInteger(id, 2));
  EXPECT_FALSE(api().postCommand(id, "c", "", false));
  // Gives the queued message its chance to arrive, so the empty list below means it was dropped.
  QCoreApplication::processEvents();
  // What was queued before the close is dropped with it.
  EXPECT_TRUE(got.messages.empty());
  port.reset();
  // The id stays refused after the port object is gone, so a late post from the library does no
  // harm.
  EXPECT_FALSE(api().postInteger(id, 3));
}

TEST(MarsReceivePortTest, MessagesBeforeTheListenerWaitForIt) {
  MarsReceivePort port;
  api().postInteger(port.nativePort(), 0);
  api().postInteger(port.nativePort(), 1);
  // Lets both messages reach the port while nobody listens; they must be kept, not lost.
  QCoreApplication::processEvents();
  Received got;
  listenInto(port, got);
  // Posted after the listener is set, so it must come behind the two that waited.
  api().postInteger(port.nativePort(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.messages.size() == 3; }, 20000));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got.messages[i].value, i);
}

// Builds the 32 bytes of a record from its four words.
std::vector<uint8_t> record(const void* contents, int64_t count, const char* update,
                            int64_t fetchType, size_t size = 32) {
  // The filler is not zero, so any bytes past the four words hold noise that a reader must ignore.
  std::vector<uint8_t> bytes(size, 0xAB);
  const uint64_t words[] = {reinterpret_cast<uintptr_t>(contents), static_cast<uint64_t>(count),
                            reinterpret_cast<uintptr_t>(update), static_cast<uint64_t>(fetchType)};
  // A size of 31 cuts off the last byte of the fetch type; a size of 40 leaves 8 bytes of filler
  // at the end.
  std::memcpy(bytes.data(), words, std::min<size_t>(size, sizeof words));
  return bytes;
}

TEST(MarsReceivePortTest, HistoryRecordsAreReadAndCopiedWhenPosted) {
  std::string first = R"({"a":"第一"})", second = "";
  std::string status = R"({"cp":0})";
  const char* texts[] = {first.c_str(), second.c_str()};
  // The null sits at index 1, the position the error text must name.
  const char* withHole[] = {first.c_str(), nullptr};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    QString error;
    // These expected values are copies, so overwriting the source texts later leaves them intact.
    std::vector<std::string> contents;
    std::optional<std::string> update;
    qint64 fetchType;
  };
  const std::vector<Case> cases = {
      {"two texts and a status", record(texts, 2, status.c_str(), 0), "", {first, ""}, status, 0},
      {"read from the first 32 of 40", record(texts, 1, nullptr, 1, 40), "", {first}, {}, 1},
      {"empty history", record(nullptr, 0, status.c_str(), 0), "", {}, status, 0},
      {"other fetch type", record(nullptr, 0, nullptr, 2), "", {}, {}, 2},
      {"too short", record(texts, 2, nullptr, 0, 31), "Invalid message length: 31", {}, {}, 0},
      {"no array",
       record(nullptr, 2, nullptr, 0),
       "Invalid syncContents pointer with count 2",
       {},
       {},
       0},
      {"negative count", record(texts, -1, nullptr, 0), "Invalid syncCount -1", {}, {}, 0},
      {"a text missing",
       record(withHole, 2, nullptr, 0),
       "Invalid sync content pointer at 1",
       {},
       {},
       0},
  };
  MarsReceivePort port;
  Received got;
  listenInto(port, got);
  for (const auto& c : cases) api().postBytes(port.nativePort(), c.bytes.data(), c.bytes.size());
  // The library frees its texts once the posts returned.
  first.assign(first.size(), 'x');
  // The second text is empty, so only these two have anything to overwrite.
  status.assign(status.size(), 'x');
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.messages.size() == cases.size(); }, 20000));
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto& m = got.messages[i];
    EXPECT_EQ(m.kind, MarsPortMessage::Kind::bytes) << c.name;
    // The full posted length is kept, also for the 31 and 40 byte records.
    EXPECT_EQ(m.bytes.size(), qsizetype(c.bytes.size())) << c.name;
    EXPECT_EQ(m.record.error, c.error) << c.name;
    // A refused record is checked for its error only; its other fields are not compared.
    if (!c.error.isEmpty()) continue;
    EXPECT_EQ(m.record.syncContents, c.contents) << c.name;
    EXPECT_EQ(m.record.update, c.update) << c.name;
    EXPECT_EQ(m.record.fetchType, c.fetchType) << c.name;
  }
}

// A full history goes to the port's reader as the library's own texts, and the post returns only
// once the reader is done with them; an increment is copied as before.
TEST(MarsReceivePortTest, AFullHistoryIsReadInPlaceBeforeThePostReturns) {
  struct Read : MarsHistoryRead {
    std::atomic<bool> done = false;
    // Only notes that the port called it; a real reader would block here until it had finished
    // with the texts.
    void waitUntilRead() override { done = true; }
  };
  std::string a = R"({"a":1})", b = R"({"a":2})", c = R"({"a":3})", d = R"({"a":4})";
  const char* texts[] = {a.c_str(), b.c_str(), c.c_str(), d.c_str()};
  std::vector<const char*> seen;
  std::shared_ptr<Read> read;
  MarsReceivePort port;
  port.setHistoryReader([&](std::vector<std::string_view> views) {
    // Keeps the addresses rather than the texts, to show below that nothing was copied.
    for (const auto& v : views) seen.push_back(v.data());
    read = std::make_shared<Read>();
    return read;
  });
  Received got;
  listenInto(port, got);
  // Fetch type 0 marks the full history and 1 an increment. Without a reader, as in the test
  // above, type 0 is copied as well.
  const auto full = record(texts, 4, nullptr, 0);
  api().postBytes(port.nativePort(), full.data(), full.size());
  // No events have run yet, so the reader must have been called inside the post itself.
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->done);
  EXPECT_EQ(seen, std::vector<const char*>(texts, texts + 4));
  const auto increment = record(texts, 2, nullptr, 1);
  api().postBytes(port.nativePort(), increment.data(), increment.size());
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.messages.size() == 2; }, 20000));
  const MessageContentPair& history = got.messages[0].record;
  EXPECT_TRUE(history.syncContents.empty());
  EXPECT_EQ(history.syncCount, 4);
  EXPECT_EQ(history.readInPlace, read);
  // The test's reader never fills this list: the first three of the four texts are kept as copies
  // beside the in-place read.
  EXPECT_EQ(history.readInPlace->firstTexts, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(got.messages[1].record.syncContents, (std::vector<std::string>{a, b}));
  EXPECT_EQ(got.messages[1].record.readInPlace, nullptr);
}

}  // namespace
