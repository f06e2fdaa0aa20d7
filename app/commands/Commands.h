#pragma once
// The subcommands of ledgerdash. Each takes the words after its name and returns
// the process's exit code: 0 done, 1 the work found a fault (a level, a content
// file), 2 the command line or the environment was not usable.
#include <span>

namespace ledgerdash {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;
inline constexpr int kExitUsage = 2;

int RunSim(std::span<const char* const> args);
int RunValidate(std::span<const char* const> args);
int RunBalance(std::span<const char* const> args);
int RunGenerate(std::span<const char* const> args);
int RunSound(std::span<const char* const> args);
int RunTypes(std::span<const char* const> args);
int RunCollect(std::span<const char* const> args);
int RunReport(std::span<const char* const> args);
int RunLoad(std::span<const char* const> args);
// In the front-end with graphics (app/window/): the game's window and `shot`.
int RunWindow(std::span<const char* const> args);
int RunShot(std::span<const char* const> args);

}  // namespace ledgerdash
