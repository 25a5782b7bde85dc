#pragma once

#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>

// One recorded picture of the board, kept as a pixel image at the device pixel ratio: recording
// on top of the old picture costs one copy, and replaying it is one blit however much it holds.
class FSimpleDrawLayer {
 public:
  FSimpleDrawLayer(double width, double height, double devicePixelRatio = 1.0);
  ~FSimpleDrawLayer();
  FSimpleDrawLayer(const FSimpleDrawLayer&) = delete;
  FSimpleDrawLayer& operator=(const FSimpleDrawLayer&) = delete;

  // The canvas of the recording, in logical pixels. While already recording, the same canvas.
  QPainter* beginRecord(bool mergeOld = true);
  void endRecord();
  // A changed size drops the picture; a recording in progress keeps its own size.
  void resizeLayer(double width, double height);
  void clear();
  // A picture painted elsewhere (at this layer's size) becomes the layer's picture.
  void setPicture(QImage picture);
  // Takes the picture of a layer that is about to go, to record into in place of a new image
  // when it has this layer's pixel size and nothing else holds it: the first touch of a new
  // image's memory costs far more than clearing one in use (about 20 ms for 1600 x 900).
  void reuseMemoryOf(FSimpleDrawLayer& old);

  // The last finished recording, none before the first one or after clear.
  const std::optional<QImage>& picture() const { return picture_; }
  // Replays the picture at the origin of the canvas; nothing without one.
  void drawPicture(QPainter& canvas) const;

  double width() const { return width_; }
  double height() const { return height_; }
  double devicePixelRatio() const { return devicePixelRatio_; }
  bool isRecording() const { return recording_; }
  // The size of a recording in device pixels.
  QSize pixelSize() const;

 private:
  QImage makeImage();

  double width_;
  double height_;
  double devicePixelRatio_;
  std::optional<QImage> picture_;
  std::optional<QImage> spare_;  // see reuseMemoryOf
  std::unique_ptr<QImage> recorder_;
  std::unique_ptr<QPainter> canvas_;
  bool recording_ = false;
};
