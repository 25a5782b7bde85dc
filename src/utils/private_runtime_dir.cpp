#include "utils/private_runtime_dir.h"

#include <QDir>
#include <QFile>

PrivateRuntimeDir::PrivateRuntimeDir() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  auto dir =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wb-runtime-XXXXXX"));
  if (!dir->isValid()) return;  // Qt then falls back to a directory of its own, with its warning
  // Qt takes the directory only with exactly these permissions.
  QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
  dir_ = std::move(dir);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
  if (dir_) qunsetenv("XDG_RUNTIME_DIR");
}
