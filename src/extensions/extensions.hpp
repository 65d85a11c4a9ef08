// Unpacked Chrome extensions (Manifest V3 and V2) and the script bundles they inject.
#pragma once

#include <mutex>

namespace tovren::extensions {

class Mv3ExtensionRegistry {
 public:
 private:
  mutable std::mutex mu_;
};

}  // namespace tovren::extensions
