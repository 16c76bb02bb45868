#pragma once
// The member call that creates an object, recorded while someone asks for it: Invoke (and the
// class factory's CreateInstance) mark the call under way on this thread, and each object made
// during it takes that call's text ("Cells(1, 1)", "Add", "Item(\"Sheet1\")"). The outermost
// call is the one recorded: what the client asked for, not how the server went about it.
// While recording is off a call costs one relaxed load and nothing is formatted.

#include "Platform/Ole/Ole.h"
#include "Server/Com/Member.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace wbs::com {

namespace detail {
extern std::atomic<bool> gCreatingCallsRecorded;
}

void SetCreatingCallsRecorded(bool aRecorded) noexcept;
inline bool CreatingCallsRecorded() noexcept { return detail::gCreatingCallsRecorded.load(std::memory_order_relaxed); }

class CallUnderWay {
public:
    // An Invoke of aMember with its arguments and flags.
    CallUnderWay(const Member& aMember, WORD aFlags, const DISPPARAMS& aParams) noexcept
    {
        if (CreatingCallsRecorded())
            Begin(aMember.name, &aMember, aFlags, &aParams);
    }
    // A call that is no member of an object (the class factory's CreateInstance).
    explicit CallUnderWay(std::string_view aName) noexcept
    {
        if (CreatingCallsRecorded())
            Begin(aName, nullptr, 0, nullptr);
    }
    ~CallUnderWay()
    {
        if (mCurrent)
            End();
    }
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;

private:
    friend std::shared_ptr<const std::string> CurrentCreatingCall() noexcept;

    // Becomes the call under way unless one already is.
    void Begin(std::string_view aName, const Member* aMember, WORD aFlags, const DISPPARAMS* aParams) noexcept;
    void End() noexcept;

    bool mCurrent = false;
    std::string_view mName;
    const Member* mMember = nullptr;
    WORD mFlags = 0;
    const DISPPARAMS* mParams = nullptr;
    std::shared_ptr<const std::string> mText; // made when the first object asks for it
};

// The text of the call under way on this thread, when recording is on and there is one (null
// otherwise, also when the text could not be made); made once per call and shared by every
// object it creates.
std::shared_ptr<const std::string> CurrentCreatingCall() noexcept;

// "Cells(1, 1)", "Item(\"Sheet1\")", "Open(\"c:\\x.xls\", ReadOnly:=True)", "Value = 5": the
// member's name, its positional arguments in source order, named ones by their parameter's
// name, a property write's new value after " = ". Long texts are cut short.
std::string CallText(std::string_view aName, const Member* aMember, WORD aFlags, const DISPPARAMS* aParams);

} // namespace wbs::com
