// The shared library's own translation unit: the exports themselves live in the core
// (library/exports.cpp) and are kept by --whole-archive; the version script hides the rest.
