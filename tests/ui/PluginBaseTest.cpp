// The host's base classes of a plug-in.
#include <gtest/gtest.h>

#include "host/PluginBase.h"

namespace {

// Overrides only part of ClassDesc. OkToCreate and InternalName are left to the base, and the
// first test reads the base's answers through this object.
class Descriptor : public ClassDesc {
public:
    // The constexpr constructor is what lets g_descriptor be initialised at compile time, before
    // any dynamic initialiser runs.
    constexpr Descriptor() = default;
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return this; }
    const char* ClassName() override { return "Test"; }
    SuperClassIdent SuperClassID() override { return kUtilitySuperClass; }
    ClassIdent ClassID() override { return ClassIdent{1, 2}; }
    const char* Category() override { return ""; }
};

// Fails to compile if a descriptor could not exist before the module's code runs.
#if defined(__clang__)
[[clang::require_constant_initialization]]
#endif
Descriptor g_descriptor;

// Counts its own destruction in the caller's integer, which therefore has to outlive the object.
class Utility : public UtilityObj {
public:
    explicit Utility(int* destroyed) : destroyed_(destroyed) {}
    ~Utility() override { ++*destroyed_; }
    void BeginEditParams(IHostApp*, IUtilityPanel*) override {}
    void EndEditParams(IHostApp*, IUtilityPanel*) override {}
    void DeleteThis() override {}

private:
    int* destroyed_;
};

TEST(PluginBaseTest, ADescriptorKeepsTheBaseAnswersItDoesNotOverride) {
    // The calls go through a base reference, as a caller that knows only ClassDesc would make
    // them.
    ClassDesc& d = g_descriptor;
    EXPECT_EQ(d.SuperClassID(), 0x1020u);
    EXPECT_EQ(d.ClassID(), (ClassIdent{1, 2}));
    EXPECT_TRUE(d.OkToCreate(nullptr));
    EXPECT_EQ(d.InternalName(), nullptr);
}

TEST(PluginBaseTest, AUtilityGoesThroughTheHostHeapAndItsBaseBehaviour) {
    int destroyed = 0;
    UtilityObj* u = new Utility(&destroyed);
    u->SelectionSetChanged(nullptr, nullptr);
    u->SetStartupParam("-x");
    // Deleting through the base pointer reaches ~Utility only because the base destructor is
    // virtual; the count of 1 checks that.
    delete u;  // the deleting destructor frees with MaxHeapOperators::operator delete
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
