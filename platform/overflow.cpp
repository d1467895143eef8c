#include "platform/overflow.hpp"

#include "platform/errors.hpp"

namespace mz {

void ThrowOverflow() { throw ProgramError{err::kOverflow}; }

}  // namespace mz
