// Templates found through module instance handles, as the host loads the plug-in.
#include <dlfcn.h>

#include "tests/ui/UiTestSupport.h"

namespace {

using ModuleTest = ostra::standin::UiTest;

// The address of a function linked into the program leads to the program's own handle, and through
// that handle only the program's templates are found.
TEST_F(ModuleTest, TheProgramsOwnTemplatesComeWithItsHandle) {
    HMODULE fromAddress = nullptr;
    // With UNCHANGED_REFCOUNT the lookup takes no reference, so there is nothing to release.
    ASSERT_TRUE(GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ostra::standin::RecordingProc), &fromAddress));
    EXPECT_EQ(fromAddress, GetModuleHandleA(nullptr));
    EXPECT_NE(CreateDialogParamA(fromAddress, MAKEINTRESOURCEA(101), nullptr, nullptr, 0), nullptr);
    // Template 7 belongs to the loadable module, not to the program.
    EXPECT_EQ(CreateDialogParamA(fromAddress, MAKEINTRESOURCEA(7), nullptr, nullptr, 0), nullptr);
    // Reads the error left by the failed creation just above, so no other call may come between
    // them.
    EXPECT_NE(ostra::standin::LastError().find("no dialog template 7"), std::string::npos);
}

TEST_F(ModuleTest, ALoadedModulesTemplatesComeWithItsDlHandle) {
    void* module = dlopen(OSTRA_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The handle from dlopen serves directly as the instance handle.
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(module);

    HMODULE fromAddress = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(dlsym(module, "ui_test_module_probe")),
                       &fromAddress);
    EXPECT_EQ(fromAddress, instance);

    const HWND dialog =
        CreateDialogParamA(instance, MAKEINTRESOURCEA(7), nullptr, ostra::standin::RecordingProc,
                           reinterpret_cast<LPARAM>(&recorder));
    ASSERT_NE(dialog, nullptr) << ostra::standin::LastError();
    char caption[32];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "From a module");
    // Lookup does not fall back from the module to the program, where 101 does exist.
    EXPECT_EQ(CreateDialogParamA(instance, MAKEINTRESOURCEA(101), nullptr, nullptr, 0), nullptr);
    // The dialog goes first, before the module that supplied its template is unloaded.
    DestroyWindow(dialog);

    // Unloading takes the module's script away; the program's own stay found.
    ASSERT_EQ(dlclose(module), 0);
    // A null instance stands for the program itself.
    EXPECT_NE(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, nullptr, 0), nullptr);
}

}  // namespace
