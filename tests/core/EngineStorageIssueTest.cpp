// Known fault in engine/Storage.cpp, kept here until the engine is fixed.
#include <gtest/gtest.h>

#include "tests/core/GameFixture.h"

namespace {

namespace fs = std::filesystem;

class EngineStorageIssueTest : public testing_support::GameFixture {};

// DISABLED: WriteFileAtomically opens its fixed temporary name "<file>.tmp" with
// O_CREAT | O_TRUNC and no O_NOFOLLOW / O_EXCL, so a symbolic link planted under
// that name is followed: the file it points at (outside the data folder) is
// truncated and overwritten with the save, and the rename then turns the link
// itself into "Player.json". A unique temporary (mkstemp in the same folder) opened
// with O_EXCL | O_NOFOLLOW avoids both. Enable once the engine does that.
TEST_F(EngineStorageIssueTest, DISABLED_ALinkInPlaceOfTheTemporaryFileIsNotFollowed) {
  testing_support::TempFolder elsewhere;
  const fs::path victim = elsewhere.path() / "notes.txt";
  testing_support::WriteBytes(victim, "keep me");
  fs::create_symlink(victim, SavePath().string() + ".tmp");
  Boot();

  Larkspan::DataHelper::SetLevelNo(2);

  EXPECT_EQ(testing_support::ReadBytes(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(SavePath()));
}

}  // namespace
