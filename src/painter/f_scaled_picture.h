#pragma once

#include <QImage>
#include <QSize>
#include <memory>

// The old picture the frames show while the one for a new canvas size is recorded, smoothly
// scaled once rather than at every frame. The scaling may begin on a worker while the UI thread
// refits the page, and the frame takes it from there (or scales here when no worker took it up).
class FScaledPicture {
 public:
  FScaledPicture();
  ~FScaledPicture();
  FScaledPicture(const FScaledPicture&) = delete;
  FScaledPicture& operator=(const FScaledPicture&) = delete;

  // Begins scaling the picture to that many device pixels on a worker.
  void start(const QImage& picture, QSize pixels, double ratio);
  // The picture scaled to that many device pixels, at that ratio: the one scaled before while
  // the picture is unchanged since, else scaled now.
  const QImage& scaled(const QImage& picture, QSize pixels, double ratio);
  // Lets go of what was scaled (the new picture is in).
  void clear();
  // How many scalings this thread and the workers did: a picture is scaled once per size.
  int scalings() const { return scalings_; }

 private:
  struct Job;
  std::shared_ptr<Job> job_;
  qint64 key_ = 0;
  QImage image_;
  int scalings_ = 0;
};
