/*
 * Tests how the monitor joins two kinds of news, the connection types and whether the internet can
 * be reached, into one status that it pushes only when it differs from the last. A fake source
 * plays the network: a test changes its answers and emits its signals. Statuses arrive through the
 * event loop, so a test waits for a number of them before reading, and drains the loop before it
 * claims that nothing more came. The last test asks the real platform instead.
 */
#include "utils/network_monitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QNetworkInformation>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <chrono>

namespace {

using C = ConnectivityResult;

// A network the test drives: it sends the notifications, and holds reachability answers back
// until it lets them go.
class FakeNetworkSource : public NetworkSource {
 public:
  QList<C> types{C::wifi};
  bool reachable = true;
  bool holdAnswers = false;

  FakeNetworkSource() { gate_.setSingleShot(true); }
  QCoro::Task<QList<C>> checkConnectivity() override { co_return types; }
  QCoro::Task<bool> hasInternetAccess() override {
    // A held question waits on a timer that is an hour away. releaseAnswers() restarts the same
    // timer with no delay, which lets every waiting question go on.
    if (holdAnswers) {
      // The timer's own awaiter: awaiting its private timeout signal through qCoro() binds
      // Qt's null signal tag to a reference.
      if (!gate_.isActive()) gate_.start(std::chrono::hours(1));
      co_await gate_;
    }
    // Read after the wait, so a held answer carries the value at its release and not the one at
    // the time of asking.
    co_return reachable;
  }
  // holdAnswers stays set, so a question asked after the release is held again.
  void releaseAnswers() { gate_.start(0); }

 private:
  QTimer gate_;
};

class NetworkMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto source = std::make_unique<FakeNetworkSource>();
    // Taken before the move: the monitor then owns the source, and this pointer is good for as
    // long as monitor_ lives.
    source_ = source.get();
    monitor_ = std::make_unique<NetworkMonitor>(std::move(source));
    QObject::connect(monitor_.get(), &NetworkMonitor::onStatusChanged,
                     [this](const NetworkStatus& s) { statuses_.push_back(s); });
  }
  // Also true when more than n have come, so tests that care check the exact number after drain().
  bool waitForStatuses(size_t n) {
    return QTest::qWaitFor([&] { return statuses_.size() >= n; }, 20000);
  }
  // Lets every queued delivery through, so that a missing status is really missing.
  void drain() {
    // Handling one event may queue the next, so a single pass would not be enough.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  FakeNetworkSource* source_ = nullptr;
  std::unique_ptr<NetworkMonitor> monitor_;
  std::vector<NetworkStatus> statuses_;
};

TEST(CompareConnectivityListsTest, SameTypesAsOftenInAnyOrder) {
  struct Case {
    QList<C> a, b;
    bool same;
  };
  // The lists are compared by how often each type occurs. {wifi, wifi} and {wifi, ethernet} have
  // equal lengths and still differ.
  const std::vector<Case> cases = {
      {{C::wifi, C::ethernet}, {C::ethernet, C::wifi}, true},
      {{C::wifi, C::wifi}, {C::wifi, C::ethernet}, false},
      {{C::wifi}, {C::wifi, C::wifi}, false},
      {{C::none}, {C::none}, true},
      {{}, {}, true},
      {{C::mobile}, {C::vpn}, false},
      {{C::wifi, C::wifi, C::vpn}, {C::vpn, C::wifi, C::wifi}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareConnectivityLists(c.a, c.b), c.same)
        << NetworkStatus{c.a, true}.toString().toStdString() << " / "
        << NetworkStatus{c.b, true}.toString().toStdString();
    // Swapped as well: merely looking for the first list's types in the second would accept {wifi,
    // wifi} against {wifi, ethernet}, but not the other way round.
    EXPECT_EQ(compareConnectivityLists(c.b, c.a), c.same);
  }
}

TEST(NetworkStatusTest, TextForm) {
  EXPECT_EQ(NetworkStatus({C::wifi, C::vpn}, true).toString(),
            "NetworkStatus([ConnectivityResult.wifi, ConnectivityResult.vpn], 实际可用: true)");
  // A default status holds the single type none, not an empty list.
  EXPECT_EQ(NetworkStatus().toString(),
            "NetworkStatus([ConnectivityResult.none], 实际可用: false)");
}

TEST_F(NetworkMonitorTest, StartsWithTheCurrentNetworkAndPushesOnlyRealChanges) {
  monitor_->start();
  // A second start must not bring a second first status; the count of 1 below covers this.
  monitor_->start();
  ASSERT_TRUE(waitForStatuses(1));
  EXPECT_EQ(statuses_[0], (NetworkStatus{{C::wifi}, true}));

  emit source_->connectivityChanged({C::wifi});  // the same again
  emit source_->reachabilityChanged(true);
  drain();
  EXPECT_EQ(statuses_.size(), 1u);

  // Set before the signal, because the monitor asks again after a type change and has to get the
  // new answer.
  source_->reachable = false;
  emit source_->connectivityChanged({C::none});
  ASSERT_TRUE(waitForStatuses(2));
  EXPECT_EQ(statuses_[1], (NetworkStatus{{C::none}, false}));
  // Only the reachability changes now, so the types stay at none from the step before.
  emit source_->reachabilityChanged(true);
  ASSERT_TRUE(waitForStatuses(3));
  EXPECT_EQ(statuses_[2], (NetworkStatus{{C::none}, true}));
  drain();
  EXPECT_EQ(statuses_.size(), 3u);
}

TEST_F(NetworkMonitorTest, AReachabilityChangeBeforeTheFirstAnswerCarriesOnlyNone) {
  // Set before start(), so the first question is still open when the change comes in and the types
  // are still at their default.
  source_->holdAnswers = true;
  monitor_->start();
  emit source_->reachabilityChanged(true);
  ASSERT_TRUE(waitForStatuses(1));
  EXPECT_EQ(statuses_[0], (NetworkStatus{{C::none}, true}));
  source_->releaseAnswers();
  ASSERT_TRUE(waitForStatuses(2));
  EXPECT_EQ(statuses_[1], (NetworkStatus{{C::wifi}, true}));
}

TEST_F(NetworkMonitorTest, ACheckerChangeWhileATypeChangeAwaitsItsAnswerIsPushedFirst) {
  monitor_->start();
  ASSERT_TRUE(waitForStatuses(1));
  // Set only after the first status has arrived, so just the question that follows the type change
  // is held.
  source_->holdAnswers = true;
  source_->reachable = false;
  emit source_->connectivityChanged({C::ethernet});
  emit source_->reachabilityChanged(false);
  ASSERT_TRUE(waitForStatuses(2));
  // The new types are already known when the checker's change is pushed.
  EXPECT_EQ(statuses_[1], (NetworkStatus{{C::ethernet}, false}));
  source_->releaseAnswers();
  drain();
  // The answer repeats that status: nothing more.
  EXPECT_EQ(statuses_.size(), 2u);
}

TEST_F(NetworkMonitorTest, AfterDisposeNothingArrives) {
  monitor_->start();
  ASSERT_TRUE(waitForStatuses(1));
  // The delivery is already queued when dispose() runs, so dispose() has to stop that one too and
  // not only later changes.
  emit source_->reachabilityChanged(false);  // pushed, still on its way
  monitor_->dispose();
  emit source_->connectivityChanged({C::mobile});
  emit source_->reachabilityChanged(true);
  drain();
  EXPECT_EQ(statuses_.size(), 1u);
  monitor_->start();  // not restarted
  drain();
  EXPECT_EQ(statuses_.size(), 1u);
}

TEST(DefaultNetworkSourceTest, TheFirstStatusIsWhatThePlatformReports) {
#ifdef __SANITIZE_ADDRESS__
  // Qt's D-Bus thread, which the platform's backend starts, leaks at exit on some machines.
  GTEST_SKIP() << "the platform's network service is not asked in a sanitized build";
#endif
  setPlatformNetworkAllowed(true);
  // Turns the platform off again even when an ASSERT leaves the test early, so that later tests do
  // not ask it.
  const auto restore = qScopeGuard([] { setPlatformNetworkAllowed(false); });
  NetworkMonitor monitor;
  std::vector<NetworkStatus> statuses;
  QObject::connect(&monitor, &NetworkMonitor::onStatusChanged,
                   [&](const NetworkStatus& s) { statuses.push_back(s); });
  monitor.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.empty(); }, 20000));
  const NetworkStatus& first = statuses.front();
  const QNetworkInformation* info = QNetworkInformation::instance();
  if (!info) {
    // No backend to ask: one fixed status the loopback sessions can rely on.
    EXPECT_EQ(first.connectivity, QList<C>{C::other});
    EXPECT_TRUE(first.isInternetAvailable);
    return;
  }
  // Only Online counts as internet access; a reach limited to the local network or site does not.
  const bool online = info->reachability() == QNetworkInformation::Reachability::Online;
  const bool disconnected = info->reachability() == QNetworkInformation::Reachability::Disconnected;
  EXPECT_EQ(first.isInternetAvailable, online);
  ASSERT_EQ(first.connectivity.size(), 1);
  // The type is none exactly when disconnected, so a limited reach gives some other type together
  // with no internet.
  EXPECT_EQ(first.connectivity.front() == C::none, disconnected);
}

}  // namespace
