// A loadable module that is no server: it exports none of the server entry points.
extern "C" int TestModuleWithoutEntryPoints() { return 42; }
