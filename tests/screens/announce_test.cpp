// What the screens announce in words (platform::announce): a prompt's own words, the menus' and
// the board's cursor, the bets, the race caller from the start to the winner, each player's
// result, and the messages; each once, from the game's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "core/race_call.h"
#include "platform/headless/headless.h"
#include "screens/announcements.h"
#include "tests/scenario.h"

namespace {

using Kind = platform::AnnouncementKind;

struct Said {
    Kind kind;
    std::string text;
    bool operator==(const Said&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Said& said) {
    return out << static_cast<int>(said.kind) << ":" << said.text;
}

// What was announced since the last call.
std::vector<Said> heardSinceLastTime() {
    std::vector<Said> said;
    for (const headless::Heard& heard : headless::announcements())
        said.push_back({heard.kind, heard.text});
    headless::clearAnnouncements();
    return said;
}

TEST(Announcements, AGameFromTheMenuToTheStandingsIsSaidInWordsEachThingOnce) {
    headless::clearAnnouncements();
    Scenario game;
    std::vector<Said> race;
    const auto expect = [&](std::vector<Said> expected, const char* where) {
        return [=] { EXPECT_EQ(heardSinceLastTime(), expected) << where; };
    };
    game.withFile("GLID.CFG", "2,50,10\r\n")
        .check(expect({{Kind::Screen, "Main menu"}, {Kind::Cursor, "New game"}}, "the main menu"))
        .key(keys::kDown)
        .check(expect({{Kind::Cursor, "Players 2, 1 to 5"}}, "the cursor on a setting"))
        .key(keys::kRight)
        .check(expect({{Kind::Cursor, "Players 3, 1 to 5"}}, "the setting stepped"))
        .key(keys::kLeft)
        .key("N")
        .check(expect({{Kind::Cursor, "Players 2, 1 to 5"}, {Kind::Prompt, "Player one's name?"}}, "the name prompt"))
        .type("ann")
        .enter()
        .check(expect({{Kind::Prompt, "Player two's name?"}}, "the second prompt"))
        .type("bob")
        .enter()
        .check(expect({{Kind::Screen, "Between races"},
                       {Kind::Result, "ANN has $1,000"},
                       {Kind::Result, "BOB has $1,000"},
                       {Kind::Cursor, "Next race"}},
                      "the standings of a new game"))
        .key("N")
        .check([&] {
            EXPECT_EQ(heardSinceLastTime(),
                      (std::vector<Said>{{Kind::Prompt, "ANN's turn: pick a horse."},
                                         {Kind::Cursor, horseWords(game.state(), 1)}}));
            EXPECT_EQ(horseWords(game.state(), 2).substr(0, 17), "Horse 2, Swampy, ");
        })
        .key(keys::kDown)
        .check([&] {
            EXPECT_EQ(heardSinceLastTime(), (std::vector<Said>{{Kind::Cursor, horseWords(game.state(), 2)}}));
        })
        .key("5")
        .check(expect({{Kind::Prompt, "How much shall you wager? You have $1,000."}}, "the wager"))
        .type("10")
        .enter()
        .check(expect({{Kind::Prompt, "A stake is $50 to $1,000. How much shall you wager? You have $1,000."}},
                      "a refused stake"))
        .type("100")
        .enter()
        .check([&] {
            const std::vector<Said> said = heardSinceLastTime();
            ASSERT_EQ(said.size(), 3U);
            EXPECT_EQ(said[0], (Said{Kind::Bet, "ANN: $100 on horse 5"}));
            EXPECT_EQ(said[1], (Said{Kind::Prompt, "BOB's turn: pick a horse."}));
        })
        // BOB's stake, then the race and the wait at its finish for the key that comes much later.
        .key("3")
        .type("50")
        .enter()
        .keyAt(steadyMicroseconds() + 3'600'000'000LL, "\r")
        .check([&] {
            const GameState& state = game.state();
            std::vector<Said> said = heardSinceLastTime();
            const Said standings{Kind::Screen, "Between races"};
            const auto at = std::find(said.begin(), said.end(), standings);
            ASSERT_NE(at, said.end());
            race.assign(said.begin(), at);
            EXPECT_EQ(std::vector<Said>(at, said.end()),
                      (std::vector<Said>{standings,
                                         {Kind::Result, resultWords(state, 0)},
                                         {Kind::Result, resultWords(state, 1)},
                                         {Kind::Cursor, "Next race"}}));
            const bool annWon = state.winnerIndex == 4;
            EXPECT_EQ(resultWords(state, 0), annWon ? "ANN wins " + moneyWords(100 * state.horses[4].odds) +
                                                          " and has " + moneyWords(state.players[0].money)
                                                    : std::string("ANN loses $100 and has $900"));
        });
    EXPECT_FALSE(game.run().ended);

    // The race: the bet, the start, calls of the lead, the winner, the wait for a key.
    ASSERT_GE(race.size(), 6U);
    EXPECT_EQ(race[0], (Said{Kind::Prompt, "How much shall you wager? You have $1,000."}));
    EXPECT_EQ(race[1], (Said{Kind::Bet, "BOB: $50 on horse 3"}));
    EXPECT_EQ(race[2], (Said{Kind::RaceStart, "And they're off!"}));
    const std::string winner = game.state().horses[game.state().winnerIndex].name;
    EXPECT_EQ(race[race.size() - 2], (Said{Kind::RaceFinish, winner + " wins!"}));
    EXPECT_EQ(race.back(), (Said{Kind::Prompt, "Press a key for the standings."}));
    const std::regex call("(.+) takes the lead, then (.+) and (.+)|(.+) leads, (.+) second, (.+) third");
    // A race at the default speed runs for seconds: the lead is called, more than once.
    EXPECT_GE(race.size(), 7U);
    for (std::size_t i = 3; i + 2 < race.size(); ++i) {
        EXPECT_EQ(race[i].kind, Kind::RaceCall);
        EXPECT_TRUE(std::regex_match(race[i].text, call)) << race[i].text;
    }
}

TEST(Announcements, TheBrokePlayerTheQuitDialogAndTheSettingsSavedAreSaid) {
    headless::clearAnnouncements();
    Scenario game;
    const auto ends = [](std::vector<Said> expected, const char* where) {
        return [=] {
            const std::vector<Said> said = heardSinceLastTime();
            ASSERT_GE(said.size(), expected.size()) << where;
            EXPECT_EQ(std::vector<Said>(said.end() - static_cast<std::ptrdiff_t>(expected.size()), said.end()), expected)
                << where;
        };
    };
    game.withPlayers({{"ANN", 40, 0, 0}})
        .check(ends({{Kind::Message, "ANN has lost all his or her money. The game is over."},
                     {Kind::Prompt, "Press a key for the main menu."}},
                    "the broke player"))
        .enter()
        .check(ends({{Kind::Screen, "Main menu"}, {Kind::Cursor, "New game"}}, "the main menu"))
        .key("Q")
        .check(ends({{Kind::Prompt, "DO YOU REALLY WANT TO QUIT?"}, {Kind::Cursor, "Leave the track, YES"}},
                    "the quit dialog"))
        .key(keys::kDown)
        .check(ends({{Kind::Cursor, "Stay and play, NO"}}, "the stay answer"))
        .key("N")
        .key("C")
        .check(ends({{Kind::Message, "Settings saved."}}, "the settings saved"));
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// The race caller's rule of the lead: further along first, a tie never takes the lead, and the
// calls come at a change of the lead (once it has held a second) and now and then between.
TEST(RaceCaller, TheLeadPassesOnlyToAHorseAheadAndIsCalledAtItsChangesAndNowAndThen) {
    HorseTable horses{};
    for (Horse& horse : horses) horse.column = kStartColumn;
    EXPECT_EQ(placesAfter(horses, lanePlaces()), lanePlaces());
    EXPECT_FALSE(hasClearLead(horses, lanePlaces()));

    horses[4].column = 10;
    horses[2].column = 9;
    horses[7].column = 9;
    Places places = placesAfter(horses, lanePlaces());
    EXPECT_EQ(places[0], 4);
    EXPECT_EQ(places[1], 2);  // level with 7: the order before keeps 2 first
    EXPECT_EQ(places[2], 7);
    horses[7].column = 10;  // level with the leader: the lead stays
    places = placesAfter(horses, places);
    EXPECT_EQ(places[0], 4);
    EXPECT_FALSE(hasClearLead(horses, places));
    horses[7].column = 11;  // ahead: the lead passes
    EXPECT_EQ(placesAfter(horses, places)[0], 7);

    RaceCaller caller;
    for (Horse& horse : horses) horse.column = kStartColumn;
    horses[0].column = 3;
    int pass = 0;
    const auto runTo = [&](int until) {
        std::vector<std::pair<int, RaceCall>> calls;
        for (; pass < until; ++pass) {
            if (const RaceCall call = followPass(caller, horses); call != RaceCall::None)
                calls.emplace_back(pass, call);
        }
        return calls;
    };
    // No call in the first second, then the first leader.
    EXPECT_EQ(runTo(kQuietPassesAfterCall + 10),
              (std::vector<std::pair<int, RaceCall>>{{kQuietPassesAfterCall - 1, RaceCall::NewLeader}}));
    // A lead taken soon after a call waits out the second after it.
    horses[5].column = 4;
    EXPECT_EQ(runTo(kQuietPassesAfterCall + 100), (std::vector<std::pair<int, RaceCall>>{}));
    EXPECT_EQ(runTo(2 * kQuietPassesAfterCall),
              (std::vector<std::pair<int, RaceCall>>{{2 * kQuietPassesAfterCall - 1, RaceCall::NewLeader}}));
    EXPECT_EQ(caller.places[0], 5);
    // The same leader: the first three are called again after a while.
    EXPECT_EQ(runTo(2 * kQuietPassesAfterCall + kStandingCallPasses + 5),
              (std::vector<std::pair<int, RaceCall>>{
                  {2 * kQuietPassesAfterCall + kStandingCallPasses - 1, RaceCall::Standing}}));
}

}  // namespace
