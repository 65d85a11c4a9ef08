// Pinned, wipeable memory for secrets.
#pragma once

namespace tovren::volatile_arena {

class VolatileSecretArena {
 public:
};

}  // namespace tovren::volatile_arena
