// A save never writes through a link planted where its temporary file goes.
#include <gtest/gtest.h>

#include "tests/core/GameFixture.h"

namespace {

namespace fs = std::filesystem;

// Plants a link at the save path plus ".tmp", saves once, and checks that the link's target is
// untouched.
class SaveFileLinkTest : public testing_support::GameFixture {};

TEST_F(SaveFileLinkTest, ALinkInPlaceOfTheTemporaryFileIsNotFollowed) {
  testing_support::TempFolder elsewhere;
  const fs::path victim = elsewhere.path() / "notes.txt";
  testing_support::WriteBytes(victim, "keep me");
  fs::create_symlink(victim, SavePath().string() + ".tmp");
  Boot();

  Larkspan::DataHelper::SetLevelNo(2);

  EXPECT_EQ(nlohmann::json::parse(testing_support::ReadBytes(SavePath()))["gameData"]["level"], 2);

  EXPECT_EQ(testing_support::ReadBytes(victim), "keep me");
  // A link renamed into place would leave the save path itself pointing at the victim.
  EXPECT_FALSE(fs::is_symlink(SavePath()));
}

}  // namespace
