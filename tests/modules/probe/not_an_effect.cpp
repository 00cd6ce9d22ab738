// A shared library found among FFGL modules that is none: hosts must pass it by.
extern "C" __attribute__((visibility("default"))) int notAnFfglModule() { return 42; }
