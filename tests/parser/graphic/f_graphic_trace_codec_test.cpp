/*
 * Checks how a pen stroke travels between a trace object and the JSON that boards exchange. The
 * saver turns a trace into a message with a fixed key order, and the loader builds a trace back
 * from one, or gives null for a message it refuses. Tables of small messages fix which values are
 * taken, clamped, defaulted or refused, and that refusals leave a log line. The last test splits
 * loading in two, with the samples read on a worker thread and the trace built afterwards, and
 * compares that trace with one loaded in a single step, down to the drawn pixels.
 */
#include "parser/graphic/f_graphic_trace_codec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "parser/action/f_action_edit_codecs.h"
#include "parser/parser_utils.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

class GraphicTraceCodecTest : public WbTest {
 protected:
  // Null stands for two outcomes here: the loader refused the message, or it built a graphic that
  // is not a trace. Malformed JSON text would throw from the parse instead, so the cases below
  // keep their text well formed and spoil only the values.
  std::shared_ptr<FGraphicTrace> load(const std::string& text) {
    return std::dynamic_pointer_cast<FGraphicTrace>(loader.load4Remote(Json::parse(text)));
  }
  FGraphicTraceSaver saver;
  FGraphicTraceLoader loader;
};

TEST_F(GraphicTraceCodecTest, WritesCommonThenTraceKeys) {
  FGraphicTrace trace;
  trace.gid = "g_1";
  trace.setPenColor(QColor(0x12, 0x34, 0x56));
  trace.setPenSize(4);
  // The event times 5 and 6 are not part of the expected text. Coordinates are cut to four
  // decimals, not rounded: 0.123456789 becomes 0.1234, where rounding would give 0.1235, and
  // -0.98765 becomes -0.9876. A point made without a pressure is written with 1.0.
  trace.setPointList({PenPoint(5, {0.5, 0.25}), PenPoint(6, {0.123456789, -0.98765}, 0.5)});
  trace.setCanvasSize(1600, 900);
  trace.setNameLabelStartPointF(0.5, 0.25);
  const auto g = saver.save4Remote(trace);
  ASSERT_TRUE(g);
  // Comparing the dumped text checks the order of the keys as well as their values, so moving a
  // key in the saver fails here even when a reader would not care.
  EXPECT_EQ(
      g->dump(),
      R"({"id":"g_1","transform":null,"type":1,"delete":1,"props":{"index":-1,"color":"#123456","alpha":255},)"
      R"("nl_p_x":0.5,"nl_p_y":0.25,"curWidth":1600,"curHeight":900,)"
      R"("pc":"#123456","ps":4.0,"pt":2,"points":[[0.5,0.25,1.0],[0.1234,-0.9876,0.5]]})");
}

TEST_F(GraphicTraceCodecTest, PenKindOnTheWire) {
  struct Case {
    PenType written;
    int pt;
    PenType read;
  };
  // The trip is lossy on purpose of the table: three pen kinds share code 3, and that code reads
  // back as FOUNTAINPEN_WITHSPEED. A trace written with PRESSURES therefore comes back as another
  // kind, while code 2 keeps its kind.
  const Case cases[] = {
      {PenType::NORMALPEN, 2, PenType::NORMALPEN},
      {PenType::FUNTAINPEN, 3, PenType::FOUNTAINPEN_WITHSPEED},
      {PenType::PRESSURES, 3, PenType::FOUNTAINPEN_WITHSPEED},
      {PenType::FOUNTAINPEN_WITHSPEED, 3, PenType::FOUNTAINPEN_WITHSPEED},
  };
  for (const auto& c : cases) {
    FGraphicTrace trace;
    trace.gid = "g";
    trace.setPen(c.written);
    const auto g = saver.save4Remote(trace);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["pt"], c.pt);
    const auto back = std::dynamic_pointer_cast<FGraphicTrace>(loader.load4Remote(*g));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->penType(), c.read);
  }
  // Codes outside 1..4 draw with the fountain pen.
  for (const char* text : {R"({"id":"g","pt":0})", R"({"id":"g","pt":7})"}) {
    // An unknown code does not refuse the stroke; it still loads, only without the normal pen.
    auto t = load(text);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->hasNormalPen());
  }
}

TEST_F(GraphicTraceCodecTest, ReadsTraceKeys) {
  struct Case {
    const char* name;
    const char* json;
    bool loads;
    QRgb color;
    int alpha;
  };
  // Opaque black is the colour a trace keeps when the message gives none that is used.
  const QRgb black = 0xFF000000;
  // The stroke's alpha is held apart from the pen colour: props alpha 128 leaves the colour at
  // 0xFF102030. A props colour without its # makes the load pass over the alpha beside it too,
  // hence 255, yet when "pc" supplies the colour the props alpha 7 still counts. Rows that must
  // not load carry zeros that are never compared.
  const Case cases[] = {
      {"pc", R"({"id":"g","pc":"#102030"})", true, 0xFF102030, 255},
      {"props colour without pc", R"({"id":"g","props":{"color":"#102030","alpha":128}})", true,
       0xFF102030, 128},
      {"props colour without #", R"({"id":"g","props":{"color":"102030","alpha":128}})", true,
       black, 255},
      {"pc wins over props", R"({"id":"g","pc":"#0000FF","props":{"color":"#FF0000","alpha":7}})",
       true, 0xFF0000FF, 7},
      {"alpha clamped", R"({"id":"g","pc":"#102030","props":{"alpha":999}})", true, 0xFF102030,
       255},
      {"alpha clamped low", R"({"id":"g","pc":"#102030","props":{"alpha":-5}})", true, 0xFF102030,
       0},
      {"pt real", R"({"id":"g","pt":2.0})", false, 0, 0},
      {"pc not a colour", R"({"id":"g","pc":"#XYZ"})", false, 0, 0},
      {"props not an object", R"({"id":"g","props":[1]})", false, 0, 0},
      {"props alpha real", R"({"id":"g","props":{"alpha":1.0}})", false, 0, 0},
      {"props alpha missing", R"({"id":"g","props":{"color":"#102030"}})", false, 0, 0},
      {"props bad colour", R"({"id":"g","props":{"color":"#12","alpha":1}})", false, 0, 0},
      {"ps text", R"({"id":"g","ps":"x"})", false, 0, 0},
      {"no id", R"({"pc":"#102030"})", false, 0, 0},
      {"id a number", R"({"id":5})", false, 0, 0},
      {"one canvas side", R"({"id":"g","curWidth":100})", false, 0, 0},
      {"canvas side real", R"({"id":"g","curWidth":100,"curHeight":9.0})", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto t = load(c.json);
    ASSERT_EQ(bool(t), c.loads);
    // A refused message has no trace to inspect, so the row ends once its log line is found.
    if (!t) {
      EXPECT_TRUE(log.contains("graphic skipped")) << "a log line names the failure";
      continue;
    }
    EXPECT_EQ(t->getPenColor().rgba(), c.color);
    EXPECT_EQ(t->alpha, c.alpha);
  }
}

// A stroke's "pc" and a recolour of the same text (the peer's props map and the trace's own
// modify) take the same colour or refuse it alike.
TEST_F(GraphicTraceCodecTest, PenColourAndRecolourReadOneRule) {
  struct Case {
    const char* text;
    std::optional<QRgb> argb;  // empty: refused
  };
  // The text is read as a hexadecimal number. Six digits get an alpha of FF, but "#fff" is no
  // shorthand: it is the number FFF with no alpha added, 0x00000FFF. Nine digits keep their low 32
  // bits, so 1FFFF0000 gives FFFF0000. The prefix 0x counts only in lower case, and a sign or a
  // leading space refuses the text.
  const Case cases[] = {
      {"#102030", 0xFF102030},   {"102030", 0xFF102030},     {"0x102030", 0xFF102030},
      {"#80102030", 0x80102030}, {"#fff", 0x00000FFF},       {"#1FFFF0000", 0xFFFF0000},
      {"#GG0000", std::nullopt}, {"0X12", std::nullopt},     {"", std::nullopt},
      {"-1", std::nullopt},      {" #102030", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    const auto stroke = load(Json{{"id", "g"}, {"pc", c.text}}.dump());
    ASSERT_EQ(bool(stroke), c.argb.has_value());
    if (stroke) {
      EXPECT_EQ(stroke->getPenColor().rgba(), *c.argb);
    }

    // The props map is keyed by graphic id, so the same inner object serves both the peer's reader
    // here and the trace's own modify below.
    const Json props{{"g", {{"color", c.text}}}};
    // This reader reports a refusal by throwing, whereas modify returns false; the flag brings
    // both to one form that can be compared with the table.
    bool peerTakes = true;
    try {
      FActionModifyGraphicLoader::readPropsMap(props);
    } catch (const std::runtime_error&) {
      peerTakes = false;
    }
    EXPECT_EQ(peerTakes, c.argb.has_value()) << "the peer's recolour";
    FGraphicTrace trace;
    ASSERT_EQ(trace.modify(props["g"]), c.argb.has_value()) << "the trace's own recolour";
    if (c.argb) {
      EXPECT_EQ(trace.getPenColor().rgba(), *c.argb);
    }
  }
}

TEST_F(GraphicTraceCodecTest, ReadsPoints) {
  // A wrong entry can have three results: a non-list entry is skipped, a list too short for a
  // point becomes (0, 0), and a list with a non-number in it refuses the stroke. An explicit
  // pressure of 0 stays 0 and is not taken for a missing one, which reads as 1.
  auto t = load(R"({"id":"g","points":[[0.5,0.25],[0.5],7,"x",[0.1,0.2,0.5],[0.3,0.4,0]]})");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->points.size(), 4u);  // the number and the text are skipped
  EXPECT_EQ(t->points[0].point, QPointF(0.5, 0.25));
  EXPECT_EQ(t->points[0].pressure, 1.0);
  EXPECT_EQ(t->points[1].point, QPointF(0, 0));  // [0.5]: too short for a point
  EXPECT_EQ(t->points[1].pressure, 1.0);
  EXPECT_EQ(t->points[2].pressure, 0.5);
  EXPECT_EQ(t->points[3].pressure, 0.0);
  EXPECT_EQ(t->transformedPoints().size(), 4u);
  // Strict entries and the cap.
  EXPECT_FALSE(load(R"({"id":"g","points":[[0.5,"x"]]})"));
  EXPECT_FALSE(load(R"({"id":"g","points":[[0.5,0.5,"x"]]})"));
  // JSON text has no way to write infinity, so the value is put into the parsed object directly.
  Json inf = Json::parse(R"({"id":"g"})");
  inf["points"] = {{0.5, std::numeric_limits<double>::infinity()}};
  EXPECT_FALSE(loader.load4Remote(inf));
  EXPECT_TRUE(load(R"({"id":"g","points":"x"})"));  // not a list: no points
  Json many = Json::parse(R"({"id":"g"})");
  many["points"] = Json::array();
  // The loop runs up to and including the limit, which makes one entry more than kMaxListItems.
  for (size_t i = 0; i <= ParserUtils::kMaxListItems; ++i) many["points"].push_back({0.5, 0.5});
  EXPECT_FALSE(loader.load4Remote(many));
}

// A stroke too long to draw in reasonable time is refused with its line; anything a hand draws
// passes.
TEST_F(GraphicTraceCodecTest, BoundsPointsAndLength) {
  // Calls `at` once per point in rising order, so a generator that draws random numbers gives a
  // repeatable stroke.
  const auto stroke = [](size_t n, auto at) {
    Json map = Json::parse(R"({"id":"g_big"})");
    map["points"] = Json::array();
    for (size_t i = 0; i < n; ++i) {
      const QPointF p = at(i);
      map["points"].push_back({p.x(), p.y(), 1.0});
    }
    return map;
  };
  const size_t most = FGraphicTraceLoader::kMaxRemotePoints;
  const double side = FGraphicTraceLoader::kMaxRemoteLength;
  // Back and forth across the page: each segment 1 long.
  const auto across = [](size_t i) { return QPointF(i % 2, 0.5); };
  // Steps of a millionth keep the path short, so these rows meet the bound on the number of points
  // and not the one on length: 10 000 such points would be only about 0.01 long.
  const auto tiny = [](size_t i) { return QPointF(0.5 + 1e-6 * (i % 2), 0.5); };
  // The seed is fixed so that a failing run can be repeated.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto scattered = [&](size_t) {
    return QPointF(std::round(unit(random) * 1e4) / 1e4, std::round(unit(random) * 1e4) / 1e4);
  };
  struct Case {
    const char* name;
    Json map;
    bool taken;
  };
  // A stroke of n points has n - 1 segments. With segments of length 1, side + 1 points are
  // exactly `side` long and still pass, and one point more goes over. Random points in a unit
  // square lie about 0.52 apart on average, so the 45 000 scattered ones make a path of roughly 23
  // 000.
  const std::vector<Case> cases = {
      {"the most points", stroke(most, tiny), true},
      {"one point more", stroke(most + 1, tiny), false},
      {"the longest", stroke(size_t(side) + 1, across), true},
      {"one segment longer", stroke(size_t(side) + 2, across), false},
      {"45 000 points all over the page", stroke(45000, scattered), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto g = loader.load4Remote(c.map);
    EXPECT_EQ(g != nullptr, c.taken);
    // Checked in both directions: a refused stroke must be named by its id, and a stroke that is
    // taken must not log this line.
    EXPECT_EQ(log.contains("FGraphicTraceLoader: stroke g_big refused"), !c.taken);
  }
}

TEST_F(GraphicTraceCodecTest, RoundTripKeepsTheStroke) {
  GlobalDataManager::instance().isInfinity = true;
  FGraphicTrace trace;
  trace.gid = "g_round";
  trace.setPen(PenType::NORMALPEN);
  trace.setPenColor(QColor(200, 10, 30));
  trace.setPenSize(6);
  trace.setCanvasSize(1920, 1080);
  // One decimal each, so the saver's cut to four decimals loses nothing and the points can be
  // compared directly at the end.
  trace.setPointList({PenPoint(0, {0.1, 0.2}), PenPoint(0, {0.3, 0.4}), PenPoint(0, {0.5, 0.1})});
  trace.transform(Matrix4::translationValues(10, 20));
  // Visibility travels in the "delete" key, where 1 marks a shown graphic, so the flag has to be
  // turned off here to tell a kept value from the default.
  trace.shown = false;
  const auto back =
      std::dynamic_pointer_cast<FGraphicTrace>(loader.load4Remote(*saver.save4Remote(trace)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->gid, "g_round");
  EXPECT_EQ(back->getPenColor(), trace.getPenColor());
  EXPECT_EQ(back->penSize, 6);
  EXPECT_EQ(back->curWidth, 1920);
  EXPECT_EQ(back->curHeight, 1080);
  EXPECT_FALSE(back->shown);
  ASSERT_TRUE(back->transformMatrix);
  EXPECT_EQ(*back->transformMatrix, *trace.transformMatrix);
  ASSERT_EQ(back->points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back->points[i].point, trace.points[i].point);
}

// The history replay reads each stroke's samples on a worker and drops them from the parsed
// message, which waits for its turn; the stroke it builds from them is the one the UI thread
// builds alone from the whole message, refusals and their lines included.
TEST_F(GraphicTraceCodecTest, AStrokeReadOnAWorkerEqualsOneReadHere) {
  // The drawer has the same 400 by 300 size as the image the strokes are drawn into below.
  GlobalDataManager::instance().setDrawerWidth(400);
  GlobalDataManager::instance().setDrawerHeight(300);
  FGraphicTrace sent;
  sent.gid = "g_sent";
  sent.setPenColor(QColor(20, 140, 60));
  sent.setPenSize(5);
  std::vector<PenPoint> wave;
  // Pressure climbs from 0.3 to about 0.8 and x from 0.1 to about 0.9, so the samples differ from
  // each other and a lost or swapped one shows up in the comparison.
  for (int k = 0; k < 200; ++k)
    wave.push_back(PenPoint(k, {0.1 + k * 0.004, 0.5 + 0.2 * std::sin(k / 9.0)}, 0.3 + k / 400.0));
  sent.setPointList(wave);
  sent.setCanvasSize(1600, 900);
  const Json plain = *saver.save4Remote(sent);
  Json moved = plain;
  // Six numbers of an affine matrix: no scaling or turning, only a shift by 12 and -7.
  moved["transform"] = {1.0, 0.0, 0.0, 1.0, 12.0, -7.0};
  moved["props"]["alpha"] = 90;
  Json fountain = plain;
  fountain["pt"] = 3;
  Json ragged = plain;
  // Of these five entries the number and the text are skipped and [0.5] becomes (0, 0), which
  // leaves three points.
  ragged["points"] = Json::parse(R"([[0.2,0.3],[0.5],7,"x",[0.4,0.6,0.5]])");
  Json faulty = plain;
  // Only the fourth sample is spoiled, which is enough to refuse the whole stroke.
  faulty["points"][3] = Json::parse(R"([0.5,"x"])");
  Json tooMany = plain;
  tooMany["points"] = Json::array();
  for (size_t i = 0; i <= FGraphicTraceLoader::kMaxRemotePoints; ++i)
    tooMany["points"].push_back({0.5, 0.5});
  Json tooLong = plain;
  tooLong["points"] = Json::array();
  // Forty points between x 0 and x 1 make 39 segments of length 1.
  for (int i = 0; i < 40; ++i) tooLong["points"].push_back({double(i % 2), 0.5});
  Json endless = plain;
  endless["points"][1][0] = std::numeric_limits<double>::infinity();
  Json hidden = plain;
  hidden["delete"] = 0;
  const std::vector<std::pair<const char*, Json>> cases = {
      {"as a peer saves it", plain},
      {"moved and translucent", moved},
      {"fountain pen", fountain},
      {"entries skipped", ragged},
      {"a faulty entry", faulty},
      {"over the point bound", tooMany},
      {"over the length bound", tooLong},
      {"a point at infinity", endless},
      {"hidden", hidden},
  };
  const auto image = [](FGraphicTrace& t) {
    QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter canvas(&out);
    canvas.setRenderHint(QPainter::Antialiasing);
    t.draw(canvas);
    return out;
  };
  for (const auto& [name, map] : cases) {
    SCOPED_TRACE(name);
    std::unique_ptr<FGraphicPrepared> prepared;
    // prepareTaking removes the samples from the message it is given, so it works on a copy and
    // `map` stays whole for the load it is compared with.
    Json taken = map;
    std::thread worker([&] { prepared = loader.prepareTaking(taken); });
    // Joining before `prepared` and `taken` are read is what lets both threads use them without a
    // lock.
    worker.join();
    // Only samples that were read go: a faulty list stays for the load to refuse and log.
    EXPECT_EQ(taken["points"].empty(), prepared != nullptr);
    std::vector<QString> hereLog, workerLog;
    FGraphicPtr here, built;
    {
      // Each load has a capture in its own block, so the two lists of lines do not mix. The worker
      // finished before either capture began, so a refusal has to be logged by the load itself to
      // be seen.
      LogCapture log;
      here = loader.load4Remote(map);
      hereLog = LogCapture::lines();
    }
    {
      LogCapture log;
      // When the worker could read no samples, `prepared` is null and `taken` still has its list,
      // so this call meets the same faulty data as the load above.
      built = loader.load4Remote(taken, std::move(prepared));
      workerLog = LogCapture::lines();
    }
    EXPECT_EQ(workerLog, hereLog);
    // Stops the test when only one side loaded, since the casts below need both graphics.
    ASSERT_EQ(built != nullptr, here != nullptr);
    if (!here) continue;
    auto& a = dynamic_cast<FGraphicTrace&>(*here);
    auto& b = dynamic_cast<FGraphicTrace&>(*built);
    ASSERT_EQ(b.points.size(), a.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
      EXPECT_EQ(b.points[i].point, a.points[i].point);
      EXPECT_EQ(b.points[i].pressure, a.points[i].pressure);
      EXPECT_EQ(b.points[i].eventTime, a.points[i].eventTime);
      EXPECT_EQ(b.points[i].toolType, a.points[i].toolType);
    }
    EXPECT_EQ(b.transformedPoints().size(), a.transformedPoints().size());
    EXPECT_EQ(b.gid, a.gid);
    EXPECT_EQ(b.shown, a.shown);
    EXPECT_EQ(b.penType(), a.penType());
    EXPECT_EQ(b.pen().width, a.pen().width);
    EXPECT_EQ(b.getGraphicColor(), a.getGraphicColor());
    EXPECT_EQ(b.transformMatrix, a.transformMatrix);
    EXPECT_EQ(b.getProps().dump(), a.getProps().dump());
    EXPECT_EQ(b.getBound(), a.getBound());
    // Compares the drawn pixels, which catches differences in state that the checks above do not
    // look at.
    EXPECT_EQ(image(b), image(a));
  }
}

}  // namespace
