// Downloadable content on the real live-ops server: the content list, the download items on a level-selection
// screen, the reload after a download, the failures that must leave the screen usable, the bundle scene
// screen, and a mission of level 4 in a downloaded chapter.

#include "content/AssetBundlescene.h"
#include "content/ContentList.h"
#include "content/DLC.h"
#include "content/UnityDLC.h"
#include "menus/LevelSelection.h"
#include "mission/GamePlay.h"
#include "setup/GameSetup.h"

#include "assets/BundleFile.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "nav/NavMeshFile.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "scenario/Scenario.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include "support/HostileNavMeshes.h"
#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The shipped chapters and game data are read from below this folder. Tests that alter server
// content do so in the copy SetUp makes in a temporary folder, so the shipped bundles stay as they
// are from one test to the next.
const std::string kSource = QS_SOURCE_DIR;

TEST(ContentList, LinesAreReadOrTheListIsRejected) {
    struct Case {
        // Names and addresses are parallel lists: entry i of one belongs to entry i of the other.
        // For a row with an error both stay empty, because one bad line rejects the whole list.
        const char* text;
        std::vector<std::string> names;
        std::vector<std::string> urls;
        const char* error; // empty: read
    };
    // Blank lines and a trailing carriage return are skipped, an empty name is allowed, and
    // whatever follows a second marker is dropped. Blank input is a valid list without entries,
    // not an error. The address must end in a plain file name because the bundle is stored in the
    // content folder under that name, so "..", a trailing slash, a leading dot and an escaped
    // slash are refused.
    const Case cases[] = {
        {"", {}, {}, ""},
        {"\n\n\r\n", {}, {}, ""},
        {"Harbour<url>http://h/dlc/harbour.bundle\n\nTown<url>https://h/t.bundle",
         {"Harbour", "Town"},
         {"http://h/dlc/harbour.bundle", "https://h/t.bundle"},
         ""},
        {"A<url>http://h/a.bundle\r\n", {"A"}, {"http://h/a.bundle"}, ""},
        {"A<url>http://h/a.bundle<url>ignored<url>too\n", {"A"}, {"http://h/a.bundle"}, ""},
        {"<url>http://h/a.bundle", {""}, {"http://h/a.bundle"}, ""},
        {"A<url>http://h/a.bundle\nno marker here\n", {}, {}, "line 2 (no marker here): no \"<url>\""},
        {"A<url>file:///etc/passwd", {}, {}, "not an http:// or https:// address"},
        {"A<url>http://h/a bundle", {}, {}, "white space"},
        {"A<url>http://h/dlc/..", {}, {}, "does not end in a plain file name"},
        {"A<url>http://h/dlc/", {}, {}, "does not end in a plain file name"},
        {"A<url>http://h/.hidden", {}, {}, "does not end in a plain file name"},
        {"A<url>http://h/a%2F..\\b", {}, {}, "does not end in a plain file name"},
    };
    for (const Case& c : cases) {
        content::ContentList list = content::parseContentList(c.text);
        if (*c.error) {
            EXPECT_FALSE(list.ok()) << c.text;
            EXPECT_NE(list.error.find(c.error), std::string::npos) << c.text << ": " << list.error;
            // A rejected list must not hand out the lines read before the bad one: in the "no
            // marker here" row the first line is fine on its own, yet no name and no address may
            // come back.
            EXPECT_TRUE(list.names.empty() && list.urls.empty()) << c.text;
        } else {
            EXPECT_TRUE(list.ok()) << c.text << ": " << list.error;
            EXPECT_EQ(list.names, c.names) << c.text;
            EXPECT_EQ(list.urls, c.urls) << c.text;
        }
    }
    std::string many;
    // The comparison is <=, so the loop writes one entry more than allowed: with the limit of 256
    // that the message names, the entries c0 to c256 make 257 lines.
    for (std::size_t i = 0; i <= content::kMaxEntries; ++i)
        many += "C<url>http://h/c" + std::to_string(i) + ".bundle\n";
    EXPECT_NE(content::parseContentList(many).error.find("more than 256 entries"), std::string::npos);
}

TEST(DLC, PercentTextTakesTheWholeNumberPart) {
    // The fraction is cut off, not rounded: 0.999 gives 99%, so 100% appears only at the end.
    // 0.42f is stored as about 0.41999999; multiplied by 100 in float it rounds to 42, whereas the
    // same product in double would be cut to 41. This row guards the type of that arithmetic.
    const std::pair<float, const char*> cases[] = {{0, "0%"}, {0.42f, "42%"}, {0.999f, "99%"}, {1, "100%"}};
    for (auto [progress, text] : cases)
        EXPECT_EQ(DLC::percentText(progress), text) << progress;
}

/// A server that announces a long body, sends a little of it and hangs up: an interrupted download.
class BrokenOffServer {
public:
    // The socket is bound and listening before the thread starts, so the port can go into a
    // content list at once, and a client that connects before accept is reached waits in the
    // backlog.
    BrokenOffServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero the port, which asks the system for any free one. getsockname reads the
        // chosen port back after the bind, so tests running side by side do not collide on a fixed
        // number.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 4);
        // The thread serves a single connection and ends, so each instance is good for one
        // download.
        thread_ = std::thread([this] {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            // The request is read before the answer goes out: closing a socket that still holds
            // unread input can reset the connection, and the client might then lose the partial
            // body instead of seeing it break off.
            char buf[4096];
            (void)::recv(client, buf, sizeof buf, 0);
            // The body starts with the four signature bytes of a zip entry and ends after 4 + 2000
            // = 2004 of the 100000 bytes announced. The client sees a good status and a plausible
            // beginning, and only the missing length tells it that the download failed.
            std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nPK\x03\x04" + std::string(2000, 'x');
            (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    // The shutdown wakes an accept that no client ever answered; it then returns an error and the
    // thread leaves. Without it the join could wait forever, and without the join the destruction
    // of a running std::thread would end the process.
    ~BrokenOffServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Runs the game against a live-ops server with its own content folder and its own persistent
// folder. A test calls start, may then change files in either folder, and opens the screen, which
// fetches the list from the address start put into the settings. Much of the content state is
// static and outlives a runtime, so SetUp and TearDown clear it; otherwise bundles loaded by one
// test would show up in the next.
struct Content : ::testing::Test {
    qs::test::TempFolder data;    // the persistent folder: the content folder is data/DLC
    qs::test::TempFolder liveops; // the server's content, with the list pointing at its own port
    std::unique_ptr<qs::test::LiveOpsServer> server;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    std::unique_ptr<qs::LogCapture> log;
    // Holds a plain pointer to the runtime that start creates, so run may be called only after
    // start.
    qs::ScenarioOptions options;

    void SetUp() override {
        fs::copy(kSource + "/data/liveops", liveops.path(), fs::copy_options::recursive);
        qs::folders::setPersistentDataPath(data.path());
        // Fixes the answer to whether a network is there, so the tests do not depend on the
        // machine's real connection; the servers they use are on the loopback address.
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        UnityDLC::assetbundless.clear();
        UnityDLC::sceneNames.clear();
        UnityDLC::EnviornmentID = 0;
        UnityDLC::main.reset();
        UnityDLC::dlcpath.clear();
        AssetBundlescene::assetbundle.clear();
        AssetBundlescene::sceneNames.clear();
        LevelSelection::forget();
        game::registerTypes();
        game::registerScenarioCommands();
    }
    void TearDown() override {
        // The session was built on a reference to the runtime, so it goes first. The static bundle
        // lists are emptied after both.
        session.reset();
        rt.reset();
        UnityDLC::assetbundless.clear();
        AssetBundlescene::assetbundle.clear();
        qs::Settings::global().resetToDefaults();
        qs::net::clearReachabilityOverride();
    }
    /// Starts the server (with its list naming `lines`, or the shipped chapters) and the game.
    void start(std::vector<std::string> extraArgs = {}, std::string list = "") {
        qs::test::LiveOpsServerOptions serverOptions;
        serverOptions.contentDir = liveops.path();
        serverOptions.logFile = liveops.file("requests.log");
        serverOptions.extraArgs = std::move(extraArgs);
        // The server has to run before the list can be written: the entries carry full addresses,
        // and the port in them is known only once it is up.
        server = std::make_unique<qs::test::LiveOpsServer>(serverOptions);
        ASSERT_TRUE(server->running()) << server->error();
        if (list.empty())
            list = "Harbour<url>" + url("/dlc/harbour.bundle") + "\nOld Town<url>" +
                   url("/dlc/oldtown.bundle") + "\nForest Camp<url>" + url("/dlc/forestcamp.bundle") + "\n";
        liveops.write("dlc/list.txt", list);
        ASSERT_TRUE(qs::Settings::global().set("content-list-url", url("/dlc/list.txt")));
        // The capture starts before the runtime and the session are built, so what they log while
        // starting is recorded too.
        log = std::make_unique<qs::LogCapture>();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        game::registerScenes(*rt, kSource + "/data");
        options.runtime = rt.get();
        options.echo = false;
    }
    std::string url(const std::string& path) const { return server->url(path); }
    std::string stored(const std::string& name) const { return data.file("DLC/" + name); }
    // A failing script reports the script line, the message and the output so far, since the C++
    // line of the call alone would not say which command went wrong.
    void run(const std::string& script) {
        qs::ScenarioResult r = qs::runScenario(script, options);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\n" << r.output;
    }
    /// The level-selection screen with the loader, once the list is read and the stored content loaded.
    void openScreen() { run("load LevelSelection\nwait-content\n"); }
    // Looks the item up through the current screen at each call, because loading LevelSelection
    // again replaces the screen and its items. A pointer taken before such a load must not be used
    // after it.
    DLC* item(int i) { return LevelSelection::instance->dlcPrefab[static_cast<std::size_t>(i)].get(); }
    /// Shows the chapter page of entry i (page i + 1), where its item can run its download.
    void showPage(int i) {
        // Switches one page on and leaves the others as they are, so a test can have two pages
        // active and run a download on each. Entry 1, for example, belongs to page 2, which the
        // scripts reach as Canvas/Chapter3.
        LevelSelection::instance->Chapters[static_cast<std::size_t>(i) + 1]->setActive(true);
    }
    /// The item is shown on its chapter's page (whether that page is the one shown or not).
    bool offersDownload(int i) {
        // Asks for the objects' own flags, which do not depend on whether a parent is active.
        // Checking the whole hierarchy would report an item as gone whenever the player looks at
        // another chapter.
        return item(i)->gameObject().activeSelf() && item(i)->Downloadbutton->gameObject().activeSelf();
    }
    bool arrowsShown() {
        return LevelSelection::instance->left->activeSelf() && LevelSelection::instance->right->activeSelf();
    }
};

TEST_F(Content, AFreshScreenOffersEveryChapterAndShowsTheArrowsOnceLoaded) {
    start();
    openScreen();
    ASSERT_TRUE(UnityDLC::main);
    EXPECT_EQ(UnityDLC::main->dlcNames, (std::vector<std::string>{"Harbour", "Old Town", "Forest Camp"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(offersDownload(i)) << i;
        EXPECT_EQ(item(i)->Progressbar->value(), 0) << i;
        EXPECT_FALSE(LevelSelection::instance->dlclevels[static_cast<std::size_t>(i)]->activeSelf()) << i;
    }
    // A chapter change sets the download items up again.
    log->clear();
    run("press Canvas/Right\nframes 1\n");
    // One line for each of the three items that is set up; more would mean that a page change sets
    // an item up twice.
    EXPECT_EQ(log->count("working"), 3u);
    EXPECT_EQ(item(1)->filepath, stored("oldtown.bundle"));
    EXPECT_TRUE(arrowsShown());
    EXPECT_FALSE(LevelSelection::instance->Loading->activeSelf());
    EXPECT_TRUE(UnityDLC::assetbundless.empty());
    EXPECT_TRUE(qs::folders::directoryExists(data.file("DLC")));
}

TEST_F(Content, ADownloadFillsTheBarStoresTheBundleAndShowsItsLevelEntry) {
    start();
    openScreen();
    // The old town is the third chapter page.
    run("press Canvas/Right\npress Canvas/Right\nframes 1\nexpect-visible Canvas/Chapter3 true\n"
        "press Canvas/Chapter3/Download/Button\n");
    EXPECT_TRUE(arrowsShown()) << "the arrows stay while a download runs";
    EXPECT_FALSE(item(1)->Downloadbutton->gameObject().activeSelf());
    // The bar and the percentage follow the request, frame by frame, never going back.
    float last = 0;
    // The frame limit ends the loop when a download stalls, so the test fails in the checks below
    // instead of hanging.
    for (int frame = 0; frame < 2000 && item(1)->downloading(); ++frame) {
        const float value = item(1)->Progressbar->value();
        EXPECT_GE(value, last);
        EXPECT_EQ(item(1)->nameText->text, DLC::percentText(value));
        last = value;
        rt->step(1.0f / 60);
        // Steps run much faster than the sixtieth of a second they stand for. Waiting for network
        // activity between them lets the transfer advance instead of using up the frame limit.
        qs::net::HttpClient::current()->waitForActivity(1);
    }
    run("wait-content\n");
    EXPECT_EQ(item(1)->Progressbar->value(), 1);
    EXPECT_TRUE(qs::folders::fileExists(stored("oldtown.bundle")));
    EXPECT_FALSE(item(1)->gameObject().activeSelf()) << "the stored entry's item hides";
    EXPECT_TRUE(offersDownload(0));
    EXPECT_TRUE(offersDownload(2));
    ASSERT_EQ(UnityDLC::assetbundless.size(), 1u);
    EXPECT_EQ(UnityDLC::sceneNames, std::vector<std::string>{"prefabs/OldTown.json"});
    // Level entries are counted by loaded bundle, not by list position: the old town is entry 1 of
    // the list, but as the only bundle loaded it takes level entry 0.
    EXPECT_TRUE(LevelSelection::instance->dlclevels[0]->activeSelf()) << "one level entry per loaded bundle";
    EXPECT_FALSE(LevelSelection::instance->dlclevels[1]->activeSelf());
    EXPECT_TRUE(arrowsShown());
    EXPECT_TRUE(log->contains("working 222"));
}

TEST_F(Content, BetweenTheItemGoingAndTheChapterShowingTheScreenSaysItIsPreparingIt) {
    start();
    openScreen();
    // Asks for the loader anew at each call, since the second visit below brings a new screen with
    // a new loader, and there may be frames with none.
    auto notice = [] { return UnityDLC::main ? UnityDLC::main->preparing.get() : nullptr; };
    ASSERT_NE(notice(), nullptr);
    EXPECT_FALSE(notice()->activeSelf()) << "nothing stored, nothing to prepare";
    // Frames until the harbour's level entry shows; in each one without the item the notice must show.
    auto untilTheEntryShows = [&](bool strict) {
        // Counts the frames in which the notice was really visible. Both callers require more than
        // zero, so the notice cannot be skipped altogether without the test failing.
        int noticed = 0;
        for (int frame = 0; frame < 2000; ++frame) {
            LevelSelection* screen = LevelSelection::instance.get();
            if (screen && screen->dlclevels[0]->activeSelf()) break;
            // The screen and the loader can be missing for a few frames while the scene loads, so
            // such frames are passed over rather than judged.
            if (screen && !item(0)->gameObject().activeSelf() && UnityDLC::main) {
                if (notice()->activeInHierarchy())
                    ++noticed;
                else if (strict && qs::folders::fileExists(stored("harbour.bundle")))
                    ADD_FAILURE() << "frame " << frame << ": neither the item, nor the notice, nor the entry";
            }
            rt->step(1.0f / 60);
            qs::net::HttpClient::current()->waitForActivity(1);
        }
        EXPECT_TRUE(LevelSelection::instance->dlclevels[0]->activeSelf());
        EXPECT_FALSE(notice()->activeSelf()) << "the entry replaces the notice";
        return noticed;
    };
    run("press Canvas/Right\nframes 1\npress Canvas/Chapter2/Download/Button\n");
    EXPECT_GT(untilTheEntryShows(true), 0);
    // The next visit prepares the stored chapter too, once the list has come.
    run("load LevelSelection\nframes 1\n");
    // Not strict here: the bundle is already stored when the screen opens, so the frames before
    // the list arrives have neither item nor notice and are no failure. On the first visit the
    // file appears only through the download, and from then on a gap is an error.
    EXPECT_GT(untilTheEntryShows(false), 0);
}

TEST_F(Content, AChapterChangeDuringADownloadKeepsItsBarWhereTheRequestHasIt) {
    // The server sends the old town (33 KB) at 20 KB/s, so the download runs over many frames. Meanwhile
    // the player pages away from its chapter and back, again and again: the download goes on while its
    // page is hidden, and the bar is back where the request has it in the frame the page shows again.
    start({"--fault", "/dlc/oldtown.bundle=trickle:20000"});
    openScreen();
    run("press Canvas/Right\npress Canvas/Right\nframes 1\npress Canvas/Chapter3/Download/Button\n");
    float last = 0;
    int partial = 0, changes = 0;
    for (int frame = 0; frame < 5000 && item(1)->downloading(); ++frame) {
        const float value = item(1)->Progressbar->value();
        EXPECT_GE(value, last) << "frame " << frame;
        EXPECT_EQ(item(1)->nameText->text, DLC::percentText(value)) << "frame " << frame;
        last = value;
        // Only frames in the middle of the transfer count. At 0 or 1 a bar that was wrongly reset
        // or filled could look the same as a correct one.
        if (value > 0 && value < 1) {
            // From the first partial frame on, however few frames a loaded machine gets through.
            if (partial++ % 5 == 0) {
                // Away to the chapter before and, a frame later, back.
                run("press Canvas/Left\nexpect-visible Canvas/Chapter3/Download false\nframes 1\n"
                    "press Canvas/Right\n");
                // A download that ended while its page was hidden is stored as the page shows, and its item
                // hides.
                if (item(1)->downloading()) run("expect-visible Canvas/Chapter3/Download true\n");
                ++changes;
                // Compared with the value read before paging away: a bar set up afresh when its
                // page returns would fall back to 0 and fail here.
                EXPECT_GE(item(1)->Progressbar->value(), value) << "frame " << frame;
                EXPECT_TRUE(arrowsShown());
            }
            EXPECT_FALSE(item(1)->Downloadbutton->gameObject().activeSelf());
        }
        rt->step(1.0f / 60);
        qs::net::HttpClient::current()->waitForActivity(16);
    }
    EXPECT_GT(partial, 2) << "the bar shows the download's progress on its way";
    EXPECT_GT(changes, 0);
    run("wait-content\n");
    EXPECT_EQ(item(1)->Progressbar->value(), 1);
    EXPECT_TRUE(qs::folders::fileExists(stored("oldtown.bundle")));
    // The count of running downloads must be back at zero. Had a page change started the download
    // again or lost track of its end, the count would be left wrong.
    EXPECT_EQ(DLC::runningDownloads(), 0);
}

TEST_F(Content, StoredEntriesAreHiddenAtOnceAndLoadOnceInListOrder) {
    start();
    fs::create_directories(data.file("DLC"));
    // The folder is made by hand because the game has not opened the screen yet. The files are
    // copied with the forest camp first, so the order harbour, forest camp expected below can only
    // come from the list and not from the order of copying.
    fs::copy_file(kSource + "/data/liveops/dlc/forestcamp.bundle", stored("forestcamp.bundle"));
    fs::copy_file(kSource + "/data/liveops/dlc/harbour.bundle", stored("harbour.bundle"));
    // Opening the screen cleans the content folder: a .bundle file that no list entry names is
    // deleted, while a file with another ending stays, even one named after a bundle.
    data.write("DLC/retired.bundle", "an old chapter no entry names");
    data.write("DLC/harbour.bundle.meta", "kept");
    openScreen();
    EXPECT_FALSE(item(0)->gameObject().activeSelf());
    EXPECT_FALSE(item(0)->Downloadbutton->gameObject().activeSelf());
    EXPECT_EQ(item(0)->Progressbar->value(), 1);
    EXPECT_TRUE(offersDownload(1));
    EXPECT_FALSE(item(2)->gameObject().activeSelf());
    EXPECT_EQ(UnityDLC::sceneNames,
              (std::vector<std::string>{"prefabs/Harbour.json", "prefabs/ForestCamp.json"}));
    EXPECT_FALSE(qs::folders::fileExists(stored("retired.bundle")));
    EXPECT_TRUE(qs::folders::fileExists(stored("harbour.bundle.meta")));

    // A stored item never downloads: its trigger is ignored.
    log->clear();
    item(0)->Download();
    EXPECT_FALSE(log->contains("working 222"));

    // Loading again, also while a run is still waiting, leaves every stored bundle loaded once.
    UnityDLC::main->Init();
    // A single frame leaves the first run unfinished, so the second Init overlaps it. If both runs
    // added their bundles, the two chapters would be listed more than once.
    rt->step(1.0f / 60);
    UnityDLC::main->Init();
    run("wait-content\n");
    EXPECT_EQ(UnityDLC::sceneNames,
              (std::vector<std::string>{"prefabs/Harbour.json", "prefabs/ForestCamp.json"}));
    EXPECT_EQ(UnityDLC::assetbundless.size(), 2u);
}

TEST_F(Content, FailedDownloadsLeaveNoFileAndTheItemUsableAgain) {
    // Created before the list is written, because the third entry needs its port, and it lives
    // until the end of the test so that its thread can answer.
    BrokenOffServer brokenOff;
    start({"--fail-path", "/dlc/oldtown.bundle"});
    liveops.write("dlc/junk.bundle", std::string(3000, 'j'));
    // Replaces the list that start wrote; the setting already points at this path, and the screen
    // has not asked for it yet. The three entries fail in different ways: the server refuses, the
    // file arrives whole but is no bundle, and the connection breaks off.
    liveops.write("dlc/list.txt",
                  "Error<url>" + url("/dlc/oldtown.bundle") + "\nJunk<url>" + url("/dlc/junk.bundle") +
                      "\nCut<url>http://127.0.0.1:" + std::to_string(brokenOff.port()) + "/cut.bundle\n");
    openScreen();
    for (int i = 0; i < 3; ++i) {
        // Cleared on every round, or the failure line of an earlier item would satisfy the check
        // for the next one.
        log->clear();
        showPage(i);
        item(i)->Download();
        run("wait-content\n");
        EXPECT_TRUE(log->containsPrefix("content: download of ")) << i;
        EXPECT_TRUE(offersDownload(i)) << i;
        EXPECT_EQ(item(i)->Progressbar->value(), 0) << i;
        EXPECT_EQ(item(i)->nameText->text, "Failed") << i;
        EXPECT_TRUE(arrowsShown()) << i;
        EXPECT_FALSE(qs::folders::fileExists(item(i)->filepath)) << i;
    }
    // Checks the whole folder and not just the final names, so a partly written file under another
    // name would be found as well.
    EXPECT_TRUE(qs::folders::listFolder(data.file("DLC")).empty()) << "no temporary file is left behind";
    EXPECT_TRUE(UnityDLC::assetbundless.empty());
}

TEST_F(Content, ABundleWithAWrongHashIsNeverStored) {
    start();
    // XOR with 0x5a flips four bits, so the byte is certain to differ whatever it was. The file
    // keeps its length and the transfer succeeds; only checking the contents can find the damage.
    std::string bytes = liveops.read("dlc/harbour.bundle");
    // One byte changed in the middle of the archive: the entry no longer inflates to what the manifest says.
    bytes[bytes.size() / 2] ^= 0x5a;
    liveops.write("dlc/harbour.bundle", bytes);
    openScreen();
    showPage(0);
    item(0)->Download();
    run("wait-content\n");
    EXPECT_TRUE(
        log->containsPrefix("content: download of " + url("/dlc/harbour.bundle") + " is not a sound bundle"));
    EXPECT_FALSE(qs::folders::fileExists(stored("harbour.bundle")));
    EXPECT_TRUE(offersDownload(0));
}

/// The shipped harbour chapter's files, to change before serving them again.
qs::assets::BundleData shippedHarbour() {
    // A file that cannot be read is passed on as an empty string, so an empty optional is never
    // dereferenced.
    auto bytes = qs::folders::readTextFile(kSource + "/data/liveops/dlc/harbour.bundle");
    return qs::assets::readBundle(bytes ? *bytes : std::string()).data;
}

TEST_F(Content, ABundleWhoseContentsDoNotLoadIsRefusedAtDownloadAndOfferedAgain) {
    using Files = std::map<std::string, std::string, std::less<>>;
    // Both names must outlive the cases below, which keep plain character pointers into them and
    // capture them by reference.
    const std::string prefab = "prefabs/Harbour.json";
    const std::string mesh = "meshes/harbour-container.gltf";
    // Nested children, with enough text that does not compress beside them to pass the archive's ratio check.
    std::string noise;
    // A small linear congruential generator gives the same letters in every run. The letter is
    // taken from the upper bits because the low bits of such a generator repeat after short
    // periods. The first step gives 1103527590, shifted 16838, modulo 26 is 16, so the text starts
    // with 'q'.
    for (std::uint32_t x = 1, i = 0; i < 16000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>('a' + (x >> 16) % 26);
    }
    std::string deep = R"({"tag": ")" + noise + R"(", "object": {"name": "Harbour", "children": [)";
    // Each round opens an object and an array, and the second loop closes them in reverse order.
    // With the final brackets for the harbour object and the root the text is balanced, so it is
    // well-formed JSON and is refused for its depth, not for a syntax error.
    for (int i = 0; i < 32000; ++i)
        deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 32000; ++i)
        deep += "]}";
    deep += "]}}";
    struct Case {
        const char* what;
        std::function<void(Files&)> change;
        const char* reason; // part of the error line
    };
    const Case cases[] = {
        {"a prefab nested 32,000 deep", [&](Files& f) { f[prefab] = deep; }, prefab.c_str()},
        {"a prefab of the wrong shape", [&](Files& f) { f[prefab] = R"({"object": [1, 2, 3]})"; },
         prefab.c_str()},
        {"a glTF accessor outside its buffer",
         [&](Files& f) {
             nlohmann::json gltf = nlohmann::json::parse(f[mesh]);
             // The accessor now claims a thousand times the elements it had while the buffer stays
             // as it is. The file is still valid JSON, so only a check of the range against the
             // buffer catches it.
             gltf["accessors"][0]["count"] = gltf["accessors"][0]["count"].get<int>() * 1000;
             f[mesh] = gltf.dump();
         },
         mesh.c_str()},
        {"an asset that does not build",
         [&](Files& f) {
             // The shape is right and the text parses; the unknown component type shows only when
             // the object is built. The download therefore has to try building the asset before it
             // stores the bundle.
             f[prefab] = R"({"object": {"name": "Harbour", "components": [{"type": "NoSuchThing"}]}})";
         },
         "does not build"},
    };
    start();
    openScreen();
    showPage(0);
    const qs::assets::BundleData harbour = shippedHarbour();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new copy, so the damage of one case does not carry over to the
        // next.
        Files files = harbour.files;
        c.change(files);
        std::string bytes, why;
        // The altered files are packed into a new, sound archive. That takes them past the check
        // for damaged bundles, whose error line is a different one, to the check of what the
        // chapter contains.
        ASSERT_TRUE(qs::assets::writeBundle(harbour.manifest, files, bytes, why)) << why;
        liveops.write("dlc/harbour.bundle", bytes);
        log->clear();
        item(0)->Download();
        run("wait-content\n");
        const std::string start =
            "content: download of " + url("/dlc/harbour.bundle") + " is not a chapter this game can load: ";
        std::vector<std::string> errors;
        for (const qs::LogLine& line : log->lines())
            if (line.level == qs::LogLevel::Error) errors.push_back(line.text);
        // Must stop the test when it fails, because the lines below read the first element.
        ASSERT_EQ(errors.size(), 1u) << "one line says why";
        EXPECT_EQ(errors[0].rfind(start, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_FALSE(qs::folders::fileExists(stored("harbour.bundle")));
        EXPECT_TRUE(offersDownload(0)) << "the chapter can be downloaded again";
        EXPECT_EQ(item(0)->Progressbar->value(), 0);
        EXPECT_TRUE(arrowsShown());
        EXPECT_TRUE(UnityDLC::assetbundless.empty());
    }
}

TEST_F(Content, ChaptersWithMeshesPastWhatASearchCanWalkAreRefusedAtDownload) {
    start();
    openScreen();
    showPage(0);
    const qs::assets::BundleData harbour = shippedHarbour();
    // The same item is used for every mesh without reloading the screen, so each round has to end
    // with the download on offer again, whether its mesh was refused or accepted.
    for (const qs::test::HostileNavMesh& hostile : qs::test::hostileNavMeshes()) {
        SCOPED_TRACE(hostile.name);
        auto files = harbour.files;
        const std::vector<unsigned char> mesh = qs::encodeNavMesh(hostile.make());
        files["nav/Harbour.navmesh"] = std::string(mesh.begin(), mesh.end());
        std::string bytes, why;
        ASSERT_TRUE(qs::assets::writeBundle(harbour.manifest, files, bytes, why)) << why;
        liveops.write("dlc/harbour.bundle", bytes);
        log->clear();
        item(0)->Download();
        run("wait-content\n");
        if (hostile.refused) {
            EXPECT_TRUE(log->containsPrefix("content: download of " + url("/dlc/harbour.bundle") +
                                            " is not a chapter this game can load: nav/Harbour.navmesh: "));
            EXPECT_FALSE(qs::folders::fileExists(stored("harbour.bundle")));
            EXPECT_TRUE(offersDownload(0));
        } else {
            // Stored; the mission checks it against its geometry when it places the chapter.
            EXPECT_TRUE(qs::folders::fileExists(stored("harbour.bundle")));
            EXPECT_EQ(UnityDLC::assetbundless.size(), 1u);
            // An accepted bundle would hide the item for the rest of the loop. Deleting the file
            // and running the loader again brings the offer back for the next mesh.
            qs::folders::deleteFile(stored("harbour.bundle"));
            UnityDLC::main->Init();
            run("wait-content\n");
            ASSERT_TRUE(offersDownload(0));
        }
    }
}

TEST_F(Content, AFullDiskLeavesNoFileAndTheItemUsableAgain) {
    start();
    openScreen();
    // Files may not grow past 1 KiB from here on: the write of the bundle fails as on a full disk.
    struct sigaction ignore {
    }, old{};
    // By default the signal for exceeding the file size limit ends the process. Ignored, it lets
    // the write return an error, which is what the game has to handle.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    showPage(0);
    item(0)->Download();
    // The whole download has to finish under the small limit. After it the limit is restored
    // before the signal action, so at no moment can a write meet both the small limit and the
    // default action that ends the process.
    run("wait-content\n");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_TRUE(log->containsPrefix("cannot write " + stored("harbour.bundle")));
    EXPECT_TRUE(log->contains("content: download of " + url("/dlc/harbour.bundle") +
                              " could not be stored in " + stored("harbour.bundle")));
    EXPECT_FALSE(qs::folders::fileExists(stored("harbour.bundle")));
    EXPECT_TRUE(qs::folders::listFolder(data.file("DLC")).empty());
    EXPECT_TRUE(offersDownload(0));
    EXPECT_EQ(item(0)->nameText->text, "Failed");
    EXPECT_TRUE(arrowsShown());
    // Tried again, the item shows the download's progress instead, and then it is stored.
    item(0)->Download();
    // Read right after the call, with no frame in between: the old "Failed" must give way to a
    // percentage at once and not only when the first data arrives.
    const std::string shown = item(0)->nameText->text;
    EXPECT_TRUE(!shown.empty() && shown.back() == '%') << shown;
    run("wait-content\n");
    EXPECT_TRUE(qs::folders::fileExists(stored("harbour.bundle")));
}

TEST_F(Content, ADamagedStoredFileIsRemovedSoThatItCanBeDownloadedAgain) {
    start();
    // The first four bytes are a correct zip signature, so a check of the signature alone would
    // accept the file; reading the archive itself has to reject it.
    data.write("DLC/harbour.bundle", "PK\x03\x04 not really");
    openScreen();
    EXPECT_TRUE(log->containsPrefix("content: " + stored("harbour.bundle") + ": not a zip archive"));
    EXPECT_FALSE(qs::folders::fileExists(stored("harbour.bundle")));
    EXPECT_TRUE(offersDownload(0));
    EXPECT_TRUE(UnityDLC::assetbundless.empty());
}

TEST_F(Content, TwoDownloadsAtOnceBothStoreAndLoadInListOrder) {
    start();
    openScreen();
    // A trigger on every frame (buttonpress) starts one download only.
    qs::GameObject* presser = rt->createObject("Presser");
    // Triggers the forest camp's item in each of the three frames, while the harbour is started
    // once by a direct call. Two "working 222" lines in total show that a trigger during a running
    // download is ignored.
    presser->addComponent<buttonpress>()->dlc = &item(2)->gameObject();
    showPage(0);
    showPage(2);
    item(0)->Download();
    run("frames 3\nwait-content\n");
    EXPECT_EQ(log->count("working 222"), 2u);
    // List order holds whichever transfer ends first: harbour is entry 0 and forest camp entry 2.
    // They take level entries 0 and 1, so entry 2 stays hidden.
    EXPECT_EQ(UnityDLC::sceneNames,
              (std::vector<std::string>{"prefabs/Harbour.json", "prefabs/ForestCamp.json"}));
    EXPECT_TRUE(LevelSelection::instance->dlclevels[1]->activeSelf());
    EXPECT_FALSE(LevelSelection::instance->dlclevels[2]->activeSelf());
}

TEST_F(Content, AListThatFailsOrHasABadLineSetsUpNothing) {
    // The first line is valid, yet the second rejects the list as a whole, so no item gets an
    // address, not even the harbour's.
    start({}, "Harbour<url>http://127.0.0.1:1/dlc/harbour.bundle\nbroken line\n");
    fs::create_directories(data.file("DLC"));
    fs::copy_file(kSource + "/data/liveops/dlc/harbour.bundle", stored("harbour.bundle"));
    openScreen();
    EXPECT_TRUE(
        log->containsPrefix("content: " + url("/dlc/list.txt") + ": content list line 2 (broken line)"));
    EXPECT_TRUE(UnityDLC::main->dlcNames.empty());
    EXPECT_TRUE(UnityDLC::assetbundless.empty());
    // Cleaning deletes bundles that no entry names. Treating a rejected list as an empty one would
    // therefore delete every chapter the player has stored.
    EXPECT_TRUE(qs::folders::fileExists(stored("harbour.bundle"))) << "nothing is cleaned without a list";
    EXPECT_EQ(item(0)->bundleurl, "");

    // The second half covers a list that cannot be fetched at all. It is logged with other words
    // than a list that arrives but cannot be read.
    ASSERT_TRUE(qs::Settings::global().set("content-list-url", url("/dlc/missing.txt")));
    openScreen();
    EXPECT_TRUE(log->containsPrefix("content: the content list " + url("/dlc/missing.txt") + " failed: "));
}

TEST_F(Content, TheMissionPlacesTheChosenChapterAndGoesOnWithoutIt) {
    start();
    fs::create_directories(data.file("DLC"));
    for (const char* name : {"harbour.bundle", "oldtown.bundle"})
        fs::copy_file(kSource + "/data/liveops/dlc/" + name, stored(name));
    openScreen();
    struct Case {
        int level;
        int chapter;
        const char* placed; // nullptr: none
    };
    // The chapter number counts the loaded bundles, here 0 for harbour and 1 for old town. Level 2
    // gets no chapter although 0 is a valid number; 2 is one past the end and -1 lies before the
    // start, and both must leave the mission running without a chapter.
    const Case cases[] = {{4, 1, "OldTown(Clone)"},
                          {3, 0, "Harbour(Clone)"},
                          {2, 0, nullptr},
                          {4, 2, nullptr},
                          {4, -1, nullptr}};
    for (const Case& c : cases) {
        LevelSelection::instance->CurrentLevel = c.level;
        UnityDLC::EnviornmentID = c.chapter;
        log->clear();
        run("load MyScene\nframes 2\n");
        const bool placed = c.placed && rt->findByPath(c.placed);
        EXPECT_EQ(placed, c.placed != nullptr) << c.level << " " << c.chapter;
        // Also catches a wrong chapter: in the old town's case, and in those that place none, the
        // harbour must be absent.
        EXPECT_EQ(rt->findByPath("Harbour(Clone)") != nullptr,
                  c.placed && std::string(c.placed) == "Harbour(Clone)");
        // The message is expected only for levels above 2. Level 2 does not use a downloaded
        // chapter, so its absence is no news there.
        if (!c.placed && c.level > 2) {
            EXPECT_TRUE(
                log->contains("mission: no downloaded environment for level " + std::to_string(c.level)));
        }
        run("expect-object Player/Pivot/WeaponHolder/Gun0(Clone)\nexpect-time-scale 0\n");
        run("load LevelSelection\nwait-content\n"); // the level selection the mission returns to
    }
}

TEST_F(Content, TheMissionWalksOnItsChaptersNavigationMeshOrSaysWhyNot) {
    qs::folders::setApplicationDataPath(kSource + "/data"); // the mission's own mesh
    start();
    fs::create_directories(data.file("DLC"));
    auto shipped = [](const std::string& name) {
        auto bytes = qs::folders::readTextFile(kSource + "/data/liveops/dlc/" + name);
        return qs::assets::readBundle(bytes ? *bytes : std::string()).data;
    };
    const qs::assets::BundleData harbour = shipped("harbour.bundle");
    const std::string mesh = "nav/Harbour.navmesh";
    // Stops here if the shipped bundle has no mesh under this name. The cases below would
    // otherwise erase nothing or cut an empty entry, and test something else than they say.
    ASSERT_TRUE(harbour.files.count(mesh));
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, std::string, std::less<>>&)> change;
        const char* walksOn;
        const char* logged; // the start of the line that says why not
    };
    // Only the untouched bundle lets agents walk on the chapter's mesh; the other cases fall back
    // to the mission's own and log why. The old town's mesh is intact in itself, so it can be told
    // apart only by comparing it with the harbour's geometry.
    const Case cases[] = {
        {"its own", [](auto&) {}, "harbour:nav/Harbour.navmesh", nullptr},
        {"none carried", [&](auto& files) { files.erase(mesh); }, "scenes/MyScene.navmesh",
         "mission: the chapter 'harbour' carries no navigation mesh (nav/Harbour.navmesh); agents walk on "
         "the mission's own"},
        {"cut short", [&](auto& files) { files[mesh].resize(files[mesh].size() / 2); },
         "scenes/MyScene.navmesh", "navigation: harbour:nav/Harbour.navmesh: "},
        {"baked for another chapter",
         [&](auto& files) { files[mesh] = shipped("oldtown.bundle").files.at("nav/OldTown.navmesh"); },
         "scenes/MyScene.navmesh", "navigation: harbour:nav/Harbour.navmesh is stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto files = harbour.files;
        c.change(files);
        std::string bytes, why;
        ASSERT_TRUE(qs::assets::writeBundle(harbour.manifest, files, bytes, why)) << why;
        // Written straight into the content folder, without a download and its checks, so that the
        // mission is what has to deal with the mesh. Opening the screen afterwards loads the new
        // file in place of the previous case's.
        ASSERT_TRUE(qs::folders::writeFileAtomic(stored("harbour.bundle"), bytes));
        openScreen();
        LevelSelection::instance->CurrentLevel = 4;
        UnityDLC::EnviornmentID = 0;
        log->clear();
        // The harbour itself must be placed in every case: a missing or refused mesh costs the
        // chapter its navigation, not its scenery.
        run("load MyScene\nframes 2\nexpect-object Harbour(Clone)\nexpect-navmesh " + std::string(c.walksOn) +
            "\n");
        if (c.logged) {
            EXPECT_TRUE(log->containsPrefix(c.logged));
        }
        run("load LevelSelection\nwait-content\n");
    }
}

TEST_F(Content, TheBundleSceneScreenOffersOneButtonPerSceneOncePerRun) {
    start();
    run("load BundleScenes\nset Screen AssetBundlescene url [\"" + url("/dlc/showcase.bundle") +
        "\"]\nframes 1\nexpect-text Canvas/Status \"Downloading the scenes...\"\nwait-content\n"
        "expect-object Canvas/List/Template(Clone)\nexpect-text Canvas/Status \"\"\n"
        // The buttons read as places, not as paths.
        "expect-text Canvas/List/Template(Clone)/Label \"Forest camp by night\"\n");
    // The buttons follow this order, which is why the second one below is the harbour at dusk.
    EXPECT_EQ(AssetBundlescene::sceneNames,
              (std::vector<std::string>{"scenes/ForestCampByNight.json", "scenes/HarbourAtDusk.json",
                                        "scenes/OldTownOnMarketDay.json"}));
    // The copies of the template share one name, so a path cannot tell them apart; they are
    // gathered from all objects instead.
    std::vector<qs::GameObject*> buttons;
    for (qs::GameObject* obj : rt->allObjects())
        if (obj->name() == "Template(Clone)") buttons.push_back(obj);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->transform().find("Label")->gameObject().getComponent<qs::Text>()->text,
              "Harbour at dusk");
    // The second button opens the harbour at dusk: the whole harbour under its own sky, and a way back.
    buttons[1]->getComponent<qs::Button>()->click();
    run("frames 1\nexpect-scene HarbourAtDusk\nexpect-text Canvas/Title \"Harbour at dusk\"\n"
        "expect-sky dusk\nexpect-object Harbour/Waterfront1\nexpect-object Harbour/Crane1\n");
    // A second visit makes no request: even an unreachable address does not matter any more.
    log->clear();
    // The scene names are static and outlive the screen, so a return visit builds its buttons from
    // them. A request to the address set here would fail and leave a "bundle scenes:" line, which
    // the check after the script rules out.
    run("press Canvas/Back\nframes 1\nexpect-scene BundleScenes\n"
        "set Screen AssetBundlescene url [\"http://127.0.0.1:1/none.bundle\"]\nwait-content\n"
        "expect-object Canvas/List/Template(Clone)\n");
    EXPECT_FALSE(log->containsPrefix("bundle scenes:"));
    // Level selection leads to the screen, and its back button leads there again.
    run("press Canvas/Back\nframes 1\nexpect-scene LevelSelection\nwait-content\n"
        "press Canvas/Scenes\nframes 1\nexpect-scene BundleScenes\nwait-content\n"
        "expect-object Canvas/List/Template(Clone)\n");
}

TEST_F(Content, TheBundleSceneScreenFindsItsBundleOnTheConfiguredServer) {
    // The shipped screen names its bundle by its path on the content server; the server here listens on
    // a port of its own, so only an address made from the settings reaches it.
    start();
    ASSERT_NE(server->port(), 8765);
    run("load BundleScenes\nexpect Screen AssetBundlescene url [\"dlc/showcase.bundle\"]\nwait-content\n"
        "expect-object Canvas/List/Template(Clone)\nexpect-text Canvas/Status \"\"\n");
    // SetUp emptied the names, so three of them can only come from the bundle fetched in this
    // test.
    EXPECT_EQ(AssetBundlescene::sceneNames.size(), 3u);
}

TEST(BundleSceneNames, ScenePathsReadAsNames) {
    struct Case {
        const char* path;
        const char* shown;
    };
    // The folder and the last extension go, so "a/b/c.d.json" becomes "C.d". Words split at
    // underscores and capitals, and only the first keeps its capital. A run of capitals stays
    // together up to the one that starts a word: "TVTower" reads "Tv tower". With nothing after
    // the slash the path is shown as it is.
    for (Case c : {Case{"scenes/HarbourAtDusk.json", "Harbour at dusk"},
                   Case{"scenes/ForestCampByNight.json", "Forest camp by night"},
                   Case{"old_town_square.json", "Old town square"}, Case{"Lighthouse", "Lighthouse"},
                   Case{"scenes/TVTower.json", "Tv tower"}, Case{"a/b/c.d.json", "C.d"},
                   Case{"scenes/", "scenes/"}, Case{"", ""}})
        EXPECT_EQ(AssetBundlescene::readableName(c.path), c.shown) << c.path;
}

TEST_F(Content, TheBundleSceneScreenShowsNoButtonAfterAFailedDownload) {
    start();
    struct Case {
        std::vector<std::string> urls;
        const char* says; // nullptr: no error
    };
    // No address is no error and leaves the status empty. One good and one missing bundle give no
    // buttons at all, not even for the good one. The last address is served without trouble, but
    // what arrives is text and not a bundle.
    const Case cases[] = {
        {{}, nullptr},
        {{url("/dlc/showcase.bundle"), url("/dlc/none.bundle")}, "bundle scenes: download of "},
        {{url("/dlc/list.txt")}, "is not a sound bundle"}};
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so the loop clears the static lists itself; names
        // left from an earlier round would make the screen skip its request.
        AssetBundlescene::assetbundle.clear();
        AssetBundlescene::sceneNames.clear();
        log->clear();
        std::string list;
        // Builds the quoted, comma-separated inside of the array for the set command; with no
        // addresses the script gets an empty pair of brackets.
        for (const std::string& u : c.urls)
            list += (list.empty() ? "\"" : ", \"") + u + "\"";
        run("load BundleScenes\nset Screen AssetBundlescene url [" + list +
            "]\nwait-content\n"
            "expect-no-object Canvas/List/Template(Clone)\n"
            // The player reads why the screen stays empty.
            "expect-text Canvas/Status " +
            std::string(c.says ? "\"The scenes could not be downloaded. Try again later.\"" : "\"\"") + "\n");
        if (c.says) {
            EXPECT_TRUE(log->containsPrefix("bundle scenes:")) << c.says;
        }
        // Checks both directions, so the case without addresses also fails if the screen logs an
        // error it has no reason for.
        EXPECT_EQ(log->containsPrefix("bundle scenes:"), c.says != nullptr);
    }
}

} // namespace
