#include "platform/pc/idle_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = IdleRule::State;
using Decision = IdleRule::Decision;

// What happens to the rule, in the order the program and the back end make
// it happen. Screens are signatures: equal numbers, an unchanged screen.
enum class Event {
  Input,           // a back end fed a key, a motion or a button
  KeyFound,        // a key query found a key, or a key was read
  EmptyQuery,      // a key query found nothing, on `screen`
  WokeWithoutKey,  // the wait of an idle key query ended with no key, on `screen`
  MouseRead,       // the position or a release counter is read, on `screen`
  MouseChanged,    // the pointer moved or the press counters were emptied
};

struct Step {
  Event event;
  uint64_t screen = 0;
};

constexpr Step input{Event::Input};
constexpr Step key{Event::KeyFound};
constexpr Step changed{Event::MouseChanged};
constexpr Step query(uint64_t screen) { return {Event::EmptyQuery, screen}; }
constexpr Step woke(uint64_t screen) { return {Event::WokeWithoutKey, screen}; }
constexpr Step mouse(uint64_t screen) { return {Event::MouseRead, screen}; }

constexpr Decision go = Decision::Go;
constexpr Decision wait = Decision::Wait;

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Decision> decisions;  // of each empty query and mouse read, in order
  State after;
};

// Runs the steps on a fresh rule; gives the decisions made.
std::vector<Decision> run(IdleRule& rule, const std::vector<Step>& steps) {
  std::vector<Decision> decisions;
  for (const Step& step : steps) {
    switch (step.event) {
      case Event::Input: rule.input_arrived(); break;
      case Event::KeyFound: rule.key_found(); break;
      case Event::EmptyQuery: decisions.push_back(rule.key_query_empty(step.screen)); break;
      case Event::WokeWithoutKey: rule.woke_without_key(step.screen); break;
      case Event::MouseRead: decisions.push_back(rule.mouse_read([&step] { return step.screen; })); break;
      case Event::MouseChanged: rule.mouse_changed(); break;
    }
  }
  return decisions;
}

std::string text(const std::vector<Decision>& decisions) {
  std::string s;
  for (Decision d : decisions) s += d == wait ? 'W' : '-';
  return s;
}

TEST(IdleRuleTest, DecidesWhenAPollMayWait) {
  const Case cases[] = {
      {"a fresh rule: a mouse read goes on", {mouse(0)}, {go}, State::Active},
      {"one empty key query only polls", {query(0)}, {go}, State::Polled},
      {"two empty queries with nothing new: idle", {query(0), query(0)}, {go, go}, State::Idle},
      {"the mouse read after an idle query waits", {query(0), query(0), mouse(0)}, {go, go, wait}, State::Polled},
      {"polling the keyboard alone waits in the third query",
       {query(0), query(0), query(0)},
       {go, go, wait},
       State::Polled},
      {"one wait for each idle query", {query(0), query(0), mouse(0), mouse(0)}, {go, go, wait, go}, State::Polled},
      {"after a mouse wait, the next unchanged query is idle again",
       {query(0), query(0), mouse(0), query(0)},
       {go, go, wait, go},
       State::Idle},
      {"input between the queries", {query(0), input, query(0)}, {go, go}, State::Polled},
      {"the screen changed between the queries", {query(0), query(1)}, {go, go}, State::Polled},
      {"a key between the queries", {query(0), key, query(0)}, {go, go}, State::Polled},
      {"input after the idle query: the mouse read goes on",
       {query(0), query(0), input, mouse(0)},
       {go, go, go},
       State::Polled},
      {"the screen changed after the idle query", {query(0), query(0), mouse(1)}, {go, go, go}, State::Polled},
      {"the pointer moved or the press counters emptied after the idle query",
       {query(0), query(0), changed, mouse(0)},
       {go, go, go},
       State::Polled},
      {"a key found after the idle query", {query(0), query(0), key, mouse(0)}, {go, go, go}, State::Active},
      {"a moved pointer while only polling changes nothing", {query(0), changed, query(0)}, {go, go}, State::Idle},
      {"the query's wait brought no key: the new screen is kept",
       {query(0), query(0), query(0), woke(1), query(1)},
       {go, go, wait, go},
       State::Idle},
      {"the query's wait brought no key, compared with the old screen",
       {query(0), query(0), query(0), woke(1), query(0)},
       {go, go, wait, go},
       State::Polled},
      {"input during the query's wait is forgotten with it",
       {query(0), query(0), query(0), input, woke(0), query(0)},
       {go, go, wait, go},
       State::Idle},
  };
  for (const Case& c : cases) {
    IdleRule rule;
    EXPECT_EQ(text(run(rule, c.steps)), text(c.decisions)) << c.name;
    EXPECT_EQ(rule.state(), c.after) << c.name;
  }
}

TEST(IdleRuleTest, DuringTheWaitOfAKeyQueryTheProgramCountsAsPolling) {
  // Input handed over during the wait may run code that polls again: it must
  // find the rule as after an ordinary empty query, not idle.
  IdleRule rule;
  run(rule, {query(0), query(0)});
  ASSERT_EQ(rule.key_query_empty(0), wait);
  EXPECT_EQ(rule.state(), State::Polled);
  EXPECT_FALSE(rule.input_since_query());
}

TEST(IdleRuleTest, TheScreenIsTakenOnlyWhenItDecides) {
  struct TakeCase {
    const char* name;
    std::vector<Step> before;
    int expected_takes;
  };
  const TakeCase cases[] = {
      {"not idle", {query(0)}, 0},
      {"idle but input came", {query(0), query(0), input}, 0},
      {"idle with nothing new", {query(0), query(0)}, 1},
  };
  for (const TakeCase& c : cases) {
    IdleRule rule;
    run(rule, c.before);
    int takes = 0;
    rule.mouse_read([&takes] {
      ++takes;
      return uint64_t{0};
    });
    EXPECT_EQ(takes, c.expected_takes) << c.name;
  }
}

}  // namespace
