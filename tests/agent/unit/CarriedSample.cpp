// A library for the tests of loading a carried library: one function that says it was loaded.
extern "C" __attribute__((visibility("default"))) int vellum_carried_sample() { return 42; }
