// Runs ostra-host scripts inside the test's own process, on a fresh scene and window system,
// and reads the output back as a program would.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/standin/Scene.h"
#include "host/standin/ui/StandinUI.h"
#include "ostra-host/JsonRead.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostra::standin::TheScene().Reset();
        ostra::standin::Reset();
        session = std::make_unique<ostra::hostapp::Session>(out, err);
    }
    void TearDown() override {
        session.reset();
        ostra::standin::TheScene().Reset();
        ostra::standin::Reset();
    }

    // Loads the module built with the tests.
    void LoadModule() {
        std::string error;
        ASSERT_TRUE(session->LoadModule(OSTRA_TEST_MODULE, &error)) << error;
    }

    // Runs script text; the output so far stays in `out` and `err`.
    bool Run(const std::string& script, const std::string& name = "test.osh") {
        std::istringstream in(script);
        return session->RunScript(in, name);
    }

    // Runs a script file of the tests' scripts folder.
    bool RunFile(const std::string& file) {
        std::ifstream in(std::string(OSTRA_TEST_SCRIPTS) + "/" + file);
        EXPECT_TRUE(in.good()) << file;
        return session->RunScript(in, file);
    }

    // The output lines since the last call, each one JSON object.
    std::vector<Json> Lines() {
        const std::string all = out.str();
        const std::string fresh = all.substr(consumed_);
        consumed_ = all.size();
        bool ok = false;
        std::vector<Json> lines = JsonLines(fresh, &ok);
        EXPECT_TRUE(ok) << "not one JSON object a line:\n" << fresh;
        return lines;
    }

    std::ostringstream out, err;
    std::unique_ptr<ostra::hostapp::Session> session;

private:
    size_t consumed_ = 0;
};

}  // namespace ostra::hostapp
