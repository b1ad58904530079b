// The HTTP client against a real quiverstone-server on an ephemeral loopback port.

#include "net/HttpClient.h"

#include "NetTestSupport.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "net/Reachability.h"
#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

using namespace qs;
using qs::net::HttpClient;
using qs::net::Request;
using qs::test::stepUntil;

// 16 MiB (16,777,216 bytes), sixteen times the limit set in
// AnAnswerLargerThanTheLimitFailsWithoutKeepingIt.
constexpr std::size_t kBigFileBytes = 16u << 20;
// A file the server sends at a trickle (half a second), so its progress shows between frames even on a busy
// machine.
constexpr std::size_t kSlowFileBytes = 256u << 10;

/// A behaviour that fetches a page in a routine, the way the game's screens do.
class Fetcher : public Behaviour {
public:
    std::string url;
    std::string text;
    // -1 means the routine has not finished; a request that got no answer reports 0.
    long status = -1;
    bool finished = false;
    // Counted by the onDone callbacks of ARequestOfARemovedOwnerCallsNothing, not by fetch().
    int callbacks = 0;

    // The local `request` keeps the transfer alive while the routine is suspended, and goes with
    // the routine's frame when the behaviour is removed. `finished` is set last, so whoever sees
    // it true finds the text and status filled in.
    Coroutine fetch() {
        auto request = net::get(url);
        co_await request;
        text = request->text();
        status = request->responseCode();
        finished = true;
    }
};

// One server and its content folder serve the whole suite, while each test gets its own runtime
// and client. Tests start a request, step frames until it is done, then read its flags and body.
// Anything stored on the server by one test is still there for the next.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        content_ = std::make_unique<test::TempFolder>();
        content_->write("hello.txt", "hello from the live-ops server\n");
        content_->write("nested/page.json", R"({"a": 1})");
        std::string big(kBigFileBytes, '\0');
        // Each byte is the low eight bits of (i * 7919) >> 3, so the content varies but is the
        // same in every run: i = 1 gives 989, stored as 221.
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919u) >> 3);
        content_->write("big.bin", big);
        content_->write("slow.bin", big.substr(0, kSlowFileBytes));
        test::LiveOpsServerOptions options;
        options.contentDir = content_->path();
        // /broken.json has no file behind it and is made to answer 500. /slow.bin is slowed: its
        // 262,144 bytes at 524,288 a second take the half second.
        options.extraArgs = {"--fail-path", "/broken.json", "--fault", "/slow.bin=trickle:524288", "--quiet"};
        server_ = std::make_unique<test::LiveOpsServer>(options);
    }
    static void TearDownTestSuite() {
        // The server goes first, as it serves files out of the folder that is removed next.
        server_.reset();
        content_.reset();
    }
    // A server that did not start fails every test here with its own error, before the body runs.
    void SetUp() override { ASSERT_TRUE(server_->running()) << server_->error(); }

    // Callers assert the result before they read the answer, since flags and body are settled only
    // once the request is done.
    bool waitFor(const std::shared_ptr<Request>& r) {
        return stepUntil(rt_, http_, [&] { return r->isDone(); });
    }

    static std::unique_ptr<test::TempFolder> content_;
    static std::unique_ptr<test::LiveOpsServer> server_;
    // Declared before the client, which is built on it, so the client is destroyed first.
    Runtime rt_;
    HttpClient http_{rt_};
};

std::unique_ptr<test::TempFolder> HttpClientTest::content_;
std::unique_ptr<test::LiveOpsServer> HttpClientTest::server_;

TEST_F(HttpClientTest, GetsAFileAsTextAndBytes) {
    auto r = http_.get(server_->url("/hello.txt"));
    // Holds however fast the server is: a request finishes in a poll, and no frame has run yet.
    EXPECT_FALSE(r->isDone());
    ASSERT_TRUE(waitFor(r));
    EXPECT_FALSE(r->failed());
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello from the live-ops server\n");
    ASSERT_EQ(r->bytes().size(), r->text().size());
    EXPECT_EQ(r->bytes()[0], 'h');
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
    // A finished request no longer counts as in flight, even though `r` still holds it.
    EXPECT_EQ(http_.inFlight(), 0u);
}

TEST_F(HttpClientTest, ARoutineAwaitsTheRequest) {
    auto* fetcher = rt_.createObject("fetcher")->addComponent<Fetcher>();
    // Set before the routine starts, because fetch() reads it from the member.
    fetcher->url = server_->url("/nested/page.json");
    fetcher->startCoroutine(fetcher->fetch());
    EXPECT_FALSE(fetcher->finished);
    ASSERT_TRUE(stepUntil(rt_, http_, [&] { return fetcher->finished; }));
    EXPECT_EQ(fetcher->text, R"({"a": 1})");
    EXPECT_EQ(fetcher->status, 200);
}

// An HTTP error means that an answer came, with a bad status; a network error means no usable
// answer. failed() is true for either, so the test checks that exactly one of the two flags is
// set.
TEST_F(HttpClientTest, ErrorStatusesSetTheHttpErrorFlagAndKeepTheBody) {
    struct Case {
        const char* path;
        long status;
    };
    for (const Case c : {Case{"/missing.json", 404}, Case{"/broken.json", 500}}) {
        SCOPED_TRACE(c.path);
        auto r = http_.get(server_->url(c.path));
        ASSERT_TRUE(waitFor(r));
        EXPECT_TRUE(r->isHttpError());
        EXPECT_FALSE(r->isNetworkError());
        EXPECT_TRUE(r->failed());
        EXPECT_EQ(r->responseCode(), c.status);
        EXPECT_NE(r->error().find(std::to_string(c.status)), std::string::npos) << r->error();
        EXPECT_FALSE(r->text().empty()) << "the body of an error answer is kept";
    }
}

// Without an answer there is no status or body: the code stays 0 and the text empty, and only
// error() says why. One case fails at the connection, the other for an address that is not a web
// one.
TEST_F(HttpClientTest, NoAnswerSetsTheNetworkErrorFlag) {
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/"},
        {"not a web address", "file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = http_.get(c.url);
        ASSERT_TRUE(waitFor(r));
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_FALSE(r->isHttpError());
        EXPECT_EQ(r->responseCode(), 0);
        EXPECT_FALSE(r->error().empty());
        EXPECT_TRUE(r->text().empty());
    }
}

TEST_F(HttpClientTest, AFormPostIsStoredAndReadBackOverASecondConnection) {
    // The values hold the separators of a form (&, =, +, %), quotes and SQL, and a letter outside
    // ASCII. Each has to come back unchanged, through both the form encoding and the database.
    const net::Form form = {{"name", "Quiverstone & friends"},
                            {"package_name", "com.quiverstone.sniper"},
                            {"token_no", "a=b+c%d'); DROP TABLE installs;--é"}};
    auto r = http_.postForm(server_->url("/game/adddetails"), form);
    ASSERT_TRUE(waitFor(r));
    ASSERT_FALSE(r->failed()) << r->error() << " " << r->text();
    EXPECT_EQ(r->responseCode(), 200);

    sqlite3* db = nullptr;
    // Opened read-only beside the running server, so the check sees what was stored, not what the
    // server replied; this mode also never creates a missing file.
    ASSERT_EQ(sqlite3_open_v2(server_->databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The newest row is the one just posted, even if the table holds earlier ones. The columns are
    // named in the order of `form`, so column(i) matches form[i].
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT name, package_name, token_no FROM installs ORDER BY id DESC LIMIT 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Copies the text out at once, because SQLite's pointer is valid only until the statement is
    // stepped or finalized.
    auto column = [&](int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
    };
    EXPECT_EQ(column(0), form[0].second);
    EXPECT_EQ(column(1), form[1].second);
    EXPECT_EQ(column(2), form[2].second);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(HttpClientTest, ProgressRisesToOneOnALargeFile) {
    auto r = http_.get(server_->url("/slow.bin"));
    // Frames as fast as they come: the progress is read while the transfer runs beside them.
    std::vector<float> seen;
    // The time limit turns a stalled transfer into a failed assertion below instead of a test that
    // never ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!r->isDone() && std::chrono::steady_clock::now() < until) {
        // Keeps a value only when it differs from the last one, so thousands of quick frames leave
        // a short list.
        if (seen.empty() || seen.back() != r->downloadProgress()) seen.push_back(r->downloadProgress());
        rt_.step(1.0f / 60.0f);
    }
    ASSERT_TRUE(r->isDone());
    ASSERT_FALSE(r->failed()) << r->error();
    EXPECT_EQ(r->bytes().size(), kSlowFileBytes);
    // Progress may stand still but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }))
        << "no progress was seen between 0 and 1";
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
}

// Separates the two halves of a request: the transfer, which goes on by itself, and its
// completion, which needs a poll.
TEST_F(HttpClientTest, ATransferRunsToItsEndBetweenPolls) {
    // However long a frame takes, the download goes on: with no poll at all it is all in, and the next
    // poll finishes the request.
    auto r = http_.get(server_->url("/big.bin"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r->downloadProgress() < 1 && std::chrono::steady_clock::now() < until)
        http_.waitForActivity(100);
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
    EXPECT_FALSE(r->isDone()) << "requests finish in the poll, on the main thread";
    // All bytes being in is not yet the end of the transfer; this wait lets the end arrive, since
    // the single poll below has to complete the request.
    http_.waitForActivity(60000);
    http_.poll();
    ASSERT_TRUE(r->isDone());
    ASSERT_FALSE(r->failed()) << r->error();
    EXPECT_EQ(r->bytes().size(), kBigFileBytes);
}

TEST_F(HttpClientTest, AnAnswerLargerThanTheLimitFailsWithoutKeepingIt) {
    // 1,048,576 bytes, against a file of 16,777,216. It is set before the request starts and
    // concerns this test's client only.
    http_.setMaxBodyBytes(1 << 20);
    auto r = http_.get(server_->url("/big.bin"));
    ASSERT_TRUE(waitFor(r));
    // Counts as a network error although the server did answer, and what had arrived by then is
    // dropped.
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_NE(r->error().find("larger than the limit"), std::string::npos) << r->error();
    EXPECT_TRUE(r->text().empty());
}

TEST_F(HttpClientTest, ATimeOutFires) {
    test::SilentPort silent;
    net::RequestOptions options;
    // Nothing answers on the silent port, so only this limit can end the request.
    options.timeoutSeconds = 0.3;
    auto r = http_.get(silent.url(), options);
    ASSERT_TRUE(waitFor(r));
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
}

// No callback is set, so `r` is the only thing keeping the request. Letting go of it takes the
// request out of flight at once, without a poll; the last frame checks that polling afterwards
// copes with its absence.
TEST_F(HttpClientTest, DroppingTheLastReferenceCancelsTheRequest) {
    test::SilentPort silent;
    auto r = http_.get(silent.url());
    rt_.step(1.0f / 60.0f);
    EXPECT_EQ(http_.inFlight(), 1u);
    r.reset();
    EXPECT_EQ(http_.inFlight(), 0u);
    rt_.step(1.0f / 60.0f);
}

TEST_F(HttpClientTest, ARequestOfARemovedOwnerCallsNothing) {
    // Two callers ask for the same page; one of them is removed before the client is next polled. The client
    // here is polled by hand so that the removal surely comes first.
    HttpClient http;
    GameObject* goneObject = rt_.createObject("gone");
    auto* gone = goneObject->addComponent<Fetcher>();
    auto* kept = rt_.createObject("kept")->addComponent<Fetcher>();
    // The returned pointer is dropped at the end of the statement, so from here on the callback
    // alone keeps the request going. The owner passed with it decides whether the callback may
    // still run.
    http.get(server_->url("/hello.txt"))->onDone(Ref<Component>(gone), [gone](Request&) {
        ++gone->callbacks;
    });
    http.get(server_->url("/hello.txt"))->onDone(Ref<Component>(kept), [kept](Request&) {
        ++kept->callbacks;
    });
    EXPECT_EQ(http.inFlight(), 2u) << "the client keeps a request with a callback alive";
    rt_.destroy(goneObject);
    // Destruction takes effect at the end of a frame, so this step has to come before the first
    // poll. It does not poll `http`, which was made without a runtime.
    rt_.step(1.0f / 60.0f);
    // At most 2000 waits of 10 ms, about 20 seconds, before the check below fails.
    for (int i = 0; i < 2000 && http.inFlight() > 0; ++i) {
        http.waitForActivity(10);
        http.poll();
    }
    // Both requests have ended, including the one whose callback was withheld.
    EXPECT_EQ(http.inFlight(), 0u);
    EXPECT_EQ(kept->callbacks, 1);
    // `gone` is freed: had its callback run, the sanitizer build would report a use after free.
}

TEST_F(HttpClientTest, ARoutineOfARemovedBehaviourReleasesItsRequest) {
    test::SilentPort silent;
    GameObject* object = rt_.createObject("fetcher");
    auto* fetcher = object->addComponent<Fetcher>();
    fetcher->url = silent.url();
    fetcher->startCoroutine(fetcher->fetch());
    rt_.step(1.0f / 60.0f);
    EXPECT_EQ(http_.inFlight(), 1u);
    // Removing the object ends its routine, and with it the `request` local that was the only
    // reference; the client then drops the transfer.
    rt_.destroy(object);
    rt_.step(1.0f / 60.0f);
    EXPECT_EQ(http_.inFlight(), 0u);
}

// The test keeps `r` throughout, so it is the loss of the owner that ends the request, not the
// loss of the last reference. The holder sees it done, with a network error.
TEST_F(HttpClientTest, AnOwnerGivenAtTheStartCancelsWhenItGoes) {
    test::SilentPort silent;
    GameObject* object = rt_.createObject("owner");
    auto* owner = object->addComponent<Fetcher>();
    net::RequestOptions options;
    options.owner = owner;
    auto r = http_.get(silent.url(), options);
    rt_.step(1.0f / 60.0f);
    EXPECT_FALSE(r->isDone());
    rt_.destroy(object);
    rt_.step(1.0f / 60.0f); // removed at the end of this frame
    rt_.step(1.0f / 60.0f); // seen by the next poll
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(http_.inFlight(), 0u);
}

TEST_F(HttpClientTest, AbortAndShutDownEndRequestsWithoutCallbacks) {
    test::SilentPort silent;
    int calls = 0;
    auto aborted = http_.get(silent.url());
    aborted->onDone({}, [&](Request&) { ++calls; });
    // Takes effect inside the call: the request is done with no poll in between, and its callback
    // is not run.
    aborted->abort();
    EXPECT_TRUE(aborted->isDone());
    EXPECT_TRUE(aborted->isNetworkError());
    EXPECT_EQ(aborted->error(), "request aborted");

    // Outlives the client made in the block below, whose destruction must leave the request done
    // rather than pending for ever.
    std::shared_ptr<Request> open;
    {
        HttpClient second;
        open = second.get(silent.url());
        open->onDone({}, [&](Request&) { ++calls; });
        second.poll();
    }
    EXPECT_TRUE(open->isDone());
    EXPECT_TRUE(open->isNetworkError());
    // One more frame gives a late callback its chance to run before the count is checked.
    rt_.step(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, SwitchedOffNetworkFailsNewRequests) {
    net::setReachabilityOverride(net::Reachability::NotReachable);
    auto r = http_.get(server_->url("/hello.txt"));
    // Cleared straight after the call because the override is not tied to this client and would
    // reach later requests. The failure was already decided in get(), so `r` is done without a
    // frame.
    net::clearReachabilityOverride();
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(http_.inFlight(), 0u);
    auto online = http_.get(server_->url("/hello.txt"));
    ASSERT_TRUE(waitFor(online));
    EXPECT_FALSE(online->failed());
}

TEST_F(HttpClientTest, AClientAndItsRuntimeMayEndInEitherOrder) {
    // Rounds 0 and 2 end the runtime first, round 1 the client. `r` is still held each time, so a
    // finished request also outlives its client.
    for (int round = 0; round < 3; ++round) {
        auto rt = std::make_unique<Runtime>();
        auto http = std::make_unique<HttpClient>(*rt);
        auto r = http->get(server_->url("/hello.txt"));
        ASSERT_TRUE(stepUntil(*rt, *http, [&] { return r->isDone(); }));
        EXPECT_FALSE(r->failed()) << r->error();
        if (round % 2 == 0) {
            rt.reset(); // the runtime first; the client lives on, polled by hand
            auto again = http->get(server_->url("/hello.txt"));
            for (int i = 0; i < 2000 && !again->isDone(); ++i) {
                http->waitForActivity(10);
                http->poll();
            }
            EXPECT_FALSE(again->failed()) << again->error();
            http.reset();
        } else {
            http.reset();
            rt->step(1.0f / 60.0f); // polls nothing, touches nothing freed
        }
    }
}

TEST(HttpClientWithoutServer, NoClientMeansAnImmediateNetworkError) {
    // The precondition of the test: with a client left running, net::get would use it. As a plain
    // TEST it has no fixture to create one.
    ASSERT_EQ(HttpClient::current(), nullptr);
    LogCapture log;
    auto r = net::get("http://127.0.0.1:1/");
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_TRUE(log.containsPrefix("http: no HTTP client is running"));
}

TEST(HttpClientWithoutServer, FormEncoding) {
    struct Case {
        net::Form form;
        const char* encoded;
    };
    // A space becomes %20, not +, and an empty value keeps its equals sign. Letters outside ASCII
    // are encoded byte by byte in UTF-8, so é gives %C3%A9.
    const Case cases[] = {
        {{}, ""},
        {{{"name", "Quiverstone"}}, "name=Quiverstone"},
        {{{"a b", "x&y=z"}, {"c", ""}}, "a%20b=x%26y%3Dz&c="},
        {{{"t", "é+/?%"}}, "t=%C3%A9%2B%2F%3F%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::encodeForm(c.form), c.encoded);
}

TEST(HttpClientWithoutServer, RelativeAddressesGoToTheServerOfTheBase) {
    struct Case {
        const char* base;
        const char* address;
        const char* resolved; // "" when there is no server to put it on
    };
    // Only the scheme, host and port of the base are used; its path is dropped. So "dlc/a.bundle"
    // on ".../dlc/list.txt" gives "/dlc/a.bundle", not "/dlc/dlc/a.bundle", and a leading slash
    // makes no difference. The host also ends at a question mark, so the slash in "?x=/y" is not
    // taken for a path. A base with no host, or one that is not a web address, gives an empty
    // result.
    const Case cases[] = {
        {"http://127.0.0.1:9000/dlc/list.txt", "dlc/a.bundle", "http://127.0.0.1:9000/dlc/a.bundle"},
        {"http://127.0.0.1:9000/dlc/list.txt", "/dlc/a.bundle", "http://127.0.0.1:9000/dlc/a.bundle"},
        {"https://cdn.example", "a.bundle", "https://cdn.example/a.bundle"},
        {"https://cdn.example?x=/y", "a.bundle", "https://cdn.example/a.bundle"},
        {"http://host:1/x/y/z", "", "http://host:1/"},
        // A whole address stays as it is, whatever the base.
        {"http://127.0.0.1:9000/dlc/list.txt", "http://127.0.0.1:8765/dlc/a.bundle",
         "http://127.0.0.1:8765/dlc/a.bundle"},
        {"", "https://cdn.example/a.bundle", "https://cdn.example/a.bundle"},
        {"", "dlc/a.bundle", ""},
        {"file:///srv/list.txt", "dlc/a.bundle", ""},
        {"http://", "dlc/a.bundle", ""},
        {"http:///dlc/list.txt", "dlc/a.bundle", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::resolveAddress(c.base, c.address), c.resolved) << c.base << " + " << c.address;
}

} // namespace
