#pragma once

#include <QString>
#include <functional>
#include <optional>

// Chooses the cursor images by the primary display's physical width.
class FinalResolutionHelper {
 public:
  struct DisplayInfo {
    double width = 0;                   // logical pixels
    std::optional<double> scaleFactor;  // none: 1.0
  };
  // Reads the primary display; throws when there is none. Tests replace it.
  using DisplayProvider = std::function<DisplayInfo()>;
  static void setDisplayProvider(DisplayProvider provider);

  static constexpr double kTwoXWidth = 2560;

  static QString getCursorImagePath();
  static QString getTextCursorImagePath();
  static QString getEraserCursorImagePath();
  static QString getPenCursorImagePath();
  static QString getShapeCursorImagePath();
  // Also sets the rectangle eraser's size.
  static QString getEraserDownCursorImagePath();

  static double eraserWidth;
  static double eraserHeight;

 private:
  // "assets/images/<file>" or "assets/images/2.0x/<file>".
  static QString choose(const QString& file);
};
