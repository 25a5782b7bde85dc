#pragma once

#include <QTemporaryDir>
#include <memory>

// Qt wants a runtime directory of the user's own (XDG_RUNTIME_DIR, mode 0700) and warns on every
// start without one, as in a root shell or a container. Where none is set, this makes one for
// the life of the object, and the programs started meanwhile share it. Make it before the
// application object.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir();
  ~PrivateRuntimeDir();
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

  // Whether this object made the directory (none was set).
  bool made() const { return dir_ != nullptr; }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};
