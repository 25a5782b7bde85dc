#pragma once

// Page background type codes, assigned from a base counter at start-up.
class WBBgType {
 public:
  static int baseIndex;
  static int grid;
  static int emptySecond;  // second code of the empty background, accepted by the codecs
  static int tianzige;
  static int gridDense;
  static int dot;
  static int empty;
  static int fourLineStaff;
  static int coordinateGrid;
  static int horizontalStripes;
  static int verticalStripes;
  static int english;
  static int bitmap;

  static void initialized();
  // Back to the values before start-up (tests).
  static void reset();
};
