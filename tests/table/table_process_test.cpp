// The real table on 127.0.0.1, driven by pages speaking its protocol over real WebSockets: the
// seats and the turns, and the faults a table on a network must take without a pause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/table/seats.h"
#include "tests/table/table_client.h"

namespace {

using namespace tabletest;
using table::kWatch;

// An HTTP request's status line and body, over a plain socket.
std::string httpGet(int port, const std::string& request) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(request));
    std::string answer;
    beast::error_code error;
    char chunk[4096];
    for (;;) {
        const std::size_t n = socket.read_some(asio::buffer(chunk), error);
        answer.append(chunk, n);
        if (error) break;
    }
    return answer;
}

TEST(TableProcess, PagesJoinWithTheCodeTakeFreeSeatsAndSeeTheScreenAtOnce) {
    TableProcess table;
    // A wrong code is refused and the connection closed.
    Page wrong;
    ASSERT_TRUE(wrong.connect(table.port));
    wrong.join(1, table.code == "ABCDEFGHJK" ? "ABCDEFGHJM" : "ABCDEFGHJK");
    EXPECT_TRUE(wrong.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(wrong.view.refusal, static_cast<int>(table::Refusal::WrongCode));
    EXPECT_TRUE(wrong.readUntil([&](const table::PageView&) { return !wrong.open; }));
    EXPECT_EQ(wrong.view.frames, 0) << "a wrong code saw the screen";

    // Seat 0 asks which seats are free: the list alone.
    auto host = seated(table, 1);
    EXPECT_TRUE(host->readUntil(showing(1, 58, "MAIN MENU")));
    Page asking;
    ASSERT_TRUE(asking.connect(table.port));
    asking.join(table::kAskSeats, table.code);
    EXPECT_TRUE(asking.readUntil(
        [&](const table::PageView& v) { return v.seats[0] == table::SeatState::Playing; }));
    EXPECT_EQ(asking.view.seats[1], table::SeatState::Free);
    EXPECT_EQ(asking.view.frames, 0);

    // A taken seat is refused; a watcher sees the same screen at once, mid-game.
    Page second;
    ASSERT_TRUE(second.connect(table.port));
    second.join(1, table.code);
    EXPECT_TRUE(second.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(second.view.refusal, static_cast<int>(table::Refusal::SeatTaken));
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    auto watcher = seated(table, kWatch);
    EXPECT_TRUE(watcher->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_EQ(watcher->view.cells, host->view.cells);
    EXPECT_EQ(watcher->view.turn, 1);
    // A watcher's keys go nowhere.
    watcher->type("zed");
    host->type("ann");
    ASSERT_TRUE(host->readUntil(showing(11, 38, "ann")));
    EXPECT_TRUE(watcher->readUntil(showing(11, 38, "ann ")));
}

// Two players, each typing their own name and betting on their own turn; the other's keys in
// that turn do nothing.
TEST(TableProcess, EachPlayerTypesAndBetsOnTheirOwnTurnOnly) {
    TableProcess table;
    auto one = seated(table, 1);
    auto two = seated(table, 2);
    ASSERT_TRUE(one->readUntil(showing(1, 58, "MAIN MENU")));
    one->key("KeyP", "p");  // two players
    ASSERT_TRUE(one->readUntil(showing(4, 13, " 2 ")));
    two->key("KeyQ", "q");  // the menus are the host's: nothing happens
    one->key("KeyN", "n");
    ASSERT_TRUE(one->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_EQ(one->view.turn, 1);
    two->type("bob\r");  // not player 2's turn yet
    one->type("ann\r");
    ASSERT_TRUE(two->readUntil(showing(11, 17, "Player two's name?")));
    EXPECT_TRUE(
        two->readUntil([](const table::PageView& v) { return v.turn == 2 && v.playingSeat == 2; }));
    one->type("zzz");  // player one's keys during player two's prompt
    two->type("cleo\r");
    ASSERT_TRUE(one->readUntil(showing(13, 39, "ANN")));
    EXPECT_TRUE(one->readUntil(showing(14, 39, "CLEO ")));
    EXPECT_EQ(one->view.turn, 0);

    one->key("KeyN", "n");
    ASSERT_TRUE(one->readUntil(showing(24, 35, "ANN'S TURN")));
    two->key("Digit3", "3");  // ignored: ANN's turn
    one->key("Digit1", "1");
    ASSERT_TRUE(one->readUntil(showing(24, 15, "You have $1000. How much shall you wager? $")));
    one->type("100\r");
    ASSERT_TRUE(two->readUntil(showing(24, 35, "CLEO'S TURN")));
    one->key("Digit5", "5");  // ignored: CLEO's turn
    two->key("Digit2", "2");
    ASSERT_TRUE(two->readUntil(showing(24, 15, "You have $1000. How much shall you wager? $")));
    two->type("50\r");
    // The race, then the standings on both pages alike.
    ASSERT_TRUE(one->readUntil(raceOver, 60000));
    one->key("Enter", "Enter");
    ASSERT_TRUE(one->readUntil(showing(14, 39, "CLEO")));
    ASSERT_TRUE(two->readUntil([&](const table::PageView& v) { return v.cells == one->view.cells; }));
    EXPECT_NE(rowText(one->view, 13, 58, 8), "$ 1000  ") << "ANN's bet was not settled";
}

TEST(TableProcess, OnlyTheFixedListOfFilesIsServedAndOnlyPagesOfTheTableConnect) {
    TableProcess table;
    const auto get = [&](const std::string& path, const std::string& method = "GET") {
        return httpGet(table.port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    };
    const std::vector<std::pair<std::string, std::string>> served = {
        {"/", "table.html"},
        {"/index.html?seat=2", "table.html"},
        {"/page.js", "page.js"},
        {"/page_input.js", "page_input.js"},
        {"/page_taps.js", "page_taps.js"},
        {"/page_caller.js", "page_caller.js"},
        {"/page_text.js", "page_text.js"},
        {"/page_files.js", "page_files.js"},
        {"/page_folder.js", "page_folder.js"},
        {"/table.js", "table.js"},
        {"/table_raster.js", "table_raster.js"},
        {"/table_raster.wasm", "table_raster.wasm"},
        {"/sw.js", "table_sw.js"},
        {"/manifest.webmanifest", "manifest.webmanifest"},
        {"/favicon.ico", "favicon.ico"},
        {"/icon-180.png", "icon-180.png"},
        {"/icon-192.png", "icon-192.png"},
        {"/icon-512.png", "icon-512.png"},
        {"/icon-maskable-512.png", "icon-maskable-512.png"},
        {"/licences.txt", "licences.txt"},
    };
    for (const auto& [path, file] : served) {
        const std::string answer = get(path);
        EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << path;
        EXPECT_NE(answer.find("\r\n\r\nthe page's " + file + "\n"), std::string::npos) << path;
        EXPECT_NE(answer.find("Content-Security-Policy: default-src 'self';"), std::string::npos) << path;
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos) << path;
    }
    // The game folder and everything else stay out of reach, however the path is written.
    for (const std::string path : {"/GLID1.SCN", "/../GLID1.SCN", "/%2e%2e/GLID1.SCN", "/page/index.html",
                                   "/index.html/", "//etc/passwd", "/table.html", "/mudglider.js",
                                   "/mudglider.data", "/table_sw.js", "/./page.js", "*"}) {
        EXPECT_EQ(get(path).substr(0, 12), "HTTP/1.1 404") << path;
    }
    EXPECT_EQ(get("/", "POST").substr(0, 12), "HTTP/1.1 405");
    EXPECT_EQ(get("/", "DELETE").substr(0, 12), "HTTP/1.1 405");
    // A head past the bound, and a request with a body, are refused.
    const std::string huge = httpGet(
        table.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_EQ(huge.find("200 OK"), std::string::npos);
    const std::string withBody =
        httpGet(table.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(withBody.find("200 OK"), std::string::npos);

    // The WebSocket: only from a page of the table's own address.
    Page foreign;
    EXPECT_FALSE(foreign.connect(table.port, "http://localhost:9")) << "another site's page connected";
    Page secure;
    EXPECT_TRUE(secure.connect(table.port, "https://127.0.0.1:" + std::to_string(table.port)))
        << "a page behind an HTTPS proxy is refused";
    EXPECT_EQ(httpGet(table.port, "GET /table HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                  "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
                  .substr(0, 12),
              "HTTP/1.1 403")
        << "no Origin at all";
    EXPECT_TRUE(table.running());
}

// A page on another name that resolves to the table (DNS rebinding) gets nothing: only the
// table's addresses, localhost and the names given for a proxy are answered.
// The status line of the answer to a request, read no further than the answer's head.
std::string statusLine(int port, const std::string& request) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(request));
    std::string answer;
    beast::error_code error;
    char chunk[4096];
    while (answer.find("\r\n") == std::string::npos && !error) {
        const std::size_t n = socket.read_some(asio::buffer(chunk), error);
        answer.append(chunk, n);
    }
    return answer.substr(0, answer.find("\r\n"));
}

TEST(TableProcess, OnlyRequestsThatNameTheTableAreAnswered) {
    TableProcess table({"--host-name", "table.example.org"});
    const std::string port = std::to_string(table.port);
    const auto statusFor = [&](const std::string& host) {
        return httpGet(table.port, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n").substr(0, 12);
    };
    for (const std::string& host :
         std::vector<std::string>{"127.0.0.1:" + port, "127.0.0.1", "localhost:" + port, "LocalHost.",
                                  "[::1]:" + port, "table.example.org", "Table.Example.Org:443"}) {
        EXPECT_EQ(statusFor(host), "HTTP/1.1 200") << host;
    }
    for (const std::string& host :
         std::vector<std::string>{"rebound.example:" + port, "table.example.org.rebound.example",
                                  "localhost.rebound.example", "0.0.0.0:" + port, "2130706433",
                                  "127.0.0.1:" + port + ", rebound.example"}) {
        EXPECT_EQ(statusFor(host), "HTTP/1.1 421") << host;
    }
    EXPECT_EQ(httpGet(table.port, "GET / HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.1 421") << "no Host at all";
    const auto upgradeFor = [&](const std::string& host, const std::string& origin) {
        return statusLine(table.port, "GET /table HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
                                          "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
            .substr(0, 12);
    };
    EXPECT_EQ(upgradeFor("rebound.example:" + port, "http://rebound.example:" + port), "HTTP/1.1 421");
    EXPECT_EQ(upgradeFor("table.example.org", "https://table.example.org"), "HTTP/1.1 101") << "the proxy's name";
    EXPECT_TRUE(table.running());
}

// The table on IPv6's loopback: pages join over ::1, and wrong codes are counted by the
// address's /64 as they are by an IPv4 address's /24.
TEST(TableProcess, OnIpv6PagesJoinAndWrongCodesAreSlowed) {
    {
        asio::io_context io;
        tcp::acceptor probe(io);
        beast::error_code error;
        probe.open(tcp::v6(), error);
        if (!error) probe.bind({asio::ip::make_address("::1"), 0}, error);
        if (error) GTEST_SKIP() << "no IPv6 loopback here";
    }
    TableProcess table({"--listen", "[::1]:0"});
    Page host;
    host.address = "::1";
    ASSERT_TRUE(host.connect(table.port));
    host.join(1, table.code);
    ASSERT_TRUE(host.readUntil(showing(1, 58, "MAIN MENU")));
    const std::string wrong = table.code == "ABCDEFGHJK" ? "ABCDEFGHJM" : "ABCDEFGHJK";
    std::vector<int> answers;
    for (int i = 0; i < table::TryLimiter::kFreeTries + 1; ++i) {
        Page guesser;
        guesser.address = "::1";
        ASSERT_TRUE(guesser.connect(table.port));
        guesser.join(kWatch, wrong);
        ASSERT_TRUE(guesser.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
        answers.push_back(guesser.view.refusal);
    }
    EXPECT_EQ(std::count(answers.begin(), answers.end(), static_cast<int>(table::Refusal::WrongCode)),
              table::TryLimiter::kFreeTries);
    EXPECT_EQ(answers.back(), static_cast<int>(table::Refusal::SlowDown));
    host.key("KeyN", "n");
    EXPECT_TRUE(host.readUntil(showing(11, 17, "Player one's name?")));
}

// Malformed messages close their own connection; everyone else plays on.
TEST(TableProcess, OversizedTruncatedAndGarbageMessagesCloseOnlyTheirConnection) {
    TableProcess table;
    auto host = seated(table, 1);
    const std::vector<std::vector<std::uint8_t>> bad = {
        std::vector<std::uint8_t>(257, 'K'),     // past the bound
        std::vector<std::uint8_t>(100000, 'X'),  // far past it
        {'M', 1, 0},                             // a mouse report cut short
        {'J', 1, 'A'},                           // a join cut short
        {0xFF, 0x00, 0x13, 0x37},                // garbage
        {'K', 0, 4, 'K', 'e', 'y', 'A', 0x1B},   // a control character for a key
    };
    for (const auto& bytes : bad) {
        for (const bool joined : {false, true}) {
            Page page;
            ASSERT_TRUE(page.connect(table.port));
            if (joined) {
                page.join(kWatch, table.code);
                ASSERT_TRUE(page.readUntil([](const table::PageView& v) { return v.frames > 0; }));
            }
            page.send(bytes);
            EXPECT_TRUE(page.readUntil([&](const table::PageView&) { return !page.open; }, 5000))
                << bytes.size() << " bytes left the connection open";
        }
    }
    // A text message is not one of the table's.
    Page text;
    ASSERT_TRUE(text.connect(table.port));
    text.ws.text(true);
    beast::error_code ignored;
    text.ws.write(asio::buffer(std::string("hello")), ignored);
    EXPECT_TRUE(text.readUntil([&](const table::PageView&) { return !text.open; }));
    // The host's page was never disturbed.
    host->key("KeyN", "n");
    EXPECT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_TRUE(table.running());
}

TEST(TableProcess, AThousandWrongCodesFromOneAddressAreSlowedAndTheTablePlaysOn) {
    TableProcess table;
    auto host = seated(table, 1);
    const std::string wrong = table.code == "ABCDEFGHJK" ? "ABCDEFGHJM" : "ABCDEFGHJK";
    int wrongCode = 0;
    int slowed = 0;
    const std::int64_t started = nowMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        Page page;
        ASSERT_TRUE(page.connect(table.port));
        page.join(1, wrong);
        ASSERT_TRUE(page.readUntil([](const table::PageView& v) { return v.refusal != 0; }, 5000)) << i;
        wrongCode += page.view.refusal == static_cast<int>(table::Refusal::WrongCode) ? 1 : 0;
        slowed += page.view.refusal == static_cast<int>(table::Refusal::SlowDown) ? 1 : 0;
        if (i % 100 == 0) {
            // The table answers its players meanwhile as fast as ever.
            const std::int64_t sent = nowMicroseconds();
            host->key("ArrowDown", "ArrowDown");
            const int frames = host->view.frames;
            ASSERT_TRUE(host->readUntil([&](const table::PageView& v) { return v.frames > frames; }, 2000));
            EXPECT_LT(nowMicroseconds() - sent, 500'000);
        }
    }
    const double seconds = static_cast<double>(nowMicroseconds() - started) / 1e6;
    // Five free tries, then about one a second.
    EXPECT_GE(wrongCode, 5);
    EXPECT_LE(wrongCode, 5 + static_cast<int>(seconds) + 2) << "in " << seconds << " s";
    EXPECT_EQ(wrongCode + slowed, 1000);
    // While slowed even the right code waits its turn; once the second has passed it joins.
    Page right;
    ASSERT_TRUE(right.connect(table.port));
    right.join(kWatch, table.code);
    ASSERT_TRUE(
        right.readUntil([](const table::PageView& v) { return v.refusal != 0 || v.frames > 0; }));
    if (right.view.refusal != 0) {
        EXPECT_EQ(right.view.refusal, static_cast<int>(table::Refusal::SlowDown));
        usleep(static_cast<useconds_t>(right.view.retryMilliseconds) * 1000 + 50'000);
        Page again;
        ASSERT_TRUE(again.connect(table.port));
        again.join(kWatch, table.code);
        EXPECT_TRUE(again.readUntil([](const table::PageView& v) { return v.frames > 0; }));
    }
}

// Connections that open and say nothing take none of the seats' room and are let go in time.
TEST(TableProcess, TwoHundredSilentConnectionsAreBoundedAndClosed) {
    TableProcess table;
    auto host = seated(table, 1);
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> silent;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<tcp::socket>(io);
        socket->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(table.port)});
        silent.push_back(std::move(socket));
    }
    // The seated host plays on meanwhile.
    host->key("KeyN", "n");
    EXPECT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    // Every silent one is closed by the table: those past the bound at once, the others after
    // the time a request may take.
    const auto closedCount = [&] {
        int closed = 0;
        for (auto& socket : silent) {
            socket->non_blocking(true);
            char byte;
            beast::error_code error;
            socket->read_some(asio::buffer(&byte, 1), error);
            if (error && error != asio::error::would_block) ++closed;
        }
        return closed;
    };
    usleep(300'000);
    EXPECT_GE(closedCount(), 200 - 48) << "more silent connections held than the bound";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (closedCount() < 200 && std::chrono::steady_clock::now() < deadline) usleep(200'000);
    EXPECT_EQ(closedCount(), 200);
    // Then the address is welcome again.
    auto later = seated(table, 3);
    EXPECT_EQ(later->view.seat, 3);
}

// A page that stops reading in a race: the others keep their pace and the table its memory.
TEST(TableProcess, APageThatStopsReadingSlowsNobody) {
    TableProcess table;
    auto host = seated(table, 1);
    auto reader = seated(table, kWatch);
    // The stalled page: a watcher with the smallest receive buffer that never reads again.
    Page stalled;
    beast::get_lowest_layer(stalled.ws).socket().open(tcp::v4());
    beast::get_lowest_layer(stalled.ws).socket().set_option(asio::socket_base::receive_buffer_size(1024));
    ASSERT_TRUE(stalled.connect(table.port));
    stalled.join(kWatch, table.code);
    const auto residentKb = [&] {
        std::ifstream status("/proc/" + std::to_string(table.pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        }
        return 0L;
    };
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    host->type("ann\r");
    ASSERT_TRUE(host->readUntil(showing(13, 39, "ANN")));
    const long before = residentKb();
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(24, 35, "ANN'S TURN")));
    host->key("Digit1", "1");
    ASSERT_TRUE(host->readUntil(showing(24, 15, "You have $1000.")));
    host->type("50\r");
    // The race on the host's page and on the reader's, side by side: the reader keeps the
    // host's pace to the finish.
    std::int64_t hostOver = 0;
    std::int64_t readerOver = 0;
    int hostFrames = host->view.frames;
    int readerFrames = reader->view.frames;
    const std::int64_t deadline = nowMicroseconds() + 60'000'000;
    while ((hostOver == 0 || readerOver == 0) && nowMicroseconds() < deadline) {
        host->poll();
        reader->poll();
        if (hostOver == 0 && raceOver(host->view)) hostOver = nowMicroseconds();
        if (readerOver == 0 && raceOver(reader->view)) readerOver = nowMicroseconds();
    }
    ASSERT_TRUE(hostOver != 0 && readerOver != 0);
    hostFrames = host->view.frames - hostFrames;
    readerFrames = reader->view.frames - readerFrames;
    EXPECT_GT(hostFrames, 20);
    EXPECT_GE(readerFrames, hostFrames * 9 / 10) << "the reader was sent fewer frames than the host";
    EXPECT_LT(std::abs(readerOver - hostOver), 100'000) << "the reader saw the finish later than the host";
    if (!kSanitized) {
        EXPECT_LT(residentKb() - before, 4096) << "the table's memory grew";
    }
    EXPECT_TRUE(table.running());
}

// A page's browser killed: its process gone in the middle of a game, the table plays on.
TEST(TableProcess, APageWhoseBrowserIsKilledLeavesItsSeatKeptAndTheTablePlaysOn) {
    TableProcess table;
    auto host = seated(table, 1);
    const pid_t browser = fork();
    if (browser == 0) {
        auto page = seated(table, 3);
        page->type("abc");
        for (;;) page->readUntil([](const table::PageView&) { return false; }, 1000);
    }
    ASSERT_TRUE(host->readUntil(
        [](const table::PageView& v) { return v.seats[2] == table::SeatState::Playing; }));
    kill(browser, SIGKILL);
    waitpid(browser, nullptr, 0);
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[2] == table::SeatState::Away; }));
    host->key("KeyN", "n");
    EXPECT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_TRUE(table.running());
}

// A page that loses its connection gets its seat back with its token; nobody else may take
// it meanwhile; a player who leaves frees it.
TEST(TableProcess, ASeatIsKeptForItsPageAndFreedWhenItsPlayerLeaves) {
    TableProcess table;
    auto host = seated(table, 1);
    table::Token token{};
    {
        auto two = seated(table, 2);
        token = two->view.token;
        EXPECT_EQ(two->view.keepSeconds, 300);
    }  // the page's connection drops
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[1] == table::SeatState::Away; }));
    Page thief;
    ASSERT_TRUE(thief.connect(table.port));
    thief.join(2, table.code);
    ASSERT_TRUE(thief.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(thief.view.refusal, static_cast<int>(table::Refusal::SeatTaken));
    Page back;
    ASSERT_TRUE(back.connect(table.port));
    back.join(2, table.code, token);
    ASSERT_TRUE(back.readUntil([](const table::PageView& v) { return v.seat == 2 && v.frames > 0; }));
    EXPECT_EQ(back.view.token, token);
    ASSERT_TRUE(host->readUntil(
        [](const table::PageView& v) { return v.seats[1] == table::SeatState::Playing; }));
    // The player leaves: the seat is free for anyone.
    table::PageMessage leave;
    leave.kind = table::PageMessage::Kind::Leave;
    back.send(leave);
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[1] == table::SeatState::Free; }));
    auto newcomer = seated(table, 2);
    EXPECT_NE(newcomer->view.token, token);
}

// The host ends the table: every page is told, and the game's files are whole.
TEST(TableProcess, EveryPageGetsTheFarewellAndASaveIsWholeWhateverTheSignal) {
    TableProcess table;
    auto host = seated(table, 1);
    auto watcher = seated(table, kWatch);
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    host->type("ann\r");
    ASSERT_TRUE(host->readUntil(showing(13, 39, "ANN")));
    host->key("KeyV", "v");
    ASSERT_TRUE(host->readUntil(showing(11, 30, "FILE NAME (NO EXTENSION): ")));
    host->type("derby\r");
    ASSERT_TRUE(host->readUntil(showing(11, 30, "FILE SAVED")));
    const std::filesystem::path save = table.folder / "DERBY.GL!";
    std::ifstream in(save, std::ios::binary);
    const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(old.empty());
    // Another game (BOB's), saved over it with SIGTERM sent as the name's Enter goes: the old
    // file whole, or the new one.
    host->key("KeyM", "m");
    ASSERT_TRUE(host->readUntil(showing(1, 58, "MAIN MENU")));
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    host->type("bob\r");
    ASSERT_TRUE(host->readUntil(showing(13, 39, "BOB")));
    host->key("KeyV", "v");
    ASSERT_TRUE(host->readUntil(showing(11, 30, "FILE NAME (NO EXTENSION): ")));
    host->type("derby\r");
    EXPECT_EQ(table.endWith(SIGTERM), 0);
    std::ifstream again(save, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
    std::string expectedNew = old;
    expectedNew.replace(expectedNew.find("ANN"), 3, "BOB");
    EXPECT_TRUE(now == old || now == expectedNew) << now;
    for (const auto& entry : std::filesystem::directory_iterator(table.folder)) {
        EXPECT_TRUE(entry.path().filename() == "page" || entry.path().extension() != ".tmp")
            << "a temporary file left: " << entry.path();
    }
    EXPECT_TRUE(host->readUntil([](const table::PageView& v) { return v.ended; }));
    EXPECT_TRUE(watcher->readUntil([](const table::PageView& v) { return v.ended; }));
}

// The game's page preloads the game's own program, which the table does not have: the table's
// copy of the page leaves out every preload of a file it does not serve, and nothing else.
TEST(TableProcess, ThePageAsksOnlyForFilesTheTableServes) {
    const std::string page = "<head>\n<link rel=\"manifest\" href=\"manifest.webmanifest\">\n"
                             "<link rel=\"preload\" href=\"mudglider.data\" as=\"fetch\" crossorigin>\n"
                             "<link rel=\"preload\" href=\"mudglider.wasm\" as=\"fetch\" crossorigin>\n"
                             "<link rel=\"preload\" href=\"table.js\" as=\"script\">\n</head>\n";
    TableProcess table({}, HostOutput::Pipe, {{"table.html", page}});
    const std::string answer = httpGet(table.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "<head>\n<link rel=\"manifest\" href=\"manifest.webmanifest\">\n"
                    "<link rel=\"preload\" href=\"table.js\" as=\"script\">\n</head>\n");
}

bool keysWith(const table::PageView& v, int seat) { return v.keysSeat == seat; }

// Seat 1 leaves: the host's keys pass to the lowest seat taken, every page is told, and they
// come back to seat 1 with its player. With nobody seated the game waits.
TEST(TableProcess, TheHostsKeysPassToTheNextSeatWhileSeatOneIsAwayAndComeBack) {
    TableProcess table;
    auto two = seated(table, 2);
    auto three = seated(table, 3);
    auto watcher = seated(table, kWatch);
    table::Token hostSeat{};
    {
        auto host = seated(table, 1);
        hostSeat = host->view.token;
        ASSERT_TRUE(two->readUntil([](const table::PageView& v) { return keysWith(v, 1); }));
        two->key("KeyN", "n");  // the menus are the host's
        host->key("ArrowDown", "ArrowDown");
        ASSERT_TRUE(host->readUntil([](const table::PageView& v) { return v.frames > 1; }));
        EXPECT_FALSE(showing(11, 17, "Player one's name?")(two->view));
    }  // the host's page is gone
    for (Page* page : {two.get(), three.get(), watcher.get()}) {
        ASSERT_TRUE(page->readUntil(
            [](const table::PageView& v) { return keysWith(v, 2) && v.playingSeat == 2; }));
    }
    three->key("KeyN", "n");  // not seat 3's keys
    two->key("KeyN", "n");
    ASSERT_TRUE(two->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_TRUE(table.readLogUntil("Player 2 has the host's keys")) << table.log;
    // Seat 1's player is back: the keys are theirs again.
    Page back;
    ASSERT_TRUE(back.connect(table.port));
    back.join(1, table.code, hostSeat);
    ASSERT_TRUE(back.readUntil([](const table::PageView& v) { return v.seat == 1 && keysWith(v, 1); }));
    ASSERT_TRUE(two->readUntil([](const table::PageView& v) { return keysWith(v, 1); }));
    // Everyone leaves: nobody has the keys and the host's display says the game waits.
    two.reset();
    three.reset();
    back.ws.next_layer().close();
    ASSERT_TRUE(watcher->readUntil([](const table::PageView& v) { return keysWith(v, 0); }));
    EXPECT_TRUE(table.readLogUntil("Nobody is seated: the game waits"));
}

// A player's page gone in their turn for --away-turn seconds: the turn is played from the
// host's keys, every page is told, and the seat stays the player's.
TEST(TableProcess, AnAwayPlayersTurnPassesToTheHostsKeysAfterTheAwayTime) {
    TableProcess table({"--away-turn", "2"});
    auto host = seated(table, 1);
    auto watcher = seated(table, kWatch);
    table::Token two{};
    {
        auto page = seated(table, 2);
        two = page->view.token;
        host->key("KeyP", "p");
        ASSERT_TRUE(host->readUntil(showing(4, 13, " 2 ")));
        host->key("KeyN", "n");
        host->type("ann\r");
        ASSERT_TRUE(page->readUntil(
            [](const table::PageView& v) { return v.turn == 2 && v.playingSeat == 2; }));
    }  // player 2's page is gone in their name's turn
    const std::int64_t gone = nowMicroseconds();
    ASSERT_TRUE(watcher->readUntil(
        [](const table::PageView& v) { return v.seats[1] == table::SeatState::Away; }));
    host->type("x");  // still player 2's turn, kept for them
    ASSERT_TRUE(watcher->readUntil(
        [](const table::PageView& v) { return v.turnPassed && v.playingSeat == 1; }, 6000));
    const double waited = static_cast<double>(nowMicroseconds() - gone) / 1e6;
    EXPECT_GE(waited, 1.5);
    EXPECT_LE(waited, 4.5);
    EXPECT_FALSE(showing(11, 38, "x")(host->view)) << "the host typed in a kept turn";
    host->type("bob\r");
    ASSERT_TRUE(host->readUntil(showing(14, 39, "BOB")));
    EXPECT_EQ(watcher->view.seats[1], table::SeatState::Away) << "the seat is still the player's";
    EXPECT_EQ(host->view.names[0], "ANN");
    EXPECT_EQ(host->view.names[1], "BOB");
    EXPECT_EQ(host->view.players, 2);
    // The player comes back for their next turn, and names their horse.
    Page back;
    ASSERT_TRUE(back.connect(table.port));
    back.join(2, table.code, two);
    ASSERT_TRUE(back.readUntil([](const table::PageView& v) { return v.seat == 2 && v.frames > 0; }));
    host->key("KeyN", "n");
    host->key("Digit5", "5");
    host->type("50\r");
    ASSERT_TRUE(back.readUntil(
        [](const table::PageView& v) { return v.turn == 2 && v.playingSeat == 2 && !v.turnPassed; }));
    back.key("Digit5", "5");
    ASSERT_TRUE(back.readUntil([](const table::PageView& v) { return v.horse == 5; }));
    EXPECT_EQ(back.view.horseName, "Santa's Little Helper");
    EXPECT_GE(back.view.horseOdds, 8);
    EXPECT_LE(back.view.horseOdds, 11);
}

// The seat's credential in another tab of the same device: the seat moves there at once, and the
// page that had it is told why and let go; a page without it is refused.
TEST(TableProcess, ASeatMovesToAnotherPageWithItsCredentialAndOnlyThere) {
    TableProcess table;
    auto host = seated(table, 1);
    auto first = seated(table, 3);
    Page thief;
    ASSERT_TRUE(thief.connect(table.port));
    thief.join(3, table.code);
    ASSERT_TRUE(thief.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(thief.view.refusal, static_cast<int>(table::Refusal::SeatTaken));
    EXPECT_EQ(thief.view.seats[2], table::SeatState::Playing) << "the list sent with the refusal is wrong";
    const std::int64_t asked = nowMicroseconds();
    Page second;
    ASSERT_TRUE(second.connect(table.port));
    second.join(3, table.code, first->view.token);
    ASSERT_TRUE(second.readUntil([](const table::PageView& v) { return v.seat == 3 && v.frames > 0; }));
    EXPECT_LT(nowMicroseconds() - asked, 2'000'000);
    EXPECT_EQ(second.view.token, first->view.token);
    ASSERT_TRUE(first->readUntil([](const table::PageView& v) { return v.ended; }));
    EXPECT_EQ(first->view.endReason, static_cast<int>(table::EndReason::SeatTakenBack));
    EXPECT_TRUE(first->readUntil([&](const table::PageView&) { return !first->open; }));
    EXPECT_TRUE(host->readUntil(
        [](const table::PageView& v) { return v.seats[2] == table::SeatState::Playing; }));
}

// A page at the seat list is sent the list as it changes, the names, pings, and the farewell.
TEST(TableProcess, APageAtTheSeatListIsSentItLiveAndTheFarewell) {
    TableProcess table;
    Page listing;
    ASSERT_TRUE(listing.connect(table.port));
    listing.join(table::kAskSeats, table.code);
    ASSERT_TRUE(listing.readUntil(
        [](const table::PageView& v) { return v.seats[0] == table::SeatState::Free; }));
    auto host = seated(table, 1);
    ASSERT_TRUE(listing.readUntil(
        [](const table::PageView& v) { return v.seats[0] == table::SeatState::Playing; }));
    auto four = seated(table, 4);
    ASSERT_TRUE(listing.readUntil(
        [](const table::PageView& v) { return v.seats[3] == table::SeatState::Playing; }));
    // It outlives the time a page has to join, answering pings.
    usleep(11'000'000);
    auto five = seated(table, 5);
    ASSERT_TRUE(listing.readUntil(
        [](const table::PageView& v) { return v.seats[4] == table::SeatState::Playing; }));
    EXPECT_EQ(listing.view.frames, 0) << "the seat list saw the screen";
    // It may take a seat then, on the same connection.
    listing.join(2, table.code);
    ASSERT_TRUE(
        listing.readUntil([](const table::PageView& v) { return v.seat == 2 && v.frames > 0; }));
    table::PageMessage leave;
    leave.kind = table::PageMessage::Kind::Leave;
    listing.send(leave);  // and leave it again, back at the list
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[1] == table::SeatState::Free; }));
    EXPECT_EQ(table.endWith(SIGTERM), 0);
    EXPECT_TRUE(listing.readUntil([](const table::PageView& v) { return v.ended; }));
}

table::PageMessage hostAction(table::HostAction action, int seat, const table::Token& token) {
    table::PageMessage message;
    message.kind = table::PageMessage::Kind::Host;
    message.hostAction = action;
    message.seat = seat;
    message.token = token;
    return message;
}

// The host's credential goes to the first page at seat 1 alone; with it a page gets the host's
// panel and acts as the host; a wrong one is let go.
TEST(TableProcess, TheHostsPanelActsWithTheHostsCredentialOnly) {
    TableProcess table;
    auto host = seated(table, 1);
    ASSERT_TRUE(host->readUntil([](const table::PageView& v) { return v.hostToken && v.qrWidth > 0; }));
    EXPECT_EQ(host->view.panelCode, table.code);
    EXPECT_EQ(host->view.panelLink, "http://127.0.0.1:" + std::to_string(table.port) + "/#" + table.code);
    EXPECT_EQ(host->view.qr.size(), static_cast<std::size_t>(host->view.qrWidth * host->view.qrWidth));
    const table::Token credential = *host->view.hostToken;
    auto two = seated(table, 2);
    auto watcher = seated(table, kWatch);
    EXPECT_FALSE(two->view.hostToken.has_value());
    EXPECT_FALSE(watcher->view.hostToken.has_value());
    // A guessed credential closes its page.
    table::Token guess = credential;
    guess[0] ^= 1;
    watcher->send(hostAction(table::HostAction::Free, 2, guess));
    EXPECT_TRUE(watcher->readUntil([&](const table::PageView&) { return !watcher->open; }));
    // Seat 3 kept for a page that is gone: freed from the host's panel, shown from a page at
    // the seat list that holds the credential.
    { auto three = seated(table, 3); }
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[2] == table::SeatState::Away; }));
    Page panel;
    ASSERT_TRUE(panel.connect(table.port));
    panel.join(table::kAskSeats, table.code);
    ASSERT_TRUE(panel.readUntil(
        [](const table::PageView& v) { return v.seats[0] == table::SeatState::Playing; }));
    panel.send(hostAction(table::HostAction::Show, 0, credential));
    ASSERT_TRUE(panel.readUntil([](const table::PageView& v) { return v.qrWidth > 0; }));
    panel.send(hostAction(table::HostAction::Free, 3, credential));
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[2] == table::SeatState::Free; }));
    // Player 2 is made a watcher: their page is told it watches, the seat is free.
    host->send(hostAction(table::HostAction::Watch, 2, credential));
    ASSERT_TRUE(two->readUntil([](const table::PageView& v) { return v.seat == kWatch; }));
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[1] == table::SeatState::Free; }));
    two->key("KeyN", "n");  // a watcher's keys go nowhere
    host->key("KeyN", "n");
    ASSERT_TRUE(host->readUntil(showing(11, 17, "Player one's name?")));
    usleep(100'000);
    host->poll();
    EXPECT_EQ(host->text(11, 38, 3), "   ") << "the watcher's N acted, and the host's typed a name";
    // The host ends the table: every page gets the farewell, the one at the list too.
    host->send(hostAction(table::HostAction::End, 0, credential));
    EXPECT_TRUE(two->readUntil([](const table::PageView& v) { return v.ended; }));
    EXPECT_TRUE(panel.readUntil([](const table::PageView& v) { return v.ended; }));
    EXPECT_EQ(two->view.endReason, static_cast<int>(table::EndReason::HostEnded));
}

// The host's terminal: its keys free a kept seat, make a player a watcher and end the table;
// the terminal is given back as it was found.
TEST(TableProcess, TheHostsTerminalKeysActOnTheSeatsAndGiveTheTerminalBack) {
    TableProcess table({}, HostOutput::Terminal);
    // While it runs, the keys are read one at a time and not echoed.
    termios during{};
    ASSERT_EQ(tcgetattr(table.output, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    // Its output to the same terminal stays blocking: the keys are read from an open file of
    // their own (a write of the display or the farewell refused half-way would be lost).
    {
        std::ifstream info("/proc/" + std::to_string(table.pid) + "/fdinfo/1");
        std::string line;
        long flags = -1;
        while (std::getline(info, line)) {
            if (line.rfind("flags:", 0) == 0) flags = std::stol(line.substr(6), nullptr, 8);
        }
        ASSERT_GE(flags, 0);
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "the terminal's output was made non-blocking";
    }
    // The terminal is read all along, as a terminal would be (the display is redrawn each second).
    std::mutex shownLock;
    std::string shown = table.log;
    std::atomic<bool> reading{true};
    std::thread drain([&] {
        char chunk[4096];
        while (reading) {
            pollfd ready{table.output, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const ssize_t n = read(table.output, chunk, sizeof chunk);
            if (n <= 0) break;
            const std::lock_guard<std::mutex> hold(shownLock);
            shown.append(chunk, static_cast<std::size_t>(n));
        }
    });
    const auto showsSoon = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> hold(shownLock);
                if (shown.find(text) != std::string::npos) return true;
            }
            usleep(20'000);
        }
        return false;
    };
    EXPECT_TRUE(showsSoon("F frees the seat")) << "no keys shown on the host's terminal";
    auto host = seated(table, 1);
    auto two = seated(table, 2);
    { auto four = seated(table, 4); }
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[3] == table::SeatState::Away; }));
    const auto type = [&](const std::string& keys) {
        ASSERT_EQ(write(table.output, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    };
    type("4f");
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[3] == table::SeatState::Free; }));
    EXPECT_TRUE(showsSoon("Player 4's seat is free for anyone."));
    type("2w");
    ASSERT_TRUE(two->readUntil([](const table::PageView& v) { return v.seat == kWatch; }));
    type("ex");  // not confirmed: the table plays on
    usleep(200'000);
    EXPECT_TRUE(table.running());
    type("ey");
    EXPECT_TRUE(host->readUntil([](const table::PageView& v) { return v.ended; }));
    const int status = table.endWith(0, 10);
    reading = false;
    drain.join();
    EXPECT_EQ(status, 0) << shown.substr(shown.size() > 600 ? shown.size() - 600 : 0);
    termios after{};
    ASSERT_EQ(tcgetattr(table.output, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO))
        << "the terminal was not given back";
}

// --away-turn takes whole seconds from 1 to 3600; anything else is said, and the table does not start.
TEST(TableProcess, AnAwayTimeOutOfRangeIsRefusedAtStart) {
    for (const std::string value : {"0", "3601", "ten", "5s", ""}) {
        // Bounded in time: a table that started after all would otherwise serve on.
        const std::string command = "timeout 10 " + std::string(MG_TABLE_PROGRAM) + " --dir " + MG_RUN_DIR +
                                    " --listen 127.0.0.1:0 --away-turn '" + value + "' 2>&1 </dev/null";
        std::FILE* run = popen(command.c_str(), "r");
        ASSERT_NE(run, nullptr);
        std::string said;
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, run) != nullptr) said += chunk;
        const int status = pclose(run);
        EXPECT_EQ(WEXITSTATUS(status), 1) << value;
        EXPECT_NE(said.find("--away-turn takes a number of seconds from 1 to 3600, not " + value), std::string::npos)
            << said;
    }
}

}  // namespace
