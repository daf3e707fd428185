// A module for the loader's tests, loaded by path like any plug-in.
extern "C" int test_module_answer() { return 42; }
