#pragma once
// Options several subcommands share, and where their defaults come from.
#include <filesystem>
#include <optional>
#include <string>

#include "app/cli/Options.h"

namespace ledgerdash {

inline constexpr OptionInfo kContentOption{"content", "DIR", "the content folder (default: the game's own)"};
inline constexpr OptionInfo kDataOption{"data", "DIR",
                                        "the data folder for the save and settings (default: the per-user one)"};
inline constexpr OptionInfo kSeedOption{"seed", "N", "the random seed (default 1)"};
inline constexpr OptionInfo kHelpOption{"help", "", "show this text"};
// The level number the HUD shows: the catalogue's entries in order, then its ordinary
// levels round again (docs/content.md, "Level numbers").
inline constexpr OptionInfo kLevelOption{"level", "N",
                                         "play level N, the number the HUD shows (1 is the first tutorial)"};
inline constexpr OptionInfo kSceneOption{"scene", "KEY",
                                         "play only the scene file KEY (Scenes/Level3), as an ordinary level"};

// --content, else $LEDGER_DASH_CONTENT_DIR, else the source tree's content/.
std::filesystem::path ContentFolderOf(const Options& options);
// --data, else $LEDGER_DASH_DATA_DIR, else the per-user data folder.
std::filesystem::path DataFolderOf(const Options& options);

// Prints "ledgerdash <command>: <message>" on standard error.
void PrintError(const char* command, const std::string& message);
// The same, followed by one line that points to the command's --help.
void PrintUsageError(const char* command, const std::string& message);
// "  name   what it does" lines for the autopilots.
std::string DescribeAutopilots();

}  // namespace ledgerdash
