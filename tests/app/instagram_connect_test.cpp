// The connect action against Debian's Chromium and a local stand-in for Instagram's web origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/free_app.hpp"
#include "chrome/chrome_manager.hpp"
#include "chrome/chrome_session.hpp"
#include "free_core/config_loader.hpp"
#include "support/chromium_instance.hpp"
#include "support/environment.hpp"
#include "support/instagram_standin.hpp"
#include "support/scoped_origin.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using common::Json;
using test::folders_in;

struct InstagramConnect : ::testing::Test {
  pinemoth::test::TempDir temp;
  pinemoth::test::InstagramStandin standin;
  pinemoth::test::ScopedInstagramOrigin origin{standin.origin()};
  FreeApp app{folders_in(temp.path())};

  // Chrome is a process of its own and would outlive the test. There is no manager when connect()
  // refused the path, hence the check.
  ~InstagramConnect() override {
    if (app.instagram_connect().chrome_manager()) app.instagram_connect().chrome_manager()->close_chrome();
  }

  // Changes the port in a copy of the current settings, so the other stored keys survive the save.
  void store_port(int port) {
    Json browser = app.store->browser();
    browser["debug_port"] = port;
    app.store->save(free_core::BROWSER_FILE, browser);
  }
  long home_page_visits() const {
    const auto targets = standin.requested_targets();
    return std::count(targets.begin(), targets.end(), "/");
  }
};

TEST_F(InstagramConnect, WithoutAnExistingFileNothingStarts) {
  // An empty path, blanks, a folder and a missing file are each refused before a manager is
  // created.
  for (const std::string& path : {std::string(), std::string("   "), temp.path().string(), (temp / "none").string()}) {
    app.chrome_var.set(path);
    app.instagram_connect().connect();
    EXPECT_FALSE(app.instagram_connect().chrome_manager()) << path;
    EXPECT_FALSE(app.instagram_connect().chrome_session()) << path;
  }
}

// A path that is no Chrome (a program that ends at once) ends the action as soon as that program
// has ended, not after the start-up limit of 30 seconds; nothing is attached.
TEST_F(InstagramConnect, ProgramThatEndsAtOnceEndsTheWaitAtOnce) {
  // Nothing answers on a free port, so the action has to launch the given program instead of
  // attaching to a running Chrome.
  store_port(pinemoth::test::free_port());
  app.chrome_var.set(pinemoth::test::program_that_ends_at_once());
  const auto started = std::chrono::steady_clock::now();
  app.instagram_connect().connect();
  // Half the start-up limit leaves room for a slow machine and still tells an early end from a
  // full wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  // The manager stays after the failed start; only the session is absent.
  ASSERT_TRUE(app.instagram_connect().chrome_manager());
  EXPECT_FALSE(app.instagram_connect().chrome_session());
  EXPECT_EQ(home_page_visits(), 0);
}

TEST_F(InstagramConnect, ChromeAlreadyAnsweringIsUsedAndASecondClickOnlyGoesHomeAgain) {
  pinemoth::test::ChromiumInstance chromium;
  // The settings point to the port of a Chromium that is already running, so connecting must
  // attach to it and start nothing.
  store_port(chromium.port());
  app.chrome_var.set(pinemoth::test::chromium_launcher());  // typed, not saved

  app.instagram_connect().connect();
  ASSERT_TRUE(app.instagram_connect().chrome_manager());
  EXPECT_FALSE(app.instagram_connect().chrome_manager()->started_by_manager);
  ASSERT_TRUE(app.instagram_connect().chrome_session());
  ASSERT_TRUE(app.instagram_connect().chrome_session()->is_connected());
  EXPECT_EQ(home_page_visits(), 1);
  EXPECT_EQ(app.instagram_connect().chrome_session()->get_page()->url(), standin.origin() + "/");

  const auto manager = app.instagram_connect().chrome_manager();
  const auto session = app.instagram_connect().chrome_session();
  // The target identifier names one browser tab. Finding it unchanged after the second click shows
  // that the same tab went home and no new one was opened.
  const std::string tab = session->get_page()->target_id();
  app.instagram_connect().connect();
  EXPECT_EQ(app.instagram_connect().chrome_manager(), manager);
  EXPECT_EQ(app.instagram_connect().chrome_session(), session);
  EXPECT_EQ(session->get_page()->target_id(), tab);
  EXPECT_EQ(home_page_visits(), 2);
  // The settings file keeps what was stored.
  EXPECT_EQ(app.store->browser().at("debug_port"), chromium.port());
  // The path was only typed into the field; connecting uses it but must not write it to the
  // settings.
  EXPECT_FALSE(app.store->browser().contains("chrome_path"));
}

TEST_F(InstagramConnect, ClosedChromeIsStartedAgainWithTheDataFoldersProfile) {
  PINEMOTH_SKIP_UNDER_WINE(pinemoth::test::unclosable_under_wine);
  store_port(pinemoth::test::free_port());
  Json browser = app.store->browser();
  // A stored profile elsewhere must have no effect; further down, the test checks that this folder
  // was never created.
  browser["profile_path"] = (temp / "elsewhere").string();
  app.store->save(free_core::BROWSER_FILE, browser);
  app.chrome_var.set(pinemoth::test::chromium_launcher());
  // The profile folder does not exist yet, so the weak form is needed, which accepts missing parts
  // at the end of a path.
  const auto profile = std::filesystem::weakly_canonical(app.folders.app_data_dir / "chrome_profile" / "Chrome_Free");

  app.instagram_connect().connect();
  ASSERT_TRUE(app.instagram_connect().chrome_manager());
  EXPECT_TRUE(app.instagram_connect().chrome_manager()->started_by_manager);
  EXPECT_EQ(app.instagram_connect().chrome_manager()->profile_path, profile.string());
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere"));
  EXPECT_EQ(home_page_visits(), 1);

  // The user closes Chrome.
  const auto first = app.instagram_connect().chrome_manager();
  ASSERT_TRUE(first->close_chrome());
  app.instagram_connect().connect();
  // Once its Chrome is closed, the old manager is not used again: a new one starts the browser
  // with the same profile, and the home page is visited a second time.
  ASSERT_NE(app.instagram_connect().chrome_manager(), first);
  EXPECT_TRUE(app.instagram_connect().chrome_manager()->started_by_manager);
  EXPECT_EQ(app.instagram_connect().chrome_manager()->profile_path, profile.string());
  EXPECT_TRUE(app.instagram_connect().chrome_session()->is_connected());
  EXPECT_EQ(home_page_visits(), 2);
}

}  // namespace
}  // namespace pinemoth::app
