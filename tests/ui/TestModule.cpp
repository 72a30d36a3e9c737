// A loadable module for the tests: an address inside it, beside its embedded template.
extern "C" __attribute__((visibility("default"))) int ui_test_module_probe() {
    return 7;
}
