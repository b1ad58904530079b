// Widgets: click rules and the order of bindings and listeners, links in rich text, sliders, fills, colours.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LinkText.h"
#include "ui/Slider.h"
#include "ui/UiTypes.h"

#include "core/GameEvent.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

// Drives buttons, events, link text, sliders, images and colour parsing by direct calls, then
// compares what listeners received with exact expected lists. Journal is the recorder: its
// operations are registered by name, so bindings read from JSON, listeners added by name and
// captured lambdas can all end in the same calls vector, which keeps both order and arguments.
// Tests that destroy an object run one frame before they look at the result.
class Journal : public Behaviour {
public:
    std::vector<std::string> calls;
    void note(std::string what) { calls.push_back(what); }
    void level(int n) { calls.push_back("level " + std::to_string(n)); }
    // The JSON bindings and the string form of addListener find operations by these names, so the
    // strings in the tests must match them.
    static void describe(TypeBuilder<Journal>& t) {
        t.operation("note", &Journal::note).operation("level", &Journal::level);
    }
};

struct WidgetTest : ::testing::Test {
    // The test framework builds a new fixture for each test, so every test starts with its own
    // Runtime and none of another test's objects.
    Runtime rt;
    void SetUp() override { ui::registerTypes(); }
};

TEST_F(WidgetTest, ButtonRunsBindingsThenListenersEachWithItsOwnArgument) {
    auto* journal = rt.createObject("Journal")->addComponent<Journal>();
    auto* button = rt.createObject("Play")->addComponent<Button>();
    // Bound listeners as a scene file makes them, then listeners added in code, each keeping the argument it
    // captured (as buttons set up in a loop would).
    for (std::string label : {"first", "second"})
        button->onClick.addListener(*button, [journal, label] { journal->note(label); });
    ReadError e;
    Json bound = Json::parse(R"([{"target": {"path": "Journal", "component": "Journal"}, "operation": "note",
                                  "argument": "from the scene"},
                                 {"target": {"path": "Journal", "component": "Journal"}, "operation": "level",
                                  "argument": 4}])");
    // Resolves a binding's target by its path alone and returns the Journal found there. The path
    // must name an existing object, because the lookup result is used directly.
    struct PathReader : RefReader {
        Runtime& rt;
        explicit PathReader(Runtime& r) : rt(r) {}
        Object* read(const Json& id, std::string&) override {
            return rt.findByPath(id["path"].get<std::string>())->getComponent<Journal>();
        }
    } reader(rt);
    // The bindings are loaded after the listeners were added, yet they are expected to run first:
    // the order depends on the kind of listener, not on when it was attached.
    ASSERT_TRUE(FieldCodec<GameEvent>::fromJson(button->onClick, bound, &reader, e)) << e.expected;
    ASSERT_TRUE(button->click());
    // A second click shows that running the listeners does not use them up; four calls per click
    // make eight entries.
    ASSERT_TRUE(button->click());
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"from the scene", "level 4", "first", "second",
                                                        "from the scene", "level 4", "first", "second"}));
}

TEST_F(WidgetTest, ButtonCannotBeClickedUnlessAPlayerCould) {
    auto* journal = rt.createObject("Journal")->addComponent<Journal>();
    GameObject* panel = rt.createObject("Panel");
    // The button sits under the panel so that the last case can make it unclickable through its
    // parent alone.
    auto* button = rt.createObject("OK", &panel->transform())->addComponent<Button>();
    button->onClick.addListener(*journal, [journal] { journal->note("click"); });
    struct Case {
        const char* what;
        bool interactable, enabled, panelActive;
        bool clicks;
    };
    // Each failing case turns off just one condition, so a failure points at the rule that broke.
    for (const Case& c :
         {Case{"all on", true, true, true, true}, Case{"not interactable", false, true, true, false},
          Case{"disabled", true, false, true, false}, Case{"parent inactive", true, true, false, false}}) {
        SCOPED_TRACE(c.what);
        // The journal is emptied and all three conditions are set again in each round, so nothing
        // carries over from the case before.
        journal->calls.clear();
        button->interactable = c.interactable;
        button->setEnabled(c.enabled);
        panel->setActive(c.panelActive);
        EXPECT_EQ(button->clickable(), c.clicks);
        EXPECT_EQ(button->click(), c.clicks);
        EXPECT_EQ(journal->calls.size(), c.clicks ? 1u : 0u);
    }
}

TEST_F(WidgetTest, ListenersOfAGoneTargetAreSkippedAndBadArgumentsLogged) {
    GameObject* target = rt.createObject("Gone");
    auto* gone = target->addComponent<Journal>();
    auto* journal = rt.createObject("Journal")->addComponent<Journal>();
    auto* button = rt.createObject("B")->addComponent<Button>();
    // The working listener comes last, so "kept" is recorded only if neither the vanished target
    // nor the bad argument stops the ones after it.
    button->onClick.addListener(*gone, "note", "lost");
    button->onClick.addListener(*journal, "level", "not a number");
    button->onClick.addListener(*journal, "note", "kept");
    rt.destroy(target);
    // The frame lets the removal of the target take effect before the click.
    rt.step(0.1f);
    LogCapture log;
    log::setQuiet(true);
    // The click still counts as made although one listener is skipped and another fails: the
    // result speaks for the button, not for its listeners.
    EXPECT_TRUE(button->click());
    log::setQuiet(false);
    EXPECT_TRUE(log.contains("event listener: argument must be an integer"));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"kept"}));
}

TEST_F(WidgetTest, ListenersOfARemovedOwnerAreDroppedAndRemovalByIdWorks) {
    Event<int> event;
    auto* owner = rt.createObject("Owner")->addComponent<Journal>();
    std::vector<int> seen;
    // This listener is tied to the owner's life; the next has no owner and stays until it is
    // removed by its id.
    event.addListener([&](int v) { seen.push_back(v); }, owner);
    ListenerId second = event.addListener([&](int v) { seen.push_back(v * 10); });
    event.invoke(1);
    rt.destroy(&owner->gameObject());
    rt.step(0.1f);
    event.invoke(2);
    event.removeListener(second);
    event.invoke(3);
    // The first call gives 1 and 10, the second only 20 because the owner is gone, and the third
    // nothing.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(event.listenerCount(), 0u);
}

TEST_F(WidgetTest, LinkTextFindsLinksAndReportsTheTappedName) {
    auto* text = rt.createObject("Policy")->addComponent<LinkText>();
    // One link name is quoted and the other is not; both forms must be read.
    text->text = R"(Read the <link="privacy">privacy policy</link> and <link=terms>terms</link>.)";
    std::vector<std::string> tapped;
    text->onLinkTapped.addListener([&](const std::string& name) { tapped.push_back(name); });
    auto links = text->links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].name, "privacy");
    EXPECT_EQ(links[0].text, "privacy policy");
    EXPECT_EQ(text->displayText(), "Read the privacy policy and terms.");
    EXPECT_TRUE(text->tap("terms"));
    // Index 0 is the first link in the text, so the names arrive as "terms", "privacy", in tap
    // order rather than text order. With two links, index 2 is just past the end and reports
    // nothing.
    EXPECT_TRUE(text->tapIndex(0));
    EXPECT_FALSE(text->tap("nowhere"));
    EXPECT_FALSE(text->tapIndex(2));
    EXPECT_EQ(tapped, (std::vector<std::string>{"terms", "privacy"}));

    // A link that is never closed is no link, and its tag stays visible as ordinary text.
    text->text = R"(Broken <link="x">never closed)";
    EXPECT_TRUE(text->links().empty());
    EXPECT_EQ(text->displayText(), text->text);
}

TEST_F(WidgetTest, SliderAndImageKeepTheirValuesBetweenZeroAndOne) {
    auto* slider = rt.createObject("Volume")->addComponent<Slider>();
    std::vector<float> changes;
    slider->onValueChanged.addListener([&](float v) { changes.push_back(v); });
    slider->setValue(0.5f);
    slider->setValue(0.5f); // no change, no call
    // Listeners get the value after limiting, so 3.0 arrives as 1.0.
    slider->setValue(3.0f);
    // The value moves to 0.25 but the list of changes stays at two entries.
    slider->setValueWithoutNotify(0.25f);
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(slider->value(), 0.25f);

    auto* image = rt.createObject("Bar")->addComponent<Image>();
    image->setFillAmount(-1);
    EXPECT_EQ(image->fillAmount(), 0.0f);
    image->setFillAmount(0.75f);
    EXPECT_EQ(image->fillAmount(), 0.75f);
}

TEST_F(WidgetTest, ColoursReadFromArraysAndHexText) {
    struct Case {
        Json in;
        bool ok;
        Color out;
    };
    // Three components get an alpha of 1, and hex digits may be in either case. The pair 80 is
    // 128, giving an alpha of 128/255, about 0.5. A non-hex digit, a component above 1 and an
    // array of two are refused.
    const Case cases[] = {{Json::array({1, 0, 0}), true, {1, 0, 0, 1}},
                          {Json::array({0, 0, 1, 0.5}), true, {0, 0, 1, 0.5f}},
                          {"#FF000080", true, {1, 0, 0, 128 / 255.0f}},
                          {"#00ff00", true, {0, 1, 0, 1}},
                          {"#GG0000", false, {}},
                          {Json::array({2, 0, 0}), false, {}},
                          {Json::array({1, 0}), false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.dump());
        Color got;
        ReadError e;
        EXPECT_EQ(FieldCodec<Color>::fromJson(got, c.in, nullptr, e), c.ok);
        // The colour is compared only after a successful read; its content after a refusal is left
        // open.
        if (c.ok) {
            EXPECT_EQ(got, c.out);
        }
    }
}

} // namespace
