#pragma once
// What the framework asks, before each test's SetUp and again after its TearDown, about the
// objects alive in the process, so that a test that leaves some alive is reported. Only the
// program knows where such objects live (the automation server modules it loads), so it
// installs the probe; the framework compares the two censuses and knows nothing else of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TLiveObject {
    std::string Owner; // where it lives (a module); Ids are distinct within one owner
    std::uint64_t Id = 0;
    std::string Kind;      // "Range"
    std::string CreatedBy; // the call that created it, "Cells(1, 1)"; empty when not known
    unsigned References = 0;
};

struct TLiveObjectCensus {
    std::vector<TLiveObject> Objects;
    // Owners that say they hold objects but cannot list them (a module whose DllCanUnloadNow
    // answers that it is in use and that exports no listing).
    std::vector<std::string> UnlistedOwnersInUse;
};

class ILiveObjectProbe {
public:
    virtual ~ILiveObjectProbe() = default;
    // What is alive now. An exception means no census: the test is then not checked.
    virtual TLiveObjectCensus TakeCensus() = 0;

protected:
    ILiveObjectProbe() = default;
    ILiveObjectProbe(const ILiveObjectProbe&) = default;
    ILiveObjectProbe& operator=(const ILiveObjectProbe&) = default;
};

// The probe every TTestResult created from now on uses; none until the program installs one.
// Returns the probe it replaces.
std::shared_ptr<ILiveObjectProbe> InstallLiveObjectProbe(std::shared_ptr<ILiveObjectProbe> aProbe);
std::shared_ptr<ILiveObjectProbe> InstalledLiveObjectProbe();
