// The scenario commands of agents, on the baked course.

#include "NavFixture.h"

#include "nav/NavScenarioCommands.h"
#include "scenario/Scenario.h"

namespace qs::test {
namespace {

// Feeds short command scripts to the scenario runner on the fixture's runtime, checking the output
// of a script that succeeds and the line and message of scripts that fail. Both tests go through
// run(), which registers the agent commands before the script starts. Each script begins by
// loading NavCourse, so it brings its own scene.
class NavScenarioTest : public NavFixture {
protected:
    ScenarioResult run(const std::string& script) {
        // The failing-lines test comes through here once per case, so registering the commands has
        // to be repeatable within one process.
        registerNavScenarioCommands();
        ScenarioOptions options;
        options.runtime = &rt;
        options.echo = false;
        return runScenario(script, options);
    }
};

TEST_F(NavScenarioTest, AScriptSendsAnAgentAroundTheWallAndWatchesItArrive) {
    ScenarioResult r = run(R"(load NavCourse
expect-agent Walker onNavMesh true
expect-agent Walker hasPath false
set-destination Walker [0, 0, 8]
expect-agent Walker pathPending true
frames 30
expect-agent Walker hasPath true
expect-agent Walker remainingDistance > 20
expect-agent Walker remainingDistance < 34
expect-agent Walker destination [0, 0, 8] within 0.1
print-agent Walker
wait-arrived Walker 30
expect-agent Walker position [0, 0, 8] within 0.1
expect-agent Walker remainingDistance 0 within 0.1
)");
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    // The expected text stops inside the first coordinate, so the check does not depend on how
    // many decimals are printed.
    EXPECT_NE(r.output.find("Walker agent = {\"destination\":[0.0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"hasPath\":true"), std::string::npos) << r.output;
}

TEST_F(NavScenarioTest, FailingLinesSayWhatTheAgentDid) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"set-destination Walker [90, 0, 90]", "Walker refused the destination [90,0,90]"},
        {"set-destination Walker north", "a destination [x, y, z]"},
        {"set-destination Ground [0, 0, 8]", "Ground has no NavMeshAgent"},
        {"expect-agent Walker speed 3", "an agent has no 'speed'"},
        {"expect-agent Walker position [5, 0, 5] within 0.5",
         "position of Walker: expected [5,0,5] within 0.5"},
        {"expect-agent Walker hasPath true", "hasPath of Walker: expected true, found false"},
        {"expect-agent Walker remainingDistance > 1", "remainingDistance of Walker: expected > 1, found 0"},
        {"expect-agent Walker remainingDistance < far", "expected a number after <"},
        {"expect-agent Walker stopped > 1", "stopped is not a number"},
        {"wait-arrived Sleeper 1", "Sleeper did not arrive within 1"},
    };
    for (const Case& c : cases) {
        ScenarioResult r = run(std::string("load NavCourse\n") + c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.line, 2) << c.line;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.line << " → " << r.message;
    }
}

} // namespace
} // namespace qs::test
