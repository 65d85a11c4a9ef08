// An unpacked extension read from a folder whose manifest.json is the input; the folder also
// holds one script and one style sheet the manifest may name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extensions/extensions.hpp"

namespace {

std::string make_folder() {
  char path[] = "/tmp/tovren-fuzz-ext-XXXXXX";
  if (mkdtemp(path) == nullptr) std::abort();
  const std::string folder = path;
  for (const char* name : {"a.js", "b.css"}) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fputs("/* content */", f);
    std::fclose(f);
  }
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = make_folder();
  const std::string manifest = folder + "/manifest.json";
  std::FILE* f = std::fopen(manifest.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  auto r = tovren::extensions::read_extension(folder);
  if (r) (void)tovren::extensions::to_json(*r).dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  return 0;
}
