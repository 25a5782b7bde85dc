/*
 * Checks how pictures are fetched over HTTP into a cache folder: what gets stored, which URLs and
 * redirects are refused, how files are named and how the folder is closed to others. In the
 * fixture, request() starts a download and hands back an Outcome that the callback fills in, and
 * waitFor() turns the event loop until that has happened. Each fixture test gets its own server
 * and temporary folder, so hit counts and cached files start from nothing. The tests of static
 * functions need no server.
 */
#include "api/whiteboard_repository.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

#include "api/api_client.h"
#include "tests/api/loopback_http_server.h"

namespace {

// Builds the picture in memory, so the same bytes can be served and later compared with the cached
// file. The size matters to the cap tests, which need one body below the limit and one above it.
QByteArray pngBytes(int w = 40, int h = 30) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(0xFF3366CC);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

// What one request was told.
struct Outcome {
  // Kept apart from path and error, so that "no answer yet" differs from an answer that lacks one
  // of them.
  bool answered = false;
  std::optional<QString> path;
  std::optional<QString> error;
};

class WhiteboardRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.url("/").startsWith("http://127.0.0.1:"));
    // The program's own time-outs (seconds): a busy machine can hold a loopback answer back
    // for longer than any short bound. Only the stalled answer gets a short one.
    server.routes["/pic.png"] = {200, png};
    server.routes["/photo.JPG"] = {200, png};
    server.routes["/missing.png"] = {404, png};
    // The full Content-Length is declared but half the bytes are sent before the close, so the
    // client can tell that the body is short.
    server.routes["/truncated.png"] = {.body = png, .truncate = true};
    server.routes["/stalled.png"] = {.body = png, .stall = true};
    // The pieces leave at 0, 100, 200 and 300 ms, which keeps this download open long enough for
    // other requests to overlap it.
    server.routes["/slow.png"] = {.body = png, .pieces = 4, .pieceDelayMs = 100};
    server.routes["/text.png"] = {200, "this is not a picture"};
    // With no length declared, the client learns the size only from the bytes as they arrive.
    server.routes["/unsized.png"] = {.body = pngBytes(400, 400), .declareLength = false};
  }

  // Starts a download and returns at once; the Outcome is filled in later, or within the call if
  // the repository answers directly. A leading slash means a path on the test server, anything
  // else is passed on as it stands.
  Outcome& request(const QString& urlOrPath) {
    outcomes.push_back(std::make_unique<Outcome>());
    // The Outcome lives on the heap, so this pointer and the returned reference stay good when the
    // vector grows.
    Outcome* o = outcomes.back().get();
    const QString url = urlOrPath.startsWith('/') ? server.url(urlOrPath) : urlOrPath;
    repo.downloadWhiteboardImage(url, folder(), [o](auto path, auto error) {
      o->answered = true;
      o->path = path;
      o->error = error;
    });
    return *o;
  }

  static bool waitFor(const Outcome& o) {
    // The server runs on this thread too, so a blocking wait would keep it from ever answering.
    return QTest::qWaitFor([&] { return o.answered; }, 90000);
  }

  QString folder() const { return dir.filePath("cache"); }
  QStringList cacheFiles() const {
    // Hidden files are listed as well, so a leftover under a dot name would be noticed.
    return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  const QByteArray png = pngBytes();
  QTemporaryDir dir;
  LoopbackHttpServer server;
  WhiteboardRepository repo;
  std::vector<std::unique_ptr<Outcome>> outcomes;
};

TEST_F(WhiteboardRepositoryTest, OnlyACompleteTwoHundredPictureIsCached) {
  struct Case {
    const char* path;
    bool cached;
  };
  const Case cases[] = {{"/pic.png", true},
                        {"/missing.png", false},
                        {"/truncated.png", false},
                        {"/stalled.png", false},
                        {"/text.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // It never sends a byte, so a short time-out ends it however busy the machine is.
    const bool stalls = QString(c.path) == "/stalled.png";
    // Set afresh for each case, or the short limit would carry over from the stalled reply to the
    // one after it.
    repo.receiveTimeoutMs = stalls ? 400 : ApiClient::kReceiveTimeoutMs;
    Outcome& o = request(c.path);
    ASSERT_TRUE(waitFor(o));
    if (stalls) {
      EXPECT_TRUE(o.error && o.error->contains("no data received"));
    }
    // Worked out from the URL rather than from the answer, so a failed download can be checked for
    // a file it should not have made.
    const QString file =
        QDir(folder()).filePath(WhiteboardRepository::cacheFileName(server.url(c.path)));
    EXPECT_EQ(o.path.has_value(), c.cached);
    EXPECT_EQ(o.error.has_value(), !c.cached);
    EXPECT_EQ(QFileInfo::exists(file), c.cached);
    if (c.cached) {
      EXPECT_EQ(*o.path, file);
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), png);
    }
  }
  // Nothing half-written is left behind.
  EXPECT_EQ(cacheFiles(), QStringList{WhiteboardRepository::cacheFileName(server.url("/pic.png"))});
}

TEST_F(WhiteboardRepositoryTest, ACachedPictureIsAnsweredAtOnceWithoutTheNetwork) {
  ASSERT_TRUE(waitFor(request("/pic.png")));
  Outcome& again = request("/pic.png");
  // The event loop has not run since the request, so only a callback made inside the call can have
  // set this.
  EXPECT_TRUE(again.answered) << "answered within the call";
  EXPECT_TRUE(again.path.has_value());
  // Still one hit after two requests: the second was served from the cache.
  EXPECT_EQ(server.hits["/pic.png"], 1);
}

TEST_F(WhiteboardRepositoryTest, TwoUrlsDownloadSideBySide) {
  Outcome& slow = request("/slow.png");
  Outcome& fast = request("/pic.png");
  // The fast picture needs one write while the slow one has pieces due up to 300 ms, so one
  // finishing first shows that they do not queue.
  ASSERT_TRUE(waitFor(fast));
  EXPECT_FALSE(slow.answered) << "the slow one is still arriving";
  ASSERT_TRUE(waitFor(slow));
  EXPECT_TRUE(slow.path.has_value()) << slow.error.value_or("").toStdString();
  EXPECT_TRUE(fast.path.has_value());
}

TEST_F(WhiteboardRepositoryTest, TheSameUrlTwiceSharesOneDownload) {
  Outcome& first = request("/slow.png");
  Outcome& second = request("/slow.png");
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(waitFor(second));
  EXPECT_EQ(first.path, second.path);
  EXPECT_TRUE(first.path.has_value());
  // Both callbacks were answered, yet the server saw a single request: the second caller joined
  // the download in progress.
  EXPECT_EQ(server.hits["/slow.png"], 1);
}

TEST_F(WhiteboardRepositoryTest, OnlyHttpAndHttpsAreFetched) {
  // A real, readable picture, so a file URL would succeed if the scheme were not checked.
  QFile secret(dir.filePath("secret.png"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write(png);
  secret.close();
  // A file, an ftp and a data URL, a text with no scheme, and an http URL with no host. The one
  // without a scheme has no leading slash, or request() would turn it into a server path.
  const QString urls[] = {QUrl::fromLocalFile(secret.fileName()).toString(),
                          "ftp://127.0.0.1/pic.png", "etc/passwd.png", "data:image/png;base64,AAAA",
                          "http:///nohost.png"};
  for (const QString& url : urls) {
    SCOPED_TRACE(url.toStdString());
    Outcome& o = request(url);
    // Checked without waiting: a URL refused up front is answered within the call.
    EXPECT_TRUE(o.answered);
    EXPECT_FALSE(o.path.has_value());
    EXPECT_TRUE(o.error.has_value());
  }
  EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(WhiteboardRepositoryTest, ABodyOverTheCapIsRefused) {
  // Ten bytes of room above the small picture: it passes, while the 400 by 400 one runs over the
  // limit.
  repo.maxBodyBytes = png.size() + 10;
  Outcome& small = request("/pic.png");
  Outcome& big = request("/unsized.png");
  ASSERT_TRUE(waitFor(small));
  ASSERT_TRUE(waitFor(big));
  EXPECT_TRUE(small.path.has_value());
  EXPECT_FALSE(big.path.has_value());
  EXPECT_TRUE(big.error->contains("larger than"));
  EXPECT_EQ(cacheFiles().size(), 1);
  EXPECT_EQ(WhiteboardRepository::kMaxBodyBytes, 32 * 1024 * 1024);
}

// Pictures behind redirects arrive, each hop checked as the first URL was.
TEST_F(WhiteboardRepositoryTest, RedirectsAreFollowedAFewHopsWithTheSameChecks) {
  // The body is not a picture, so storing a redirect's own body would not pass for success.
  const auto redirect = [&](const QString& from, int status, const QByteArray& to) {
    server.routes[from] = {.status = status, .body = "moved", .location = to};
  };
  redirect("/moved.png", 302, server.url("/pic.png").toUtf8());
  redirect("/relative.jpg", 301, "/hop/one");
  // A relative target resolves against the hop that sent it: "two" from /hop/one is /hop/two,
  // which leads on to /photo.JPG. That makes three hops from /relative.jpg.
  redirect("/hop/one", 307, "two");
  redirect("/hop/two", 308, "/photo.JPG");
  redirect("/to-missing.png", 303, "/missing.png");
  redirect("/to-file.png", 302, "file:///etc/passwd");
  redirect("/to-ftp.png", 302, "ftp://127.0.0.1/pic.png");
  redirect("/to-big.png", 302, "/unsized.png");
  // The server leaves the Location header out when it is empty, so the 302 has nowhere to go and
  // is reported as a plain status.
  redirect("/no-target.png", 302, "");
  // With a limit of 5 this links /loop0.png to /loop6.png, which holds the picture. Starting at
  // /loop0.png takes 6 hops, one too many; /few0.png enters at /loop2.png and takes 5.
  for (int i = 0; i <= WhiteboardRepository::kMaxRedirects; ++i)
    redirect(QStringLiteral("/loop%1.png").arg(i), 302,
             QStringLiteral("/loop%1.png").arg(i + 1).toUtf8());
  server.routes[QStringLiteral("/loop%1.png").arg(WhiteboardRepository::kMaxRedirects + 1)] = {200,
                                                                                               png};
  redirect("/few0.png", 302, "/loop2.png");  // exactly the allowed number of hops
  repo.maxBodyBytes = png.size() + 10;

  struct Case {
    const char* path;
    bool cached;
    const char* error;
  };
  const Case cases[] = {
      {"/moved.png", true, ""},
      {"/relative.jpg", true, ""},
      {"/few0.png", true, ""},
      {"/to-missing.png", false, "HTTP status 404"},
      {"/to-file.png", false, "redirect refused"},
      {"/to-ftp.png", false, "redirect refused"},
      {"/to-big.png", false, "larger than"},
      {"/no-target.png", false, "HTTP status 302"},
      {"/loop0.png", false, "more than 5 redirects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome& o = request(c.path);
    ASSERT_TRUE(waitFor(o));
    EXPECT_EQ(o.path.has_value(), c.cached) << o.error.value_or("").toStdString();
    if (c.cached) {
      // Named after the URL the peer sent, whatever the hops were called.
      EXPECT_EQ(QFileInfo(*o.path).fileName(),
                WhiteboardRepository::cacheFileName(server.url(c.path)));
      QFile f(*o.path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), png);
    } else {
      EXPECT_TRUE(o.error && o.error->contains(c.error)) << o.error.value_or("").toStdString();
    }
  }
  // One file for each of the three successes: hops are not stored under their own names and
  // failures leave nothing.
  EXPECT_EQ(cacheFiles().size(), 3);
}

TEST(WhiteboardRepositoryRedirectTest, NoHopLeavesHttpOrDowngradesHttps) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // The host may change and http may move up to https, but https may not fall back to http.
  // Upper-case schemes are listed because QUrl lower-cases them, so they must give the same
  // verdict.
  const Case cases[] = {
      {"http://h/a.png", "http://g/b.png", true},      {"http://h/a.png", "https://g/b.png", true},
      {"https://h/a.png", "https://g/b", true},        {"https://h/a.png", "HTTPS://g/b.png", true},
      {"https://h/a.png", "http://g/b.png", false},    {"HTTPS://h/a.png", "http://g/b.png", false},
      {"http://h/a.png", "file:///etc/passwd", false}, {"http://h/a.png", "ftp://g/b.png", false},
      {"http://h/a.png", "http:///b.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WhiteboardRepository::isAllowedRedirect(QUrl(c.from), QUrl(c.to)), c.allowed)
        << c.from << " -> " << c.to;
  }
}

TEST_F(WhiteboardRepositoryTest, DroppingTheRepositoryEndsDownloadsSilently) {
  auto own = std::make_unique<WhiteboardRepository>();
  bool answered = false;
  own->downloadWhiteboardImage(server.url("/slow.png"), folder(),
                               [&](auto, auto) { answered = true; });
  own.reset();
  // Twice the 300 ms over which the slow reply is sent, so a late callback or file would have had
  // time to show.
  QTest::qWait(600);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST(WhiteboardRepositoryNamesTest, CacheFileNames) {
  struct Case {
    const char* url;
    const char* ext;
  };
  // The extension comes from the last part of the URL's path, in lower case, leaving out query and
  // fragment; one that is missing or not accepted becomes png. The hash covers the whole URL text,
  // so "pic.webp?x=1.exe" is hashed with its query but ends in webp.
  const Case cases[] = {
      {"http://h/a/pic.jpg", "jpg"},        {"http://h/a/pic.JPEG", "jpeg"},
      {"http://h/a/pic.", "png"},           {"http://h/a/pic", "png"},
      {"http://h/a.b/pic", "png"},          {"http://h/pic.webp?x=1.exe", "webp"},
      {"http://h/pic.exe", "png"},          {"http://h/pic.png/../../x.sh", "png"},
      {"http://h/pic.gif#frag.bmp", "gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(WhiteboardRepository::cacheFileName(c.url),
              WhiteboardRepository::md5Hash(c.url) + "." + c.ext);
  }
  EXPECT_EQ(WhiteboardRepository::md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(WhiteboardRepositoryFolderTest, TheCacheFolderIsPrivate) {
  QTemporaryDir dir;
  // Neither "a" nor "cache" exists yet, so the parent has to be made too.
  const QString folder = dir.filePath("a/cache");
  QString error;
  ASSERT_TRUE(WhiteboardRepository::ensurePrivateFolder(folder, &error)) << error.toStdString();
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther;
  EXPECT_FALSE(QFileInfo(folder).permissions() & others);
  EXPECT_TRUE(QFileInfo(folder).permissions() & QFile::WriteOwner);

  // An existing open folder of ours is closed; a link is refused.
  const QString open = dir.filePath("open");
  ASSERT_TRUE(QDir().mkdir(open));
  QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadOther | QFile::ExeOther);
  ASSERT_TRUE(WhiteboardRepository::ensurePrivateFolder(open, &error));
  EXPECT_FALSE(QFileInfo(open).permissions() & others);
  const QString link = dir.filePath("link");
  // The link points at the folder accepted just above, so the refusal can only be about the link
  // itself.
  ASSERT_TRUE(QFile::link(open, link));
  EXPECT_FALSE(WhiteboardRepository::ensurePrivateFolder(link, &error));

  // It has to lie below the temporary folder and not be that folder, which other programs share
  // and which must not be closed to them.
  EXPECT_TRUE(WhiteboardRepository::defaultCacheFolder().startsWith(QDir::tempPath() + "/"));
  EXPECT_NE(WhiteboardRepository::defaultCacheFolder(), QDir::tempPath());
}

}  // namespace
