#include "painter/f_scaled_picture.h"

#include <QThreadPool>
#include <atomic>
#include <future>

namespace {

// Not the recording workers: those run below the UI thread's priority, and this frame waits.
QThreadPool& scalingPool() {
  static QThreadPool pool;
  static const bool sized = [] {
    pool.setMaxThreadCount(1);
    return true;
  }();
  (void)sized;
  return pool;
}

QImage scaleTo(const QImage& picture, QSize pixels, double ratio) {
  QImage out = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  out.setDevicePixelRatio(ratio);
  return out;
}

}  // namespace

struct FScaledPicture::Job {
  QImage source;
  qint64 key = 0;
  QSize pixels;
  double ratio = 1.0;
  // Whoever claims it first scales: the worker, or the frame that cannot wait for it to start.
  std::atomic<bool> claimed{false};
  std::promise<QImage> result;
};

FScaledPicture::FScaledPicture() = default;

FScaledPicture::~FScaledPicture() { clear(); }

void FScaledPicture::start(const QImage& picture, QSize pixels, double ratio) {
  clear();
  auto job = std::make_shared<Job>();
  job->source = picture;
  job->key = picture.cacheKey();
  job->pixels = pixels;
  job->ratio = ratio;
  job_ = job;
  scalingPool().start([job] {
    if (job->claimed.exchange(true)) return;
    QImage out = scaleTo(job->source, job->pixels, job->ratio);
    // The source is shared with the picture shown: held no longer, so that drawing into that
    // picture does not copy it.
    job->source = QImage();
    job->result.set_value(std::move(out));
  });
}

const QImage& FScaledPicture::scaled(const QImage& picture, QSize pixels, double ratio) {
  const qint64 key = picture.cacheKey();
  if (job_ && job_->key == key && job_->pixels == pixels && job_->ratio == ratio) {
    const std::shared_ptr<Job> job = std::move(job_);
    ++scalings_;
    if (!job->claimed.exchange(true)) {
      job->source = QImage();
      image_ = scaleTo(picture, pixels, ratio);
    } else {
      image_ = job->result.get_future().get();
    }
    key_ = key;
    return image_;
  }
  if (key_ == key && image_.size() == pixels && image_.devicePixelRatio() == ratio) return image_;
  clear();
  ++scalings_;
  image_ = scaleTo(picture, pixels, ratio);
  key_ = key;
  return image_;
}

void FScaledPicture::clear() {
  // A job no one took up is left undone; one under way finishes on its own.
  if (job_ && !job_->claimed.exchange(true)) job_->source = QImage();
  job_.reset();
  image_ = QImage();
  key_ = 0;
}
