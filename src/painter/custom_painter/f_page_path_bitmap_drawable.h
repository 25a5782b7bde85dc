#pragma once

#include <QString>
#include <memory>

#include "painter/custom_painter/f_page_bitmap_bg_drawable.h"

// A bitmap background read from a local file (or an application asset, "assets/..."), named
// for the peers by its URL. Made through std::make_shared: a load in flight holds it weakly.
class FPagePathBitmapDrawable : public FPageBitmapBgDrawable,
                                public std::enable_shared_from_this<FPagePathBitmapDrawable> {
 public:
  // Forgets the image and the painter; a load still running discards what it reads.
  void unload() override;
  // Loads the image from the local path, when there is one.
  void reload() override;
  // Makes the path the local path, decodes it after the caller has gone on and, unless the
  // background was unloaded meanwhile, keeps the image and posts "bg_changed" to the painter.
  void loadBitmap(QString path);
  // A freshly decoded copy of the file, drawn as on screen: an unloaded page exports too.
  void snapShot(QPainter& canvas, QSizeF size) override;

  // Reads a file or an asset and decodes its first frame; a null image (after the failure line)
  // when either step fails.
  static QImage readImage(const QString& path);

  bool unloaded = false;
  QString localPath;
  QString url;  // what the peers know the picture by; never a local path

 private:
  void finishLoad(const QString& path);
};

using FPagePathBitmapDrawablePtr = std::shared_ptr<FPagePathBitmapDrawable>;
