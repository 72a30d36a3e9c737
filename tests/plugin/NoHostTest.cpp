// The module in a program without the host: this program links nothing of the host (nor of the
// module) and loads the built module by path, as a streaming client's program would. The
// module loads; its entry points answer; opening the utility fails with the message and calls
// nothing of the host, which is not there.
#include <gtest/gtest.h>

#include <string>

#include "host/PluginBase.h"
#include "plugin/PanelTexts.h"
#include "tests/plugin/ModuleLoader.h"

namespace ostra::plugin {
namespace {

using LibClassDescFn = ClassDesc* (*)(int);
using LibNumberClassesFn = int (*)();

TEST(NoHost, TheModuleLoadsAndItsEntryPointsAnswer) {
    LoadedModule module(OSTRA_MODULE_PATH);
    ASSERT_TRUE(module.Ok()) << module.Error();
    const auto numberClasses = module.Function<LibNumberClassesFn>("LibNumberClasses");
    const auto classDesc = module.Function<LibClassDescFn>("LibClassDesc");
    ASSERT_NE(numberClasses, nullptr);
    ASSERT_NE(classDesc, nullptr);
    EXPECT_EQ(numberClasses(), 1);
    ClassDesc* desc = classDesc(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->ClassName(), kPluginName);
    EXPECT_NE(desc->Create(FALSE), nullptr);
    EXPECT_TRUE(module.Unload());
}

TEST(NoHost, OpeningTheUtilitySaysTheHostIsMissingAndOpensNothing) {
    LoadedModule module(OSTRA_MODULE_PATH);
    ASSERT_TRUE(module.Ok()) << module.Error();
    ClassDesc* desc = module.Function<LibClassDescFn>("LibClassDesc")(0);
    auto* utility = static_cast<UtilityObj*>(desc->Create(FALSE));
    ASSERT_NE(utility, nullptr);

    testing::internal::CaptureStderr();
    // Without the host there are no host interfaces to hand over either.
    utility->BeginEditParams(nullptr, nullptr);
    utility->BeginEditParams(nullptr, nullptr);
    utility->EndEditParams(nullptr, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("the host is not loaded in this process"), std::string::npos) << said;
    EXPECT_NE(said.find("The streaming client (PalluxClient, PalluxC.h) needs no host."),
              std::string::npos)
        << said;
    // Once, however often the utility is opened.
    EXPECT_EQ(said.find("OstraMoCap:"), said.rfind("OstraMoCap:")) << said;
    EXPECT_TRUE(module.Unload());
}

}  // namespace
}  // namespace ostra::plugin
