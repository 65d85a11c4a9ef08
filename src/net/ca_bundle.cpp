// Embeds the PEM bundle named by TOVREN_CA_BUNDLE_FILE into the read-only data.
#include "net/ca_bundle.hpp"

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "tovren_ca_bundle_begin:\n"
    ".incbin \"" TOVREN_CA_BUNDLE_FILE
    "\"\n"
    "tovren_ca_bundle_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char tovren_ca_bundle_begin[];
extern "C" const char tovren_ca_bundle_end[];

namespace tovren::net {

std::string_view ca_bundle() {
  return {tovren_ca_bundle_begin, static_cast<std::size_t>(tovren_ca_bundle_end - tovren_ca_bundle_begin)};
}

}  // namespace tovren::net
