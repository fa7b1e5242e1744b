// The real hall on 127.0.0.1 with real tables: opening tables over HTTP, their pages under
// their codes, the host's key, the limits, a table's process that dies, and the attacks a
// public hall takes (wrong codes, floods, slow and oversized requests, path tricks).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/hall/hall_rules.h"
#include "tests/hall/hall_client.h"

namespace {

using namespace halltest;

std::function<bool(const table::PageView&)> showing(int row, int column, std::string text) {
    return [=](const table::PageView& v) {
        if (v.frames == 0) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (v.cells[platform::cellOffset(row, column + static_cast<int>(i))] !=
                static_cast<std::uint8_t>(text[i]))
                return false;
        }
        return true;
    };
}

TEST(HallProcess, OpensTablesThatServeTheirOwnPagesUnderTheirCodes) {
    HallProcess hall;
    const Answer landing = get(hall.port, "/");
    EXPECT_EQ(landing.status, 200);
    EXPECT_NE(landing.body.find("Open a table"), std::string::npos);
    EXPECT_NE(landing.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

    const OpenedTable one = hall.open();
    ASSERT_EQ(one.code.size(), 10u);
    EXPECT_EQ(one.join, "http://127.0.0.1:" + std::to_string(hall.port) + "/t/" + one.code + "/");
    EXPECT_TRUE(one.host.starts_with(one.join + "?seat=1#key="));
    EXPECT_TRUE(std::filesystem::is_directory(hall.folder / "tables" / one.code));
    // The table's fixed files with the table's own headers, under its code only.
    const std::vector<std::pair<std::string, std::string>> served = {{"", "table.html"},
                                                                     {"index.html?seat=2", "table.html"},
                                                                     {"table.js", "table.js"},
                                                                     {"table_raster.wasm", "table_raster.wasm"}};
    for (const auto& [path, file] : served) {
        const Answer answer = get(hall.port, "/t/" + one.code + "/" + path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.body, "the page's " + file + "\n") << path;
        EXPECT_EQ(answer.header("Server"), "mudglider-table") << path;
        EXPECT_NE(answer.header("Content-Security-Policy").find("default-src 'self'"), std::string::npos) << path;
    }
    EXPECT_EQ(get(hall.port, "/t/" + one.code).status, 301);
    EXPECT_EQ(get(hall.port, "/t/" + one.code).header("Location"), "/t/" + one.code + "/");
    EXPECT_EQ(get(hall.port, "/join?code=" + one.code.substr(0, 5) + "-" + one.code.substr(5)).header("Location"),
              "/t/" + one.code + "/");
    // Path tricks reach nothing: not the game folder, not another table, not the hall's files.
    for (const std::string& path :
         std::vector<std::string>{"/t/" + one.code + "/GLID.CFG", "/t/" + one.code + "/../index.html",
                                  "/t/" + one.code + "/%2e%2e/GLID1.SCN", "/t/" + one.code + "//index.html",
                                  "/t/" + one.code + "/t/" + one.code + "/", "/index.html"}) {
        EXPECT_EQ(get(hall.port, path).status, 404) << path;
    }

    // Seat 1 is the host's: kept for the key, which takes it.
    Page stranger;
    ASSERT_TRUE(stranger.connect(hall.port, "", "/t/" + one.code + "/table"));
    stranger.join(1, one.code);
    EXPECT_TRUE(stranger.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(stranger.view.refusal, static_cast<int>(table::Refusal::SeatTaken));
    auto host = seatedAt(hall.port, one, 1, true);
    auto guest = seatedAt(hall.port, one, 2, false);
    ASSERT_TRUE(host->readUntil(showing(1, 58, "MAIN MENU")));

    // A second table at the same time is a game of its own.
    const OpenedTable two = hall.open();
    EXPECT_NE(two.code, one.code);
    auto other = seatedAt(hall.port, two, 1, true);
    host->key("KeyN", "n");
    ASSERT_TRUE(guest->readUntil(showing(11, 17, "Player one's name?")));
    other->poll();
    ASSERT_TRUE(other->readUntil(showing(1, 58, "MAIN MENU")));
    EXPECT_FALSE(other->readUntil(showing(11, 17, "Player one's name?"), 500));
    // A page of one table cannot join the other with its own code.
    Page crossed;
    ASSERT_TRUE(crossed.connect(hall.port, "", "/t/" + two.code + "/table"));
    crossed.join(2, one.code);
    EXPECT_TRUE(crossed.readUntil([](const table::PageView& v) { return v.refusal != 0; }));
    EXPECT_EQ(crossed.view.refusal, static_cast<int>(table::Refusal::WrongCode));

    // The hall's end ends its tables and removes their folders.
    EXPECT_EQ(hall.endWith(SIGTERM), 0);
    EXPECT_TRUE(host->readUntil([&](const table::PageView&) { return !host->open; }));
    EXPECT_TRUE(std::filesystem::is_empty(hall.folder / "tables"));
}

TEST(HallProcess, ATableWhoseProcessDiesEndsAloneAndItsPagesAreToldSo) {
    HallProcess hall;
    const OpenedTable doomed = hall.open();
    const OpenedTable other = hall.open();
    ASSERT_GT(doomed.pid, 0);
    auto page = seatedAt(hall.port, doomed, 1, true);
    auto otherPage = seatedAt(hall.port, other, 1, true);
    ASSERT_TRUE(otherPage->readUntil(showing(1, 58, "MAIN MENU")));

    kill(doomed.pid, SIGKILL);
    EXPECT_TRUE(page->readUntil([&](const table::PageView&) { return !page->open; }));
    ASSERT_TRUE(
        hall.waitForLog([&] { return hall.log.find("ended by signal 9") != std::string::npos; }, 10000));
    // Its pages, coming back, are told on their WebSocket that the table has ended.
    Page back;
    ASSERT_TRUE(back.connect(hall.port, "", "/t/" + doomed.code + "/table"));
    back.join(1, doomed.code, doomed.key);
    EXPECT_TRUE(back.readUntil([](const table::PageView& v) { return v.ended; }));
    const Answer gone = get(hall.port, "/t/" + doomed.code + "/");
    EXPECT_EQ(gone.status, 410);
    EXPECT_NE(gone.body.find("This table has ended"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(hall.folder / "tables" / doomed.code));
    // The other table and the landing page go on.
    otherPage->key("KeyN", "n");
    EXPECT_TRUE(otherPage->readUntil(showing(11, 17, "Player one's name?")));
    EXPECT_EQ(get(hall.port, "/").status, 200);
    EXPECT_TRUE(hall.running());
}

TEST(HallProcess, TablesPerAddressAndInAllAreBoundedWith429AndRetryAfter) {
    HallProcess hall({"--tables-per-address", "2", "--max-tables", "3", "--behind-proxy"});
    const auto from = [](const std::string& address) { return "X-Real-IP: " + address + "\r\n"; };
    EXPECT_EQ(post(hall.port, "/tables", from("127.0.0.2")).status, 200);
    EXPECT_EQ(post(hall.port, "/tables", from("127.0.0.2")).status, 200);
    const Answer perAddress = post(hall.port, "/tables", from("127.0.0.2"));
    EXPECT_EQ(perAddress.status, 429);
    EXPECT_GT(std::stoi(perAddress.header("Retry-After")), 0);
    EXPECT_NE(perAddress.body.find("\"error\""), std::string::npos);
    EXPECT_EQ(post(hall.port, "/tables", from("127.0.0.3")).status, 200);
    const Answer full = post(hall.port, "/tables", from("127.0.0.4"));
    EXPECT_EQ(full.status, 429);
    EXPECT_FALSE(full.header("Retry-After").empty());
    // The landing page's form is answered with a page, not JSON; the button's table goes to
    // the opener's page as seat 1.
    const Answer form = post(hall.port, "/tables",
                             from("127.0.0.4") + "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ(form.status, 429);
    EXPECT_NE(form.body.find("<html"), std::string::npos);
    HallProcess roomy;
    const Answer opened = post(roomy.port, "/tables", "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ(opened.status, 303);
    EXPECT_TRUE(std::regex_match(opened.header("Location"), std::regex("/t/[2-9A-Z]{10}/\\?seat=1#key=[0-9a-f]{32}")))
        << opened.header("Location");
}

TEST(HallProcess, WrongCodesAreSlowedAndBadRequestsRefused) {
    HallProcess hall({"--letter", "H"});
    const OpenedTable table = hall.open();
    EXPECT_EQ(table.code[0], 'H');
    // Five wrong codes are answered at once; then one a second.
    std::string wrong = table.code;
    wrong[9] = wrong[9] == '2' ? '3' : '2';
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get(hall.port, "/t/" + wrong + "/").status, 404) << i;
    const Answer slowed = get(hall.port, "/t/" + wrong + "/");
    EXPECT_EQ(slowed.status, 429);
    EXPECT_FALSE(slowed.header("Retry-After").empty());
    // Not a code at all: nothing is asked of any table.
    for (const std::string& path :
         std::vector<std::string>{"/t/", "/t/hhhhhhhhhh/", "/t/" + table.code + "X/",
                                  "/t/ILOILOILOI/", "/tables/x", "/favicon.ico", "*"}) {
        EXPECT_EQ(get(hall.port, path).status, 404) << path;
    }
    EXPECT_EQ(get(hall.port, "/tables").status, 405);
    EXPECT_EQ(post(hall.port, "/").status, 405);
    EXPECT_EQ(get(hall.port, "/join?code=ABC").status, 400);
    // A head past the bound, a body where none belongs, garbage.
    EXPECT_NE(request(hall.port, "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n")
                  .status,
              200);
    EXPECT_EQ(
        request(hall.port, "POST /tables HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n").status, 413);
    EXPECT_EQ(
        request(hall.port, "POST /tables HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n").status, 413);
    EXPECT_EQ(request(hall.port, "\x16\x03\x01garbage\r\n\r\n").status, 400);
    EXPECT_EQ(
        request(hall.port, "POST /tables HTTP/1.1\r\nHost: evil\"<x>\r\nContent-Length: 0\r\n\r\n").status, 400);

    // A flood of connections that send nothing: the hall holds only so many from one address,
    // answers again once they go, and a request that does not come in time is let go.
    std::vector<std::unique_ptr<tcp::socket>> silent;
    asio::io_context io;
    for (int i = 0; i < 80; ++i) {
        auto socket = std::make_unique<tcp::socket>(io);
        socket->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(hall.port)});
        silent.push_back(std::move(socket));
    }
    const auto started = std::chrono::steady_clock::now();
    char byte = 0;
    beast::error_code error;
    silent.front()->read_some(asio::buffer(&byte, 1), error);  // closed by the hall's timeout
    EXPECT_TRUE(error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    silent.clear();
    EXPECT_TRUE(hall.waitForLog([&] { return get(hall.port, "/").status == 200; }, 5000));
    EXPECT_EQ(get(hall.port, "/t/" + table.code + "/").status, 200);
    EXPECT_TRUE(hall.running());
}

// A table no page has joined for the idle time ends, and its folder goes; a table with a page
// at it plays on. (A minute is the shortest idle time the hall takes.)
TEST(HallProcess, ATableNoPageHasJoinedEndsAfterTheIdleTime) {
    HallProcess hall({"--idle-minutes", "1"});
    const OpenedTable idle = hall.open();
    const OpenedTable busy = hall.open();
    auto page = seatedAt(hall.port, busy, 1, true);
    const auto started = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - started < std::chrono::seconds(120)) {
        page->poll();  // the busy table's page answers its pings
        hall.readLog();
        ended = hall.log.find("a table ended") != std::string::npos;
        usleep(20'000);
    }
    ASSERT_TRUE(ended) << hall.log;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(55));
    EXPECT_EQ(get(hall.port, "/t/" + idle.code + "/").status, 410);
    EXPECT_FALSE(std::filesystem::exists(hall.folder / "tables" / idle.code));
    EXPECT_EQ(get(hall.port, "/t/" + busy.code + "/").status, 200);
    page->key("KeyN", "n");
    EXPECT_TRUE(page->readUntil(showing(11, 17, "Player one's name?")));
}

// The host's page lists, downloads and uploads the table's settings and saved games with the
// host's key; nobody else does, and nothing else of the folder is reached.
TEST(HallProcess, TheHostsKeyReachesTheTablesFilesAndNothingElseDoes) {
    HallProcess hall;
    const OpenedTable table = hall.open();
    std::string key;
    for (std::uint8_t byte : table.key) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        key += pair;
    }
    const std::string withKey = "Authorization: Bearer " + key + "\r\n";
    const std::string base = "/t/" + table.code + "/files";
    const auto put = [&](const std::string& name, const std::string& bytes, const std::string& extra) {
        return request(hall.port, "PUT " + base + "/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                                      "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes);
    };
    const std::string save(3000, 'S');
    EXPECT_EQ(put("derby.gl!", save, withKey).status, 204);
    EXPECT_EQ(put("GLID.CFG", "12345678\n", withKey).status, 204);
    const Answer list = get(hall.port, base, withKey);
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("{\"name\": \"DERBY.GL!\", \"size\": 3000}"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("\"GLID.CFG\""), std::string::npos) << list.body;
    const Answer download = get(hall.port, base + "/DERBY.GL!", withKey);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, save);
    EXPECT_TRUE(std::filesystem::exists(hall.folder / "tables" / table.code / "DERBY.GL!"));
    // Another case of the same name replaces the file, as the game would read it.
    EXPECT_EQ(put("Derby.GL!", "new", withKey).status, 204);
    EXPECT_EQ(get(hall.port, base + "/derby.gl!", withKey).body, "new");

    // Without the key, or with another, nothing; the game's images and other paths never.
    EXPECT_EQ(get(hall.port, base).status, 403);
    EXPECT_EQ(get(hall.port, base + "/DERBY.GL!", "Authorization: Bearer " + std::string(32, '0') + "\r\n")
                  .status,
              403);
    EXPECT_EQ(put("EVIL.GL!", "x", "").status, 403);
    EXPECT_FALSE(std::filesystem::exists(hall.folder / "tables" / table.code / "EVIL.GL!"));
    EXPECT_EQ(get(hall.port, base + "/GLID1.SCN", withKey).status, 404);
    EXPECT_EQ(get(hall.port, base + "/..%2FGLID.CFG", withKey).status, 404);
    EXPECT_EQ(put("TOOBIG.GL!", std::string(hall::kMaxUpload + 1, 'x'), withKey).status, 413);
    EXPECT_EQ(get(hall.port, base + "/MISSING.GL!", withKey).status, 404);
    EXPECT_EQ(get(hall.port, "/t/" + table.code + "/host_files.js").status, 200);
}

// A table whose hall is killed ends by itself: its socket to the hall closes.
TEST(HallProcess, AKilledHallsTablesEndWithIt) {
    HallProcess hall;
    const OpenedTable table = hall.open();
    ASSERT_GT(table.pid, 0);
    auto page = seatedAt(hall.port, table, 1, true);
    kill(hall.pid, SIGKILL);
    waitpid(hall.pid, nullptr, 0);
    hall.pid = -1;
    // Not this process's child: gone, or a zombie waiting for its new parent.
    const auto ended = [&] {
        std::ifstream stat("/proc/" + std::to_string(table.pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z";
    };
    const auto started = std::chrono::steady_clock::now();
    while (!ended() && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        usleep(20'000);
    EXPECT_TRUE(ended());
    EXPECT_TRUE(page->readUntil([&](const table::PageView& v) { return v.ended || !page->open; }));
}

}  // namespace
