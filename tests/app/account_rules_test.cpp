/*
 * Checks how stored account JSON turns into table rows and dialog fields, and how adding,
 * replacing and removing entries behave. Each test builds its own input and compares returned
 * values, so the tests share no state and can run in any order. Incomplete data is expected to
 * yield defaults, whereas an edit at a position outside the list must throw.
 */
#include "app/account_rules.hpp"

#include <gtest/gtest.h>

namespace pinemoth::app {
namespace {

using common::Json;

TEST(AccountRules, RowsShowTheStoredValuesAndOnePortOnEveryRow) {
  const Json accounts = Json::parse(R"([
    {"instagram_username": "first", "max_reels": 7},
    {"name": "no fields"},
    42
  ])");
  const auto rows = account_rows(accounts, Json{{"debug_port", 9522}}, "en");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, "0");
  EXPECT_EQ(rows[0].values, (std::vector<std::string>{"first", "Free", "Free Chrome", "9522", "7"}));
  // Missing keys show an empty name and 0; a hand-edited entry that is no mapping shows the same.
  EXPECT_EQ(rows[1].values, (std::vector<std::string>{"", "Free", "Free Chrome", "9522", "0"}));
  // The id is the entry's position in the stored array, so even the bare 42 keeps its place and
  // later ids do not shift.
  EXPECT_EQ(rows[2].id, "2");
  EXPECT_EQ(rows[2].values, rows[1].values);
}

TEST(AccountRules, PortWithoutBrowserSettingIsADash) {
  const auto rows = account_rows(Json::array({Json{{"instagram_username", "a"}}}), Json::object(), "en");
  EXPECT_EQ(rows.at(0).values.at(3), "—");
}

TEST(AccountRules, ListEditsActOnThePositionAndRefuseAMissingOne) {
  const Json a{{"instagram_username", "a"}}, b{{"instagram_username", "b"}}, c{{"instagram_username", "c"}};
  const Json accounts = Json::array({a, b});
  EXPECT_EQ(with_replaced_account(accounts, 1, c), Json::array({a, c}));
  // Still starts from {a, b}: the replacement above returned a new list and left its input alone.
  EXPECT_EQ(without_account(accounts, 0), Json::array({b}));
  // With two entries the valid positions are 0 and 1; position 2 must not append.
  EXPECT_THROW(with_replaced_account(accounts, 2, c), std::out_of_range);
  EXPECT_THROW(without_account(Json::array(), 0), std::out_of_range);
}

TEST(AccountRules, OnlyAnEmptyListTakesANewAccount) {
  const Json record{{"instagram_username", "new"}};
  EXPECT_EQ(with_added_account(Json::array(), record), Json::array({record}));
  // A refused addition comes back as an empty optional, not as an exception.
  EXPECT_FALSE(with_added_account(Json::array({record}), record).has_value());
  EXPECT_TRUE(can_add_account(account_list(Json::array())));
  EXPECT_FALSE(can_add_account(account_list(Json::array({record}))));
  // A value that is no list counts as no entries.
  EXPECT_EQ(account_list(Json{{"instagram_username", "x"}}), Json::array());
  EXPECT_EQ(account_list(nullptr), Json::array());
}

TEST(AccountRules, DialogStartsFromTheEntryOrFromAnEmptyNameAndFifty) {
  struct Case {
    Json existing;
    std::string username, limit;
  };
  // The limit is text, so the number 12 becomes "12". A missing limit starts at "50" here,
  // although the table shows "0" for it. A null username gives an empty name without losing the
  // stored limit of 3.
  const Case cases[] = {
      {nullptr, "", "50"},
      {Json::object(), "", "50"},
      {Json{{"instagram_username", "kept"}, {"max_reels", 12}}, "kept", "12"},
      {Json{{"instagram_username", "only_name"}}, "only_name", "50"},
      {Json{{"instagram_username", nullptr}, {"max_reels", 3}}, "", "3"},
  };
  for (const Case& c : cases) {
    const AccountFields fields = account_dialog_fields(c.existing);
    // The dumped JSON tells which case failed, as the loop goes on after a mismatch.
    EXPECT_EQ(fields.username, c.username) << c.existing.dump();
    EXPECT_EQ(fields.limit, c.limit) << c.existing.dump();
  }
}

}  // namespace
}  // namespace pinemoth::app
