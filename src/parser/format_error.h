#pragma once

#include <stdexcept>
#include <string>

// A peer's value of the wrong kind under a key that is read strictly. Thrown inside a codec and
// caught at its public entry, which then yields nothing.
class FormatError : public std::runtime_error {
 public:
  FormatError(const std::string& key, const std::string& why)
      : std::runtime_error("\"" + key + "\": " + why), key_(key) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};
