#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphic/f_graphic.h"
#include "graphic/f_unlogged_colours.h"
#include "graphic/f_unlogged_moves.h"
#include "page/name_label_checker.h"

class FPage;

// The store of one page's graphics: the drawing order the painter draws and the pickers search,
// the graphics being drawn, the name labels, and the black and white graphics that follow the
// background.
class FGraphicManager {
 public:
  // Label colours, given to users in turn.
  static const std::vector<std::string> colors;
  // Next label colour, shared by the stores of all pages; read modulo the number of colours.
  static inline int labelColorIndex = 0;

  explicit FGraphicManager(FPage* page);
  FGraphicManager(const FGraphicManager&) = delete;
  FGraphicManager& operator=(const FGraphicManager&) = delete;

  // Files the graphic by its layer kind; answers the length of the drawing order afterwards.
  int addGraphic(const FGraphicPtr& g);
  void removeGraphic(const FGraphicPtr& g);
  // In the drawing order first, then among the graphics being drawn.
  FGraphicPtr getGraphicById(const std::string& id) const;
  // The name label of the graphic with that id.
  FGraphicPtr getNameLableGraphicById(const std::string& id) const;

  // Z-order. The argument is never changed; graphics outside the drawing order are skipped
  // (restoreOrder inserts them). The moved graphics keep the order they stood in.
  void sendToBack(const std::vector<FGraphicPtr>& graphics);
  void bringToFront(const std::vector<FGraphicPtr>& graphics);
  // Raises while selected, remembering where each graphic stood.
  void bringToFrontTemporary(const std::vector<FGraphicPtr>& graphics);
  void restoreFromFront(const std::vector<FGraphicPtr>& graphics);
  // Puts each graphic back at its own index, a stack position, to replay a change of stacking;
  // `fromLog` when another board's change, which the log holds before this board's waiting
  // placings. True when those were placed again over it.
  bool restoreOrder(const std::vector<FGraphicPtr>& graphics, bool fromLog = false);
  // Stack positions count only what every board holds: name labels come and go with time on
  // the boards that show them, and a selection's frame is its own board's.
  static bool isStacked(const FGraphicPtr& g);
  // The graphic's stack position in `order` (a drawing order), none when it is not there.
  static std::optional<int> stackPosition(const std::vector<FGraphicPtr>& order,
                                          const FGraphicPtr& g);
  // The drawing order with the graphics raised for a selection back in their places.
  std::vector<FGraphicPtr> orderBeforeRaise() const;
  // Forgets remembered positions of graphics with the same index (after a permanent move).
  void clearRestoreFlags(const std::vector<FGraphicPtr>& graphics);

  // Graphics of this board's own actions that the session's log has not given back yet. What
  // the log brings meanwhile was stored before them, so it goes under them: every board then
  // stacks a page in the log's order.
  // `key` (rising with each send, 0 for none) keeps them in their turn among the placings below.
  void markUnlogged(const std::vector<FGraphicPtr>& graphics, uint64_t key = 0);
  void markLogged(const std::vector<FGraphicPtr>& graphics);
  // Moves graphics the log brought from above the lowest unlogged graphic to right under it, in
  // the order they stand. True when this board's waiting placings were placed again over them.
  bool placeUnderUnlogged(const std::vector<FGraphicPtr>& graphics);

  // A change of stacking of this board's own, each graphic to a stack position, that the log has
  // not given back yet; `prior` are the places it changed them from. The peers place the graphics
  // at those positions where the log holds the change, after what it brought before it: so what
  // the log brings meanwhile is applied to the order as the log holds it, and this board's
  // waiting placings are made again over that.
  using Places = std::vector<std::pair<FGraphicPtr, int>>;
  void markUnloggedPlacing(uint64_t key, const Places& places, const Places& prior);
  // The log gave back this board's sends up to `key`.
  void markPlacingsLogged(uint64_t key);

  // Auto colour: a content graphic added exactly black or white turns black on the light
  // background and white on any other.
  static bool canBeAdd2AutoUpdateColorSet(const FGraphicPtr& g);
  void addGraphic2AutoUpdateColorSet(const FGraphicPtr& g);
  void updateAutoColorGraphic(const FGraphicPtr& g, const FPage* page);
  void updateAutoColorGraphics();

  // Name labels: at most one request per user in 3.1 s is granted; every request, granted or
  // not, restarts the user's wait.
  bool canBeCreateNameLabel(const FUserInfoPtr& user);
  // The user's label colour on this page, given out in turn on first need.
  std::string getNextColor(const std::string& userNumber);

  void clearAllNameLabel();
  void unload();
  void reload();
  void clearAll();

  std::vector<FGraphicPtr> mainList;       // drawing order, bottom first
  std::vector<FGraphicPtr> insertionList;  // kinds 0 and 1 in the order added; never reordered
  std::vector<FGraphicPtr> drawingList;    // kind 2, outside the drawing order
  std::vector<FGraphicPtr> nameLabelList;  // live labels; also the checker's list
  std::set<std::string> idSet;
  std::map<std::string, std::string> labelColors;  // user number -> label colour on this page
  std::map<std::string, int64_t> labelTimes;       // user number -> last label request, ms
  std::vector<FGraphicPtr> autoColorSet;           // in the order they joined
  FPage* page;                                     // the owner
  NameLabelChecker nameLabelChecker;
  std::map<FGraphicPtr, int> restorePositions;
  // For each raised graphic, the graphic that stood right under it (name labels aside; none at
  // the bottom): it goes back above that one even when graphics below left the list meanwhile.
  std::map<FGraphicPtr, FGraphicPtr> restoreAnchors;
  // This board's own moves of graphics that the log has not given back yet.
  FUnloggedMoves unloggedMoves;
  // And its own recolours.
  FUnloggedColours unloggedColours;

 private:
  bool isAutoColor(const FGraphicPtr& g) const;
  // Puts raised graphics of `list` back where restorePositions and restoreAnchors place them.
  void putBack(std::vector<FGraphicPtr>& list, const std::vector<FGraphicPtr>& graphics) const;
  // The place in `order` for a graphic at the stack position (the end past the last).
  static size_t placeOfStackPosition(const std::vector<FGraphicPtr>& order, int position);
  // The nearest stacked graphic under the place `at` of `order`; none at the bottom.
  static FGraphicPtr stackedBelow(const std::vector<FGraphicPtr>& order, size_t at);
  // Moves each graphic of `graphics` to the stack position its index names.
  void placeByIndex(std::vector<FGraphicPtr>& order, const std::vector<FGraphicPtr>& graphics);
  // Makes mainList `order` with the raised graphics still raised, and remembers their places in
  // `order` to put them back to.
  void raiseOver(const std::vector<FGraphicPtr>& order);
  // placeUnderUnlogged's move in `order`; whether anything moved.
  bool moveUnderUnlogged(std::vector<FGraphicPtr>& order,
                         const std::vector<FGraphicPtr>& graphics) const;
  // The members of mainList and drawingList by id, kept with the lists: a replay names every
  // graphic it touches by id, and a scan per name made it quadratic.
  struct Filed {
    FGraphicPtr graphic;
    bool drawing;  // in drawingList, else in mainList
  };
  void file(const FGraphicPtr& g, bool drawing);
  void unfile(const FGraphicPtr& g, bool drawing);
  bool isFiled(const FGraphicPtr& g, bool drawing) const;
  std::unordered_multimap<std::string, Filed> byId_;
  std::unordered_set<const FGraphic*> unlogged_;  // each also in mainList
  // This board's sends that changed stacking or added graphics while such a change waits for the
  // log, oldest first, and the stacked order as the log holds it before the first of them.
  struct UnloggedPlacing {
    uint64_t key = 0;
    std::vector<FGraphicPtr> added;
    Places places;
  };
  std::deque<UnloggedPlacing> placings_;
  std::vector<FGraphicPtr> loggedOrder_;
  static void applyPlacing(std::vector<FGraphicPtr>& order, const UnloggedPlacing& placing);
  // Makes the drawing order the logged order with the waiting placings over it; true when it
  // changed.
  bool placeAgain();
};
