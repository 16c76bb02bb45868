// For ProgramRunBenchmark only: preloaded into the console program, it makes fsync and
// fdatasync return at once, so a run's files are written and renamed as usual but never waited
// for on the disk. What a run costs beside this one is the time its files' syncs take.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
