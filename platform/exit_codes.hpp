// How mizaro ends, as the machine reports it to the host: the exit codes of the entry point and
// the front ends (ProgramEnd carries them).
#pragma once

namespace mz {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadOptions = 2;  // bad options, a bad key script, no front end can start
inline constexpr int kExitScriptUsedUp = 3;  // the headless front end's key script is used up

}  // namespace mz
